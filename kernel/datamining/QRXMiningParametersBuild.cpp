// Kernel objects built from single elements of a DataMining document:
// record sources, name mappings, taxonomies and value mappings.
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "QRXCategoricalField.h"
#include "QRXDNameMapping.h"
#include "QRXDTaxonomy.h"
#include "QRXDValueMapping.h"
#include "QRXDataInput.h"
#include "QRXField.h"
#include "QRXMatrixDataCursor.h"
#include "QRXMiningParameters.h"
#include "QRXMiningParamsTexts.h"
#include "QRXTableSource.h"
#include "qrxgDataMining.h"

using namespace qrxgDataMining;
using namespace qrxmp;

namespace {

void traceEntry(const char* builder) {
  trace(std::string(kEnterBuilder) + builder, QRXTRC_MOST);
}

void traceName(const QRXString& name) {
  trace(std::string(kNameIs) + std::string(name.c_str(), name.length()), QRXTRC_MOST);
}

bool sameText(const QRXString& a, const QRXString& b) { return a.compare(b) == 0; }

// The bytes of a name, as compare sees them.
std::string key(const QRXString& s) { return std::string(s.c_str(), s.length()); }

}  // namespace

// Opens the table behind a MiningData with one source column for each mining field, in the order
// of the spec. It indexes the table's columns, finds each field's column by alias, and last writes
// the field names back as aliases. readFieldProperties pairs fields and mining fields by position,
// so this order must hold. The checks here raise a message before they return null; a failed open
// is passed on without a further one.
QRXDataSourceInput* QRXMiningParameters::newMiningDataXML(const QRXGMiningData& data,
                                                          const QRXGLogicalDataSpec& spec,
                                                          int test) {
  traceEntry("newMiningDataXML");
  short rc = 0;
  QRXString sourceName = data.getName(rc);
  // A missing name is no error: a test gets "TestData", other uses get an empty name.
  if (rc < 0) sourceName = test ? QRXString(kTestDataName) : QRXString();
  traceName(sourceName);
  // Clears a failure left by the optional name, which must not count against the table name.
  rc = 0;
  const QRXString tableName = data.getTableName(rc);
  if (rc < 0) {
    raise(2620);
    return nullptr;
  }
  rc = 0;
  QRXString selection = data.getWhereClause(rc);
  // The where clause is optional, so a failed read becomes an empty selection; the loops below
  // clear rc before they read on.
  if (rc < 0) selection = QRXString();
  QRXString schema, table;
  processTableLocator(tableName, schema, table);

  const uint32_t columnCount = data.getNbOfColumns();
  if (columnCount == 0) {
    raise(2620);
    return nullptr;
  }
  // Columns by name and by alias, so that each search is one look-up.
  std::vector<QRXString> names;
  std::unordered_set<std::string> seenNames;
  std::unordered_map<std::string, size_t> byAlias;
  names.reserve(columnCount);
  seenNames.reserve(columnCount);
  byAlias.reserve(columnCount);
  for (uint32_t i = 0; i < columnCount; ++i) {
    rc = 0;
    const QRXGColumn& column = data.getColumn(i, rc);
    const QRXString name = column.getName(rc);
    if (rc < 0) {
      raise(2620);
      return nullptr;
    }
    // insert reports false for a name already seen, so a repeated column name ends the build with
    // 2622.
    if (!seenNames.insert(key(name)).second) {
      raise(2622, name.c_str());
      return nullptr;
    }
    const QRXString alias = column.getAlias(rc);
    if (rc < 0) {
      raise(2620);
      return nullptr;
    }
    // A mining field finds its column by alias alone, so a column without alias text is refused.
    if (alias.length() == 0) {
      raise(2624, name.c_str());
      return nullptr;
    }
    // names.size() is the index that push_back fills below, so the two must stay in step: the
    // third column is stored under index 2 and then becomes names[2]. A repeated alias raises
    // 2623, as a field could not tell the columns apart.
    if (!byAlias.emplace(key(alias), names.size()).second) {
      raise(2623, alias.c_str());
      return nullptr;
    }
    names.push_back(name);
  }

  const uint32_t fieldCount = spec.getNbOfMiningFields();
  if (fieldCount == 0) {
    raise(2625);
    return nullptr;
  }
  // Parallel lists: entry i of both stems from mining field i, with the table's column name in the
  // first and the document's field name in the second.
  std::vector<QRXTableColumn> columns;
  std::vector<QRXString> fieldNames;
  for (uint32_t i = 0; i < fieldCount; ++i) {
    rc = 0;
    const QRXGMiningField& field = spec.getMiningField(i, rc);
    const QRXString name = field.getName(rc);
    if (rc < 0) {
      raise(2625);
      return nullptr;
    }
    if (name.length() == 0) {
      raise(2626);
      return nullptr;
    }
    const QRXString type = field.getTypeString(rc);
    if (rc < 0) {
      raise(2625);
      return nullptr;
    }
    QRX_FieldType fieldType;
    if (sameText(type, QRXString("categorical"))) {
      fieldType = QRX_FT_CATEGORICAL;
    } else if (sameText(type, QRXString("numerical"))) {
      fieldType = QRX_FT_NUMERIC;
    } else {
      raise(2627, intText(static_cast<int32_t>(field.getType(rc))).c_str(), name.c_str());
      return nullptr;
    }
    // The field name is looked up among the aliases, not the column names. With a column CUST_AGE
    // of alias age, a numerical field age adds {CUST_AGE, QRX_FT_NUMERIC} to columns and age to
    // fieldNames.
    const auto column = byAlias.find(key(name));
    if (column == byAlias.end()) {
      raise(2628, name.c_str());
      return nullptr;
    }
    columns.push_back({names[column->second], fieldType});
    fieldNames.push_back(name);
  }

  QRXDataSourceInput* source = qrxOpenTableSource(sourceName, schema, table, selection, columns, mvReadSeconds);
  if (source == nullptr) return nullptr;
  source->allValuesAreValid(0);
  QRXArray<QRXField*>* fields = source->getFields();
  for (int32_t i = 0; i < fields->size() && static_cast<size_t>(i) < fieldNames.size(); ++i) {
    // A field already named like its mining field needs no alias. Others, such as CUST_AGE for
    // age, get one, because usage entries are later looked up by alias.
    if (!sameText(QRXString((*fields)[i]->getName()), fieldNames[static_cast<size_t>(i)]))
      (*fields)[i]->setAlias(fieldNames[static_cast<size_t>(i)].c_str());
  }
  // Frees the array handed out by getFields; the aliases set through it are read again from the
  // source by readParameterXML.
  delete fields;
  return source;
}

QRXDNameMapping* QRXMiningParameters::newNameMappingXML(const QRXGNameMapping& element) {
  traceEntry("newNameMappingXML");
  short rc = 0;
  const QRXString name = element.getName(rc);
  const QRXString tableName = element.getTableName(rc);
  const QRXString valueCol = element.getValueCol(rc);
  const QRXString displayValueCol = element.getDisplayValueCol(rc);
  // One check serves all four reads, so it relies on a negative rc lasting through the reads that
  // follow.
  if (rc < 0) {
    raise(2600, element.containsName() ? name.c_str() : "");
    return nullptr;
  }
  traceName(name);
  QRXString schema, table;
  processTableLocator(tableName, schema, table);
  QRXDataSourceInput* source =
      qrxOpenTableSource(name, schema, table, QRXString(),
                         {{valueCol, QRX_FT_CATEGORICAL}, {displayValueCol, QRX_FT_CATEGORICAL}},
                         mvReadSeconds);
  if (source == nullptr) return nullptr;
  short status = 0;
  auto mapping = std::make_unique<QRXDNameMapping>(status, source, valueCol, displayValueCol);
  // The constructor reports failure through status; the unique_ptr then destroys the object and
  // the caller gets null.
  if (status < 0) return nullptr;
  return mapping.release();
}

// Builds one path for each category map, in document order, and adds it to the taxonomy. It is all
// or nothing: a path that cannot be built or added destroys the taxonomy made so far. The caller
// owns the result.
QRXDTaxonomy* QRXMiningParameters::newTaxonomyXML(const QRXGTaxonomy& element) {
  traceEntry("newTaxonomyXML");
  short rc = 0;
  const QRXString name = element.getName(rc);
  if (rc < 0) {
    raise(2676, "");
    return nullptr;
  }
  traceName(name);
  if (element.getNbOfCategoryMaps() == 0) {
    raise(2676, name.c_str());
    return nullptr;
  }
  auto taxonomy = std::make_unique<QRXDTaxonomy>(name.c_str());
  for (uint32_t i = 0; i < element.getNbOfCategoryMaps(); ++i) {
    rc = 0;
    QRXDTaxonomyPath* path = newTaxonomyPathXML(element.getCategoryMap(i, rc));
    if (path == nullptr) return nullptr;
    // A path that was not accepted still belongs to this method and is deleted here; after a
    // successful add it is left to the taxonomy.
    if (taxonomy->addTaxPath(path) < 0) {
      delete path;
      return nullptr;
    }
  }
  return taxonomy.release();
}

// Opens the child and parent columns as a path and, if the element asks for it, ties a name
// mapping to it. The mapping is taken from mvNameMappings, so the name mappings must have been
// read before.
QRXDTaxonomyPath* QRXMiningParameters::newTaxonomyPathXML(const QRXGCategoryMap& element) {
  traceEntry("newTaxonomyPathXML");
  short rc = 0;
  const QRXString name = element.getName(rc);
  const QRXString tableName = element.getTableName(rc);
  const QRXString childCol = element.getChildCol(rc);
  const QRXString parentCol = element.getParentCol(rc);
  const QRXString mapType = element.getMapTypeString(rc);
  if (rc < 0) {
    raise(2675, element.containsName() ? name.c_str() : "");
    return nullptr;
  }
  traceName(name);
  // Just the exact text non-recursive gives 0; any other map type counts as recursive.
  const int recursive = sameText(mapType, QRXString("non-recursive")) ? 0 : 1;
  QRXString schema, table;
  processTableLocator(tableName, schema, table);
  QRXDataSourceInput* source =
      qrxOpenTableSource(name, schema, table, QRXString(),
                         {{childCol, QRX_FT_CATEGORICAL}, {parentCol, QRX_FT_CATEGORICAL}},
                         mvReadSeconds);
  if (source == nullptr) return nullptr;
  QRXArray<QRXCategoricalField*>* categorical = source->getCategoricalFields();
  auto path = std::make_unique<QRXDTaxonomyPath>(source, categorical, recursive);
  delete categorical;
  if (element.containsNameMapping()) {
    const QRXString wanted = element.getNameMapping(rc);
    const QRXDNameMapping* found = nullptr;
    // A null list counts as empty, and mappings without a name are passed over. The loop has no
    // early exit, but readParameterXML refuses duplicate names, so at most one mapping matches.
    for (int32_t m = 0; mvNameMappings != nullptr && m < mvNameMappings->size(); ++m) {
      const char* mappingName = (*mvNameMappings)[m]->getName();
      if (mappingName != nullptr && sameText(QRXString(mappingName), wanted))
        found = (*mvNameMappings)[m];
    }
    if (found == nullptr) {
      raise(2679, wanted.c_str(), name.c_str());
      return nullptr;
    }
    const QRXArray<QRXCategoricalField*>* pathFields = path->getFields();
    // The mapping goes to the second field; the source was opened with the child column first and
    // the parent column second. This array stays with the path, unlike the one from
    // getCategoricalFields.
    if (pathFields != nullptr && pathFields->size() > 1) (*pathFields)[1]->setNameMapping(found);
  }
  return path.release();
}

// Builds a mapping from two arguments to a value, fed by a matrix in the document or else by a
// table. Both branches must leave the same three things behind, source, arguments and valueColumn,
// from which the mapping is made. If the element holds both forms, the matrix is used.
QRXDValueMapping* QRXMiningParameters::newValueMappingXML(const QRXGCategoryMatrix& element) {
  traceEntry("newValueMappingXML");
  short rc = 0;
  const QRXString name = element.getName(rc);
  if (rc < 0) {
    raise(2605);
    return nullptr;
  }
  traceName(name);
  std::unique_ptr<QRXArray<QRXString>> categories;
  if (element.containsMiningCategories()) {
    categories = std::make_unique<QRXArray<QRXString>>(element.getMiningCategories(rc).getCatNames());
    if (rc < 0) {
      raise(2606, name.c_str());
      return nullptr;
    }
  }
  QRXDataSourceInput* source = nullptr;
  QRXArray<QRXString> arguments(QRXString(), 2);
  QRXString valueColumn;
  if (element.containsRealMatrix()) {
    if (categories == nullptr) {
      raise(2605, name.c_str());
      return nullptr;
    }
    const QRXDSAXMatrix<double>& matrix = element.getRealMatrix(rc).getMatrix();
    // The categories label rows and columns alike: three categories need a 3 by 3 matrix, and a 3
    // by 2 one raises 2606.
    if (rc < 0 || matrix.getNbRows() != categories->size() || matrix.getNbCols() != categories->size()) {
      raise(2606, name.c_str());
      return nullptr;
    }
    short status = 0;
    auto cursor = std::make_unique<QRXMatrix2DataCursor>(status, name, categories.get(), &matrix,
                                                         QRX_CT_PLAIN);
    if (status < 0) return nullptr;
    QRXArray<QRXField*>* fields = cursor->getFields();
    // The cursor names its own fields, so the names are read back: the first two are the
    // arguments, the third is the value.
    arguments.addAsLast(QRXString((*fields)[0]->getName()));
    arguments.addAsLast(QRXString((*fields)[1]->getName()));
    valueColumn = QRXString((*fields)[2]->getName());
    delete fields;
    source = cursor.release();
  } else if (element.containsCategoryTable()) {
    const QRXGCategoryTable& t = element.getCategoryTable(rc);
    const QRXString tableName = t.getTableName(rc);
    const QRXString actual = t.getActualValueCol(rc);
    const QRXString predicted = t.getPredictedValueCol(rc);
    const QRXString weight = t.getWeightCol(rc);
    if (rc < 0) {
      raise(2605, name.c_str());
      return nullptr;
    }
    QRXString schema, table;
    processTableLocator(tableName, schema, table);
    source = qrxOpenTableSource(name, schema, table, QRXString(),
                                {{actual, QRX_FT_CATEGORICAL},
                                 {predicted, QRX_FT_CATEGORICAL},
                                 {weight, QRX_FT_UNKNOWN}},
                                mvReadSeconds);
    if (source == nullptr) return nullptr;
    arguments.addAsLast(actual);
    arguments.addAsLast(predicted);
    valueColumn = weight;
  } else {
    raise(2606, name.c_str());
    return nullptr;
  }
  short status = 0;
  auto mapping = std::make_unique<QRXDValueMapping>(status, source, &arguments, valueColumn);
  if (status < 0) return nullptr;
  return mapping.release();
}
