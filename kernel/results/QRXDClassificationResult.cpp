/*
 * Holds the outcome of a classification run and moves it to and from two forms, a PMML document
 * and a line-based V6 text section. The hash table turns a label into an index, and that index is
 * the position of the label in mvLabels and of its row in mvPredictions, so the three belong
 * together. Labels have to be in place before setPredictions and updatePrediction accept anything.
 * The V6 writer and reader must agree on the order of the values, and the older text form joins
 * the same path in loadLabelsAndRows. A negative status means an error, a positive one a warning.
 */
#include "QRXDClassificationResult.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include "QRXBuffer.h"
#include "QRXDClusteringResult.h"
#include "QRXDOMDocument.h"
#include "QRXHashTable.h"
#include "QRXMsg.h"
#include "QRXResultTexts.h"
#include "QRXUXMLostream.h"
#include "QRXV6Text.h"

using qrxv6::capacityFor;
using qrxv6::textOrEmpty;
using qrxv6::freeTexts;
using qrxv6::skipRest;
using qrxv6::wholeLine;
using qrxv6::trimmed;
using qrxv6::writeTexts;

using xercesc::DOMElement;

QRXDTreeWriter::~QRXDTreeWriter() {}

QRXDClassificationResult::QRXDClassificationResult() {}

QRXDClassificationResult::QRXDClassificationResult(short& rc, const char* modelName, const char* path)
    : QRXDBasicDescrStatsResult(rc, modelName, path) {}

QRXDClassificationResult::~QRXDClassificationResult() {
  clearLabels();
  delete[] mvClassFieldName;
  freeTexts(mvSensitivityLabels);
  delete mvSensitivityValues;
  delete mvTree;
}

// Frees index, labels and rows together, because an index from one table means nothing without the
// others. The row objects go before the array that points to them. Other methods test these
// pointers for null to see whether tables exist, so none may be left dangling.
void QRXDClassificationResult::clearLabels() {
  delete mvLabelIndex;
  mvLabelIndex = nullptr;
  freeTexts(mvLabels);
  if (mvPredictions != nullptr) {
    for (int32_t i = 0; i < mvPredictions->size(); ++i) delete (*mvPredictions)[i];
    delete mvPredictions;
    mvPredictions = nullptr;
  }
}

// The caller runs clearLabels first: the three pointers are overwritten here without freeing what
// they held.
void QRXDClassificationResult::createLabelTables(int32_t capacity) {
  mvLabelIndex = new QRXHashTable(2 * capacity, 0.6);
  mvLabels = new QRXArray<char*>(nullptr, capacity);
  mvPredictions = new QRXArray<QRXArray<int32_t>*>(nullptr, capacity);
}

void QRXDClassificationResult::setClassFieldName(const char* fieldName) {
  // The copy is made before the old name is freed, so a caller may pass the pointer that
  // getClassFieldName returned. A null argument removes the name.
  char* copy = fieldName != nullptr ? qrxNewStr(fieldName) : nullptr;
  delete[] mvClassFieldName;
  mvClassFieldName = copy;
}

void QRXDClassificationResult::setTreeClassifier(QRXDTreeWriter* tree) {
  // Setting the tree that is already held must do nothing; deleting it first would leave mvTree
  // pointing at a freed object.
  if (tree == mvTree) return;
  delete mvTree;
  mvTree = tree;
}

short QRXDClassificationResult::addLabel(const char* label) {
  if (mvLabelIndex == nullptr) {
    mvLabelIndex = new QRXHashTable(100, 0.6);
    mvLabels = new QRXArray<char*>(nullptr, 50);
    mvPredictions = new QRXArray<QRXArray<int32_t>*>(nullptr, 50);
  }
  // The refusal comes before convert, so a refused label takes up no index and the positions of
  // the later labels are not disturbed.
  if (label == nullptr || *label == '\0' || mvLabelIndex->lookup(label) >= 0) {
    return QRXMsg::exception(QRX_SEV_WARNING, QRX_DACC, 2042, textOrEmpty(name));
  }
  const int32_t index = mvLabelIndex->convert(label);
  mvLabels->replaceAtPosition(index, qrxNewStr(label));
  return 0;
}

short QRXDClassificationResult::setLabels(const QRXArray<char*>* labels) {
  // Tables without a label in them, such as those left by an addLabel call that refused its first
  // label, do not count as set. They are cleared and replaced below.
  if (mvLabels != nullptr && mvLabels->size() > 0) {
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2039, textOrEmpty(name));
  }
  if (labels == nullptr) return 0;
  clearLabels();
  // An empty list still gets its tables, with a capacity of 1 instead of 0.
  createLabelTables(labels->size() > 0 ? labels->size() : 1);
  bool skipped = false;
  for (int32_t i = 0; i < labels->size(); ++i) {
    const char* label = (*labels)[i];
    // Skipping does not stop the copy. From "yes", "", "no", "yes" the labels "yes" and "no" are
    // kept, the empty text and the second "yes" are dropped, and one warning is given at the end,
    // not one per label.
    if (label == nullptr || *label == '\0' || mvLabelIndex->lookup(label) >= 0) {
      skipped = true;
      continue;
    }
    // The label is stored at the index convert returns, not at i, because the two drift apart once
    // a label has been skipped.
    const int32_t index = mvLabelIndex->convert(label);
    mvLabels->replaceAtPosition(index, qrxNewStr(label));
  }
  return skipped ? QRXMsg::exception(QRX_SEV_WARNING, QRX_DACC, 2042, textOrEmpty(name)) : 0;
}

int32_t QRXDClassificationResult::getLabelIndex(const char* label) const {
  return mvLabelIndex != nullptr && label != nullptr ? mvLabelIndex->lookup(label) : -1;
}

short QRXDClassificationResult::setPredictions(const char* label, const QRXArray<int32_t>* row) {
  if (label == nullptr || *label == '\0') return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2041, textOrEmpty(name));
  if (mvLabels == nullptr || mvLabels->size() == 0) {
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2046, textOrEmpty(name));
  }
  const int32_t index = getLabelIndex(label);
  if (index < 0) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2040, label, textOrEmpty(name));
  // Copying before the old row is deleted lets a caller pass back the row lent by getPredictions.
  // A null row leaves the label without counts.
  QRXArray<int32_t>* copy = row != nullptr ? new QRXArray<int32_t>(*row) : nullptr;
  delete mvPredictions->replaceAtPosition(index, copy);
  return 0;
}

short QRXDClassificationResult::updatePrediction(int32_t row, int32_t col) {
  const int32_t n = getNbOfLabels();
  if (n == 0) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2046, textOrEmpty(name));
  // Negative indexes are refused like those past the labels: they would
  // write outside the table.
  for (int32_t index : {row, col}) {
    if (index < 0 || index >= n) {
      // The longest value, -2147483648, takes 11 characters and the terminating zero, so 16 are
      // enough.
      char text[16];
      std::snprintf(text, sizeof text, "%d", static_cast<int>(index));
      return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2047, text, textOrEmpty(name));
    }
  }
  QRXArray<int32_t>* r = (*mvPredictions)[row];
  // Rows are made on the first record of their class, so a class that was never counted keeps a
  // null row. With three labels, a first call with row 2 and column 0 creates row 2 and raises its
  // count from 0 to 1.
  if (r == nullptr) {
    r = new QRXArray<int32_t>(0, n);
    mvPredictions->replaceAtPosition(row, r);
  }
  r->replaceAtPosition(col, (*r)[col] + 1);
  return 0;
}

const QRXArray<int32_t>* QRXDClassificationResult::getPredictions(const char* label) const {
  const int32_t index = getLabelIndex(label);
  return index >= 0 ? getPredictionRow(index) : nullptr;
}

const QRXArray<int32_t>* QRXDClassificationResult::getPredictionRow(int32_t row) const {
  return mvPredictions != nullptr ? (*mvPredictions)[row] : nullptr;
}

// The old table is dropped before the arguments are looked at, so it is gone after an error too.
// For the same reason the arguments must not be the arrays that this result itself lends out.
short QRXDClassificationResult::setSensitivity(const QRXArray<char*>* labels, const QRXArray<double>* values) {
  freeTexts(mvSensitivityLabels);
  delete mvSensitivityValues;
  mvSensitivityValues = nullptr;
  if (labels == nullptr) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2065);
  // All labels are checked before the first is copied, so a bad label at the end does not leave
  // half a table behind.
  for (int32_t i = 0; i < labels->size(); ++i) {
    if ((*labels)[i] == nullptr || *(*labels)[i] == '\0') return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2065);
  }
  mvSensitivityLabels = new QRXArray<char*>(nullptr, labels->size());
  for (int32_t i = 0; i < labels->size(); ++i) mvSensitivityLabels->addAsLast(qrxNewStr((*labels)[i]));
  if (values != nullptr) mvSensitivityValues = new QRXArray<double>(*values);
  return 0;
}

short QRXDClassificationResult::saveResultsXML(QRXUXMLostream& out) {
  writeCommonXMLHeader(out, resultType);
  out.startElem("PMML");
  out.writeAttr("version", QRX_PMML_VERSION, 1);
  writePMMLHeader(out, "8.1");
  short rc = writeDataDictionary(out, 1);
  if (rc < 0) return rc;
  // The TreeModel element is opened and closed under this one condition. Correlations are written
  // in between and so land inside the model for a tree, but directly under PMML otherwise.
  const bool tree = (resultType == 4 || resultType == 5) && mvTree != nullptr;
  const bool neural = resultType >= 7 && resultType <= 9;
  if (tree) {
    out.startElem("TreeModel");
    out.writeAttr("modelName", textOrEmpty(name), 1);
    out.writeAttr("functionName", "classification", 1);
    out.writeAttr("splitCharacteristic", "binarySplit", 1);
    if (mvTree->isValidationRun()) out.writeAttr("x-type", "validation", 1);
    out.writeAttr("x-costRate", mvCostRate);
    mvTree->writeTreeModelExtXML(out);
  }
  // writeTreeModelExtXML returns nothing, so the state of the stream is the one sign that it
  // failed.
  if (!out.good()) return QRX_SEV_ERROR;
  if ((rc = writeCorrelationsXML(out)) < 0) return rc;
  if (tree) {
    if ((rc = mvTree->writeMiningSchemaXML(out)) < 0) return rc;
    if ((rc = mvTree->writeModelStatsXML(out)) < 0) return rc;
    if ((rc = mvTree->saveNodesXML(out)) < 0) return rc;
    out.endElem("TreeModel");
  } else if (neural) {
    if ((rc = writeMiningSchema(out)) < 0) return rc;
    if ((rc = writeModelStats(out)) < 0) return rc;
  }
  rc = writePMMLFooterExtensions(out);
  out.endElem("PMML");
  return rc;
}

// A text that does not parse leaves this result as it was, because the reset happens in the
// overload that takes the document.
short QRXDClassificationResult::loadResults(const QRXDMemData& data, const QRXLangContext* context) {
  QRXDOMDocument document;
  const short rc = QRXDOMDocument::parseDocument(data, 0, context, document);
  return rc < 0 ? rc : loadResults(document);
}

// Every path through here returns an error status, even when all the parts were read. A caller
// that wants the statistics has to look at the result itself and not take the status as proof that
// nothing was loaded.
short QRXDClassificationResult::loadResults(QRXDOMDocument& doc) {
  resetResult();
  const DOMElement* dictionary = doc.getUniqueElementByTagName(QRXString("DataDictionary"));
  if (dictionary == nullptr) return XWrongType(QRX_SEV_ERROR, nullptr, "DataDictionary");
  short status = readDataDictionary(doc, dictionary);
  if (status < 0) return status;
  DOMElement* model = nullptr;
  // The model is whichever element follows the dictionary; its tag is not compared. An element
  // without a MiningSchema child is refused further down.
  if (doc.getNextElementSibling(dictionary, model) < 0 || model == nullptr) {
    return XWrongType(QRX_SEV_ERROR, nullptr, "TreeModel");
  }
  QRXString modelName;
  if (doc.getAttributeValue(model, QRXString("modelName"), modelName) == 0) updateName(modelName.c_str());
  DOMElement* schema = nullptr;
  if (doc.getFirstElementChildWithName(model, QRXString("MiningSchema"), schema) < 0 || schema == nullptr) {
    return XWrongType(QRX_SEV_ERROR, nullptr, "MiningSchema");
  }
  if ((status = readMiningSchema(doc, schema)) < 0) return status;
  DOMElement* stats = nullptr;
  if (doc.getFirstElementChildWithName(model, QRXString("ModelStats"), stats) < 0 || stats == nullptr) {
    return XWrongType(QRX_SEV_ERROR, nullptr, "ModelStats");
  }
  if ((status = readModelStats(doc, stats)) < 0) return status;
  // The tree is the tree model's to read: say so rather than fail silently.
  DOMElement* node = nullptr;
  if (doc.getFirstElementChildWithName(model, QRXString("Node"), node) >= 0 && node != nullptr) {
    return XWrongType(QRX_SEV_ERROR, node, "TreeModel");
  }
  return XWrongType(QRX_SEV_ERROR, nullptr, "Node");
}

// --- the V6 section ---------------------------------------------------------------

QRXDClassificationResult::QRXDClassificationResult(short& rc, const char* path, Unread)
    : QRXDBasicDescrStatsResult(rc, path) {}

// Once the delegated constructor has finished, the object counts as constructed, so the destructor
// runs even if the reading below throws.
QRXDClassificationResult::QRXDClassificationResult(short& rc, const char* path)
    : QRXDClassificationResult(rc, path, Unread()) {
  if (rc < 0) return;
  // The open is not tested here: a stream that failed to open is not good, and loadResults reports
  // that as 2038.
  std::ifstream in(path);
  rc = loadResults(in);
  if (rc < 0) return;
  loadAfterSection(in);
}

// Reads the section alone and leaves the stream behind it, so the caller can go on reading
// whatever follows.
QRXDClassificationResult::QRXDClassificationResult(short& rc, std::istream& in, const char* path)
    : QRXDClassificationResult(rc, path, Unread()) {
  if (rc >= 0) rc = loadResults(in);
}

short QRXDClassificationResult::saveResultsV6(std::ostream& out) {
  // The classic locale keeps the decimal point and writes no digit grouping. The reader sets the
  // same locale, so a file can move between systems with different settings.
  out.imbue(std::locale::classic());
  out.precision(16);
  if (!out.good()) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2023, textOrEmpty(resultFile));
  writeCommonHeader(out);
  out << QRX_V6_CLASSIFICATION_RESULTS << " 2.0\n";
  const short rc = QRXDBasicDescrStatsResult::saveResultsV6(out, 0);
  if (rc < 0) return rc;
  if (mvClassFieldName != nullptr) {
    out << "1 " << mvClassFieldName << '\n';
  } else {
    out << "0\n";
  }
  writeTexts(out, mvLabels);
  for (int32_t r = 0; r < getNbOfLabels(); ++r) {
    const QRXArray<int32_t>* row = mvPredictions != nullptr ? (*mvPredictions)[r] : nullptr;
    // A missing row is written as the count 0 to keep its place, since the reader matches rows to
    // labels by position alone. A row holding 5 and 2 becomes "2 5 2". An empty row also has the
    // count 0 and comes back as null.
    if (row == nullptr) {
      out << "0\n";
      continue;
    }
    out << row->size() << ' ';
    for (int32_t c = 0; c < row->size(); ++c) out << (*row)[c] << ' ';
    out << '\n';
  }
  writeTexts(out, mvSensitivityLabels);
  const int32_t nv = mvSensitivityValues != nullptr ? mvSensitivityValues->size() : 0;
  out << nv << '\n';
  for (int32_t i = 0; i < nv; ++i) out << (*mvSensitivityValues)[i] << '\n';
  if (!out.good()) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2023, textOrEmpty(resultFile));
  return 0;
}

// Reads into the members directly, so a failure leaves them partly filled; the destructor or the
// next clearLabels frees them. The stream must stand before the rest of the line that held n. With
// n of 0 the old labels are cleared and reading goes on with the sensitivity table.
short QRXDClassificationResult::loadLabelsAndRows(std::istream& in, int32_t n) {
  const char* file = textOrEmpty(resultFile);
  if (n < 0) return exceptionRead(file, 7);
  clearLabels();
  if (n > 0) {
    mvLabels = new QRXArray<char*>(nullptr, capacityFor(n));
    mvLabelIndex = new QRXHashTable(2 * capacityFor(n), 0.6);
    mvPredictions = new QRXArray<QRXArray<int32_t>*>(nullptr, capacityFor(n));
    // The count was read as a number, so the rest of its line is still waiting and would otherwise
    // be taken for the first label.
    skipRest(in, 100);
    std::string line;
    for (int32_t i = 0; i < n; ++i) {
      if (!wholeLine(in, line)) return exceptionRead(file, 7);
      mvLabelIndex->convert(line.c_str());
      mvLabels->addAsLast(qrxNewStr(line.c_str()));
    }
    for (int32_t r = 0; r < n; ++r) {
      int32_t m = 0;
      if (!(in >> m)) return exceptionRead(file, 7);
      QRXArray<int32_t>* row = nullptr;
      if (m >= 1) {
        row = new QRXArray<int32_t>(0, capacityFor(m));
        for (int32_t c = 0; c < m; ++c) {
          int32_t count = 0;
          if (!(in >> count)) {
            // The row is not in mvPredictions yet, so nothing else would free it.
            delete row;
            return exceptionRead(file, 7);
          }
          row->addAsLast(count);
        }
      }
      // Null rows are added too; leaving one out would move the later rows to the wrong labels.
      mvPredictions->addAsLast(row);
    }
  }
  int32_t ns = 0;
  if (!(in >> ns)) return exceptionRead(file, 8);
  freeTexts(mvSensitivityLabels);
  delete mvSensitivityValues;
  mvSensitivityValues = nullptr;
  if (ns > 0) {
    mvSensitivityLabels = new QRXArray<char*>(nullptr, capacityFor(ns));
    skipRest(in, 100);
    std::string line;
    // Blank lines are passed over without counting, so the loop runs until ns labels are stored
    // and not for ns lines.
    while (mvSensitivityLabels->size() < ns) {
      if (!wholeLine(in, line)) return exceptionRead(file, 8);
      const std::string label = trimmed(line);
      if (!label.empty()) mvSensitivityLabels->addAsLast(qrxNewStr(label.c_str()));
    }
  }
  int32_t nv = 0;
  if (!(in >> nv)) return exceptionRead(file, 9);
  if (nv > 0) {
    mvSensitivityValues = new QRXArray<double>(0.0, capacityFor(nv));
    for (int32_t i = 0; i < nv; ++i) {
      double v = 0;
      if (!(in >> v)) return exceptionRead(file, 9);
      mvSensitivityValues->addAsLast(v);
    }
  }
  return 0;
}

short QRXDClassificationResult::loadResults(std::istream& in) {
  if (!in.good()) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2038, textOrEmpty(resultFile));
  in.imbue(std::locale::classic());
  QRXBuffer::clearAuxBuffer();
  if (QRXBuffer::checkOptionalToken(in, QRX_V6_CLASSIFICATION_TEST_RESULTS)) {
    if (!QRXBuffer::checkToken(in, "1.0", QRX_SEV_ERROR)) return QRX_SEV_ERROR;
    return loadOldForm(in);
  }
  short rc = readCommonHeader(in);
  if (rc < 0) return rc;
  if (!QRXBuffer::checkToken(in, QRX_V6_CLASSIFICATION_RESULTS, QRX_SEV_ERROR)) return QRX_SEV_ERROR;
  if (!QRXBuffer::checkToken(in, "2.0", QRX_SEV_ERROR)) return QRX_SEV_ERROR;
  double value = 0;
  QRXArray<char*>* names = nullptr;
  QRXArray<QRXArray<QRXContinuousStatistics*>*>* continuous = nullptr;
  QRXArray<QRXArray<QRXDiscreteStatistics*>*>* discrete = nullptr;
  int32_t fieldCount = 0;
  LoadedLists owned(fieldCount, names, continuous, discrete);
  rc = QRXDBasicDescrStatsResult::loadResults(in, 2, value, names, continuous, discrete, fieldCount);
  // Runs before rc is tested, so the lists handed back by a failed read are released as well.
  owned.dispose();
  if (rc < 0) return rc;
  initialized = 1;
  int32_t hasClassField = 0;
  if (!(in >> hasClassField)) return exceptionRead(textOrEmpty(resultFile), 6);
  setClassFieldName(nullptr);
  if (hasClassField >= 1) {
    // Takes the one blank after the flag. From "1 risk" the flag is 1, the blank is dropped here
    // and the line read next is "risk".
    in.get();
    std::string line;
    wholeLine(in, line);
    setClassFieldName(trimmed(line).c_str());
  }
  int32_t n = 0;
  if (!(in >> n)) return exceptionRead(textOrEmpty(resultFile), 7);
  rc = loadLabelsAndRows(in, n);
  if (rc < 0) return rc;
  if (in.fail()) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2038, textOrEmpty(resultFile));
  return 0;
}

short QRXDClassificationResult::loadOldForm(std::istream& in) {
  const char* file = textOrEmpty(resultFile);
  // At most one character, such as a blank or a carriage return, may stand between the version and
  // the end of its line. The next step then takes the newline, so that the name is read from a
  // line of its own.
  if (in.good() && in.peek() != '\n') in.ignore(1, '\n');
  if (in.good() && in.peek() == '\n') in.get();
  std::string line;
  if (!wholeLine(in, line)) return exceptionRead(file, 1);
  updateName(line.c_str());
  int32_t count = 0;
  if (!(in >> count)) return exceptionRead(file, 2);
  // A negative count marks a class field name before the real count. From "-1 risk" followed by
  // "3" the name becomes "risk" and count becomes 3. A second negative count is refused by
  // loadLabelsAndRows.
  if (count < 0) {
    in.get();
    wholeLine(in, line);
    setClassFieldName(line.c_str());
    if (!(in >> count)) return exceptionRead(file, 2);
  }
  short rc = loadLabelsAndRows(in, count);
  if (rc < 0) return rc;
  int32_t flag = 0;
  if (!(in >> flag)) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2038, file);
  if (flag == 1) {
    rc = loadOldClustering(in);
    if (rc < 0) return rc;
  }
  if (in.fail()) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2038, file);
  return 0;
}

short QRXDClassificationResult::save(std::fstream& file) {
  if (resultFile == nullptr || *resultFile == '\0') return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2024);
  // Opening empties an existing file. A failed open sets the stream's fail state, which
  // saveResultsV6 reports as 2023.
  file.open(resultFile, std::ios::in | std::ios::out | std::ios::trunc);
  return saveResultsV6(file);
}

short QRXDClassificationResult::save(int rest) {
  std::fstream file;
  const short rc = save(file);
  if (rc < 0 || rest == 0) return rc;
  saveResultRest(file);
  const short embedded = saveEmbeddedData(file);
  if (embedded < 0) return embedded;
  // Closing writes out what is still buffered, so the stream is tested after it; a full disk may
  // show up only at this point.
  file.close();
  if (file.fail()) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2023, textOrEmpty(resultFile));
  return rc;
}

// The older form carries a clustering result whose fields become this
// result's.
short QRXDClassificationResult::loadOldClustering(std::istream& in) {
  short rc = 0;
  std::unique_ptr<QRXDClusteringResult> clustering(new QRXDClusteringResult(rc, name, resultFile));
  if (rc >= 0) rc = clustering->loadResultsV6(in);
  if (rc < 0) return rc;
  initialized = 0;
  rc = initialize(clustering->getContinuousFields(), clustering->getDiscreteFields(), nullptr, nullptr);
  if (rc < 0) return rc;
  // The fields were the clustering result's: this result keeps them alive.
  std::unique_ptr<QRXArray<QRXField*>> fields(clustering->releaseOwnFields());
  if (fields == nullptr) return rc;
  // Room for all first: the fields are all kept, none lost halfway.
  if (ownFields == nullptr) ownFields = new QRXArray<QRXField*>(nullptr, 8);
  ownFields->resize(ownFields->size() + fields->size());
  for (int32_t i = 0; i < fields->size(); ++i) addOwnField((*fields)[i]);
  return rc;
}
