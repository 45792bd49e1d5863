#include "QRXAssocConvertV6.h"

#include <cstdint>
#include <fstream>
#include <memory>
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

void insertAscending(QRXArray<int32_t>& ids, int32_t id) {
  int32_t at = 0;
  while (at < ids.size() && ids[at] < id) ++at;
  ids.addAtPosition(at, id);
}

// Appends the indexes of the side's names; false when a name is not known.
bool indexesOf(const QRXV6AssocItemset& side, const QRXArray<QRXString>& items,
               QRXArray<int32_t>& ids) {
  for (const std::string& name : side.items) {
    const int32_t at = items.find(QRXString(name.c_str()));
    if (at < 0) return false;
    insertAscending(ids, at);
  }
  return true;
}

// The position of the matching itemset with the greatest support count (the
// earliest of equal counts), or -1.
int32_t lookup(const QRXArray<int32_t>& ids, const QRXArray<QRXDAssocItemset*>& sets,
               bool* duplicate) {
  int32_t kept = -1;
  int32_t keptSupport = 0;
  int matches = 0;
  for (int32_t i = 0; i < sets.size(); ++i) {
    const QRXArray<int32_t>* items = sets[i]->getItems();
    if (items == nullptr || items->size() != ids.size()) continue;
    bool same = true;
    for (int32_t k = 0; k < ids.size() && same; ++k) same = (*items)[k] == ids[k];
    if (!same) continue;
    if (++matches == 2 && duplicate != nullptr) *duplicate = true;
    if (kept < 0 || sets[i]->getSupport() > keptSupport) {
      kept = i;
      keptSupport = sets[i]->getSupport();
    }
  }
  return kept;
}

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

    QRXArray<QRXString> items(QRXString(), initialCapacity(header->numberOfItems));
    OwnedPointers<QRXDAssocItemset> itemsets(initialCapacity(header->numberOfItemsets));
    OwnedPointers<QRXDAssocRule> rules(initialCapacity(header->numberOfRules));

    if (file.firstItemset() != 0) return fail(kMsgBadV6);
    for (int32_t n = 0; n < header->numberOfItemsets; ++n) {
      QRXV6AssocItemset* read = nullptr;
      if (file.nextItemset(read) != 0) return fail(kMsgBadV6);
      std::unique_ptr<QRXV6AssocItemset> line(read);
      QRXArray<int32_t> ids(0, line->itemCount);
      for (const std::string& name : line->items) {
        const QRXString item(name.c_str());
        int32_t at = items.find(item);
        if (at < 0) {
          items.addAsLast(item);
          at = items.size() - 1;
        }
        insertAscending(ids, at);
      }
      int32_t support = 0;
      if (!supportCount(transactions, line->support, support)) return fail(kMsgBadV6);
      itemsets.list.addAsLast(new QRXDAssocItemset(&ids, support));
    }
    file.endItemsets();

    if (file.firstRule() != 0) return fail(kMsgBadV6);
    bool duplicate = false;
    for (int32_t n = 0; n < header->numberOfRules; ++n) {
      QRXV6AssocRule* read = nullptr;
      if (file.nextRule(read) != 0) return fail(kMsgBadV6);
      std::unique_ptr<QRXV6AssocRule> rule(read);
      QRXArray<int32_t> bodyIds(0, 4), headIds(0, 4), wholeIds(0, 8);
      const bool bodyKnown = indexesOf(*rule->body, items, bodyIds);
      const bool headKnown = indexesOf(*rule->head, items, headIds);
      const int32_t body = bodyKnown ? lookup(bodyIds, itemsets.list, &duplicate) : -1;
      const int32_t head = headKnown ? lookup(headIds, itemsets.list, &duplicate) : -1;
      int32_t whole = -1;
      if (bodyKnown && headKnown) {
        indexesOf(*rule->body, items, wholeIds);
        indexesOf(*rule->head, items, wholeIds);
        whole = lookup(wholeIds, itemsets.list, nullptr);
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
    result.setItems(&items, nullptr);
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
