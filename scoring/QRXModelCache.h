// QRXModelCache: the process's cache of opened models.
//
// Entries (an opened model with its name, alias, owner, pinned flag and
// PMML size) live under integer ids. Models are found again by their
// stored-model header or by an alias, reserved for a caller by raising their
// use count, and evicted, the unpinned one with the oldest access first,
// when the cache is full. QRX_MX_MAX_OPEN_MODELS (2 when unset or not a
// non-negative integer) bounds the unpinned entries: pinned models are
// always added.
//
// One cache serves the whole process, also every library copy of the
// scoring core in it: its address is published in QRXMX_CACHE as
// "<process id>:<16 hexadecimal digits>" (the address's bytes in memory
// order), and a value is used only when the process id is ours and the
// address is one this process issued, so a value inherited across fork or
// set by hand is never dereferenced.
//
// Ownership: the cache owns its elements, never the opened models; removing
// an entry clears the model's cached flag, which deletes a model nobody
// uses. Arrays and rows returned are new; the caller deletes them.
//
// Thread safety: every operation that reads or changes entries runs under
// the cache's mutex (re-entrant for its owner; a member of the cache, so
// every library copy takes the same one). Finding or creating the cache and
// writing QRXMX_CACHE run under the kernel's publication lock. Lock order:
// publication lock, cache mutex, a model's use-count lock.
// Requires: destroyModelCache runs while no other thread uses the cache.
#ifndef QRX_MODEL_CACHE_H
#define QRX_MODEL_CACHE_H

#include <atomic>
#include <cstdint>
#include <map>

#include "QRXModelHeaderKey.h"
#include "QRXMutex.h"
#include "QRXString.h"
#include "qrxexport.h"

class QRXOpenedModel;

class QRX_EXPORT QRXModelCacheElement {
 public:
  QRXModelCacheElement(short& status, QRXOpenedModel* model, QRXString name, QRXString alias,
                       QRXString owner, int pinned, int64_t pmmlSize);
  QRXModelCacheElement(const QRXModelCacheElement&) = delete;
  QRXModelCacheElement& operator=(const QRXModelCacheElement&) = delete;

  QRXOpenedModel* getOpenedModel() const { return mvModel; }
  // Copies of their own (see the .cpp).
  QRXString getModelname() const;
  QRXString getModelAlias() const;
  QRXString getOwner() const;
  int64_t getPmmlSize() const { return mvPmmlSize; }
  int isPinned() const { return mvPinned; }
  double getLastAccessTime() const;
  int32_t getUseCount() const;

 private:
  QRXOpenedModel* mvModel;  // not owned
  QRXString mvName;
  QRXString mvAlias;
  QRXString mvOwner;
  int mvPinned;
  int64_t mvPmmlSize;
};

// One cache entry as a row of a table function.
struct QRX_EXPORT QRXModelInfoTF {
  QRXModelInfoTF(int32_t id, const QRXModelCacheElement* element);

  int32_t cacheId;
  QRXString modelName;
  QRXString modelAlias;
  QRXString owner;
  double lastAccessTime;
  int32_t pinned;
  int64_t pmmlSize;
  int32_t useCount;
};

class QRX_EXPORT QRXModelCache {
 public:
  // The process's cache, found or created.
  static QRXModelCache* getModelCache();
  // Deletes the process's cache (creating one first when there is none) and
  // empties QRXMX_CACHE; models nobody uses are deleted with it.
  static void destroyModelCache();

  // The new entry's id (0 or more); -1 no room (unpinned and the pinned
  // entries fill the cache), -2 an unpinned model with an equal header is
  // cached, -3 the alias is in use.
  int32_t addCacheElement(QRXOpenedModel* model, QRXString name, QRXString alias, QRXString owner,
                          int pinned, int64_t pmmlSize);
  // 0 removed and its model deleted, 1 removed and its model still in use,
  // -1 no such id.
  int32_t removeCacheElement(int32_t id);
  // Every entry (all not 0) or every unpinned one; 1 when every removed
  // model was deleted, 0 when one is still in use.
  int32_t clearCache(int all);

  // Finds a cached model and raises its use count, under one lock: the
  // model, or null. Prefer these to reserveModel + getOpenedModel, between
  // which the entry may be evicted.
  QRXOpenedModel* reserveOpenedModel(const signed char* header);
  // The same for a header of up to `available` bytes (longer than 160).
  QRXOpenedModel* reserveOpenedModel(const signed char* header, int32_t available);
  QRXOpenedModel* reserveOpenedModel(const QRXString& alias);
  // The same for any model key (a plain PMML's content key too).
  QRXOpenedModel* reserveOpenedModel(const QRXModelHeaderKey& key);
  // The same answering the id (-1 none).
  int32_t reserveModel(const signed char* header);
  int32_t reserveModel(const QRXString& alias);

  // Finds without reserving: the id or -1. leastUsed not 0: of equal
  // headers the one with the smallest use count.
  int32_t getCacheId(const signed char* header, int leastUsed);
  int32_t getCacheId(const QRXString& alias);
  // Null when the id is not cached or its model's use count is 0.
  QRXOpenedModel* getOpenedModel(int32_t id);
  // A new[] array of count ids in ascending order.
  int32_t* getCacheIds(int32_t& count, int unpinnedOnly);
  // A new row for the entry, or null.
  QRXModelInfoTF* extractTFInfo(int32_t id);
  // Frees the model locators of every cached model.
  void deleteAllModelLocators();

  // The maximum that addCacheElement applies now; valid is set to 1 when
  // QRX_MX_MAX_OPEN_MODELS gave it.
  static int32_t maximumEntries(int& valid);
  // The QRXMX_CACHE text of an address, and the address a text gives
  // (null unless it names this process and an address it issued).
  static QRXString pointer2string(const void* address);
  static void* string2pointer(const QRXString& text);
  // The id after lastId: 1, 2, ... 2147483647, then 0.
  static int32_t nextCacheId(int32_t lastId);

  QRXModelCache(const QRXModelCache&) = delete;
  QRXModelCache& operator=(const QRXModelCache&) = delete;

 private:
  QRXModelCache();
  ~QRXModelCache();

  int32_t getNextCacheId() { return mvLastId = nextCacheId(mvLastId); }
  int32_t findByKey(const QRXModelHeaderKey& key, int leastUsed) const;
  int32_t findByAlias(const QRXString& alias) const;
  void evict(int32_t count);
  static QRXString getEnvVar(const char* name);
  static void setEnvVar(const char* name, const QRXString& value);

  // Checked when an address is taken from the environment.
  static const uint64_t cvMagic = 0x5152584d43616368ULL;
  uint64_t mvMagic;
  QRXMutexResource mvMutex;
  std::map<int32_t, QRXModelCacheElement*> mvEntries;
  std::multimap<QRXString, int32_t> mvAliases;
  int32_t mvLastId;
  int32_t mvPinnedCount;

  static std::atomic<QRXModelCache*> pcvModelCache;
};

#endif
