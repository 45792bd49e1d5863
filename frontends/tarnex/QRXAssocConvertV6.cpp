#include "QRXAssocConvertV6.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "QRXArray.h"
#include "QRXAtomicFile.h"
#include "QRXCategoricalField.h"
#include "QRXDAssociationResult.h"
#include "QRXMsg.h"
#include "QRXUXMLostream.h"
#include "QRXV6AssocFile.h"

using namespace qrxassoc;

namespace {

short fail(int number, const char* text = nullptr) {
  if (QRXMsg::instanceExists()) QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, number, text);
  return -2;
}

// Before the first element that is not smaller, so the array stays ascending.
void insertAscending(QRXArray<int32_t>& ids, int32_t id) {
  const int32_t* first = ids.array();
  const int32_t at = static_cast<int32_t>(std::lower_bound(first, first + ids.size(), id) - first);
  ids.addAtPosition(at, id);
}

std::string bytesOf(const QRXString& s) { return std::string(s.c_str(), s.length()); }

// The item list with each name's position, so a name is found in one step.
class ItemList {
 public:
  explicit ItemList(int32_t capacity) : list(QRXString(), capacity) {}

  // The name's position, the name appended when it is new.
  int32_t add(const char* name) {
    const QRXString item(name);
    const auto known = mvPositions.emplace(bytesOf(item), list.size());
    if (known.second) list.addAsLast(item);
    return known.first->second;
  }

  // The name's position, or -1.
  int32_t find(const char* name) const {
    const auto at = mvPositions.find(bytesOf(QRXString(name)));
    return at != mvPositions.end() ? at->second : -1;
  }

  QRXArray<QRXString> list;

 private:
  std::unordered_map<std::string, int32_t> mvPositions;
};

// Appends the indexes of the side's names; false when a name is not known.
bool indexesOf(const QRXV6AssocItemset& side, const ItemList& items, QRXArray<int32_t>& ids) {
  for (const std::string& name : side.items) {
    const int32_t at = items.find(name.c_str());
    if (at < 0) return false;
    insertAscending(ids, at);
  }
  return true;
}

struct IdsHash {
  size_t operator()(const std::vector<int32_t>& ids) const {
    uint64_t h = 1469598103934665603ull ^ ids.size();
    for (const int32_t id : ids) h = (h ^ static_cast<uint32_t>(id)) * 1099511628211ull;
    return static_cast<size_t>(h ^ (h >> 32));
  }
};

// The itemsets by their items: for each set of items the position of the
// itemset of the greatest support count (the earliest of equal counts) and
// whether more than one itemset holds those items. Built once, after the
// itemsets are read, so each rule side costs one look instead of a pass
// over the itemset list.
class ItemsetIndex {
 public:
  explicit ItemsetIndex(const QRXArray<QRXDAssocItemset*>& sets) {
    mvKept.reserve(static_cast<size_t>(sets.size()));
    for (int32_t i = 0; i < sets.size(); ++i) {
      const QRXArray<int32_t>* items = sets[i]->getItems();
      if (items == nullptr) continue;
      const int32_t support = sets[i]->getSupport();
      const auto entry = mvKept.emplace(key(*items), Kept{i, support, false});
      if (entry.second) continue;
      Kept& kept = entry.first->second;
      kept.several = true;
      if (support > kept.support) {
        kept.position = i;
        kept.support = support;
      }
    }
  }

  // The kept itemset's position, or -1; duplicate, when given, is set when
  // more than one itemset holds the items.
  int32_t lookup(const QRXArray<int32_t>& ids, bool* duplicate) const {
    const auto at = mvKept.find(key(ids));
    if (at == mvKept.end()) return -1;
    if (at->second.several && duplicate != nullptr) *duplicate = true;
    return at->second.position;
  }

 private:
  struct Kept {
    int32_t position;
    int32_t support;
    bool several;
  };

  static std::vector<int32_t> key(const QRXArray<int32_t>& ids) {
    return std::vector<int32_t>(ids.array(), ids.array() + ids.size());
  }

  std::unordered_map<std::vector<int32_t>, Kept, IdsHash> mvKept;
};

// The header's counts only size the lists at first, so a count that no
// line backs cannot claim the memory.
int32_t initialCapacity(int32_t announced) { return announced < 1024 ? announced : 1024; }

// The support count of a support in percent; false when it is no 32-bit
// number (a support of inf or 1e10 percent), which makes the line malformed.
bool supportCount(int32_t transactions, double percent, int32_t& count) {
  const double c = transactions * percent * 0.01 + 0.5;
  if (!(c > -2147483649.0 && c < 2147483648.0)) return false;
  count = static_cast<int32_t>(c);
  return true;
}

template <class T>
struct OwnedPointers {
  explicit OwnedPointers(int32_t capacity) : list(nullptr, capacity) {}
  ~OwnedPointers() {
    for (int32_t i = 0; i < list.size(); ++i) delete list[i];
  }
  OwnedPointers(const OwnedPointers&) = delete;
  OwnedPointers& operator=(const OwnedPointers&) = delete;
  QRXArray<T*> list;
};

}  // namespace

short qrxAssocConvertV6(const char* v6FileName, const char* pmmlFileName) {
  return qrxAssocConvertV6(v6FileName, pmmlFileName, v6FileName);
}

short qrxAssocConvertV6(const char* v6FileName, const char* pmmlFileName, const char* givenName) {
  QRXAtomicFile out(pmmlFileName, std::ios::out | std::ios::binary);
  if (!out.isOpen()) return fail(kMsgCannotWritePMML, pmmlFileName);
  QRXUXMLostream xml(out.stream(), 1);
  try {
    QRXV6AssocFile file(v6FileName);
    if (!file.valid) return fail(kMsgCannotOpenV6, givenName);
    const QRXV6AssocHeader* header = file.header();
    // A sequential-patterns result has no rules to convert.
    if (header == nullptr || header->resultType != 1) return fail(kMsgBadV6);
    const int32_t transactions = header->numberOfTransactions;
    const int32_t announcedRules = header->numberOfRules;

    QRXCategoricalField itemField("UNKNOWN1", 0, QRX_FT_CATEGORICAL);
    QRXCategoricalField transactionField("UNKNOWN2", 0, QRX_FT_CATEGORICAL);
    QRXDAssociationResult result(&itemField, &transactionField);
    result.numberOfTransactions = transactions;
    result.numberOfItems = header->numberOfItems;
    result.maxNumberOfItemsPerTA = header->maxItemsPerTransaction;
    result.avgNumberOfItemsPerTA = header->avgItemsPerTransaction;
    result.minimumSupport = header->minimumSupport * 0.01;
    result.minimumConfidence = header->minimumConfidence * 0.01;

    ItemList items(initialCapacity(header->numberOfItems));
    OwnedPointers<QRXDAssocItemset> itemsets(initialCapacity(header->numberOfItemsets));
    OwnedPointers<QRXDAssocRule> rules(initialCapacity(header->numberOfRules));

    if (file.firstItemset() != 0) return fail(kMsgBadV6);
    for (int32_t n = 0; n < header->numberOfItemsets; ++n) {
      QRXV6AssocItemset* read = nullptr;
      if (file.nextItemset(read) != 0) return fail(kMsgBadV6);
      std::unique_ptr<QRXV6AssocItemset> line(read);
      QRXArray<int32_t> ids(0, line->itemCount);
      for (const std::string& name : line->items) insertAscending(ids, items.add(name.c_str()));
      int32_t support = 0;
      if (!supportCount(transactions, line->support, support)) return fail(kMsgBadV6);
      itemsets.list.addAsLast(new QRXDAssocItemset(&ids, support));
    }
    file.endItemsets();

    const ItemsetIndex byItems(itemsets.list);
    if (file.firstRule() != 0) return fail(kMsgBadV6);
    bool duplicate = false;
    for (int32_t n = 0; n < header->numberOfRules; ++n) {
      QRXV6AssocRule* read = nullptr;
      if (file.nextRule(read) != 0) return fail(kMsgBadV6);
      std::unique_ptr<QRXV6AssocRule> rule(read);
      QRXArray<int32_t> bodyIds(0, 4), headIds(0, 4), wholeIds(0, 8);
      const bool bodyKnown = indexesOf(*rule->body, items, bodyIds);
      const bool headKnown = indexesOf(*rule->head, items, headIds);
      const int32_t body = bodyKnown ? byItems.lookup(bodyIds, &duplicate) : -1;
      const int32_t head = headKnown ? byItems.lookup(headIds, &duplicate) : -1;
      int32_t whole = -1;
      if (bodyKnown && headKnown) {
        indexesOf(*rule->body, items, wholeIds);
        indexesOf(*rule->head, items, wholeIds);
        whole = byItems.lookup(wholeIds, nullptr);
      }
      int32_t support = 0;
      if (!supportCount(transactions, rule->support, support)) return fail(kMsgBadV6);
      const double confidence = rule->confidence * 0.01;
      if (body >= 0 && head >= 0 && whole >= 0 && support >= 1 && confidence > 0 &&
          confidence <= 1)
        rules.list.addAsLast(new QRXDAssocRule(body, head, whole, support, confidence));
    }
    file.endRules();
    file.close();

    if (duplicate && QRXMsg::instanceExists())
      QRXMsg::exception(QRX_SEV_WARNING, QRX_KERNEL, kMsgDuplicateItemsets);
    if (rules.list.size() < announcedRules && QRXMsg::instanceExists())
      QRXMsg::exception(QRX_SEV_WARNING, QRX_KERNEL, kMsgRulesDropped);

    result.updateName(givenName);
    result.setItems(&items.list, nullptr);
    result.setItemsets(&itemsets.list);
    result.setRules(&rules.list);
    result.saveResults(xml);
    xml.flushPendingStuff(0);
    if (!out.commit()) return fail(kMsgCannotWritePMML, pmmlFileName);
    return 0;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
    return fail(kMsgBadV6);
  }
}
