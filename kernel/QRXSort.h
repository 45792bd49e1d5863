// Sorting of double keys in ascending order, optionally carrying a parallel
// array of data pointers along with the keys.
//
// Positions are inclusive: a sort of keys[lo .. hi] touches nothing outside.
// Insertion sort keeps equal keys in their order; quicksort finishes ranges
// of ten keys or fewer by insertion sort, so short sorts are stable too, and
// longer ones promise no order among equal keys.
//
// Thread safety: the functions keep no state.
#ifndef QRX_SORT_H
#define QRX_SORT_H

namespace qrxsort {

// No data array: the key-only sorts.
struct NoData {
  void swap(int, int) {}
};

// An array of data pointers that moves with the keys.
template <class P>
struct PointerData {
  P* data;
  void swap(int a, int b) {
    P t = data[a];
    data[a] = data[b];
    data[b] = t;
  }
};

template <class D>
void exchange(double* keys, D& data, int a, int b) {
  const double t = keys[a];
  keys[a] = keys[b];
  keys[b] = t;
  data.swap(a, b);
}

// Moves each key down past the greater ones only: equal keys keep their
// order.
template <class D>
void insertSort(double* keys, D& data, int lo, int hi) {
  for (int i = lo + 1; i <= hi; ++i)
    for (int j = i; j > lo && keys[j - 1] > keys[j]; --j) exchange(keys, data, j - 1, j);
}

template <class D>
void quickSort(double* keys, D& data, int lo, int hi) {
  while (hi - lo > 9) {
    const int mid = lo + (hi - lo) / 2;
    if (keys[lo] > keys[mid]) exchange(keys, data, lo, mid);
    if (keys[hi] < keys[lo]) exchange(keys, data, lo, hi);
    if (keys[hi] < keys[mid]) exchange(keys, data, mid, hi);
    exchange(keys, data, mid, hi - 1);
    const double pivot = keys[hi - 1];
    int i = lo;
    int j = hi - 1;
    for (;;) {
      while (keys[++i] < pivot) {
      }
      while (pivot < keys[--j]) {
      }
      if (i >= j) break;
      exchange(keys, data, i, j);
    }
    exchange(keys, data, i, hi - 1);
    // Recursing into the smaller part keeps the stack depth logarithmic;
    // the parts are disjoint, so the result is the same either way.
    if (i - lo < hi - i) {
      quickSort(keys, data, lo, i - 1);
      lo = i + 1;
    } else {
      quickSort(keys, data, i + 1, hi);
      hi = i - 1;
    }
  }
  if (hi > lo) insertSort(keys, data, lo, hi);
}

}  // namespace qrxsort

inline void qrxSwap(double& a, double& b) {
  const double t = a;
  a = b;
  b = t;
}

template <class T>
inline void qrxSwap(T*& a, T*& b) {
  T* t = a;
  a = b;
  b = t;
}

inline void qrxInsertSort(double* keys, int lo, int hi) {
  qrxsort::NoData none;
  qrxsort::insertSort(keys, none, lo, hi);
}

inline void qrxInsertSort(double* keys, int n) { qrxInsertSort(keys, 0, n - 1); }

template <class P>
inline void qrxInsertSortKeyDataptr(double* keys, P* data, int lo, int hi) {
  qrxsort::PointerData<P> d{data};
  qrxsort::insertSort(keys, d, lo, hi);
}

template <class P>
inline void qrxInsertSortKeyDataptr(double* keys, P* data, int n) {
  qrxInsertSortKeyDataptr(keys, data, 0, n - 1);
}

inline void qrxQuickSort(double* keys, int lo, int hi) {
  qrxsort::NoData none;
  qrxsort::quickSort(keys, none, lo, hi);
}

template <class P>
inline void qrxQuickSortKeyDataptr(double* keys, P* data, int lo, int hi) {
  qrxsort::PointerData<P> d{data};
  qrxsort::quickSort(keys, d, lo, hi);
}

#endif
