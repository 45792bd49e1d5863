// QRXDUStdString: the source-code writer's own reference-counted text. A
// string is one pointer to a shared block or null; copies share the block
// and the last one frees it.
//
// The block (StringMem) is allocated with the C run-time's allocator: a
// 32-bit marker 33, a 32-bit capacity (text length plus one), a 32-bit
// reference count, the text with its terminating NUL, and one guard byte
// "x" after the capacity.
//
// Thread safety: the count is not atomic; a string and its copies belong to
// one thread.
#ifndef QRX_DU_STD_STRING_H
#define QRX_DU_STD_STRING_H

#include <cstdint>
#include <ostream>

#include "qrxexport.h"

struct QRX_EXPORT StringMem {
  int32_t marker;
  int32_t capacity;
  int32_t refs;
  // The text follows the header.
  char* text() { return reinterpret_cast<char*>(this + 1); }
  const char* text() const { return reinterpret_cast<const char*>(this + 1); }

  // A block of the capacity with count 1 and an empty text.
  static StringMem* allocMem(int32_t capacity);
  // A block holding a copy of the text (null counts as empty), count 1.
  static StringMem* allocQRXCHAR(const char* text);
  // Lowers the count; frees the block at 0.
  static void dropref(StringMem* block);
};

class QRX_EXPORT QRXDUStdString {
 public:
  QRXDUStdString() = default;
  // Null makes the null string.
  explicit QRXDUStdString(const char* text);
  QRXDUStdString(const QRXDUStdString& other);
  QRXDUStdString& operator=(const QRXDUStdString& other);
  ~QRXDUStdString();

  // The text, or null.
  const char* c_str() const { return mvMem != nullptr ? mvMem->text() : nullptr; }
  int isNull() const { return mvMem == nullptr ? 1 : 0; }
  // A new block holding both texts; the old one is released.
  QRXDUStdString& append(const char* text);
  // Releases the block; the string becomes null.
  void discardRef();
  // The reference count of the block (0 for the null string).
  int32_t refCount() const { return mvMem != nullptr ? mvMem->refs : 0; }

  // Plain heap copies (new[]) the caller releases with delete[].
  static char* newstr(const char* text);
  static char* newstrcat(const char* a, const char* b);

 private:
  StringMem* mvMem = nullptr;
};

// A concatenation held as a plain heap copy.
class QRX_EXPORT MyConcat {
 public:
  MyConcat(const char* a, const char* b) : mvText(QRXDUStdString::newstrcat(a, b)) {}
  ~MyConcat() { delete[] mvText; }
  MyConcat(const MyConcat&) = delete;
  MyConcat& operator=(const MyConcat&) = delete;
  const char* c_str() const { return mvText; }
  operator const char*() const { return mvText; }

 private:
  char* mvText;
};

QRX_EXPORT std::ostream& operator<<(std::ostream& os, const QRXDUStdString& s);

#endif
