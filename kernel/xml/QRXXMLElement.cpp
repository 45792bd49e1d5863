/*
 * Links elements into trees, manages the state a tree shares, and converts text values to and from
 * their escaped form. A request for shared state climbs the parent links, borrows the nearest
 * state it meets or creates one at the root, and caches the pointer in the asking element. Freeing
 * depends on the owner recorded in that state, both at destruction and when an element gets a new
 * parent. The text helpers use none of this and work on their argument alone.
 */
#include "QRXXMLElement.h"

#include <string>

#include "QRXXMLHashTable.h"
#include "QRXXMLTexts.h"

const QRXXMLElement::RefListIter QRXXMLElement::RefListIterNULL = QRXXMLElement::RefListIter();

// --- QRXXMLElement: construction and the base operations ----------------------

QRXXMLElement::QRXXMLElement(uint32_t f)
    : flags(f), parentElement(this), treeInfrastructure(nullptr) {}

// A null parent is replaced by the element itself because the upward loops end at an element that
// is its own parent; a stored null would be dereferenced there.
QRXXMLElement::QRXXMLElement(QRXXMLTreeInfrastructure* tree, QRXXMLElement* parent, uint32_t f)
    : flags(f), parentElement(parent != nullptr ? parent : this), treeInfrastructure(tree) {}

QRXXMLElement::QRXXMLElement(QRXXMLTreeInfrastructure* tree, uint32_t f)
    : flags(f), parentElement(this), treeInfrastructure(tree) {}

// This runs after the destructors of derived classes, so children held as their members are
// already gone when the shared state is freed.
QRXXMLElement::~QRXXMLElement() {
  if (ownsTreeInfrastructure()) delete treeInfrastructure;
}

QRXString QRXXMLElement::getElementTypeWithID(uint32_t) const {
  return QRXString(qrxxml::kBaseElementType);
}

uint32_t QRXXMLElement::getElementIDForType(const QRXString&) const { return 0; }

void QRXXMLElement::characters(const XMLCh*, unsigned int) {}

short QRXXMLElement::buildXML(QRXUXMLostream&) const { return 1; }

// --- tree ---------------------------------------------------------------------

void QRXXMLElement::initializeTreeInfrastructure() const {
  // Called while this element's own pointer is null. With root, A and B all without state, a call
  // on B climbs past A to the root, creates the state there and stores it in root and B; A stays
  // null until it asks.
  const QRXXMLElement* reached = parentElement;
  while (reached->treeInfrastructure == nullptr && reached->parentElement != reached)
    reached = reached->parentElement;
  if (reached->treeInfrastructure != nullptr) {
    treeInfrastructure = reached->treeInfrastructure;
    return;
  }
  // The root: only it owns the new state; the elements in between take the
  // pointer when they ask themselves. A failed allocation throws before
  // anything is stored, so the next call tries again.
  QRXXMLTreeInfrastructure* created = new QRXXMLTreeInfrastructure(*reached);
  reached->treeInfrastructure = created;
  treeInfrastructure = created;
}

QRXXMLTreeInfrastructure* QRXXMLElement::findTreeInfrastructure() const {
  const QRXXMLElement* reached = this;
  while (reached->treeInfrastructure == nullptr && reached->parentElement != reached)
    reached = reached->parentElement;
  return reached->treeInfrastructure;
}

QRXXMLTreeInfrastructure& QRXXMLElement::openTreeInfrastructure() const {
  if (treeInfrastructure == nullptr) initializeTreeInfrastructure();
  return *treeInfrastructure;
}

QRXParser& QRXXMLElement::parser() { return openTreeInfrastructure().parser; }

int QRXXMLElement::ownsTreeInfrastructure() const {
  // Being a root is not enough: a root constructed with another element's state borrows it and
  // must not delete it.
  return treeInfrastructure != nullptr && treeInfrastructure->getOwner() == this;
}

void QRXXMLElement::changeTreeInfoAndParentElement(QRXXMLTreeInfrastructure* tree,
                                                   QRXXMLElement* parent) {
  treeInfrastructure = tree;
  parentElement = parent != nullptr ? parent : this;
}

void QRXXMLElement::setTreeInfoAndParentElement(QRXXMLTreeInfrastructure* tree,
                                                QRXXMLElement* parent) {
  // The comparison with tree keeps the state alive when the caller passes the one this element
  // already owns; otherwise a freed pointer would be stored.
  if (ownsTreeInfrastructure() && treeInfrastructure != tree) delete treeInfrastructure;
  changeTreeInfoAndParentElement(tree, parent);
}

int QRXXMLElement::isHidden(uint32_t id) const {
  // Tested first so that an id out of range does not create the tree's state, parser included,
  // just to answer 0.
  if (id >= QRXXMLFlagMgr::maxAllowedNbOfElementTypes()) return 0;
  return openTreeInfrastructure().isHidden(id);
}

void QRXXMLElement::setDTDComplianceUnknown() {
  flags.clearDTDComplianceFlag();
  QRXXMLElement* current = this;
  // The climb ends at the first ancestor without a verdict, so a verdict held above that one
  // stays.
  while (current->parentElement != current && current->parentElement->flags.complianceChecked()) {
    current = current->parentElement;
    current->flags.clearDTDComplianceFlag();
  }
}

// --- escapes ------------------------------------------------------------------

namespace {

// The five entity texts the stored form uses, in the order they are tried.
struct Entity {
  const char16_t* text;
  uint32_t length;
  char16_t decoded;
};
const Entity kEntities[] = {{u"&gt;", 4, u'>'},
                            {u"&lt;", 4, u'<'},
                            {u"&amp;", 5, u'&'},
                            {u"&apos;", 6, u'\''},
                            {u"&quot;", 6, u'"'}};
// These are positions in kEntities. Reordering the table without changing them makes
// convertToESCAPE write the wrong entity.
const Entity& kLt = kEntities[1];
const Entity& kAmp = kEntities[2];
const Entity& kQuot = kEntities[4];

// The entity that begins at units[pos], or null.
const Entity* entityAt(const UChar* units, uint32_t n, uint32_t pos) {
  // Callers pass pos below n, so n - pos cannot wrap. The length test comes before the comparison
  // and keeps it inside the text: a cut-off "&lt" at the end has 3 units left and matches nothing.
  for (const Entity& e : kEntities)
    if (n - pos >= e.length && std::char_traits<char16_t>::compare(units + pos, e.text, e.length) == 0)
      return &e;
  return nullptr;
}

QRXString fromUnits(const std::u16string& units) {
  return QRXString(QRXUTF16ptr(units.data()), static_cast<uint32_t>(units.size()));
}

}  // namespace

QRXString QRXXMLElement::convertToESCAPE(const QRXString& text) {
  // Every "&" is escaped, also one that begins an entity-like text: the value
  // is taken as it is, so that decoding gives it back unchanged.
  const UChar* units = text.asUTF16();
  const uint32_t n = text.ulength();
  uint32_t i = 0;
  while (i < n && units[i] != u'<' && units[i] != u'&' && units[i] != u'"') ++i;
  if (i == n) return text;
  std::u16string out(units, i);
  out.reserve(n + 16);
  for (; i < n; ++i) {
    switch (units[i]) {
      case u'<': out.append(kLt.text, kLt.length); break;
      case u'&': out.append(kAmp.text, kAmp.length); break;
      case u'"': out.append(kQuot.text, kQuot.length); break;
      default: out += units[i]; break;
    }
  }
  return fromUnits(out);
}

// Copies the runs between entities in one piece each. For "&amp;lt;" the match at 0 appends "&"
// and moves i and copied to 5; the remaining "lt;" is appended as it stands, giving "&lt;".
QRXString QRXXMLElement::convertFromESCAPE(const QRXString& text) {
  const UChar* units = text.asUTF16();
  const uint32_t n = text.ulength();
  std::u16string out;
  uint32_t copied = 0;  // units[0, copied) are in out
  uint32_t i = 0;
  while (i < n) {
    const Entity* e = units[i] == u'&' ? entityAt(units, n, i) : nullptr;
    if (e == nullptr) {
      ++i;
      continue;
    }
    // The scan goes on behind the entity: a decoded "&" starts nothing.
    out.append(units + copied, i - copied);
    out += e->decoded;
    i += e->length;
    copied = i;
  }
  // Still 0 only when no entity was decoded, since a match moves it on by at least 4.
  if (copied == 0) return text;
  out.append(units + copied, n - copied);
  return fromUnits(out);
}

QRXString QRXXMLElement::preparePCDATA(QRXString text) const {
  QRXString out("\"");
  const char* bytes = text.c_str();
  const uint32_t n = text.length();
  uint32_t from = 0;
  // from marks the start of the bytes not yet written. In a"b the quote at 1 writes a and the
  // escaped quote and sets from to 2; the b follows after the loop.
  for (uint32_t i = 0; i < n; ++i) {
    if (bytes[i] != '"') continue;
    out.append(QRXString(bytes + from, i - from));
    out.append(QRXString("\\\""));
    from = i + 1;
  }
  out.append(QRXString(bytes + from, n - from));
  out.append(QRXString("\""));
  return out;
}

// --- QRXXMLTreeInfrastructure -------------------------------------------------

QRXXMLTreeInfrastructure::QRXXMLTreeInfrastructure(const QRXXMLElement& o)
    : owner(&o), referenceTracking(0), referableTable(nullptr), dummyREAL(0.0) {
  // The slots must be null before use, because the destructor deletes whatever they hold.
  for (uint32_t i = 0; i < cvIdCount; ++i) {
    dummyElements[i] = nullptr;
    hiddenFlags[i] = 0;
  }
}

QRXXMLTreeInfrastructure::~QRXXMLTreeInfrastructure() {
  // Placeholders go first: a keyed placeholder bound to this tree removes
  // its key from the table while the table still exists.
  for (uint32_t i = 0; i < cvIdCount; ++i) {
    delete dummyElements[i];
    dummyElements[i] = nullptr;
  }
  delete referableTable;
  referableTable = nullptr;
}

QRXXMLHashTable& QRXXMLTreeInfrastructure::referables() {
  if (referableTable == nullptr) referableTable = new QRXXMLHashTable(8);
  return *referableTable;
}

// Creates the table even on a const tree, so callers get an empty index rather than null.
const QRXXMLHashTable& QRXXMLTreeInfrastructure::getReferables() const {
  if (referableTable == nullptr) referableTable = new QRXXMLHashTable(8);
  return *referableTable;
}

void QRXXMLTreeInfrastructure::activateReferenceTracking() {
  if (owner->getFlags().isInDefaultState()) referenceTracking = 1;
}

void QRXXMLTreeInfrastructure::hideAll() {
  // Call this before activateElement; a later call hides the activated ids again.
  for (uint32_t i = 0; i < cvIdCount; ++i) hiddenFlags[i] = 1;
}

void QRXXMLTreeInfrastructure::activateElement(uint32_t id) {
  if (id < cvIdCount) hiddenFlags[id] = 0;
}

QRXXMLElement*& QRXXMLTreeInfrastructure::openDummyBuffer(uint32_t id) const {
  // Hands out the slot itself so that the caller can fill it. Replacing a pointer does not delete
  // the old placeholder. Id 200 leads to slot 0.
  return dummyElements[id < cvIdCount ? id : 0];
}
