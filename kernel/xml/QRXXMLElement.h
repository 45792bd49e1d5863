// The element framework under both generated object models.
//
// QRXXMLElement is the base of every generated element class. An element
// holds a 32-bit flag word (QRXXMLFlagMgr), a pointer to its parent (a root
// points to itself) and a pointer to the state that the whole tree shares
// (QRXXMLTreeInfrastructure): the SAX parser, the index of keyed elements,
// the list of references, placeholders for absent children and the hidden
// element ids. The root owns that state and creates it on first need; every
// other element only borrows it and finds it by walking up to the root.
//
// The parser talks to an element through its seven virtual operations;
// keys and references are QRXXMLReferableElem and QRXXMLHashTable.
//
// Texts: attribute and content values are stored escaped (convertToESCAPE)
// and handed out decoded (convertFromESCAPE); both keep the text in the
// thread's default code page.
//
// Thread safety: a tree, with its parser and tables, belongs to one thread at
// a time; separate trees are independent.
#ifndef QRX_XML_ELEMENT_H
#define QRX_XML_ELEMENT_H

#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <list>

#include "QRXParser.h"
#include "QRXString.h"
#include "qrxexport.h"

class QRXUXMLostream;
class QRXXMLHashTable;
class QRXXMLTreeInfrastructure;

// The flag word of an element. Layout (bit numbers):
//   0-6   element id of the element's class (0-127)
//   7-13  an element id recorded by the compliance check: the first
//         erroneous element while the error code is not 0, otherwise an
//         element whose start tag held content its class does not know
//   14-15 error code (QRXXMLParseError)
//   16    verdict present: bits 7-15 hold the result of a compliance check
//   17    not in default state
//   18    start tag seen in the running parse ("recursive call")
//   19-30 presence of attributes 0 to 11
//   31    not used
// Every operation is const on a mutable word, so flags of a const element
// can change.
class QRX_EXPORT QRXXMLFlagMgr {
 public:
  enum QRXXMLParseError : uint32_t {
    complies = 0,
    contentModelViolated = 1,
    attributeValueViolated = 2,
    requiredAttributeMissing = 3
  };

  static const uint32_t cvElementIDMask = 0x7fu;
  static const uint32_t cvRecordedIDShift = 7;
  static const uint32_t cvRecordedIDMask = 0x3f80u;
  static const uint32_t cvErrorCodeShift = 14;
  static const uint32_t cvErrorCodeMask = 0xc000u;
  static const uint32_t cvVerdictBit = 0x10000u;
  static const uint32_t cvNotDefaultBit = 0x20000u;
  static const uint32_t cvRecursiveCallBit = 0x40000u;
  static const uint32_t cvAttributeShift = 19;
  // Bits 7-16: the whole verdict of a compliance check.
  static const uint32_t cvComplianceMask = cvRecordedIDMask | cvErrorCodeMask | cvVerdictBit;

  explicit QRXXMLFlagMgr(uint32_t word = 0) : mvWord(word) {}

  // The whole word.
  uint32_t getWord() const { return mvWord; }
  QRXXMLFlagMgr getAllFlags() const { return QRXXMLFlagMgr(mvWord); }
  void setAllFlags(const QRXXMLFlagMgr& flags) const { mvWord = flags.mvWord; }

  uint32_t getElementTypeID() const { return mvWord & cvElementIDMask; }
  static uint32_t maxAllowedNbOfElementTypes() { return 128; }

  // Attribute presence: attribute n is bit 19 + n.
  int containsAttr0() const { return containsAttr(0); }
  int containsAttr1() const { return containsAttr(1); }
  int containsAttr2() const { return containsAttr(2); }
  int containsAttr3() const { return containsAttr(3); }
  int containsAttr4() const { return containsAttr(4); }
  int containsAttr5() const { return containsAttr(5); }
  int containsAttr6() const { return containsAttr(6); }
  int containsAttr7() const { return containsAttr(7); }
  int containsAttr8() const { return containsAttr(8); }
  int containsAttr9() const { return containsAttr(9); }
  int containsAttr10() const { return containsAttr(10); }
  int containsAttr11() const { return containsAttr(11); }
  void setAttr0() const { setAttr(0); }
  void setAttr1() const { setAttr(1); }
  void setAttr2() const { setAttr(2); }
  void setAttr3() const { setAttr(3); }
  void setAttr4() const { setAttr(4); }
  void setAttr5() const { setAttr(5); }
  void setAttr6() const { setAttr(6); }
  void setAttr7() const { setAttr(7); }
  void setAttr8() const { setAttr(8); }
  void setAttr9() const { setAttr(9); }
  void setAttr10() const { setAttr(10); }
  void setAttr11() const { setAttr(11); }
  void resetAttr0() const { resetAttr(0); }
  void resetAttr1() const { resetAttr(1); }
  void resetAttr2() const { resetAttr(2); }
  void resetAttr3() const { resetAttr(3); }
  void resetAttr4() const { resetAttr(4); }
  void resetAttr5() const { resetAttr(5); }
  void resetAttr6() const { resetAttr(6); }
  void resetAttr7() const { resetAttr(7); }
  void resetAttr8() const { resetAttr(8); }
  void resetAttr9() const { resetAttr(9); }
  void resetAttr10() const { resetAttr(10); }
  void resetAttr11() const { resetAttr(11); }
  // ORs the mask, shifted to the attribute bits, into the word.
  void setAttributeFlags(uint32_t mask) const { mvWord |= mask << cvAttributeShift; }

  QRXXMLParseError getErrorCode() const {
    return static_cast<QRXXMLParseError>((mvWord & cvErrorCodeMask) >> cvErrorCodeShift);
  }
  uint32_t getFirstErroneousElemID() const {
    return getErrorCode() != complies ? recordedID() : 0;
  }
  uint32_t getFirstElemIDWithUnknownContent() const {
    return getErrorCode() == complies ? recordedID() : 0;
  }
  int complianceChecked() const { return (mvWord & cvVerdictBit) != 0; }
  int isInDefaultState() const { return (mvWord & cvNotDefaultBit) == 0; }

  int isRecursiveCall() const { return (mvWord & cvRecursiveCallBit) != 0; }
  void setRecursiveCall() const { mvWord |= cvRecursiveCallBit; }
  void setNonRecursiveCall() const { mvWord &= ~cvRecursiveCallBit; }

  // Records a verdict: the id (low 7 bits) and the code; every other bit kept.
  void setDTDCompliance(QRXXMLParseError code, uint32_t id) const {
    mvWord = (mvWord & ~cvComplianceMask) | ((id & cvElementIDMask) << cvRecordedIDShift) |
             ((static_cast<uint32_t>(code) << cvErrorCodeShift) & cvErrorCodeMask) | cvVerdictBit;
  }
  void clearDTDComplianceFlag() const { mvWord &= ~cvComplianceMask; }
  // Records the element's own id as the one with unknown content, unless a
  // verdict with a recorded id is present. 1 when recorded, 0 when unchanged.
  short setElemWithUnknownContent() const {
    if ((mvWord & cvVerdictBit) != 0 && recordedID() != 0) return 0;
    mvWord = (mvWord & ~cvRecordedIDMask) | (getElementTypeID() << cvRecordedIDShift);
    return 1;
  }

 private:
  uint32_t recordedID() const { return (mvWord & cvRecordedIDMask) >> cvRecordedIDShift; }
  int containsAttr(uint32_t n) const { return (mvWord >> (cvAttributeShift + n)) & 1u; }
  void setAttr(uint32_t n) const { mvWord |= 1u << (cvAttributeShift + n); }
  void resetAttr(uint32_t n) const { mvWord &= ~(1u << (cvAttributeShift + n)); }

  mutable uint32_t mvWord;
};

class QRX_EXPORT QRXXMLElement {
 public:
  // One referring attribute: the hash of the key for the first admissible
  // element id, the admissible ids packed (bits 0-7 the first, 8-15 the
  // second, 16 and up the third; 0 marks an unused place) and the key.
  struct QRX_EXPORT QRXXMLReference {
    QRXXMLReference(uint32_t h, uint32_t ids, const QRXString& k) : hash(h), typeIDs(ids), key(k) {}
    uint32_t hash;
    uint32_t typeIDs;
    QRXString key;
  };
  typedef std::list<QRXXMLReference> RefList;
  typedef RefList::iterator RefListIter;
  // The list position that stands for no record.
  static const RefListIter RefListIterNULL;

  // A stand-alone root; flags normally the class's element id.
  explicit QRXXMLElement(uint32_t flags);
  // An element of the tree; a null parent makes the element its own root.
  QRXXMLElement(QRXXMLTreeInfrastructure* tree, QRXXMLElement* parent, uint32_t flags);
  QRXXMLElement(QRXXMLTreeInfrastructure* tree, uint32_t flags);
  // Frees the tree infrastructure when this element owns it.
  virtual ~QRXXMLElement();
  // A copy would share or double-free the tree: generated classes build
  // their copies through the constructors above.
  QRXXMLElement(const QRXXMLElement&) = delete;
  QRXXMLElement& operator=(const QRXXMLElement&) = delete;

  // --- the seven operations of the parser and the writers -------------------
  virtual QRXString getElementType() const = 0;
  // Tag of the vocabulary's element with that id; the base knows only
  // "XML_element".
  virtual QRXString getElementTypeWithID(uint32_t id) const;
  virtual uint32_t getElementIDForType(const QRXString& tag) const;
  // A start tag met while this element is the parser's current element.
  virtual void startElement(const XMLCh* name, unsigned int length,
                            const XERCES_CPP_NAMESPACE::Attributes& attributes) = 0;
  // Character data met while this element is current; the base ignores it.
  virtual void characters(const XMLCh* text, unsigned int length);
  // Writes the element as XML; the base writes nothing and answers 1.
  virtual short buildXML(QRXUXMLostream& out) const;

  // --- flag word ------------------------------------------------------------
  const QRXXMLFlagMgr& getFlags() const { return flags; }

  // --- tree -----------------------------------------------------------------
  // The tree infrastructure, created at the root on first use.
  QRXXMLTreeInfrastructure& openTreeInfrastructure() const;
  QRXParser& parser();
  int hasTreeInfrastructure() const { return treeInfrastructure != nullptr; }
  int ownsTreeInfrastructure() const;
  int hasParentElement() const { return parentElement != this; }
  QRXXMLElement* getParentElement() const { return parentElement; }
  // Sets both pointers; nothing is freed.
  void changeTreeInfoAndParentElement(QRXXMLTreeInfrastructure* tree, QRXXMLElement* parent);
  // Frees an infrastructure this element owns, then sets both pointers. A
  // container calls it on every child it creates or adopts.
  void setTreeInfoAndParentElement(QRXXMLTreeInfrastructure* tree, QRXXMLElement* parent);
  // The tree's hidden flag of the id; 0 for ids of 128 and above.
  int isHidden(uint32_t id) const;
  // Clears the verdict of this element and of the ancestors that hold one.
  void setDTDComplianceUnknown();

  // --- references (the index itself is QRXXMLHashTable) ---------------------
  // With tracking on, appends a copy to the tree's reference list and
  // answers its position; otherwise answers RefListIterNULL.
  RefListIter addReferringElement(const QRXXMLReference& reference);
  // The same with the hash of the key for the first admissible id.
  RefListIter addReferringElement(uint32_t typeIDs, const QRXString& key);
  // Removes the record (tracking on); the position becomes RefListIterNULL.
  void removeReferringElement(RefListIter& position);
  // 1 when a recorded reference has no target; 0 without tracking.
  int hasDanglingReferences() const;
  // Diagnostic listing of the index and the references.
  void listAllReferences(std::ostream& out, int withTable) const;

  // --- parsing (called on the root) -----------------------------------------
  // Results: 0 read (also for an empty text), 1 the parse ended inside an
  // element other than this one, -1 the document is not well-formed or was
  // cut off, -2 no element to parse into or the file cannot be read.
  short parseString(const QRXString& text);
  short parseBuffer(const QRXDMemData& data, const QRXString& encoding);
  // Parses the file's bytes as they are (line ends kept), in the thread's
  // default code page.
  short parseFile(const QRXString& path);

  // --- text helpers of the generated classes --------------------------------
  // Escapes every "<", "&" and double quote; the result decodes back to the
  // same text with convertFromESCAPE. A text without any of them is returned
  // as the same shared string.
  static QRXString convertToESCAPE(const QRXString& text);
  // Decodes "&gt;", "&lt;", "&amp;", "&apos;" and "&quot;" in one pass
  // (a decoded "&" never starts another entity); nothing else is decoded.
  static QRXString convertFromESCAPE(const QRXString& text);
  // The text in double quotes, inner double quotes preceded by a backslash.
  QRXString preparePCDATA(QRXString text) const;
  // 1 when the first N UTF-16 units are equal; the caller compares lengths.
  template <unsigned N>
  static int stringMatch(const XMLCh* name, const XMLCh* fixedName) {
    return std::memcmp(name, fixedName, N * sizeof(XMLCh)) == 0;
  }
  static int And(int a, int b) { return a != 0 && b != 0; }
  // The exclusive-choice test of the content-model checks.
  static int Xor(int a, int b) { return a != b; }

 protected:
  QRXXMLFlagMgr flags;
  QRXXMLElement* parentElement;
  // Null until first needed; owned only by the root recorded in it.
  mutable QRXXMLTreeInfrastructure* treeInfrastructure;

 private:
  void initializeTreeInfrastructure() const;
  // The infrastructure of this element or of its nearest ancestor holding
  // one, without creating anything; null when the tree has none.
  QRXXMLTreeInfrastructure* findTreeInfrastructure() const;
  // The tree's state when reference tracking is on there, else null.
  QRXXMLTreeInfrastructure* trackingTree() const;
  // Empties the parser's stack and makes this element its current element.
  QRXParser& prepareParse();
};

// Per-tree state, owned by the root element.
class QRX_EXPORT QRXXMLTreeInfrastructure {
 public:
  explicit QRXXMLTreeInfrastructure(const QRXXMLElement& owner);
  ~QRXXMLTreeInfrastructure();
  QRXXMLTreeInfrastructure(const QRXXMLTreeInfrastructure&) = delete;
  QRXXMLTreeInfrastructure& operator=(const QRXXMLTreeInfrastructure&) = delete;

  const QRXXMLElement* getOwner() const { return owner; }

  // The index of keyed elements, created with 256 buckets on first use.
  QRXXMLHashTable& referables();
  const QRXXMLHashTable& getReferables() const;
  QRXXMLElement::RefList& referrings() { return referringList; }

  // Reference tracking: off at creation; switched on only while the root is
  // in its default state; nothing switches it off.
  int referenceTrackingIsActive() const { return referenceTracking; }
  void activateReferenceTracking();

  // Hidden element ids: the parse skips them with their subtrees.
  int isHidden(uint32_t id) const { return id < cvIdCount ? hiddenFlags[id] : 0; }
  void hideAll();
  // Clears the hidden flag of an id below 128; larger ids are ignored.
  void activateElement(uint32_t id);

  // Placeholders for absent values. Ids of 128 and above share slot 0; the
  // infrastructure deletes what a slot holds.
  QRXXMLElement*& openDummyBuffer(uint32_t id) const;
  QRXString& openDummyString() const { return dummyString; }
  double& openDummyREAL() const { return dummyREAL; }

 private:
  friend class QRXXMLElement;
  static const uint32_t cvIdCount = 128;

  const QRXXMLElement* owner;
  QRXParser parser;
  int referenceTracking;
  mutable QRXXMLHashTable* referableTable;
  QRXXMLElement::RefList referringList;
  mutable QRXXMLElement* dummyElements[cvIdCount];
  mutable QRXString dummyString;
  mutable double dummyREAL;
  int hiddenFlags[cvIdCount];
};

#endif
