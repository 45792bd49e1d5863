// The element base: flag word, tree infrastructure, escapes and the small
// static helpers of the generated classes.
#include <string>

#include <gtest/gtest.h>

#include "QRXString.h"
#include "QRXXMLElement.h"
#include "test_element_vocabulary.h"

using testvocab::TestElement;

namespace {

// Drives the element framework through small hand-built trees and compares flag words, pointers
// and strings with fixed results. TestElement supplies the tags, while the flag tests use
// QRXXMLFlagMgr on its own. In the tree tests a root creates the shared infrastructure on first
// use, and descendants reach it through a given pointer or by climbing their parents, so they must
// be detached or destroyed before the root that owns it. The escape conversions are static and run
// from tables without any tree.
class ElementTest : public ::testing::Test {
 protected:
  // Narrow literals become QRXString through the default converter, and the escape row with
  // multibyte characters counts on UTF-8. A failed ASSERT here keeps the test body from running.
  void SetUp() override { ASSERT_EQ(QRXString::setDefaultConverter("UTF-8"), 0); }
};

// --- flag word ----------------------------------------------------------------

TEST_F(ElementTest, setDTDComplianceKeepsIdAndAttributeBits) {
  // Element id 39 with attributes 0 and 11 present.
  const QRXXMLFlagMgr f(39u | (1u << 19) | (1u << 30));
  // The object is const, yet the setters change its word, so a verdict can be recorded on an
  // element that is reached through const access.
  f.setDTDCompliance(QRXXMLFlagMgr::contentModelViolated, 39);
  // Bits 0 to 6 hold the element id, bits 7 to 13 the recorded id (39 << 7 = 4992), bit 14 is this
  // error code, 0x10000 marks a finished check, and attribute n sits at bit 19 + n.
  EXPECT_EQ(f.getWord(), 39u | (39u << 7) | (1u << 14) | 0x10000u | (1u << 19) | (1u << 30));
  EXPECT_EQ(f.getElementTypeID(), 39u);
  EXPECT_EQ(f.getErrorCode(), QRXXMLFlagMgr::contentModelViolated);
  EXPECT_EQ(f.complianceChecked(), 1);
  // The erroneous id and the unknown-content id share bits 7 to 13. The error code decides which
  // getter reports the value and which one returns 0.
  EXPECT_EQ(f.getFirstErroneousElemID(), 39u);
  EXPECT_EQ(f.getFirstElemIDWithUnknownContent(), 0u);
  EXPECT_EQ(f.containsAttr0(), 1);
  EXPECT_EQ(f.containsAttr11(), 1);
  EXPECT_EQ(f.containsAttr5(), 0);

  // A new verdict replaces the old one entirely; only the low 7 id bits count.
  f.setDTDCompliance(QRXXMLFlagMgr::complies, 0x80u | 3u);
  EXPECT_EQ(f.getErrorCode(), QRXXMLFlagMgr::complies);
  // 0x83 is cut to its low 7 bits, which leaves 3. With no error recorded, the shared field reads
  // as the unknown-content id.
  EXPECT_EQ(f.getFirstElemIDWithUnknownContent(), 3u);
  EXPECT_EQ(f.getFirstErroneousElemID(), 0u);
  EXPECT_EQ(f.getElementTypeID(), 39u);
  f.clearDTDComplianceFlag();
  EXPECT_EQ(f.getWord(), 39u | (1u << 19) | (1u << 30));
}

TEST_F(ElementTest, setElemWithUnknownContentRecordsOnceAVerdictHoldsAnId) {
  const QRXXMLFlagMgr fresh(39);
  // The return value 1 means the element's own id was written into the shared field. That alone
  // does not count as a compliance check.
  EXPECT_EQ(fresh.setElemWithUnknownContent(), 1);
  EXPECT_EQ(fresh.getWord(), 39u | (39u << 7));
  EXPECT_EQ(fresh.getFirstElemIDWithUnknownContent(), 39u);
  EXPECT_EQ(fresh.complianceChecked(), 0);

  const QRXXMLFlagMgr checked(39);
  checked.setDTDCompliance(QRXXMLFlagMgr::attributeValueViolated, 12);
  const uint32_t before = checked.getWord();
  // The field already holds 12 from the violation, so the call returns 0 and leaves the word
  // untouched; the first finding wins.
  EXPECT_EQ(checked.setElemWithUnknownContent(), 0);
  EXPECT_EQ(checked.getWord(), before);

  // A verdict "complies" records no id, so the unknown content is recorded.
  const QRXXMLFlagMgr complying(39);
  // Id 0 stands for "nothing recorded", so the field is still free although the checked bit is
  // set.
  complying.setDTDCompliance(QRXXMLFlagMgr::complies, 0);
  EXPECT_EQ(complying.setElemWithUnknownContent(), 1);
  EXPECT_EQ(complying.getFirstElemIDWithUnknownContent(), 39u);
  EXPECT_EQ(complying.complianceChecked(), 1);
}

TEST_F(ElementTest, attributeAndStateBitsTable) {
  const QRXXMLFlagMgr f(7);
  f.setAttr3();
  // The mask is shifted up by 19 and ORed in: 0x801 sets bits 19 and 30, and bit 22 from setAttr3
  // survives.
  f.setAttributeFlags(0x801u);  // attributes 0 and 11
  EXPECT_EQ(f.getWord(), 7u | (1u << 19) | (1u << 22) | (1u << 30));
  f.resetAttr3();
  EXPECT_EQ(f.containsAttr3(), 0);
  EXPECT_EQ(f.isRecursiveCall(), 0);
  f.setRecursiveCall();
  EXPECT_EQ(f.getWord() & 0x40000u, 0x40000u);
  f.setNonRecursiveCall();
  EXPECT_EQ(f.isRecursiveCall(), 0);
  // Attribute bits do not end the default state; bit 0x20000 does.
  EXPECT_EQ(f.isInDefaultState(), 1);
  EXPECT_EQ(QRXXMLFlagMgr(0x20000u).isInDefaultState(), 0);

  const QRXXMLFlagMgr copy(0);
  // Copies the whole word including the element id, so the id 0 given at construction is replaced
  // by 7.
  copy.setAllFlags(f.getAllFlags());
  EXPECT_EQ(copy.getWord(), f.getWord());
  EXPECT_EQ(QRXXMLFlagMgr::maxAllowedNbOfElementTypes(), 128u);
}

// --- tree infrastructure ------------------------------------------------------

TEST_F(ElementTest, rootCreatesAndOwnsTheInfrastructureOnFirstUse) {
  TestElement root(testvocab::kDoc);
  EXPECT_EQ(root.hasParentElement(), 0);
  EXPECT_EQ(root.hasTreeInfrastructure(), 0);
  QRXXMLTreeInfrastructure& tree = root.openTreeInfrastructure();
  EXPECT_EQ(root.ownsTreeInfrastructure(), 1);
  EXPECT_EQ(tree.getOwner(), &root);
  // A second call must return the existing object, since elements keep pointers to it.
  EXPECT_EQ(&root.openTreeInfrastructure(), &tree);

  // Declared after root and therefore destroyed before it, while the infrastructure it points to
  // still exists.
  TestElement child(testvocab::kNote, &tree, &root);
  EXPECT_EQ(child.hasParentElement(), 1);
  EXPECT_EQ(child.ownsTreeInfrastructure(), 0);
  EXPECT_EQ(&child.parser(), &root.parser());
}

TEST_F(ElementTest, grandchildFindsTheRootsInfrastructureAndLeavesItAlone) {
  // Root and grandchild live on the heap so that the test can choose the order in which they die.
  auto root = std::make_unique<TestElement>(testvocab::kDoc);
  TestElement child(testvocab::kDataField, nullptr, root.get());
  auto grandchild = std::make_unique<TestElement>(testvocab::kNote, nullptr, &child);

  // With no tree pointer of its own, the grandchild climbs to the root, and the infrastructure is
  // created there, not at the element that asked.
  QRXXMLTreeInfrastructure& tree = grandchild->openTreeInfrastructure();
  EXPECT_EQ(root->ownsTreeInfrastructure(), 1);
  EXPECT_EQ(&root->openTreeInfrastructure(), &tree);
  EXPECT_EQ(grandchild->ownsTreeInfrastructure(), 0);
  // The element in between asks later and gets the same one.
  EXPECT_EQ(child.hasTreeInfrastructure(), 0);
  EXPECT_EQ(&child.openTreeInfrastructure(), &tree);

  tree.hideAll();
  grandchild.reset();
  EXPECT_EQ(root->isHidden(testvocab::kNote), 1);  // still the same, intact state
  // child outlives root in this scope, so its parent and tree pointers must be cleared before root
  // is freed.
  child.changeTreeInfoAndParentElement(nullptr, nullptr);
  root.reset();  // frees the infrastructure (the sanitizer build sees a leak otherwise)
}

TEST_F(ElementTest, rebindingAFormerRootFreesItsOwnInfrastructure) {
  TestElement root(testvocab::kDoc);
  TestElement adopted(testvocab::kDataField);
  // Hiding everything marks the old tree, so that the last check can tell the two trees apart.
  adopted.openTreeInfrastructure().hideAll();
  ASSERT_EQ(adopted.ownsTreeInfrastructure(), 1);
  adopted.setTreeInfoAndParentElement(&root.openTreeInfrastructure(), &root);
  EXPECT_EQ(adopted.ownsTreeInfrastructure(), 0);
  EXPECT_EQ(adopted.hasParentElement(), 1);
  EXPECT_EQ(adopted.isHidden(testvocab::kNote), 0);  // the root's tree, not the old one
}

TEST_F(ElementTest, hiddenIdsAndPlaceholderSlots) {
  TestElement root(testvocab::kDoc);
  QRXXMLTreeInfrastructure& tree = root.openTreeInfrastructure();
  EXPECT_EQ(root.isHidden(5), 0);
  tree.hideAll();
  tree.activateElement(testvocab::kDoc);
  tree.activateElement(500);  // ignored
  EXPECT_EQ(root.isHidden(testvocab::kDoc), 0);
  // 127 is the highest id that can be hidden. Larger ids such as 128 and 200 report 0 even after
  // hideAll.
  EXPECT_EQ(root.isHidden(127), 1);
  EXPECT_EQ(root.isHidden(200), 0);
  EXPECT_EQ(tree.isHidden(128), 0);

  // An id beyond the slot range falls back to slot 0. The call returns a reference to the stored
  // pointer, so the addresses of the slots can be compared.
  EXPECT_EQ(&tree.openDummyBuffer(200), &tree.openDummyBuffer(0));
  EXPECT_NE(&tree.openDummyBuffer(5), &tree.openDummyBuffer(0));
  EXPECT_EQ(tree.openDummyBuffer(5), nullptr);
  // The infrastructure deletes what a slot holds.
  tree.openDummyBuffer(5) = new TestElement(testvocab::kNote, &tree, &root);
  EXPECT_TRUE(tree.openDummyString().empty());
  tree.openDummyREAL() = 2.5;
  EXPECT_EQ(tree.openDummyREAL(), 2.5);
}

TEST_F(ElementTest, trackingSwitchesOnOnlyInTheDefaultState) {
  TestElement root(testvocab::kDoc);
  QRXXMLTreeInfrastructure& tree = root.openTreeInfrastructure();
  EXPECT_EQ(tree.referenceTrackingIsActive(), 0);
  tree.activateReferenceTracking();
  EXPECT_EQ(tree.referenceTrackingIsActive(), 1);

  // A root whose word carries 0x20000 is no longer in the default state, so the activation request
  // is ignored without an error.
  TestElement changed(0x20000u | testvocab::kDoc);
  changed.openTreeInfrastructure().activateReferenceTracking();
  EXPECT_EQ(changed.openTreeInfrastructure().referenceTrackingIsActive(), 0);
}

TEST_F(ElementTest, setDTDComplianceUnknownStopsAtTheFirstAncestorWithoutVerdict) {
  TestElement top(testvocab::kDoc);
  TestElement great(testvocab::kDataField, nullptr, &top);
  TestElement grand(testvocab::kDataField, nullptr, &great);
  TestElement parent(testvocab::kDataField, nullptr, &grand);
  TestElement leaf(testvocab::kNote, nullptr, &parent);
  // great is left out on purpose: it forms the gap between top and the three lower elements that
  // hold a verdict.
  top.getFlags().setDTDCompliance(QRXXMLFlagMgr::contentModelViolated, 5);
  for (TestElement* e : {&grand, &parent, &leaf})
    e->getFlags().setDTDCompliance(QRXXMLFlagMgr::contentModelViolated, 5);

  // The walk clears leaf, parent and grand, then meets great without a verdict and stops. It
  // relies on nothing above such an element needing a reset, so top keeps its verdict.
  leaf.setDTDComplianceUnknown();
  EXPECT_EQ(leaf.getFlags().complianceChecked(), 0);
  EXPECT_EQ(parent.getFlags().complianceChecked(), 0);
  EXPECT_EQ(grand.getFlags().complianceChecked(), 0);
  EXPECT_EQ(great.getFlags().complianceChecked(), 0);
  EXPECT_EQ(top.getFlags().complianceChecked(), 1);  // beyond the gap
  EXPECT_EQ(grand.getFlags().getElementTypeID(), uint32_t{testvocab::kDataField});
}

TEST_F(ElementTest, baseOperations) {
  TestElement e(testvocab::kDoc);
  const QRXXMLElement& base = e;
  // The qualified call bypasses TestElement's override and reaches the base version, which gives
  // the generic name even for a small id.
  EXPECT_STREQ(base.QRXXMLElement::getElementTypeWithID(3).c_str(), "XML_element");
  EXPECT_EQ(base.QRXXMLElement::getElementIDForType(QRXString("Doc")), 0u);
  // 99 is not in the vocabulary, so the override itself falls back to the base name.
  EXPECT_STREQ(e.getElementTypeWithID(99).c_str(), "XML_element");
}

// --- escapes --------------------------------------------------------------------

struct EscapeCase {
  // Input of the conversion under test. In the decoding table below this is the escaped text, and
  // stored is the decoded result.
  const char* raw;
  const char* stored;
};

TEST_F(ElementTest, convertToESCAPEAndBackTable) {
  // Only <, & and the double quote are replaced; > and the apostrophe pass through. An & is
  // escaped even where it begins an entity, otherwise "&lt;" would come back as "<".
  const EscapeCase cases[] = {
      {"plain", "plain"},
      {"", ""},
      {"a<b & \"c\"&amp;d>e", "a&lt;b &amp; &quot;c&quot;&amp;amp;d>e"},
      // Entity-like text is a value of its own and must come back unchanged.
      {"&lt;", "&amp;lt;"},
      {"&#60;&apos;'", "&amp;#60;&amp;apos;'"},
      {"<<&&\"\"", "&lt;&lt;&amp;&amp;&quot;&quot;"},
      {"gr\xc3\xbc\xc3\x9f <x>", "gr\xc3\xbc\xc3\x9f &lt;x>"},
  };
  for (const EscapeCase& c : cases) {
    const QRXString raw(c.raw);
    const QRXString stored = QRXXMLElement::convertToESCAPE(raw);
    EXPECT_STREQ(stored.c_str(), c.stored) << c.raw;
    EXPECT_STREQ(QRXXMLElement::convertFromESCAPE(stored).c_str(), c.raw) << c.raw;
  }
}

TEST_F(ElementTest, convertFromESCAPEDecodesTheFiveEntitiesOnce) {
  // Decoding is a single pass and does not rescan its output: "&amp;lt;" gives "&lt;" and stops
  // there. Character references, unknown names and entities without a semicolon stay as they are,
  // and a lone & does not hide the entity right after it.
  const EscapeCase cases[] = {
      {"&amp;lt;", "&lt;"},
      {"&gt;&lt;&amp;&apos;&quot;", "><&'\""},
      {"&#60; &#x3c; &nbsp;", "&#60; &#x3c; &nbsp;"},
      {"&amp", "&amp"},
      {"x&;&lt", "x&;&lt"},
      {"&&lt;", "&<"},
  };
  for (const EscapeCase& c : cases)
    EXPECT_STREQ(QRXXMLElement::convertFromESCAPE(QRXString(c.raw)).c_str(), c.stored) << c.raw;
}

TEST_F(ElementTest, unchangedTextsStayTheSameSharedString) {
  const QRXString text("nothing to escape > here");
  // Compares buffer addresses, not characters: text without anything to convert comes back sharing
  // the same buffer, with no copy made.
  EXPECT_EQ(QRXXMLElement::convertToESCAPE(text).c_str(), text.c_str());
  EXPECT_EQ(QRXXMLElement::convertFromESCAPE(text).c_str(), text.c_str());
}

TEST_F(ElementTest, preparePCDATAQuotesTheText) {
  TestElement e(testvocab::kNote);
  EXPECT_STREQ(e.preparePCDATA(QRXString("a \"b\" c")).c_str(), "\"a \\\"b\\\" c\"");
  EXPECT_STREQ(e.preparePCDATA(QRXString()).c_str(), "\"\"");
  // A single quote mark grows to four characters: the outer pair, a backslash and the mark itself.
  // Empty text still gets the outer pair.
  EXPECT_STREQ(e.preparePCDATA(QRXString("\"")).c_str(), "\"\\\"\"");
}

TEST_F(ElementTest, stringMatchComparesExactlyNUnits) {
  // Only the first 6 units are compared, so a longer name matches as well. Where the length
  // matters, the caller has to check it separately.
  EXPECT_EQ(QRXXMLElement::stringMatch<6>(u"Counts", u"Countsx"), 1);
  EXPECT_EQ(QRXXMLElement::stringMatch<6>(u"Countx", u"Counts"), 0);
  EXPECT_EQ(QRXXMLElement::stringMatch<6>(u"xounts", u"Counts"), 0);
  EXPECT_EQ(QRXXMLElement::stringMatch<1>(u"a", u"ab"), 1);
  // The strings differ at the 24th unit alone, which proves that the comparison reaches the very
  // last one.
  EXPECT_EQ(QRXXMLElement::stringMatch<24>(u"ABCDEFGHIJKLMNOPQRSTUVWX", u"ABCDEFGHIJKLMNOPQRSTUVWY"),
            0);
}

TEST_F(ElementTest, AndAndXor) {
  struct Case {
    int a, b, andResult, xorResult;
  };
  // The row 2, 3 separates the two helpers: And treats nonzero as true and gives 1, where a
  // bitwise and would give 2. Xor also gives 1 although both inputs are nonzero, so it acts as a
  // logical xor for 0 and 1 only.
  const Case cases[] = {{0, 0, 0, 0}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 1, 0}, {2, 3, 1, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(QRXXMLElement::And(c.a, c.b), c.andResult) << c.a << "," << c.b;
    EXPECT_EQ(QRXXMLElement::Xor(c.a, c.b), c.xorResult) << c.a << "," << c.b;
  }
}

}  // namespace
