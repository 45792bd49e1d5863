// Takes over a new[] text handed out by the code under test.
#ifndef QRX_TEST_NEW_TEXT_H
#define QRX_TEST_NEW_TEXT_H

#include <string>

// The text as a string ("<null>" for none); the text is deleted.
inline std::string take(char* text) {
  if (text == nullptr) return "<null>";
  std::string s(text);
  delete[] text;
  return s;
}

#endif
