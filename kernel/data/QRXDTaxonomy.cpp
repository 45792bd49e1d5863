/*
 * Builds a graph of items and their parents from tables of child and parent values, and answers
 * queries about names, parents, children and common ancestors. An item is a key of level and
 * value; its number in mvItems also indexes mvParents and mvItemLevels, so the three belong
 * together. addTaxPath gives a path its two levels. The first query loads the paths through
 * copyIntoMemory, where loadPath stores items and links and checkCycles then looks for cycles and
 * computes heights. A path added after that is loaded at once.
 */
#include "QRXDTaxonomy.h"

#include <charconv>
#include <cstring>
#include <istream>
#include <string>

#include "QRXBuffer.h"
#include "QRXCategoricalField.h"
#include "QRXDataCursorAux.h"
#include "QRXDataInput.h"
#include "QRXFieldParText.h"
#include "QRXHashTable.h"
#include "QRXMsg.h"
#include "QRXTrace.h"

namespace {

const int32_t kMsgNotDiscreteNonNumeric = 2032;
const int32_t kMsgDuplicatePath = 2678;
const int32_t kMsgCycle = 2706;

const int32_t kItemSlots = 100;
const double kItemLoadFactor = 0.6;

// Names may be null, but strcmp and std::string need a text.
const char* orEmpty(const char* text) { return text != nullptr ? text : ""; }

// The level before the first ':' of an item key; 0 when it is no number.
int keyLevel(const char* key, int32_t& level) {
  const char* colon = std::strchr(key, ':');
  if (colon == nullptr) return 0;
  const auto res = std::from_chars(key, colon, level);
  // The number must reach right up to the colon: "12:ab" gives level 12, while "1x:ab" and ":ab"
  // are refused.
  return res.ec == std::errc() && res.ptr == colon ? 1 : 0;
}

// The level keeps equal values apart: "x" at level 0 and "x" at level 1 are the two items "0:x"
// and "1:x".
std::string prefix(int32_t level) { return std::to_string(level) + ":"; }

}  // namespace

// --- QRXDTaxonomyPath --------------------------------------------------------------

QRXDTaxonomyPath::QRXDTaxonomyPath(QRXDataSourceInput* input,
                                   const QRXArray<QRXCategoricalField*>* fields, int recursive)
    : mvInput(input),
      mvFields(fields != nullptr ? new QRXArray<QRXCategoricalField*>(*fields)
                                 : new QRXArray<QRXCategoricalField*>(nullptr, 2)),
      mvLevels(new QRXArray<int32_t>(-1, 2)),
      mvRecursive(recursive) {}

QRXDTaxonomyPath::QRXDTaxonomyPath(short& status, std::istream& in)
    : mvFields(new QRXArray<QRXCategoricalField*>(nullptr, 2)),
      mvLevels(new QRXArray<int32_t>(-1, 2)) {
  QRXDataSourceInput* source = nullptr;
  status = QRXDataCursorAux::createDataSourceInput(in, source, QRX_CT_PLAIN);
  // Stored before the status is checked, so that the destructor also deletes a source that came
  // back together with an error.
  mvInput = source;
  if (status < 0) return;
  int32_t count = 0;
  if (!QRXBuffer::checkToken(in, "taxonomy-path-fields", QRX_SEV_ERROR) ||
      !qrxpartext::readInteger(in, count)) {
    status = QRX_SEV_ERROR;
    return;
  }
  // Collected locally and copied to the members after the last line was read, so a failure
  // part-way leaves the path without fields.
  QRXArray<QRXCategoricalField*> fields(nullptr, 2);
  QRXArray<int32_t> levels(-1, 2);
  for (int32_t i = 0; i < count; ++i) {
    int32_t level = 0;
    if (!qrxpartext::readInteger(in, level)) {
      status = QRX_SEV_ERROR;
      return;
    }
    char* rawName = nullptr;
    const short got = QRXBuffer::getLine(in, rawName, 1, 1);
    qrxAutoPtrArr<char> name(rawName);
    QRXCategoricalField* field = nullptr;
    if (got != 0 || !mvInput->getDiscreteNonNumericField(name.get(), field)) {
      status = QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, kMsgNotDiscreteNonNumeric,
                                 orEmpty(mvInput->getName()), name.get());
      return;
    }
    fields.addAsLast(field);
    // These levels hold until the path joins a taxonomy, where addTaxPath replaces them through
    // setLevel.
    levels.addAsLast(level);
  }
  *mvFields = fields;
  *mvLevels = levels;
  // In a recursive path a child value may also occur in the parent column of the same table;
  // loadPath then makes one item of both.
  mvRecursive = 1;
  status = 0;
}

QRXDTaxonomyPath::~QRXDTaxonomyPath() {
  delete mvInput;
  delete mvFields;
  delete mvLevels;
}

const char* QRXDTaxonomyPath::getName() const {
  return mvInput != nullptr ? mvInput->getName() : nullptr;
}

void QRXDTaxonomyPath::get(QRXDataInput*& input, QRXArray<QRXCategoricalField*>*& fields,
                           QRXArray<int32_t>*& levels) const {
  input = mvInput;
  fields = mvFields;
  levels = mvLevels;
}

// n is the position of the path in its taxonomy, counted from 1. Path 1 gets levels 0 and 1, path
// 2 gets 1 and 2, so the parents of one path and the children of the next share their keys and
// become the same items.
void QRXDTaxonomyPath::setLevel(int32_t n) {
  mvLevels->removeAll();
  mvLevels->addAsLast(n - 1);
  mvLevels->addAsLast(n);
}

QRXCategoricalField* QRXDTaxonomyPath::childField() const { return (*mvFields)[0]; }
QRXCategoricalField* QRXDTaxonomyPath::parentField() const { return (*mvFields)[1]; }

// --- QRXDTaxonomy ------------------------------------------------------------------

QRXDTaxonomy::QRXDTaxonomy() { trace("Creating taxonomy without name", 3); }

QRXDTaxonomy::QRXDTaxonomy(const char* name) : mvName(orEmpty(name)) {
  trace(std::string("Creating taxonomy ") + orEmpty(name), 3);
}

QRXDTaxonomy::~QRXDTaxonomy() {
  if (mvPaths != nullptr) {
    for (int32_t i = 0; i < mvPaths->size(); ++i) delete (*mvPaths)[i];
    delete mvPaths;
  }
  delete mvItems;
}

void QRXDTaxonomy::trace(const std::string& text, int level) const {
  QRXTrace::getInstance().trace(text.c_str(), QRX_DACC, static_cast<QRXTRCLVL>(level));
}

const char* QRXDTaxonomy::getName() const { return mvName.length() > 0 ? mvName.c_str() : nullptr; }

int32_t QRXDTaxonomy::nbItems() const { return mvItems != nullptr ? mvItems->size() : 0; }

// On success the taxonomy owns the path and deletes it in its destructor; after an error status
// the path still belongs to the caller.
short QRXDTaxonomy::addTaxPath(QRXDTaxonomyPath* path) {
  if (path == nullptr) return QRX_SEV_ERROR;
  const char* pathName = orEmpty(path->getName());
  trace(std::string("Adding taxonomy path ") + pathName + " to " + orEmpty(getName()), 3);
  if (mvPaths != nullptr) {
    for (int32_t i = 0; i < mvPaths->size(); ++i) {
      // Paths without a name compare as empty texts, so a second one counts as a duplicate.
      if (std::strcmp(orEmpty((*mvPaths)[i]->getName()), pathName) == 0)
        return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, kMsgDuplicatePath, pathName);
    }
  } else {
    mvPaths = new QRXArray<QRXDTaxonomyPath*>(nullptr, 2);
  }
  mvPaths->addAsLast(path);
  // This must follow addAsLast, whose new size is the position of the path, and precede
  // copyIntoMemory, because loadPath builds the item keys from the levels.
  path->setLevel(mvPaths->size());
  if (mvInMemory) copyIntoMemory(1);
  return 0;
}

// A taxonomy without paths counts as loaded too; paths that join later are then loaded by
// addTaxPath.
void QRXDTaxonomy::ensureIsInMemory() {
  if (!mvInMemory) copyIntoMemory(0);
}

// Links and heights refer to item numbers of mvItems and mean nothing without it. mvInMemory is
// left as it is, so later queries find no items instead of reading the tables again.
void QRXDTaxonomy::dropItems() {
  delete mvItems;
  mvItems = nullptr;
  mvItemLevels.clear();
  mvParents.clear();
  mvHasLinks = 0;
}

void QRXDTaxonomy::copyIntoMemory(int onlyLast) {
  const std::string name = orEmpty(getName());
  trace("retrieving content of taxonomy " + name, 3);
  if (mvItems == nullptr) mvItems = new QRXHashTable(kItemSlots, kItemLoadFactor);
  // Set before the work starts: checkCycles calls getItemName, which calls ensureIsInMemory and
  // would otherwise start the loading again from inside itself.
  mvInMemory = 1;
  short rc = 0;
  const int32_t nbPaths = mvPaths != nullptr ? mvPaths->size() : 0;
  for (int32_t i = onlyLast ? nbPaths - 1 : 0; i < nbPaths && rc >= 0; ++i) {
    // With onlyLast set and no path, i starts at -1.
    if (i < 0) continue;
    rc = loadPath((*mvPaths)[i]);
  }
  if (rc >= 0) {
    trace("check whether taxonomy " + name + " is cyclic or not", 3);
    // The whole graph is checked even when one path was loaded, because its links can lengthen
    // chains of earlier paths and so change the heights.
    rc = checkCycles();
  }
  trace("retrieving content of taxonomy " + name + " has status rc=" + std::to_string(rc), 3);
  if (rc < 0) dropItems();
}

// Reads the table several times: first to number the items, then to link them, since a link needs
// the numbers of both ends. The table is closed on failure as well.
short QRXDTaxonomy::loadPath(QRXDTaxonomyPath* path) {
  trace(std::string("retrieving content of taxonomy path ") + orEmpty(path->getName()) + " of " +
            orEmpty(getName()),
        4);
  QRXDataInput* input = path->mvInput;
  QRXCategoricalField* child = path->childField();
  QRXCategoricalField* parent = path->parentField();
  if (input == nullptr || child == nullptr || parent == nullptr) return QRX_SEV_ERROR;
  const std::string childPrefix = prefix((*path->mvLevels)[0]);
  const std::string parentPrefix = prefix((*path->mvLevels)[1]);
  const int recursive = path->isRecursive();

  // A blank value is no value, not an item.
  input->allValuesAreValid(0);
  short rc = input->open();
  // Each pass must read the table to its end; then it starts again.
  auto endPass = [&]() {
    if (input->getState() != QRX_ST_END) rc = QRX_SEV_ERROR;
    const short rewound = input->rewind();
    if (rewound < 0) rc = rewound;
  };
  if (rc >= 0) {
    if (!recursive) {
      while (input->getNextRecord()) {
        if (child->isValidValue()) mvItems->convert((childPrefix + child->getStringValue()).c_str());
        if (parent->isValidValue())
          mvItems->convert((parentPrefix + parent->getStringValue()).c_str());
      }
      endPass();
    } else {
      // Parents are stored first, so that the second pass can tell which children are parents too.
      // The rows (apple, fruit) and (fruit, food) on levels 0 and 1 give "1:fruit", "1:food" and
      // then only "0:apple", as fruit is known already.
      while (input->getNextRecord()) {
        if (parent->isValidValue())
          mvItems->convert((parentPrefix + parent->getStringValue()).c_str());
      }
      endPass();
      while (rc >= 0 && input->getNextRecord()) {
        if (!child->isValidValue()) continue;
        const std::string value = child->getStringValue();
        if (mvItems->lookup((parentPrefix + value).c_str()) < 0)
          mvItems->convert((childPrefix + value).c_str());
      }
      if (rc >= 0) endPass();
    }
    trace("storing all items has status rc=" + std::to_string(rc), 4);
  }
  if (rc >= 0) {
    // All items of this path are numbered by now, so every index found below fits. Resizing keeps
    // the links of paths loaded earlier.
    mvParents.resize(static_cast<size_t>(nbItems()));
    mvHasLinks = 1;
    while (input->getNextRecord()) {
      if (!child->isValidValue() || !parent->isValidValue()) continue;
      const std::string childValue = child->getStringValue();
      int32_t childIndex = -1;
      // The parent key is tried first, matching the way the items were stored: fruit is found as
      // "1:fruit" and gets its link to food, while apple is found only under the child key.
      if (recursive) childIndex = mvItems->lookup((parentPrefix + childValue).c_str());
      if (childIndex < 0) childIndex = mvItems->lookup((childPrefix + childValue).c_str());
      const int32_t parentIndex =
          mvItems->lookup((parentPrefix + parent->getStringValue()).c_str());
      if (childIndex >= 0 && parentIndex >= 0)
        mvParents[static_cast<size_t>(childIndex)].push_back(parentIndex);
    }
    // No further pass follows, so the end of the table is checked without a rewind.
    if (input->getState() != QRX_ST_END) rc = QRX_SEV_ERROR;
    trace("storing items hierarchy has status rc=" + std::to_string(rc), 4);
  }
  input->close();
  return rc;
}

// Walks upwards with an explicit stack: chain holds the items from the leaf to the current one,
// and nextParent, in step with it, the position of the next link to try for each. Items that no
// leaf reaches keep the height -1.
short QRXDTaxonomy::checkCycles() {
  const int32_t n = nbItems();
  mvParents.resize(static_cast<size_t>(n));
  mvItemLevels.assign(static_cast<size_t>(n), -1);
  // Depth-first over the parent links: white 0, on the current chain 1,
  // done 2. The walks start at the leaf items only: a cycle that no leaf
  // reaches is not reported, and its items stay.
  std::vector<char> colour(static_cast<size_t>(n), 0);
  std::vector<int32_t> finished;  // parents before their children
  finished.reserve(static_cast<size_t>(n));
  std::vector<int32_t> starts;
  std::vector<char> isLeaf(static_cast<size_t>(n), 0);
  for (int32_t i = 0; i < n; ++i) {
    int32_t level = 0;
    // Leaves are recognised by their key level 0, not by a lack of children.
    if (keyLevel(mvItems->original(i), level) && level < 1) {
      starts.push_back(i);
      isLeaf[static_cast<size_t>(i)] = 1;
    }
  }

  std::vector<int32_t> chain;
  std::vector<size_t> nextParent;
  for (const int32_t start : starts) {
    if (colour[static_cast<size_t>(start)] != 0) continue;
    chain.assign(1, start);
    nextParent.assign(1, 0);
    colour[static_cast<size_t>(start)] = 1;
    while (!chain.empty()) {
      const int32_t item = chain.back();
      const std::vector<int32_t>& parents = mvParents[static_cast<size_t>(item)];
      if (nextParent.back() >= parents.size()) {
        // An item is finished after all its parents, which gives the order that the height
        // computation below relies on.
        colour[static_cast<size_t>(item)] = 2;
        finished.push_back(item);
        chain.pop_back();
        nextParent.pop_back();
        continue;
      }
      const int32_t parent = parents[nextParent.back()++];
      // A finished parent cannot lead back into the chain. A parent of colour 0 extends the chain;
      // one of colour 1 is on it already, so the search for j below must find it.
      if (colour[static_cast<size_t>(parent)] == 2) continue;
      if (colour[static_cast<size_t>(parent)] == 0) {
        colour[static_cast<size_t>(parent)] = 1;
        chain.push_back(parent);
        nextParent.push_back(0);
        continue;
      }
      // The chain runs into itself. Named as an endless upward walk would
      // show it when it passes the depth n: from the item at depth n + 1
      // once around to that item again.
      size_t j = 0;
      while (chain[j] != parent) ++j;
      // Example: items a, b, c with links a to b, b to c and c to b give n = 3, chain a, b, c and
      // j = 1. The length is 2 and first is (3 + 1 - 1) % 2 = 1, so the message names "c;b;c". j
      // is below n, so the unsigned subtraction cannot wrap.
      const size_t length = chain.size() - j;
      const size_t first = (static_cast<size_t>(n) + 1 - j) % length;
      std::string names;
      for (size_t t = 0; t <= length; ++t) {
        if (t > 0) names += ';';
        names += orEmpty(getItemName(chain[j + (first + t) % length]));
      }
      QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, kMsgCycle, orEmpty(getName()), names.c_str());
      return QRX_SEV_ERROR;
    }
  }
  // Heights above the leaves: the longest upward walk from a leaf item.
  for (int32_t i = 0; i < n; ++i)
    if (isLeaf[static_cast<size_t>(i)]) mvItemLevels[static_cast<size_t>(i)] = 0;
  // In reverse order children come before their parents, so a height is final when it is passed
  // on. If a links to c and b, and b links to c, then a gives both height 1 and b afterwards
  // raises c to 2.
  for (auto it = finished.rbegin(); it != finished.rend(); ++it) {
    const int32_t level = mvItemLevels[static_cast<size_t>(*it)];
    if (level < 0) continue;
    for (const int32_t parent : mvParents[static_cast<size_t>(*it)]) {
      int32_t& parentLevel = mvItemLevels[static_cast<size_t>(parent)];
      if (parentLevel < level + 1) parentLevel = level + 1;
    }
  }
  return 0;
}

// A value that occurs on several levels gives the first match, in the order of the paths and with
// the child level before the parent level. The result is -1 when nothing matches.
int32_t QRXDTaxonomy::getItemIndex(const char* value) {
  ensureIsInMemory();
  if (mvItems == nullptr || mvPaths == nullptr || value == nullptr) return -1;
  for (int32_t i = 0; i < mvPaths->size(); ++i) {
    const QRXArray<int32_t>* levels = (*mvPaths)[i]->getHierarchyLevels();
    int32_t index = mvItems->lookup((prefix((*levels)[0]) + value).c_str());
    if (index >= 0) return index;
    index = mvItems->lookup((prefix((*levels)[1]) + value).c_str());
    if (index >= 0) return index;
  }
  return -1;
}

const char* QRXDTaxonomy::getItemName(int32_t index) {
  ensureIsInMemory();
  if (mvItems == nullptr || index < 0 || index >= nbItems()) return nullptr;
  const char* key = mvItems->original(index);
  const char* colon = key != nullptr ? std::strchr(key, ':') : nullptr;
  // The result points into the stored key, so the caller must not delete it. Only the first colon
  // separates: "1:a:b" gives "a:b".
  return colon != nullptr ? colon + 1 : nullptr;
}

const char* QRXDTaxonomy::getItemAlias(int32_t index) {
  ensureIsInMemory();
  if (mvItems == nullptr || mvPaths == nullptr || index < 0 || index >= nbItems()) return nullptr;
  int32_t level = 0;
  if (!keyLevel(mvItems->original(index), level) || level < 1 || level > mvPaths->size())
    return nullptr;
  // The path at array position level - 1 has this level as its parent level: item "2:x" belongs to
  // the parent field of the second path. Items of level 0 have no such path and returned null
  // above.
  QRXCategoricalField* field = (*mvPaths)[level - 1]->parentField();
  if (field == nullptr) return nullptr;
  field->closeValueRange();
  // The description is found through the current value of the field, which this call overwrites.
  field->setValue(getItemName(index));
  return field->getDescriptionOfIndex(field->getIndexValue());
}

// The array is new for each call and belongs to the caller; an item without parents gives null,
// not an empty array.
QRXArray<int32_t>* QRXDTaxonomy::getParents(int32_t index) {
  ensureIsInMemory();
  if (!mvHasLinks || index < 0 || index >= nbItems()) return nullptr;
  const std::vector<int32_t>& parents = mvParents[static_cast<size_t>(index)];
  if (parents.empty()) return nullptr;
  auto* result = new QRXArray<int32_t>(-1, static_cast<int32_t>(parents.size()));
  for (const int32_t parent : parents) result->addAsLast(parent);
  return result;
}

// Only parent links are stored, so each call scans the links of all items. The new array belongs
// to the caller; null means no children.
QRXArray<int32_t>* QRXDTaxonomy::getChildren(int32_t index) {
  ensureIsInMemory();
  if (!mvHasLinks || index < 0 || index >= nbItems()) return nullptr;
  QRXArray<int32_t>* result = nullptr;
  for (int32_t i = 0; i < nbItems(); ++i) {
    // An item linked to itself is not listed as its own child.
    if (i == index) continue;
    const std::vector<int32_t>& parents = mvParents[static_cast<size_t>(i)];
    for (const int32_t parent : parents) {
      if (parent != index) continue;
      if (result == nullptr) result = new QRXArray<int32_t>(-1, 4);
      result->addAsLast(i);
      // A repeated table row stores its link twice; leaving the loop here lists the child once.
      break;
    }
  }
  return result;
}

// Marks the item itself and everything above it. The index must be valid and the links loaded,
// which getCommonParent checks. The marks also end the walk in a cycle that checkCycles did not
// reach.
std::vector<char> QRXDTaxonomy::ancestors(int32_t index) const {
  std::vector<char> reached(static_cast<size_t>(nbItems()), 0);
  std::vector<int32_t> open(1, index);
  reached[static_cast<size_t>(index)] = 1;
  while (!open.empty()) {
    const int32_t item = open.back();
    open.pop_back();
    for (const int32_t parent : mvParents[static_cast<size_t>(item)]) {
      if (reached[static_cast<size_t>(parent)]) continue;
      reached[static_cast<size_t>(parent)] = 1;
      open.push_back(parent);
    }
  }
  return reached;
}

// Since ancestors includes its starting item, the answer can be a or b itself: for apple and
// fruit, with apple below fruit, it is fruit.
int32_t QRXDTaxonomy::getCommonParent(int32_t a, int32_t b) {
  ensureIsInMemory();
  const int32_t n = nbItems();
  if (a < 0 || a >= n || b < 0 || b >= n || !mvHasLinks ||
      mvItemLevels.size() != static_cast<size_t>(n))
    return -1;
  const std::vector<char> fromA = ancestors(a);
  const std::vector<char> fromB = ancestors(b);
  int32_t best = -1;
  for (int32_t i = 0; i < n; ++i) {
    if (!fromA[static_cast<size_t>(i)] || !fromB[static_cast<size_t>(i)]) continue;
    // The smallest height wins, so items that share fruit at height 1 and food at height 2 get
    // fruit. At equal heights the strict comparison keeps the lower item number.
    if (best < 0 || mvItemLevels[static_cast<size_t>(i)] < mvItemLevels[static_cast<size_t>(best)])
      best = i;
  }
  return best;
}
