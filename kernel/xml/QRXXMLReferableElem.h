// QRXXMLReferableElem: base of the element classes that carry a key other
// elements refer to by text.
//
// While the tree's reference tracking is on, a keyed element registers its key
// in the tree's QRXXMLHashTable and keeps the address of its entry (hashEntry);
// the table updates that address whenever the entry moves. The destructor does
// not touch the index: a keyed class removes its key itself
// (removeReferableElement) before it goes away or when its key changes.
//
// Thread safety: as its tree (one thread at a time).
#ifndef QRX_XML_REFERABLE_ELEM_H
#define QRX_XML_REFERABLE_ELEM_H

#include <cstdint>

#include "QRXXMLElement.h"
#include "QRXXMLHashTable.h"
#include "qrxexport.h"

class QRX_EXPORT QRXXMLReferableElem : public QRXXMLElement {
 public:
  explicit QRXXMLReferableElem(uint32_t flags) : QRXXMLElement(flags), hashEntry(nullptr) {}
  QRXXMLReferableElem(QRXXMLTreeInfrastructure* tree, QRXXMLElement* parent, uint32_t flags)
      : QRXXMLElement(tree, parent, flags), hashEntry(nullptr) {}
  QRXXMLReferableElem(const QRXXMLReferableElem&) = delete;
  QRXXMLReferableElem& operator=(const QRXXMLReferableElem&) = delete;

  void setReferableInfo(QRXXMLHashTable::QRXXMLHashTableElem& entry) { hashEntry = &entry; }
  // Null while the element is not indexed.
  const QRXXMLHashTable::QRXXMLHashTableElem* getReferableInfo() const { return hashEntry; }

  // With tracking on, indexes the key under the element's own id (flag bits
  // 0-6); with tracking off nothing happens.
  void addReferableElement(const QRXString& key);
  // The same with a hash the caller computed.
  void addReferableElement(const QRXString& key, uint32_t hash);
  // Removes the entry (tracking on); hashEntry becomes null in every case.
  void removeReferableElement();

 private:
  friend class QRXXMLHashTable;
  QRXXMLHashTable::QRXXMLHashTableElem* hashEntry;
};

#endif
