/*
 * Builds a value mapping, a name mapping or a discretisation from its keyword text. Each reader
 * first makes the table through readTable, then takes the keyword lines in their fixed order and
 * looks up every named column in that table, so a wrong name is reported before the result is
 * constructed. The table stays in a unique_ptr until it is released into the constructor, which
 * reports through status; a negative status there makes the reader delete the new object and
 * answer null.
 */
#include "QRXMappingText.h"

#include <istream>
#include <memory>
#include <string>

#include "QRXArray.h"
#include "QRXBuffer.h"
#include "QRXCategoricalField.h"
#include "QRXDDiscretization.h"
#include "QRXDNameMapping.h"
#include "QRXDValueMapping.h"
#include "QRXDataCursorAux.h"
#include "QRXDataInput.h"
#include "QRXFieldParText.h"
#include "QRXMsg.h"
#include "QRXNumericField.h"
#include "QRXString.h"

namespace {

const int32_t kMsgNoField = 2009;
const int32_t kMsgNotDiscrete = 2010;
const int32_t kMsgNotDiscreteNonNumeric = 2032;
const int32_t kMsgNotNumeric = 2163;

const char* orEmpty(const char* text) { return text != nullptr ? text : ""; }

// The table of a mapping text, or null with status.
std::unique_ptr<QRXDataSourceInput> readTable(short& status, std::istream& in) {
  QRXDataSourceInput* raw = nullptr;
  status = QRXDataCursorAux::createDataSourceInput(in, raw, QRX_CT_PLAIN);
  std::unique_ptr<QRXDataSourceInput> source(raw);
  // Only a negative status drops the table; a positive one keeps it. The readers therefore test
  // the pointer, not the status.
  if (status < 0) source.reset();
  return source;
}

// The keyword and the name on the line after it; false after the message.
bool readNamedLine(std::istream& in, const char* keyword, std::string& name) {
  if (!QRXBuffer::checkToken(in, keyword, QRX_SEV_ERROR)) return false;
  char* raw = nullptr;
  const short got = QRXBuffer::getLine(in, raw, 1, 1);
  // Takes over the line as soon as getLine returns, so it is freed on the failure path too; name
  // keeps its own copy.
  qrxAutoPtrArr<char> line(raw);
  name = raw != nullptr ? raw : "";
  return got == 0;
}

short noField(int32_t number, const QRXDataInput& source, const std::string& name) {
  return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, number, orEmpty(source.getName()),
                           name.c_str());
}

}  // namespace

QRXDValueMapping* qrxReadValueMapping(short& status, std::istream& in) {
  std::unique_ptr<QRXDataSourceInput> source = readTable(status, in);
  if (!source) return nullptr;
  // Preset so that each early return below reports failure, even where only the tokenizer has
  // raised a message.
  status = QRX_SEV_ERROR;
  int32_t count = 0;
  if (!QRXBuffer::checkToken(in, "argument-fields", QRX_SEV_ERROR) ||
      !qrxpartext::readInteger(in, count))
    return nullptr;
  QRXArray<QRXString> names(QRXString(), 2);
  // A count of zero or less reads no names, and the mapping is built with an empty list.
  for (int32_t i = 0; i < count; ++i) {
    char* raw = nullptr;
    const short got = QRXBuffer::getLine(in, raw, 1, 1);
    qrxAutoPtrArr<char> line(raw);
    // Only proves that the column exists: the mapping is given names, not field pointers. A failed
    // line read leaves by the same exit, with an empty name in the message when raw is null.
    QRXField* field = nullptr;
    if (got != 0 || !source->getField(raw, field)) {
      status = noField(kMsgNoField, *source, orEmpty(raw));
      return nullptr;
    }
    names.addAsLast(QRXString(raw));
  }
  std::string valueName;
  if (!readNamedLine(in, "value-field", valueName)) return nullptr;
  QRXField* valueField = nullptr;
  if (!source->getField(valueName.c_str(), valueField)) {
    status = noField(kMsgNoField, *source, valueName);
    return nullptr;
  }
  status = 0;
  auto* mapping = new QRXDValueMapping(status, source.release(), &names,
                                       QRXString(valueName.c_str()));
  // The table was released into the mapping, so deleting the mapping is what frees it here.
  if (status < 0) {
    delete mapping;
    return nullptr;
  }
  return mapping;
}

QRXDNameMapping* qrxReadNameMapping(short& status, std::istream& in) {
  std::unique_ptr<QRXDataSourceInput> source = readTable(status, in);
  if (!source) return nullptr;
  status = QRX_SEV_ERROR;
  std::string argumentName;
  if (!readNamedLine(in, "argument-field", argumentName)) return nullptr;
  QRXField* argument = nullptr;
  // The argument may be numeric or categorical as long as it is discrete, hence the general field
  // pointer; the description further down must be a categorical field.
  if (!source->getDiscreteField(argumentName.c_str(), argument)) {
    status = noField(kMsgNotDiscrete, *source, argumentName);
    return nullptr;
  }
  std::string descriptionName;
  if (!readNamedLine(in, "description-field", descriptionName)) return nullptr;
  QRXCategoricalField* description = nullptr;
  if (!source->getDiscreteNonNumericField(descriptionName.c_str(), description)) {
    status = noField(kMsgNotDiscreteNonNumeric, *source, descriptionName);
    return nullptr;
  }
  status = 0;
  auto* mapping = new QRXDNameMapping(status, source.release(), QRXString(argumentName.c_str()),
                                      QRXString(descriptionName.c_str()));
  if (status < 0) {
    delete mapping;
    return nullptr;
  }
  return mapping;
}

QRXDDiscretization* qrxReadDiscretization(short& status, std::istream& in) {
  std::unique_ptr<QRXDataSourceInput> source = readTable(status, in);
  if (!source) return nullptr;
  status = QRX_SEV_ERROR;
  std::string boundaryName;
  if (!readNamedLine(in, "boundary-field", boundaryName)) return nullptr;
  QRXNumericField* boundary = nullptr;
  if (!source->getNumericField(boundaryName.c_str(), boundary)) {
    status = noField(kMsgNotNumeric, *source, boundaryName);
    return nullptr;
  }
  std::string flagName;
  if (!readNamedLine(in, "interval-flag-field", flagName)) return nullptr;
  QRXCategoricalField* flag = nullptr;
  if (!source->getDiscreteNonNumericField(flagName.c_str(), flag)) {
    status = noField(kMsgNotDiscreteNonNumeric, *source, flagName);
    return nullptr;
  }
  std::string valueName;
  if (!readNamedLine(in, "value-field", valueName)) return nullptr;
  QRXField* value = nullptr;
  if (!source->getField(valueName.c_str(), value)) {
    status = noField(kMsgNoField, *source, valueName);
    return nullptr;
  }
  status = 0;
  // Unlike the two mappings, this constructor takes the field pointers themselves, so they must
  // have been looked up in the very table that is released to it here.
  auto* discretization =
      new QRXDDiscretization(status, source.release(), boundary, flag, value);
  if (status < 0) {
    // Not registered: it is ours to free.
    delete discretization;
    return nullptr;
  }
  return discretization;
}
