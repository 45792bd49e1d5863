#include "QRXKeptElements.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

const size_t kTextBlock = 1 << 16;
const size_t kPointerBlock = 1 << 12;
const size_t kSharedBlank = 256;

size_t unitCount(const XMLCh* s) {
  size_t n = 0;
  while (s[n] != 0) ++n;
  return n;
}

bool equalsAscii(const XMLCh* units, const char* ascii) {
  size_t i = 0;
  for (; ascii[i] != 0; ++i) {
    if (units[i] != static_cast<unsigned char>(ascii[i])) return false;
  }
  return units[i] == 0;
}

}  // namespace

const XMLCh* QRXKeptElement::find(const char* attribute) const {
  for (uint32_t i = 0; i < attributeCount; ++i) {
    if (equalsAscii(attributes[2 * i], attribute)) return attributes[2 * i + 1];
  }
  return nullptr;
}

bool QRXKeptElement::named(const char* tag) const { return equalsAscii(name, tag); }

const XMLCh* QRXKeptElements::heldName(const XMLCh* name) const {
  for (const std::u16string& held : mvNames) {
    if (held == name) return held.c_str();
  }
  return nullptr;
}

const QRXKeptElement* QRXKeptElements::firstBelow(const xercesc::DOMNode* parent) const {
  for (const Root& r : mvRoots) {
    if (r.parent == parent) return r.element;
  }
  return nullptr;
}

const XMLCh* QRXKeptElements::copy(const XMLCh* s, size_t n) {
  if (n + 1 > mvTextLeft) {
    const size_t size = std::max(kTextBlock, n + 1);
    mvTextBlocks.emplace_back(new XMLCh[size]);
    XMLCh* block = mvTextBlocks.back().get();
    if (size > kTextBlock) {
      // A text of its own: the open block stays in use.
      std::copy(s, s + n, block);
      block[n] = 0;
      return block;
    }
    mvTextFree = block;
    mvTextLeft = size;
  }
  XMLCh* out = mvTextFree;
  std::copy(s, s + n, out);
  out[n] = 0;
  mvTextFree += n + 1;
  mvTextLeft -= n + 1;
  return out;
}

const XMLCh** QRXKeptElements::pointers(size_t n) {
  if (n > mvPointerLeft) {
    const size_t size = std::max(kPointerBlock, n);
    mvPointerBlocks.emplace_back(new const XMLCh*[size]);
    if (size > kPointerBlock) return mvPointerBlocks.back().get();
    mvPointerFree = mvPointerBlocks.back().get();
    mvPointerLeft = size;
  }
  const XMLCh** out = mvPointerFree;
  mvPointerFree += n;
  mvPointerLeft -= n;
  return out;
}

const std::u16string& QRXKeptElements::internName(const XMLCh* s) {
  size_t n = 0;
  size_t hash = 0;
  for (; s[n] != 0; ++n) hash = hash * 31 + s[n];
  const auto same = [&](const std::u16string& name) {
    return name.size() == n && std::equal(s, s + n, name.data());
  };
  // A slot per name; names that share a slot are found by a search.
  const std::u16string*& slot = mvNameSlots[hash % kNameSlots];
  if (slot != nullptr && same(*slot)) return *slot;
  for (const std::u16string& name : mvNames) {
    if (same(name)) return name;
  }
  mvNames.emplace_back(s, n);
  if (slot == nullptr) slot = &mvNames.back();
  return mvNames.back();
}

const XMLCh* QRXKeptElements::intern(const XMLCh* s) { return internName(s).c_str(); }

QRXKeptElements::Shape& QRXKeptElements::shapeOf(const XMLCh* name) {
  // The parser keeps an element's name under one pointer for the whole parse.
  Shape*& cached = mvShapeSlots[(reinterpret_cast<uintptr_t>(name) >> 4) % kShapeSlots];
  if (cached != nullptr && cached->key == name) return *cached;
  const XMLCh* held = intern(name);
  for (Shape& shape : mvShapes) {
    if (shape.name == held) {
      shape.key = name;
      cached = &shape;
      return shape;
    }
  }
  mvShapes.push_back(Shape{name, held, {}});
  cached = &mvShapes.back();
  return *cached;
}

QRXKeptElement* QRXKeptElements::add(const XMLCh* name, const xercesc::RefVectorOf<xercesc::XMLAttr>& attrs,
                                     XMLSize_t count, QRXKeptElement* parent) {
  closeText();
  mvElements.emplace_back();
  QRXKeptElement* e = &mvElements.back();
  Shape& shape = shapeOf(name);
  e->name = shape.name;
  e->parent = parent;
  e->attributeCount = static_cast<uint32_t>(count);
  if (count > 0) {
    const XMLCh** pairs = pointers(2 * count);
    if (shape.attributes.size() < count) shape.attributes.resize(count, nullptr);
    for (XMLSize_t i = 0; i < count; ++i) {
      const xercesc::XMLAttr* a = attrs.elementAt(i);
      // Elements of one name mostly give their attributes in one order.
      const XMLCh* q = a->getQName();
      const std::u16string*& known = shape.attributes[i];
      if (known == nullptr || std::char_traits<XMLCh>::compare(q, known->data(), known->size()) != 0 ||
          q[known->size()] != 0) {
        known = &internName(q);
      }
      pairs[2 * i] = known->c_str();
      const XMLCh* value = a->getValue();
      pairs[2 * i + 1] = copy(value, unitCount(value));
    }
    e->attributes = pairs;
  }
  mvOpen = e;
  mvLastChild.push_back(nullptr);
  return e;
}

void QRXKeptElements::startRoot(const XMLCh* name, const xercesc::RefVectorOf<xercesc::XMLAttr>& attrs,
                                XMLSize_t count, const xercesc::DOMNode* parent,
                                const xercesc::DOMNode* after) {
  mvLastChild.clear();
  const QRXKeptElement* root = add(name, attrs, count, nullptr);
  mvRoots.push_back(Root{root, parent, after});
}

void QRXKeptElements::start(const XMLCh* name, const xercesc::RefVectorOf<xercesc::XMLAttr>& attrs,
                            XMLSize_t count) {
  QRXKeptElement* parent = mvOpen;
  parent->hasChildNodes = true;  // an element first: no value
  const size_t slot = mvLastChild.size() - 1;
  QRXKeptElement* e = add(name, attrs, count, parent);
  QRXKeptElement*& previous = mvLastChild[slot];
  if (previous == nullptr) {
    parent->firstChild = e;
  } else {
    previous->nextSibling = e;
  }
  previous = e;
}

void QRXKeptElements::end() {
  closeText();
  mvLastChild.pop_back();
  mvOpen = const_cast<QRXKeptElement*>(mvOpen->parent);
}

void QRXKeptElements::text(const XMLCh* chars, XMLSize_t length) {
  if (mvTextOwner == mvOpen) {
    mvText.append(chars, length);
    return;
  }
  if (mvOpen->hasChildNodes) return;  // only the first child's value is kept
  mvOpen->hasChildNodes = true;
  mvTextOwner = mvOpen;
  mvText.assign(chars, length);
}

void QRXKeptElements::node(const XMLCh* value, XMLSize_t length) {
  closeText();
  if (mvOpen->hasChildNodes) return;
  mvOpen->hasChildNodes = true;
  mvOpen->firstValue = copy(value, length);
}

void QRXKeptElements::closeText() {
  if (mvTextOwner == nullptr) return;
  // The indentation before an element's first child repeats with its depth.
  const bool blank = mvText.size() <= kSharedBlank &&
                     std::all_of(mvText.begin(), mvText.end(), [](XMLCh c) { return c == ' ' || c == '\n' || c == '\t'; });
  mvTextOwner->firstValue = blank ? intern(mvText.c_str()) : copy(mvText.data(), mvText.size());
  mvTextOwner = nullptr;
}
