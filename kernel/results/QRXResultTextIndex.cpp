#include "QRXResultTextIndex.h"

#include <cstring>
#include <new>

#include "QRXScoringResult.h"

namespace {

// What a byte is to a tag: a name byte, or what ends a name (qrxXmlFindElem
// ends it at a blank, "/", ">" or a NUL); "<" is markup where none may be.
enum ByteClass : uint8_t { kNameByte = 0, kBlank, kTagEnd, kNoName };

struct ByteClasses {
  uint8_t of[256];
  constexpr ByteClasses() : of() {
    of[static_cast<uint8_t>(' ')] = kBlank;
    of[static_cast<uint8_t>('>')] = kTagEnd;
    of[static_cast<uint8_t>('/')] = kNoName;
    of[static_cast<uint8_t>('<')] = kNoName;
    of[0] = kNoName;
  }
};
constexpr ByteClasses kClasses;

inline uint8_t classOf(char c) { return kClasses.of[static_cast<uint8_t>(c)]; }

// The length of an element name that the list can answer for, or 0.
inline size_t plainName(const char* element) {
  size_t k = 0;
  while (element[k] != '\0') {
    if (classOf(element[k]) != kNameByte) return 0;
    ++k;
  }
  return k;
}

}  // namespace

bool QRXResultTextIndex::keep(const char* text, size_t n) {
  if (n > mvRoom) {
    mvLength = 0;
    mvRoom = 0;
    mvText.reset(new (std::nothrow) char[n]);
    if (mvText == nullptr) return false;
    mvRoom = n;
  }
  std::memcpy(mvText.get(), text, n);
  mvLength = n;
  return true;
}

bool QRXResultTextIndex::listNext() {
  const char* t = mvText.get();
  const size_t n = mvLength;
  const size_t i = mvListedTo;
  mvState = kNotPlain;
  if (t[i] != '<') return false;
  const size_t name = i + 1;
  size_t j = name;
  while (j < n && classOf(t[j]) == kNameByte) ++j;
  if (j == name || j >= n) return false;
  const size_t nameLength = j - name;
  if (t[j] == ' ') {
    // Attributes: the tag ends at the first ">", so none may hide in them.
    while (j < n && t[j] != '>') {
      if (classOf(t[j]) == kNoName) return false;
      ++j;
    }
    if (j >= n) return false;
  }
  // "/" here would make an empty-element tag, which has no content.
  if (t[j] != '>') return false;
  const size_t content = j + 1;
  const char* lt = static_cast<const char*>(std::memchr(t + content, '<', n - content));
  if (lt == nullptr) return false;
  const size_t close = static_cast<size_t>(lt - t);
  if (std::memchr(t + content, '\0', close - content) != nullptr) return false;
  if (close + 3 + nameLength > n || t[close + 1] != '/' ||
      std::memcmp(t + close + 2, t + name, nameLength) != 0 || t[close + 2 + nameLength] != '>')
    return false;
  try {
    mvElements.push_back(Element{static_cast<uint32_t>(name), static_cast<uint32_t>(nameLength),
                                 static_cast<uint32_t>(content),
                                 static_cast<uint32_t>(close - content)});
  } catch (const std::bad_alloc&) {
    return false;
  }
  mvListedTo = close + 3 + nameLength;
  mvState = mvListedTo < n ? kListing : kPlain;
  return true;
}

const char* QRXResultTextIndex::content(const char* text, int length, const char* element,
                                        int* contentLength) {
  const size_t k = text != nullptr && element != nullptr && length > 0 ? plainName(element) : 0;
  if (k == 0) return qrxXmlFindContent(text, length, element, contentLength);
  const size_t n = static_cast<size_t>(length);
  if (mvLength != n || std::memcmp(mvText.get(), text, n) != 0) {
    // Met once so far: listing it would cost a row read by one getter more
    // than the search.
    keep(text, n);
    mvState = kUnlisted;
    return qrxXmlFindContent(text, length, element, contentLength);
  }
  if (mvState == kUnlisted) {
    mvElements.clear();
    mvListedTo = 0;
    mvState = kListing;
  }
  // The first element of that name, as the search finds it: the elements
  // before it are plain whatever follows, so the list grows only as far as
  // the names asked for lie.
  const auto named = [&](const Element& e) {
    return e.nameLength == k && text[e.name] == element[0] &&
           std::memcmp(text + e.name, element, k) == 0;
  };
  const Element* found = nullptr;
  for (const Element& e : mvElements) {
    if (named(e)) {
      found = &e;
      break;
    }
  }
  while (found == nullptr && mvState == kListing && listNext())
    if (named(mvElements.back())) found = &mvElements.back();
  if (found != nullptr) {
    if (contentLength != nullptr) *contentLength = static_cast<int>(found->contentLength);
    return text + found->content;
  }
  // Missing from a plain run; anything else is searched.
  if (mvState == kPlain) return nullptr;
  return qrxXmlFindContent(text, length, element, contentLength);
}
