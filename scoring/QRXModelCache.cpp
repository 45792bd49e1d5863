/*
 * Keeps opened models for the whole process, so that a model is found again by its header key or
 * alias instead of being opened anew. getModelCache finds the one instance through an atomic
 * pointer, or else through an environment variable holding its address. addCacheElement admits a
 * model and evicts the least recently used unpinned ones; the reserve methods find a model and
 * raise its use count in one step. Entries, aliases and the pinned count change together under
 * mvMutex, while the publication mutex guards the instance and the environment. Removing an entry
 * does not delete its model directly but tells it, by setCached(0), that the cache has let go.
 */
#include "QRXModelCache.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>
#include <vector>

#include "QRXAddressRecord.h"
#include "QRXEnvironment.h"
#include "QRXOpenedModel.h"
#include "QRXScoringTrace.h"
#include "QRXScoringTypes.h"

using namespace qrxscoring;

std::atomic<QRXModelCache*> QRXModelCache::pcvModelCache{nullptr};

namespace {

// Two hex digits for each byte of an address: 16 where pointers have 8 bytes.
const int32_t kAddressDigits = 2 * static_cast<int32_t>(sizeof(void*));

// String representations are shared by copies and counted without a lock:
// what the cache keeps or hands out is a copy of its own, so that no
// representation is shared by two threads.
QRXString ownCopy(const QRXString& s) { return QRXString(s.c_str(), s.length()); }

// Takes upper-case digits only, the form pointer2string writes; anything else gives -1.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// --- QRXModelCacheElement -----------------------------------------------------

QRXModelCacheElement::QRXModelCacheElement(short& status, QRXOpenedModel* model, QRXString name,
                                           QRXString alias, QRXString owner, int pinned,
                                           int64_t pmmlSize)
    : mvModel(model),
      mvName(ownCopy(name)),
      mvAlias(ownCopy(alias)),
      mvOwner(ownCopy(owner)),
      mvPinned(pinned),
      mvPmmlSize(pmmlSize) {
  status = 0;
}

QRXString QRXModelCacheElement::getModelname() const { return ownCopy(mvName); }
QRXString QRXModelCacheElement::getModelAlias() const { return ownCopy(mvAlias); }
QRXString QRXModelCacheElement::getOwner() const { return ownCopy(mvOwner); }

double QRXModelCacheElement::getLastAccessTime() const { return mvModel->getLastAccessTime(); }

int32_t QRXModelCacheElement::getUseCount() const { return mvModel->getUseCount(); }

// A snapshot that outlives the entry: the texts are copies. The element must stay alive while it
// is read, so extractTFInfo builds this under mvMutex.
QRXModelInfoTF::QRXModelInfoTF(int32_t id, const QRXModelCacheElement* element)
    : cacheId(id),
      modelName(element->getModelname()),
      modelAlias(element->getModelAlias()),
      owner(element->getOwner()),
      lastAccessTime(element->getLastAccessTime()),
      pinned(element->isPinned()),
      pmmlSize(element->getPmmlSize()),
      useCount(element->getUseCount()) {}

// --- finding, creating and destroying the cache --------------------------------

QRXModelCache::QRXModelCache() : mvMagic(cvMagic), mvLastId(0), mvPinnedCount(0) {
  if (qrxScoringTraceOn(QRXTRC_BASIC)) qrxScoringTrace(QRXTRC_BASIC, kTrcCacheCreated);
}

QRXModelCache::~QRXModelCache() {
  if (qrxScoringTraceOn(QRXTRC_BASIC)) qrxScoringTrace(QRXTRC_BASIC, kTrcCacheDeleted);
  // The model pointers are copied out first, because the elements holding them are deleted before
  // setCached is called.
  std::vector<QRXOpenedModel*> models;
  {
    QRXMutex guard(mvMutex);
    for (auto& entry : mvEntries) {
      models.push_back(entry.second->getOpenedModel());
      delete entry.second;
    }
    mvEntries.clear();
    mvAliases.clear();
    mvPinnedCount = 0;
  }
  // Models still in use live on uncached and go with their last user.
  for (QRXOpenedModel* model : models) model->setCached(0);
  mvMagic = 0;
}

QRXModelCache* QRXModelCache::getModelCache() {
  QRXModelCache* cache = pcvModelCache.load(std::memory_order_acquire);
  if (cache != nullptr) return cache;
  QRXMutex guard(qrxPublicationMutexResource());
  // Looked at again under the mutex: another thread may have published the cache since the first
  // load. The release store below pairs with the acquire loads, so a reader that sees the pointer
  // also sees the finished object.
  cache = pcvModelCache.load(std::memory_order_acquire);
  if (cache != nullptr) return cache;
  cache = static_cast<QRXModelCache*>(string2pointer(getEnvVar(kCacheVar)));
  if (cache == nullptr) {
    cache = new QRXModelCache;
    // Freed again when the environment cannot be told it.
    try {
      // The address is recorded before the variable names it, since string2pointer refuses an
      // address that was not recorded.
      qrxRecordIssuedAddress(cache);
      setEnvVar(kCacheVar, pointer2string(cache));
    } catch (...) {
      qrxForgetIssuedAddress(cache);
      delete cache;
      throw;
    }
  }
  pcvModelCache.store(cache, std::memory_order_release);
  return cache;
}

void QRXModelCache::destroyModelCache() {
  QRXMutex guard(qrxPublicationMutexResource());
  // Makes a cache if there is none, so there is one to delete. The pointer is cleared and the
  // address forgotten before the delete, so that a lookup waiting for the publication mutex cannot
  // find the old object. Callers must no longer use a pointer they got earlier.
  QRXModelCache* cache = getModelCache();
  pcvModelCache.store(nullptr, std::memory_order_release);
  qrxForgetIssuedAddress(cache);
  delete cache;
  setEnvVar(kCacheVar, QRXString(""));
  if (qrxScoringTraceOn(QRXTRC_BASIC)) qrxScoringTrace(QRXTRC_BASIC, kTrcCacheDestroyed);
}

// Writes the process id, a colon and the address bytes in memory order, not as a number. On a
// little-endian machine with 8-byte pointers, address 0x1234 in process 77 becomes
// "77:3412000000000000".
QRXString QRXModelCache::pointer2string(const void* address) {
  static const char kDigits[] = "0123456789ABCDEF";
  unsigned char bytes[sizeof(void*)];
  std::memcpy(bytes, &address, sizeof(void*));
  std::string text = std::to_string(static_cast<long long>(getpid()));
  text += ':';
  for (unsigned char b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0F];
  }
  return QRXString(text.c_str());
}

void* QRXModelCache::string2pointer(const QRXString& text) {
  const char* s = text.c_str();
  const char* colon = std::strchr(s, ':');
  if (colon == nullptr || colon == s) return nullptr;
  long long pid = 0;
  for (const char* p = s; p < colon; ++p) {
    // The limit is tested before each further digit, so pid stays at or below 1000000009 and
    // cannot overflow.
    if (*p < '0' || *p > '9' || pid > 100000000LL) return nullptr;
    pid = pid * 10 + (*p - '0');
  }
  // A child process inherits the environment but not this cache; the differing process id makes it
  // ignore the address.
  if (pid != static_cast<long long>(getpid())) return nullptr;
  const char* digits = colon + 1;
  int32_t n = static_cast<int32_t>(std::strlen(digits));
  if (n < 2) return nullptr;
  if (n > kAddressDigits) n = kAddressDigits;
  unsigned char bytes[sizeof(void*)] = {};
  // Reads whole pairs only: an odd last digit is ignored, and bytes without digits stay 0.
  for (int32_t i = 0; i + 1 < n; i += 2) {
    const int high = hexValue(digits[i]);
    const int low = hexValue(digits[i + 1]);
    if (high < 0 || low < 0) return nullptr;
    bytes[i / 2] = static_cast<unsigned char>(high << 4 | low);
  }
  void* address = nullptr;
  std::memcpy(&address, bytes, sizeof(void*));
  // Must come before the magic test, which reads memory at the address.
  if (!qrxIsIssuedAddress(address)) return nullptr;
  if (static_cast<QRXModelCache*>(address)->mvMagic != cvMagic) return nullptr;
  return address;
}

QRXString QRXModelCache::getEnvVar(const char* name) {
  if (name == nullptr) return QRXString("");
  std::string value;
  qrxGetEnvironment(name, value);
  QRXString text(value.c_str());
  if (qrxScoringTraceOn(QRXTRC_ALL)) {
    std::ostringstream line;
    line << kTrcReadEnv << name << kTrcReadEnvValue << text.c_str() << "]";
    qrxScoringTrace(QRXTRC_ALL, line);
  }
  return text;
}

void QRXModelCache::setEnvVar(const char* name, const QRXString& value) {
  if (name == nullptr) return;
  if (qrxScoringTraceOn(QRXTRC_ALL)) {
    std::ostringstream line;
    line << kTrcSetEnv << name << "=" << value.c_str() << "]";
    qrxScoringTrace(QRXTRC_ALL, line);
  }
  // An empty value is handed on as null; destroyModelCache uses this to withdraw the address.
  qrxSetEnvironment(name, value.length() == 0 ? nullptr : value.c_str());
}

// Gives the configured limit, or the default when the text is empty, not a number or negative;
// valid tells which. Zero is a valid limit, under which addCacheElement refuses every unpinned
// model.
int32_t QRXModelCache::maximumEntries(int& valid) {
  QRXString text;
  {
    QRXMutex guard(qrxPublicationMutexResource());
    text = getEnvVar(kMaxModelsVar);
  }
  valid = 0;
  if (text.length() == 0) return kDefaultMaxModels;
  int ok = 0;
  const int32_t value = text.asInteger(ok);
  if (!ok || value < 0) return kDefaultMaxModels;
  valid = 1;
  return value;
}

// --- entries -------------------------------------------------------------------

int32_t QRXModelCache::nextCacheId(int32_t lastId) {
  // Wraps to 0 rather than overflowing, so ids stay non-negative and negative results remain free
  // for failures.
  return lastId == std::numeric_limits<int32_t>::max() ? 0 : lastId + 1;
}

// Returns the new id, or -1 for a null model or when pinned entries alone fill the limit, -2 when
// the key is already cached, and -3 when the alias is taken. Pinned models skip the limit and the
// duplicate test, so one model may have several pinned copies. On a negative result the cache has
// not taken the model.
int32_t QRXModelCache::addCacheElement(QRXOpenedModel* model, QRXString name, QRXString alias,
                                       QRXString owner, int pinned, int64_t pmmlSize) {
  if (model == nullptr) return -1;
  int valid = 0;
  const int32_t maximum = maximumEntries(valid);
  // Admission, eviction and entry under one hold of the mutex, so that two
  // threads never both admit copies of one model.
  QRXMutex guard(mvMutex);
  int32_t result = 0;
  if (!pinned) {
    if (mvPinnedCount >= maximum)
      result = -1;
    else if (findByKey(model->getHeaderKey(), 0) >= 0)
      result = -2;
  }
  const int admitted = result == 0 ? 1 : 0;
  if (admitted && alias.length() > 0) {
    const int32_t found = findByAlias(alias);
    if (found >= 0) {
      const QRXOpenedModel* other = mvEntries[found]->getOpenedModel();
      // Only a pinned copy of the same model may share an alias. All holders of an alias therefore
      // have equal keys, and testing the one found is enough.
      if (!pinned || !(other->getHeaderKey() == model->getHeaderKey())) result = -3;
    }
  }
  if (qrxScoringTraceOn(QRXTRC_ALL)) {
    std::ostringstream line;
    line << kTrcAddVariables << maximum << " addOK=" << admitted
         << " ivPinnedCount=" << mvPinnedCount << " isvalid=" << valid;
    qrxScoringTrace(QRXTRC_ALL, line);
  }
  if (result < 0) return result;

  const int32_t n = static_cast<int32_t>(mvEntries.size());
  const int32_t unpinned = n - mvPinnedCount;
  // Makes room for one more. With a limit of 3 and 5 entries, 2 of them pinned, min(3, 3) removes
  // all 3 unpinned ones, and the new entry makes 3. When all are pinned nothing is evicted, and a
  // pinned newcomer exceeds the limit.
  if (n >= maximum && unpinned > 0) evict(std::min(n - maximum + 1, unpinned));

  short status = 0;
  std::unique_ptr<QRXModelCacheElement> element(
      new QRXModelCacheElement(status, model, name, alias, owner, pinned ? 1 : 0, pmmlSize));
  const int32_t id = getNextCacheId();
  // Whatever may run out of memory comes before the cache holds the model:
  // until it does, its maker frees it. The alias's node is made apart and
  // moved in without allocating.
  std::multimap<QRXString, int32_t> named;
  if (alias.length() > 0) named.emplace(ownCopy(alias), id);
  // If the map has no room for the entry, element still owns the object and frees it; ownership is
  // given up only once the entry stands.
  mvEntries[id] = element.get();
  element.release();  // the cache's now
  if (!named.empty()) mvAliases.insert(named.extract(named.begin()));
  if (pinned) ++mvPinnedCount;
  model->setCached(1);
  return id;
}

void QRXModelCache::evict(int32_t count) {
  for (int32_t k = 0; k < count; ++k) {
    double best = std::numeric_limits<double>::infinity();
    int32_t candidate = -1;
    for (const auto& entry : mvEntries) {
      // Only pins protect an entry; the use count is not looked at. With ticks 7, 3 and 9 the
      // entry at 3 goes, and on a tie the one visited last.
      if (entry.second->isPinned()) continue;
      const double t = entry.second->getOpenedModel()->getLastAccessTick();
      if (t <= best) {
        best = t;
        candidate = entry.first;
      }
    }
    if (candidate < 0) return;
    // Called after the loop has ended, as it erases from the map. It takes mvMutex again while
    // addCacheElement holds it, so the mutex must let its holder re-enter.
    removeCacheElement(candidate);
  }
}

int32_t QRXModelCache::removeCacheElement(int32_t id) {
  QRXMutex guard(mvMutex);
  auto it = mvEntries.find(id);
  if (it == mvEntries.end()) return -1;
  QRXModelCacheElement* element = it->second;
  if (element->isPinned()) --mvPinnedCount;
  // Aliases are ordered by name, so the id has to be searched for. An entry has at most one alias,
  // hence the break.
  for (auto a = mvAliases.begin(); a != mvAliases.end(); ++a) {
    if (a->second == id) {
      mvAliases.erase(a);
      break;
    }
  }
  mvEntries.erase(it);
  QRXOpenedModel* model = element->getOpenedModel();
  delete element;
  // Gives 0 when setCached returns nonzero and 1 otherwise; an unknown id gave -1 above.
  return model->setCached(0) ? 0 : 1;
}

int32_t QRXModelCache::clearCache(int all) {
  int32_t count = 0;
  // Works on a copy of the ids, as the mutex is not held between removals. An id another thread
  // removed meanwhile gives -1, which does not change the result.
  int32_t* ids = getCacheIds(count, all == 0 ? 1 : 0);
  if (qrxScoringTraceOn(QRXTRC_ALL)) {
    std::ostringstream line;
    line << kTrcModelsToRemove << count;
    qrxScoringTrace(QRXTRC_ALL, line);
  }
  int32_t result = 1;
  for (int32_t i = 0; i < count; ++i) {
    if (qrxScoringTraceOn(QRXTRC_ALL)) {
      std::ostringstream line;
      line << kTrcCacheId << i + 1 << ": " << ids[i];
      qrxScoringTrace(QRXTRC_ALL, line);
    }
    if (removeCacheElement(ids[i]) == 1) result = 0;
  }
  delete[] ids;
  return result;
}

// The caller must hold mvMutex. With leastUsed set, the copy with the smallest use count is
// chosen, which spreads users over pinned copies: for counts 2, 0, 1 the search stops at the
// second. Without it the first match is returned.
int32_t QRXModelCache::findByKey(const QRXModelHeaderKey& key, int leastUsed) const {
  if (!key.isValid()) return -1;
  int32_t best = -1;
  int32_t bestCount = 0;
  for (const auto& entry : mvEntries) {
    const QRXOpenedModel* model = entry.second->getOpenedModel();
    if (!(model->getHeaderKey() == key)) continue;
    if (!leastUsed) return entry.first;
    const int32_t count = model->getUseCount();
    if (best < 0 || count < bestCount) {
      best = entry.first;
      bestCount = count;
    }
    if (count == 0) break;
  }
  return best;
}

// Chooses among the copies sharing an alias as findByKey does with leastUsed; it also needs
// mvMutex held.
int32_t QRXModelCache::findByAlias(const QRXString& alias) const {
  int32_t best = -1;
  int32_t bestCount = 0;
  auto range = mvAliases.equal_range(alias);
  for (auto it = range.first; it != range.second; ++it) {
    auto entry = mvEntries.find(it->second);
    if (entry == mvEntries.end()) continue;
    const int32_t count = entry->second->getUseCount();
    if (best < 0 || count < bestCount) {
      best = it->second;
      bestCount = count;
    }
    if (count == 0) break;
  }
  return best;
}

int32_t QRXModelCache::getCacheId(const signed char* header, int leastUsed) {
  QRXMutex guard(mvMutex);
  return findByKey(QRXModelHeaderKey(header), leastUsed);
}

int32_t QRXModelCache::getCacheId(const QRXString& alias) {
  QRXMutex guard(mvMutex);
  return findByAlias(alias);
}

QRXOpenedModel* QRXModelCache::reserveOpenedModel(const signed char* header) {
  return reserveOpenedModel(QRXModelHeaderKey(header));
}

QRXOpenedModel* QRXModelCache::reserveOpenedModel(const signed char* header, int32_t available) {
  return reserveOpenedModel(QRXModelHeaderKey(header, available));
}

QRXOpenedModel* QRXModelCache::reserveOpenedModel(const QRXModelHeaderKey& key) {
  QRXMutex guard(mvMutex);
  const int32_t id = findByKey(key, 1);
  if (id < 0) return nullptr;
  QRXOpenedModel* model = mvEntries[id]->getOpenedModel();
  // Counted before the mutex is released, so no other thread can remove the entry between finding
  // the model and marking it in use.
  model->incrementUseCount();
  return model;
}

QRXOpenedModel* QRXModelCache::reserveOpenedModel(const QRXString& alias) {
  QRXMutex guard(mvMutex);
  const int32_t id = findByAlias(alias);
  if (id < 0) return nullptr;
  QRXOpenedModel* model = mvEntries[id]->getOpenedModel();
  model->incrementUseCount();
  return model;
}

// Reserves like reserveOpenedModel but hands out the id, or -1; getOpenedModel then turns the id
// into the model.
int32_t QRXModelCache::reserveModel(const signed char* header) {
  QRXMutex guard(mvMutex);
  const int32_t id = findByKey(QRXModelHeaderKey(header), 1);
  if (id >= 0) mvEntries[id]->getOpenedModel()->incrementUseCount();
  return id;
}

int32_t QRXModelCache::reserveModel(const QRXString& alias) {
  QRXMutex guard(mvMutex);
  const int32_t id = findByAlias(alias);
  if (id >= 0) mvEntries[id]->getOpenedModel()->incrementUseCount();
  return id;
}

QRXOpenedModel* QRXModelCache::getOpenedModel(int32_t id) {
  QRXMutex guard(mvMutex);
  auto it = mvEntries.find(id);
  if (it == mvEntries.end()) return nullptr;
  QRXOpenedModel* model = it->second->getOpenedModel();
  // Adds no use of its own: a model nobody has reserved is answered with null.
  return model->getUseCount() > 0 ? model : nullptr;
}

int32_t* QRXModelCache::getCacheIds(int32_t& count, int unpinnedOnly) {
  QRXMutex guard(mvMutex);
  // One element more than needed, so an empty cache also gives a real array. The caller frees it
  // with delete[], as clearCache does.
  int32_t* ids = new int32_t[mvEntries.size() + 1];
  count = 0;
  for (const auto& entry : mvEntries) {
    if (unpinnedOnly && entry.second->isPinned()) continue;
    ids[count++] = entry.first;
  }
  return ids;
}

QRXModelInfoTF* QRXModelCache::extractTFInfo(int32_t id) {
  QRXMutex guard(mvMutex);
  auto it = mvEntries.find(id);
  if (it == mvEntries.end()) return nullptr;
  // The caller owns the returned object.
  return new QRXModelInfoTF(id, it->second);
}

void QRXModelCache::deleteAllModelLocators() {
  // Under the mutex: other threads may be adding or evicting meanwhile.
  QRXMutex guard(mvMutex);
  // The entries themselves stay cached; only their models are told to drop the locator.
  for (auto& entry : mvEntries) entry.second->getOpenedModel()->deleteModelLocator();
}
