/*
 * Describes a table with its columns and builds SELECT, INSERT, COUNT and DELETE texts for it.
 * fillColumnsFromCatalog asks the catalog for the number of columns, their names and each one's
 * type; resolveColumnType then turns the catalog type into a field type, a fetch buffer and an SQL
 * type. The builders work on that list, so it has to exist first, except for COUNT. Catalog
 * queries run on the shared connection through Statement, which frees its handle on each way out,
 * and they need the schema that determineSchema supplies. Their failures are reported on the spot
 * and returned as 0.
 */
#include "QRXTarnexTableDescr.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "QRXMsg.h"
#include "QRXSqlScriptMessages.h"
#include "QRXSqlScriptSupport.h"
#include "QRXSqlText.h"
#include "QRXTrace.h"

namespace {

using qrxsql::copyText;

// c_str() selects the const char* overload brought in above, so this does not call itself. The
// same holds for trace below.
char* copyText(const std::string& text) { return copyText(text.c_str()); }

using qrxsql::trace;
void trace(const std::string& text) { trace(text.c_str()); }

bool succeeded(SQLRETURN rc) { return SQL_SUCCEEDED(rc); }

// Null gives empty text. Type names are later compared with strcmp, so "CHAR  " has to lose its
// trailing blanks to match "CHAR".
std::string rstrip(const char* text) {
  std::string s(text ? text : "");
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Fills the %s places of a catalog query, in order, with quoted literals.
std::string catalogQuery(const char* pattern, std::initializer_list<const char*> values) {
  // The pattern "A = %s AND B = %s" with the values X and Y gives "A = 'X' AND B = 'Y'". Only the
  // pattern is scanned, so a %s inside a value is not filled. Values must come in the order of the
  // places; a place left without a value stays as it is.
  std::string out;
  auto value = values.begin();
  for (const char* p = pattern; *p; ++p) {
    if (p[0] == '%' && p[1] == 's' && value != values.end()) {
      out += qrxQuoteLiteral(*value++).c_str();
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

// The first half finds columns whose type is not distinct; the second joins a distinct column to
// its type and returns the source type instead. Both halves give the same six result columns, in
// the order in which addColumn binds them. Each half has places of its own for schema, table and
// column, hence six values.
const char kAddColumnQuery[] =
    " SELECT COLTYPE        ,NULLS        ,LENGTH        ,SCALE        ,TYPENAME        "
    ",TYPESCHEMA  FROM SYSCORE.SYSCOLUMNS  WHERE TBCREATOR = %s  AND   TBNAME    = %s  AND  "
    " NAME      = %s  AND   COLTYPE  <> 'DISTINCT'  UNION       SELECT T.SOURCETYPE        "
    ",C.NULLS        ,T.LENGTH        ,T.SCALE        ,T.NAME        ,T.SCHEMA  FROM  "
    "SYSCORE.SYSCOLUMNS C       ,SYSCORE.SYSDATATYPES T  WHERE T.NAME   = C.TYPENAME  AND   "
    "T.SCHEMA = C.TYPESCHEMA  AND   C.TBCREATOR = %s  AND   C.TBNAME    = %s  AND   C.NAME    "
    "  = %s  AND   C.COLTYPE   = 'DISTINCT' FOR FETCH ONLY ";
// Here the table comes before the schema, the reverse of the query above, and the callers' value
// lists must follow that. The sort by column number also fixes the order of mvColumns, since
// columns are added as they are named.
const char kColumnNamesQuery[] =
    " SELECT COLNAME,COLNO  FROM SYSVIEWS.COLUMNS  WHERE TABNAME = %s  AND   TABSCHEMA = %s  "
    "ORDER BY COLNO FOR FETCH ONLY";
// Without a closing FOR FETCH ONLY, this one text serves all three hosts once qrxDbHostCatalog has
// adapted the view name.
const char kColumnCountQuery[] =
    " SELECT COUNT(*)  FROM SYSVIEWS.COLUMNS  WHERE TABNAME = %s  AND   TABSCHEMA = %s ";
const char kTableInfoQuery[] =
    " SELECT  TYPE    FROM SYSVIEWS.TABLES   WHERE TABNAME    = %s    AND   TABSCHEMA = %s FOR "
    "FETCH ONLY  ";

// The same on PostgreSQL and SQLite, over the tools' catalog views: a
// column of a distinct type has the type's source type, which the host
// calls by its own name (hostTypes).
const char kHostAddColumnQuery[] =
    "SELECT COALESCE(T.SOURCENAME, C.TYPENAME), 'Y', C.LENGTH, 0, T.TYPENAME, T.TYPESCHEMA "
    "FROM SYSVIEWS.COLUMNS C LEFT JOIN SYSVIEWS.DATATYPES T ON T.TYPESCHEMA = C.TYPESCHEMA "
    "AND T.TYPENAME = C.TYPENAME AND T.METATYPE = 'T' WHERE C.TABSCHEMA = %s AND C.TABNAME = %s "
    "AND C.COLNAME = %s";
const char kHostColumnNamesQuery[] =
    "SELECT COLNAME, COLNO FROM SYSVIEWS.COLUMNS WHERE TABNAME = %s AND TABSCHEMA = %s ORDER BY COLNO";

// The hosts' type names that have a catalog type name of their own.
const char* const kHostTypes[][2] = {
    {"BYTEA", "BLOB"},       {"INT4", "INTEGER"},    {"INT8", "BIGINT"},   {"INT2", "SMALLINT"},
    {"FLOAT8", "DOUBLE"},    {"FLOAT4", "REAL"},     {"NUMERIC", "DECIMAL"}, {"BPCHAR", "CHAR"},
    {"CHARACTER VARYING", "VARCHAR"}, {"TEXT", "VARCHAR"}, {"TIMESTAMP", "TIMESTMP"},
    {"INT", "INTEGER"},     {"DOUBLE PRECISION", "DOUBLE"},
};

// The comparison is exact: INT4 becomes INTEGER, while int4 or a name not in the list comes back
// unchanged, for resolveColumnType to match or refuse.
std::string hostType(const std::string& name) {
  for (const auto& t : kHostTypes)
    if (name == t[0]) return t[1];
  return name;
}

// One row of the column type resolution: the direct (D) or converted (X)
// form of a catalog type.
struct TypeRow {
  const char* typeName;
  // The code of the column's own type, the same in both rows of a type: DATE is 9 whether it is
  // fetched as text or as a number. selectExpression depends on that.
  short sqlType;
  // Decides the choice of row when the caller names no wanted field type.
  bool direct;
  short bufferType;
  // Decides the choice of row when the caller does name one: it must equal fetchedAsReal of that
  // type.
  bool real;
  short length;        // fixed buffer length, or the addition to the column length
  bool plusLength;     // "len + length"
};

const short kChar = SQL_C_CHAR;
const short kDouble = SQL_C_DOUBLE;

// Searched in this order; DECIMAL's converted row comes first.
const TypeRow kTypeRows[] = {
    {"CHAR", 1, true, kChar, false, 1, true},       {"CHAR", 1, false, kDouble, true, 23, false},
    {"DOUBLE", 8, true, kDouble, true, 23, false},  {"DOUBLE", 8, false, kChar, false, 23, false},
    {"FLOAT", 6, true, kDouble, true, 23, false},   {"FLOAT", 6, false, kChar, false, 22, false},
    {"REAL", 7, true, kDouble, true, 23, false},    {"REAL", 7, false, kChar, false, 22, false},
    {"INTEGER", 4, true, kDouble, true, 23, false}, {"INTEGER", 4, false, kChar, false, 12, false},
    {"BIGINT", -5, true, kDouble, true, 23, false}, {"BIGINT", -5, false, kChar, false, 21, false},
    {"SMALLINT", 5, true, kDouble, true, 23, false}, {"SMALLINT", 5, false, kChar, false, 7, false},
    {"DECIMAL", 3, false, kChar, false, 3, true},   {"DECIMAL", 3, true, kDouble, true, 23, false},
    {"VARCHAR", 12, true, kChar, false, 1, true},   {"VARCHAR", 12, false, kDouble, true, 23, false},
    {"LONGVAR", -1, true, kChar, false, 1, true},   {"LONGVAR", -1, false, kDouble, true, 23, false},
    {"DATE", 9, true, kChar, false, 11, false},     {"DATE", 9, false, kDouble, true, 23, false},
    {"TIME", 10, true, kChar, false, 9, false},     {"TIME", 10, false, kDouble, true, 23, false},
    {"TIMESTMP", 11, true, kChar, false, 27, false}, {"TIMESTMP", 11, false, kDouble, true, 23, false},
};

// QRX_FT_UNKNOWN is in neither this group nor the next, so a column that has not been resolved is
// left out of the SELECT list.
bool fetchedAsReal(QRX_FieldType type) {
  return type == QRX_FT_CONTINUOUS || type == QRX_FT_DISCRETE_NUMERIC || type == QRX_FT_NUMERIC;
}

bool fetchedAsString(QRX_FieldType type) {
  return type == QRX_FT_CATEGORICAL || type == QRX_FT_BINARY;
}

// The column's expression in the SELECT list.
std::string selectExpression(const QRXTarnexColumnDescr& c) {
  std::string q = "\"";
  for (const char* p = c.getName(); p && *p; ++p) {
    q += *p;
    if (*p == '"') q += '"';
  }
  q += "\"";
  if (fetchedAsReal(c.getFieldType())) {
    // A date, time or timestamp wanted as a number has to be computed by the query itself. The
    // codes are those of DATE, TIME and TIMESTMP in kTypeRows. A date gives days, a time seconds
    // since midnight, and a timestamp days with the time of day as a fraction: noon adds 43200 /
    // 86400 = 0.5.
    switch (c.getSqlType()) {
      case 9:
        return "DAYS (" + q + ")-1.0";
      case 10:
        return "MIDNIGHT_SECONDS (" + q + ")";
      case 11:
        return "DAYS (" + q + ")-1.0 + FLOAT ( MIDNIGHT_SECONDS (" + q +
               ")  + FLOAT ( MICROSECOND (" + q + ") ) / 1000000) / 86400";
      default:
        break;
    }
  }
  return q;
}

// The last ", " of a list becomes a blank and the text ends there.
void endList(std::string& text) {
  // Of the 6 characters of "A, B, " 5 are kept, and the last of them, the comma, becomes a blank:
  // "A, B ". A text without that ending, such as "SELECT " with no columns after it, stays as it
  // is.
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, ", ") == 0) {
    text.resize(text.size() - 1);
    text[text.size() - 1] = ' ';
  }
}

// A statement handle that is freed however the operation ends.
class Statement {
 public:
  // The connection is not owned and has to outlive the statement, since the handle is allocated
  // from it and its diagnostics go through it.
  explicit Statement(QRXTarnexDatabaseDescrCS* connection) : mvConnection(connection) {}
  ~Statement() {
    if (mvHandle != SQL_NULL_HANDLE) QRXCli::FreeHandle(SQL_HANDLE_STMT, mvHandle);
  }
  // A copy would free the same handle a second time.
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool allocate() {
    // If this fails there is no statement to ask, so the diagnostic is read from the connection.
    // The handle is set to null so that the destructor has nothing to free.
    SQLRETURN rc = QRXCli::AllocHandle(SQL_HANDLE_STMT, mvConnection->getHdbc(), &mvHandle);
    if (succeeded(rc)) return true;
    mvHandle = SQL_NULL_HANDLE;
    mvConnection->getSqlErrorMsg(mvConnection->getHdbc(), SQL_HANDLE_DBC);
    return false;
  }
  // The statement's diagnostic as message 2303.
  void reportFailure() { mvConnection->getSqlErrorMsg(mvHandle, SQL_HANDLE_STMT); }
  // Frees the handle now; false (after the diagnostic) when that fails.
  bool free() {
    // After a failure the handle is kept: its diagnostic is read from it, and the destructor tries
    // once more to free it. Callers use this instead of the destructor where a failed free has to
    // make the operation fail.
    SQLRETURN rc = QRXCli::FreeHandle(SQL_HANDLE_STMT, mvHandle);
    if (succeeded(rc)) {
      mvHandle = SQL_NULL_HANDLE;
      return true;
    }
    reportFailure();
    return false;
  }
  SQLHSTMT handle() const { return mvHandle; }

 private:
  QRXTarnexDatabaseDescrCS* mvConnection;
  SQLHSTMT mvHandle = SQL_NULL_HANDLE;
};

// The interface takes a non-const pointer, hence the cast. SQL_NTS makes it find the length by the
// closing NUL.
SQLRETURN execDirect(Statement& stmt, const std::string& text) {
  return QRXCli::ExecDirect(stmt.handle(),
                            reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())), SQL_NTS);
}

}  // namespace

// --- columns -------------------------------------------------------------------

QRXTarnexColumnDescr::QRXTarnexColumnDescr()
    : mvName(nullptr),
      mvTypeName(nullptr),
      mvDistinctTypeName(nullptr),
      mvDistinctTypeSchema(nullptr),
      mvNulls(' '),
      mvLength(0),
      mvScale(0),
      mvFieldType(QRX_FT_UNKNOWN),
      mvFetchBufferLength(0),
      mvFetchBufferType(0),
      mvSqlType(0),
      mvData(nullptr) {}

QRXTarnexColumnDescr::QRXTarnexColumnDescr(const char* name, const char* typeName,
                                           const char* distinctTypeName,
                                           const char* distinctTypeSchema, char nulls,
                                           short length, short scale)
    : QRXTarnexColumnDescr() {
  // The delegated constructor has already set the pointers to null and completed the object, so if
  // one of these copies throws, the destructor runs and frees those made before it. Null texts are
  // stored as empty ones. Field type and fetch buffer stay unset until resolveColumnType.
  mvName = copyText(name ? name : "");
  mvTypeName = copyText(typeName ? typeName : "");
  mvDistinctTypeName = copyText(distinctTypeName ? distinctTypeName : "");
  mvDistinctTypeSchema = copyText(distinctTypeSchema ? distinctTypeSchema : "");
  mvNulls = nulls;
  mvLength = length;
  mvScale = scale;
}

// Frees the four texts made by the constructor; mvData is not freed here.
QRXTarnexColumnDescr::~QRXTarnexColumnDescr() {
  delete[] mvName;
  delete[] mvTypeName;
  delete[] mvDistinctTypeName;
  delete[] mvDistinctTypeSchema;
}

// --- table ---------------------------------------------------------------------

QRXTarnexTableDescr::QRXTarnexTableDescr() {}

QRXTarnexTableDescr::QRXTarnexTableDescr(QRXTarnexDatabaseDescrCS* connection)
    : mvConnection(connection) {}

// A null schema stays null. target then leaves it out, and determineSchema takes it as one still
// to be found.
QRXTarnexTableDescr::QRXTarnexTableDescr(const char* schema, const char* table)
    : mvSchema(copyText(schema)), mvTableName(copyText(table)) {}

QRXTarnexTableDescr::~QRXTarnexTableDescr() {
  delete[] mvSchema;
  delete[] mvTableName;
  delete[] mvTableSpace;
  delete[] mvSelect;
  delete[] mvCount;
}

// Takes over a new[] text, as setTableName does. It must not be the text already held, because
// that is freed first. SELECT and COUNT texts that were already built keep the old name, so names
// are to be set before building.
void QRXTarnexTableDescr::setSchema(char* schema) {
  delete[] mvSchema;
  mvSchema = schema;
}

void QRXTarnexTableDescr::setTableName(char* table) {
  delete[] mvTableName;
  mvTableName = table;
}

// Replaces a former list and destroys its columns, so pointers obtained from getColumn are no
// longer valid afterwards. The capacity just reserves room; the new list is empty.
void QRXTarnexTableDescr::createColumns(int capacity) {
  mvColumns = std::make_unique<std::vector<std::unique_ptr<QRXTarnexColumnDescr>>>();
  mvColumns->reserve(capacity > 0 ? static_cast<size_t>(capacity) : 0);
}

int QRXTarnexTableDescr::getColumnCount() const {
  return mvColumns ? static_cast<int>(mvColumns->size()) : 0;
}

// The list keeps ownership of the result. An index outside 0 to count - 1 gives null, as does a
// table without a list.
QRXTarnexColumnDescr* QRXTarnexTableDescr::getColumn(int index) const {
  if (!mvColumns || index < 0 || index >= getColumnCount()) return nullptr;
  return (*mvColumns)[static_cast<size_t>(index)].get();
}

// Takes ownership of a column made with new, and creates the list if there is none yet.
void QRXTarnexTableDescr::appendColumn(QRXTarnexColumnDescr* column) {
  if (!mvColumns) createColumns(0);
  mvColumns->emplace_back(column);
}

// Without a connection the table is treated as one on Tarnex, so statement texts can be built
// before there is one.
QRXDbHost QRXTarnexTableDescr::host() const {
  return mvConnection ? mvConnection->getDbHost() : QRXDbHost::TARNEX;
}

QRXString QRXTarnexTableDescr::target() const {
  std::string t;
  // Only a null schema is left out; an empty one would still put an empty quoted name and a dot
  // before the table.
  if (mvSchema) {
    t = std::string(qrxDelimitIdentifier(mvSchema).c_str()) + "." +
        qrxDelimitIdentifier(mvTableName).c_str() + " ";
  } else {
    t = std::string(qrxDelimitIdentifier(mvTableName).c_str()) + " ";
  }
  return QRXString(t.c_str());
}

int QRXTarnexTableDescr::buildSelectStatement(const char*& text, const char* where,
                                              const char* trailer) {
  // The text is built once and stays owned by the descriptor. Later calls return it unchanged, so
  // their where and trailer have no effect.
  if (mvSelect) {
    text = mvSelect;
    return 1;
  }
  if (!mvColumns) return 0;
  std::string s = "SELECT ";
  // Columns fetched as numbers come first, then those fetched as text, each group in list order.
  // With A as text, B as a number and C as text the list is B, A, C, so result columns have to be
  // bound in that order and not by column index.
  for (const auto& c : *mvColumns) {
    if (fetchedAsReal(c->getFieldType())) s += selectExpression(*c) + ", ";
  }
  for (const auto& c : *mvColumns) {
    if (fetchedAsString(c->getFieldType())) s += selectExpression(*c) + ", ";
  }
  endList(s);
  s += "FROM ";
  s += target().c_str();
  if (where) s += std::string(" WHERE ") + where;
  if (trailer) s += std::string(" ") + trailer;
  if (host() == QRXDbHost::TARNEX) s += " FOR FETCH ONLY";
  mvSelect = copyText(s);
  trace("SELECT statement being issued:");
  trace(s);
  trace("Length of SELECT stmt: " + std::to_string(s.size()) + " bytes.");
  text = mvSelect;
  return 1;
}

// Names the columns in the order of mvColumns, which can differ from that of the SELECT, with one
// parameter marker for each. Columns A and B end up as ("A", "B"  ) VALUES ( ?, ? ). The text is
// built anew on each call and belongs to the caller, who frees it with delete[].
int QRXTarnexTableDescr::buildInsertStatement(char*& text) {
  if (!mvColumns) return 0;
  std::string s = "INSERT INTO ";
  s += target().c_str();
  s += " (";
  for (const auto& c : *mvColumns) s += std::string(qrxDelimitIdentifier(c->getName()).c_str()) + ", ";
  endList(s);
  s += " ) VALUES ( ";
  for (size_t i = 0; i < mvColumns->size(); ++i) s += "?, ";
  endList(s);
  s += ")";
  trace("INSERT statement being issued:");
  trace(s);
  trace("Length of INSERT stmt: " + std::to_string(s.size()) + " bytes.");
  text = copyText(s);
  return 1;
}

int QRXTarnexTableDescr::buildCountStatement(const char*& text, const char* where) {
  // Like the SELECT text, this one is kept, so the condition of the first call stays in force. No
  // column list is needed.
  if (!mvCount) {
    std::string s = std::string("SELECT COUNT(*) FROM ") + target().c_str();
    if (where) s += std::string(" WHERE ") + where + " ";
    mvCount = copyText(s);
    trace("COUNT statement being issued:");
    trace(s);
  }
  text = mvCount;
  return 1;
}

int QRXTarnexTableDescr::buildDeleteStatement(char*& text, const char* where) {
  // The text names no columns, yet a table without a column list is refused with 0. A null where
  // gives a statement that deletes all rows; the text belongs to the caller.
  if (!mvColumns) return 0;
  std::string s = std::string("DELETE FROM ") + target().c_str();
  if (where) s += std::string(" WHERE ") + where;
  // Asking first avoids joining a trace line that nobody would see.
  if (QRXTrace::getInstance().getTraceLevel() >= 4 && QRXTrace::getInstance().isComponentActive(QRX_DACC)) {
    trace("DELETE statement being issued: " + s);
  }
  text = copyText(s);
  return 1;
}

int QRXTarnexTableDescr::fillColumnsFromCatalog() {
  int count = 0;
  if (!getNumberOfColumns(count)) return 0;
  // The count query succeeds for a table the catalog does not know, so a count of 0 is the sign
  // that it is missing.
  if (count == 0) {
    QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, qrxsql::kMsgTableMissing, mvSchema, mvTableName);
    return 0;
  }
  createColumns(count);
  // One block of equal slots, filled by getAllColumnNames: name i starts at i * cvNameSlot, so
  // both sides have to use the same slot size.
  std::vector<char> names(static_cast<size_t>(count) * cvNameSlot, '\0');
  if (!getAllColumnNames(names.data(), count)) return 0;
  for (int i = 0; i < count; ++i) {
    if (!addColumn(&names[static_cast<size_t>(i) * cvNameSlot])) return 0;
    QRXTarnexColumnDescr* added = mvColumns->back().get();
    // A column whose type cannot be resolved has been reported by now; it is taken off again and
    // the others go on. The list can therefore be shorter than count, and an index in it need not
    // match the column's position in the table. addColumn appends at the end, so back and pop_back
    // concern the same column.
    if (!resolveColumnType(*added, QRX_FT_UNKNOWN)) mvColumns->pop_back();
  }
  return 1;
}

int QRXTarnexTableDescr::resolveColumnType(QRXTarnexColumnDescr& column, QRX_FieldType wanted) {
  // A type outside this range is refused without a message and leaves the column untouched. The
  // test relies on the order of the QRX_FieldType values.
  if (wanted < QRX_FT_CATEGORICAL || wanted > QRX_FT_BINARY) return 0;
  const TypeRow* row = nullptr;
  for (const TypeRow& r : kTypeRows) {
    if (std::strcmp(r.typeName, column.mvTypeName ? column.mvTypeName : "") != 0) continue;
    // Without a wanted type the direct row is taken, otherwise the row whose kind fits. INTEGER
    // alone gives a double with length 23; INTEGER wanted as QRX_FT_CATEGORICAL gives the second
    // row, a character buffer of 12.
    if (wanted == QRX_FT_UNKNOWN ? r.direct : r.real == fetchedAsReal(wanted)) {
      row = &r;
      break;
    }
  }
  if (!row) {
    if (wanted == QRX_FT_UNKNOWN) {
      QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, qrxsql::kMsgColumnTypeUnknown, column.mvName,
                        column.mvTypeName);
    } else {
      QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, qrxsql::kMsgColumnTypeRefused, column.mvName,
                        column.mvTypeName, fetchedAsReal(wanted) ? "real" : "string");
    }
    return 0;
  }
  column.mvFieldType =
      wanted == QRX_FT_UNKNOWN ? (row->real ? QRX_FT_NUMERIC : QRX_FT_CATEGORICAL) : wanted;
  column.mvFetchBufferType = row->bufferType;
  column.mvSqlType = row->sqlType;
  // A CHAR column of length 10 fetched as text gets 10 + 1 = 11, and a DECIMAL of length 5 gets 5
  // + 3 = 8. A row without plusLength ignores the column's length: DATE as text gets 11.
  column.mvFetchBufferLength =
      static_cast<short>(row->plusLength ? column.mvLength + row->length : row->length);
  return 1;
}

// --- catalog queries -------------------------------------------------------------

int QRXTarnexTableDescrCS::determineSchema() {
  // The first source that has an answer wins: a schema already set, MAIN on SQLite, the
  // connection's user id, then the user name the driver reports. This belongs before the catalog
  // queries, which would otherwise look for an empty schema name.
  if (mvSchema) return 1;
  if (host() == QRXDbHost::SQLITE) {
    setSchema(copyText("MAIN"));
    return 1;
  }
  if (mvConnection->getDbUid()) {
    setSchema(copyText(mvConnection->getDbUid()));
    return 1;
  }
  // Room for 30 characters and the NUL. setSchema takes the buffer over at the end, so it is
  // deleted here only on failure.
  char* user = new char[31]();
  SQLSMALLINT length = 0;
  SQLRETURN rc = QRXCli::GetInfo(mvConnection->getHdbc(), SQL_USER_NAME, user, 31, &length);
  if (!succeeded(rc)) {
    mvConnection->getSqlErrorMsg(mvConnection->getHdbc(), SQL_HANDLE_DBC);
    delete[] user;
    return 0;
  }
  // The driver's name is upper-cased, while a user id from the descriptor is used above as it
  // stands.
  for (char* p = user; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  setSchema(user);
  return 1;
}

// Appends the column with the type name the catalog gives; its fetch buffer is still unset, so
// resolveColumnType has to follow, as in fillColumnsFromCatalog.
int QRXTarnexTableDescrCS::addColumn(const char* columnName) {
  const bool onHost = host() != QRXDbHost::TARNEX;
  const std::string query =
      onHost ? catalogQuery(qrxDbHostCatalog(host(), kHostAddColumnQuery).c_str(),
                            {mvSchema, mvTableName, columnName})
             : catalogQuery(kAddColumnQuery,
                            {mvSchema, mvTableName, columnName, mvSchema, mvTableName, columnName});
  Statement stmt(mvConnection);
  if (!stmt.allocate()) {
    trace("QRXTarnexTableDescrCS::addColumn SQLAllocStmt failed for SELECT:");
    trace(query);
    return 0;
  }
  if (!succeeded(execDirect(stmt, query))) {
    stmt.reportFailure();
    trace("QRXTarnexTableDescrCS::addColumn SQLExecDirect failed for SELECT:");
    trace(query);
    return 0;
  }
  char typeText[129] = {0};
  char nulls[2] = {0};
  SQLINTEGER length = 0;
  SQLSMALLINT scale = 0;
  char typeName[129] = {0};
  char typeSchema[129] = {0};
  SQLLEN ind[6] = {0};
  SQLHSTMT h = stmt.handle();
  // The numbers follow the SELECT lists, which have the same six columns in both queries. Fetch
  // writes into these locals, so they have to be in place before it and live until it is done.
  // Each text buffer includes the NUL, so a type name may have 128 characters.
  QRXCli::BindCol(h, 1, SQL_C_CHAR, typeText, sizeof typeText, &ind[0]);
  QRXCli::BindCol(h, 2, SQL_C_CHAR, nulls, sizeof nulls, &ind[1]);
  QRXCli::BindCol(h, 3, SQL_C_LONG, &length, sizeof length, &ind[2]);
  QRXCli::BindCol(h, 4, SQL_C_SHORT, &scale, sizeof scale, &ind[3]);
  QRXCli::BindCol(h, 5, SQL_C_CHAR, typeName, sizeof typeName, &ind[4]);
  QRXCli::BindCol(h, 6, SQL_C_CHAR, typeSchema, sizeof typeSchema, &ind[5]);
  SQLRETURN rc = QRXCli::Fetch(h);
  // No row means that the column does not exist. This is tested before the general failure because
  // the statement has no diagnostic to report for it.
  if (rc == SQL_NO_DATA) {
    QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, qrxsql::kMsgColumnMissing, mvSchema, mvTableName,
                      columnName);
    trace("QRXTarnexTableDescrCS::addColumn SQLFetch returned no data for SELECT:");
    trace(query);
    return 0;
  }
  if (!succeeded(rc)) {
    stmt.reportFailure();
    trace("QRXTarnexTableDescrCS::addColumn SQLFetch failed for SELECT:");
    trace(query);
    return 0;
  }
  // The row is already in the local buffers, so the cursor can be closed before they are
  // evaluated.
  QRXCli::FreeStmt(h, SQL_CLOSE);
  const std::string type = onHost ? hostType(rstrip(typeText)) : rstrip(typeText);
  const std::string schema = ind[5] == SQL_NULL_DATA ? std::string() : rstrip(typeSchema);
  // On PostgreSQL and SQLite the schema comes from the join to the distinct types, so its mere
  // presence marks one. On Tarnex a type counts as distinct when its schema is not SYSCORE. For
  // other types both distinct fields are stored as empty text.
  const bool distinct = onHost ? !schema.empty() : schema != "SYSCORE";
  if (ind[2] == SQL_NULL_DATA) length = 0;
  appendColumn(new QRXTarnexColumnDescr(columnName, type.c_str(), distinct ? typeName : "",
                                        distinct ? schema.c_str() : "", nulls[0],
                                        static_cast<short>(length), scale));
  return stmt.free() ? 1 : 0;
}

// buffer has to hold count slots of cvNameSlot bytes, with count taken from getNumberOfColumns.
// Rows beyond count are not read.
int QRXTarnexTableDescrCS::getAllColumnNames(char* buffer, int count) {
  trace("QRXTarnexTableDescrCS::getAllColumnNames begin.");
  const std::string query =
      host() == QRXDbHost::TARNEX
          ? catalogQuery(kColumnNamesQuery, {mvTableName, mvSchema})
          : catalogQuery(qrxDbHostCatalog(host(), kHostColumnNamesQuery).c_str(), {mvTableName, mvSchema});
  Statement stmt(mvConnection);
  if (!stmt.allocate()) {
    trace("QRXTarnexTableDescrCS::getAllColumnNames SQLAllocHandle for stmt failed.");
    return 0;
  }
  trace("QRXTarnexTableDescrCS::getAllColumnNames SELECT statement being issued:");
  trace(query);
  if (!succeeded(execDirect(stmt, query))) {
    stmt.reportFailure();
    trace("QRXTarnexTableDescrCS::getAllColumnNames SQLExecDirect failed.");
    return 0;
  }
  char name[cvNameSlot] = {0};
  SQLINTEGER number = 0;
  SQLLEN ind[2] = {0};
  if (!succeeded(QRXCli::BindCol(stmt.handle(), 1, SQL_C_CHAR, name, sizeof name, &ind[0])) ||
      !succeeded(QRXCli::BindCol(stmt.handle(), 2, SQL_C_LONG, &number, sizeof number, &ind[1]))) {
    stmt.reportFailure();
    trace("QRXTarnexTableDescrCS::getAllColumnNames SQLBindCol failed.");
    return 0;
  }
  for (int i = 0; i < count; ++i) {
    SQLRETURN rc = QRXCli::Fetch(stmt.handle());
    // Fewer rows than were counted is treated as a missing table, so the caller does not go on
    // with empty slots.
    if (rc == SQL_NO_DATA) {
      QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, qrxsql::kMsgTableMissing, mvSchema, mvTableName);
      return 0;
    }
    if (!succeeded(rc)) {
      stmt.reportFailure();
      trace("QRXTarnexTableDescrCS::getAllColumnNames SQLFetch failed.");
      return 0;
    }
    // Each Fetch overwrites the one bound buffer, so the name is copied out before the next. The
    // whole slot is copied, its NUL included.
    std::memcpy(buffer + static_cast<size_t>(i) * cvNameSlot, name, cvNameSlot);
  }
  if (!stmt.free()) {
    trace("QRXTarnexTableDescrCS::getAllColumnNames SQLFreeHandle failed.");
    return 0;
  }
  trace("QRXTarnexTableDescrCS::getAllColumnNames end.");
  return 1;
}

// A table the catalog does not know is no failure: the count is 0 and the result 1. count is
// written after the handle has been freed, so on a return of 0 it keeps the caller's value.
int QRXTarnexTableDescrCS::getNumberOfColumns(int& count) {
  trace("QRXTarnexTableDescrCS::getNumberOfColumns begin.");
  const std::string query =
      catalogQuery(qrxDbHostCatalog(host(), kColumnCountQuery).c_str(), {mvTableName, mvSchema});
  Statement stmt(mvConnection);
  if (!stmt.allocate()) {
    trace("QRXTarnexTableDescrCS::getNumberOfColumns SQLAllocStmt failed.");
    return 0;
  }
  trace("QRXTarnexTableDescrCS::getNumberOfColumns SELECT statement being issued:");
  trace(query);
  if (!succeeded(execDirect(stmt, query))) {
    stmt.reportFailure();
    trace("QRXTarnexTableDescrCS::getNumberOfColumns SQLExecDirect failed.");
    return 0;
  }
  SQLINTEGER n = 0;
  SQLLEN ind = 0;
  if (!succeeded(QRXCli::BindCol(stmt.handle(), 1, SQL_C_LONG, &n, sizeof n, &ind))) {
    stmt.reportFailure();
    trace("QRXTarnexTableDescrCS::getNumberOfColumns SQLBindCol failed.");
    return 0;
  }
  // A COUNT(*) gives one row even when nothing matches, so the end of data needs no branch of its
  // own here, unlike in getTableInfo.
  SQLRETURN rc = QRXCli::Fetch(stmt.handle());
  if (!succeeded(rc)) {
    stmt.reportFailure();
    trace("QRXTarnexTableDescrCS::getNumberOfColumns SQLFetch failed.");
    return 0;
  }
  if (!stmt.free()) {
    trace("QRXTarnexTableDescrCS::getNumberOfColumns SQLFreeStmt failed.");
    return 0;
  }
  count = ind == SQL_NULL_DATA ? 0 : static_cast<int>(n);
  trace("QRXTarnexTableDescrCS::getNumberOfColumns end.");
  return 1;
}

// A missing table is not an error: found becomes 0, mvTableType keeps its value and the result is
// 1. When the query itself fails, found is not written.
int QRXTarnexTableDescrCS::getTableInfo(int& found) {
  trace("QRXTarnexTableDescrCS::getTableInfo begin.");
  const std::string query = catalogQuery(kTableInfoQuery, {mvTableName, mvSchema});
  delete[] mvTableSpace;
  mvTableSpace = new char[19]();
  Statement stmt(mvConnection);
  if (!stmt.allocate()) {
    trace("QRXTarnexTableDescrCS::getTableInfo SQLAllocStmt failed.");
    return 0;
  }
  trace("QRXTarnexTableDescrCS::getTableInfo SELECT statement being issued:");
  trace(query);
  if (!succeeded(execDirect(stmt, query))) {
    stmt.reportFailure();
    trace("QRXTarnexTableDescrCS::getTableInfo SQLExecDirect failed.");
    return 0;
  }
  // One character of type and the NUL.
  char type[2] = {0};
  SQLLEN ind = 0;
  if (!succeeded(QRXCli::BindCol(stmt.handle(), 1, SQL_C_CHAR, type, sizeof type, &ind))) {
    stmt.reportFailure();
    trace("QRXTarnexTableDescrCS::getTableInfo SQLBindCol failed.");
    return 0;
  }
  SQLRETURN rc = QRXCli::Fetch(stmt.handle());
  if (rc == SQL_NO_DATA) {
    found = 0;
  } else if (!succeeded(rc)) {
    stmt.reportFailure();
    trace("QRXTarnexTableDescrCS::getTableInfo SQLFetch failed.");
    return 0;
  } else {
    found = 1;
    mvTableType = type[0];
  }
  if (!stmt.free()) {
    trace("QRXTarnexTableDescrCS::getTableInfo SQLFreeStmt failed.");
    return 0;
  }
  trace("QRXTarnexTableDescrCS::getTableInfo end.");
  return 1;
}

// A table exists here if the catalog lists at least one column for it. exists is preset to 1 and
// stays so when the count fails, so it may be relied on only when the result is 1.
int QRXTarnexTableDescrCS::tableExists(int& exists) {
  exists = 1;
  int count = 0;
  int rc = getNumberOfColumns(count);
  if (rc) exists = count != 0 ? 1 : 0;
  return rc;
}
