#include "QRXDTreeDOM.h"

#include <cstring>
#include <xercesc/util/XMLString.hpp>

#include "QRXDOMDocument.h"
#include "QRXDTreeFeature.h"

using xercesc::DOMElement;
using xercesc::DOMNode;
using xercesc::XMLString;

namespace {

// ASCII names only: tag and attribute names of PMML, short enough to stay
// on the stack (they are looked up for every node of a tree).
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

bool isElement(const DOMNode* node) {
  return node != nullptr && node->getNodeType() == DOMNode::ELEMENT_NODE;
}

}  // namespace

DOMNode* getFirstElementChildNamed(const XMLCh* tagName, const DOMNode* node, DOMNode*& out) {
  out = nullptr;
  if (!isElement(node)) return nullptr;
  for (DOMNode* child = node->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
    if (isElement(child) && XMLString::equals(child->getNodeName(), tagName)) {
      out = child;
      break;
    }
  }
  return out;
}

DOMNode* getFirstElementChildNamed(const char* tagName, const DOMNode* node, DOMNode*& out) {
  return getFirstElementChildNamed(NameUnits(tagName).c_str(), node, out);
}

DOMNode* getFirstElementChild(const DOMNode* node, DOMNode*& out) {
  if (!isElement(node)) {
    out = nullptr;
    return nullptr;
  }
  return getFirstElementChildNamed(node->getNodeName(), node, out);
}

DOMNode* getNextElementSibling(const DOMNode* node, DOMNode*& out) {
  out = nullptr;
  if (!isElement(node)) return nullptr;
  const XMLCh* name = node->getNodeName();
  for (DOMNode* next = node->getNextSibling(); next != nullptr; next = next->getNextSibling()) {
    if (isElement(next) && XMLString::equals(next->getNodeName(), name)) {
      out = next;
      break;
    }
  }
  return out;
}

const XMLCh* getElementAttribute(const DOMNode* node, const XMLCh* name) {
  if (!isElement(node)) return nullptr;
  return static_cast<const DOMElement*>(node)->getAttribute(name);
}

const XMLCh* getElementAttribute(const DOMNode* node, const char* name) {
  return getElementAttribute(node, NameUnits(name).c_str());
}

QRXString getElementAttributeText(const QRXDOMDocument& document, const DOMNode* node,
                                  const char* name) {
  return attributeText(document, getElementAttribute(node, name));
}

QRXString attributeText(const QRXDOMDocument& document, const XMLCh* value) {
  if (value == nullptr || *value == 0) return QRXString();
  return document.DOMStringToQRXString(value);
}

std::vector<std::vector<const DOMNode*>> elementsByTagNames(const QRXDOMDocument& document,
                                                          std::initializer_list<const char*> tagNames) {
  std::vector<std::vector<const DOMNode*>> found(tagNames.size());
  std::vector<DOMString> names;
  for (const char* tag : tagNames) names.emplace_back(NameUnits(tag).c_str());
  const DOMNode* root = document.getDOMDocument();
  if (root == nullptr) return found;
  // Pre-order over every node below the document, as a node list walks it.
  const DOMNode* n = root->getFirstChild();
  while (n != nullptr) {
    if (n->getNodeType() == DOMNode::ELEMENT_NODE) {
      const XMLCh* name = n->getNodeName();
      for (size_t k = 0; k < names.size(); ++k) {
        if (XMLString::equals(name, names[k].c_str())) found[k].push_back(n);
      }
    }
    if (const DOMNode* child = n->getFirstChild()) {
      n = child;
      continue;
    }
    while (n != nullptr && n != root) {
      if (const DOMNode* next = n->getNextSibling()) {
        n = next;
        break;
      }
      n = n->getParentNode();
    }
    if (n == root) break;
  }
  return found;
}

IString DOMStringToIString(const XMLCh* s, const QRXDOMDocument& document) {
  if (s == nullptr) return IString();
  return IString(document.DOMStringToQRXString(s));
}

DOMString IStringToDOMString(const IString& s, const QRXDOMDocument& document) {
  const XMLCh* units = document.QRXStringToDOMString(s.asQRXString());
  return units != nullptr ? DOMString(units) : DOMString();
}

short findFeature(const QRXDTreeArray<QRXDTreeFeature*>* features, const IString& name,
                  int32_t& position) {
  position = -1;
  if (features == nullptr) return -2;
  for (int32_t i = 0; i < features->actSize(); ++i) {
    const QRXDTreeFeature* feature = (*features)[i];
    if (feature != nullptr && feature->name() == name) {
      position = i;
      return 0;
    }
  }
  return -2;
}

namespace {

// In the order of comparison; a constant table, made before any call.
const struct {
  const char16_t* text;
  RelationType type;
} cvRelations[] = {
    {u"equal", QRX_REL_EQUAL},
    {u"lessThan", QRX_REL_LESS_THAN},
    {u"lessOrEqual", QRX_REL_LESS_OR_EQUAL},
    {u"greaterThan", QRX_REL_GREATER_THAN},
    {u"greaterOrEqual", QRX_REL_GREATER_OR_EQUAL},
    {u"notEqual", QRX_REL_NOT_EQUAL},
    {u"isMissing", QRX_REL_IS_MISSING},
    {u"isNotMissing", QRX_REL_IS_NOT_MISSING},
};

}  // namespace

RelationType relMapping(const XMLCh* op) {
  if (op == nullptr) return QRX_REL_OTHER;
  for (const auto& relation : cvRelations) {
    if (XMLString::equals(op, relation.text)) return relation.type;
  }
  return QRX_REL_OTHER;
}

RelationType relMapping(const char* op) {
  if (op == nullptr) return QRX_REL_OTHER;
  return relMapping(NameUnits(op).c_str());
}

FeatureDOMList::FeatureDOMList(const DOMString& fillName, int32_t capacity)
    : mvHasLastName(false), mvLastIndex(-1),
      mvNames(new QRXDTreeArray<DOMString>(fillName, capacity)),
      mvFields(new QRXDTreeArray<const QRXField*>(nullptr, capacity)),
      mvValueLists(new QRXDTreeArray<const QRXArray<char*>*>(nullptr, capacity)),
      mvLastInserted(-1) {}

FeatureDOMList::~FeatureDOMList() {
  for (int32_t i = 0; i < mvValueLists->actSize(); ++i) {
    const QRXArray<char*>* values = (*mvValueLists)[i];
    if (values == nullptr) continue;
    for (int32_t k = 0; k < values->numberOfElements(); ++k) delete[] (*values)[k];
    delete values;
  }
  delete mvNames;
  delete mvFields;
  delete mvValueLists;
}

void FeatureDOMList::insert(const DOMString& name) {
  mvLastName = name;
  mvHasLastName = true;
  mvLastIndex = mvNames->actSize();
  mvLastInserted = mvLastIndex;
  mvNames->insert(name);
  mvFields->insert(nullptr);
  mvValueLists->insert(nullptr);
}

short FeatureDOMList::insert(const QRXField* field) {
  if (mvLastInserted >= 0) (*mvFields)[mvLastInserted] = field;
  return 0;
}

short FeatureDOMList::insert(const QRXArray<char*>* values) {
  if (mvLastInserted < 0) {
    // No name to hold it: the list is still owned, so free it now.
    if (values != nullptr) {
      for (int32_t k = 0; k < values->numberOfElements(); ++k) delete[] (*values)[k];
      delete values;
    }
    return 0;
  }
  const QRXArray<char*>* old = (*mvValueLists)[mvLastInserted];
  if (old != nullptr && old != values) {
    for (int32_t k = 0; k < old->numberOfElements(); ++k) delete[] (*old)[k];
    delete old;
  }
  (*mvValueLists)[mvLastInserted] = values;
  return 0;
}

int32_t FeatureDOMList::getIndex(const DOMString& name) {
  if (mvHasLastName && name == mvLastName) return mvLastIndex;
  for (int32_t i = 0; i < mvNames->actSize(); ++i) {
    if ((*mvNames)[i] == name) {
      mvLastName = name;
      mvHasLastName = true;
      mvLastIndex = i;
      return i;
    }
  }
  return -1;
}

const QRXField* FeatureDOMList::getField(int32_t position) const {
  if (position < 0 || position >= mvFields->actSize()) return nullptr;
  return (*mvFields)[position];
}

const QRXArray<char*>* FeatureDOMList::getFieldValues(int32_t position) const {
  if (position < 0 || position >= mvValueLists->actSize()) return nullptr;
  return (*mvValueLists)[position];
}
