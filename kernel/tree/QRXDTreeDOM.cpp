/*
 * Reads a tree document whose elements are held in two ways, as DOM nodes or as kept elements
 * outside the DOM, and gives both one interface. TreeElement sends each question to whichever
 * pointer it holds, while the walks for whole documents and subtrees put kept roots back between
 * the DOM nodes they stood beside. Those walks rely on the roots being listed in text order and on
 * the document staying unchanged meanwhile. The rest turns names, attribute texts and comparison
 * operators into the types the readers use, and keeps a list of features with positions shared by
 * its arrays.
 */
#include "QRXDTreeDOM.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <xercesc/util/XMLString.hpp>

#include "QRXDOMDocument.h"
#include "QRXDTreeFeature.h"
#include "QRXKeptElements.h"
#include "QRXNumberText.h"

using xercesc::DOMElement;
using xercesc::DOMNode;
using xercesc::XMLString;

namespace {

// Accepts null, so callers can pass on the result of an earlier look-up without testing it.
bool isElement(const DOMNode* node) {
  return node != nullptr && node->getNodeType() == DOMNode::ELEMENT_NODE;
}

// QRXKeptElement::find and named, with a remembered name's look-up in place:
// the readers of a large tree ask them several times a node.
inline const XMLCh* keptValue(const QRXKeptElement* e, const char* name) {
  return e->remembers ? e->value(e->heldName(name)) : e->find(name);
}

inline bool keptNamed(const QRXKeptElement* e, const char* tag) {
  // Equal names share one stored string, so comparing the pointers is enough once the tag has been
  // looked up.
  return e->remembers ? e->name == e->heldName(tag) : e->named(tag);
}

}  // namespace

DOMNode* getFirstElementChildNamed(const XMLCh* tagName, const DOMNode* node, DOMNode*& out) {
  // Cleared before the node is tested, so out and the returned pointer agree on every path.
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
  out = nullptr;
  if (!isElement(node)) return nullptr;
  // The ASCII name is compared in place: it is looked up for every node.
  for (DOMNode* child = node->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
    if (isElement(child) && equalsAscii(child->getNodeName(), tagName)) {
      out = child;
      break;
    }
  }
  return out;
}

DOMNode* getFirstElementChild(const DOMNode* node, DOMNode*& out) {
  // This test must come before the call below, which asks the node for its name and would
  // dereference a null pointer.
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
  // Text, comments and elements of other names are stepped over: from the first Node in Node,
  // Extension, Node the result is the third.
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
  // A missing attribute becomes the empty text, so null is left to mean that the node is not an
  // element. attributeIfAny keeps the two apart.
  const XMLCh* value = QRXDOMDocument::valueOf(static_cast<const DOMElement*>(node)->getAttributeNode(name));
  return value != nullptr ? value : u"";
}

const XMLCh* getElementAttribute(const DOMNode* node, const char* name) {
  // The converted name is a temporary that lives until the call has returned. The result does not
  // point into it, so it may be handed on.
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

// mvShort tells which member holds the text. asciiBytes fills mvBytes while mvShort is being
// initialised; that works because mvBytes is a plain array without an initialiser, so nothing
// overwrites it afterwards.
AttributeText::AttributeText(const QRXDOMDocument& document, const XMLCh* value)
    : mvShort(value == nullptr || document.asciiBytes(value, mvBytes, sizeof mvBytes)) {
  if (value == nullptr) mvBytes[0] = '\0';
  // Made only when asciiBytes declined the value. c_str(), empty() and length() read mvLong
  // without a test whenever mvShort is false, so it must be set here.
  if (!mvShort) mvLong.emplace(document.DOMStringToQRXString(value));
}

double AttributeText::asRealC(int& ok) const { return qrxStringToRealC(c_str(), ok); }

// A kept entry stands for an element by itself, whereas a DOM pointer may be a text node or null.
// The leading :: reaches the free function, which the member of the same name hides.
bool TreeElement::isElement() const { return mvKept != nullptr || ::isElement(mvDom); }

bool TreeElement::named(const char* tag) const {
  if (mvKept != nullptr) return keptNamed(mvKept, tag);
  return ::isElement(mvDom) && equalsAscii(mvDom->getNodeName(), tag);
}

const XMLCh* TreeElement::name() const {
  if (mvKept != nullptr) return mvKept->name;
  return ::isElement(mvDom) ? mvDom->getNodeName() : nullptr;
}

// A DOM element is asked for its DOM children only. Kept elements that stood below it are met by
// treeChildren and visitElementsBelow, not here.
TreeElement TreeElement::firstChildNamed(const char* tag) const {
  if (mvKept == nullptr) {
    DOMNode* out = nullptr;
    return getFirstElementChildNamed(tag, mvDom, out);
  }
  const QRXKeptElement* c = mvKept->firstChild;
  if (c == nullptr || !c->remembers) {
    while (c != nullptr && !c->named(tag)) c = c->nextSibling;
    return c;
  }
  // The tag is looked up once, through the first child, and then compared by pointer with each
  // sibling. Children that do not remember names took the text comparison above.
  const XMLCh* held = c->heldName(tag);
  while (c != nullptr && c->name != held) c = c->nextSibling;
  return c;
}

TreeElement TreeElement::firstChildSameName() const {
  if (mvKept == nullptr) {
    DOMNode* out = nullptr;
    return getFirstElementChild(mvDom, out);
  }
  const QRXKeptElement* c = mvKept->firstChild;
  while (c != nullptr && c->name != mvKept->name) c = c->nextSibling;  // names are interned
  return c;
}

// The kept branch compares name pointers, as firstChildSameName does; the DOM branch compares the
// texts.
TreeElement TreeElement::nextSameName() const {
  if (mvKept == nullptr) {
    DOMNode* out = nullptr;
    return getNextElementSibling(mvDom, out);
  }
  const QRXKeptElement* c = mvKept->nextSibling;
  while (c != nullptr && c->name != mvKept->name) c = c->nextSibling;
  return c;
}

TreeElement TreeElement::firstElement() const {
  // Kept elements link only to other elements, so there is no text to step over as in the DOM loop
  // below.
  if (mvKept != nullptr) return mvKept->firstChild;
  if (!::isElement(mvDom)) return TreeElement();
  const DOMNode* c = mvDom->getFirstChild();
  while (c != nullptr && !::isElement(c)) c = c->getNextSibling();
  return c;
}

TreeElement TreeElement::nextElement() const {
  if (mvKept != nullptr) return mvKept->nextSibling;
  // Only null is ruled out, not other node kinds: the next element after a text node can be found
  // too.
  if (mvDom == nullptr) return TreeElement();
  const DOMNode* c = mvDom->getNextSibling();
  while (c != nullptr && !::isElement(c)) c = c->getNextSibling();
  return c;
}

const XMLCh* TreeElement::attribute(const char* name) const {
  if (mvKept == nullptr) return getElementAttribute(mvDom, name);
  const XMLCh* value = keptValue(mvKept, name);
  return value != nullptr ? value : u"";
}

// Null means either no such attribute or no element; an attribute that is present but empty gives
// a pointer to an empty text. Use attribute() where that difference does not matter.
const XMLCh* TreeElement::attributeIfAny(const char* name) const {
  if (mvKept != nullptr) return keptValue(mvKept, name);
  if (!::isElement(mvDom)) return nullptr;
  const xercesc::DOMAttr* a = static_cast<const DOMElement*>(mvDom)->getAttributeNode(NameUnits(name).c_str());
  return QRXDOMDocument::valueOf(a);
}

void TreeElement::attributesIfAny(const char* const* names, size_t count, const XMLCh** values) const {
  // Every place starts as null, so names that are not found, and all names when there is no
  // element, read as absent.
  for (size_t k = 0; k < count; ++k) values[k] = nullptr;
  // A well-formed element has each name once.
  auto take = [&](const XMLCh* name, const XMLCh* value) {
    for (size_t k = 0; k < count; ++k) {
      if (equalsAscii(name, names[k])) {
        values[k] = value;
        return;
      }
    }
  };
  if (mvKept != nullptr) {
    const size_t kFew = 16;
    // The pointer comparison needs remembered names and room in held. Otherwise, as for 17 names,
    // each attribute is compared by text in one pass.
    if (!mvKept->remembers || count > kFew) {
      // Names and values alternate in one array: attribute 0 is at 0 and 1, attribute 1 at 2 and
      // 3.
      for (uint32_t i = 0; i < mvKept->attributeCount; ++i) take(mvKept->attributes[2 * i], mvKept->attributes[2 * i + 1]);
      return;
    }
    if (mvKept->attributeCount == 0) return;
    // The names as the set holds them, compared by pointer; a name asked
    // twice takes its value at its first place only.
    const XMLCh* held[kFew];
    for (size_t k = 0; k < count; ++k) {
      held[k] = mvKept->heldName(names[k]);
      bool first = true;
      // Looks for the same name earlier in the list. For the names a, b, a the third stays null,
      // which is also what take() does by returning at its first match.
      for (size_t j = 0; j < k && first; ++j) first = held[j] != held[k];
      if (first) values[k] = mvKept->value(held[k]);
    }
    return;
  }
  if (!::isElement(mvDom)) return;
  const xercesc::DOMNamedNodeMap* map = mvDom->getAttributes();
  const XMLSize_t n = map != nullptr ? map->getLength() : 0;
  for (XMLSize_t i = 0; i < n; ++i) {
    const DOMNode* a = map->item(i);
    // The cast holds because an element's attribute map contains attribute nodes only.
    take(a->getNodeName(), QRXDOMDocument::valueOf(static_cast<const xercesc::DOMAttr*>(a)));
  }
}

QRXString TreeElement::attributeText(const QRXDOMDocument& document, const char* name) const {
  return ::attributeText(document, attribute(name));
}

short TreeElement::contentArray(const QRXDOMDocument& document, QRXArray<QRXString>*& out) const {
  return mvKept != nullptr ? document.getContentArray(mvKept, out, QRXString())
                           : document.getContentArray(mvDom, out, QRXString());
}

namespace {

// Collects the elements of the names in document order.
class TagCollector {
 public:
  // List k of mvFound belongs to name k. Only the pointers to the names are stored, so their texts
  // must outlive the collector.
  TagCollector(std::initializer_list<const char*> tagNames) : mvNames(tagNames), mvFound(tagNames.size()) {}

  void visit(const DOMNode* n) {
    const XMLCh* name = n->getNodeName();
    // The loop goes on after a match, so a tag name given twice fills both of its lists.
    for (size_t k = 0; k < mvNames.size(); ++k) {
      if (equalsAscii(name, mvNames[k])) mvFound[k].push_back(n);
    }
  }

  // A kept subtree in pre-order; held are the names as the kept elements
  // hold them (heldNames).
  void visit(const QRXKeptElement* root, const std::vector<const XMLCh*>& held) {
    // Held apart: a push_back may change any list, not the names.
    const XMLCh* const* names = held.data();
    const size_t count = held.size();
    const QRXKeptElement* e = root;
    while (e != nullptr) {
      for (size_t k = 0; k < count; ++k) {
        if (e->name == names[k]) mvFound[k].push_back(e);
      }
      // Walks down and back up by parent links, without a stack. For root R with children A (child
      // a) and B the order is R, A, a, B: from a it climbs to A and moves on to B.
      if (e->firstChild != nullptr) {
        e = e->firstChild;
        continue;
      }
      while (e != nullptr && e != root && e->nextSibling == nullptr) e = e->parent;
      // Reaching root ends the walk, so the siblings of root are not visited; they may be kept
      // roots with a turn of their own.
      e = e == nullptr || e == root ? nullptr : e->nextSibling;
    }
  }

  // The lists take the kept elements of their names without growing on
  // the way.
  std::vector<const XMLCh*> heldNames(const QRXKeptElements& kept) {
    std::vector<const XMLCh*> held;
    for (size_t k = 0; k < mvNames.size(); ++k) {
      held.push_back(kept.heldName(mvNames[k]));
      // Null means that no kept element has the name, so its count is not asked for. The null
      // stays in held to keep the positions in step with mvNames.
      if (held[k] != nullptr) mvFound[k].reserve(kept.elementsNamed(held[k]));
    }
    return held;
  }

  std::vector<std::vector<TreeElement>>& found() { return mvFound; }

 private:
  std::vector<const char*> mvNames;
  std::vector<std::vector<TreeElement>> mvFound;
};

}  // namespace

std::vector<std::vector<TreeElement>> elementsByTagNames(const QRXDOMDocument& document,
                                                         std::initializer_list<const char*> tagNames) {
  TagCollector collector(tagNames);
  const DOMNode* root = document.getDOMDocument();
  // found() returns a reference, so the move is what avoids copying the lists. Without a DOM
  // document the result is one empty list for each name.
  if (root == nullptr) return std::move(collector.found());
  // Kept subtrees are visited where they stood: first below their parent,
  // or after the node they followed. The walk meets those places in the
  // order the roots were kept.
  const std::vector<QRXKeptElements::Root> none;
  const std::vector<QRXKeptElements::Root>& roots =
      document.keptElements() != nullptr ? document.keptElements()->roots() : none;
  // One position serves the whole walk and only moves forward. A root that is not met at its place
  // would hold back all roots after it.
  size_t nextRoot = 0;
  std::vector<const XMLCh*> held;
  if (!roots.empty()) held = collector.heldNames(*document.keptElements());
  // Takes the roots that stood before the first DOM child left in parent. The loop is needed
  // because several kept elements may have stood there in a row.
  auto visitFirst = [&](const DOMNode* parent) {
    while (nextRoot < roots.size() && roots[nextRoot].after == nullptr && roots[nextRoot].parent == parent) {
      collector.visit(roots[nextRoot++].element, held);
    }
  };
  auto visitAfter = [&](const DOMNode* node) {
    while (nextRoot < roots.size() && roots[nextRoot].after == node) collector.visit(roots[nextRoot++].element, held);
  };
  // Pre-order over every node below the document, as a node list walks it;
  // the way down is held, not asked of each node again.
  std::vector<const DOMNode*> parents;
  const DOMNode* n = root->getFirstChild();
  while (n != nullptr) {
    if (n->getNodeType() == DOMNode::ELEMENT_NODE) {
      collector.visit(n);
      // Comes before the step down to the children, since these roots preceded them in the text.
      // For a kept, b, c kept below T the visits are T, a, b, c, with c taken by visitAfter(b).
      visitFirst(n);
    }
    if (const DOMNode* child = n->getFirstChild()) {
      parents.push_back(n);
      n = child;
      continue;
    }
    while (n != nullptr) {
      // Reached only when n and everything below it are done, either because n has no child or
      // because the climb came back to it. It runs for text nodes too, since a kept root may
      // follow any kind of node.
      visitAfter(n);
      if (const DOMNode* next = n->getNextSibling()) {
        n = next;
        break;
      }
      // No parent is left, so the last node below the document has been passed and both loops end.
      if (parents.empty()) {
        n = nullptr;
      } else {
        n = parents.back();
        parents.pop_back();
      }
    }
  }
  return std::move(collector.found());
}

namespace {

// The kept roots below one DOM element of a walk, in document order: from
// the whole list while it is short, else from an index made once per walk.
class KeptRootsOf {
 public:
  typedef QRXKeptElements::Root Root;

  // Without kept elements mvAll stays null, and peek() then finds nothing for any cursor.
  explicit KeptRootsOf(const QRXDOMDocument& document) {
    if (const QRXKeptElements* kept = document.keptElements()) mvAll = &kept->roots();
  }

  // A cursor over the roots below parent.
  struct Cursor {
    const DOMNode* parent = nullptr;
    const std::vector<const Root*>* indexed = nullptr;
    size_t at = 0;
  };

  // The index is made when a walk meets a DOM element: one that stays
  // among kept elements needs none.
  Cursor below(const DOMNode* parent) {
    Cursor c;
    c.parent = parent;
    // With more than 16 roots they are grouped by parent once; the empty map shows that this is
    // still to be done. The map holds pointers into the root list, so that list must not change
    // during a walk.
    if (mvAll != nullptr && mvAll->size() > kScanned && mvByParent.empty()) {
      for (const Root& r : *mvAll) mvByParent[r.parent].push_back(&r);
    }
    if (!mvByParent.empty()) {
      const auto found = mvByParent.find(parent);
      // A parent without kept roots gets the empty list, not null: null would make peek() scan the
      // whole list instead.
      c.indexed = found != mvByParent.end() ? &found->second : &mvNone;
    }
    return c;
  }

  // The cursor's next root, or null; it stays the next until taken.
  const Root* peek(Cursor& c) const {
    // Looks without advancing. The caller moves at when it takes the root, and until then repeated
    // calls give the same one.
    if (c.indexed != nullptr) return c.at < c.indexed->size() ? (*c.indexed)[c.at] : nullptr;
    if (mvAll == nullptr) return nullptr;
    while (c.at < mvAll->size() && (*mvAll)[c.at].parent != c.parent) ++c.at;
    // In the short list at may have passed roots of other parents, but it stops at one that
    // belongs to this cursor.
    return c.at < mvAll->size() ? &(*mvAll)[c.at] : nullptr;
  }

 private:
  static const size_t kScanned = 16;
  const std::vector<Root>* mvAll = nullptr;
  std::unordered_map<const DOMNode*, std::vector<const Root*>> mvByParent;
  const std::vector<const Root*> mvNone;
};

// An element whose children a walk is going through.
struct WalkFrame {
  const QRXKeptElement* keptNext = nullptr;  // a kept element's next child
  const DOMNode* dom = nullptr;              // or a DOM element,
  const DOMNode* domNext = nullptr;          // its child whose turn is next,
  const DOMNode* passed = nullptr;           // the child last passed (null before the first)
  KeptRootsOf::Cursor roots;                 // and the kept roots below it
};

// The frames of a walk, held on the caller's stack while it is shallow.
class WalkFrames {
 public:
  bool empty() const { return mvSize == 0; }
  // Must not be called on an empty stack. The reference may become invalid at the next push, when
  // mvDeep grows.
  WalkFrame& top() { return mvSize <= kShallow ? mvShallow[mvSize - 1] : mvDeep.back(); }
  void push(const WalkFrame& f) {
    // Frames 1 to 16 go into the array and later ones into the vector. With 16 held, the next push
    // goes to mvDeep and the size becomes 17; pop() then sees 17 > 16 and removes it from there.
    if (mvSize < kShallow) {
      mvShallow[mvSize] = f;
    } else {
      mvDeep.push_back(f);
    }
    ++mvSize;
  }
  void pop() {
    if (mvSize > kShallow) mvDeep.pop_back();
    --mvSize;
  }

 private:
  static const size_t kShallow = 16;
  WalkFrame mvShallow[kShallow];
  std::vector<WalkFrame> mvDeep;
  size_t mvSize = 0;
};

// An e that is no element leaves the frame empty, and nextChild then ends at once. The kept root
// index is asked for only when e is a DOM element.
WalkFrame frameOf(const TreeElement& e, KeptRootsOf& roots) {
  WalkFrame f;
  if (const QRXKeptElement* k = e.kept()) {
    f.keptNext = k->firstChild;
  } else if (e.isElement()) {
    f.dom = e.dom();
    f.domNext = f.dom->getFirstChild();
    f.roots = roots.below(f.dom);
  }
  return f;
}

// The frame's next child element: kept roots stand where they were in the
// text, after the DOM node they followed.
TreeElement nextChild(WalkFrame& f, const KeptRootsOf& roots) {
  // No DOM element: either a kept element's children, followed by their sibling links, or an empty
  // frame, which gives no element.
  if (f.dom == nullptr) {
    const QRXKeptElement* c = f.keptNext;
    if (c != nullptr) f.keptNext = c->nextSibling;
    return c;
  }
  for (;;) {
    if (const KeptRootsOf::Root* r = roots.peek(f.roots)) {
      // A root is due when the node it followed is the one just passed; null on both sides means
      // before the first child. With text t, element b and a root r that followed t, the calls
      // give r, then b, then nothing.
      if (r->after == f.passed) {
        ++f.roots.at;
        return r->element;
      }
    }
    const DOMNode* c = f.domNext;
    if (c == nullptr) return TreeElement();
    f.domNext = c->getNextSibling();
    // Set for text nodes as well, because a kept root may have followed one. The loop then looks
    // for due roots again before it moves to the next DOM child.
    f.passed = c;
    if (c->getNodeType() == DOMNode::ELEMENT_NODE) return c;
  }
}

}  // namespace

std::vector<TreeElement> treeChildren(const QRXDOMDocument& document, const TreeElement& e) {
  KeptRootsOf roots(document);
  WalkFrame f = frameOf(e, roots);
  std::vector<TreeElement> out;
  // Each call moves the frame on by one child, and an element that tests false marks the end.
  for (TreeElement c = nextChild(f, roots); c; c = nextChild(f, roots)) {
    // Room for a few at once: most elements have few children.
    if (out.capacity() == 0) out.reserve(4);
    out.push_back(c);
  }
  return out;
}

// Visits parents before their children and leaves out e itself. The open levels are held in frames
// rather than by recursion, so a deep tree does not use up the call stack.
void visitElementsBelow(const QRXDOMDocument& document, const TreeElement& e,
                        void (*visit)(void* context, const TreeElement& element), void* context) {
  KeptRootsOf roots(document);
  WalkFrames frames;
  frames.push(frameOf(e, roots));
  while (!frames.empty()) {
    // Held by value, as the push below may move the frame it came from. An element without
    // children gets a frame too, which is popped on the next round.
    const TreeElement c = nextChild(frames.top(), roots);
    if (!c) {
      frames.pop();
      continue;
    }
    visit(context, c);
    frames.push(frameOf(c, roots));
  }
}

std::vector<TreeElement> treeElementsBelow(const QRXDOMDocument& document, const TreeElement& e, const char* tag) {
  struct Found {
    const char* tag;
    bool any;
    std::vector<TreeElement> out;
  } found{tag, tag[0] == '*' && tag[1] == '\0', {}};
  // The lambda captures nothing, so that it converts to the plain function pointer; the tag and
  // the list reach it through context.
  visitElementsBelow(
      document, e,
      [](void* context, const TreeElement& c) {
        Found& f = *static_cast<Found*>(context);
        if (!f.any && !c.named(f.tag)) return;
        if (f.out.capacity() == 0) f.out.reserve(4);
        f.out.push_back(c);
      },
      &found);
  // A member of a local is not moved on return by itself, so without std::move the list would be
  // copied.
  return std::move(found.out);
}

bool keptFieldsReadAlike(const QRXKeptElements* kept) {
  return kept == nullptr || kept->heldName(u"ModelStats") == nullptr;
}

IString DOMStringToIString(const XMLCh* s, const QRXDOMDocument& document) {
  // Null, the result of an attribute look-up on something that is no element, becomes the empty
  // name.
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
    // Empty slots are skipped but still counted, so position is the index in the array, not the
    // number of features seen.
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
  // The match is exact, including case: "lessThan" is found, while "lessthan" ends as
  // QRX_REL_OTHER, as an unknown or null operator does.
  for (const auto& relation : cvRelations) {
    if (XMLString::equals(op, relation.text)) return relation.type;
  }
  return QRX_REL_OTHER;
}

RelationType relMapping(const char* op) {
  if (op == nullptr) return QRX_REL_OTHER;
  return relMapping(NameUnits(op).c_str());
}

// The three arrays run in parallel: position i is the same feature in each. mvLastIndex follows
// look-ups while mvLastInserted follows insertions, so a getIndex between inserting a name and its
// field does not send the field elsewhere.
FeatureDOMList::FeatureDOMList(const DOMString& fillName, int32_t capacity)
    : mvHasLastName(false), mvLastIndex(-1),
      mvNames(new QRXDTreeArray<DOMString>(fillName, capacity)),
      mvFields(new QRXDTreeArray<const QRXField*>(nullptr, capacity)),
      mvValueLists(new QRXDTreeArray<const QRXArray<char*>*>(nullptr, capacity)),
      mvLastInserted(-1) {}

// Frees each text with delete[], then the list. The fields are left alone, as they are not owned
// here.
FeatureDOMList::~FeatureDOMList() {
  for (int32_t i = 0; i < mvValueLists->actSize(); ++i) {
    const QRXArray<char*>* values = (*mvValueLists)[i];
    if (values == nullptr) continue;
    for (int32_t k = 0; k < values->numberOfElements(); ++k) delete[] (*values)[k];
    delete values;
  }
}

void FeatureDOMList::insert(const DOMString& name) {
  mvLastName = name;
  mvHasLastName = true;
  // The size before the insertion is the position the new name will get.
  mvLastIndex = mvNames->actSize();
  mvLastInserted = mvLastIndex;
  mvNames->insert(name);
  // emplace changes nothing for a name that is already there, so the map keeps its first position.
  mvPositions.emplace(name, mvLastIndex);
  // The null entries keep the arrays equally long until a field or a value list is given for this
  // name.
  mvFields->insert(nullptr);
  mvValueLists->insert(nullptr);
}

short FeatureDOMList::insert(const QRXField* field) {
  // Before the first name there is no place for a field, so it is dropped and the result is still
  // 0.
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
  // A second list for the same name replaces the first, which is freed with its texts. Giving the
  // same pointer again must not free it, since it is stored once more below.
  if (old != nullptr && old != values) {
    for (int32_t k = 0; k < old->numberOfElements(); ++k) delete[] (*old)[k];
    delete old;
  }
  (*mvValueLists)[mvLastInserted] = values;
  return 0;
}

int32_t FeatureDOMList::indexOf(std::u16string_view name) {
  // Repeated questions for one name, as from successive splits on the same field, are answered
  // without building a string or hashing it.
  if (mvHasLastName && name == mvLastName) return mvLastIndex;
  // The map is keyed by strings, so a copy of the name is needed to search it.
  const auto at = mvPositions.find(DOMString(name));
  if (at == mvPositions.end()) return -1;
  mvLastName = name;
  mvHasLastName = true;
  mvLastIndex = at->second;
  return at->second;
}

const QRXField* FeatureDOMList::getField(int32_t position) const {
  // Rejects -1 too, so the result of getIndex can be passed on unchecked; an unknown name then
  // gives null.
  if (position < 0 || position >= mvFields->actSize()) return nullptr;
  return (*mvFields)[position];
}

const QRXArray<char*>* FeatureDOMList::getFieldValues(int32_t position) const {
  if (position < 0 || position >= mvValueLists->actSize()) return nullptr;
  return (*mvValueLists)[position];
}
