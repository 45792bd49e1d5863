// The runtime under the generated object models (qrxgPMML, qrxgDataMining).
//
// The generated classes stay thin: they hold typed members and forward every
// accessor to the helpers here, which implement the one contract that all
// classes share: presence bits in the flag word, the status rule of the
// getters, the compliance updates of the setters, key and reference
// registration, placeholders for absent children and the owning child lists.
//
// Status rule ("rc"): a getter that misses sets rc to -2 unless rc already
// holds -2 or less, so one variable can collect a series of calls.
//
// Thread safety: as the tree (one thread at a time; const getters write).
#ifndef QRX_G_RUNTIME_H
#define QRX_G_RUNTIME_H

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "QRXString.h"
#include "QRXXMLElement.h"
#include "QRXXMLReferableElem.h"
#include "qrxexport.h"

namespace qrxg {

// --- presence bits and compliance --------------------------------------------

inline void miss(short& rc) {
  if (rc > -2) rc = -2;
}
inline int present(const QRXXMLElement& e, uint32_t i) {
  return (e.getFlags().getWord() >> (QRXXMLFlagMgr::cvAttributeShift + i)) & 1u;
}
inline void checkPresent(const QRXXMLElement& e, uint32_t i, short& rc) {
  if (!present(e, i)) miss(rc);
}
QRX_EXPORT void markPresent(const QRXXMLElement& e, uint32_t i);
QRX_EXPORT void markAbsent(const QRXXMLElement& e, uint32_t i);
// openX: drops the verdicts upwards and marks the attribute present.
QRX_EXPORT void openAttribute(QRXXMLElement& e, uint32_t i);
// An accepted value of a required attribute: withdraws this element's own
// "required attribute missing" verdict, which the value may have cured.
QRX_EXPORT void acceptRequired(QRXXMLElement& e);
// resetX of a required attribute: records the verdict at once.
QRX_EXPORT void resetRequired(QRXXMLElement& e);
QRX_EXPORT void resetAttribute(QRXXMLElement& e, uint32_t i, bool required);

// --- constraint tests (NaN fails every one) -----------------------------------

inline bool boundUnit(double v) { return v >= 0.0 && v <= 1.0; }
inline bool boundPct(double v) { return v >= 0.0 && v <= 100.0; }
inline bool boundNonneg(double v) { return v >= 0.0; }
inline bool boundPos(double v) { return v > 0.0; }
inline bool boundLe1(double v) { return v <= 1.0; }
inline bool boundPosint(int32_t v) { return v > 0; }
inline bool boundBool01(uint32_t v) { return v == 0 || v == 1; }
inline bool boundLt1e6(uint32_t v) { return v < 1000000u; }
inline bool boundLt1e9(uint32_t v) { return v < 1000000000u; }
inline bool boundGt1(uint32_t v) { return v > 1u; }
inline bool boundPosu(uint32_t v) { return v > 0u; }

// --- numbers and enumerations ------------------------------------------------

template <class T>
short setNumber(QRXXMLElement& e, uint32_t i, T& member, T v, bool (*ok)(T), bool required) {
  if (ok != nullptr && !ok(v)) return -2;
  member = v;
  if (required) acceptRequired(e);
  markPresent(e, i);
  return 0;
}

// The index of the text among the n texts (exact bytes), or -1.
QRX_EXPORT int32_t enumIndex(const QRXString& text, const char* const* texts, uint32_t n);
// The same for a value as the reader delivers it (the texts are ASCII).
QRX_EXPORT int32_t enumIndex(const XMLCh* value, const char* const* texts, uint32_t n);
// The same with ASCII letters compared without regard to case.
QRX_EXPORT int32_t enumIndexNoCase(const XMLCh* value, const char* const* texts, uint32_t n);
// Text of a stored value; value 0's text for a value outside the list.
QRX_EXPORT QRXString enumText(const QRXXMLElement& e, uint32_t i, uint32_t value,
                              const char* const* texts, uint32_t n, short& rc);

template <class E>
short setEnum(QRXXMLElement& e, uint32_t i, E& member, int64_t v, uint32_t n, bool required) {
  if (v < 0 || v >= static_cast<int64_t>(n)) return -2;
  member = static_cast<E>(v);
  if (required) acceptRequired(e);
  markPresent(e, i);
  return 0;
}
template <class E>
short setEnumText(QRXXMLElement& e, uint32_t i, E& member, const QRXString& text,
                  const char* const* texts, uint32_t n, bool required) {
  int32_t v = enumIndex(text, texts, n);
  if (v < 0) return -2;
  return setEnum(e, i, member, v, n, required);
}

// Enumerations whose values are numbered from first (first .. first+n-1).
template <class E>
short setEnumFrom(QRXXMLElement& e, uint32_t i, E& member, int64_t v, uint32_t first, uint32_t n,
                  bool required) {
  if (v < static_cast<int64_t>(first) || v >= static_cast<int64_t>(first) + n) return -2;
  member = static_cast<E>(v);
  if (required) acceptRequired(e);
  markPresent(e, i);
  return 0;
}
template <class E>
short setEnumTextFrom(QRXXMLElement& e, uint32_t i, E& member, const QRXString& text,
                      const char* const* texts, uint32_t first, uint32_t n, bool required) {
  int32_t v = enumIndex(text, texts, n);
  if (v < 0) return -2;
  return setEnumFrom(e, i, member, static_cast<int64_t>(v) + first, first, n, required);
}
// Text of a stored value; the first value's text for a value outside.
inline QRXString enumTextFrom(const QRXXMLElement& e, uint32_t i, uint32_t value,
                              const char* const* texts, uint32_t first, uint32_t n, short& rc) {
  return enumText(e, i, value - first, texts, n, rc);
}

// --- texts, keys and references ----------------------------------------------

typedef QRXXMLElement::RefListIter RefHandle;

QRX_EXPORT QRXString getText(const QRXXMLElement& e, uint32_t i, const QRXString& member, short& rc);
QRX_EXPORT short setText(QRXXMLElement& e, uint32_t i, QRXString& member, const QRXString& v,
                         bool required);
// A key; targets != 0 also records the key as a reference (an element whose
// key names another element, as a mining field names its data field).
QRX_EXPORT short setKey(QRXXMLReferableElem& e, uint32_t i, QRXString& member, const QRXString& v,
                        bool required, uint32_t targets, RefHandle* handle);
QRX_EXPORT void resetKey(QRXXMLReferableElem& e, uint32_t i, bool required, RefHandle* handle);
QRX_EXPORT short setRef(QRXXMLElement& e, uint32_t i, QRXString& member, const QRXString& v,
                        bool required, uint32_t targets, RefHandle& handle);
QRX_EXPORT void resetRef(QRXXMLElement& e, uint32_t i, bool required, RefHandle& handle);
// The parse sets attributes as the setters above do, taking the reader's
// UTF-16 value, which is converted and escaped in one pass.
QRX_EXPORT void readText(QRXXMLElement& e, uint32_t i, QRXString& member, const XMLCh* value,
                         bool required);
QRX_EXPORT void readKey(QRXXMLReferableElem& e, uint32_t i, QRXString& member, const XMLCh* value,
                        bool required, uint32_t targets, RefHandle* handle);
QRX_EXPORT void readRef(QRXXMLElement& e, uint32_t i, QRXString& member, const XMLCh* value,
                        bool required, uint32_t targets, RefHandle& handle);
// Registrations of a copy or of a reset element (tracking on only).
QRX_EXPORT void registerKey(QRXXMLReferableElem& e, uint32_t i, const QRXString& member);
QRX_EXPORT void recordRef(QRXXMLElement& e, uint32_t i, const QRXString& member, uint32_t targets,
                          RefHandle& handle);
QRX_EXPORT void dropRef(QRXXMLElement& e, RefHandle& handle);

// A text content held by pointer (null: absent).
QRX_EXPORT QRXString getContent(const std::unique_ptr<QRXString>& content, short& rc);
QRX_EXPORT void setContent(std::unique_ptr<QRXString>& content, const QRXString& v);
QRX_EXPORT void appendContent(std::unique_ptr<QRXString>& content, const XMLCh* text,
                              unsigned int length);

// --- identity ---------------------------------------------------------------

// The tag table of a vocabulary: names[0] is the base's "XML_element".
struct QRX_EXPORT TagTable {
  const char* const* names;
  uint32_t count;  // ids 0 .. count-1
  QRXString tagOf(uint32_t id) const;
  uint32_t idOf(const QRXString& tag) const;
};

// --- parsing ----------------------------------------------------------------

// 1 when the qualified name equals the UTF-16 constant of n units. The
// generated readers name n as a constant: the compiler compares the units
// a word at a time.
inline int nameIs(const XMLCh* name, unsigned int length, const XMLCh* constant, unsigned int n) {
  return length == n && std::memcmp(name, constant, n * sizeof(XMLCh)) == 0;
}
// The value of an attribute in the thread's default code page.
QRX_EXPORT QRXString attributeText(const XMLCh* value);
// Number conversions of attribute values: 0 when the text is not a number
// of the kind (the caller leaves the attribute absent and records it).
QRX_EXPORT int parseUnsigned(const XMLCh* text, uint32_t& value);
QRX_EXPORT int parseSigned(const XMLCh* text, int32_t& value);
QRX_EXPORT int parseReal(const XMLCh* text, double& value);
QRX_EXPORT int parseReal(const QRXString& text, double& value);
// An unsigned number also written as a real of integral value ("150.0",
// "1.5e2"); a fraction is no such number.
QRX_EXPORT int parseIntegral(const XMLCh* text, uint32_t& value);
// A value that is no number: the attribute stays absent, the element
// records an attribute fault.
QRX_EXPORT void badNumber(const QRXXMLElement& e);
// Lenient readings ("numbers=lenient"): the leading number of the text, 0
// when it begins with none. Reals as the neutral real reader takes them (a
// result that is not finite counts as no number); whole numbers as the
// leading signed 32-bit number (the run-time library's atoi), taken as
// unsigned for the unsigned form.
QRX_EXPORT double leadingReal(const XMLCh* text);
QRX_EXPORT int32_t leadingSigned(const XMLCh* text);
inline uint32_t leadingUnsigned(const XMLCh* text) {
  return static_cast<uint32_t>(leadingSigned(text));
}

}  // namespace qrxg

#endif
