// QRXXMLHashTable: the tree-wide index of keyed elements.
//
// A chained hash table keyed by (hash of the key text plus element id, element
// id, key text). The number of buckets is a power of two; the first entry of
// each chain lives in the bucket array itself, an array record whose elemPtr
// is null is an empty bucket, further entries are linked records. Entries with
// equal hash values always share one chain and count each other in
// nbSameHash. The table does not own the elements; it keeps every indexed
// element's hashEntry pointing at the element's entry when entries move.
//
// Lookups always compare the key text: a matching hash and id alone never
// answer an element. Two entries with the same key and id are both kept and
// lookups find the first one in chain order.
//
// Thread safety: the table belongs to its tree (one thread at a time).
#ifndef QRX_XML_HASH_TABLE_H
#define QRX_XML_HASH_TABLE_H

#include <cstdint>
#include <iosfwd>

#include "QRXString.h"
#include "qrxexport.h"

class QRXXMLReferableElem;

class QRX_EXPORT QRXXMLHashTable {
 public:
  class QRX_EXPORT QRXXMLHashTableElem {
   public:
    QRXXMLHashTableElem();
    QRXXMLHashTableElem(uint32_t h, uint32_t id, uint32_t sameHash, const QRXString& key,
                        QRXXMLReferableElem* element);
    QRXXMLHashTableElem(const QRXXMLHashTableElem&) = delete;
    // Copies the five values; next becomes null.
    QRXXMLHashTableElem& operator=(const QRXXMLHashTableElem& other);
    void set(uint32_t h, uint32_t id, uint32_t sameHash, const QRXString& key,
             QRXXMLReferableElem* element);

    uint32_t hash;
    uint32_t elemID;
    uint32_t nbSameHash;  // other entries of the table with the same hash
    QRXString keyVal;
    QRXXMLReferableElem* elemPtr;  // not owned; null marks an empty bucket
    QRXXMLHashTableElem* next;
  };

  // 2 to the power (log2Capacity modulo 32) buckets.
  explicit QRXXMLHashTable(uint32_t log2Capacity);
  ~QRXXMLHashTable();
  QRXXMLHashTable(const QRXXMLHashTable&) = delete;
  QRXXMLHashTable& operator=(const QRXXMLHashTable&) = delete;

  uint32_t getNbOfEntries() const { return nbOfEntries; }
  uint32_t getCapacity() const { return mask + 1; }

  // Bob Jenkins' lookup2 hash of the key's bytes (initial value 0) plus id,
  // modulo 2^32: the hashes of one key for two ids differ by the ids'
  // difference.
  static uint32_t calcHashValue(const QRXString& key, uint32_t id);

  // The bucket record of the hash.
  const QRXXMLHashTableElem* findFirstEntryFor(uint32_t hash) const {
    return buckets + (hash & mask);
  }

  // Adds an entry and answers it; null when no record can be allocated.
  QRXXMLHashTableElem* insert(uint32_t hash, uint32_t id, const QRXString& key,
                              QRXXMLReferableElem* element);
  QRXXMLHashTableElem* insert(uint32_t id, const QRXString& key, QRXXMLReferableElem* element);

  // The first element indexed under (hash, id, key) in the chain from start.
  const QRXXMLReferableElem* find(const QRXXMLHashTableElem* start, uint32_t hash, uint32_t id,
                                  const QRXString& key) const;
  // The target of a reference admitting two or three element ids; hash is
  // the key's hash for id1. An id of 0 finds nothing.
  const QRXXMLReferableElem* find2(const QRXXMLHashTableElem* start, uint32_t hash, uint32_t id1,
                                   uint32_t id2, const QRXString& key) const;
  const QRXXMLReferableElem* find3(const QRXXMLHashTableElem* start, uint32_t hash, uint32_t id1,
                                   uint32_t id2, uint32_t id3, const QRXString& key) const;

  // 0, or -2 (nothing changed) when the entry is null, the table is empty or
  // the entry is not in its chain.
  short erase(QRXXMLHashTableElem* entry);
  // 0, or -2 when no entry of the hash's chain points to the element.
  short erase(uint32_t hash, QRXXMLReferableElem* element);

  // Iteration in bucket order; both positions null at the end.
  void getFirst(const QRXXMLHashTableElem*& bucket, const QRXXMLHashTableElem*& entry) const;
  void getNext(const QRXXMLHashTableElem*& bucket, const QRXXMLHashTableElem*& entry) const;

  // Diagnostic listing of every entry.
  void writeContent(std::ostream& out) const;

 private:
  static uint32_t calcHashValue(const unsigned char* bytes, uint32_t length, uint32_t id);
  const QRXXMLReferableElem* findInChain(const QRXXMLHashTableElem* start, uint32_t hash,
                                         uint32_t id, const QRXString& key) const;
  // Removes the entry found at position previous->next (or the bucket record
  // when previous is null).
  void unlink(QRXXMLHashTableElem* bucket, QRXXMLHashTableElem* previous,
              QRXXMLHashTableElem* entry);
  // Doubles the buckets; keeps the table as it is when memory runs out.
  void grow();
  void cleanUp();

  uint32_t nbOfEntries;
  uint32_t mask;
  QRXXMLHashTableElem* buckets;
};

#endif
