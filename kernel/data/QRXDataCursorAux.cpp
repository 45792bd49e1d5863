/*
 * Turns the parameter text of a data source into a cursor object with its computed fields and
 * record filter attached. The text is read strictly forward: name, data section, computed fields,
 * filter; the first failing step ends the reading. The data section alone may come from a second
 * file, while the other parts stay in the caller's stream. The cursor has to exist before the last
 * two sections are read, because terms and filter are built against it and then handed to it.
 */
#include "QRXDataCursorAux.h"

#include <fstream>
#include <istream>
#include <memory>
#include <string>

#include "QRXBuffer.h"
#include "QRXCategoricalField.h"
#include "QRXFieldParText.h"
#include "QRXFlatFileDataCursor.h"
#include "QRXMatrixDataCursor.h"
#include "QRXMsg.h"
#include "QRXNumericField.h"
#include "QRXRecordFilter.h"
#include "QRXString.h"
#include "QRXTerm.h"

namespace {

const int32_t kMsgParFileCannotOpen = 2087;

const char* const kDataTypeNames[] = {"ORVEXFILE", "PIPE", "MATRIX"};
// Parallel to kDataTypeNames, so "MATRIX" gives 2. A new kind needs an entry in both tables, a
// larger count in the checkTokens call and its own case, since the switch treats every value other
// than 0 and 1 as a matrix.
const int32_t kDataTypes[] = {0, 1, 2};

// Binary counts as text: a binary computed field gets a char* term and a categorical field,
// whereas a continuous one gets a double term and a numeric field.
int isTextType(QRX_FieldType type) {
  return type == QRX_FT_CATEGORICAL || type == QRX_FT_BINARY;
}

// Reads the term of a computed field and builds the field over it; null
// with a negative status when either failed.
template <class T>
QRXTerm<T>* readTerm(short& status, std::istream& in, const char* name, QRX_FieldType type,
                     QRX_Cardinality cardinality, QRXDataSourceInput* source) {
  QRXTerm<T>* term = nullptr;
  status = QRXTerm<T>::readTerm(in, name, type, cardinality, source, term);
  if (status < 0) {
    // A term may have been stored before the failure, and the caller only gets null, so it has to
    // be released here.
    delete term;
    return nullptr;
  }
  return term;
}

}  // namespace

short QRXDataCursorAux::readFieldParams(std::istream& in, QRX_FieldType& type,
                                        QRX_Cardinality& cardinality) {
  return qrxReadFieldParams(in, type, cardinality);
}

short QRXDataCursorAux::createDataSourceInput2(std::istream& in, const char* name,
                                               QRXDataSourceInput*& source,
                                               QRX_CursorType type) {
  source = nullptr;
  int32_t dataType = 0;
  if (!QRXBuffer::checkToken(in, "datatype", QRX_SEV_ERROR) ||
      !QRXBuffer::checkTokens(in, 3, kDataTypeNames, kDataTypes, dataType, QRX_SEV_ERROR))
    return QRX_SEV_ERROR;
  // The cursor constructors report through status instead of throwing it, so source is set even
  // when the status is negative and the caller has an object to delete.
  short status = 0;
  switch (dataType) {
    case 0:
      source = new QRXFlatFileDataCursor(status, in, name, type, nullptr, 0);
      break;
    case 1:
      source = new QRXPipeDataCursor(status, in, name, type);
      break;
    default:
      source = new QRXMatrixDataCursor(status, in, name, type);
      break;
  }
  return status;
}

short QRXDataCursorAux::createDataSourceInput(std::istream& in, QRXDataSourceInput*& source,
                                              QRX_CursorType type) {
  source = nullptr;
  char* rawName = nullptr;
  const short got = QRXBuffer::getLine(in, rawName, 1, 1);
  // Takes the buffer before the result is tested, so the early return frees it too.
  qrxAutoPtrArr<char> name(rawName);
  if (got != 0) return QRX_SEV_ERROR;

  short status = 0;
  if (QRXBuffer::checkOptionalToken(in, "output-parameter-file")) {
    char* rawFile = nullptr;
    const short gotFile = QRXBuffer::getLine(in, rawFile, 1, 1);
    qrxAutoPtrArr<char> fileName(rawFile);
    if (gotFile != 0) return QRX_SEV_ERROR;
    // Binary mode keeps stream positions equal to byte positions in the file, which the seek below
    // relies on.
    std::ifstream parFile(fileName.get(), std::ios::in | std::ios::binary);
    if (!parFile) {
      return QRXMsg::errorOnlyException(QRX_SEV_ERROR, QRX_DACC, kMsgParFileCannotOpen,
                                        fileName.get());
    }
    // The file starts with the byte offset of its "datatype" section.
    int64_t offset = 0;
    if (!qrxpartext::readInteger64(parFile, offset)) return QRX_SEV_ERROR;
    // Text the tokenizer still holds from before the jump must not be read as the start of the
    // data section.
    QRXBuffer::clearAuxBuffer();
    // Reading the offset can leave the stream in a failed state, in which seekg would not move.
    parFile.clear();
    parFile.seekg(offset);
    status = createDataSourceInput2(parFile, name.get(), source, type);
    // Cleared again before the reading of the caller's stream resumes below.
    QRXBuffer::clearAuxBuffer();
  } else {
    status = createDataSourceInput2(in, name.get(), source, type);
  }
  if (status < 0) return status;

  status = readComputedFields(in, source);
  if (status < 0) return status;
  return readRecordFilter(in, source);
}

short QRXDataCursorAux::readComputedFields(std::istream& in, QRXDataSourceInput* source) {
  int32_t count = 0;
  if (!QRXBuffer::checkToken(in, "computed-fields", QRX_SEV_ERROR) ||
      !qrxpartext::readInteger(in, count))
    return QRX_SEV_ERROR;
  // The file and matrix cursors own their computed fields.
  auto* fileSource = dynamic_cast<QRXFilePipeDataCursor*>(source);
  auto* matrixSource = dynamic_cast<QRXMatrixDataCursor*>(source);
  for (int32_t i = 0; i < count; ++i) {
    std::string fieldName;
    QRX_FieldType type = QRX_FT_UNKNOWN;
    QRX_Cardinality cardinality = QRX_CARD_SINGLE;
    short status = qrxpartext::readFieldHeader(in, fieldName, type, cardinality);
    if (status < 0) return status;
    const char* name = fieldName.c_str();
    QRXField* field = nullptr;
    if (isTextType(type)) {
      QRXTerm<char*>* term = readTerm<char*>(status, in, name, type, cardinality, source);
      if (term == nullptr) return status;
      field = qrxNewCategoricalField(status, in, name, type, term);
    } else {
      QRXTerm<double>* term = readTerm<double>(status, in, name, type, cardinality, source);
      if (term == nullptr) return status;
      field = qrxNewNumericField(status, in, name, type, term);
    }
    if (status < 0) {
      // The field is in no list yet, so nothing else would release it.
      delete field;
      return status;
    }
    field->setComputedFunction();
    if (fileSource != nullptr) {
      fileSource->adoptComputedField(field);
    } else if (matrixSource != nullptr) {
      matrixSource->adoptComputedField(field);
    } else {
      source->addComputedField(field);
    }
  }
  return 0;
}

short QRXDataCursorAux::readRecordFilter(std::istream& in, QRXDataSourceInput* source) {
  int32_t count = 0;
  if (!QRXBuffer::checkToken(in, "record-filter-disjunctions", QRX_SEV_ERROR) ||
      !qrxpartext::readInteger(in, count))
    return QRX_SEV_ERROR;
  QRXRecordFilter* filter = nullptr;
  // A count below 1 means no filter; the null passed on then also removes a filter the source
  // already had.
  if (count >= 1) {
    short status = 0;
    filter = new QRXRecordFilter(status, count, in, source);
    if (status < 0) {
      delete filter;
      return status;
    }
  }
  source->setRecordFilter(filter);
  return 0;
}
