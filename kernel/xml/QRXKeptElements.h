// QRXKeptElements: the elements a parse kept out of its DOM tree, as a light
// tree of their own. A tree model's Node elements are tens of thousands of
// elements that a reader visits once; as DOM nodes every attribute value
// would become a node of its own. A kept element holds its tag name, its
// attributes in document order and the value of its first child node (the
// text a DOM reader of element content sees), and its element children.
//
// Each kept subtree hangs below a DOM element, after the DOM node that
// preceded it there (none when it came first): a walk in document order
// visits it at that place.
//
// Ownership: the set owns every element and text; pointers into it stay
// valid while it lives. The DOM nodes it names belong to the document it
// was parsed with.
//
// Thread safety: built by one parse, then read by one thread at a time, as
// its document is: a set remembers the names its readers asked.
#ifndef QRX_KEPT_ELEMENTS_H
#define QRX_KEPT_ELEMENTS_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>
#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/framework/XMLAttr.hpp>
#include <xercesc/util/RefVectorOf.hpp>

#include "qrxexport.h"

struct QRXKeptElement {
  const XMLCh* name = nullptr;
  const QRXKeptElement* parent = nullptr;
  const QRXKeptElement* firstChild = nullptr;  // elements only
  const QRXKeptElement* nextSibling = nullptr;
  const XMLCh* const* attributes = nullptr;    // name, value, name, value ...
  // The first child node's value: its text, CDATA section, comment or
  // instruction data; null when it is an element or there is no child.
  const XMLCh* firstValue = nullptr;
  uint32_t attributeCount = 0;
  bool hasChildNodes = false;
  // Whether names asked of it are found by its set's memory of them: for
  // the elements past the first few hundred of a set. A small document's
  // reader asks each name a few times only: the names are compared then.
  bool remembers = false;

  // The value of the attribute of that (ASCII) name, or null without one.
  // The names asked here and of heldName are texts that stay unchanged at
  // their address while the set lives (the readers ask literals): a set
  // that remembers them resolves each once to the held name, which is then
  // compared by its pointer.
  QRX_EXPORT const XMLCh* find(const char* name) const;
  QRX_EXPORT bool named(const char* tag) const;
  // The name as the element's set holds it, or null when none has it.
  inline const XMLCh* heldName(const char* name) const;
  // The value of the attribute of that held name, or null without one.
  const XMLCh* value(const XMLCh* heldName) const {
    if (heldName == nullptr) return nullptr;
    for (uint32_t i = 0; i < attributeCount; ++i) {
      if (attributes[2 * i] == heldName) return attributes[2 * i + 1];
    }
    return nullptr;
  }
};

class QRX_EXPORT QRXKeptElements {
 public:
  struct Root {
    const QRXKeptElement* element;
    const xercesc::DOMNode* parent;
    const xercesc::DOMNode* after;  // the DOM sibling before it, or null
  };

  QRXKeptElements() = default;
  QRXKeptElements(const QRXKeptElements&) = delete;
  QRXKeptElements& operator=(const QRXKeptElements&) = delete;

  // In document order.
  const std::vector<Root>& roots() const { return mvRoots; }
  // The name as the kept elements hold it (a name compares by its
  // pointer), or null when none has it.
  const XMLCh* heldName(const XMLCh* name) const;
  // The same of an ASCII name asked as QRXKeptElement::find asks it.
  const XMLCh* heldName(const char* name) const;
  // The held name remembered for an ASCII name asked so: true with it in
  // held, false when it was not asked since the last name was added.
  bool remembered(const char* name, const XMLCh*& held) const {
    const size_t home = askedSlot(name);
    const Asked* asked = &mvAsked[home];
    if (asked->name != name) {
      asked = &mvAsked[(home + 1) & (kAskedSlots - 1)];
      if (asked->name != name) return rememberedAfter(name, held);
    }
    held = asked->held;
    return true;
  }
  // Remembers the held name (or null) of an ASCII name asked.
  void remember(const char* name, const XMLCh* held) const;
  // The set that holds that held name: a held name lies after the address
  // of its set, in the units before it.
  static const QRXKeptElements& holding(const XMLCh* heldName) {
    const QRXKeptElements* set = nullptr;
    std::memcpy(&set, heldName - kSetUnits, sizeof set);
    return *set;
  }
  // How many kept elements have that held name.
  size_t elementsNamed(const XMLCh* heldName) const;
  // The first kept element below that DOM element, or null.
  const QRXKeptElement* firstBelow(const xercesc::DOMNode* parent) const;

  // --- building, from the parser's events -----------------------------------
  bool building() const { return mvOpen != nullptr; }
  // A new root below parent, after the DOM node after (may be null). The
  // element names given here and to start are the parser's: one pointer
  // keeps one text for the whole parse.
  void startRoot(const XMLCh* name, const xercesc::RefVectorOf<xercesc::XMLAttr>& attrs, XMLSize_t count,
                 const xercesc::DOMNode* parent, const xercesc::DOMNode* after);
  // Requires for the rest: building().
  void start(const XMLCh* name, const xercesc::RefVectorOf<xercesc::XMLAttr>& attrs, XMLSize_t count);
  void end();
  // Character data; runs of text next to each other make one node, as the
  // DOM parser merges them.
  void text(const XMLCh* chars, XMLSize_t length);
  // A node of its own: CDATA section, comment or processing instruction.
  void node(const XMLCh* value, XMLSize_t length);

 private:
  // Items in blocks that stay where they are: the first block is small and
  // each next one twice as large (at least as large as the request) up to
  // a limit, so a small document asks for little and a large one for few
  // blocks. A request beyond the limit gets a block of its own.
  template <class T>
  class Blocks {
   public:
    Blocks(size_t first, size_t limit) : mvNext(first), mvLimit(limit) {}
    T* take(size_t n);
    // A copy of s with its terminating 0.
    T* copyOf(const T* s);
    // The same when it does not fit into the open block.
    T* copyLong(const T* s);

   private:
    std::vector<std::unique_ptr<T[]>> mvBlocks;
    T* mvFree = nullptr;
    size_t mvLeft = 0;
    size_t mvNext;
    size_t mvLimit;
  };
  static const size_t kSetUnits = sizeof(const QRXKeptElements*) / sizeof(XMLCh);
  static_assert(kSetUnits * sizeof(XMLCh) == sizeof(const QRXKeptElements*), "a set's address fills whole units");
  // A held name: its text lies in the text blocks. Names of one slot make
  // a chain.
  struct Name {
    const XMLCh* text;
    uint32_t length;
    uint32_t next;  // the index + 1 of the next name of the slot, or 0
  };
  // An element name with the attribute names its elements gave, by
  // position: most elements of one name repeat them.
  static const size_t kShapeAttributes = 8;
  struct Shape {
    const XMLCh* key;   // the parser's pointer to the name
    const XMLCh* name;  // as held
    Name attributes[kShapeAttributes];
    size_t elements;    // of the name
  };

  QRXKeptElement* add(const XMLCh* name, const xercesc::RefVectorOf<xercesc::XMLAttr>& attrs, XMLSize_t count,
                      QRXKeptElement* parent);
  void closeText();
  const XMLCh* copy(const XMLCh* s, size_t n);
  const XMLCh* intern(const XMLCh* s) { return internName(s).text; }
  Name internName(const XMLCh* s);
  // The held name of n units in s among the chain from the slot's index +
  // 1 on, or null.
  template <class C>
  const Name* heldIn(const C* s, size_t n, uint32_t slot) const;
  template <class C>
  const Name* held(const C* s) const;
  static size_t askedSlot(const char* name) {
    const uint64_t mixed = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(name)) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(mixed >> (64 - kAskedBits));
  }
  bool rememberedAfter(const char* name, const XMLCh*& held) const;
  Shape& shapeOf(const XMLCh* name);

  Blocks<QRXKeptElement> mvElements{16, 1024};
  static const size_t kRemembering = 512;
  size_t mvElementCount = 0;
  std::vector<Root> mvRoots;
  Blocks<XMLCh> mvTexts{256, 1 << 16};
  Blocks<const XMLCh*> mvPointers{64, 1 << 12};
  // Tag and attribute names and the blanks before first children: few,
  // repeated for every element. A slot holds the index + 1 of a name of
  // its hash, the first of their chain.
  // Beyond two names a slot, the slots are made more (growNameSlots).
  static const size_t kNameSlots = 251;
  std::vector<Name> mvNames;
  uint32_t mvFewNameSlots[kNameSlots] = {};
  std::vector<uint32_t> mvManyNameSlots;
  uint32_t* mvNameSlots = mvFewNameSlots;
  size_t mvNameSlotCount = kNameSlots;
  void growNameSlots();
  static const size_t kShapeSlots = 16;
  std::deque<Shape> mvShapes;
  Shape* mvShapeSlots[kShapeSlots] = {};
  // The held names of the ASCII names readers asked, by the address of the
  // name asked; forgotten when a name is added.
  struct Asked {
    const char* name;
    const XMLCh* held;
  };
  static const size_t kAskedBits = 7;
  static const size_t kAskedSlots = size_t(1) << kAskedBits;
  static const size_t kAskedProbes = 4;
  mutable Asked mvAsked[kAskedSlots] = {};
  mutable bool mvAnyAsked = false;
  // Per open element, its last child element (to link the next one).
  std::vector<QRXKeptElement*> mvLastChild;
  QRXKeptElement* mvOpen = nullptr;
  // The first child's text while it may still grow.
  QRXKeptElement* mvTextOwner = nullptr;
  std::u16string mvText;
};

inline const XMLCh* QRXKeptElement::heldName(const char* asked) const {
  const QRXKeptElements& set = QRXKeptElements::holding(name);
  const XMLCh* held = nullptr;
  return set.remembered(asked, held) ? held : set.heldName(asked);
}

#endif
