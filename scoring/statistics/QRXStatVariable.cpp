/*
 * Turns categorical input fields into indicator columns for a regression. collectMembers reads the
 * source once: it moves the categorical names to the end, makes one variable for each, gathers
 * their values and some figures of the target, and then fixes the offsets that give each member
 * its flat index. After that setIndicators fills a row of zeros and ones for a record, and
 * writeIndicatorRecords uses it to write the source's fields with the indicators appended. Both
 * take variable k to belong to the name at firstCategorical + k, so the name order left by
 * collectMembers must be kept.
 */
#include "QRXStatVariable.h"

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "QRXDataInput.h"
#include "QRXField.h"
#include "QRXNumericField.h"
#include "QRXOutputCursor.h"
#include "QRXStatTrace.h"

namespace {

const char* const kSource = "qrxsscva";
const int32_t kMsgNoMemory = 7219;
const int32_t kMsgTooFewTargetValues = 7279;
const int32_t kMsgConstantTarget = 7280;
const int32_t kMsgValuesNotUsed = 7281;  // {0} field, {1} values left out, {2} the most kept

// A null field counts as not categorical, so a name that the source does not know is not moved
// among the categorical ones.
bool isCategorical(const QRXField* field) {
  if (field == nullptr) return false;
  const QRX_FieldType t = field->getFieldType();
  return t == QRX_FT_CATEGORICAL || t == QRX_FT_BINARY;
}

const char* textOf(const IString& s) { return s.asQRXString().c_str(); }

}  // namespace

// --- variable -------------------------------------------------------------------------

QRXStatVariable::QRXStatVariable(const IString& name) : mvName(name), mvOffset(0), mvCapacity(8) {
  mvMembers.reserve(static_cast<size_t>(mvCapacity));
}

// Appends without looking for an equal member; findOrAddMember does that first. The capacity
// starts at 8 and doubles to 16 and 32 as the count reaches it. At 32 it may not grow, so the 33rd
// member is refused and the variable stays unchanged.
short QRXStatVariable::addMember(const IString& text) {
  if (getMemberCount() == mvCapacity) {
    if (mvCapacity >= cvMaxMembers) return -2;
    mvCapacity = mvCapacity * 2 > cvMaxMembers ? cvMaxMembers : mvCapacity * 2;
    mvMembers.reserve(static_cast<size_t>(mvCapacity));
  }
  mvMembers.push_back(text);
  return 0;
}

short QRXStatVariable::findOrAddMember(const IString& text) {
  return memberPosition(text) >= 0 ? 0 : addMember(text);
}

int32_t QRXStatVariable::memberPosition(const IString& text) const {
  for (size_t i = 0; i < mvMembers.size(); ++i) {
    if (mvMembers[i] == text) return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t QRXStatVariable::memberIndex(const IString& text) const {
  const int32_t p = memberPosition(text);
  return p < 0 ? -1 : mvOffset + p;
}

const IString* QRXStatVariable::getMember(int32_t position) const {
  if (position < 0 || position >= getMemberCount()) return nullptr;
  return &mvMembers[static_cast<size_t>(position)];
}

// --- list -----------------------------------------------------------------------------

QRXStatVariableList::QRXStatVariableList()
    : mvMemberTotal(0), mvTargetMean(0.0), mvTargetStdDev(0.0), mvTwoValued(0.0), mvExtremes(0.0) {
  mvVariables.reserve(8);
}

QRXStatVariableList::~QRXStatVariableList() {}

short QRXStatVariableList::addVariable(const IString& name) {
  mvVariables.emplace_back(new QRXStatVariable(name));
  return 0;
}

short QRXStatVariableList::findOrAddVariable(const IString& name) {
  return findVariable(name) != nullptr ? 0 : addVariable(name);
}

QRXStatVariable* QRXStatVariableList::findVariable(const IString& name) const {
  for (const std::unique_ptr<QRXStatVariable>& v : mvVariables) {
    if (v->getName() == name) return v.get();
  }
  return nullptr;
}

QRXStatVariable* QRXStatVariableList::getVariable(int32_t i) const {
  return i >= 0 && i < getCount() ? mvVariables[static_cast<size_t>(i)].get() : nullptr;
}

short QRXStatVariableList::addMember(const IString& variableName, const IString& member) {
  QRXStatVariable* v = findVariable(variableName);
  if (v == nullptr) {
    const short status = addVariable(variableName);
    if (status < 0) return status;
    v = mvVariables.back().get();
  }
  return v->findOrAddMember(member);
}

int32_t QRXStatVariableList::memberIndex(const IString& variableName, const IString& member) const {
  const QRXStatVariable* v = findVariable(variableName);
  return v != nullptr ? v->memberIndex(member) : -1;
}

// Lays the variables end to end. With 3, 2 and 4 members the offsets are 0, 3 and 5 and the total
// is 9. A member added later shifts the variables behind it.
void QRXStatVariableList::computeOffsets() {
  int32_t offset = 0;
  for (const std::unique_ptr<QRXStatVariable>& v : mvVariables) {
    v->setOffset(offset);
    offset += v->getMemberCount();
  }
  mvMemberTotal = offset;
}

// Offsets never fall from one variable to the next, so the last one not above index wins. A
// variable without members shares its offset with the next: counts 3, 0 and 2 give offsets 0, 3
// and 3, and index 3 finds the third. An index beyond the last member still finds the last
// variable.
const QRXStatVariable* QRXStatVariableList::variableAt(int32_t index) const {
  const QRXStatVariable* found = nullptr;
  for (const std::unique_ptr<QRXStatVariable>& v : mvVariables) {
    if (v->getOffset() <= index) found = v.get();
  }
  return found;
}

// index moves on even when nothing is found. Past the last member the result is still 1, with the
// last variable's name and an empty member, so a loop has to stop at getMemberTotal and not wait
// for a 0.
int QRXStatVariableList::memberAt(int32_t& index, IString& variableName, IString& member) const {
  variableName = member = IString();
  const int32_t i = index++;
  if (i < 0) return 0;
  const QRXStatVariable* v = variableAt(i);
  if (v == nullptr) return 0;
  variableName = v->getName();
  if (const IString* m = v->getMember(i - v->getOffset())) member = *m;
  return 1;
}

std::unique_ptr<IString> QRXStatVariableList::memberDisplayName(int32_t& index) const {
  IString name;
  IString member;
  if (!memberAt(index, name, member)) return nullptr;
  return std::unique_ptr<IString>(new IString(name + "(" + member + ")"));
}

int32_t QRXStatVariableList::memberCountAt(int32_t& index) const {
  const QRXStatVariable* v = getVariable(index++);
  return v != nullptr ? v->getMemberCount() : -1;
}

const IString* QRXStatVariableList::memberText(int32_t position) const {
  const QRXStatVariable* v = position >= 0 ? variableAt(position) : nullptr;
  return v != nullptr ? v->getMember(position - v->getOffset()) : nullptr;
}

void QRXStatVariableList::trace() const {
  if (!qrxStatTraceOn(QRXTRC_BASIC)) return;
  for (const std::unique_ptr<QRXStatVariable>& v : mvVariables) {
    qrxStatTrace(QRXTRC_BASIC, kSource, "Variable :", textOf(v->getName()));
    for (int32_t m = 0; m < v->getMemberCount(); ++m)
      qrxStatTrace(QRXTRC_BASIC, kSource, "Var member :", textOf(*v->getMember(m)));
    qrxStatTrace(QRXTRC_BASIC, kSource, "Offset :", std::to_string(v->getOffset()).c_str());
  }
}

// An unknown or null name gives a null entry instead of being left out, so entry i belongs to
// names[i]. The caller deletes the array.
QRXArray<QRXField*>* QRXStatVariableList::fieldsByName(const QRXDataInput& source,
                                                       const QRXArray<char*>& names) const {
  QRXArray<QRXField*>* fields = new QRXArray<QRXField*>(nullptr, names.size());
  for (int32_t i = 0; i < names.size(); ++i) {
    QRXField* f = nullptr;
    if (names[i] == nullptr || !source.getField(names[i], f)) f = nullptr;
    fields->addAsLast(f);
  }
  return fields;
}

// Works from the back and swaps each other name with the nearest categorical one below it. For y,
// A, b, C with A and C categorical and first 1, C is counted, b and A change places, and count is
// 2. Categorical names keep their order among themselves; the others may not.
void QRXStatVariableList::moveCategoricalLast(const QRXDataInput& source, QRXArray<char*>& names,
                                              int32_t& count, int32_t first) const {
  count = 0;
  if (first < 0) first = 0;
  std::unique_ptr<QRXArray<QRXField*>> fields(fieldsByName(source, names));
  std::vector<bool> categorical(static_cast<size_t>(names.size()), false);
  for (int32_t i = first; i < names.size(); ++i)
    categorical[static_cast<size_t>(i)] = isCategorical((*fields)[i]);
  for (int32_t i = names.size() - 1; i >= first; --i) {
    if (categorical[static_cast<size_t>(i)]) {
      ++count;
      continue;
    }
    int32_t j = i - 1;
    while (j >= first && !categorical[static_cast<size_t>(j)]) --j;
    // Nothing categorical below: every categorical name is last already.
    if (j < first) break;
    char* name = names[i];
    names[i] = names[j];
    names[j] = name;
    // The flags are swapped along with the names, since fields still has the order from before the
    // move.
    categorical[static_cast<size_t>(i)] = true;
    categorical[static_cast<size_t>(j)] = false;
    ++count;
  }
}

// Expects an empty list and distinct names, because variable k is taken to belong to name
// firstCategorical + k. first has to be at least 1 for names[0] to stay the target. When an error
// is returned, the variables and members gathered so far remain, but the target figures and
// offsets are not updated.
short QRXStatVariableList::collectMembers(QRXDataInput& source, QRXArray<char*>& names,
                                          int32_t& categoricalCount, int32_t first) {
  moveCategoricalLast(source, names, categoricalCount, first);
  // Looked up only after the move, so that fields and names agree position by position.
  std::unique_ptr<QRXArray<QRXField*>> fields(fieldsByName(source, names));
  const short opened = source.open();
  if (opened < 0) {
    qrxStatTrace(QRXTRC_BASIC, kSource, "Error loading input data ",
                 std::to_string(opened).c_str());
    return opened;
  }
  const int32_t firstCategorical = names.size() - categoricalCount;
  for (int32_t i = firstCategorical; i < names.size(); ++i) {
    const short status = findOrAddVariable(IString(names[i] != nullptr ? names[i] : ""));
    if (status < 0) {
      source.close();
      return status;
    }
  }
  const QRXField* target = names.size() > 0 ? (*fields)[0] : nullptr;
  int64_t n = 0;
  double mean = 0.0, meanOfSquares = 0.0, maximum = 0.0, minimum = 0.0;
  int64_t maximumCount = 0, minimumCount = 0;
  double twoValued = 0.0;
  // Per categorical field, the values a full variable refused.
  std::vector<std::set<std::string>> refused(static_cast<size_t>(categoricalCount > 0 ? categoricalCount : 0));
  while (source.getNextRecord() == 1) {
    for (int32_t i = firstCategorical; i < names.size(); ++i) {
      const QRXField* f = (*fields)[i];
      const char* text = nullptr;
      if (f == nullptr || !f->isValidValue() || !f->getStringValue(text) || text == nullptr)
        continue;
      // A full variable refuses the value: it gets no indicator.
      if (getVariable(i - firstCategorical)->findOrAddMember(IString(text)) < 0)
        refused[static_cast<size_t>(i - firstCategorical)].insert(text);
    }
    double x = 0.0;
    // The members of this record are already gathered; without a usable target it only stays out
    // of n and the target's figures.
    if (target == nullptr || !target->isValidValue() || !target->getRealValue(x)) continue;
    if (n == 0) {
      mean = x;
      meanOfSquares = x * x;
      maximum = minimum = x;
      maximumCount = minimumCount = 1;
      twoValued = 1.0;
    } else {
      const double k = static_cast<double>(n);
      // Running means: after 2 and 4, k is 1, mean is (1 * 2 + 4) / 2 = 3 and meanOfSquares is (4
      // + 16) / 2 = 10, which gives a variance of 10 - 9 = 1.
      mean = (k * mean + x) / (k + 1.0);
      meanOfSquares = (k * meanOfSquares + x * x) / (k + 1.0);
      if (x == maximum) {
        ++maximumCount;
      } else if (x > maximum) {
        if (maximum != minimum) twoValued = 0.0;
        maximum = x;
        maximumCount = 1;
      }
      if (x == minimum) {
        ++minimumCount;
      } else if (x < minimum) {
        if (maximum != minimum) twoValued = 0.0;
        minimum = x;
        minimumCount = 1;
      }
    }
    ++n;
  }
  source.close();
  // The model ignores those values: the run says so, once per field.
  for (size_t v = 0; v < refused.size(); ++v) {
    if (refused[v].empty()) continue;
    const char* name = names[firstCategorical + static_cast<int32_t>(v)];
    const std::string count = std::to_string(refused[v].size());
    const std::string most = std::to_string(QRXStatVariable::cvMaxMembers);
    QRXMsg::exception(QRX_SEV_WARNING, QRX_STAT, kMsgValuesNotUsed, name != nullptr ? name : "", count.c_str(),
                      most.c_str());
  }
  // This also guards the divisions by n below: n can pass as 0 only when there are no names, and
  // then the variance is 0 and the next test returns.
  if (n < names.size()) return qrxStatError(kMsgTooFewTargetValues);
  // Rounding can make the difference slightly negative, and its square root would then be NaN.
  const double variance = std::fabs(meanOfSquares - mean * mean);
  if (variance < 1e-18) return qrxStatError(kMsgConstantTarget);
  mvTargetMean = mean;
  mvTargetStdDev = std::sqrt(variance);
  mvTwoValued = twoValued;
  const double minimumShare = static_cast<double>(minimumCount) / static_cast<double>(n);
  const double maximumShare = static_cast<double>(maximumCount) / static_cast<double>(n);
  qrxStatTrace(QRXTRC_BASIC, kSource, " percent mincount=", std::to_string(minimumShare).c_str());
  qrxStatTrace(QRXTRC_BASIC, kSource, " percent maxcount=", std::to_string(maximumShare).c_str());
  // Set when both ends are frequent or together hold more than half of the counted records. Shares
  // of 0.15 and 0.20 set it, as do 0.05 and 0.50; 0.05 and 0.20 do not.
  mvExtremes = (minimumShare > 0.1 && maximumShare > 0.1) || minimumShare + maximumShare > 0.5
                   ? 1.0
                   : 0.0;
  computeOffsets();
  if (qrxStatTraceOn(QRXTRC_ALL)) trace();
  return 0;
}

// Clears the row first, so a missing value, or one that a full variable refused, leaves only zeros
// for its variable. With offsets 0 and 3 and a total of 5, the second member of the first variable
// and the first member of the other give 0 1 0 1 0.
short QRXStatVariableList::setIndicators(const QRXArray<QRXField*>& fields,
                                         int32_t firstCategorical, double* values,
                                         int32_t start) const {
  for (int32_t i = 0; i < mvMemberTotal; ++i) values[start + i] = 0.0;
  for (int32_t k = 0; k < getCount(); ++k) {
    const QRXField* f = fields[firstCategorical + k];
    const char* text = nullptr;
    if (f == nullptr || !f->isValidValue() || !f->getStringValue(text) || text == nullptr)
      continue;
    const int32_t index = mvVariables[static_cast<size_t>(k)]->memberIndex(IString(text));
    // A member added since computeOffsets could have an index past the total; the test keeps the
    // write inside the row.
    if (index >= 0 && index < mvMemberTotal) values[start + index] = 1.0;
  }
  return 0;
}

short QRXStatVariableList::writeIndicatorRecords(QRXDataInput& source,
                                                 const QRXArray<char*>& names,
                                                 QRXOutputCursor* cursor,
                                                 int32_t firstCategorical) const {
  if (mvMemberTotal <= 0 || cursor == nullptr) return 0;
  std::unique_ptr<double[]> values(new (std::nothrow) double[static_cast<size_t>(mvMemberTotal)]);
  if (values == nullptr) return qrxStatError(kMsgNoMemory);
  std::unique_ptr<QRXArray<QRXField*>> input(fieldsByName(source, names));
  std::unique_ptr<QRXArray<QRXField*>> output(fieldsByName(source, names));
  const short opened = source.open();
  if (opened < 0) {
    qrxStatTrace(QRXTRC_BASIC, kSource, "Error reading input data ",
                 std::to_string(opened).c_str());
    return opened;
  }
  std::vector<std::unique_ptr<QRXNumericField>> indicators;
  std::string line;
  for (int32_t i = 0; i < output->size(); ++i) {
    if ((*output)[i] != nullptr && (*output)[i]->getName() != nullptr)
      line += std::string(",") + (*output)[i]->getName();
  }
  // memberDisplayName moves index on; a second increment here would skip members.
  for (int32_t index = 0; index < mvMemberTotal;) {
    std::unique_ptr<IString> name = memberDisplayName(index);
    indicators.emplace_back(new QRXNumericField(name != nullptr ? textOf(*name) : "", 14,
                                                QRX_FT_NUMERIC));
    // The array gets a plain pointer; indicators owns the field and has to live as long as records
    // are written.
    output->addAsLast(indicators.back().get());
    line += std::string(",") + indicators.back()->getName();
  }
  qrxStatTrace(QRXTRC_BASIC, kSource, "Output table: ", line.c_str());
  short status = cursor->initRecord(output.get());
  if (status >= 0) status = cursor->open(source.getInputSize());
  if (status < 0) {
    qrxStatTrace(QRXTRC_BASIC, kSource, "Error open output data ", std::to_string(status).c_str());
    source.close();
    return status;
  }
  while (source.getNextRecord() == 1) {
    setIndicators(*input, firstCategorical, values.get(), 0);
    for (size_t k = 0; k < indicators.size(); ++k) {
      indicators[k]->setValue(values[k]);
      indicators[k]->setValidity(1);
    }
    if (cursor->putRecord() != 1) {
      cursor->close();
      source.close();
      return -2;
    }
  }
  cursor->close();
  source.close();
  return 0;
}
