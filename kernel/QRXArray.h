// QRXArray<T>: the growable array of the kernel.
//
// Every array carries a default element, given at construction: it fills the
// free slots, and reading a position outside the array returns it instead of
// failing. No operation reports an error; out of memory throws from the
// allocation. Capacity doubles, so appending is amortised constant. An array
// of pointers does not own what they point at.
//
// Elements are copied by assignment into default-constructed slots. find,
// insert and the removals compare elements with ==.
//
// Thread safety: none; an array that one thread changes is not read by
// another at the same time.
#ifndef QRX_ARRAY_H
#define QRX_ARRAY_H

#include <cstdint>
#include <iomanip>
#include <iostream>

template <class T>
class QRXArray {
 public:
  // Count 0, capacity max(size, 2), every slot init.
  QRXArray(T init, int32_t size) : mvCount(0), mvCapacity(size < 2 ? 2 : size), mvItems(nullptr), mvInit(init) {
    mvItems = newSlots(mvCapacity);
  }

  // Capacity for exactly the other's elements (at least 2).
  QRXArray(const QRXArray& other)
      : mvCount(other.mvCount), mvCapacity(other.mvCount <= 0 ? 2 : other.mvCount), mvItems(nullptr),
        mvInit(other.mvInit) {
    T* items = newSlots(mvCapacity);
    try {
      for (int32_t i = 0; i < mvCount; ++i) items[i] = other.mvItems[i];
    } catch (...) {
      delete[] items;
      throw;
    }
    mvItems = items;
  }

  QRXArray& operator=(const QRXArray& other) {
    if (this == &other) return *this;
    if (mvCapacity < other.mvCapacity) {
      T* items = newSlots(other.mvCapacity, other.mvInit);
      delete[] mvItems;
      mvItems = items;
      mvCapacity = other.mvCapacity;
    }
    mvInit = other.mvInit;
    mvCount = other.mvCount;
    for (int32_t i = 0; i < mvCount; ++i) mvItems[i] = other.mvItems[i];
    for (int32_t i = mvCount; i < mvCapacity; ++i) mvItems[i] = mvInit;
    return *this;
  }

  virtual ~QRXArray() { delete[] mvItems; }

  int32_t numberOfElements() const { return mvCount; }
  int32_t size() const { return mvCount; }
  const T& initValue() const { return mvInit; }
  // The slots, for reading in bulk.
  T* array() const { return mvItems; }

  // Element i, or the default element outside 0 .. size() - 1 (which callers
  // must not change through the reference).
  T& operator[](int32_t i) { return i >= 0 && i < mvCount ? mvItems[i] : mvInit; }
  const T& operator[](int32_t i) const { return i >= 0 && i < mvCount ? mvItems[i] : mvInit; }
  T& get(int32_t i) { return (*this)[i]; }
  const T& get(int32_t i) const { return (*this)[i]; }
  // The last element, or the default element when the array is empty.
  const T& back() const { return mvCount > 0 ? mvItems[mvCount - 1] : mvInit; }

  // 1 when slot i exists.
  int check(int32_t i) const { return i >= 0 && i < mvCapacity ? 1 : 0; }
  // Position of the first element equal to value, or -1.
  int32_t find(const T& value) const {
    for (int32_t i = 0; i < mvCount; ++i) {
      if (mvItems[i] == value) return i;
    }
    return -1;
  }

  void addAsLast(const T& value) {
    const T v = value;  // value may live in this array's slots
    grow(1);
    mvItems[mvCount++] = v;
  }
  void push_back(const T& value) { addAsLast(value); }
  // addAsLast unless an equal element is present.
  void insert(const T& value) {
    if (find(value) < 0) addAsLast(value);
  }
  void append(const QRXArray& other) {
    const int32_t n = other.mvCount;
    grow(n);
    // other may be this array: its slots are read after the growth.
    for (int32_t i = 0; i < n; ++i) mvItems[mvCount + i] = other.mvItems[i];
    mvCount += n;
  }

  // Stores value at i, moving the elements from i on one place up. A
  // position beyond the end extends the array to i + 1; the slots in between
  // keep what they hold (normally the default element). i < 0: nothing.
  void addAtPosition(int32_t i, const T& value) {
    if (i < 0) return;
    const T v = value;
    if (i >= mvCount) {
      grow(i - mvCount + 1);
      mvItems[i] = v;
      mvCount = i + 1;
      return;
    }
    grow(1);
    for (int32_t k = mvCount; k > i; --k) mvItems[k] = mvItems[k - 1];
    mvItems[i] = v;
    ++mvCount;
  }
  // Within the array: stores value and returns the element replaced. Beyond
  // it: addAtPosition and the default element. i < 0: the default element.
  T replaceAtPosition(int32_t i, const T& value) {
    if (i < 0) return mvInit;
    if (i < mvCount) {
      T old = mvItems[i];
      mvItems[i] = value;
      return old;
    }
    addAtPosition(i, value);
    return mvInit;
  }
  // Requires: 0 <= i < capacity. The count is not changed.
  void putAtPosition(int32_t i, const T& value) { mvItems[i] = value; }
  // Returns element i and closes the gap. Removing the last element also
  // drops the elements before it that equal the default element.
  T removeAtPosition(int32_t i) {
    if (i < 0 || i >= mvCount) return mvInit;
    T removed = mvItems[i];
    for (int32_t k = i; k < mvCount - 1; ++k) mvItems[k] = mvItems[k + 1];
    mvItems[mvCount - 1] = mvInit;
    if (i != mvCount - 1) {
      --mvCount;
      return removed;
    }
    int32_t last = mvCount - 2;
    while (last >= 0 && mvItems[last] == mvInit) --last;
    mvCount = last + 1;
    return removed;
  }
  void removeInitValues() {
    for (int32_t i = mvCount - 1; i >= 0; --i) {
      if (i < mvCount && mvItems[i] == mvInit) removeAtPosition(i);
    }
  }
  void removeAll() {
    for (int32_t i = 0; i < mvCapacity; ++i) mvItems[i] = mvInit;
    mvCount = 0;
  }
  void clear() { removeAll(); }

  // Requires: 0 <= n <= capacity.
  void setNumberOfElements(int32_t n) { mvCount = n; }
  // Capacity for n elements; the count is unchanged.
  void resize(int32_t n) { grow(n - mvCount); }

  void show_self() const {
    std::cout << "\nNumber of Elements :\t\t" << std::setw(12) << mvCount << "\nSize of Array :\t\t\t"
              << std::setw(12) << mvCapacity << "\nInitial Value :\t\t\t" << std::setw(12) << mvInit
              << "\n\n";
    if (mvCount == 0) std::cout.flush();
  }

 protected:
  // Room for n more elements: the capacity doubles until it suffices.
  void grow(int32_t n) {
    if (n <= 0 || mvCapacity >= mvCount + n) return;
    int32_t capacity = mvCapacity;
    while (capacity < mvCount + n) capacity *= 2;
    T* items = newSlots(capacity);
    try {
      for (int32_t i = 0; i < mvCapacity; ++i) items[i] = mvItems[i];
    } catch (...) {
      delete[] items;
      throw;
    }
    delete[] mvItems;
    mvItems = items;
    mvCapacity = capacity;
  }

 private:
  T* newSlots(int32_t n) const { return newSlots(n, mvInit); }
  static T* newSlots(int32_t n, const T& init) {
    T* items = new T[static_cast<size_t>(n)];
    try {
      for (int32_t i = 0; i < n; ++i) items[i] = init;
    } catch (...) {
      delete[] items;
      throw;
    }
    return items;
  }

  int32_t mvCount;
  int32_t mvCapacity;
  T* mvItems;
  T mvInit;
};

#endif
