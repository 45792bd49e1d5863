#include "QRXKeptElements.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

const size_t kSharedBlank = 256;

inline XMLCh unitOf(XMLCh c) { return c; }
inline XMLCh unitOf(char c) { return static_cast<unsigned char>(c); }

// Whether s is the n units of held: one comparison a unit, and none past
// the first that differs (s may end before).
inline bool sameName(const XMLCh* s, const XMLCh* held, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (s[i] != held[i]) return false;
  }
  return s[n] == 0;
}

// An ASCII name hashes as its units do.
template <class C>
size_t nameHash(const C* s, size_t& n) {
  size_t hash = 0;
  for (n = 0; s[n] != 0; ++n) hash = hash * 31 + unitOf(s[n]);
  return hash;
}

bool equalsAscii(const XMLCh* units, const char* ascii) {
  size_t i = 0;
  for (; ascii[i] != 0; ++i) {
    if (units[i] != static_cast<unsigned char>(ascii[i])) return false;
  }
  return units[i] == 0;
}

// Apart from the comparing path, which a small document's elements take.
__attribute__((noinline)) const XMLCh* rememberedValue(const QRXKeptElement& e, const char* attribute) {
  return e.attributeCount == 0 ? nullptr : e.value(e.heldName(attribute));
}

__attribute__((noinline)) bool rememberedName(const QRXKeptElement& e, const char* tag) {
  return e.name == e.heldName(tag);
}

}  // namespace

const XMLCh* QRXKeptElement::find(const char* attribute) const {
  if (remembers) return rememberedValue(*this, attribute);
  for (uint32_t i = 0; i < attributeCount; ++i) {
    if (equalsAscii(attributes[2 * i], attribute)) return attributes[2 * i + 1];
  }
  return nullptr;
}

bool QRXKeptElement::named(const char* tag) const {
  return remembers ? rememberedName(*this, tag) : equalsAscii(name, tag);
}

template <class T>
T* QRXKeptElements::Blocks<T>::take(size_t n) {
  if (n > mvLeft) {
    if (n > mvLimit) {
      // A block of its own: the open block stays in use.
      mvBlocks.emplace_back(new T[n]);
      return mvBlocks.back().get();
    }
    while (mvNext < n) mvNext = std::min(2 * mvNext, mvLimit);
    mvBlocks.emplace_back(new T[mvNext]);
    mvFree = mvBlocks.back().get();
    mvLeft = mvNext;
    mvNext = std::min(2 * mvNext, mvLimit);
  }
  T* out = mvFree;
  mvFree += n;
  mvLeft -= n;
  return out;
}

template <class T>
inline T* QRXKeptElements::Blocks<T>::copyOf(const T* s) {
  // Into the open block as it is read, when it fits: a value is read once.
  for (size_t i = 0; i < mvLeft; ++i) {
    if ((mvFree[i] = s[i]) == 0) {
      T* out = mvFree;
      mvFree += i + 1;
      mvLeft -= i + 1;
      return out;
    }
  }
  return copyLong(s);
}

template <class T>
T* QRXKeptElements::Blocks<T>::copyLong(const T* s) {
  size_t n = mvLeft;
  while (s[n] != 0) ++n;
  T* out = take(n + 1);
  std::copy(s, s + n + 1, out);
  return out;
}

template <class C>
const QRXKeptElements::Name* QRXKeptElements::heldIn(const C* s, size_t n, uint32_t slot) const {
  for (uint32_t i = slot; i != 0; i = mvNames[i - 1].next) {
    const Name& held = mvNames[i - 1];
    if (held.length == n && std::equal(s, s + n, held.text, [](C a, XMLCh b) { return unitOf(a) == b; }))
      return &held;
  }
  return nullptr;
}

template <class C>
const QRXKeptElements::Name* QRXKeptElements::held(const C* s) const {
  size_t n = 0;
  const uint32_t slot = mvNameSlots[nameHash(s, n) % mvNameSlotCount];
  return heldIn(s, n, slot);
}

const XMLCh* QRXKeptElements::heldName(const XMLCh* name) const {
  const Name* found = held(name);
  return found != nullptr ? found->text : nullptr;
}

const XMLCh* QRXKeptElements::heldName(const char* name) const {
  const XMLCh* text = nullptr;
  if (remembered(name, text)) return text;
  const Name* found = held(name);
  text = found != nullptr ? found->text : nullptr;
  remember(name, text);
  return text;
}

// Few names are asked, each many times: a name not in its own slot is in
// one of the few after it, the first that was free.
bool QRXKeptElements::rememberedAfter(const char* name, const XMLCh*& held) const {
  // The name's own slot and the next were looked at.
  const size_t home = askedSlot(name);
  for (size_t i = 2; i < kAskedProbes; ++i) {
    const Asked& asked = mvAsked[(home + i) & (kAskedSlots - 1)];
    if (asked.name == nullptr) return false;
    if (asked.name == name) {
      held = asked.held;
      return true;
    }
  }
  return false;
}

void QRXKeptElements::remember(const char* name, const XMLCh* held) const {
  const size_t home = askedSlot(name);
  // The first free slot; all taken, the name takes its own.
  Asked* slot = &mvAsked[home];
  for (size_t i = 1; i < kAskedProbes && slot->name != nullptr; ++i) {
    Asked* next = &mvAsked[(home + i) & (kAskedSlots - 1)];
    if (next->name == nullptr) slot = next;
  }
  *slot = Asked{name, held};
  mvAnyAsked = true;
}

size_t QRXKeptElements::elementsNamed(const XMLCh* heldName) const {
  // A held name has one shape.
  for (const Shape& shape : mvShapes) {
    if (shape.name == heldName) return shape.elements;
  }
  return 0;
}

const QRXKeptElement* QRXKeptElements::firstBelow(const xercesc::DOMNode* parent) const {
  for (const Root& r : mvRoots) {
    if (r.parent == parent) return r.element;
  }
  return nullptr;
}

const XMLCh* QRXKeptElements::copy(const XMLCh* s, size_t n) {
  XMLCh* out = mvTexts.take(n + 1);
  std::copy(s, s + n, out);
  out[n] = 0;
  return out;
}

void QRXKeptElements::growNameSlots() {
  mvManyNameSlots.assign(2 * mvNameSlotCount + 1, 0);
  mvNameSlots = mvManyNameSlots.data();
  mvNameSlotCount = mvManyNameSlots.size();
  for (size_t i = 0; i < mvNames.size(); ++i) {
    size_t n = 0;
    uint32_t& slot = mvNameSlots[nameHash(mvNames[i].text, n) % mvNameSlotCount];
    mvNames[i].next = slot;
    slot = static_cast<uint32_t>(i + 1);
  }
}

QRXKeptElements::Name QRXKeptElements::internName(const XMLCh* s) {
  size_t n = 0;
  const size_t hash = nameHash(s, n);
  uint32_t* slot = &mvNameSlots[hash % mvNameSlotCount];
  if (const Name* held = heldIn(s, n, *slot)) return *held;
  if (mvNames.size() >= 2 * mvNameSlotCount) {
    growNameSlots();
    slot = &mvNameSlots[hash % mvNameSlotCount];
  }
  if (mvNames.empty()) mvNames.reserve(32);
  XMLCh* text = mvTexts.take(kSetUnits + n + 1);
  const QRXKeptElements* self = this;
  std::memcpy(text, &self, sizeof self);
  text += kSetUnits;
  std::copy(s, s + n, text);
  text[n] = 0;
  mvNames.push_back(Name{text, static_cast<uint32_t>(n), *slot});
  *slot = static_cast<uint32_t>(mvNames.size());
  // A name asked before may be this one.
  if (mvAnyAsked) {
    std::fill(std::begin(mvAsked), std::end(mvAsked), Asked{nullptr, nullptr});
    mvAnyAsked = false;
  }
  return mvNames.back();
}

QRXKeptElements::Shape& QRXKeptElements::shapeOf(const XMLCh* name) {
  // The parser keeps an element's name under one pointer for the whole
  // parse: few pointers, found by their slot or else among the shapes.
  Shape*& cached = mvShapeSlots[(reinterpret_cast<uintptr_t>(name) >> 4) % kShapeSlots];
  if (cached != nullptr && cached->key == name) return *cached;
  for (Shape& shape : mvShapes) {
    if (shape.key == name) {
      cached = &shape;
      return shape;
    }
  }
  const XMLCh* held = intern(name);
  for (Shape& shape : mvShapes) {
    if (shape.name == held) {
      shape.key = name;
      cached = &shape;
      return shape;
    }
  }
  mvShapes.push_back(Shape{name, held, {}, 0});
  cached = &mvShapes.back();
  return *cached;
}

QRXKeptElement* QRXKeptElements::add(const XMLCh* name, const xercesc::RefVectorOf<xercesc::XMLAttr>& attrs,
                                     XMLSize_t count, QRXKeptElement* parent) {
  closeText();
  QRXKeptElement* e = mvElements.take(1);
  Shape& shape = shapeOf(name);
  ++shape.elements;
  e->name = shape.name;
  e->parent = parent;
  e->remembers = ++mvElementCount > kRemembering;
  e->attributeCount = static_cast<uint32_t>(count);
  if (count > 0) {
    const XMLCh** pairs = mvPointers.take(2 * count);
    for (XMLSize_t i = 0; i < count; ++i) {
      const xercesc::XMLAttr* a = attrs.elementAt(i);
      // Elements of one name mostly give their attributes in one order.
      const XMLCh* q = a->getQName();
      Name known{nullptr, 0, 0};
      if (i < kShapeAttributes) {
        Name& seen = shape.attributes[i];
        if (seen.text == nullptr || !sameName(q, seen.text, seen.length))
          seen = internName(q);
        known = seen;
      } else {
        known = internName(q);
      }
      pairs[2 * i] = known.text;
      pairs[2 * i + 1] = mvTexts.copyOf(a->getValue());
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
  if (mvRoots.empty()) {
    // Most documents keep a few subtrees, a few levels deep.
    mvRoots.reserve(8);
    mvLastChild.reserve(16);
  }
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
