// The DOM navigation of the decision-tree readers, the feature lookup by
// name, the mapping of PMML comparison operators, and FeatureDOMList, the
// feature names of another producer's tree as parser strings with the field
// and category texts of each categorical feature.
//
// Node pointers point into the document's tree and stay valid while the
// document lives; parser strings returned by getElementAttribute belong to
// the element. A tree of another producer keeps predicate elements in its
// read nodes until the scoring kernel compiles them, so its document must
// live until then.
//
// Ownership: a FeatureDOMList owns its arrays and the value lists given to
// it (with their texts); the fields stay the record source's.
//
// Thread safety: relMapping is safe from any thread; the rest is used by one
// thread at a time.
#ifndef QRX_DTREE_DOM_H
#define QRX_DTREE_DOM_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>
#include <xercesc/dom/DOM.hpp>

#include "IString.h"
#include "QRXArray.h"
#include "QRXDTreeArray.h"
#include "qrxexport.h"

class QRXDOMDocument;
class QRXDTreeFeature;
struct QRXKeptElement;
class QRXKeptElements;
class QRXField;

// A parser string held by value.
typedef std::u16string DOMString;

// An ASCII name (a tag or attribute name of PMML) as UTF-16 text, on the
// stack when short: names are looked up for every node of a tree.
// A parser string equals an ASCII name, unit by unit: no converted copy
// of the name is made to compare it.
inline bool equalsAscii(const XMLCh* name, const char* ascii) {
  while (*ascii != '\0' && *name == static_cast<unsigned char>(*ascii)) {
    ++name;
    ++ascii;
  }
  return *ascii == '\0' && *name == 0;
}

class NameUnits {
 public:
  explicit NameUnits(const char* text) {
    const size_t n = std::strlen(text);
    if (n < kShort) {
      for (size_t i = 0; i <= n; ++i) mvShort[i] = static_cast<unsigned char>(text[i]);
      mvUnits = mvShort;
    } else {
      for (size_t i = 0; i < n; ++i) mvLong.push_back(static_cast<unsigned char>(text[i]));
      mvUnits = mvLong.c_str();
    }
  }
  NameUnits(const NameUnits&) = delete;
  NameUnits& operator=(const NameUnits&) = delete;
  const XMLCh* c_str() const { return mvUnits; }

 private:
  static const size_t kShort = 48;
  XMLCh mvShort[kShort];
  DOMString mvLong;
  const XMLCh* mvUnits;
};

enum RelationType : int32_t {
  QRX_REL_EQUAL = 0,
  QRX_REL_NOT_EQUAL = 1,
  QRX_REL_LESS_THAN = 2,
  QRX_REL_LESS_OR_EQUAL = 3,
  QRX_REL_GREATER_THAN = 4,
  QRX_REL_GREATER_OR_EQUAL = 5,
  QRX_REL_IS_MISSING = 6,
  QRX_REL_IS_NOT_MISSING = 7,
  QRX_REL_OTHER = 8
};

// The first child element with exactly that tag name, or null (also for a
// node that is not an element); the result is also stored in out.
QRX_EXPORT xercesc::DOMNode* getFirstElementChildNamed(const XMLCh* tagName,
                                                       const xercesc::DOMNode* node,
                                                       xercesc::DOMNode*& out);
QRX_EXPORT xercesc::DOMNode* getFirstElementChildNamed(const char* tagName,
                                                       const xercesc::DOMNode* node,
                                                       xercesc::DOMNode*& out);
// The first child element with the node's own tag name (a Node's first
// child Node).
QRX_EXPORT xercesc::DOMNode* getFirstElementChild(const xercesc::DOMNode* node,
                                                  xercesc::DOMNode*& out);
// The next following sibling element with the node's tag name, or null.
QRX_EXPORT xercesc::DOMNode* getNextElementSibling(const xercesc::DOMNode* node,
                                                   xercesc::DOMNode*& out);
// The attribute's value ("" when the element lacks it); null for a node that
// is not an element.
QRX_EXPORT const XMLCh* getElementAttribute(const xercesc::DOMNode* node, const XMLCh* name);
QRX_EXPORT const XMLCh* getElementAttribute(const xercesc::DOMNode* node, const char* name);
// The attribute through the document's converter; empty for a non-element.
QRX_EXPORT QRXString getElementAttributeText(const QRXDOMDocument& document,
                                             const xercesc::DOMNode* node, const char* name);
// The same for a value already looked up (null or empty: the empty text).
QRX_EXPORT QRXString attributeText(const QRXDOMDocument& document, const XMLCh* value);

// An attribute value as attributeText gives it, without a string object
// when the value is short ASCII and the converter keeps ASCII as it is: the
// reading of a large tree takes several values of every node.
class QRX_EXPORT AttributeText {
 public:
  AttributeText(const QRXDOMDocument& document, const XMLCh* value);
  AttributeText(const AttributeText&) = delete;
  AttributeText& operator=(const AttributeText&) = delete;
  const char* c_str() const { return mvShort ? mvBytes : mvLong->c_str(); }
  bool empty() const { return mvShort ? mvBytes[0] == '\0' : mvLong->empty(); }
  size_t length() const { return mvShort ? std::strlen(mvBytes) : mvLong->length(); }
  bool operator==(const char* text) const {
    return mvShort ? std::strcmp(mvBytes, text) == 0 : qrxEqualsText(*mvLong, text);
  }
  bool operator!=(const char* text) const { return !(*this == text); }
  double asRealC(int& ok) const;

 private:
  bool mvShort;
  char mvBytes[64];
  std::optional<QRXString> mvLong;  // made only for a value that is not short
};

// An element of a tree being read: a DOM node, or an element the parse
// kept out of the DOM (QRXKeptElements). Both read alike; a null or
// non-element DOM node reads as no element.
class QRX_EXPORT TreeElement {
 public:
  TreeElement() = default;
  TreeElement(std::nullptr_t) {}  // NOLINT: no element
  TreeElement(const xercesc::DOMNode* node) : mvDom(node) {}  // NOLINT: either kind stands for an element
  TreeElement(const QRXKeptElement* element) : mvKept(element) {}  // NOLINT

  bool isElement() const;
  explicit operator bool() const { return mvDom != nullptr || mvKept != nullptr; }
  const xercesc::DOMNode* dom() const { return mvDom; }
  const QRXKeptElement* kept() const { return mvKept; }
  bool named(const char* tag) const;
  // The tag name; null for no element.
  const XMLCh* name() const;
  // The first child element of that name; the first child element with
  // this element's own name; the next sibling element with its name; the
  // first child element and the next sibling element of any name.
  TreeElement firstChildNamed(const char* tag) const;
  TreeElement firstChildSameName() const;
  TreeElement nextSameName() const;
  TreeElement firstElement() const;
  TreeElement nextElement() const;
  // The attribute's value ("" without one); null for no element.
  const XMLCh* attribute(const char* name) const;
  // The same, but null without one: an empty value is there.
  const XMLCh* attributeIfAny(const char* name) const;
  // attributeIfAny of each of count (ASCII) names into values, from one
  // pass over the element's attributes: a reader that takes several of an
  // element's attributes looks each of them up by name otherwise.
  void attributesIfAny(const char* const* names, size_t count, const XMLCh** values) const;
  QRXString attributeText(const QRXDOMDocument& document, const char* name) const;
  // The element's content as a PMML Array of strings (QRXDOMDocument::getContentArray).
  short contentArray(const QRXDOMDocument& document, QRXArray<QRXString>*& out) const;

 private:
  const xercesc::DOMNode* mvDom = nullptr;
  const QRXKeptElement* mvKept = nullptr;
};

// The elements of each of the tag names in the whole document, kept ones
// included, each list in document order, from one walk (a node list per
// name would walk it once per name, and once more for its length).
QRX_EXPORT std::vector<std::vector<TreeElement>> elementsByTagNames(const QRXDOMDocument& document,
                                                                   std::initializer_list<const char*> tagNames);

// The child elements of e in document order, kept ones included: those a
// parse kept below a DOM element stand where they were in the text.
QRX_EXPORT std::vector<TreeElement> treeChildren(const QRXDOMDocument& document, const TreeElement& e);
// The elements of the (ASCII) tag anywhere below e, "*" for any, in
// document order, kept ones included.
QRX_EXPORT std::vector<TreeElement> treeElementsBelow(const QRXDOMDocument& document, const TreeElement& e,
                                                      const char* tag);
// visit(context, element) for every element below e in the order of
// treeElementsBelow, without a list: a reader that looks for elements of
// several names in a small subtree walks it once.
QRX_EXPORT void visitElementsBelow(const QRXDOMDocument& document, const TreeElement& e,
                                   void (*visit)(void* context, const TreeElement& element), void* context);

// Whether the DataFields and MiningFields kept read as in the DOM: no
// ModelStats among the kept elements, which the dictionary's reader looks
// for in the DOM alone (true for no kept elements).
QRX_EXPORT bool keptFieldsReadAlike(const QRXKeptElements* kept);

QRX_EXPORT IString DOMStringToIString(const XMLCh* s, const QRXDOMDocument& document);
QRX_EXPORT DOMString IStringToDOMString(const IString& s, const QRXDOMDocument& document);

// The first feature of that exact name: position stored, 0; else -1, -2.
QRX_EXPORT short findFeature(const QRXDTreeArray<QRXDTreeFeature*>* features, const IString& name,
                             int32_t& position);

QRX_EXPORT RelationType relMapping(const XMLCh* op);
QRX_EXPORT RelationType relMapping(const char* op);

class QRX_EXPORT FeatureDOMList {
 public:
  FeatureDOMList(const DOMString& fillName, int32_t capacity);
  FeatureDOMList(const FeatureDOMList&) = delete;
  FeatureDOMList& operator=(const FeatureDOMList&) = delete;
  ~FeatureDOMList();

  // Appends a name; it becomes the remembered name.
  void insert(const DOMString& name);
  // The field or value list of the last inserted name (the list is owned
  // from then on). 0.
  short insert(const QRXField* field);
  short insert(const QRXArray<char*>* values);
  // Position of the name, or -1 (the remembered pair stays then).
  int32_t getIndex(const DOMString& name) { return indexOf(name); }
  // The same without a string object: a reader asks it for every split.
  int32_t getIndex(const XMLCh* name) { return indexOf(name != nullptr ? name : u""); }
  const QRXField* getField(int32_t position) const;
  const QRXArray<char*>* getFieldValues(int32_t position) const;
  int32_t size() const { return mvNames->actSize(); }
  const DOMString& name(int32_t position) const { return (*mvNames)[position]; }

 private:
  int32_t indexOf(std::u16string_view name);

  DOMString mvLastName;
  bool mvHasLastName;
  int32_t mvLastIndex;
  std::unique_ptr<QRXDTreeArray<DOMString>> mvNames;
  std::unique_ptr<QRXDTreeArray<const QRXField*>> mvFields;
  std::unique_ptr<QRXDTreeArray<const QRXArray<char*>*>> mvValueLists;
  int32_t mvLastInserted;
  // The first position of each name, so that a tree of many splits over
  // many fields finds each split's field in a step.
  std::unordered_map<DOMString, int32_t> mvPositions;
};

#endif
