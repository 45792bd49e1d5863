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
// Thread safety: built by one parse, read-only afterwards.
#ifndef QRX_KEPT_ELEMENTS_H
#define QRX_KEPT_ELEMENTS_H

#include <cstddef>
#include <cstdint>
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

  // The value of the attribute of that (ASCII) name, or null without one.
  QRX_EXPORT const XMLCh* find(const char* name) const;
  QRX_EXPORT bool named(const char* tag) const;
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

   private:
    std::vector<std::unique_ptr<T[]>> mvBlocks;
    T* mvFree = nullptr;
    size_t mvLeft = 0;
    size_t mvNext;
    size_t mvLimit;
  };
  // A held name: its text lies in the text blocks.
  struct Name {
    const XMLCh* text;
    size_t length;
  };
  // An element name with the attribute names its elements gave, by
  // position: most elements of one name repeat them.
  static const size_t kShapeAttributes = 8;
  struct Shape {
    const XMLCh* key;   // the parser's pointer to the name
    const XMLCh* name;  // as held
    Name attributes[kShapeAttributes];
  };

  QRXKeptElement* add(const XMLCh* name, const xercesc::RefVectorOf<xercesc::XMLAttr>& attrs, XMLSize_t count,
                      QRXKeptElement* parent);
  void closeText();
  const XMLCh* copy(const XMLCh* s, size_t n);
  const XMLCh* intern(const XMLCh* s) { return internName(s).text; }
  Name internName(const XMLCh* s);
  // The held name of n units in s from the slot's index + 1 on, or null.
  const Name* heldIn(const XMLCh* s, size_t n, uint32_t slot) const;
  Shape& shapeOf(const XMLCh* name);

  Blocks<QRXKeptElement> mvElements{16, 1024};
  std::vector<Root> mvRoots;
  Blocks<XMLCh> mvTexts{256, 1 << 16};
  Blocks<const XMLCh*> mvPointers{64, 1 << 12};
  // Tag and attribute names and the blanks before first children: few,
  // repeated for every element. A slot holds the index + 1 of the first
  // name of its hash.
  static const size_t kNameSlots = 251;
  std::vector<Name> mvNames;
  uint32_t mvNameSlots[kNameSlots] = {};
  static const size_t kShapeSlots = 16;
  std::deque<Shape> mvShapes;
  Shape* mvShapeSlots[kShapeSlots] = {};
  // Per open element, its last child element (to link the next one).
  std::vector<QRXKeptElement*> mvLastChild;
  QRXKeptElement* mvOpen = nullptr;
  // The first child's text while it may still grow.
  QRXKeptElement* mvTextOwner = nullptr;
  std::u16string mvText;
};

#endif
