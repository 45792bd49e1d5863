// Child slots of the generated element classes.
//
// Every child is owned through a pointer, in single slots and in lists alike
// (one container kind serves the list, vector and deque slots): keys in the
// tree's index and the parent links of grandchildren point at children, so
// a child never moves when its container grows or shrinks.
//
// Placeholders: a getter that misses answers the tree's placeholder of the
// child's class (one per element id and tree, owned by the tree
// infrastructure). openXWithKey, which hands out a modifiable reference on a
// miss, answers a fresh placeholder instead, so that what a caller writes
// into it is never seen by a later miss.
//
// Thread safety: as the tree.
#ifndef QRX_G_CHILDREN_H
#define QRX_G_CHILDREN_H

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <vector>

#include "QRXGRuntime.h"
#include "QRXXMLElement.h"
#include "QRXXMLHashTable.h"
#include "QRXXMLReferableElem.h"

namespace qrxg {

// The children of a document-order class, in document order; not owning.
typedef std::vector<QRXXMLElement*> OrderList;

// An owning list of children in the order they were added. The first two
// places sit in the list itself: most lists are short (the score
// distributions and the two branches of a tree node), and each child
// already costs an allocation of its own.
template <class T>
class ElemList {
 public:
  class const_iterator {
   public:
    typedef std::forward_iterator_tag iterator_category;
    typedef T value_type;
    typedef std::ptrdiff_t difference_type;
    typedef T* pointer;
    typedef T& reference;
    explicit const_iterator(T* const* at) : mvAt(at) {}
    T& operator*() const { return **mvAt; }
    T* operator->() const { return *mvAt; }
    const_iterator& operator++() {
      ++mvAt;
      return *this;
    }
    bool operator==(const const_iterator& o) const { return mvAt == o.mvAt; }
    bool operator!=(const const_iterator& o) const { return mvAt != o.mvAt; }

   private:
    T* const* mvAt;
  };
  typedef const_iterator iterator;

  ElemList() {}
  ~ElemList() {
    clear();
    if (mvData != mvInline) delete[] mvData;
  }
  ElemList(const ElemList&) = delete;
  ElemList& operator=(const ElemList&) = delete;

  uint32_t size() const { return mvSize; }
  int empty() const { return mvSize == 0; }
  T& operator[](uint32_t i) const { return *mvData[i]; }
  T& front() const { return *mvData[0]; }
  T& back() const { return *mvData[mvSize - 1]; }
  const_iterator begin() const { return const_iterator(mvData); }
  const_iterator end() const { return const_iterator(mvData + mvSize); }
  // The index of the element, or -1.
  int64_t indexOf(const QRXXMLElement* e) const {
    for (uint32_t i = 0; i < mvSize; ++i) {
      if (mvData[i] == e) return static_cast<int64_t>(i);
    }
    return -1;
  }

  void reserve(uint32_t n) {
    if (n > mvCapacity) grow(n);
  }
  T& add(std::unique_ptr<T> e) {
    if (mvSize == mvCapacity) grow(mvCapacity * 2);
    mvData[mvSize++] = e.get();
    return *e.release();
  }
  void erase(uint32_t i) {
    T* e = mvData[i];
    std::copy(mvData + i + 1, mvData + mvSize, mvData + i);
    --mvSize;
    delete e;
  }
  void clear() {
    // Last first, so that a child's key leaves the index before its elders.
    while (mvSize != 0) {
      T* e = mvData[mvSize - 1];
      --mvSize;
      delete e;
    }
  }

 private:
  static const uint32_t cvInline = 2;
  void grow(uint32_t n) {
    T** data = new T*[n];
    std::copy(mvData, mvData + mvSize, data);
    if (mvData != mvInline) delete[] mvData;
    mvData = data;
    mvCapacity = n;
  }

  T* mvInline[cvInline] = {nullptr, nullptr};
  T** mvData = mvInline;
  uint32_t mvSize = 0;
  uint32_t mvCapacity = cvInline;
};

inline void dropFromOrder(OrderList* order, const QRXXMLElement* e) {
  if (order == nullptr) return;
  OrderList::iterator at = std::find(order->begin(), order->end(), e);
  if (at != order->end()) order->erase(at);
}

// Marks the holder as changed (out of its default state, verdicts dropped).
void leaveDefaultState(const QRXXMLElement& e);
inline void changed(QRXXMLElement& holder) {
  leaveDefaultState(holder);
  holder.setDTDComplianceUnknown();
}

// The tree's placeholder of T.
template <class T>
const T& placeholder(const QRXXMLElement& holder, short& rc) {
  miss(rc);
  QRXXMLElement*& slot = holder.openTreeInfrastructure().openDummyBuffer(T::getID());
  if (slot == nullptr) slot = new T(nullptr, nullptr);
  return static_cast<const T&>(*slot);
}

// Placeholders handed out for writing: each miss gets one of its own, kept
// by the holder until the holder goes.
typedef std::vector<std::unique_ptr<QRXXMLElement>> ScratchList;
template <class T>
T& writablePlaceholder(ScratchList& scratch, short& rc) {
  miss(rc);
  std::unique_ptr<T> fresh(new T(nullptr, nullptr));
  T& result = *fresh;
  scratch.push_back(std::move(fresh));
  return result;
}

template <class T>
T& openSingle(QRXXMLElement& holder, QRXXMLTreeInfrastructure* tree, T*& slot, OrderList* order) {
  changed(holder);
  if (slot == nullptr) {
    std::unique_ptr<T> child(new T(tree, &holder));
    if (order != nullptr) order->push_back(child.get());
    slot = child.release();
  }
  return *slot;
}

template <class T>
void setSingle(QRXXMLElement& holder, QRXXMLTreeInfrastructure* tree, T*& slot, OrderList* order,
               const T& source) {
  if (slot != nullptr) {
    *slot = source;
  } else {
    std::unique_ptr<T> child(new T(source, tree, &holder));
    if (order != nullptr) order->push_back(child.get());
    slot = child.release();
  }
  changed(holder);
}

template <class T>
void resetSingle(QRXXMLElement& holder, T*& slot, OrderList* order) {
  if (slot != nullptr) {
    dropFromOrder(order, slot);
    T* child = slot;
    slot = nullptr;
    delete child;
  }
  holder.setDTDComplianceUnknown();
}

template <class T>
ElemList<T>& openList(ElemList<T>*& list) {
  if (list == nullptr) list = new ElemList<T>();
  return *list;
}

// A count the document declares (numberOfItems and the like) sizes the
// list up to a bound only: the children themselves, not a number in an
// attribute, claim the memory beyond it, as they come.
constexpr uint32_t kDeclaredReserveBound = 1024;

template <class T>
void reserveDeclared(ElemList<T>& l, uint32_t reserve) {
  const uint32_t n = std::min(reserve, kDeclaredReserveBound);
  if (n > l.size()) l.reserve(n);
}

template <class T>
T& addNew(QRXXMLElement& holder, QRXXMLTreeInfrastructure* tree, ElemList<T>*& list,
          OrderList* order, uint32_t reserve) {
  ElemList<T>& l = openList(list);
  reserveDeclared(l, reserve);
  T& child = l.add(std::unique_ptr<T>(new T(tree, &holder)));
  if (order != nullptr) order->push_back(&child);
  changed(holder);
  return child;
}

// A child the parse appends: the holder leaves its default state but keeps
// its verdict, so that what the parse recorded (a single child met twice)
// is not lost to the children that follow it.
template <class T>
T& addRead(QRXXMLElement& holder, QRXXMLTreeInfrastructure* tree, ElemList<T>*& list,
           OrderList* order, uint32_t reserve) {
  ElemList<T>& l = openList(list);
  reserveDeclared(l, reserve);
  T& child = l.add(std::unique_ptr<T>(new T(tree, &holder)));
  if (order != nullptr) order->push_back(&child);
  leaveDefaultState(holder);
  return child;
}

template <class T>
T& addCopy(QRXXMLElement& holder, QRXXMLTreeInfrastructure* tree, ElemList<T>*& list,
           OrderList* order, uint32_t reserve, const T& source) {
  std::unique_ptr<T> copy(new T(source, tree, &holder));
  ElemList<T>& l = openList(list);
  reserveDeclared(l, reserve);
  T& child = l.add(std::move(copy));
  if (order != nullptr) order->push_back(&child);
  changed(holder);
  return child;
}

template <class T>
short setAt(QRXXMLElement& holder, ElemList<T>* list, uint32_t n, const T& source) {
  if (list == nullptr || n >= list->size()) return -2;
  (*list)[n] = source;
  changed(holder);
  return 0;
}

template <class T>
short removeAt(QRXXMLElement& holder, ElemList<T>* list, uint32_t n, OrderList* order) {
  if (list == nullptr || n >= list->size()) return -2;
  dropFromOrder(order, &(*list)[n]);
  list->erase(n);
  changed(holder);
  return 0;
}

template <class T>
void resetList(QRXXMLElement& holder, ElemList<T>*& list, OrderList* order) {
  if (list != nullptr) {
    for (const T& child : *list) dropFromOrder(order, &child);
    ElemList<T>* old = list;
    list = nullptr;
    delete old;
  }
  holder.setDTDComplianceUnknown();
}

// The first element of class T registered under the key in the holder's
// tree that is a child of the holder, or null (tracking off, or no child of
// the holder under the key). Keys are registered per tree: the same key in
// another container of the tree is not an answer of this one.
const QRXXMLReferableElem* lookUp(const QRXXMLElement& holder, uint32_t id, const QRXString& key);

template <class T>
const T& findWithKey(const QRXXMLElement& holder, const ElemList<T>* list, const QRXString& key,
                     short& rc) {
  if (list != nullptr && !list->empty()) {
    const QRXXMLReferableElem* hit = lookUp(holder, T::getID(), key);
    if (hit != nullptr) return static_cast<const T&>(*hit);
  }
  return placeholder<T>(holder, rc);
}

template <class T>
T& openWithKey(QRXXMLElement& holder, ElemList<T>* list, const QRXString& key, short& rc,
               ScratchList& scratch) {
  if (list != nullptr && !list->empty()) {
    const QRXXMLReferableElem* hit = lookUp(holder, T::getID(), key);
    if (hit != nullptr) {
      changed(holder);
      return const_cast<T&>(static_cast<const T&>(*hit));
    }
  }
  return writablePlaceholder<T>(scratch, rc);
}

template <class T>
short removeWithKey(QRXXMLElement& holder, ElemList<T>* list, const QRXString& key,
                    OrderList* order) {
  if (list == nullptr || list->empty()) return -2;
  const QRXXMLReferableElem* hit = lookUp(holder, T::getID(), key);
  if (hit == nullptr) return -2;
  const int64_t at = list->indexOf(hit);
  if (at < 0) return -2;
  return removeAt(holder, list, static_cast<uint32_t>(at), order);
}

// Tree-wide look-ups ("keys=tree"): the first element of the id registered
// under the key anywhere in the holder's tree (tracking on), or null. The
// holder asks only while it holds a child of the kind; only a hit that is
// one of its own children can be removed through it.
const QRXXMLReferableElem* lookUpInTree(const QRXXMLElement& holder, uint32_t id,
                                        const QRXString& key);

template <class T>
const T& findWithKeyInTree(const QRXXMLElement& holder, const ElemList<T>* list,
                           const QRXString& key, short& rc) {
  if (list != nullptr && !list->empty()) {
    const QRXXMLReferableElem* hit = lookUpInTree(holder, T::getID(), key);
    if (hit != nullptr) return static_cast<const T&>(*hit);
  }
  return placeholder<T>(holder, rc);
}

template <class T>
T& openWithKeyInTree(QRXXMLElement& holder, ElemList<T>* list, const QRXString& key, short& rc,
                     ScratchList& scratch) {
  if (list != nullptr && !list->empty()) {
    const QRXXMLReferableElem* hit = lookUpInTree(holder, T::getID(), key);
    if (hit != nullptr) {
      changed(holder);
      return const_cast<T&>(static_cast<const T&>(*hit));
    }
  }
  return writablePlaceholder<T>(scratch, rc);
}

template <class T>
short removeWithKeyInTree(QRXXMLElement& holder, ElemList<T>* list, const QRXString& key,
                          OrderList* order) {
  if (list == nullptr || list->empty()) return -2;
  const QRXXMLReferableElem* hit = lookUpInTree(holder, T::getID(), key);
  if (hit == nullptr) return -2;
  const int64_t at = list->indexOf(hit);
  if (at < 0) return -2;
  return removeAt(holder, list, static_cast<uint32_t>(at), order);
}

// The target of a reference record (tracking on), or null.
const QRXXMLReferableElem* targetOf(const QRXXMLElement& e, const RefHandle& handle);

// A free-standing copy of an element of a selectively parsed tree is read
// the same way: its new tree hides the ids the source's tree hides. Nothing
// is created when the source's tree hides nothing.
void takeHiddenIds(QRXXMLElement& copy, const QRXXMLElement& source);

// Copies of a source's children for a copy constructor or an assignment:
// they join the holder's tree under the holder. With order lists, the copy's
// order follows the source's order.
class ChildCopier {
 public:
  ChildCopier(QRXXMLElement& holder, QRXXMLTreeInfrastructure* tree, OrderList* order,
              const OrderList* sourceOrder)
      : mvHolder(holder), mvTree(tree), mvOrder(order), mvSourceOrder(sourceOrder) {}

  template <class T>
  T* copySingle(const T* source) {
    if (source == nullptr) return nullptr;
    T* copy = new T(*source, mvTree, &mvHolder);
    note(source, copy);
    return copy;
  }
  template <class T>
  ElemList<T>* copyList(const ElemList<T>* source) {
    if (source == nullptr || source->empty()) return nullptr;
    std::unique_ptr<ElemList<T>> copy(new ElemList<T>());
    copy->reserve(source->size());
    for (const T& child : *source) {
      T& added = copy->add(std::unique_ptr<T>(new T(child, mvTree, &mvHolder)));
      note(&child, &added);
    }
    return copy.release();
  }
  // Puts the order list into the source's order (the pairs noted by the
  // copies); children the source did not list stay behind, in slot order.
  void orderLike(OrderList& order) const;

 private:
  void note(const QRXXMLElement* source, QRXXMLElement* copy) {
    if (mvOrder == nullptr) return;
    mvOrder->push_back(copy);
    mvPairs.push_back(std::make_pair(source, copy));
  }

  QRXXMLElement& mvHolder;
  QRXXMLTreeInfrastructure* mvTree;
  OrderList* mvOrder;
  const OrderList* mvSourceOrder;
  std::vector<std::pair<const QRXXMLElement*, QRXXMLElement*>> mvPairs;
};

// Makes the child the parser's current element, hands it the start tag and
// pushes it.
void descend(QRXXMLElement& holder, QRXXMLElement& child, const XMLCh* name, unsigned int length,
             const XERCES_CPP_NAMESPACE::Attributes& attributes);
// The value of the attribute of that name in the start tag ("" when absent).
QRXString attributeValue(const XERCES_CPP_NAMESPACE::Attributes& attributes, const XMLCh* name);

}  // namespace qrxg

#endif
