// The reader of V6 association-rules and sequential-patterns result files:
// the header statistics when the file is opened, then the itemsets, the
// rules or the sequences one line at a time.
//
// Lines are read in pieces of at most 2,046 bytes; a CR before the LF stays
// in the line. Nothing is read beyond a line: a number of the statistics
// longer than 255 characters, a record field longer than 19, or a missing
// delimiter makes the line malformed (or the header unreadable).
//
// Thread safety: one thread at a time per file object.
#ifndef QRX_V6_ASSOC_FILE_H
#define QRX_V6_ASSOC_FILE_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "qrxexport.h"

struct QRX_EXPORT QRXV6AssocHeader {
  int32_t numberOfTransactions = 0;
  int32_t numberOfItems = 0;
  int32_t maxItemsPerTransaction = 0;
  float avgItemsPerTransaction = 0.0f;
  float minimumSupport = 0.0f;     // percent
  float minimumConfidence = 0.0f;  // percent
  int32_t numberOfItemsets = 0;
  int32_t numberOfRules = 0;
  int32_t resultType = 0;
  int32_t numberOfCustomers = 0;
  int32_t secondMaximum = 0;
  float secondAverage = 0.0f;
  int32_t numberOfSequences = 0;
  int32_t itemCountInParentheses = 0;
};

class QRX_EXPORT QRXV6AssocItemset {
 public:
  // An itemset line (isRuleSide 0) or an item list alone (1).
  QRXV6AssocItemset(const char* text, int32_t length, int isRuleSide);

  // 0 and the name for 0 <= index < itemCount, else -2 and null.
  short getItem(int32_t index, const char*& name) const;
  // Every item as "[" name "]", one after the other.
  std::string toText() const;

  int valid = 0;
  int fromItemsetLine = 0;
  int32_t itemCount = 0;
  std::vector<std::string> items;
  int32_t number = 0;
  float support = -1.0f;
  float value4 = -1.0f;
  float value3 = -1.0f;
};

class QRX_EXPORT QRXV6AssocRule {
 public:
  explicit QRXV6AssocRule(const char* text, int32_t length);
  ~QRXV6AssocRule() { clear(); }
  QRXV6AssocRule(const QRXV6AssocRule&) = delete;
  QRXV6AssocRule& operator=(const QRXV6AssocRule&) = delete;
  void clear();
  // "+" 0, "-" 1, "." 2, any other 3.
  int signCode() const;

  int valid = 0;
  char sign = '\0';
  int32_t number = 0;
  float support = -1.0f;
  float confidence = -1.0f;
  float value5 = -1.0f;
  float value4 = -1.0f;
  QRXV6AssocItemset* body = nullptr;
  QRXV6AssocItemset* head = nullptr;
};

// A sequence line: its numbers, then one or more elements "<<" item list
// ">>". An element without items is skipped; one whose ">>" is missing
// makes the line malformed.
class QRX_EXPORT QRXV6AssocSequence {
 public:
  QRXV6AssocSequence(const char* text, int32_t length);
  ~QRXV6AssocSequence() { clear(); }
  QRXV6AssocSequence(const QRXV6AssocSequence&) = delete;
  QRXV6AssocSequence& operator=(const QRXV6AssocSequence&) = delete;
  void clear();
  // 0 and the element (owned by the sequence) for 0 <= index <
  // elementCount, else -2 and null.
  short getItemset(int32_t index, QRXV6AssocItemset*& element) const;

  int32_t number = 0;
  float support = -1.0f;
  float value4 = -1.0f;
  float value3 = -1.0f;
  int32_t elementCount = 0;
  int valid = 0;
  std::vector<QRXV6AssocItemset*> elements;
};

class QRX_EXPORT QRXV6AssocFile {
 public:
  // Opens the file and reads its header; valid tells whether it can be used.
  explicit QRXV6AssocFile(const char* path);
  ~QRXV6AssocFile() { close(); }
  QRXV6AssocFile(const QRXV6AssocFile&) = delete;
  QRXV6AssocFile& operator=(const QRXV6AssocFile&) = delete;

  void close();
  void closeStream();

  // 0, or -2 when the file cannot be positioned. The cursors share the
  // stream: starting one stops the other two.
  short firstItemset();
  short firstRule();
  short firstSequence();
  // 0 with a record the caller owns; 1 after as many as the header
  // announces; -2 on a malformed line (the cursor stays) or the end of the
  // file (the cursor stops).
  short nextItemset(QRXV6AssocItemset*& itemset);
  short nextRule(QRXV6AssocRule*& rule);
  short nextSequence(QRXV6AssocSequence*& sequence);
  short endItemsets();
  short endRules();
  short endSequences();

  const QRXV6AssocHeader* header() const { return mvHeader; }

  int valid = 0;

 private:
  struct Cursor {
    int active = 0;
    int32_t count = 0;
  };
  // Length read, or -1 at the end of the file.
  int32_t readLine();
  short readHeader();
  short first(Cursor& cursor, const std::fpos_t& position, int known);
  short nextLine(Cursor& cursor, int32_t announced);

  std::vector<char> lineBuffer;
  int32_t lineLength = 0;
  std::fpos_t itemsetsPosition{};
  std::fpos_t rulesPosition{};
  std::fpos_t sequencesPosition{};
  int itemsetsKnown = 0;
  int rulesKnown = 0;
  int sequencesKnown = 0;
  std::string path;
  std::FILE* stream = nullptr;
  Cursor itemsets;
  Cursor rules;
  Cursor sequences;
  QRXV6AssocHeader* mvHeader = nullptr;
};

// Handle functions over the file object and its records: 0 success, 1
// nothing there, -2 error; out arguments are set to null first. Statistics
// of a null file are 0 (minimum support and confidence -1.0).
QRX_EXPORT short qrxV6AssocOpen(const char* path, QRXV6AssocFile** file);
QRX_EXPORT void qrxV6AssocClose(QRXV6AssocFile** file);
QRX_EXPORT short qrxV6AssocGetHeader(QRXV6AssocFile* file, const QRXV6AssocHeader** header);
QRX_EXPORT int32_t qrxV6AssocGetNumTransactions(const QRXV6AssocHeader* header);
QRX_EXPORT int32_t qrxV6AssocGetNumItems(const QRXV6AssocHeader* header);
QRX_EXPORT int32_t qrxV6AssocGetMaxItemsPerTA(const QRXV6AssocHeader* header);
QRX_EXPORT float qrxV6AssocGetAvgItemsPerTA(const QRXV6AssocHeader* header);
QRX_EXPORT float qrxV6AssocGetMinSupport(const QRXV6AssocHeader* header);
QRX_EXPORT float qrxV6AssocGetMinConfidence(const QRXV6AssocHeader* header);
QRX_EXPORT int32_t qrxV6AssocGetNumItemsets(const QRXV6AssocHeader* header);
QRX_EXPORT int32_t qrxV6AssocGetNumRules(const QRXV6AssocHeader* header);
QRX_EXPORT int32_t qrxV6AssocGetNumCustomers(const QRXV6AssocHeader* header);
QRX_EXPORT int32_t qrxV6AssocGetSecondMaximum(const QRXV6AssocHeader* header);
QRX_EXPORT float qrxV6AssocGetSecondAverage(const QRXV6AssocHeader* header);
QRX_EXPORT int32_t qrxV6AssocGetNumSequences(const QRXV6AssocHeader* header);
QRX_EXPORT int32_t qrxV6AssocGetItemCountInParentheses(const QRXV6AssocHeader* header);
QRX_EXPORT short qrxV6AssocFirstItemset(QRXV6AssocFile* file, QRXV6AssocFile** cursor);
QRX_EXPORT short qrxV6AssocNextItemset(QRXV6AssocFile* cursor, QRXV6AssocItemset** itemset);
QRX_EXPORT short qrxV6AssocEndItemsets(QRXV6AssocFile** cursor);
QRX_EXPORT short qrxV6AssocFreeItemset(QRXV6AssocItemset** itemset);
// Support and the third and fourth values of an itemset line; 0.0 for
// anything else.
QRX_EXPORT float qrxV6AssocGetItemsetSupport(const QRXV6AssocItemset* itemset);
QRX_EXPORT float qrxV6AssocGetItemsetValue3(const QRXV6AssocItemset* itemset);
QRX_EXPORT float qrxV6AssocGetItemsetValue4(const QRXV6AssocItemset* itemset);
// Every item as "[" name "]"; the text is the caller's, freed with
// qrxV6AssocFreeText.
QRX_EXPORT short qrxV6AssocGetItemsetText(const QRXV6AssocItemset* itemset, char** text);
QRX_EXPORT short qrxV6AssocFreeText(char** text);
QRX_EXPORT short qrxV6AssocGetItems(QRXV6AssocItemset* itemset, QRXV6AssocItemset** items);
QRX_EXPORT int32_t qrxV6AssocGetNumItemNames(const QRXV6AssocItemset* items);
QRX_EXPORT short qrxV6AssocGetItemName(const QRXV6AssocItemset* items, int32_t index,
                                       const char** name);
QRX_EXPORT short qrxV6AssocFirstRule(QRXV6AssocFile* file, QRXV6AssocFile** cursor);
QRX_EXPORT short qrxV6AssocNextRule(QRXV6AssocFile* cursor, QRXV6AssocRule** rule);
QRX_EXPORT short qrxV6AssocEndRules(QRXV6AssocFile** cursor);
QRX_EXPORT short qrxV6AssocFreeRule(QRXV6AssocRule** rule);
QRX_EXPORT float qrxV6AssocGetRuleSupport(const QRXV6AssocRule* rule);
QRX_EXPORT float qrxV6AssocGetRuleConfidence(const QRXV6AssocRule* rule);
QRX_EXPORT float qrxV6AssocGetRuleValue4(const QRXV6AssocRule* rule);
QRX_EXPORT float qrxV6AssocGetRuleValue5(const QRXV6AssocRule* rule);
QRX_EXPORT int qrxV6AssocGetRuleSign(const QRXV6AssocRule* rule);
QRX_EXPORT short qrxV6AssocGetRuleBody(QRXV6AssocRule* rule, QRXV6AssocItemset** body);
QRX_EXPORT short qrxV6AssocGetRuleHead(QRXV6AssocRule* rule, QRXV6AssocItemset** head);
// Sequences: as the rules, except that freeing a null sequence gives -2.
// The element list handle is the sequence; its elements stay its own.
QRX_EXPORT short qrxV6AssocFirstSequence(QRXV6AssocFile* file, QRXV6AssocFile** cursor);
QRX_EXPORT short qrxV6AssocNextSequence(QRXV6AssocFile* cursor, QRXV6AssocSequence** sequence);
QRX_EXPORT short qrxV6AssocEndSequences(QRXV6AssocFile** cursor);
QRX_EXPORT short qrxV6AssocFreeSequence(QRXV6AssocSequence** sequence);
QRX_EXPORT float qrxV6AssocGetSequenceSupport(const QRXV6AssocSequence* sequence);
QRX_EXPORT float qrxV6AssocGetSequenceValue3(const QRXV6AssocSequence* sequence);
QRX_EXPORT float qrxV6AssocGetSequenceValue4(const QRXV6AssocSequence* sequence);
QRX_EXPORT short qrxV6AssocGetElements(QRXV6AssocSequence* sequence, QRXV6AssocSequence** elements);
QRX_EXPORT int32_t qrxV6AssocGetNumElements(const QRXV6AssocSequence* elements);
QRX_EXPORT short qrxV6AssocGetElement(const QRXV6AssocSequence* elements, int32_t index,
                                      QRXV6AssocItemset** element);

#endif
