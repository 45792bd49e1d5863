/*
 * Releases, checks and searches the parameters of a mining run, and splits table names into schema
 * and table. reinitStaticVars frees the owned members and sets their pointers to null, so it can
 * run repeatedly and also serves the destructor. Checking and field lookup both work on the
 * training source, whose field order is the index shared by the statistics names and the weights.
 * Derived classes call setKind once their result object exists, and checkParameters refuses an
 * object whose mining class was never set.
 */
#include "QRXMiningParameters.h"

#include <cstring>

#include "QRXAssert.h"
#include "QRXDNameMapping.h"
#include "QRXDResult.h"
#include "QRXDTaxonomy.h"
#include "QRXDataInput.h"
#include "QRXField.h"
#include "QRXMiningParamsTexts.h"
#include "QRXNumericField.h"
#include "QRXRecordText.h"

using namespace qrxmp;

QRXMiningParameters::QRXMiningParameters() = default;

// Releases the members of this class only, as reinitStaticVars is not virtual. Derived destructors
// have already run by then and must have released their own.
QRXMiningParameters::~QRXMiningParameters() { reinitStaticVars(); }

void QRXMiningParameters::reinit(QRXArray<double>*& array) {
  delete array;
  array = nullptr;
}

void QRXMiningParameters::reinit(QRXArray<int32_t>*& array) {
  delete array;
  array = nullptr;
}

// Takes the pointer by reference so that the member itself becomes null. The text must come from
// new[], as it is freed with delete[].
void QRXMiningParameters::reinit(char*& text) {
  delete[] text;
  text = nullptr;
}

void QRXMiningParameters::reinit(QRXArray<char*>*& array) {
  if (array != nullptr) {
    for (int32_t i = 0; i < array->size(); ++i) delete[] (*array)[i];
  }
  delete array;
  array = nullptr;
}

void QRXMiningParameters::reinitStaticVars() {
  delete mvDataSource;
  mvDataSource = nullptr;
  delete mvValidationSource;
  mvValidationSource = nullptr;
  reinit(mvVersion);
  reinit(mvSettingsName);
  reinit(mvMiningSettings);
  reinit(mvWorkingDirectory);
  reinit(mvTempDirectory);
  reinit(mvOptions);
  reinit(mvStatisticsFields);
  reinit(mvActiveFields);
  reinit(mvSupplementaryFields);
  reinit(mvFieldWeights);
  delete mvActiveUsageTypes;
  mvActiveUsageTypes = nullptr;
  // Taxonomy paths may link the name mappings: taxonomies go first.
  if (mvTaxonomies != nullptr) {
    for (int32_t i = 0; i < mvTaxonomies->size(); ++i) delete (*mvTaxonomies)[i];
  }
  delete mvTaxonomies;
  mvTaxonomies = nullptr;
  if (mvNameMappings != nullptr) {
    for (int32_t i = 0; i < mvNameMappings->size(); ++i) delete (*mvNameMappings)[i];
  }
  delete mvNameMappings;
  mvNameMappings = nullptr;
  delete mvResult;
  mvResult = nullptr;
  // From here on the values repeat the member initializers in the header; change both together.
  mvMiningClass = QRX_MC_NOT_SET;
  mvResultType = QRX_RT_NOT_SET;
  mvMaxExecTime = 0;
  mvUseMode = QRX_UM_TRAINING;
  mvMaxNbOfNumericValues = 100;
  mvMinPercentData = 100.0;
}

void QRXMiningParameters::removeDublicateStrings(QRXArray<char*>* array) {
  if (array == nullptr) return;
  // Going from the end means a removal does not shift the positions still to be visited. For a, b,
  // a, b the last b goes, then the second a, leaving a, b in their first order. Entries must not
  // be null.
  for (int32_t i = array->size() - 1; i >= 1; --i) {
    for (int32_t j = 0; j < i; ++j) {
      if (std::strcmp((*array)[i], (*array)[j]) == 0) {
        delete[] array->removeAtPosition(i);
        // Needed because the text at i was just freed and must not be compared again.
        break;
      }
    }
  }
}

bool QRXMiningParameters::resetOutlierTreatments() {
  // Requires a data source; there is no null test here. The list is deleted below, the fields are
  // not.
  QRXArray<QRXNumericField*>* numeric = mvDataSource->getNumericFields();
  bool reset = false;
  for (int32_t i = 0; i < numeric->size(); ++i) {
    if ((*numeric)[i]->getOutlierTreatment() != QRX_OT_AS_IS) {
      (*numeric)[i]->setOutlierTreatment(QRX_OT_AS_IS);
      reset = true;
    }
  }
  delete numeric;
  return reset;
}

// Compares aliases exactly, including case, and answers the first match; fields without an alias
// are passed over. The position is the index used by the per-field arrays.
int32_t QRXMiningParameters::findTrainingField(const char* name, QRXField** field) const {
  if (field != nullptr) *field = nullptr;
  if (mvDataSource == nullptr || name == nullptr) return -1;
  QRXArray<QRXField*>* fields = mvDataSource->getFields();
  int32_t found = -1;
  for (int32_t i = 0; i < fields->size(); ++i) {
    const char* alias = (*fields)[i]->getAlias();
    if (alias != nullptr && std::strcmp(alias, name) == 0) {
      found = i;
      if (field != nullptr) *field = (*fields)[i];
      break;
    }
  }
  delete fields;
  return found;
}

short QRXMiningParameters::checkParameters() {
  trace(kEnterCheck, QRXTRC_MOST);
  if (mvDataSource == nullptr || mvDataSource->getState() == QRX_ST_ERROR) return raise(2621);
  if (mvMiningClass == QRX_MC_NOT_SET) return raise(2610);
  if (mvValidationSource != nullptr && mvValidationSource->getState() == QRX_ST_ERROR)
    return raise(2621);
  if (mvMaxExecTime < 0) return raise(2639, realText(mvMaxExecTime).c_str());
  // A share below the whole is only kept together with a time limit. This comes before the range
  // test, so 150 percent without a limit is set to 100 with warning 2640, while with a limit of 60
  // it ends in error 2641.
  if (mvMaxExecTime == 0 && mvMinPercentData != 100.0) {
    mvMinPercentData = 100.0;
    warn(2640, realText(100.0).c_str());
  }
  if (mvMinPercentData < 0 || mvMinPercentData > 100)
    return raise(2641, realText(mvMinPercentData).c_str());
  // Supplementary fields must carry neutral settings: weight 1.0 and outliers taken as they are.
  // Other values are reset, each with a warning, instead of failing the check.
  if (mvSupplementaryFields != nullptr && mvStatisticsFields != nullptr) {
    QRXArray<QRXField*>* fields = mvDataSource->getFields();
    for (int32_t s = 0; s < mvSupplementaryFields->size(); ++s) {
      // The place of the name in the statistics list doubles as the index into the source's fields
      // and the weights, so these lists must keep the same order.
      int32_t position = -1;
      for (int32_t i = 0; i < mvStatisticsFields->size(); ++i) {
        if (std::strcmp((*mvStatisticsFields)[i], (*mvSupplementaryFields)[s]) == 0) {
          position = i;
          break;
        }
      }
      // A supplementary name that is not among the training fields is ignored.
      if (position < 0 || position >= fields->size()) continue;
      QRXField* field = (*fields)[position];
      if (mvFieldWeights != nullptr && (*mvFieldWeights)[position] != 1.0) {
        if (position < mvFieldWeights->size()) mvFieldWeights->putAtPosition(position, 1.0);
        warn(2642, field->getAlias());
      }
      if (field->isNumeric()) {
        auto* numeric = static_cast<QRXNumericField*>(field);
        if (numeric->getOutlierTreatment() != QRX_OT_AS_IS) {
          numeric->setOutlierTreatment(QRX_OT_AS_IS);
          warn(2643, field->getAlias());
        }
      }
    }
    delete fields;
  }
  return 0;
}

short QRXMiningParameters::processTableLocator(const QRXString& locator, QRXString& schema,
                                               QRXString& table) {
  // Only the first dot splits: "A.B.C" gives schema "A" and table "B.C". Without a dot the schema
  // is empty and the whole text is the table. The schema is written before the locator is last
  // read, so the two must not be the same object.
  const uint32_t dot = locator.find('.');
  if (dot == QRXString::npos) {
    schema = QRXString();
    table = locator;
  } else {
    schema = locator.substr(0, dot);
    table = locator.substr(dot + 1);
  }
  return 0;
}

// Unescapes before it searches, so the position counts plain characters: "A&amp;B.T" becomes
// "A&B.T" with its dot at 3. Without a dot, dotPosition is left untouched, so the caller has to
// preset it.
void QRXMiningParameters::processSQLNameXML(QRXString& text, int32_t* dotPosition) {
  char* plain = qrxParseEscapedString(text.c_str(), text.c_str() + text.length());
  text = QRXString(plain);
  delete[] plain;
  text.stripTrailingBlanks();
  if (dotPosition != nullptr) {
    const uint32_t dot = text.find('.');
    if (dot != QRXString::npos) *dotPosition = static_cast<int32_t>(dot);
  }
}

short QRXMiningParameters::processTableLocatorXML(QRXString locator, QRXString& schema,
                                                  QRXString& table) {
  // Works on the by-value copy, leaving the caller's text as it was. Blanks are stripped from the
  // end of the whole locator only: "S .T " gives schema "S " with its blank, and table "T".
  processSQLNameXML(locator);
  return processTableLocator(locator, schema, table);
}

void QRXMiningParameters::setKind(QRX_MiningClass miningClass, QRX_ResultType resultType) {
  mvMiningClass = miningClass;
  mvResultType = resultType;
  // A result created after this call does not get the type, so the result has to exist first.
  if (mvResult != nullptr) mvResult->setResultType(resultType);
}

void QRXMiningParameters__initDacc() { qrxSetAssertHandler(QRXMsg_AssertHandler); }

int QRXMiningParameters__distributeInput(const char*) { return 0; }
