// A small hand-written vocabulary for the element framework's tests and fuzz
// target. One class, TestElement, plays every element; its id selects the tag,
// the known children and attributes. It follows the start-tag protocol of the
// generated classes:
//   Doc (1): root; children DataField*, DerivedField*, ResultField*,
//            FieldRef*, Note (once), Blob*; attribute "version"
//   DataField (14), DerivedField (32), ResultField (37): keyed by "name";
//            child Note (once)
//   FieldRef (20): refers by "field" to DataField, DerivedField or ResultField
//   Note (5): text only
//   Blob (6): hands its whole subtree to itself (external mode) and records
//            the start tags and the text it gets
#ifndef QRX_TEST_ELEMENT_VOCABULARY_H
#define QRX_TEST_ELEMENT_VOCABULARY_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <xercesc/sax2/Attributes.hpp>

#include "QRXParser.h"
#include "QRXString.h"
#include "QRXXMLElement.h"
#include "QRXXMLReferableElem.h"

namespace testvocab {

enum Id : uint32_t {
  kDoc = 1,
  kNote = 5,
  kBlob = 6,
  kDataField = 14,
  kFieldRef = 20,
  kDerivedField = 32,
  kResultField = 37
};

// The three admissible targets of FieldRef's "field", packed.
const uint32_t kFieldTargets = kDataField | (kDerivedField << 8) | (kResultField << 16);

struct TagEntry {
  uint32_t id;
  const char16_t* tag;
  const char* narrow;
};

inline const std::vector<TagEntry>& tags() {
  static const std::vector<TagEntry> table = {
      {kDoc, u"Doc", "Doc"},
      {kNote, u"Note", "Note"},
      {kBlob, u"Blob", "Blob"},
      {kDataField, u"DataField", "DataField"},
      {kFieldRef, u"FieldRef", "FieldRef"},
      {kDerivedField, u"DerivedField", "DerivedField"},
      {kResultField, u"ResultField", "ResultField"}};
  return table;
}

inline bool sameName(const XMLCh* name, unsigned int length, const char16_t* fixed) {
  return std::char_traits<char16_t>::length(fixed) == length &&
         std::char_traits<char16_t>::compare(name, fixed, length) == 0;
}

inline uint32_t idOfTag(const XMLCh* name, unsigned int length) {
  for (const TagEntry& e : tags())
    if (sameName(name, length, e.tag)) return e.id;
  return 0;
}

inline bool isKeyed(uint32_t id) {
  return id == kDataField || id == kDerivedField || id == kResultField;
}

// Children the class of parentId knows; "once" marks a child that may occur
// only once.
inline bool knowsChild(uint32_t parentId, uint32_t childId, bool& once) {
  once = childId == kNote;
  switch (parentId) {
    case kDoc:
      return childId == kDataField || childId == kDerivedField || childId == kResultField ||
             childId == kFieldRef || childId == kNote || childId == kBlob;
    case kDataField:
    case kDerivedField:
    case kResultField:
      return childId == kNote;
    default:
      return false;
  }
}

inline QRXString toText(const XMLCh* units) {
  return QRXString(QRXUTF16ptr(units));
}

class TestElement : public QRXXMLReferableElem {
 public:
  explicit TestElement(uint32_t id) : QRXXMLReferableElem(id) {}
  TestElement(uint32_t id, QRXXMLTreeInfrastructure* tree, QRXXMLElement* parent)
      : QRXXMLReferableElem(tree, parent, id) {}
  ~TestElement() override {
    removeReferableElement();
    removeReferringElement(reference);
  }

  QRXString getElementType() const override { return getElementTypeWithID(id()); }
  QRXString getElementTypeWithID(uint32_t wanted) const override {
    for (const TagEntry& e : tags())
      if (e.id == wanted) return QRXString(e.narrow);
    return QRXXMLElement::getElementTypeWithID(wanted);
  }
  uint32_t getElementIDForType(const QRXString& tag) const override {
    for (const TagEntry& e : tags())
      if (tag == e.narrow) return e.id;
    return 0;
  }

  void startElement(const XMLCh* name, unsigned int length,
                    const XERCES_CPP_NAMESPACE::Attributes& attributes) override {
    if (!getFlags().isRecursiveCall() && idOfTag(name, length) == id()) {
      getFlags().setRecursiveCall();
      readAttributes(attributes);
      if (id() == kBlob) parser().setExternalMode();
      return;
    }
    if (id() == kBlob) {
      passedTags.push_back(std::u16string(name, length));
      return;
    }
    const uint32_t childId = idOfTag(name, length);
    bool once = false;
    if (childId != 0 && knowsChild(id(), childId, once) && !isHidden(childId)) {
      if (once && child(childId) != nullptr) {
        getFlags().setDTDCompliance(QRXXMLFlagMgr::contentModelViolated, id());
        return;
      }
      QRXXMLTreeInfrastructure* tree = &openTreeInfrastructure();
      children.push_back(std::make_unique<TestElement>(childId, tree, this));
      TestElement* c = children.back().get();
      c->setTreeInfoAndParentElement(tree, this);
      parser().setEntryElement(*c);
      c->startElement(name, length, attributes);
      parser().push(c);
      return;
    }
    parser().startIgnoredContentCounter();
  }

  void characters(const XMLCh* units, unsigned int length) override {
    text.append(units, length);
    ++textCalls;
  }

  uint32_t id() const { return getFlags().getElementTypeID(); }
  TestElement* child(uint32_t childId, size_t nth = 0) const {
    for (const auto& c : children)
      if (c->id() == childId && nth-- == 0) return c.get();
    return nullptr;
  }
  // Sets the key as a generated key setter does.
  void setName(const QRXString& value) {
    removeReferableElement();
    key = convertToESCAPE(value);
    getFlags().setAttr0();
    addReferableElement(key);
  }
  void setField(const QRXString& value) {
    removeReferringElement(reference);
    key = convertToESCAPE(value);
    getFlags().setAttr0();
    reference = addReferringElement(kFieldTargets, key);
  }

  std::vector<std::unique_ptr<TestElement>> children;
  QRXString key;  // "name" or "field", stored escaped
  QRXString version;
  std::u16string text;
  int textCalls = 0;
  std::vector<std::u16string> passedTags;
  RefListIter reference = RefListIterNULL;

 private:
  void readAttributes(const XERCES_CPP_NAMESPACE::Attributes& attributes) {
    for (XMLSize_t i = 0; i < attributes.getLength(); ++i) {
      const XMLCh* name = attributes.getQName(i);
      const unsigned int n = static_cast<unsigned int>(std::char_traits<char16_t>::length(name));
      const QRXString value = toText(attributes.getValue(i));
      if (isKeyed(id()) && sameName(name, n, u"name")) {
        setName(value);
      } else if (id() == kFieldRef && sameName(name, n, u"field")) {
        setField(value);
      } else if (id() == kDoc && sameName(name, n, u"version")) {
        version = convertToESCAPE(value);
        getFlags().setAttr0();
      } else {
        getFlags().setElemWithUnknownContent();
      }
    }
  }
};

}  // namespace testvocab

#endif
