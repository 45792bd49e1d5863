// Keys, references and the referable-element index.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../test_trace_env.h"
#include "QRXString.h"
#include "QRXTrace.h"
#include "QRXXMLHashTable.h"
#include "QRXXMLReferableElem.h"
#include "test_element_vocabulary.h"

using testvocab::TestElement;
using Entry = QRXXMLHashTable::QRXXMLHashTableElem;

namespace {

// Two keys whose 32-bit lookup2 hashes are equal.
const char* const kCollidingA = "field14539";
// The element id is merely added to the text hash, so this pair collides under whatever id both
// keys share.
const char* const kCollidingB = "field55118";

// Formats a pointer through the same kind of stream insertion as the expected listings, because
// the text form, also that of null, depends on the platform.
std::string address(const void* p) {
  std::ostringstream out;
  out << p;
  return out.str();
}

// getline drops the line ends, so a final newline leaves no trace in the result. A caller that
// cares about it must append a marker.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A root with tracking on and helpers that add children bound to its tree.
class RefsTest : public ::testing::Test {
 protected:
  // Tracking has to be on before children are added, because a key or reference set earlier is not
  // entered later by these helpers. The tree() call also makes root create its infrastructure.
  void SetUp() override {
    ASSERT_EQ(QRXString::setDefaultConverter("UTF-8"), 0);
    tree().activateReferenceTracking();
  }
  QRXXMLTreeInfrastructure& tree() { return root.openTreeInfrastructure(); }
  QRXXMLHashTable& table() { return tree().referables(); }
  // The vector holds unique_ptrs, so the returned reference stays valid when later additions make
  // the vector grow.
  TestElement& add(uint32_t id) {
    root.children.push_back(std::make_unique<TestElement>(id, &tree(), &root));
    return *root.children.back();
  }
  // setName escapes the text and indexes the element under that escaped key, so names used here
  // avoid characters that escaping would change.
  TestElement& keyed(uint32_t id, const char* name) {
    TestElement& e = add(id);
    e.setName(QRXString(name));
    return e;
  }
  // The target need not exist: the reference is recorded now and resolved when a search or a
  // dangling check asks for it.
  TestElement& fieldRef(const char* field) {
    TestElement& e = add(testvocab::kFieldRef);
    e.setField(QRXString(field));
    return e;
  }
  // Mirrors a real search: hash key and id, take the bucket of that hash, then walk its chain
  // comparing hash, id and text. Returns null when nothing fits.
  const QRXXMLReferableElem* lookup(uint32_t id, const char* key) {
    const QRXString k(key);
    const uint32_t h = QRXXMLHashTable::calcHashValue(k, id);
    return table().find(table().findFirstEntryFor(h), h, id, k);
  }

  TestElement root{testvocab::kDoc};
};

TEST(HashValueTest, idsShiftTheHashByTheirDifference) {
  for (const char* key : {"", "a", "petal_length", "a key longer than twelve bytes, twice over"}) {
    const QRXString k(key);
    // 32 - 14 = 18 for every key, whatever its length. The searches over several ids depend on
    // this, as they derive the next hash without reading the key again.
    EXPECT_EQ(QRXXMLHashTable::calcHashValue(k, 32) - QRXXMLHashTable::calcHashValue(k, 14), 18u);
    // The addition wraps modulo 2^32, so the largest id acts like subtracting 1.
    EXPECT_EQ(QRXXMLHashTable::calcHashValue(k, 0xffffffffu),
              QRXXMLHashTable::calcHashValue(k, 0) - 1u);
  }
  EXPECT_EQ(QRXXMLHashTable::calcHashValue(QRXString(kCollidingA), 14),
            QRXXMLHashTable::calcHashValue(QRXString(kCollidingB), 14));
  EXPECT_NE(QRXXMLHashTable::calcHashValue(QRXString("ab"), 0),
            QRXXMLHashTable::calcHashValue(QRXString("ba"), 0));
}

TEST_F(RefsTest, keyedElementsAreFoundByKeyAndId) {
  TestElement& data = keyed(testvocab::kDataField, "age");
  // The same text under another id is a separate entry; neither replaces the other.
  TestElement& derived = keyed(testvocab::kDerivedField, "age");
  EXPECT_EQ(lookup(testvocab::kDataField, "age"), &data);
  EXPECT_EQ(lookup(testvocab::kDerivedField, "age"), &derived);
  EXPECT_EQ(lookup(testvocab::kResultField, "age"), nullptr);
  EXPECT_EQ(lookup(testvocab::kDataField, "ag"), nullptr);
  ASSERT_NE(data.getReferableInfo(), nullptr);
  EXPECT_EQ(data.getReferableInfo()->elemPtr, &data);
  EXPECT_EQ(table().getNbOfEntries(), 2u);

  data.removeReferableElement();
  // Removal must also clear the element's handle, or a later removal would work on an entry that
  // is gone or reused.
  EXPECT_EQ(data.getReferableInfo(), nullptr);
  EXPECT_EQ(lookup(testvocab::kDataField, "age"), nullptr);
  EXPECT_EQ(table().getNbOfEntries(), 1u);
}

TEST_F(RefsTest, collidingKeysAreToldApartByTheirText) {
  TestElement& a = keyed(testvocab::kDataField, kCollidingA);
  TestElement& b = keyed(testvocab::kDataField, kCollidingB);
  ASSERT_EQ(a.getReferableInfo()->hash, b.getReferableInfo()->hash);
  // Counts the other entries with the same hash, so two colliding entries each show 1.
  EXPECT_EQ(a.getReferableInfo()->nbSameHash, 1u);
  EXPECT_EQ(b.getReferableInfo()->nbSameHash, 1u);
  EXPECT_EQ(lookup(testvocab::kDataField, kCollidingA), &a);
  EXPECT_EQ(lookup(testvocab::kDataField, kCollidingB), &b);

  a.removeReferableElement();
  // Removing one partner has to lower the count in the entries that remain.
  EXPECT_EQ(b.getReferableInfo()->nbSameHash, 0u);
  EXPECT_EQ(lookup(testvocab::kDataField, kCollidingB), &b);
  // A hash match alone never answers: the missing colliding key finds nothing
  // and a reference to it dangles.
  EXPECT_EQ(lookup(testvocab::kDataField, kCollidingA), nullptr);
  fieldRef(kCollidingA);
  EXPECT_EQ(root.hasDanglingReferences(), 1);
}

TEST_F(RefsTest, aKeyInsertedTwiceKeepsBothAndFindsTheFirst) {
  TestElement& first = keyed(testvocab::kDataField, "x");
  TestElement& second = keyed(testvocab::kDataField, "x");
  EXPECT_EQ(table().getNbOfEntries(), 2u);
  // Duplicates are accepted, and the earlier one hides the later one until it is removed.
  EXPECT_EQ(lookup(testvocab::kDataField, "x"), &first);
  first.removeReferableElement();
  EXPECT_EQ(lookup(testvocab::kDataField, "x"), &second);
}

TEST_F(RefsTest, tableDoublesAtThe180thEntryAndEntriesStayValid) {
  std::vector<TestElement*> elements;
  for (int i = 0; i < 179; ++i)
    elements.push_back(&keyed(testvocab::kDataField, ("k" + std::to_string(i)).c_str()));
  // 179 entries still fit into 256 buckets; the next insertion triggers the growth.
  EXPECT_EQ(table().getCapacity(), 256u);
  elements.push_back(&keyed(testvocab::kDataField, "k179"));
  EXPECT_EQ(table().getCapacity(), 512u);
  EXPECT_EQ(table().getNbOfEntries(), 180u);
  for (size_t i = 0; i < elements.size(); ++i) {
    const std::string key = "k" + std::to_string(i);
    EXPECT_EQ(lookup(testvocab::kDataField, key.c_str()), elements[i]) << key;
    ASSERT_NE(elements[i]->getReferableInfo(), nullptr);
    // Growing moves entries to other records, so the handle in each element must be updated along
    // with them. A pointer to an Entry taken before an insertion may therefore be stale
    // afterwards.
    EXPECT_EQ(elements[i]->getReferableInfo()->elemPtr, elements[i]) << key;
    EXPECT_EQ(table().findFirstEntryFor(elements[i]->getReferableInfo()->hash)->elemPtr != nullptr,
              true);
  }
  // Removing through the moved entries works.
  for (TestElement* e : elements) e->removeReferableElement();
  EXPECT_EQ(table().getNbOfEntries(), 0u);
}

TEST_F(RefsTest, erasingABucketRecordMovesTheSecondEntryIntoIt) {
  // With 256 buckets the low byte picks the bucket: 0x1234 and 0x1334 both end in 0x34, so all
  // three entries share bucket 52.
  const uint32_t h = 0x1234u;
  TestElement& head = add(testvocab::kDataField);
  TestElement& second = add(testvocab::kDataField);
  TestElement& third = add(testvocab::kDataField);
  // The explicit hash replaces the computed one, which lets the test choose the chain layout.
  head.addReferableElement(QRXString("h"), h);
  second.addReferableElement(QRXString("s"), h + 256);  // same bucket, other hash
  third.addReferableElement(QRXString("t"), h);
  const Entry* bucket = table().findFirstEntryFor(h);
  ASSERT_EQ(head.getReferableInfo(), bucket);
  // Only head shares this hash; second is in the same chain but does not count.
  EXPECT_EQ(third.getReferableInfo()->nbSameHash, 1u);

  // The first entry sits in the bucket record itself, which cannot be unlinked like a chained one.
  // The next entry is moved into it, and the handle of second must follow.
  head.removeReferableElement();
  EXPECT_EQ(second.getReferableInfo(), bucket);
  EXPECT_EQ(bucket->elemPtr, &second);
  EXPECT_EQ(third.getReferableInfo()->nbSameHash, 0u);
  // The walk has to pass second, whose hash differs, to reach third.
  EXPECT_EQ(table().find(bucket, h, testvocab::kDataField, QRXString("t")), &third);
}

TEST_F(RefsTest, eraseRefusesWhatIsNotInTheTable) {
  TestElement& e = add(testvocab::kDataField);
  EXPECT_EQ(table().erase(nullptr), -2);
  // Carries the key and element that are inserted below, but it is a separate object: membership
  // goes by the entry's address, not by equal contents.
  Entry stray(1, testvocab::kDataField, 0, QRXString("k"), &e);
  EXPECT_EQ(table().erase(&stray), -2);  // empty table
  e.setName(QRXString("k"));
  EXPECT_EQ(table().erase(&stray), -2);  // not in its chain
  // Erasing by element needs both parts to fit. Here the hash is off by one; further down the hash
  // is right but the element is not.
  EXPECT_EQ(table().erase(e.getReferableInfo()->hash + 1, &e), -2);
  TestElement& other = add(testvocab::kDataField);
  EXPECT_EQ(table().erase(e.getReferableInfo()->hash, &other), -2);
  // None of the refused calls may change the count.
  EXPECT_EQ(table().getNbOfEntries(), 1u);
}

TEST_F(RefsTest, erasingByElementLeavesNoStaleHandle) {
  const uint32_t h = 77;
  TestElement& head = add(testvocab::kDataField);
  TestElement& second = add(testvocab::kDataField);
  head.addReferableElement(QRXString("h"), h);
  second.addReferableElement(QRXString("s"), h);
  // Returns 0 on success. This form is given an element instead of an entry, so it has to find the
  // entry and reset the element's handle itself.
  ASSERT_EQ(table().erase(h, &head), 0);
  // The bucket record now holds the second element: the first one must not
  // remove it later through its old handle.
  EXPECT_EQ(head.getReferableInfo(), nullptr);
  head.removeReferableElement();
  EXPECT_EQ(table().find(table().findFirstEntryFor(h), h, testvocab::kDataField, QRXString("s")),
            &second);
}

TEST_F(RefsTest, iterationVisitsEveryEntryInBucketOrder) {
  const QRXXMLHashTable::QRXXMLHashTableElem* bucket;
  const QRXXMLHashTable::QRXXMLHashTableElem* e;
  // On an empty table both cursors become null, so the loop below would end at once.
  table().getFirst(bucket, e);
  EXPECT_EQ(bucket, nullptr);
  EXPECT_EQ(e, nullptr);

  // Inserted out of order on purpose: 300 - 256 = 44 and 259 - 256 = 3, so "c" comes last although
  // it was added first.
  add(testvocab::kDataField).addReferableElement(QRXString("c"), 300);  // bucket 44
  add(testvocab::kDataField).addReferableElement(QRXString("a"), 3);    // bucket 3
  add(testvocab::kDataField).addReferableElement(QRXString("b"), 259);  // bucket 3, chained
  std::string order;
  for (table().getFirst(bucket, e); e != nullptr; table().getNext(bucket, e))
    order += e->keyVal.c_str();
  EXPECT_EQ(order, "abc");
}

TEST_F(RefsTest, findSearchesFurtherIdsWithShiftedHashes) {
  // The hash of the second id wraps below zero and back: 2 - 14 + 32.
  TestElement& e = add(testvocab::kDerivedField);
  // Hash 20 is what the search must arrive at from hash 2 and id 14: 2 - 14 wraps to 4294967284,
  // and adding 32 gives 20.
  e.addReferableElement(QRXString("k"), 20);
  const QRXString key("k");
  const Entry* start = table().findFirstEntryFor(2);
  EXPECT_EQ(table().find(start, 2, testvocab::kDataField, key), nullptr);
  // start belongs to the bucket of hash 2 and serves the first id; for the second id the search
  // has to change to bucket 20 by itself.
  EXPECT_EQ(table().find2(start, 2, testvocab::kDataField, testvocab::kDerivedField, key), &e);
  // A 0 in the middle means "no such id" and does not end the search; the third id is still tried.
  EXPECT_EQ(table().find3(start, 2, testvocab::kDataField, 0, testvocab::kDerivedField, key), &e);
  EXPECT_EQ(table().find3(start, 2, testvocab::kDataField, 0, 0, key), nullptr);
}

TEST_F(RefsTest, fieldRefResolvesThroughTheSecondSearchOfFind3) {
  TestElement& derived = keyed(testvocab::kDerivedField, "bmi");
  TestElement& result = keyed(testvocab::kResultField, "score");
  TestElement& ref = fieldRef("bmi");
  ASSERT_NE(ref.reference, QRXXMLElement::RefListIterNULL);
  const QRXXMLElement::QRXXMLReference& r = *ref.reference;
  // The stored hash is built with the first admissible id, 14. For the others the search shifts
  // it, by 18 for id 32 and by 23 for id 37.
  EXPECT_EQ(r.hash, QRXXMLHashTable::calcHashValue(QRXString("bmi"), testvocab::kDataField));
  // One target id per byte, lowest first: 14 + (32 << 8) + (37 << 16) = 2433038.
  EXPECT_EQ(r.typeIDs, testvocab::kFieldTargets);
  const Entry* start = table().findFirstEntryFor(r.hash);
  // The search for id 14 alone fails, which proves that the hit below comes from a further id.
  EXPECT_EQ(table().find(start, r.hash, testvocab::kDataField, r.key), nullptr);
  EXPECT_EQ(table().find3(start, r.hash, testvocab::kDataField, testvocab::kDerivedField,
                          testvocab::kResultField, r.key),
            &derived);
  TestElement& ref2 = fieldRef("score");
  const QRXXMLElement::QRXXMLReference& r2 = *ref2.reference;
  EXPECT_EQ(table().find3(table().findFirstEntryFor(r2.hash), r2.hash, testvocab::kDataField,
                          testvocab::kDerivedField, testvocab::kResultField, r2.key),
            &result);
  EXPECT_EQ(root.hasDanglingReferences(), 0);

  fieldRef("nothing");
  EXPECT_EQ(root.hasDanglingReferences(), 1);
  EXPECT_EQ(derived.hasDanglingReferences(), 1);  // the whole tree, from any element
}

TEST_F(RefsTest, removingAReferenceEndsTheDangling) {
  TestElement& ref = fieldRef("nothing");
  EXPECT_EQ(tree().referrings().size(), 1u);
  EXPECT_EQ(root.hasDanglingReferences(), 1);
  // The iterator is passed so that the call can reset it. Without that, the removal in
  // TestElement's destructor would use a list position that no longer exists.
  ref.removeReferringElement(ref.reference);
  EXPECT_EQ(ref.reference, QRXXMLElement::RefListIterNULL);
  EXPECT_TRUE(tree().referrings().empty());
  EXPECT_EQ(root.hasDanglingReferences(), 0);
  ref.removeReferringElement(ref.reference);  // a second time does nothing
}

TEST(TrackingOffTest, nothingIsIndexedOrRecorded) {
  TestElement root(testvocab::kDoc);
  auto data = std::make_unique<TestElement>(testvocab::kDataField, nullptr, &root);
  data->setName(QRXString("a"));
  EXPECT_EQ(data->getReferableInfo(), nullptr);
  auto ref = std::make_unique<TestElement>(testvocab::kFieldRef, nullptr, &root);
  ref->setField(QRXString("missing"));
  EXPECT_EQ(ref->reference, QRXXMLElement::RefListIterNULL);
  // The direct call is refused as well and returns the null iterator, so callers can store the
  // result without checking for tracking.
  EXPECT_EQ(ref->addReferringElement(QRXXMLElement::QRXXMLReference(1, 14, QRXString("m"))),
            QRXXMLElement::RefListIterNULL);
  // With tracking off, 0 means that no dangling reference is known, not that "missing" was
  // resolved.
  EXPECT_EQ(root.hasDanglingReferences(), 0);
  EXPECT_TRUE(root.openTreeInfrastructure().referrings().empty());

  std::ostringstream out;
  root.listAllReferences(out, 1);
  EXPECT_EQ(out.str(), " reference tracking is not activated.\n");
  ref.reset();
  data.reset();
}

TEST(TrackingOffTest, aTreeWithoutInfrastructureHasNoDanglingReferences) {
  TestElement root(testvocab::kDoc);
  EXPECT_EQ(root.hasDanglingReferences(), 0);
  std::ostringstream out;
  root.listAllReferences(out, 0);
  EXPECT_EQ(out.str(), " reference tracking is not activated.\n");
  EXPECT_EQ(root.hasTreeInfrastructure(), 0);  // neither call created one
}

TEST_F(RefsTest, listAllReferencesLayout) {
  TestElement& data = keyed(testvocab::kDataField, "a");
  TestElement& note = add(testvocab::kNote);
  // Without an explicit hash, the call computes one from the key and the element's id.
  note.addReferableElement(QRXString("n"));
  fieldRef("a");
  fieldRef("zz");
  std::ostringstream out;
  root.listAllReferences(out, 0);

  // Entries in iteration (bucket) order.
  std::vector<std::string> referable;
  const Entry* bucket;
  const Entry* e;
  // The order depends on the hash values, so the expected lines are gathered by walking the table
  // instead of being fixed.
  for (table().getFirst(bucket, e); e != nullptr; table().getNext(bucket, e)) {
    const bool isData = e->elemPtr == &data;
    // A one-digit id is padded to two characters before the bracket, hence the blank after 5.
    referable.push_back(std::to_string(referable.size()) + ": ID=" +
                        (isData ? "14(DataField)" : "5 (Note)") + ", key=" + e->keyVal.c_str() +
                        ", hash=" + std::to_string(e->hash) + ", points to " +
                        address(e->elemPtr));
  }
  // Tag names come from the first indexed element; a further id gets no "(".
  const std::string ids = "(ID=14(DataField)|32DerivedField)|37ResultField)";
  std::vector<std::string> expected = {"---------- referable elements: ---------"};
  expected.insert(expected.end(), referable.begin(), referable.end());
  // Both references appear in the referenced section, but "a" has a target and only "zz" is
  // repeated as dangling.
  for (const std::string& line :
       {std::string("---------- referenced elements ----------"), ids + ", name=a",
        ids + ", name=zz", std::string("---------- dangling references: ------------"),
        ids + ", name=zz", std::string("--------------------------------------------")})
    expected.push_back(line);
  EXPECT_EQ(linesOf(out.str()), expected);
}

TEST_F(RefsTest, writeContentListsEveryEntry) {
  TestElement& head = add(testvocab::kDataField);
  TestElement& chained = add(testvocab::kDataField);
  head.addReferableElement(QRXString("h"), 5);
  // 261 falls into bin 5 again, so this entry is chained behind head.
  chained.addReferableElement(QRXString("c"), 5 + 256);
  std::ostringstream out;
  table().writeContent(out);
  // The marker shows how the output ends: if the last newline were missing, "#" would stick to the
  // text before it instead of forming a line of its own.
  const std::vector<std::string> lines = linesOf(out.str() + "#");
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "Hash table: capacity   = 256");
  EXPECT_EQ(lines[1], "            nbOfEntries= 2");
  const std::string headAt = address(head.getReferableInfo());
  EXPECT_EQ(lines[2], "0: (bin 5): address=" + headAt + " (offs=5), hash=5, elemID=14, nbSameHash=0");
  EXPECT_EQ(lines[3], "           keyVal=h, elemPtr=" + address(&head) + "(id=14), next=" +
                          address(chained.getReferableInfo()) + "(id=14,key=c)");
  // rfind with position 0 is a starts-with test. The offset of a chained entry depends on where it
  // was allocated, so the comparison stops before it.
  EXPECT_EQ(lines[4].rfind("1: (bin 5): address=" + address(chained.getReferableInfo()) + " (offs=", 0),
            0u);
  EXPECT_EQ(lines[5], "           keyVal=c, elemPtr=" + address(&chained) + "(id=14), next=" +
                          address(nullptr));
  // The last entry of the chain has a null successor and so prints no id or key after it.
  EXPECT_EQ(lines[6], "");  // the closing line end
  EXPECT_EQ(lines[7], "#");
}

TEST_F(RefsTest, danglingReferenceIsTraced) {
  TraceEnvironment te;
  // Ends a trace that may already be running, so that the getInstance call below starts anew with
  // the variables set here.
  QRXTrace::exit();
  te.env.set("QRX_TRACEFILE", te.file("refs.log"));
  te.env.set("QRX_TRACELEVEL", "ALL");
  // The log is read while the trace is still open, so lines must reach the file at once.
  QRXTrace::getInstance().setFlush(1);
  fieldRef("lost");
  EXPECT_EQ(root.hasDanglingReferences(), 1);
  const std::string log = readFile(te.file("refs.log"));
  // Ends the trace so that later tests do not go on writing to this log.
  QRXTrace::exit();
  EXPECT_NE(log.find(") QRXXMLElement::hasDanglingReferences()\n"), std::string::npos) << log;
  // The message names all three admissible ids and the key, and the match begins at the bracket so
  // that the text before it can vary.
  EXPECT_NE(log.find(")   dangling reference to (14|32|37, lost) found.\n"), std::string::npos)
      << log;
}

}  // namespace
