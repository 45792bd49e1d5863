// QRXDTreeArray<T> and QRXDTreeSet: the growable array of the decision-tree
// classes and the list of dictionary indices built on it.
//
// An array has `capacity` slots of which the first `count` are in use; free
// slots hold the fill value. Indexing is bounded by the capacity, not the
// count, because the tree code fills slots before it counts them. An index
// outside the slots is reported on the error stream and answers a scratch
// slot holding the fill value, so a stray write never changes the array.
//
// Ownership: the array owns its slot array only; pointer elements are not
// freed. Copies are deep (the slot array is duplicated).
//
// Thread safety: one thread at a time.
#ifndef QRX_DTREE_ARRAY_H
#define QRX_DTREE_ARRAY_H

#include <climits>
#include <cstdint>
#include <iostream>
#include <new>

#include "qrxexport.h"

template <class T>
class QRXDTreeArray {
 public:
  QRXDTreeArray(T fill, int32_t capacity)
      : mvCount(0), mvCapacity(capacity > 0 ? capacity : 0), mvItems(nullptr), mvInit(fill),
        mvScratch(fill) {
    if (mvCapacity > 0) {
      mvItems = new T[mvCapacity];
      for (int32_t i = 0; i < mvCapacity; ++i) mvItems[i] = mvInit;
    }
  }
  QRXDTreeArray(const QRXDTreeArray& other)
      : mvCount(other.mvCount), mvCapacity(other.mvCapacity), mvItems(nullptr),
        mvInit(other.mvInit), mvScratch(other.mvInit) {
    if (mvCapacity > 0) {
      mvItems = new T[mvCapacity];
      for (int32_t i = 0; i < mvCapacity; ++i) mvItems[i] = other.mvItems[i];
    }
  }
  QRXDTreeArray& operator=(const QRXDTreeArray& other) {
    if (this == &other) return *this;
    T* items = nullptr;
    if (other.mvCapacity > 0) {
      items = new T[other.mvCapacity];
      for (int32_t i = 0; i < other.mvCapacity; ++i) items[i] = other.mvItems[i];
    }
    delete[] mvItems;
    mvItems = items;
    mvCount = other.mvCount;
    mvCapacity = other.mvCapacity;
    mvInit = other.mvInit;
    mvScratch = mvInit;
    return *this;
  }
  virtual ~QRXDTreeArray() { delete[] mvItems; }

  // Slot i; outside the slots a message on the error stream and a scratch
  // slot holding the fill value.
  virtual T& operator[](int32_t i) {
    if (check(i)) return mvItems[i];
    return outOfRange();
  }
  virtual const T& operator[](int32_t i) const {
    if (check(i)) return mvItems[i];
    return const_cast<QRXDTreeArray*>(this)->outOfRange();
  }

  int32_t size() const { return mvCapacity; }
  int32_t actSize() const { return mvCount; }
  const T& initValue() const { return mvInit; }
  bool full() const { return mvCount == mvCapacity; }

  // New capacity: twice the old one when that is above 18, else 20, doubled
  // until at least extra slots are free. 0, or -2 without memory.
  short grow(T fill, int32_t extra) {
    int64_t capacity = 2 * static_cast<int64_t>(mvCapacity) > 18 ? 2 * static_cast<int64_t>(mvCapacity) : 20;
    while (capacity - mvCount < extra) capacity *= 2;
    if (capacity > INT32_MAX) return -2;
    T* items = new (std::nothrow) T[capacity];
    if (items == nullptr) return -2;
    for (int32_t i = 0; i < mvCapacity; ++i) items[i] = mvItems[i];
    for (int64_t i = mvCapacity; i < capacity; ++i) items[i] = fill;
    delete[] mvItems;
    mvItems = items;
    mvCapacity = static_cast<int32_t>(capacity);
    return 0;
  }

  // Stores value at position, moving the slots from there one up. A
  // position beyond the count inserts at the count.
  void insert(T value, int32_t position) {
    if (mvCount == mvCapacity && grow(mvInit, 0) != 0) throw std::bad_alloc();
    if (position < 0 || position > mvCount) position = mvCount;
    for (int32_t k = mvCount; k > position; --k) mvItems[k] = mvItems[k - 1];
    mvItems[position] = value;
    ++mvCount;
  }
  void insert(T value) { insert(value, mvCount); }

  // Slot i, which takes the fill value; nothing moves.
  T remove(int32_t i) {
    T& slot = (*this)[i];
    T old = slot;
    slot = mvInit;
    --mvCount;
    return old;
  }
  // Slot i, which takes the last element in use; the old last slot keeps
  // its value.
  T replace(int32_t i) {
    T& slot = (*this)[i];
    T old = slot;
    slot = i == mvCount ? mvInit : (*this)[mvCount - 1];
    --mvCount;
    return old;
  }
  void store(int32_t i, T value) {
    (*this)[i] = value;
    ++mvCount;
  }
  int32_t find(const T& value) const {
    for (int32_t i = 0; i < mvCount; ++i) {
      if (mvItems[i] == value) return i;
    }
    return -1;
  }
  // Keeps, in order, the elements in use that differ from the fill value;
  // the capacity becomes the old count.
  void clean() {
    const int32_t old = mvCount;
    T* items = old > 0 ? new T[old] : nullptr;
    int32_t kept = 0;
    for (int32_t i = 0; i < old; ++i) {
      if (!(mvItems[i] == mvInit)) items[kept++] = mvItems[i];
    }
    for (int32_t i = kept; i < old; ++i) items[i] = mvInit;
    delete[] mvItems;
    mvItems = items;
    mvCount = kept;
    mvCapacity = old;
  }
  void deleteElems() { mvCount = 0; }

  void concat(const QRXDTreeArray& other) {
    const int32_t n = other.mvCount;
    reserveFor(n);
    // other may be this array: its slots are read after the growth.
    for (int32_t i = 0; i < n; ++i) mvItems[mvCount + i] = other.mvItems[i];
    mvCount += n;
  }
  void concat(int32_t n, const T* values) {
    if (n <= 0) return;
    reserveFor(n);
    for (int32_t i = 0; i < n; ++i) mvItems[mvCount + i] = values[i];
    mvCount += n;
  }

 protected:
  bool check(int32_t i) const { return i >= 0 && i < mvCapacity; }

  int32_t mvCount;
  int32_t mvCapacity;
  T* mvItems;
  T mvInit;

 private:
  void reserveFor(int32_t n) {
    if (mvCapacity - mvCount < n && grow(mvInit, n) != 0) throw std::bad_alloc();
  }
  T& outOfRange() {
    std::cerr << "index of array out of range\n";
    mvScratch = mvInit;
    return mvScratch;
  }

  T mvScratch;
};

// A list of dictionary indices; a repeated index stays. Fill value INT32_MIN.
class QRX_EXPORT QRXDTreeSet : public QRXDTreeArray<int32_t> {
 public:
  QRXDTreeSet() : QRXDTreeArray<int32_t>(INT32_MIN, 20) {}
  explicit QRXDTreeSet(int32_t capacity) : QRXDTreeArray<int32_t>(INT32_MIN, capacity) {}
  QRXDTreeSet(int32_t n, const int32_t* values) : QRXDTreeArray<int32_t>(INT32_MIN, n) {
    concat(n, values);
  }
  ~QRXDTreeSet() override {}

  int32_t removeLast();
  bool present(int32_t v) const { return find(v) >= 0; }
  // Same count, and every element of this set is among the other's.
  bool operator==(const QRXDTreeSet* other) const;
  // A new set of this set's elements; the caller owns it.
  QRXDTreeSet* copy() const;
  // " [ 1 2 ]"
  void print(std::ostream& out) const;
  // Reads `capacity` integers into the slots; 0, or -2 with the stream's
  // failure state set and a line on the error stream.
  short read(std::istream& in);
};

#endif
