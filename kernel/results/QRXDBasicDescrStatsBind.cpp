// Binding the fields of an input record source to the fields of a
// statistics result, before a statistics run on new data or a scoring run.
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>

#include "QRXCategoricalField.h"
#include "QRXContinuousStatistics.h"
#include "QRXDBasicDescrStatsResult.h"
#include "QRXDiscreteStatistics.h"
#include "QRXField.h"
#include "QRXMsg.h"
#include "QRXNumericField.h"

namespace {

// Field names may be null, while strcmp and the std::string set below need a real string.
const char* textOrEmpty(const char* t) { return t != nullptr ? t : ""; }

// Deleter for a list of strings owned by the caller: each text is freed with delete[] before the
// list itself goes.
void freeTexts(QRXArray<char*>* list) {
  if (list == nullptr) return;
  for (int32_t i = 0; i < list->size(); ++i) delete[] (*list)[i];
  delete list;
}

short typeMismatch(const QRXField* field) {
  return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, 2117, textOrEmpty(field->getName()));
}

bool isPredictedIndicator(QRXFieldResIndicator r) { return r == QRX_FRI_PREDICTED || r == QRX_FRI_PREDICTED_CLASS; }

}  // namespace

// An input field still typed as plain QRX_FT_NUMERIC is first forced to continuous and compared
// afterwards, so the order of the two tests matters: compared first, it would be refused. A field
// that is not numeric at all, or whose type still differs, ends in message 2117 and gets no
// statistics. freshStats has an effect only together with setStats.
short QRXDBasicDescrStatsResult::checkTypeAndSetContStats(QRXField* field, const QRXNumericField* resultField,
                                                          int setStats, int freshStats) {
  QRXNumericField* numeric = dynamic_cast<QRXNumericField*>(field);
  if (numeric != nullptr && field->getFieldType() == QRX_FT_NUMERIC) numeric->forceContinuous();
  if (numeric == nullptr || field->getFieldType() != resultField->getFieldType()) return typeMismatch(field);
  if (setStats && resultField->getContStatistics() != nullptr) {
    numeric->setContStatistics(*resultField->getContStatistics());
    // The result's statistics are handed over first and then reset, so a fresh run starts from the
    // result's own set-up and not from its counts.
    if (freshStats && numeric->getContStatistics() != nullptr) numeric->getContStatistics()->resetAll();
  }
  return 0;
}

// Forces a plain numeric input field to discrete only where the result field is discrete numeric,
// then insists on equal types. With setStats 0 it is a pure type check. Otherwise the input field
// takes over the value range of the result field, as texts for categorical and binary fields and
// as numbers for numeric ones.
short QRXDBasicDescrStatsResult::checkTypeAndSetDiscrStats(QRXField* field, const QRXField* resultField, int setStats,
                                                           int freshStats) {
  QRXNumericField* numeric = dynamic_cast<QRXNumericField*>(field);
  if (numeric != nullptr && field->getFieldType() == QRX_FT_NUMERIC &&
      resultField->getFieldType() == QRX_FT_DISCRETE_NUMERIC) {
    numeric->forceDiscrete();
  }
  if (field->getFieldType() != resultField->getFieldType()) return typeMismatch(field);
  if (!setStats) return 0;
  if (resultField->getFieldType() == QRX_FT_CATEGORICAL || resultField->getFieldType() == QRX_FT_BINARY) {
    QRXCategoricalField* categorical = dynamic_cast<QRXCategoricalField*>(field);
    std::unique_ptr<QRXArray<char*>, void (*)(QRXArray<char*>*)> values(resultField->getAllStringValues(),
                                                                        freeTexts);
    if (categorical != nullptr && values != nullptr) categorical->setValueRange(values.get(), nullptr, nullptr);
  } else if (numeric != nullptr) {
    std::unique_ptr<QRXArray<double>> values(resultField->getAllRealValues());
    if (values != nullptr) numeric->setValueRange(values.get(), nullptr, nullptr);
  }
  // A fresh run keeps the value range set above but leaves out the counts.
  if (!freshStats && resultField->getDiscrStatistics() != nullptr) {
    field->setDiscrStatistics(*resultField->getDiscrStatistics());
  }
  // The range is closed last, after the values and any statistics are in place.
  field->closeValueRange();
  return 0;
}

// Looks the name up among the discrete fields first. A discrete field of that name without a
// predicted indicator does not end the search: the continuous fields are tried next, and 2125 is
// reported when neither list has it as a predicted field.
short QRXDBasicDescrStatsResult::checkPredictedField(QRXField* field, int setStats, int freshStats) {
  const char* fieldName = textOrEmpty(field->getName());
  const int32_t d = findIndexOfField(discreteFields, fieldName);
  if (d >= 0 && discreteIndicators != nullptr && isPredictedIndicator((*discreteIndicators)[d])) {
    return checkTypeAndSetDiscrStats(field, (*discreteFields)[d], setStats, freshStats);
  }
  const int32_t c = findIndexOfField(continuousFields, fieldName);
  if (c >= 0 && continuousIndicators != nullptr && isPredictedIndicator((*continuousIndicators)[c])) {
    return checkTypeAndSetContStats(field, (*continuousFields)[c], setStats, freshStats);
  }
  return QRXMsg::exception(QRX_SEV_ERROR, QRX_RESULT, 2125, fieldName);
}

// Binds each input field to the result field of the same name and hands over its statistics with
// their counts. A failure does not stop the loop, so all input fields are checked and reported;
// the code returned is that of the last failure.
short QRXDBasicDescrStatsResult::checkFieldsForStatistic(const QRXArray<QRXField*>* fields) {
  short status = 0;
  for (int32_t i = 0; fields != nullptr && i < fields->size(); ++i) {
    QRXField* field = (*fields)[i];
    const char* fieldName = textOrEmpty(field->getName());
    const int32_t d = findIndexOfField(discreteFields, fieldName);
    short rc = 0;
    if (d >= 0) {
      rc = checkTypeAndSetDiscrStats(field, (*discreteFields)[d], 1, 0);
    } else {
      const int32_t c = findIndexOfField(continuousFields, fieldName);
      if (c >= 0) {
        rc = checkTypeAndSetContStats(field, (*continuousFields)[c], 1, 0);
      } else {
        rc = QRXMsg::exception(QRX_SEV_ERROR, QRX_RESULT, 2118, fieldName, textOrEmpty(name));
      }
    }
    if (rc < 0) status = rc;
  }
  return status;
}

// Binds from the result's side: each result field in use must find an input field. The two arrays
// go to the caller through the references and stay allocated when an error is returned; they are
// null when the result is not initialized or has no fields of that kind.
short QRXDBasicDescrStatsResult::checkFieldsForApplication(QRXArray<QRXField*>* fields,
                                                           QRXArray<QRXField*>*& boundDiscrete,
                                                           QRXArray<QRXNumericField*>*& boundContinuous, int setStats,
                                                           int freshStats) {
  boundDiscrete = nullptr;
  boundContinuous = nullptr;
  if (!initialized) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2116, textOrEmpty(name), "");
  const int32_t nd = discreteFields != nullptr ? discreteFields->size() : 0;
  const int32_t nc = continuousFields != nullptr ? continuousFields->size() : 0;
  if (nd > 0) boundDiscrete = new QRXArray<QRXField*>(nullptr, nd);
  if (nc > 0) boundContinuous = new QRXArray<QRXNumericField*>(nullptr, nc);
  // The loops below read the indicators without a null test, so missing lists are created here.
  // This changes the result itself.
  if (discreteIndicators == nullptr) discreteIndicators = new QRXArray<QRXFieldResIndicator>(QRX_FRI_ACTIVE, 2);
  if (continuousIndicators == nullptr) continuousIndicators = new QRXArray<QRXFieldResIndicator>(QRX_FRI_ACTIVE, 2);
  auto firstInput = [fields](const char* fieldName) -> QRXField* {
    for (int32_t i = 0; fields != nullptr && i < fields->size(); ++i) {
      if (std::strcmp(textOrEmpty((*fields)[i]->getName()), fieldName) == 0) return (*fields)[i];
    }
    return nullptr;
  };
  short status = 0;
  // Keeps the first code that is not 0, except that an error replaces a warning. Steps of 0, 5, 0,
  // -2 and -3 end at -2.
  auto keep = [&status](short step) {
    if (status == 0 || (status > 0 && step < 0)) status = step;
  };
  for (int32_t i = 0; i < nd; ++i) {
    // A field with a negative indicator needs no input field. It is left out of the bound array,
    // so positions there need not match those in the result's list.
    if ((*discreteIndicators)[i] < 0) continue;
    const QRXField* resultField = (*discreteFields)[i];
    QRXField* input = firstInput(textOrEmpty(resultField->getName()));
    if (input == nullptr) {
      keep(QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, 2120, textOrEmpty(resultField->getName())));
      continue;
    }
    const short rc = checkTypeAndSetDiscrStats(input, resultField, setStats, freshStats);
    keep(rc);
    if (rc >= 0) boundDiscrete->addAsLast(input);
  }
  for (int32_t j = 0; j < nc; ++j) {
    if ((*continuousIndicators)[j] < 0) continue;
    const QRXNumericField* resultField = (*continuousFields)[j];
    QRXField* input = firstInput(textOrEmpty(resultField->getName()));
    if (input == nullptr) {
      keep(QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, 2120, textOrEmpty(resultField->getName())));
      continue;
    }
    const short rc = checkTypeAndSetContStats(input, resultField, setStats, freshStats);
    keep(rc);
    // The cast holds because a code of 0 or more means that the check has already found the field
    // to be a QRXNumericField.
    if (rc >= 0) boundContinuous->addAsLast(static_cast<QRXNumericField*>(input));
  }
  short warning = 0;
  // A second pass, from the side of the input: names given twice and fields the result has no use
  // for are worth a warning, not an error. Only the first field of a name was bound above, so the
  // later ones are skipped here.
  std::unordered_set<std::string> seen;
  for (int32_t i = 0; fields != nullptr && i < fields->size(); ++i) {
    const char* fieldName = textOrEmpty((*fields)[i]->getName());
    if (!seen.insert(fieldName).second) {
      warning = QRXMsg::exception(QRX_SEV_WARNING, QRX_KERNEL, 2216, fieldName);
      continue;
    }
    const int32_t d = findIndexOfField(discreteFields, fieldName);
    const int32_t c = findIndexOfField(continuousFields, fieldName);
    if ((d < 0 || (*discreteIndicators)[d] < 0) && c < 0) {
      warning = QRXMsg::exception(QRX_SEV_WARNING, QRX_RESULT, 2118, fieldName, textOrEmpty(name));
    } else if (c >= 0 && (d < 0 || (*discreteIndicators)[d] < 0) && (*continuousIndicators)[c] < 0) {
      warning = QRXMsg::exception(QRX_SEV_WARNING, QRX_RESULT, 2119, fieldName);
    }
  }
  // A warning about surplus input must not hide a code from the binding itself.
  if (status == 0 && warning > 0) status = warning;
  return status;
}
