/*
 * Converts the text result file of a V6 tree into a PMML 2.0 document. The pruned tree and its
 * header are read into memory first; a writer then walks them and fetches dictionary values,
 * quality figures and distributions from the same stream while it writes. Sections are found by
 * label and then read by counting lines, so the order of reads within a section must match the
 * file's layout. A line that does not fit ends the conversion through an internal exception, which
 * becomes a message with the line number. The file-level function commits the output only after a
 * successful conversion.
 */
#include "QRXTreeV6Convert.h"

#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <string>

#include "QRXAtomicFile.h"
#include "QRXMsg.h"
#include "QRXResultTexts.h"
#include "QRXTreeKernelTexts.h"

using qrxv6tree::Scan;

namespace {

// Ends a conversion whose file does not read as the layout says.
struct FormatError {};

// Writes one document per object, since mvStatistics and mvFirstNode carry progress that is not
// reset. Stream, line counter, output and header belong to the caller. The counter is a reference
// so that the caller can report where reading stopped after a FormatError.
class V6TreeWriter {
 public:
  V6TreeWriter(std::istream& in, int32_t& lineNumber, QRXUXMLostream& out, V6TreeHeader& header)
      : mvIn(in), mvLine(lineNumber), mvOut(out), mvHeader(header),
        mvBuffer(new char[kV6TreeLineSize]) {}

  void write();

 private:
  int32_t fieldCount() const { return mvHeader.numberOfFields; }
  bool isCategorical(int32_t i) const { return mvHeader.kinds[i] != V6TreeHeader::continuous; }

  // The returned text lives in the one shared buffer and is overwritten by the next line() or
  // skipLines(). Finish with a value or a Scan over it before reading on.
  const char* line() {
    if (!qrxReadV6TreeLine(mvBuffer.get(), mvIn, mvLine)) throw FormatError();
    qrxStripLineEnd(mvBuffer.get());
    return mvBuffer.get();
  }
  // Each skipped line must exist, so a file that ends early throws here too. The count is 64-bit
  // because writeNode passes a product of fields and classes.
  void skipLines(int64_t n) {
    for (int64_t i = 0; i < n; ++i) line();
  }
  void findLabel(const char* label) {
    if (!qrxFindV6TreeLabel(mvIn, label, 1, mvLine)) throw FormatError();
  }
  static int32_t readInt(Scan& s) {
    int32_t v = 0;
    if (!s.readInt(v)) throw FormatError();
    return v;
  }
  static double readReal(Scan& s) {
    double v = 0.0;
    if (!s.readReal(v)) throw FormatError();
    return v;
  }

  void markUsedFields(const V6TreeNode& node);
  void writeDataDictionary();
  void writeTreeModelExtension();
  void writeConfusionMatrix();
  void writeMiningSchema();
  void writeModelStats();
  void writeCounts(Scan& s, int32_t n);
  void writeNumericInfo(Scan& s);
  void writeUnivariateStats(int32_t field);
  void writeNode(const V6TreeNode& node, const V6TreeNode* source, const std::string& id);
  void writePredicate(const V6TreeNode* source);

  std::istream& mvIn;
  int32_t& mvLine;
  QRXUXMLostream& mvOut;
  V6TreeHeader& mvHeader;
  std::unique_ptr<char[]> mvBuffer;
  // Set to 0 by writeModelStats when the file has no distribution section; writeNode then leaves
  // out the partitions of the nodes.
  int mvStatistics = 1;
  // 1 until the root's distribution has been located; later nodes move on from where the previous
  // one ended.
  int mvFirstNode = 1;
};

// Marks each field that some inner node splits on, by comparing names. writeMiningSchema later
// turns the marks into active and supplementary fields, so this has to run before it.
void V6TreeWriter::markUsedFields(const V6TreeNode& node) {
  if (!node.isInner()) return;
  for (int32_t i = 0; i < fieldCount(); ++i) {
    if (mvHeader.fieldNames[i] == node.splitField) mvHeader.used[i] = 1;
  }
  markUsedFields(*node.left);
  markUsedFields(*node.right);
}

void V6TreeWriter::writeDataDictionary() {
  mvOut.startElem("DataDictionary");
  mvOut.writeAttr("numberOfFields", mvHeader.numberOfFields);
  findLabel(treekernel::labelPrunedTree);
  // Names, kinds and value counts come from the header; the file is read here just for the
  // category texts, which start after these six lines.
  skipLines(6);
  for (int32_t i = 0; i < fieldCount(); ++i) {
    // Two lines precede the values of a field and are read past. A categorical field with 3 values
    // thus takes 2 + 3 = 5 lines, a continuous one takes 2. Leaving out either call would shift
    // all later fields.
    line();
    line();
    mvOut.startElem("DataField");
    mvOut.writeAttr("name", mvHeader.fieldNames[i].c_str(), 1);
    mvOut.writeAttr("optype", isCategorical(i) ? "categorical" : "continuous", 0);
    if (isCategorical(i)) {
      for (int32_t v = 0; v < mvHeader.valueCounts[i]; ++v) {
        const char* value = line();
        mvOut.startElem("Value");
        mvOut.writeAttr("value", value, 1);
        mvOut.endElem("Value");
      }
    }
    mvOut.endElem("DataField");
  }
  mvOut.endElem("DataDictionary");
}

// Function 2 (regression) adds two error figures and function 1 (classification) a confusion
// matrix; with another value the extension stays empty.
void V6TreeWriter::writeTreeModelExtension() {
  mvOut.startElem("Extension");
  mvOut.startElem("X-TreeModelExtension");
  if (mvHeader.function == 2) {
    findLabel(treekernel::labelTreeStats);
    skipLines(7);
    const char* names[2] = {"x-meanError", "x-rmsError"};
    for (const char* name : names) {
      Scan s(line());
      // The number is the fourth token of its line, after three that are passed over.
      for (int t = 0; t < 3; ++t) {
        if (!s.skipToken()) throw FormatError();
      }
      // The detour through float cuts the value to single precision: 0.1 goes on as about
      // 0.100000001.
      mvOut.writeAttr(name, static_cast<double>(static_cast<float>(readReal(s))));
    }
  } else if (mvHeader.function == 1) {
    writeConfusionMatrix();
  }
  mvOut.endElem("X-TreeModelExtension");
  mvOut.endElem("Extension");
}

void V6TreeWriter::writeConfusionMatrix() {
  findLabel(treekernel::labelClassificationResults);
  skipLines(8);
  Scan first(line());
  const int32_t n = readInt(first);
  // The matrix is classes by classes; a larger count would only multiply
  // zeros into the document.
  if (n < 0 || n > mvHeader.numberOfClasses) throw FormatError();
  // The count is taken from the first line before this skip, which reuses the buffer that line was
  // in. After n more lines the n matrix rows follow.
  skipLines(n);
  mvOut.startElem("X-ConfusionMatrix");
  mvOut.startElem("Matrix");
  for (int32_t r = 0; r < n; ++r) {
    Scan s(line());
    // The first token of a row is not a count. With n = 3, a row "x 5 2" is written as 5 2 0.
    s.skipToken();
    mvOut.startElem("Array");
    mvOut.writeAttr("type", "int", 0);
    mvOut.writeAttr("n", n);
    for (int32_t c = 0; c < n; ++c) {
      int32_t count = 0;
      s.skipBlanks();
      // A row cut short counts 0 for the rest; a token that is no integer is
      // a damaged row.
      if (*s.p != '\0') count = readInt(s);
      mvOut.writePCDATA(" ", 0);
      mvOut.writePCDATA(count);
    }
    mvOut.endElem("Array");
  }
  mvOut.endElem("Matrix");
  mvOut.endElem("X-ConfusionMatrix");
}

// The last field is the predicted one, so the header must hold at least one field. The inputs are
// written in two passes, used ones first: of three inputs with only the second used, the order is
// second, first, third.
void V6TreeWriter::writeMiningSchema() {
  mvOut.startElem("MiningSchema");
  const int32_t inputs = fieldCount() - 1;
  for (int pass = 0; pass < 2; ++pass) {
    for (int32_t i = 0; i < inputs; ++i) {
      // Pass 0 lets the used fields through, pass 1 the unused ones.
      if ((mvHeader.used[i] != 0) != (pass == 0)) continue;
      mvOut.startElem("MiningField");
      mvOut.writeAttr("name", mvHeader.fieldNames[i].c_str(), 1);
      mvOut.writeAttr("usageType", pass == 0 ? "active" : "supplementary", 0);
      mvOut.endElem("MiningField");
    }
  }
  mvOut.startElem("MiningField");
  mvOut.writeAttr("name", mvHeader.fieldNames[inputs].c_str(), 1);
  mvOut.writeAttr("usageType", "predicted", 0);
  mvOut.endElem("MiningField");
  mvOut.endElem("MiningSchema");
}

// Requires n integers from the scan's current position; a line with fewer throws, unlike a short
// row of the confusion matrix. Tokens after the n-th are not looked at.
void V6TreeWriter::writeCounts(Scan& s, int32_t n) {
  mvOut.startElem("Array");
  mvOut.writeAttr("type", "int", 0);
  mvOut.writeAttr("n", n);
  for (int32_t k = 0; k < n; ++k) {
    const int32_t count = readInt(s);
    mvOut.writePCDATA(" ", 0);
    mvOut.writePCDATA(count);
  }
  mvOut.endElem("Array");
}

// The maximum, minimum and mean that open a continuous field's line.
void V6TreeWriter::writeNumericInfo(Scan& s) {
  // All three are read before anything is written because the attributes follow in another order
  // than the file's. The scan then stands at the first of the ten counts, which the caller reads
  // with the same Scan.
  const double maximum = readReal(s);
  const double minimum = readReal(s);
  const double mean = readReal(s);
  mvOut.startElem("NumericInfo");
  mvOut.writeAttr("mean", mean);
  mvOut.writeAttr("minimum", minimum);
  mvOut.writeAttr("maximum", maximum);
  mvOut.endElem("NumericInfo");
}

// A distribution line of a continuous field: maximum, minimum, mean, then
// 10 counts; of a categorical field: one count per value.
void V6TreeWriter::writeUnivariateStats(int32_t i) {
  Scan s(line());
  mvOut.startElem("UnivariateStats");
  mvOut.writeAttr("field", mvHeader.fieldNames[i].c_str(), 1);
  mvOut.startElem("Counts");
  // The lines read here directly follow the distribution label and describe the root, hence the
  // root's record count as the total.
  mvOut.writeAttr("totalFreq", mvHeader.root->recordCount);
  mvOut.endElem("Counts");
  if (isCategorical(i)) {
    mvOut.startElem("DiscrStats");
    writeCounts(s, mvHeader.valueCounts[i]);
    mvOut.endElem("DiscrStats");
  } else {
    writeNumericInfo(s);
    mvOut.startElem("ContStats");
    const double lower = mvHeader.lowerEnds[i];
    // The range is cut into ten equal intervals: ends 0 and 50 give a step of 5 and margins 0, 5,
    // 10 and so on. The casts make the subtraction run in double.
    const double step = 0.1 * (static_cast<double>(mvHeader.upperEnds[i]) - lower);
    double left = lower;
    for (int k = 0; k < 10; ++k) {
      // Each interval starts at the very double the previous one ended with, so there are no gaps.
      // The margins are summed up, so rounding can add up: from 0 to 1 the last right margin is
      // 0.9999999999999999 rather than 1.
      const double right = left + step;
      mvOut.startElem("Interval");
      mvOut.writeAttr("closure", "openClosed", 0);
      mvOut.writeAttr("leftMargin", left);
      mvOut.writeAttr("rightMargin", right);
      mvOut.endElem("Interval");
      left = right;
    }
    writeCounts(s, 10);
    mvOut.endElem("ContStats");
  }
  mvOut.endElem("UnivariateStats");
}

void V6TreeWriter::writeModelStats() {
  // The search counts in a variable of its own, so a missing section leaves mvLine as it was. The
  // section is optional and its absence is no format error.
  int32_t ignored = 0;
  if (!qrxFindV6TreeLabel(mvIn, treekernel::labelPrunedDistribution, 0, ignored)) {
    mvStatistics = 0;
    return;
  }
  mvLine = ignored;
  // The first fieldCount() lines after the label cover the root as a whole; the lines per class
  // come behind them. With 4 fields and 2 classes, 4 lines are skipped here and 8 are read below.
  skipLines(fieldCount());
  mvOut.startElem("ModelStats");
  if (mvHeader.function == 1) {
    mvOut.startElem("Extension");
    for (int32_t j = 0; j < mvHeader.numberOfClasses; ++j) {
      const int32_t size = mvHeader.root->classCounts[j];
      mvOut.startElem("Partition");
      mvOut.writeAttr("name", mvHeader.classLabels[j].c_str(), 1);
      mvOut.writeAttr("size", size);
      // The file lists all fields of one class before the next class, so the class loop has to
      // stay the outer one.
      for (int32_t i = 0; i < fieldCount(); ++i) {
        Scan s(line());
        mvOut.startElem("PartitionFieldStats");
        mvOut.writeAttr("field", mvHeader.fieldNames[i].c_str(), 1);
        mvOut.startElem("Counts");
        mvOut.writeAttr("totalFreq", size);
        mvOut.endElem("Counts");
        if (isCategorical(i)) {
          writeCounts(s, mvHeader.valueCounts[i]);
        } else {
          writeNumericInfo(s);
          writeCounts(s, 10);
        }
        mvOut.endElem("PartitionFieldStats");
      }
      mvOut.endElem("Partition");
    }
    mvOut.endElem("Extension");
  }
  // The root's overall lines were passed over above but are written last, so the label is looked
  // up again.
  findLabel(treekernel::labelPrunedDistribution);
  for (int32_t i = 0; i < fieldCount(); ++i) writeUnivariateStats(i);
  mvOut.endElem("ModelStats");
}

// Writes the condition for entering a node, taken from the split of its parent; a null source
// gives True. A split on values becomes one equality test, or several joined by "or" when there is
// more than one value. Other splits test for less than the threshold.
void V6TreeWriter::writePredicate(const V6TreeNode* source) {
  if (source == nullptr) {
    mvOut.startElem("True");
    mvOut.endElem("True");
    return;
  }
  if (source->splitKind == 1) {
    const bool compound = source->splitValues.size() > 1;
    if (compound) {
      mvOut.startElem("CompoundPredicate");
      mvOut.writeAttr("booleanOperator", "or", 0);
    }
    for (const std::string& value : source->splitValues) {
      mvOut.startElem("SimplePredicate");
      mvOut.writeAttr("field", source->splitField.c_str(), 1);
      mvOut.writeAttr("operator", "equal", 0);
      mvOut.writeAttr("value", value.c_str(), 1);
      mvOut.endElem("SimplePredicate");
    }
    if (compound) mvOut.endElem("CompoundPredicate");
  } else {
    mvOut.startElem("SimplePredicate");
    mvOut.writeAttr("field", source->splitField.c_str(), 1);
    mvOut.writeAttr("operator", "lessThan", 0);
    mvOut.writeAttr("value", source->threshold);
    mvOut.endElem("SimplePredicate");
  }
}

// Writes a node and its subtree, left before right. That order matters twice: the distribution
// blocks are consumed in it, and PMML takes the first child whose predicate holds, so the right
// child's True must come second.
void V6TreeWriter::writeNode(const V6TreeNode& node, const V6TreeNode* source,
                             const std::string& id) {
  mvOut.startElem("Node");
  mvOut.writeAttr("score", node.score.c_str(), 1);
  mvOut.writeAttr("recordCount", node.recordCount);
  if (mvStatistics) {
    if (mvFirstNode) {
      findLabel(treekernel::labelPrunedDistribution);
      mvFirstNode = 0;
    } else {
      // Steps from the end of the previous node's own lines to those of this node, across its
      // lines per class and one more line. With 5 fields and 3 classes that is 5 * 3 + 1 = 16
      // lines.
      skipLines(static_cast<int64_t>(fieldCount()) * mvHeader.numberOfClasses + 1);
    }
    mvOut.startElem("Extension");
    mvOut.startElem("Partition");
    mvOut.writeAttr("name", id.c_str(), 1);
    mvOut.writeAttr("size", node.recordCount);
    for (int32_t i = 0; i < fieldCount(); ++i) {
      Scan s(line());
      mvOut.startElem("PartitionFieldStats");
      mvOut.writeAttr("field", mvHeader.fieldNames[i].c_str(), 1);
      mvOut.startElem("Counts");
      mvOut.writeAttr("totalFreq", node.recordCount);
      mvOut.endElem("Counts");
      if (isCategorical(i)) {
        writeCounts(s, mvHeader.valueCounts[i]);
      } else {
        // Maximum, minimum and mean are not written for a node, but they must be present and
        // passed so that the scan reaches the ten counts.
        for (int t = 0; t < 3; ++t) {
          if (!s.skipToken()) throw FormatError();
        }
        writeCounts(s, 10);
      }
      mvOut.endElem("PartitionFieldStats");
    }
    mvOut.endElem("Partition");
    mvOut.endElem("Extension");
  }
  writePredicate(source);
  if (mvHeader.function == 1) {
    for (int32_t j = 0; j < mvHeader.numberOfClasses; ++j) {
      mvOut.startElem("ScoreDistribution");
      mvOut.writeAttr("value", mvHeader.classLabels[j].c_str(), 1);
      mvOut.writeAttr("recordCount", node.classCounts[j]);
      mvOut.endElem("ScoreDistribution");
    }
  }
  if (node.isInner()) {
    // The id grows with the path and names the node's partition: the root is 1, its children 1.1
    // and 1.2, and the right child of 1.1 is 1.1.2. Passing this node as source gives the left
    // child the split condition.
    writeNode(*node.left, &node, id + ".1");
    writeNode(*node.right, nullptr, id + ".2");
  }
  mvOut.endElem("Node");
}

// The steps follow the element order of the document. The usage marks come first since the mining
// schema needs them, and writeModelStats has to precede writeNode because it decides whether nodes
// get partitions.
void V6TreeWriter::write() {
  markUsedFields(*mvHeader.root);
  mvOut.writeXMLdecl();
  mvOut.startElem("PMML");
  mvOut.writeAttr("version", "2.0", 0);
  mvOut.startElem("Header");
  mvOut.writeAttr("copyright", QRX_PMML_COPYRIGHT, 1);
  mvOut.startElem("Application");
  mvOut.writeAttr("name", treekernel::v6ApplicationName, 1);
  mvOut.writeAttr("version", treekernel::v6ApplicationVersion, 1);
  mvOut.endElem("Application");
  mvOut.endElem("Header");
  writeDataDictionary();

  mvOut.startElem("TreeModel");
  mvOut.writeAttr("modelName", mvHeader.modelName.c_str(), 1);
  if (mvHeader.function == 1) mvOut.writeAttr("functionName", "classification", 0);
  if (mvHeader.function == 2) mvOut.writeAttr("functionName", "regression", 0);
  mvOut.writeAttr("splitCharacteristic", "binarySplit", 0);
  if (mvHeader.mode != 0) mvOut.writeAttr("x-type", "validation", 0);
  writeTreeModelExtension();
  writeMiningSchema();
  writeModelStats();
  writeNode(*mvHeader.root, nullptr, "1");
  mvOut.endElem("TreeModel");
  mvOut.endElem("PMML");
  mvOut.flushPendingStuff(0);
}

short reportFormatError(int32_t lineNumber) {
  const std::string text = std::to_string(lineNumber);
  return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, treekernel::msgV6TreeFormat, text.c_str());
}

}  // namespace

// Only FormatError is turned into a status; other exceptions pass through. By the time reading
// fails, part of the document may already have gone to out, so the caller must discard it on a
// negative status.
short qrxWriteV6TreePMML(std::istream& in, int32_t& lineNumber, QRXUXMLostream& out,
                         V6TreeHeader& header) {
  if (header.root == nullptr) return reportFormatError(lineNumber);
  try {
    V6TreeWriter(in, lineNumber, out, header).write();
  } catch (const FormatError&) {
    return reportFormatError(lineNumber);
  }
  return 0;
}

short qrxConvertV6Tree(std::istream& in, int32_t lineNumber, QRXUXMLostream& out) {
  std::unique_ptr<V6TreeHeader> header = qrxReadV6PrunedTree(in, lineNumber);
  if (header == nullptr) return reportFormatError(lineNumber);
  // A separate counter keeps the search for the model name from changing the line number that a
  // later format error reports.
  int32_t labelLine = 0;
  if (qrxFindV6TreeLabel(in, treekernel::labelClassificationResults, 1, labelLine)) {
    std::unique_ptr<char[]> buffer(new char[kV6TreeLineSize]);
    // The model name is the line right after the label. If that line cannot be read, modelName
    // keeps what the header reader left in it.
    if (qrxReadV6TreeLine(buffer.get(), in, labelLine)) {
      qrxStripLineEnd(buffer.get());
      header->modelName = buffer.get();
    }
  } else {
    header->modelName = treekernel::v6NoModelName;
  }
  return qrxWriteV6TreePMML(in, lineNumber, out, *header);
}

// A null name is replaced by empty text, so neither the streams nor the messages receive a null
// pointer.
short qrxTreeClassConvertV6XML(const char* v6FileName, const char* pmmlFileName) {
  const char* inName = v6FileName != nullptr ? v6FileName : "";
  const char* outName = pmmlFileName != nullptr ? pmmlFileName : "";
  std::ifstream in(inName, std::ios::in | std::ios::binary);
  if (!in.is_open()) {
    QRXMsg::checkMemoryErrno();  // the stream's buffer could not be had
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, treekernel::msgFileOpen, inName,
                             treekernel::convertV6Name);
  }
  QRXAtomicFile out(outName, std::ios::out | std::ios::binary);
  if (!out.isOpen()) {
    in.close();
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, treekernel::msgFileOpen, outName,
                             treekernel::convertV6Name);
  }
  short status = 0;
  {
    // The inner block ends the life of the XML writer before commit() is called, so it cannot
    // touch the output stream afterwards.
    QRXUXMLostream xml(out.stream(), 1);
    status = qrxConvertV6Tree(in, 0, xml);
  }
  in.close();
  // A document that did not reach the disk is no conversion.
  if (status >= 0 && !out.commit()) {
    status = QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, treekernel::msgFileOpen, outName,
                               treekernel::convertV6Name);
  }
  return status;
}
