// QRXResultTextIndex: the elements of the result text read last, so that the
// getters of one row (one call per value, as the hosts evaluate a query that
// reads several values of one result) search the text once.
//
// content() answers exactly as qrxXmlFindContent over the text's bytes. It
// keeps a copy of the text it was asked about last; when asked about the
// same bytes again it lists the text's elements in one pass and answers
// from that list, provided the text is a plain run of elements
// ("<name>content</name>", optionally with attributes after a blank, no
// markup in the content), which is what an apply call writes, as far as the
// element asked for: what lies before an element does not depend on what
// follows. Any other text, a text met once, and an element name with a
// blank or markup are searched as ever. The list is a function of the bytes alone, so a stale
// entry can never answer: the bytes are compared on every call.
//
// Memory: the copy and the list keep their room from text to text. Without
// room to grow, the text is searched as ever.
//
// Thread safety: one object per thread.
#ifndef QRX_RESULT_TEXT_INDEX_H
#define QRX_RESULT_TEXT_INDEX_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "qrxexport.h"

class QRX_EXPORT QRXResultTextIndex {
 public:
  QRXResultTextIndex() = default;
  QRXResultTextIndex(const QRXResultTextIndex&) = delete;
  QRXResultTextIndex& operator=(const QRXResultTextIndex&) = delete;

  // As qrxXmlFindContent(text, length, element, contentLength).
  const char* content(const char* text, int length, const char* element, int* contentLength);

 private:
  struct Element {
    uint32_t name;  // offset of the name, after "<"
    uint32_t nameLength;
    uint32_t content;
    uint32_t contentLength;
  };
  // How far the kept text is listed: not yet, up to mvListedTo (all plain
  // so far), wholly and plain, or not plain at mvListedTo.
  enum State : uint8_t { kUnlisted, kListing, kPlain, kNotPlain };
  // Lists the element at mvListedTo; false when none is plain there.
  bool listNext();

  // The kept text: its bytes in room that only grows.
  bool keep(const char* text, size_t n);
  std::unique_ptr<char[]> mvText;
  size_t mvRoom = 0;
  size_t mvLength = 0;
  State mvState = kUnlisted;
  size_t mvListedTo = 0;
  std::vector<Element> mvElements;
};

#endif
