/*
 * Backs the child-slot templates with the work that needs no element type: key look-ups in the
 * tree's index, the state change of a holder, copying support and the hand-over of a start tag.
 * The look-ups reach the index through the element's tree infrastructure and answer null while
 * reference tracking is off, so callers treat that like a missing key.
 */
#include "QRXGChildren.h"

#include <unordered_map>

#include <xercesc/sax2/Attributes.hpp>

namespace qrxg {

// Adds one bit to the present flag word, so a verdict already recorded stays; changed() drops the
// verdict separately.
void leaveDefaultState(const QRXXMLElement& e) {
  const QRXXMLFlagMgr& f = e.getFlags();
  f.setAllFlags(QRXXMLFlagMgr(f.getWord() | QRXXMLFlagMgr::cvNotDefaultBit));
}

const QRXXMLReferableElem* lookUp(const QRXXMLElement& holder, uint32_t id, const QRXString& key) {
  QRXXMLTreeInfrastructure& tree = holder.openTreeInfrastructure();
  if (!tree.referenceTrackingIsActive()) return nullptr;
  const QRXXMLHashTable& table = tree.referables();
  const uint32_t hash = QRXXMLHashTable::calcHashValue(key, id);
  for (const QRXXMLHashTable::QRXXMLHashTableElem* entry = table.findFirstEntryFor(hash);
       entry != nullptr; entry = entry->next) {
    // The same key may be registered under several parents, so a match with another parent is
    // passed over and the walk goes on.
    if (entry->elemPtr != nullptr && entry->hash == hash && entry->elemID == id &&
        entry->elemPtr->getParentElement() == &holder && entry->keyVal == key)
      return entry->elemPtr;
  }
  return nullptr;
}

const QRXXMLReferableElem* lookUpInTree(const QRXXMLElement& holder, uint32_t id,
                                        const QRXString& key) {
  QRXXMLTreeInfrastructure& tree = holder.openTreeInfrastructure();
  if (!tree.referenceTrackingIsActive()) return nullptr;
  const QRXXMLHashTable& table = tree.referables();
  const uint32_t hash = QRXXMLHashTable::calcHashValue(key, id);
  return table.find(table.findFirstEntryFor(hash), hash, id, key);
}

const QRXXMLReferableElem* targetOf(const QRXXMLElement& e, const RefHandle& handle) {
  if (handle == QRXXMLElement::RefListIterNULL) return nullptr;
  QRXXMLTreeInfrastructure& tree = e.openTreeInfrastructure();
  if (!tree.referenceTrackingIsActive()) return nullptr;
  const QRXXMLHashTable& table = tree.referables();
  const QRXXMLElement::QRXXMLReference& r = *handle;
  // typeIDs packs three ids: 0x030201 gives 1, 2 and 3.
  return table.find3(table.findFirstEntryFor(r.hash), r.hash, r.typeIDs & 0xffu,
                     (r.typeIDs >> 8) & 0xffu, r.typeIDs >> 16, r.key);
}

void takeHiddenIds(QRXXMLElement& copy, const QRXXMLElement& source) {
  const QRXXMLElement* reached = &source;
  // Climbs to the nearest element that has an infrastructure, asking first so that none is opened
  // on the source needlessly.
  while (!reached->hasTreeInfrastructure() && reached->hasParentElement())
    reached = reached->getParentElement();
  if (!reached->hasTreeInfrastructure()) return;
  const QRXXMLTreeInfrastructure& from = reached->openTreeInfrastructure();
  const uint32_t n = QRXXMLFlagMgr::maxAllowedNbOfElementTypes();
  uint32_t id = 0;
  while (id < n && !from.isHidden(id)) ++id;
  if (id == n) return;
  QRXXMLTreeInfrastructure& to = copy.openTreeInfrastructure();
  // Must precede the loop, which only reactivates ids.
  to.hideAll();
  for (id = 0; id < n; ++id)
    if (!from.isHidden(id)) to.activateElement(id);
}

// With source order b, a1, a2 and copies noted as a1, a2, b, the result is b, a1, a2.
void ChildCopier::orderLike(OrderList& order) const {
  if (mvSourceOrder == nullptr) return;
  std::unordered_map<const QRXXMLElement*, QRXXMLElement*> copyOf;
  for (const auto& pair : mvPairs) copyOf[pair.first] = pair.second;
  OrderList ordered;
  ordered.reserve(order.size());
  std::unordered_map<const QRXXMLElement*, bool> taken;
  for (const QRXXMLElement* s : *mvSourceOrder) {
    auto at = copyOf.find(s);
    // taken starts out false for a new copy, so a source listed twice places its copy once.
    if (at != copyOf.end() && !taken[at->second]) {
      ordered.push_back(at->second);
      taken[at->second] = true;
    }
  }
  for (QRXXMLElement* c : order) {
    if (!taken[c]) ordered.push_back(c);
  }
  order.swap(ordered);
}

void descend(QRXXMLElement& holder, QRXXMLElement& child, const XMLCh* name, unsigned int length,
             const XERCES_CPP_NAMESPACE::Attributes& attributes) {
  QRXParser& p = holder.parser();
  // The child is made current before it sees its start tag, and pushed only afterwards.
  p.setEntryElement(child);
  child.startElement(name, length, attributes);
  p.push(&child);
}

QRXString attributeValue(const XERCES_CPP_NAMESPACE::Attributes& attributes, const XMLCh* name) {
  const XMLCh* value = attributes.getValue(name);
  return value != nullptr ? attributeText(value) : QRXString();
}

}  // namespace qrxg
