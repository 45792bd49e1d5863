/*
 * Keeps texts in counted heap blocks that string objects share, and makes plain copies for callers
 * that own their characters. Copying and assigning only raise a count, and each release goes
 * through dropref. append builds a fresh block instead of editing in place, so strings still
 * sharing the old block keep their text.
 */
#include "QRXDUStdString.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

const int32_t kMarker = 33;
const char kGuard = 'x';

}  // namespace

StringMem* StringMem::allocMem(int32_t capacity) {
  // With capacity 0 the guard would overwrite the terminator at index 0.
  if (capacity < 1) capacity = 1;
  void* raw = std::malloc(sizeof(StringMem) + static_cast<size_t>(capacity) + 1);
  if (raw == nullptr) throw std::bad_alloc();
  StringMem* block = static_cast<StringMem*>(raw);
  block->marker = kMarker;
  block->capacity = capacity;
  block->refs = 1;
  block->text()[0] = '\0';
  block->text()[capacity] = kGuard;
  return block;
}

StringMem* StringMem::allocQRXCHAR(const char* text) {
  const size_t n = text != nullptr ? std::strlen(text) : 0;
  // For "abc", n is 3 and the capacity 4: the NUL sits at index 3, the guard at index 4.
  StringMem* block = allocMem(static_cast<int32_t>(n + 1));
  if (n > 0) std::memcpy(block->text(), text, n);
  block->text()[n] = '\0';
  return block;
}

void StringMem::dropref(StringMem* block) {
  if (block == nullptr) return;
  if (--block->refs == 0) std::free(block);
}

QRXDUStdString::QRXDUStdString(const char* text) {
  if (text != nullptr) mvMem = StringMem::allocQRXCHAR(text);
}

QRXDUStdString::QRXDUStdString(const QRXDUStdString& other) : mvMem(other.mvMem) {
  if (mvMem != nullptr) ++mvMem->refs;
}

QRXDUStdString& QRXDUStdString::operator=(const QRXDUStdString& other) {
  // Raised before the drop, so self-assignment with a count of 1 cannot free the block.
  if (other.mvMem != nullptr) ++other.mvMem->refs;
  StringMem::dropref(mvMem);
  mvMem = other.mvMem;
  return *this;
}

QRXDUStdString::~QRXDUStdString() { discardRef(); }

void QRXDUStdString::discardRef() {
  StringMem::dropref(mvMem);
  mvMem = nullptr;
}

QRXDUStdString& QRXDUStdString::append(const char* text) {
  const char* mine = c_str() != nullptr ? c_str() : "";
  const char* theirs = text != nullptr ? text : "";
  const size_t a = std::strlen(mine);
  const size_t b = std::strlen(theirs);
  StringMem* block = StringMem::allocMem(static_cast<int32_t>(a + b + 1));
  std::memcpy(block->text(), mine, a);
  std::memcpy(block->text() + a, theirs, b);
  block->text()[a + b] = '\0';
  // Dropped only after both copies, because text may point into this string's own block.
  StringMem::dropref(mvMem);
  mvMem = block;
  return *this;
}

// Null yields an empty heap text, not null.
char* QRXDUStdString::newstr(const char* text) { return newstrcat(text, nullptr); }

char* QRXDUStdString::newstrcat(const char* a, const char* b) {
  const size_t n = a != nullptr ? std::strlen(a) : 0;
  const size_t m = b != nullptr ? std::strlen(b) : 0;
  char* copy = new char[n + m + 1];
  if (n > 0) std::memcpy(copy, a, n);
  if (m > 0) std::memcpy(copy + n, b, m);
  copy[n + m] = '\0';
  return copy;
}

std::ostream& operator<<(std::ostream& os, const QRXDUStdString& s) {
  // The null string writes nothing; streaming a null char pointer is undefined.
  if (s.c_str() != nullptr) os << s.c_str();
  return os;
}
