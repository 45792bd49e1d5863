/*
 * Holds a mining data document's table, where clause and columns, and keeps column names and
 * aliases free of clashes. Parsing reduces a build task to its first mining data, notes unknown
 * column content as a warning and fills in missing aliases; a clash there empties the column list
 * and fails the parse. The operations then work on the parsed root: readers take absent mining
 * data as empty, and changes open it. Columns given as text pass through a scratch element with
 * the same alias rules before they are copied in. The generated data specification is built from
 * the aliases and SQL types and returns the warning that parsing stored.
 */
#include "QRXDMMiningData.h"

#include <set>
#include <string>

#include "QRXDocumentTexts.h"

using namespace qrxm;
using qrxgDataMining::QRXGColumn;
using qrxgDataMining::QRXGMiningData;

namespace {

// Numerical SQL types: SMALLINT to DECIMAL.
bool numericalSqlType(uint32_t type) { return type >= 7 && type <= 13; }

// The explicit length keeps bytes behind an embedded zero, so names that differ only there stay
// distinct in the set.
std::string bytes(const QRXString& s) { return std::string(s.c_str(), s.length()); }

}  // namespace

QRXDMMiningData::QRXDMMiningData(short& rc, QRXCallType callType, const QRXString& callName,
                                 const QRXLocale& locale, const QRXString& codePage,
                                 const QRXString& text)
    : QRXDMTaskBase(rc, callType, callName, locale, codePage, QRXCallId(), text) {}

// A column whose name cannot be read matches nothing, not even an empty name.
bool QRXDMMiningData::equalName(const QRXGColumn& column, const QRXString& name) {
  short rc = 0;
  const QRXString own = column.getName(rc);
  return rc == 0 && own == name;
}

// Names and aliases share one set, filled in column order. Column A with alias B followed by a
// column named B gives -2, because B is already in the set. Aliases are written while the check
// runs, so after -2 the earlier columns may already have changed.
short QRXDMMiningData::addDefaultAliases(QRXGMiningData& data) {
  if (data.getNbOfColumns() == 0) return 0;
  std::set<std::string> seen;
  for (QRXGColumn& column : data.openColumns()) {
    short rc = 0;
    const QRXString name = column.getName(rc);
    if (rc != 0 || !seen.insert(bytes(name)).second) return -2;
    if (!column.containsAlias()) column.setAlias(name);
    const QRXString alias = column.getAlias(rc);
    // An alias equal to its own column's name is already in the set through that name and must not
    // count as a repeat.
    if (alias != name && !seen.insert(bytes(alias)).second) return -2;
  }
  return 0;
}

short QRXDMMiningData::parse() const {
  if (parseXml() != 0) return -2;
  qrxgDataMining::QRXGDataMining& r = root();
  if (r.getNbOfMiningTasks() != 0) {
    short rc = 0;
    const qrxgDataMining::QRXGMiningTask& task = r.getMiningTask(0, rc);
    // A task without mining data yields an empty element, so mining data that stood beside the
    // task does not survive.
    if (task.getNbOfMiningData() != 0)
      r.setMiningData(task.getMiningData(0, rc));
    else
      r.openMiningData().reset();
    // The tasks go last, because task refers into them while its mining data is taken over.
    r.resetMiningTasks();
  }
  QRXGMiningData& data = r.openMiningData();
  mvColumnWarning = warnUnknownColumnContent(data);
  if (addDefaultAliases(data) != 0) {
    data.resetColumns();
    // Without a message the caller would see an error without a text.
    raise(kMsgBadColumns);
    return -2;
  }
  return 0;
}

const QRXGMiningData& QRXDMMiningData::getMiningData(short& rc) const {
  return root().getMiningData(rc);
}

QRXGMiningData& QRXDMMiningData::openMiningData() { return root().openMiningData(); }

// The pointer leads into the document itself, and setFldAlias writes through it. Absent mining
// data gives null, like an unknown name.
QRXGColumn* QRXDMMiningData::findColumn(const QRXString& name) const {
  short rc = 0;
  const QRXGMiningData& data = root().getMiningData(rc);
  if (rc != 0) return nullptr;
  for (QRXGColumn& column : data.getColumns()) {
    if (equalName(column, name)) return &column;
  }
  return nullptr;
}

short QRXDMMiningData::defMiningData(const QRXString& tableName) {
  if (!assertBuiltResetAndParsing()) return -2;
  QRXGMiningData& data = root().openMiningData();
  data.resetColumns();
  data.setTableName(tableName);
  return 0;
}

short QRXDMMiningData::setColumns(const QRXString& columns) {
  if (!assertBuiltResetAndParsing()) return -2;
  QRXGMiningData& data = root().openMiningData();
  data.resetColumns();
  QRXGMiningData given;
  // The text is a sequence of elements without a common parent, so it is wrapped in one to be
  // parsed.
  if (given.parseString(QRXString("<MiningData>") + columns + "</MiningData>") != 0) {
    raise(kMsgBadColumns);
    return -2;
  }
  // This table name stays in the scratch element, from which nothing but the columns is copied.
  given.setTableName("tmp");
  if (given.getNbOfColumns() != 0) {
    if (addDefaultAliases(given) != 0) {
      raise(kMsgBadColumns);
      return -2;
    }
    data.setDTDComplianceUnknown();
    for (const QRXGColumn& column : given.getColumns()) data.addColumn(column);
  }
  const short warned = warnUnknownColumnContent(given);
  if (!given.compliesToDTD()) {
    raise(kMsgBadColumns);
    return -2;
  }
  // Unknown column content does not refuse the columns: they are taken over and status 1 reports
  // the warning.
  return warned;
}

// Stops at the first column concerned, so one call raises at most one warning.
short QRXDMMiningData::warnUnknownColumnContent(const QRXGMiningData& data) const {
  // Before any compliance check, which forgets what a reader did not know.
  for (const QRXGColumn& column : data.getColumns()) {
    const QRXXMLFlagMgr& flags = column.getFlags();
    if (flags.getErrorCode() == QRXXMLFlagMgr::complies && flags.getFirstElemIDWithUnknownContent() != 0) {
      exception(1, QRX_MODELING, kMsgUnknownContent, "Column");
      return 1;
    }
  }
  return 0;
}

// Absent mining data counts as 0 columns, with a null indicator of 0.
short QRXDMMiningData::getNumColumns(int32_t& count, short& null) const {
  if (!assertParsing()) return -2;
  short rc = 0;
  const QRXGMiningData& data = root().getMiningData(rc);
  count = rc == 0 ? static_cast<int32_t>(data.getNbOfColumns()) : 0;
  null = 0;
  return 0;
}

short QRXDMMiningData::getColumnName(int32_t index, QRXString& name, short& null) const {
  if (!assertParsing()) return -2;
  short rc = 0;
  const QRXGMiningData& data = root().getMiningData(rc);
  const int32_t count = rc == 0 ? static_cast<int32_t>(data.getNbOfColumns()) : 0;
  // With 3 columns the indexes 1 to 3 pass, and index 3 reads position 2. Without columns the
  // count is 0 and no index passes.
  if (index < 1 || index > count) {
    raise(kMsgColumnIndex, index, count);
    return -2;
  }
  short read = 0;
  name = data.getColumn(static_cast<uint32_t>(index - 1), rc).getName(read);
  // A column without name reads as a null name.
  null = read == 0 ? 0 : -1;
  return 0;
}

short QRXDMMiningData::getFldAlias(const QRXString& column, QRXString& alias, short& null) const {
  if (!assertParsing()) return -2;
  const QRXGColumn* found = findColumn(column);
  if (found == nullptr) {
    raise(kMsgNoSuchColumn, column.c_str());
    return -2;
  }
  short rc = 0;
  alias = found->containsAlias() ? found->getAlias(rc) : column;
  null = 0;
  return 0;
}

short QRXDMMiningData::setFldAlias(const QRXString& column, const QRXString& alias,
                                   short aliasNull) {
  if (!assertBuiltResetAndParsing()) return -2;
  QRXGColumn* found = findColumn(column);
  if (found == nullptr) {
    raise(kMsgNoSuchColumn, column.c_str());
    return -2;
  }
  // A null alias gives the column its own name back. This needs no clash check, since the rule for
  // distinct names and aliases already reserves that name for this column.
  if (aliasNull < 0) {
    found->setAlias(column);
    return 0;
  }
  short rc = 0;
  const QRXGMiningData& data = root().getMiningData(rc);
  bool taken = false;
  // The names of all columns count as taken, including the column's own; the way back to that one
  // is a null alias.
  for (const QRXGColumn& c : data.getColumns()) taken = taken || equalName(c, alias);
  rc = 0;
  data.getColumnWithKey(alias, rc);
  // An rc of 0 means the key lookup found a column, so the alias is in use.
  if (taken || rc == 0) {
    raise(kMsgAliasTaken, alias.c_str(), column.c_str());
    return -2;
  }
  found->setAlias(alias);
  return 0;
}

short QRXDMMiningData::getWhereClause(QRXString& clause, short& null) const {
  if (!assertParsing()) return -2;
  short rc = 0;
  clause = root().getMiningData(rc).getWhereClause(rc);
  if (rc != 0) clause = QRXString();
  null = rc == 0 ? 0 : -1;
  return 0;
}

short QRXDMMiningData::setWhereClause(const QRXString& clause, short null) {
  if (!assertBuiltResetAndParsing()) return -2;
  if (null < 0) {
    // Taking the clause away from absent mining data must not create the element.
    if (root().containsMiningData()) root().openMiningData().resetWhereClause();
  } else {
    root().openMiningData().setWhereClause(clause);
  }
  return 0;
}

// Each column becomes one field, in column order, named by its alias or else by its name. SQL
// types 7 to 13 give type 1; others, or no SQL type, give 0: type 8 becomes numerical, type 14
// categorical.
short QRXDMMiningData::genDataSpec(QRXString& spec, short& null) const {
  if (!assertParsing()) return -2;
  short rc = 0;
  const QRXGMiningData& data = root().getMiningData(rc);
  if (rc != 0 || data.getNbOfColumns() == 0) {
    raise(kMsgNoColumns);
    return -2;
  }
  qrxgDataMining::QRXGLogicalDataSpec lds;
  for (const QRXGColumn& column : data.getColumns()) {
    short read = 0;
    lds.addMiningField();
    qrxgDataMining::QRXGMiningField& field = lds.openMiningFields().back();
    field.setName(column.containsAlias() ? column.getAlias(read) : column.getName(read));
    const bool numerical = column.containsSqlType() && numericalSqlType(column.getSqlType(read));
    field.setType(numerical ? 1 : 0);
  }
  lds.buildXML(spec, -1);
  null = 0;
  // The warning of the parse (a column type word not known) is reported.
  return mvColumnWarning;
}
