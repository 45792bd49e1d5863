// Statistics variables: the categorical input fields of a regression, each
// with its members (the values met, in the order first met), so that every
// member becomes one indicator column of the design. A member's flat index
// is its variable's offset plus its position in the variable; offsets are
// the running sums of the member counts (computeOffsets must run after the
// last member is added and before a flat index is used).
//
// A variable holds at most 32 members; further ones are refused with -2 and
// no message. The list also collects a few figures of the target in the
// same pass over the training records (collectMembers).
//
// Ownership: the list owns its variables, a variable its member texts;
// memberDisplayName returns a new text the caller owns. Field-name lists
// are the caller's (moveCategoricalLast reorders the caller's pointers).
// Messages (component statistics): 7219, 7279, 7280.
//
// Thread safety: one thread at a time per list.
#ifndef QRX_STAT_VARIABLE_H
#define QRX_STAT_VARIABLE_H

#include <cstdint>
#include <memory>
#include <vector>

#include "IString.h"
#include "QRXArray.h"
#include "qrxexport.h"

class QRXDataInput;
class QRXField;
class QRXOutputCursor;

class QRX_EXPORT QRXStatVariable {
 public:
  static const int32_t cvMaxMembers = 32;

  explicit QRXStatVariable(const IString& name);
  QRXStatVariable(const QRXStatVariable&) = delete;
  QRXStatVariable& operator=(const QRXStatVariable&) = delete;

  // 0, or -2 when the variable is full.
  short addMember(const IString& text);
  // 0 when an equal member exists, else addMember.
  short findOrAddMember(const IString& text);
  // The member's flat index, or -1.
  int32_t memberIndex(const IString& text) const;
  // The position of the member in this variable, or -1.
  int32_t memberPosition(const IString& text) const;

  const IString& getName() const { return mvName; }
  int32_t getMemberCount() const { return static_cast<int32_t>(mvMembers.size()); }
  // Null when position is out of range.
  const IString* getMember(int32_t position) const;
  int32_t getOffset() const { return mvOffset; }
  void setOffset(int32_t offset) { mvOffset = offset; }
  int32_t getCapacity() const { return mvCapacity; }

 private:
  IString mvName;
  int32_t mvOffset;
  int32_t mvCapacity;
  std::vector<IString> mvMembers;
};

class QRX_EXPORT QRXStatVariableList {
 public:
  QRXStatVariableList();
  ~QRXStatVariableList();
  QRXStatVariableList(const QRXStatVariableList&) = delete;
  QRXStatVariableList& operator=(const QRXStatVariableList&) = delete;

  short addVariable(const IString& name);
  short findOrAddVariable(const IString& name);
  // Null when there is none of that name.
  QRXStatVariable* findVariable(const IString& name) const;
  // Adds the member to the named variable, creating the variable first.
  short addMember(const IString& variableName, const IString& member);
  int32_t memberIndex(const IString& variableName, const IString& member) const;
  void computeOffsets();

  // The variable holding the flat index, "(", the member, ")"; index is then
  // increased. A negative index is only increased, and null returned.
  std::unique_ptr<IString> memberDisplayName(int32_t& index) const;
  // The same lookup; 1 with the variable's name and the member (empty
  // beyond the variable's members), 0 for a negative index. index + 1.
  int memberAt(int32_t& index, IString& variableName, IString& member) const;
  // The member count of variable index (then increased); -1 out of range.
  int32_t memberCountAt(int32_t& index) const;
  // The member with that flat index; null when there is none.
  const IString* memberText(int32_t position) const;
  void trace() const;

  // Reorders names[first ..] so that the categorical and binary fields of
  // source stand last; count is how many they are.
  void moveCategoricalLast(const QRXDataInput& source, QRXArray<char*>& names, int32_t& count,
                           int32_t first) const;
  // One pass over source: the members of the categorical fields among
  // names[first ..] and the figures of the target names[0]. 0 or negative.
  short collectMembers(QRXDataInput& source, QRXArray<char*>& names, int32_t& categoricalCount,
                       int32_t first);
  // values[start .. start + member total) for the current record: 1.0 at
  // each variable's member, else 0.0. The field of variable k is
  // fields[firstCategorical + k].
  short setIndicators(const QRXArray<QRXField*>& fields, int32_t firstCategorical, double* values,
                      int32_t start) const;
  // Writes every record of source with one indicator field per member
  // appended. 0 or negative.
  short writeIndicatorRecords(QRXDataInput& source, const QRXArray<char*>& names,
                              QRXOutputCursor* cursor, int32_t firstCategorical) const;

  int32_t getCount() const { return static_cast<int32_t>(mvVariables.size()); }
  QRXStatVariable* getVariable(int32_t i) const;
  int32_t getMemberTotal() const { return mvMemberTotal; }
  double getTargetMean() const { return mvTargetMean; }
  double getTargetStdDev() const { return mvTargetStdDev; }
  double getTwoValuedFlag() const { return mvTwoValued; }
  double getExtremesFlag() const { return mvExtremes; }

 private:
  // The variable holding the flat index (the last whose offset does not
  // exceed it), or null.
  const QRXStatVariable* variableAt(int32_t index) const;
  QRXArray<QRXField*>* fieldsByName(const QRXDataInput& source,
                                    const QRXArray<char*>& names) const;

  std::vector<std::unique_ptr<QRXStatVariable>> mvVariables;
  int32_t mvMemberTotal;
  double mvTargetMean;
  double mvTargetStdDev;
  double mvTwoValued;
  double mvExtremes;
};

#endif
