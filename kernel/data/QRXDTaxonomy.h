// Taxonomies: hierarchies of items above the values of categorical fields
// (articles below groups below departments), used by association and
// sequence mining and linked to fields.
//
// QRXDTaxonomyPath is one table of child/parent records read through a
// record source. A QRXDTaxonomy joins paths: the n-th path added links the
// values of level n - 1 (children) to those of level n (parents). A
// recursive path holds a whole hierarchy in one pair of columns; a value
// that is a parent anywhere in it is one item at the parent level.
//
// The taxonomy loads its paths on the first query: items go into a
// dictionary keyed "<level>:<value>", each item gets its parent list, and
// the hierarchy is checked for cycles (error 2706), every cycle being found.
// A cycle or a table that cannot be read leaves the taxonomy loaded but
// without items, so that every query answers "not found". Every upward walk
// visits an item at most once.
//
// Ownership: a path owns its record source and its field and level arrays;
// a taxonomy owns its paths. Arrays returned by the queries are new and
// belong to the caller.
//
// Thread safety: one thread at a time; a taxonomy must not be queried in
// parallel with its first load.
#ifndef QRX_DTAXONOMY_H
#define QRX_DTAXONOMY_H

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "QRXArray.h"
#include "QRXString.h"
#include "qrxexport.h"

class QRXCategoricalField;
class QRXDataInput;
class QRXDataSourceInput;
class QRXHashTable;

class QRX_EXPORT QRXDTaxonomyPath {
  friend class QRXDTaxonomy;

 public:
  // Takes over the input; copies the list (child field first, parent field
  // second; the fields are the input's). Levels are set when the path is
  // added to a taxonomy.
  QRXDTaxonomyPath(QRXDataSourceInput* input, const QRXArray<QRXCategoricalField*>* fields,
                   int recursive);
  // A data-source parameter text, then "taxonomy-path-fields", a count and
  // per field its level and the name of a discrete non-numeric field of the
  // input. status 0, or negative: the source's failure, the tokenizer's
  // 2001, error 2032 (input name, field name). A path read so is recursive.
  QRXDTaxonomyPath(short& status, std::istream& in);
  QRXDTaxonomyPath(const QRXDTaxonomyPath&) = delete;
  QRXDTaxonomyPath& operator=(const QRXDTaxonomyPath&) = delete;
  ~QRXDTaxonomyPath();

  const QRXArray<QRXCategoricalField*>* getFields() const { return mvFields; }
  const QRXArray<int32_t>* getHierarchyLevels() const { return mvLevels; }
  int isRecursive() const { return mvRecursive; }
  // The input's name; null without input.
  const char* getName() const;
  void get(QRXDataInput*& input, QRXArray<QRXCategoricalField*>*& fields,
           QRXArray<int32_t>*& levels) const;

 protected:
  // The child values get level n - 1, the parent values level n.
  void setLevel(int32_t n);

 private:
  QRXCategoricalField* childField() const;
  QRXCategoricalField* parentField() const;

  QRXDataInput* mvInput = nullptr;
  QRXArray<QRXCategoricalField*>* mvFields;
  QRXArray<int32_t>* mvLevels;
  int mvRecursive = 0;
};

class QRX_EXPORT QRXDTaxonomy {
 public:
  QRXDTaxonomy();
  explicit QRXDTaxonomy(const char* name);
  QRXDTaxonomy(const QRXDTaxonomy&) = delete;
  QRXDTaxonomy& operator=(const QRXDTaxonomy&) = delete;
  ~QRXDTaxonomy();

  // Null for an empty name.
  const char* getName() const;
  const QRXArray<QRXDTaxonomyPath*>* getTaxPaths() const { return mvPaths; }

  // Takes over the path. 0, or the status of error 2678 (the input's name)
  // when a path over a table of that name is already there; the path is
  // then not added and stays the caller's.
  short addTaxPath(QRXDTaxonomyPath* path);

  // -1 when no path knows the text.
  int32_t getItemIndex(const char* value);
  // The text after the item's level; null for an unknown item.
  const char* getItemName(int32_t index);
  // The description of the item's value in the name mapping of the parent
  // field of its level; null when there is none.
  const char* getItemAlias(int32_t index);
  // New arrays (default -1) in link order / index order; null when empty.
  QRXArray<int32_t>* getParents(int32_t index);
  QRXArray<int32_t>* getChildren(int32_t index);
  // The common ancestor (a and b included) of the lowest level, the lowest
  // index among equals; -1 when there is none.
  int32_t getCommonParent(int32_t a, int32_t b);

 protected:
  void ensureIsInMemory();
  void copyIntoMemory(int onlyLast);

 private:
  void trace(const std::string& text, int level) const;
  // Loads one path; the status rc.
  short loadPath(QRXDTaxonomyPath* path);
  // Sets the item levels; -2 after error 2706 for a cycle.
  short checkCycles();
  void dropItems();
  int32_t nbItems() const;
  // Every item reachable upward from index, index included.
  std::vector<char> ancestors(int32_t index) const;

  QRXString mvName;
  QRXArray<QRXDTaxonomyPath*>* mvPaths = nullptr;
  int mvInMemory = 0;
  QRXHashTable* mvItems = nullptr;
  std::vector<int32_t> mvItemLevels;
  std::vector<std::vector<int32_t>> mvParents;
  int mvHasLinks = 0;
};

#endif
