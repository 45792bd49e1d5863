/*
 * Keeps the tree-wide index of keyed elements and the list of references to them in step with the
 * tree, and reports references whose target is not indexed. Both collections live in the tree
 * infrastructure and are touched only while reference tracking is active. Elements enter and leave
 * the hash table, references enter and leave the list, and neither step resolves anything.
 * Resolution happens on demand, when the dangling check or the listing looks each reference up in
 * the table, so a reference may be added before its target.
 */
#include "QRXXMLReferableElem.h"

#include <ostream>
#include <sstream>

#include "QRXMsg.h"
#include "QRXTrace.h"
#include "QRXXMLTexts.h"

namespace {

bool traceAll() {
  QRXTrace& trace = QRXTrace::getInstance();
  return trace.getTraceLevel() >= QRXTRC_ALL && trace.isComponentActive(QRX_DACC);
}

// A reference packs up to three admissible element ids into one word: bits 0-7, bits 8-15 and the
// rest. 0x00030201 gives 1, 2 and 3; 0x0105 gives 5, 1 and 0, where 0 means no further id.
uint32_t firstID(uint32_t typeIDs) { return typeIDs & 0xffu; }
uint32_t secondID(uint32_t typeIDs) { return (typeIDs >> 8) & 0xffu; }
uint32_t thirdID(uint32_t typeIDs) { return typeIDs >> 16; }

// r.hash must be the key's hash for the first id. Hashes of one key differ just by the ids'
// difference, so if id 5 hashes to 1000, id 7 hashes to 1002 and the key text need not be hashed
// again.
const QRXXMLReferableElem* targetOf(const QRXXMLHashTable& table,
                                    const QRXXMLElement::QRXXMLReference& r) {
  return table.find3(table.findFirstEntryFor(r.hash), r.hash, firstID(r.typeIDs),
                     secondID(r.typeIDs), thirdID(r.typeIDs), r.key);
}

}  // namespace

// --- keyed elements -------------------------------------------------------------

void QRXXMLReferableElem::addReferableElement(const QRXString& key) {
  const uint32_t id = flags.getElementTypeID();
  addReferableElement(key, QRXXMLHashTable::calcHashValue(key, id));
}

// The hash must belong to this key and this element's own type id, or lookups will search the
// wrong chain. Without tracking, hashEntry stays as it was.
void QRXXMLReferableElem::addReferableElement(const QRXString& key, uint32_t hash) {
  QRXXMLTreeInfrastructure& tree = openTreeInfrastructure();
  if (!tree.referenceTrackingIsActive()) return;
  hashEntry = tree.referables().insert(hash, flags.getElementTypeID(), key, this);
  // Only a record without memory is not inserted: a key that lookups would
  // miss must not pass for an absent one.
  QRXMsg::checkMade(hashEntry);
}

void QRXXMLReferableElem::removeReferableElement() {
  if (hashEntry != nullptr) {
    QRXXMLTreeInfrastructure& tree = openTreeInfrastructure();
    // Erasing by entry, not by key, removes this element's own record even when another element
    // has the same key and id.
    if (tree.referenceTrackingIsActive()) tree.referables().erase(hashEntry);
  }
  hashEntry = nullptr;
}

// --- references (members of QRXXMLElement) -------------------------------------

QRXXMLTreeInfrastructure* QRXXMLElement::trackingTree() const {
  QRXXMLTreeInfrastructure& tree = openTreeInfrastructure();
  return tree.referenceTrackingIsActive() ? &tree : nullptr;
}

QRXXMLElement::RefListIter QRXXMLElement::addReferringElement(const QRXXMLReference& reference) {
  QRXXMLTreeInfrastructure* tree = trackingTree();
  if (tree == nullptr) return RefListIterNULL;
  RefList& list = tree->referrings();
  return list.insert(list.end(), reference);
}

QRXXMLElement::RefListIter QRXXMLElement::addReferringElement(uint32_t typeIDs,
                                                             const QRXString& key) {
  return addReferringElement(
      QRXXMLReference(QRXXMLHashTable::calcHashValue(key, firstID(typeIDs)), typeIDs, key));
}

// The position is reset even when tracking is off, so a second call with it does nothing.
void QRXXMLElement::removeReferringElement(RefListIter& position) {
  if (position != RefListIterNULL) {
    QRXXMLTreeInfrastructure* tree = trackingTree();
    if (tree != nullptr) tree->referrings().erase(position);
  }
  position = RefListIterNULL;
}

// Answers 1 at the first reference without a target. 0 also comes back when tracking is off, so it
// does not prove that all references resolve.
int QRXXMLElement::hasDanglingReferences() const {
  const QRXXMLTreeInfrastructure* tree = findTreeInfrastructure();
  if (tree == nullptr || !tree->referenceTrackingIsActive()) return 0;
  const bool trace = traceAll();
  if (trace) QRXTrace::getInstance().trace(qrxxml::kHasDanglingReferences, QRX_DACC, QRXTRC_ALL);
  const QRXXMLHashTable& table = tree->getReferables();
  for (const QRXXMLReference& r : tree->referringList) {
    if (targetOf(table, r) != nullptr) continue;
    if (trace) {
      std::ostringstream line;
      line << qrxxml::kDanglingReference << firstID(r.typeIDs) << '|' << secondID(r.typeIDs) << '|'
           << thirdID(r.typeIDs) << ", " << r.key.c_str() << qrxxml::kDanglingReferenceEnd;
      QRXTrace::getInstance().trace(line, QRX_DACC, QRXTRC_ALL);
    }
    return 1;
  }
  return 0;
}

void QRXXMLElement::listAllReferences(std::ostream& out, int withTable) const {
  using namespace qrxxml;
  const QRXXMLTreeInfrastructure* tree = findTreeInfrastructure();
  if (tree == nullptr || !tree->referenceTrackingIsActive()) {
    out << kTrackingNotActivated << '\n';
    return;
  }
  const QRXXMLHashTable& table = tree->getReferables();
  if (withTable) table.writeContent(out);

  out << kReferableHeader << '\n';
  const QRXXMLHashTable::QRXXMLHashTableElem* bucket;
  const QRXXMLHashTable::QRXXMLHashTableElem* e;
  uint32_t i = 0;
  for (table.getFirst(bucket, e); e != nullptr; table.getNext(bucket, e), ++i) {
    out << i << kReferableID << e->elemID;
    if (e->elemID < 10) out << ' ';
    if (e->elemPtr != nullptr) out << '(' << e->elemPtr->getElementTypeWithID(e->elemID).c_str() << ')';
    out << kReferableKey << e->keyVal.c_str() << kReferableHash << e->hash << kReferablePointsTo
        << static_cast<const void*>(e->elemPtr) << '\n';
  }

  // Any indexed element knows the tag names of its vocabulary.
  table.getFirst(bucket, e);
  // The loop above left e null, hence the fresh getFirst. With an empty table there is no namer
  // and ids appear without tag names.
  const QRXXMLElement* namer = e != nullptr ? e->elemPtr : nullptr;
  auto writeReference = [&](const QRXXMLReference& r, bool dangling) {
    const uint32_t ids[3] = {firstID(r.typeIDs), secondID(r.typeIDs), thirdID(r.typeIDs)};
    // For 0x00030001 the plain list shows 1, 0 and 3, while the dangling list leaves out the zero
    // id.
    const bool shown[3] = {true, dangling ? ids[1] != 0 : r.typeIDs >= 256,
                           dangling ? ids[2] != 0 : r.typeIDs > 0xffffu};
    out << kReferenceID << ids[0];
    if (namer != nullptr) out << '(' << namer->getElementTypeWithID(ids[0]).c_str() << ')';
    for (int k = 1; k < 3; ++k) {
      if (!shown[k]) continue;
      out << '|' << ids[k];
      if (namer != nullptr) out << namer->getElementTypeWithID(ids[k]).c_str() << ')';
    }
    out << kReferenceName << r.key.c_str() << '\n';
  };
  out << kReferencedHeader << '\n';
  for (const QRXXMLReference& r : tree->referringList) writeReference(r, false);
  out << kDanglingHeader << '\n';
  for (const QRXXMLReference& r : tree->referringList)
    if (targetOf(table, r) == nullptr) writeReference(r, true);
  out << kListingEnd << '\n';
}
