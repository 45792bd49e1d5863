// The fields of a result by name, as one PMML reader looks them up (internal
// to the results folder). The few fields of most models are found in a short
// list, without an allocation per name; from kListed names on they are
// hashed, so that n fields still cost time linear in n. The keys are the
// fields' own names: an indexed field must live while the index is used.
#ifndef QRX_FIELD_NAME_INDEX_H
#define QRX_FIELD_NAME_INDEX_H

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "QRXArray.h"
#include "QRXField.h"
#include "QRXFlatMap.h"

class QRXFieldNameIndex {
 public:
  // The field of the name, or null.
  QRXField* find(std::string_view name) const {
    if (!mvHashed.empty()) {
      QRXField* const* found = mvHashed.find(name);
      return found != nullptr ? *found : nullptr;
    }
    for (const Entry& e : mvListed) {
      if (e.first == name) return e.second;
    }
    return nullptr;
  }
  bool contains(std::string_view name) const { return find(name) != nullptr; }
  // The field under its name, in place of one of the same name.
  void assign(QRXField* field) { enter(field, true); }
  // The field under its name unless one of the same name is there.
  void addIfNew(QRXField* field) { enter(field, false); }
  void clear() {
    mvListed.clear();
    mvHashed.clear();
  }

 private:
  using Entry = std::pair<std::string_view, QRXField*>;
  static const size_t kListed = 16;

  // Requires: the field has a name.
  void enter(QRXField* field, bool replace) {
    const std::string_view name(field->getName());
    if (!mvHashed.empty()) {
      if (replace) {
        mvHashed.assign(name, field);
      } else {
        mvHashed.emplace(name, field);
      }
      return;
    }
    for (Entry& e : mvListed) {
      if (e.first != name) continue;
      if (replace) e.second = field;
      return;
    }
    if (mvListed.size() < kListed) {
      if (mvListed.empty()) mvListed.reserve(kListed);
      mvListed.emplace_back(name, field);
      return;
    }
    // The names are distinct in the list: the table takes them as they are,
    // and only when it holds all of them.
    mvHashed.reserve(2 * kListed);
    for (const Entry& e : mvListed) mvHashed.emplace(e.first, e.second);
    mvHashed.emplace(name, field);
    mvListed.clear();
  }

  std::vector<Entry> mvListed;
  QRXFlatMap<std::string_view, QRXField*> mvHashed;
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
