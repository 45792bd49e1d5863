// Content helpers of the generated element classes: the readers that hold
// array, matrix and row content, the text of Array entries and MatCell
// values, writing and the compliance check.
//
// Text content is held escaped and written as held, without quotes, so it
// reads back unchanged. Array entries are written quoted (a backslash before
// each inner double quote) and XML-escaped, which the word splitting of the
// reader undoes.
//
// Thread safety: as the tree.
#ifndef QRX_G_CONTENT_H
#define QRX_G_CONTENT_H

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "QRXArray.h"
#include "QRXDRow.h"
#include "QRXDSAXMatrix.h"
#include "QRXGRuntime.h"
#include "QRXSAXArray.h"
#include "QRXString.h"
#include "QRXUXMLostream.h"
#include "QRXXMLElement.h"
#include "qrxexport.h"

// The columns of one inline-table row: each element inside the row is one
// column, its text the column's value. The row's own tag is no column; a
// column element nested in another ends the row's validity.
class QRX_EXPORT QRXGRowRecorder {
 public:
  QRXGRowRecorder() : mvOpen(-1), mvValid(1) {}
  void startColumn(const XMLCh* name, unsigned int length);
  void characters(const XMLCh* text, unsigned int length);
  // The pairs inside one "row" element.
  short buildXML(QRXUXMLostream& out) const;
  int compliesToDTD() const { return mvValid; }
  const QRXDRow& getRow() const { return mvRow; }
  // Adds or replaces a column (a caller building a row).
  void setColumn(const QRXString& name, const QRXString& value);

 private:
  QRXDRow mvRow;
  std::vector<QRXString> mvNames;  // in column order, as mvRow holds them
  int32_t mvOpen;                  // the column receiving text, -1 none
  QRXString mvOpenText;
  int mvValid;
};

namespace qrxg {

// --- the reader classes ---------------------------------------------------------

// The start tag of an element whose content a reader takes: the subtree is
// handed to the element (pass-through), and each start tag to the reader.
void startReader(QRXXMLElement& e, const XMLCh* name, unsigned int length, const XMLCh* ownTag,
                 unsigned int ownLength);
template <class R>
void forwardStart(QRXXMLElement& e, R& reader, const XMLCh* name, unsigned int length,
                  const XERCES_CPP_NAMESPACE::Attributes& attributes, const XMLCh* ownTag,
                  unsigned int ownLength, int) {
  startReader(e, name, length, ownTag, ownLength);
  reader.startElement(nullptr, nullptr, name, attributes);
}
template <>
void forwardStart(QRXXMLElement& e, QRXGRowRecorder& reader, const XMLCh* name,
                  unsigned int length, const XERCES_CPP_NAMESPACE::Attributes& attributes,
                  const XMLCh* ownTag, unsigned int ownLength, int);

template <class R>
void forwardCharacters(R& reader, const XMLCh* text, unsigned int length) {
  reader.characters(text, length);
}

template <class R>
short writeReader(const QRXXMLElement& e, QRXUXMLostream& out, const R& reader) {
  if (e.isHidden(e.getFlags().getElementTypeID())) return 1;
  return reader.buildXML(out);
}

// --- Array entries and MatCell values -------------------------------------------

// Entry i unescaped, or the empty text with a miss.
QRXString getEntry(const std::vector<QRXString>& entries, uint32_t i, short& rc);
QRXArray<QRXString> getEntries(const std::vector<QRXString>& entries);
void setEntries(std::vector<QRXString>& entries, const QRXArray<QRXString>& texts);
// Appends the words of the text, each held escaped.
void appendWords(std::vector<QRXString>& entries, const XMLCh* text, unsigned int length);
void writeWords(QRXUXMLostream& out, const std::vector<QRXString>& entries);
void readCellValue(QRXXMLElement& e, std::unique_ptr<double>& value, int& failed, const XMLCh* text,
                   unsigned int length);

// --- writing --------------------------------------------------------------------

inline void writeText(QRXUXMLostream& out, const char* name, const QRXString& held) {
  out.writeAttr(name, held.c_str(), 0);
}
inline void writeText(QRXUXMLostream& out, const char* name, const char* enumText) {
  out.writeAttr(name, enumText, 1);
}
inline void writeNumber(QRXUXMLostream& out, const char* name, uint32_t v) { out.writeAttr(name, v); }
inline void writeNumber(QRXUXMLostream& out, const char* name, int32_t v) { out.writeAttr(name, v); }
inline void writeNumber(QRXUXMLostream& out, const char* name, double v) { out.writeAttr(name, v); }
inline void writeContentText(QRXUXMLostream& out, const QRXString& held) {
  out.writePCDATA(held.c_str(), 0);
}
// The string form of buildXML: the element written with that indentation.
short buildString(const QRXXMLElement& e, QRXString& out, int32_t step);

// --- compliance -----------------------------------------------------------------

// The verdict cache and the hidden rule around a class's own check.
template <class F>
int complies(const QRXXMLElement& e, F check) {
  const QRXXMLFlagMgr& f = e.getFlags();
  if (f.complianceChecked()) return f.getErrorCode() == QRXXMLFlagMgr::complies;
  if (e.isHidden(f.getElementTypeID())) return f.getErrorCode() == QRXXMLFlagMgr::complies;
  return check();
}

void analyse(const QRXXMLElement& e, QRXXMLFlagMgr::QRXXMLParseError& code,
             uint32_t& firstErroneous, uint32_t& firstUnknown);

inline int countTrue(std::initializer_list<bool> alternatives) {
  int n = 0;
  for (bool b : alternatives) n += b ? 1 : 0;
  return n;
}

// Records the outcome of one element's check.
class Check {
 public:
  explicit Check(const QRXXMLElement& e) : mvFlags(e.getFlags()) {}
  int content() const { return fail(QRXXMLFlagMgr::contentModelViolated, own()); }
  int missing() const { return fail(QRXXMLFlagMgr::requiredAttributeMissing, own()); }
  int value() const { return fail(QRXXMLFlagMgr::attributeValueViolated, own()); }
  template <class T>
  bool child(const T& c) const {
    if (c.compliesToDTD()) return true;
    const QRXXMLFlagMgr& cf = c.getFlags();
    fail(cf.getErrorCode(), cf.getFirstErroneousElemID());
    return false;
  }
  template <class L>
  bool children(const L& list) const {
    for (const auto& c : list) {
      if (!child(c)) return false;
    }
    return true;
  }
  int passed() const {
    mvFlags.setDTDCompliance(QRXXMLFlagMgr::complies, 0);
    return 1;
  }

 private:
  uint32_t own() const { return mvFlags.getElementTypeID(); }
  int fail(QRXXMLFlagMgr::QRXXMLParseError code, uint32_t id) const {
    mvFlags.setDTDCompliance(code, id);
    return 0;
  }
  const QRXXMLFlagMgr& mvFlags;
};

}  // namespace qrxg

#endif
