/*
 * Stores samples of data records as sections appended to a result file and reads them back. For
 * writing, initialize sets up a cursor on a temporary file, putRecord passes records to it, and
 * close appends the sample's description and that file's bytes to the result file. For reading,
 * loadDataSamples finds each section through the offsets in the common header and gives each
 * sample an input cursor, which getTableAsMatrix then runs through once. Writing and reading use
 * separate cursors, so a sample just written has to be loaded before its records can be fetched.
 */
#include "QRXDDataSample.h"

#include <cstring>
#include <fstream>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "QRXBuffer.h"
#include "QRXCategoricalField.h"
#include "QRXDataInput.h"
#include "QRXField.h"
#include "QRXFlatFileDataCursor.h"
#include "QRXFlatFileOutputCursor.h"
#include "QRXMsg.h"
#include "QRXNumericField.h"
#include "QRXUFile.h"
#include "QRXV6Text.h"

using qrxv6::textOrEmpty;
using qrxv6::wholeLine;
using qrxv6::trimmed;
using qrxv6::writeTexts;
using qrxv6::readTexts;

namespace {

// close writes this keyword with version 2.0 and loadDataSamples insists on both, so a change to
// either has to be made on both sides.
const char* const cvSectionKeyword = "QRX-DATA-SAMPLE-RESULT";

}  // namespace

QRXDDataSample::QRXDDataSample() : QRXDResult(QRX_RT_DATA_SAMPLE) {}

// A null or empty path sets error 2024 in status but still leaves an object; initialize tests the
// path again before it makes a cursor.
QRXDDataSample::QRXDDataSample(short& status, const char* sampleName, const char* resultFile)
    : QRXDResult(QRX_RT_DATA_SAMPLE), mvSampleName(qrxNewStr(textOrEmpty(sampleName))) {
  status = resultFile == nullptr || *resultFile == '\0' ? QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2024)
                                                        : updateResultFile(resultFile);
}

QRXDDataSample::~QRXDDataSample() {
  freeTexts(mvTitleParameters);
  freeTexts(mvChartingFields);
  delete[] mvSampleName;
  delete mvInput;
  delete mvOutput;
}

// The pointer is taken by reference and set to null, so freeing the same list twice does no harm.
void QRXDDataSample::freeTexts(QRXArray<char*>*& list) {
  if (list == nullptr) return;
  for (int32_t i = 0; i < list->size(); ++i) delete[] (*list)[i];
  delete list;
  list = nullptr;
}

// A null list and an empty one both give null, while a null entry becomes an empty string, so
// positions are kept.
QRXArray<char*>* QRXDDataSample::copyTexts(const QRXArray<const char*>* list) {
  if (list == nullptr || list->size() == 0) return nullptr;
  QRXArray<char*>* copy = new QRXArray<char*>(nullptr, list->size());
  for (int32_t i = 0; i < list->size(); ++i) copy->addAsLast(qrxNewStr(textOrEmpty((*list)[i])));
  return copy;
}

// Neither the memory form nor the XML form is supported here; samples travel through
// loadDataSamples and close.
short QRXDDataSample::loadResults(const QRXDMemData&, const QRXLangContext*) { return QRX_SEV_ERROR; }

short QRXDDataSample::saveResults(QRXUXMLostream&) { return QRX_SEV_ERROR; }

short QRXDDataSample::setTitle(int32_t messageNumber, const QRXArray<const char*>* parameters) {
  mvTitleMessage = messageNumber;
  // The old texts go before the new ones are copied, so the parameters must not point into texts
  // this object holds.
  freeTexts(mvTitleParameters);
  mvTitleParameters = copyTexts(parameters);
  return 0;
}

short QRXDDataSample::setChartingInfo(QRX_ChartingType type, const QRXArray<const char*>* fieldNames) {
  mvChartingType = type;
  freeTexts(mvChartingFields);
  mvChartingFields = copyTexts(fieldNames);
  return 0;
}

QRXString QRXDDataSample::getTitle() const {
  // The message takes exactly five texts. With two parameters, p[2] to p[4] stay empty; a sixth
  // parameter would be ignored.
  const char* p[5] = {"", "", "", "", ""};
  for (int32_t i = 0; mvTitleParameters != nullptr && i < mvTitleParameters->size() && i < 5; ++i) {
    p[i] = textOrEmpty((*mvTitleParameters)[i]);
  }
  return QRXMsg::getMessage(mvTitleMessage, QRXString(""), p[0], p[1], p[2], p[3], p[4]);
}

// --- sampling --------------------------------------------------------------------

short QRXDDataSample::initialize(QRXArray<QRXField*>* fields) {
  // Starting again discards the previous output cursor. The record layout is set from the fields
  // before the cursor is opened, and a failure at any step returns that step's code.
  if (resultFile == nullptr || *resultFile == '\0') return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2024);
  delete mvOutput;
  mvOutput = nullptr;
  char* dataFile = QRXUFile::newTempFileName("qrxsmp");
  if (dataFile == nullptr) return QRX_SEV_ERROR;
  QRXUFile::atTheEndRemove(dataFile);
  short status = 0;
  mvOutput = new QRXFlatFileOutputCursor(status, nullptr, nullptr, mvSampleName, dataFile);
  delete[] dataFile;
  if (status < 0) return status;
  mvOutput->setSingleTaskOnly();
  mvOutput->setNUMERIC_C();
  status = mvOutput->initRecord(fields);
  if (status < 0) return status;
  return mvOutput->open(0);
}

// Without an output cursor the record is dropped and 0 is returned.
int QRXDDataSample::putRecord() { return mvOutput != nullptr ? mvOutput->putRecord() : 0; }

short QRXDDataSample::close() {
  if (mvOutput == nullptr) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2180, textOrEmpty(mvSampleName));
  {
    // The result file may not exist yet: the first sample makes it.
    std::ofstream create(resultFile, std::ios::app);
  }
  // Opening with in and out neither creates nor truncates the file, so what it already holds is
  // kept.
  std::fstream file(resultFile, std::ios::in | std::ios::out | std::ios::binary);
  if (!file.good()) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2023, resultFile);
  short rc = addDataSampleOffset(file, mvSampleName);
  if (rc < 0) return rc;
  // The offset call works on the same stream and may leave the position elsewhere; the section
  // must start at the end. The order of the items below is the order loadDataSamples reads them
  // in.
  file.seekp(0, std::ios::end);
  file << cvSectionKeyword << " 2.0\n" << textOrEmpty(mvSampleName) << '\n' << mvTitleMessage << '\n';
  writeTexts(file, mvTitleParameters);
  file << static_cast<int32_t>(mvChartingType) << '\n';
  writeTexts(file, mvChartingFields);
  // The cursor is closed before its data files are opened for reading below.
  rc = mvOutput->close();
  if (rc < 0) return rc;
  rc = mvOutput->writeOutParFile2(file, 1, mvOutput->getNbOfRecordsWritten(), offsetBase, 0);
  if (rc < 0) return rc;
  for (int32_t i = 0; i < mvOutput->getNbDataFiles(); ++i) {
    const char* name = mvOutput->getDataFileName(i);
    std::ifstream data(textOrEmpty(name), std::ios::binary);
    if (!data.good()) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2000, textOrEmpty(name));
    file << data.rdbuf();
  }
  file.flush();
  if (!file.good()) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2023, resultFile);
  return 0;
}

// --- reading -----------------------------------------------------------------------

short QRXDDataSample::loadDataSamples(const char* resultFile, QRXArray<QRXDDataSample*>& samples) {
  if (resultFile == nullptr || *resultFile == '\0') return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2024);
  std::ifstream in(resultFile, std::ios::binary);
  if (!in.good()) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2038, resultFile);
  // Numbers are parsed with a decimal point whatever the global locale is.
  in.imbue(std::locale::classic());
  QRXBuffer::clearAuxBuffer();
  QRX_ResultType type = QRX_RT_NOT_SET;
  int32_t base = 0, hasBase = 0;
  QRXArray<int32_t>* offsets = nullptr;
  short rc = readCommonHeader(in, type, base, hasBase, offsets);
  // Owned from here on, so that each early return frees the offsets.
  std::unique_ptr<QRXArray<int32_t>> ownedOffsets(offsets);
  if (rc < 0) return rc;
  // The caller's list is emptied only once the header has been read; a failure further down leaves
  // the samples loaded so far in it.
  samples.removeAll();
  for (int32_t i = 0; offsets != nullptr && i < offsets->size(); ++i) {
    // Reading the previous sample may have left the stream at its end or failed, and a failed
    // stream refuses to seek.
    in.clear();
    QRXBuffer::clearAuxBuffer();
    // The sum is formed in 64 bits: an offset of 2000000000 with a base of 500000000 would
    // overflow 32 bits.
    if (QRXUFile::seekgLine(in, int64_t{(*offsets)[i]} + base) != 0) {
      return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2038, resultFile);
    }
    if (!QRXBuffer::checkToken(in, cvSectionKeyword, QRX_SEV_ERROR)) return QRX_SEV_ERROR;
    if (!QRXBuffer::checkToken(in, "2.0", QRX_SEV_ERROR)) return QRX_SEV_ERROR;
    // Skips the rest of the version line, so that wholeLine gets the line with the name.
    in.ignore(100, '\n');
    std::unique_ptr<QRXDDataSample> sample(new QRXDDataSample());
    sample->updateResultFile(resultFile);
    sample->offsetBase = base;
    std::string line;
    if (!wholeLine(in, line)) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2038, resultFile);
    sample->mvSampleName = qrxNewStr(trimmed(line).c_str());
    int32_t chartingType = 0;
    if (!(in >> sample->mvTitleMessage) || !readTexts(in, sample->mvTitleParameters) || !(in >> chartingType) ||
        !readTexts(in, sample->mvChartingFields)) {
      return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2038, resultFile);
    }
    sample->mvChartingType = static_cast<QRX_ChartingType>(chartingType);
    if (!QRXBuffer::checkToken(in, "datatype", QRX_SEV_ERROR)) return QRX_SEV_ERROR;
    if (!QRXBuffer::checkToken(in, "ORVEXFILE", QRX_SEV_ERROR)) return QRX_SEV_ERROR;
    rc = 0;
    sample->mvInput =
        new QRXFlatFileDataCursor(rc, in, sample->mvSampleName, QRX_CT_C_LOCALE, resultFile, base);
    if (rc < 0) return rc;
    samples.addAsLast(sample.get());
    sample.release();  // held there now
  }
  return rc;
}

// The caller deletes the returned array, as getTableAsMatrix does; without an input cursor the
// result is null.
QRXArray<QRXCategoricalField*>* QRXDDataSample::getCategoricalFields() const {
  return mvInput != nullptr ? mvInput->getCategoricalFields() : nullptr;
}

QRXArray<QRXNumericField*>* QRXDDataSample::getNumericFields() const {
  return mvInput != nullptr ? mvInput->getNumericFields() : nullptr;
}

// Rows are records and columns are fields. The matrices pass to the caller; one stays null if
// there are no fields of its kind, and both are null on error.
short QRXDDataSample::getTableAsMatrix(QRXMatrix0<char*>*& texts, QRXMatrix0<double>*& numbers) {
  texts = nullptr;
  numbers = nullptr;
  if (mvInput == nullptr) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2123, textOrEmpty(mvSampleName));
  short rc = mvInput->open();
  if (rc < 0) return rc;
  std::unique_ptr<QRXArray<QRXCategoricalField*>> categorical(mvInput->getCategoricalFields());
  std::unique_ptr<QRXArray<QRXNumericField*>> numeric(mvInput->getNumericFields());
  const int32_t nc = categorical != nullptr ? categorical->size() : 0;
  const int32_t nn = numeric != nullptr ? numeric->size() : 0;
  // The records are read once; the matrices are made to their count.
  std::vector<std::string> textValues;
  std::vector<double> realValues;
  int32_t k = 0;
  while (mvInput->getNextRecord()) {
    // Values are copied at once because the same field objects serve the next record.
    for (int32_t j = 0; j < nc; ++j) textValues.push_back(textOrEmpty((*categorical)[j]->getStringValue()));
    for (int32_t j = 0; j < nn; ++j) realValues.push_back((*numeric)[j]->getRealValue());
    ++k;
  }
  mvInput->close();
  if (k == 0) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2124, textOrEmpty(mvSampleName));
  int32_t status = 0;
  if (nc > 0) {
    texts = new QRXMatrix0<char*>(status, k, nc, nullptr, 0);
    if (status != 0) {
      delete texts;
      texts = nullptr;
      return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, status);
    }
  }
  if (nn > 0) {
    numbers = new QRXMatrix0<double>(status, k, nn, 0.0, 0);
    if (status != 0) {
      // The cells of texts are still null here, since strings are made only after both matrices
      // exist, so no string is lost.
      delete texts;
      texts = nullptr;
      delete numbers;
      numbers = nullptr;
      return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, status);
    }
  }
  for (int32_t r = 0; r < k; ++r) {
    // The values lie record after record: with nc = 3, row 2 and column 1 are at 2 * 3 + 1 = 7.
    // Widening r first keeps the product from overflowing.
    for (int32_t j = 0; j < nc; ++j) texts->setValue(r, j, qrxNewStr(textValues[size_t(r) * nc + j].c_str()));
    for (int32_t j = 0; j < nn; ++j) numbers->setValue(r, j, realValues[size_t(r) * nn + j]);
  }
  return 0;
}
