// Preparing the fields and records of RBF training: the field groups from
// the data input, their statistics over the sample, the fields that cannot
// serve, and the record reader of the passes.
#include "QRXRBFDataPrep.h"

#include <cstdint>

#include <cstring>
#include <memory>

#include "QRXCategoricalField.h"
#include "QRXContinuousStatistics.h"
#include "QRXDPredictionResult.h"
#include "QRXDataInput.h"
#include "QRXDiscreteStatistics.h"
#include "QRXField.h"
#include "QRXLookasideBuffer.h"
#include "QRXMsg.h"
#include "QRXNumericField.h"
#include "QRXRBFModel.h"
#include "QRXRBFTexts.h"
#include "QRXSampleFilter.h"
#include "QRXStatisticsMethods.h"
#include "QRXString.h"

using namespace qrxrbf;

namespace {

// A list of names as the data input takes them; the texts stay the
// vector's.
QRXArray<char*> namesOf(const std::vector<std::string>& names) {
  // The list stores the c_str() pointers, so the vector must outlive the list and stay unchanged
  // while the list is in use.
  QRXArray<char*> list(nullptr, names.empty() ? 2 : static_cast<int32_t>(names.size()));
  for (const std::string& n : names) list.addAsLast(const_cast<char*>(n.c_str()));
  return list;
}

// Consumes the list: the field pointers move to a new array, and the old array is deleted without
// touching the fields. A null list gives an empty array, so the caller gets an array to own either
// way.
QRXArray<QRXField*>* asFields(QRXArray<QRXCategoricalField*>* list) {
  QRXArray<QRXField*>* fields = new QRXArray<QRXField*>(nullptr, 2);
  for (int32_t i = 0; list != nullptr && i < list->size(); ++i) fields->addAsLast((*list)[i]);
  delete list;
  return fields;
}

QRXString real3(double v) { return QRXString::fromRealNLSDecimal(v, QRXString::getDefaultLocale(), 3); }

// A field without discrete statistics counts as having 0 values, which makes
// removeUnsuitableFields drop it as it drops a field with a single value.
int32_t valuesCounted(const QRXField* f) {
  const QRXDiscreteStatistics* s = f->getDiscrStatistics();
  return s != nullptr ? s->getNumberOfValues() : 0;
}

// Keeps the fields for which keep answers 1.
template <class F, class Keep>
void filterGroup(QRXArray<F*>* group, Keep keep) {
  // The index stays put after a removal, because the next field has then moved into that position.
  // Dropping b from a, b, c leaves c at index 1, which is tested next; advancing here would skip
  // it.
  for (int32_t i = 0; group != nullptr && i < group->size();) {
    if (keep((*group)[i])) {
      ++i;
    } else {
      group->removeAtPosition(i);
    }
  }
}

}  // namespace

int qrxRBFSkipRecords(QRXDataInput* input, int32_t n) {
  int last = 1;
  for (int32_t i = 0; i < n && last; ++i) last = input->getNextRecord();
  return last;
}

short qrxRBFStartSource(QRXDataInput* input) {
  const QRX_State state = input->getState();
  return state == QRX_ST_OPEN || state == QRX_ST_END ? input->rewind() : input->open();
}

// --- record reader ------------------------------------------------------------------------

QRXRBFRecordReader::QRXRBFRecordReader(QRXRBFModel* model)
    : mvModel(model),
      mvNbInputs(model->getNbContinuous() + model->getNbDiscreteNumeric() + model->getNbCategorical()) {}

// Adds up the answers of isValidValue, so each field with a value contributes 1. The groups are
// read from the model at each call, while the total they are compared with was fixed in the
// constructor; a reader must therefore be created after removeUnsuitableFields has settled the
// groups.
int32_t QRXRBFRecordReader::validInputs() const {
  const QRXRBFModel& m = *mvModel;
  int32_t valid = 0;
  for (int32_t i = 0; i < m.getNbContinuous(); ++i) valid += (*m.getContinuousFields())[i]->isValidValue();
  for (int32_t j = 0; j < m.getNbDiscreteNumeric(); ++j) valid += (*m.getDiscreteNumericFields())[j]->isValidValue();
  for (int32_t k = 0; k < m.getNbCategorical(); ++k) valid += (*m.getCategoricalFields())[k]->isValidValue();
  return valid;
}

// Reads on until a record passes the tests for the mode, so one call may consume many records. A 0
// covers the regular end as well as a failed input; the caller tells them apart with
// QRXRBFModel::checkInput.
int QRXRBFRecordReader::next() {
  QRXRBFModel& m = *mvModel;
  QRXDataInput* input = m.getDataInput();
  if (input == nullptr) return 0;
  for (;;) {
    if (!input->getNextRecord()) return 0;
    // Counted before the tests below, so that the progress reflects records read and not just
    // those used. Otherwise an input with many unusable records would not get near its total.
    m.countRecord();
    if (m.getMode() == QRXRBFModel::kApplication) return 1;
    QRXField* target = m.getPredictedField();
    if (target == nullptr || !target->isValidValue()) continue;
    // A target outside its limits is no value to learn or test from.
    if (m.getOutlierTreatment() == QRX_OT_AS_MISSING && m.getPredictedNumericField() != nullptr) {
      double y = 0;
      const QRXContinuousStatistics* s = m.getPredictedNumericField()->getContStatistics();
      // The limits apply only if they enclose something, and the range is half open. With limits 0
      // and 10 a target of 0 is used while 10 is skipped, the same rule QRXRBFModel::treatOutlier
      // applies to inputs treated as missing.
      if (s != nullptr && s->getLowestLimit() < s->getHighestLimit() && target->getRealValue(y) &&
          (y < s->getLowestLimit() || y >= s->getHighestLimit())) {
        continue;
      }
    }
    // Multiplying avoids the rounding of an integer division. With 8 inputs, 2 valid ones give 8 >
    // 8 and the record is skipped, while 3 give 12 > 8 and it is used. With no inputs at all 0 > 0
    // fails, so a build or test then runs to the end of the input.
    if (4 * validInputs() > mvNbInputs) return 1;
  }
}

// --- model: fields and statistics ---------------------------------------------------------

void QRXRBFModel::setFieldNames(const std::vector<std::string>& active, const std::vector<std::string>& supplementary,
                                const char* predicted) {
  mvActiveNames = active;
  mvSupplementaryNames = supplementary;
  mvPredictedName = predicted != nullptr ? predicted : "";
}

// Resolves the names set by setFieldNames against the input and keeps the input as the model's
// source. The arrays handed to the two group setters become the model's, and the setters delete
// those of an earlier call. A predicted name that is empty or unknown to the input is an error,
// raised after the groups have been replaced.
short QRXRBFModel::selectFields(QRXDataInput* input) {
  if (input == nullptr) return QRX_SEV_ERROR;
  mvDataInput = input;
  const QRXArray<char*> active = namesOf(mvActiveNames);
  const QRXArray<char*> supplementary = namesOf(mvSupplementaryNames);
  setInputGroups(input->getContinuousFields(active), input->getDiscreteNumericFields(active),
                 asFields(input->getDiscreteNonNumericFields(active)));
  setSupplementaryGroups(input->getContinuousFields(supplementary), input->getDiscreteNumericFields(supplementary),
                         asFields(input->getDiscreteNonNumericFields(supplementary)));
  QRXField* target = nullptr;
  if (mvPredictedName.empty() || !input->getField(mvPredictedName.c_str(), target) || target == nullptr) {
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, kMsgTargetEmpty, mvPredictedName.c_str());
  }
  setPredictedField(target);
  return 0;
}

// Runs the fields through a statistics filter in up to four passes over the sample, or over the
// data input if there is no sample. It needs the fields from selectFields, and
// removeUnsuitableFields relies on the statistics and the record count it leaves behind.
short QRXRBFModel::collectStatistics() {
  QRXDataInput* source = mvSampleInput != nullptr ? static_cast<QRXDataInput*>(mvSampleInput) : mvDataInput;
  if (source == nullptr) return QRX_SEV_ERROR;
  std::vector<std::string> names;
  auto collect = [&](const std::vector<std::string>& list) {
    for (const std::string& n : list) {
      QRXField* f = nullptr;
      // Names are looked up in the data input even when the sample is the source. Those it does
      // not have are dropped here, so the filter is not asked for statistics of unknown fields.
      if (mvDataInput->getField(n.c_str(), f) && f != nullptr) names.push_back(n);
    }
  };
  collect(mvActiveNames);
  collect(mvSupplementaryNames);
  collect({mvPredictedName});
  // This list points into the strings of names, so names must not grow or change from here on.
  // Both are declared before the filter, which is given the list's address and is destroyed first.
  const QRXArray<char*> list = namesOf(names);
  // Whether a categorical input stays depends on its real number of
  // values, and a value it kept without an index of its own would leave
  // its records without the field: the sample's values all get one.
  for (int32_t i = 0; mvCategorical != nullptr && i < mvCategorical->size(); ++i) {
    (*mvCategorical)[i]->setMaxNbOfDiscreteValues(INT32_MAX);
  }
  std::unique_ptr<QRXInStatisticsFilter> filter(new QRXInStatisticsFilter(source));
  filter->setWithStatistics(&list);
  short status = filter->open();
  if (status < 0) return status;

  // Every pass reads all records, so that the histograms that need the
  // mean and variance are counted over the whole sample too.
  int64_t records = 0;
  for (int pass = 0; pass < 4; ++pass) {
    // Counted anew in each pass. Just the first pass decides whether the input is empty and
    // supplies the sample size.
    int64_t counted = 0;
    while (filter->getNextRecord()) ++counted;
    // The read loop ends in the same way at the end of the data and on a failure, so the state has
    // to tell them apart. Without this check a broken input would pass for a short sample. The 2
    // matches what checkInput answers for these states.
    const QRX_State state = filter->getState();
    if (state == QRX_ST_ERROR) {
      QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, kMsgInputFailed);
      return 2;
    }
    if (state == QRX_ST_CLOSED) {
      QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, kMsgInputError);
      return 2;
    }
    if (pass == 0) {
      if (counted == 0) return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, kMsgNoRecords);
      records = counted;
    }
    // Rewinding comes before the question whether the statistics are complete, so the source is
    // back at its start after the last pass too and not just between passes.
    status = filter->rewind();
    if (status != 0) {
      QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, kMsgRewind, QRXString::fromInt(status).c_str());
      // A positive rewind status is turned into the error severity, while a negative one is passed
      // on as it is.
      return status < 0 ? status : static_cast<short>(QRX_SEV_ERROR);
    }
    if (filter->statisticsCompleted()) break;
  }
  mvSampleRecords = records;
  // The categories are those of the sample: later records add none.
  for (QRXArray<QRXField*>* group : {mvCategorical, mvSuppCategorical}) {
    for (int32_t i = 0; group != nullptr && i < group->size(); ++i) (*group)[i]->closeValueRange();
  }
  for (QRXArray<QRXNumericField*>* group : {mvDiscreteNumeric, mvSuppDiscreteNumeric}) {
    for (int32_t i = 0; group != nullptr && i < group->size(); ++i) (*group)[i]->closeValueRange();
  }
  // A numeric target is left out: its value range stays open, and just a target without a numeric
  // view is limited to the sample's categories.
  if (mvPredictedField != nullptr && mvPredictedNumeric == nullptr) mvPredictedField->closeValueRange();
  return 0;
}

// Drops inputs that carry no information, with a warning for each, and then checks the target,
// where the same finding is an error because nothing could be learned. It must follow
// collectStatistics, which fills the statistics and the sample size, and precede whatever uses the
// field counts, such as QRXRBFRecordReader and computeDimensions.
short QRXRBFModel::removeUnsuitableFields() {
  auto single = [](const QRXField* f) {
    QRXMsg::exception(QRX_SEV_WARNING, QRX_KERNEL, kMsgSingleValue, f->getName());
  };
  filterGroup(mvContinuous, [&](QRXNumericField* f) {
    const QRXContinuousStatistics* s = f->getContStatistics();
    // Equal minimum and maximum mean a constant field. The count of valid values is tested first,
    // so the extremes of a field without values are not compared.
    if (s != nullptr && s->getNbValidValues() > 0 && s->getMin() != s->getMax()) return 1;
    single(f);
    return 0;
  });
  filterGroup(mvDiscreteNumeric, [&](QRXNumericField* f) {
    if (valuesCounted(f) >= 2) return 1;
    single(f);
    return 0;
  });
  // A categorical field may have at most a third as many categories as the sample has records,
  // rounded down. With 100 records the room is 33: a field with 33 values stays and one with 34 is
  // removed.
  const int64_t room = mvSampleRecords / 3;
  filterGroup(mvCategorical, [&](QRXField* f) {
    const int32_t values = valuesCounted(f);
    if (values <= 1) {
      single(f);
      return 0;
    }
    if (room >= values) return 1;
    QRXMsg::exception(QRX_SEV_WARNING, QRX_KERNEL, kMsgTooManyCategories, f->getName());
    QRXMsg::updateStatusMessage(kMsgTooManyCategories, f->getName());
    return 0;
  });
  // The groups may have shrunk, so the counts set by setInputGroups are taken again. Loops such as
  // those in validInputs index the groups by these counts and would run past the end with the old
  // ones.
  mvNbContinuous = mvContinuous != nullptr ? mvContinuous->size() : 0;
  mvNbDiscreteNumeric = mvDiscreteNumeric != nullptr ? mvDiscreteNumeric->size() : 0;
  mvNbCategorical = mvCategorical != nullptr ? mvCategorical->size() : 0;

  QRXField* target = mvPredictedField;
  if (target == nullptr) return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, kMsgTargetEmpty, mvPredictedName.c_str());
  const QRXContinuousStatistics* cs = mvPredictedNumeric != nullptr ? mvPredictedNumeric->getContStatistics() : nullptr;
  // A numeric target with continuous statistics is settled completely in this branch. A
  // categorical target, or a numeric one without such statistics, is judged by its discrete
  // statistics below.
  if (cs != nullptr) {
    if (cs->getNbValidValues() <= 0) return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, kMsgTargetEmpty, target->getName());
    if (cs->getMin() == cs->getMax()) {
      return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, kMsgTargetSingle, target->getName(), real3(cs->getMin()).c_str());
    }
    return 0;
  }
  const QRXDiscreteStatistics* ds = target->getDiscrStatistics();
  if (ds == nullptr || ds->getSumOfFrequencies() == 0) {
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, kMsgTargetEmpty, target->getName());
  }
  if (ds->getNumberOfValues() == 1) {
    std::unique_ptr<QRXArray<char*>> values(target->getAllStringValues());
    // The mode is the index of the most frequent value, here the single one. It is checked against
    // the array's bounds, and an empty text stands in if it does not fit.
    const int32_t k = ds->getMode();
    const char* text = values != nullptr && k >= 0 && k < values->size() ? (*values)[k] : "";
    // The message is raised before the loop below frees the strings, since text may point to one
    // of them. The unique_ptr releases the array but not the strings in it, hence the loop.
    const short status = QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, kMsgTargetSingle, target->getName(), text);
    for (int32_t i = 0; values != nullptr && i < values->size(); ++i) delete[] (*values)[i];
    return status;
  }
  return 0;
}

// --- lookaside buffer ---------------------------------------------------------------------

namespace {

// Names are compared exactly, including case. A missing name on either side matches nothing, so a
// field without a name is not taken for a duplicate.
int hasNamed(const QRXArray<QRXField*>& list, const char* name) {
  for (int32_t i = 0; i < list.size(); ++i) {
    if (list[i]->getName() != nullptr && name != nullptr && std::strcmp(list[i]->getName(), name) == 0) return 1;
  }
  return 0;
}

int isCategoricalType(QRX_FieldType t) { return t == QRX_FT_CATEGORICAL || t == QRX_FT_BINARY; }

}  // namespace

// Tells the lookaside buffer which fields to hold: inputs, supplementary fields, the target and
// the fields carried to the output. Without a buffer there is nothing to do and the answer is 0.
// The groups and the predicted field have to be set before, as later changes to them do not reach
// the buffer from here.
short QRXRBFModel::setBufferFields() {
  if (mvLookaside == nullptr) return 0;
  // One list per kind, by name, so that a field is buffered once.
  QRXArray<QRXField*> continuous(nullptr, 2), discrete(nullptr, 2), categorical(nullptr, 2);
  // The field type picks the list, and anything neither continuous nor categorical or binary goes
  // to the discrete one. The first field of a name wins within its list, so a field that is both
  // supplementary and input is added once.
  auto add = [&](QRXField* f) {
    if (f == nullptr) return;
    QRXArray<QRXField*>& list = f->getFieldType() == QRX_FT_CONTINUOUS ? continuous
                                : isCategoricalType(f->getFieldType()) ? categorical
                                                                      : discrete;
    if (!hasNamed(list, f->getName())) list.addAsLast(f);
  };
  for (QRXArray<QRXNumericField*>* group : {mvContinuous, mvSuppContinuous, mvDiscreteNumeric, mvSuppDiscreteNumeric}) {
    for (int32_t i = 0; group != nullptr && i < group->size(); ++i) add((*group)[i]);
  }
  for (QRXArray<QRXField*>* group : {mvCategorical, mvSuppCategorical}) {
    for (int32_t i = 0; group != nullptr && i < group->size(); ++i) add((*group)[i]);
  }
  add(mvPredictedField);
  // Without a data input the carried fields are looked up in the buffer itself. Names that are not
  // found are passed over.
  QRXDataInput* input = mvDataInput != nullptr ? mvDataInput : mvLookaside;
  for (const std::string& name : mvCarriedNames) {
    QRXField* f = nullptr;
    if (input->getField(name.c_str(), f)) add(f);
  }
  QRXArray<QRXNumericField*> continuousList(nullptr, 2), discreteList(nullptr, 2);
  QRXArray<QRXCategoricalField*> categoricalList(nullptr, 2);
  // The buffer takes typed lists, so each field is cast to the class its list needs. A field whose
  // class does not fit its declared type is left out instead of being passed as a null pointer.
  for (int32_t i = 0; i < continuous.size(); ++i) {
    if (QRXNumericField* n = dynamic_cast<QRXNumericField*>(continuous[i])) continuousList.addAsLast(n);
  }
  for (int32_t i = 0; i < discrete.size(); ++i) {
    if (QRXNumericField* n = dynamic_cast<QRXNumericField*>(discrete[i])) discreteList.addAsLast(n);
  }
  for (int32_t i = 0; i < categorical.size(); ++i) {
    if (QRXCategoricalField* c = dynamic_cast<QRXCategoricalField*>(categorical[i])) categoricalList.addAsLast(c);
  }
  return mvLookaside->setInputBufferFields(&discreteList, &continuousList, &categoricalList);
}

// --- a stored model -----------------------------------------------------------------------

namespace {

// The fields of the input by the names, in the names' order; names the
// input does not have are left out.
QRXArray<QRXField*> fieldsNamed(const QRXDataInput* input, const std::vector<std::string>& names) {
  QRXArray<QRXField*> fields(nullptr, names.empty() ? 2 : static_cast<int32_t>(names.size()));
  for (const std::string& n : names) {
    QRXField* f = nullptr;
    if (input->getField(n.c_str(), f) && f != nullptr) fields.addAsLast(f);
  }
  return fields;
}

template <class F>
QRXArray<QRXField*> asFieldList(const QRXArray<F*>* group) {
  QRXArray<QRXField*> fields(nullptr, 2);
  for (int32_t i = 0; group != nullptr && i < group->size(); ++i) fields.addAsLast((*group)[i]);
  return fields;
}

}  // namespace

void QRXRBFModel::setOutputNames(const std::vector<std::string>& carried, const char* regionID,
                                 const char* predictedValue, const char* lowerLabel, const char* upperLabel) {
  mvCarriedNames = carried;
  mvRegionIDName = regionID != nullptr ? regionID : "";
  mvPredictedValueName = predictedValue != nullptr ? predictedValue : "";
  mvLowerLabelName = lowerLabel != nullptr ? lowerLabel : "";
  mvUpperLabelName = upperLabel != nullptr ? upperLabel : "";
  // The output starts with the carried fields, followed by the region ID and the predicted value
  // where they have names. Carried A and B with region R and no predicted value give A, B, R. The
  // two label names are stored but do not join this list.
  mvOutputNames = carried;
  for (const std::string* n : {&mvRegionIDName, &mvPredictedValueName}) {
    if (!n->empty()) mvOutputNames.push_back(*n);
  }
}

// Opens the stored result, matches its fields with the data input and takes over its settings.
// Until the very end the result is held locally, so an early return destroys it and leaves
// resultOut null. Groups and target may already be replaced by then, so the model should not be
// used after a failure without another load.
short QRXRBFModel::loadV6Result(QRXDPredictionResult*& resultOut) {
  resultOut = nullptr;
  startLoading();
  if (mvDataInput == nullptr) return QRX_SEV_ERROR;

  short status = 0;
  std::unique_ptr<QRXDPredictionResult> result(new QRXDPredictionResult(status, mvResultFile.c_str()));
  if (status < 0) {
    QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, kMsgUnreadable, mvResultFile.c_str());
    return status;
  }

  QRXArray<QRXField*> inputs = fieldsNamed(mvDataInput, mvActiveNames);
  if (mvMode == kTest) {
    // In test mode a target that was not named is taken from the result. The name is kept in the
    // model, so the error text and later calls see it as if it had been set.
    if (mvPredictedName.empty() && result->getPredictedFieldName() != nullptr) {
      mvPredictedName = result->getPredictedFieldName();
    }
    QRXField* target = nullptr;
    if (mvPredictedName.empty() || !mvDataInput->getField(mvPredictedName.c_str(), target) || target == nullptr) {
      return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, kMsgTargetEmpty, mvPredictedName.c_str());
    }
    status = result->checkPredictedField(target, 1, 0);
    if (status < 0) return status;
    setPredictedField(target);
  }
  QRXArray<QRXField*>* discrete = nullptr;
  QRXArray<QRXNumericField*>* continuous = nullptr;
  status = result->checkFieldsForApplication(&inputs, discrete, continuous, 1, 0);
  // The discrete array is put under ownership before the status is tested, so it is freed on both
  // paths. The continuous one is deleted by hand on failure and otherwise passes to
  // setInputGroups.
  std::unique_ptr<QRXArray<QRXField*>> discreteOwned(discrete);
  if (status < 0) {
    delete continuous;
    return status;
  }
  auto* discreteNumeric = new QRXArray<QRXNumericField*>(nullptr, 2);
  auto* categorical = new QRXArray<QRXField*>(nullptr, 2);
  for (int32_t i = 0; discrete != nullptr && i < discrete->size(); ++i) {
    QRXField* f = (*discrete)[i];
    // The result hands over one mixed discrete list, which is split here. A categorical or binary
    // field stays categorical even if its class is numeric, and a field that cannot be cast to
    // numeric joins it there.
    QRXNumericField* n = isCategoricalType(f->getFieldType()) ? nullptr : dynamic_cast<QRXNumericField*>(f);
    if (n != nullptr) {
      discreteNumeric->addAsLast(n);
    } else {
      categorical->addAsLast(f);
    }
  }
  setInputGroups(continuous, discreteNumeric, categorical);

  const QRXArray<char*> supplementary = namesOf(mvSupplementaryNames);
  setSupplementaryGroups(mvDataInput->getContinuousFields(supplementary),
                         mvDataInput->getDiscreteNumericFields(supplementary),
                         asFields(mvDataInput->getDiscreteNonNumericFields(supplementary)));
  for (const QRXArray<QRXField*>& group :
       {asFieldList(mvSuppContinuous), asFieldList(mvSuppDiscreteNumeric), asFieldList(mvSuppCategorical)}) {
    status = result->checkFieldsForStatistic(&group);
    if (status < 0) return status;
  }

  if (mvMode == kTest && mvPredictedField != nullptr) {
    // Half the width of the target's range, which becomes the range of the error field below.
    // Targets from 10 to 50 give 20, so errors are counted from -20 to 20. For a categorical
    // target it stays 1.
    double half = 1;
    const QRX_FieldType type = mvPredictedField->getFieldType();
    if (isCategoricalType(type)) {
      // Results before 6.1 keep the count in the older member.
      mvPredictedCategoryCount = result->getVersion() < 6.1 ? static_cast<int32_t>(result->getLegacyCategoryCount())
                                                            : result->getPredictedCategoryCount();
      setTargetRange(0, 1);
    } else if (const QRXContinuousStatistics* s =
                   type == QRX_FT_CONTINUOUS && mvPredictedNumeric != nullptr ? mvPredictedNumeric->getContStatistics()
                                                                        : nullptr) {
      half = (s->getMax() - s->getMin()) / 2;
      setTargetRange(s->getMin(), s->getMax());
    } else {
      // A target without continuous statistics has its range taken from its listed values. The
      // first value sets both ends; starting from 0 would wrongly include 0 in a range such as 5
      // to 9. Without values both ends remain 0.
      std::unique_ptr<QRXArray<double>> values(mvPredictedField->getAllRealValues());
      double low = 0, high = 0;
      for (int32_t i = 0; values != nullptr && i < values->size(); ++i) {
        if (i == 0 || (*values)[i] < low) low = (*values)[i];
        if (i == 0 || (*values)[i] > high) high = (*values)[i];
      }
      half = (high - low) / 2;
      setTargetRange(low, high);
    }
    // Written as a negation so that it catches a NaN as well as zero. A target with a single value
    // would otherwise give the error field an empty range.
    if (!(half > 0)) half = 1;
    if (mvErrorField == nullptr) mvErrorField = new QRXNumericField(kErrorFieldName, 0, QRX_FT_CONTINUOUS);
    mvErrorField->setContStatistics(QRXContinuousStatistics(20, 0, -half, half, QRX_WU_ABSOLUTE));
  }
  mvMeanPredictedValue = result->getMeanPredictedValue();
  // A treatment set explicitly on the model wins in build and test mode. In application mode the
  // stored one is used regardless, so that records are treated as the result prescribes.
  if (!mvOutlierTreatmentSet || mvMode == kApplication) mvOutlierTreatment = result->getOutlierTreatment();
  delete mvResult;
  // From here on the model owns the result. resultOut is a borrowed pointer that ends with the
  // next load or release(), so the caller must not delete it.
  mvResult = result.release();
  resultOut = mvResult;
  return 0;
}
