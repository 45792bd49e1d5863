// The fields of a result by name, as one PMML reader looks them up (internal
// to the results folder), hashed in one array without an allocation per
// name, so that n fields cost time linear in n. The keys are the fields' own
// names: an indexed field must live while the index is used.
#ifndef QRX_FIELD_NAME_INDEX_H
#define QRX_FIELD_NAME_INDEX_H

#include <cstddef>
#include <string_view>

#include "QRXArray.h"
#include "QRXField.h"
#include "QRXFlatMap.h"

class QRXFieldNameIndex {
 public:
  // The field of the name, or null.
  QRXField* find(std::string_view name) const {
    QRXField* const* found = mvFields.find(name);
    return found != nullptr ? *found : nullptr;
  }
  bool contains(std::string_view name) const { return find(name) != nullptr; }
  // The field under its name, in place of one of the same name. Requires:
  // the field has a name.
  void assign(QRXField* field) { mvFields.assign(field->getName(), field); }
  // The field under its name unless one of the same name is there.
  void addIfNew(QRXField* field) { mvFields.emplace(field->getName(), field); }
  void clear() { mvFields.clear(); }

 private:
  QRXFlatMap<std::string_view, QRXField*> mvFields;
};

// The positions of a result's fields in their lists (discrete and
// continuous), by the field: the first position of each, as a pass over the
// list finds it, so that n look-ups cost time linear in n. The lists must
// not change while the positions are used.
class QRXFieldPositions {
 public:
  template <class D, class C>
  QRXFieldPositions(const QRXArray<D*>* discrete, const QRXArray<C*>* continuous) {
    enter(mvDiscrete, discrete);
    enter(mvContinuous, continuous);
  }
  // The position in the list of its kind, or -1.
  int32_t find(const QRXField* field, bool discrete) const {
    const int32_t* found = field != nullptr ? (discrete ? mvDiscrete : mvContinuous).find(field) : nullptr;
    return found != nullptr ? *found : -1;
  }

 private:
  template <class F>
  static void enter(QRXFlatMap<const QRXField*, int32_t>& into, const QRXArray<F*>* list) {
    if (list != nullptr) into.reserve(static_cast<size_t>(list->size()));
    for (int32_t i = 0; list != nullptr && i < list->size(); ++i)
      into.emplace(static_cast<const QRXField*>((*list)[i]), i);
  }

  QRXFlatMap<const QRXField*, int32_t> mvDiscrete;
  QRXFlatMap<const QRXField*, int32_t> mvContinuous;
};

#endif
