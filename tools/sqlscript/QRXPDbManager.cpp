/*
 * Runs catalog queries through the call-level interface and turns their rows into table, column,
 * index, node and table-space values. A reader gets finished SQL text and usually a column count;
 * the count and the adapter's support flags decide which result columns are bound. Control goes
 * through openStatement, the binds and the fetches, with checkCliResult turning return codes into
 * statuses, where a negative one means failure. The readers free their statement before they
 * commit, and StmtGuard frees it on the early returns. Statements that change the database go
 * through executeSql, which rolls back when one fails. The virtual operations here are defaults
 * that refuse or do nothing until an adapter overrides them.
 */
#include "QRXPDbManager.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "QRXMsg.h"
#include "QRXSqlText.h"

namespace {

const int kTextBuffer = 129;       // 128 characters and the terminator
const int kKeyColumnsBuffer = 641;  // compact key-column texts
// Receives the fourth column of the index partition query in finishIndex. A longer limit key is
// cut by the driver to 512 characters plus the terminator.
const int kLimitKeyBuffer = 513;

// The text of a bound character buffer, cut at the buffer whatever the
// indicator claims, without blanks at either end.
QRXString boundText(const char* buffer, size_t size) {
  QRXString s(buffer, static_cast<uint32_t>(strnlen(buffer, size)));
  // Catalog columns of fixed length come padded with blanks. Without this step a padded name would
  // not equal the same name given by a caller, for example in the wanted list of
  // getColumnDefsUsingQuery.
  s.stripBlanks();
  return s;
}

QRXString number(long value) { return QRXString(std::to_string(value).c_str()); }

// The interface declares its input text as non-const, hence the cast. The pointer is borrowed from
// s, so s must outlive the call and stay unchanged during it.
SQLCHAR* sqlText(const QRXString& s) {
  return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s.c_str()));
}

// For a value that is not null the indicator holds a length instead. A null does not write to the
// bound buffer, so readers test this before they trust the buffer or clear the buffer before each
// fetch.
bool isNull(SQLLEN indicator) { return indicator == SQL_NULL_DATA; }

// Frees a statement handle on every path out of a reader.
class StmtGuard {
 public:
  // Holds a reference only, so a guard must not outlive the manager that frees its handle.
  explicit StmtGuard(QRXPDbManager& db) : mvDb(db) {}
  // The status of this free is dropped, because the path that got here already returns its own
  // status. A reader that wants the status calls release first.
  ~StmtGuard() {
    if (handle != SQL_NULL_HANDLE) mvDb.freeStmt(handle);
  }
  // A copy would free the same handle a second time.
  StmtGuard(const StmtGuard&) = delete;
  StmtGuard& operator=(const StmtGuard&) = delete;
  // The free's status; the handle is gone afterwards.
  short release() {
    // Stays 0 when no handle is held, so a release after a failed allocation counts as success.
    short rc = 0;
    if (handle != SQL_NULL_HANDLE) rc = mvDb.freeStmt(handle);
    // Cleared even when the free failed, so that the destructor does not try the same handle
    // again.
    handle = SQL_NULL_HANDLE;
    return rc;
  }
  // Public because allocStmt and openStatement fill it in by reference.
  SQLHANDLE handle = SQL_NULL_HANDLE;

 private:
  QRXPDbManager& mvDb;
};

}  // namespace

// --- construction, messages, traces -----------------------------------------

QRXPDbManager::QRXPDbManager(SQLHANDLE env, SQLHANDLE dbc) : henv(env), hdbc(dbc) {
  // The nothrow form leaves a null pointer when memory is short instead of throwing, so code that
  // reads these cells has to test the pointer first, as getEscapeChar and getCurrentUser do.
  avoidsRollbacksCell = new (std::nothrow) int(0);
  escapeCharCell = new (std::nothrow) char(0);
  supportsEscapeCharsCell = new (std::nothrow) int(0);
  // An empty name means that the database has not been asked yet; getCurrentUser fetches the name
  // on first use.
  currentUser = new (std::nothrow) QRXString();
  trace(kQRXPDbManagerName, kQRXPDbManagerName, "Constructing a DataBase Manager Object.");
}

// Frees the four cells only; deleting one that was never allocated does nothing. The environment
// and connection handles are not freed here, so they remain the business of whoever passed them
// in.
QRXPDbManager::~QRXPDbManager() {
  trace(kQRXPDbManagerName, (std::string("~") + kQRXPDbManagerName).c_str(), "");
  delete avoidsRollbacksCell;
  delete escapeCharCell;
  delete supportsEscapeCharsCell;
  delete currentUser;
}

// Callers use the result as their own status. Without a message instance the severity itself is
// handed back and no text is issued.
short QRXPDbManager::raise(short severity, int32_t number, const char* a1, const char* a2,
                           const char* a3) {
  if (!QRXMsg::instanceExists()) return severity;
  return QRXMsg::getInstance().iexception(severity, QRX_PPL, number, a1, a2, a3);
}

// className is virtual, so the message names the class that the running adapter reports, not the
// class whose body refuses. An adapter reporting the serial class name that inherits sql4Nodes
// from here refuses under that serial name.
short QRXPDbManager::refuse(const char* operation, const char* sentence) const {
  const QRXString text = QRXString(className()) + "::" + operation + ".  " + sentence;
  return raise(QRX_SEV_ERROR, QRX_PDB_MSG_REFUSED, text.c_str());
}

void QRXPDbManager::trace(const char* cls, const char* operation, const char* text) {
  QRXMsg::trace(QRX_PPL, 1, QRX_PDB_MSG_TRACE, cls, operation, text);
}

// Writes a status as text, for example "Return code = -2", so a trace shows how an operation
// ended.
void QRXPDbManager::traceReturn(const char* cls, const char* operation, short status) {
  trace(cls, operation, (QRXString("Return code = ") + number(status)).c_str());
}

// --- base bodies of the virtual operations ----------------------------------

int QRXPDbManager::fitsTableSpace(const QRXPDbIndex&, const QRXPDbTableSpace&) { return 1; }

// The refusing bodies in this group leave their output arguments untouched and return the status
// of the message. A caller must test that status before it uses the SQL text or the column count.
short QRXPDbManager::getParallelWhereClause(const QRXPDbTable&, const QRXString&,
                                            const QRXString&, int, int, QRXString&) {
  return refuse("getParallelWhereClause",
                "Parallel processing is not supported by this Db Manager.");
}

QRXString QRXPDbManager::sameText(const QRXString& text) { return text; }

// Gives 0 both when no escape character has been set and when the cell could not be allocated.
char QRXPDbManager::getEscapeChar() { return escapeCharCell ? *escapeCharCell : 0; }

QRXString QRXPDbManager::getCatalogSchema() { return QRXString("SYSCORE"); }

// Success without a change: the table keeps whatever partition settings it already had.
short QRXPDbManager::setPartitionInfo(QRXPDbTable&) { return 0; }

// finishIndex calls this for a partitioned index. With this body the refusal becomes the status
// there, and the index is not added to the result.
short QRXPDbManager::sql4IndexPart(const QRXString&, const QRXString&, QRXString&, int&) {
  return refuse("sql4IndexPart", "Partitioned indexes are not supported by this Db Manager.");
}

// queryTableSpaceUsingQuery calls this when its query has more than two columns. An adapter that
// issues such a query needs its own version, or the read ends with the refusal as its status.
short QRXPDbManager::sql4TableSpacePart(const QRXString&, const QRXString&, QRXString&, int&) {
  return refuse("sql4TableSpacePart",
                "Partitioned table spaces are not supported by this Db Manager.");
}

short QRXPDbManager::sql4NGName(const QRXPDbTable&, QRXString&, int&) {
  return refuse("sql4NGName", "Nodegroups are not supported by this Db Manager.");
}

short QRXPDbManager::sql4Nodes(const QRXString&, QRXString&, int&) {
  return refuse("sql4Nodes", "Nodegroups and node names are not supported by this Db Manager.");
}

short QRXPDbManager::sql4PartitioningKey(const QRXString&, const QRXPDbTable&, QRXString&,
                                         int&) {
  return refuse("sql4PartitioningKey", "Partioning key is not available for this table.");
}

// The answer 0 means that nothing speaks against using the table space again.
int QRXPDbManager::excludesTableSpaceReuse(const QRXString&, const QRXString&) { return 0; }

short QRXPDbManager::inheritPlacement(QRXPDbTable&, const QRXPDbTable&) { return 0; }

// Appends nothing and reports success, so a create-index statement stays as the caller built it.
short QRXPDbManager::addCreateIndexInfo(const QRXPDbTable&, const QRXPDbIndex&, QRXString&) {
  return 0;
}

// --- the debug listing --------------------------------------------------------

QRXString QRXPDbManager::getBaseDebugInfo() const {
  // Flags of different types are widened to long so that one loop can print them all.
  struct Entry {
    const char* label;
    long value;
  };
  QRXString out("  Current User(");
  // Prints an empty pair of brackets until updateCurrentUser has run, since the listing does not
  // query the database itself.
  if (currentUser) out += *currentUser;
  out += ") \n";
  const Entry entries[] = {
      {"  Supports NLI(", supportsNotLoggedInitially},
      {"  Supports Udts(", supportsUdts},
      {" Supports Escape Chars(", supportsEscapeCharsCell ? *supportsEscapeCharsCell : 0},
      {"  Supports tablespaces(", supportsTableSpacesFlag},
      {"  Supports partitioning(", supportsPartitioningFlag},
      {" Supports fullselect on INSERT INTO(", supportsFullselectInsertFlag},
      {" Supports RAND function(", supportsRandFlag},
      {" Supports LCASE/UCASE functions(", supportsLcaseUcaseFlag},
      {" Avoids Commits (Midrix only) - (", avoidsCommitsFlag},
      {" Avoids Rollbacks (Midrix only) = (", avoidsRollbacks()},
      {"  Supports Activate NLI(", supportsActivateNLIFlag},
      {"  Supports Linkvane (", supportsLinkvaneFlag},
      {"  MaxColumnNameLen (", maxColumnNameLength},
  };
  for (const Entry& e : entries) {
    out += e.label;
    out += number(e.value);
    out += ") \n";
  }
  return out;
}

// --- column clauses and key-column texts --------------------------------------

void QRXPDbManager::buildColumnDef(QRXPDbColumnDef& def, const char* name,
                                   const char* sourceType, int32_t length, int32_t scale,
                                   char nulls, char dataKind, char typeKind,
                                   const char* typeSchema, const char* typeName) {
  // Null pointers count as empty text for the name and the type texts, so a caller may pass a
  // missing catalog value straight on.
  def.name = QRXString(name ? name : "");
  def.name.stripBlanks();
  // The definition grows from here in the order SQL needs: delimited name, type, length or scale,
  // data kind, then NOT NULL. Moving a later append would break the clause.
  def.definition = qrxDelimitIdentifier(def.name.c_str());
  def.numeric = 0;
  // The value -1 stands for "does not apply". Types that the switch below does not touch, such as
  // DATE, keep it for both length and scale.
  def.length = -1;
  def.scale = -1;
  // A distinct type is written in the clause by its own name, while type, length and numeric
  // describe its source type. A type MONEY over DECIMAL therefore gives a clause that names MONEY,
  // but def.type is the DECIMAL code and def.numeric is 1.
  const bool distinct = typeKind == 'T';
  if (distinct) {
    def.udtName = QRXString(typeName ? typeName : "");
    def.udtName.stripBlanks();
    def.udtSchema = QRXString(typeSchema ? typeSchema : "");
    def.udtSchema.stripBlanks();
    def.definition += " ";
    // Without a schema the type name stands alone, so no stray period gets into the clause.
    if (!def.udtSchema.empty()) {
      def.definition += qrxDelimitIdentifier(def.udtSchema.c_str());
      def.definition += ".";
    }
    def.definition += qrxDelimitIdentifier(def.udtName.c_str());
    def.type = getTypeCode(QRXString(sourceType ? sourceType : ""));
  } else {
    def.udtName = QRXString();
    def.udtSchema = QRXString();
    // A catalog row without a source type names its type in typeName.
    const char* own = sourceType && *sourceType ? sourceType : (typeName ? typeName : "");
    def.type = getTypeCode(QRXString(own));
  }

  bool kindClause = false;
  // This first switch works on the code as getTypeCode gave it, folds synonyms into one code and
  // sets the length. The second switch below sees only the folded codes, so a new synonym has to
  // be folded here or its clause will lack the length.
  switch (def.type) {
    case QRXPDB_BLOB:
    case QRXPDB_CLOB:
    case QRXPDB_DBCLOB:
    case QRXPDB_GRAPHIC:
    case QRXPDB_VARCHAR:
      def.length = length;
      break;
    case QRXPDB_CHARACTER:
    case QRXPDB_CHAR:
      // Both character codes end as CHARACTER, so later code has one case to test.
      def.type = QRXPDB_CHARACTER;
      def.length = length;
      break;
    case QRXPDB_LONG_VARCHAR:
    case QRXPDB_LONGVAR:
      def.type = QRXPDB_LONG_VARCHAR;
      def.length = length;
      // Long character columns take no length in their clause; this only remembers that a
      // data-kind text may follow the type name.
      kindClause = dataKind != 0;
      break;
    case QRXPDB_LONG_VARGRAPHIC:
    case QRXPDB_LONGVARG:
      def.type = QRXPDB_LONG_VARGRAPHIC;
      def.length = length;
      break;
    case QRXPDB_VARGRAPHIC:
    case QRXPDB_VARG:
      def.type = QRXPDB_VARGRAPHIC;
      def.length = length;
      break;
    case QRXPDB_TIMESTAMP:
    case QRXPDB_TIMESTMP:
      def.type = QRXPDB_TIMESTAMP;
      break;
    case QRXPDB_DECIMAL:
      def.numeric = 1;
      def.length = length;
      def.scale = scale;
      break;
    case QRXPDB_DOUBLE:
    case QRXPDB_FLOAT:
      def.numeric = 1;
      // The incoming length tells the two precisions apart, while the stored length is a number of
      // decimal digits. A length of 4 becomes REAL with 7 digits; other lengths keep their code
      // and get 15.
      if (length == 4) {
        def.type = QRXPDB_REAL;
        def.length = 7;
      } else {
        def.length = 15;
      }
      break;
    case QRXPDB_INTEGER:
      def.numeric = 1;
      // Digits of the largest value: 2147483647 has 10. In the same way SMALLINT gets 5 for 32767
      // and BIGINT gets 19 for 9223372036854775807.
      def.length = 10;
      break;
    case QRXPDB_SMALLINT:
      def.numeric = 1;
      def.length = 5;
      break;
    case QRXPDB_BIGINT:
      def.numeric = 1;
      def.length = 19;
      break;
    default:  // DATE, TIME, NUMERIC, REAL, DISTINCT keep -1
      break;
  }

  // A distinct type already has its full type text, and a length after it would not be valid SQL.
  if (!distinct) {
    // An unknown mark gives an empty text, so it leaves the clause unchanged.
    // getColumnDefsUsingQuery passes only 'B' or 0.
    const char* kind = dataKind == 'B'   ? " FOR BIT DATA"
                       : dataKind == 'M' ? " FOR MIXED DATA"
                       : dataKind == 'S' ? " FOR SBCS DATA"
                                         : "";
    def.definition += " ";
    def.definition += getTypeName(def.type);
    switch (def.type) {
      case QRXPDB_BLOB:
      case QRXPDB_CLOB:
      case QRXPDB_DBCLOB:
      case QRXPDB_GRAPHIC:
      case QRXPDB_VARGRAPHIC:
        def.definition += QRXString("(") + number(def.length) + ")";
        break;
      case QRXPDB_CHARACTER:
      case QRXPDB_VARCHAR:
        def.definition += QRXString("(") + number(def.length) + ")";
        if (dataKind != 0) def.definition += kind;
        break;
      case QRXPDB_LONG_VARCHAR:
        if (kindClause) def.definition += kind;
        break;
      case QRXPDB_DECIMAL:
        // With length 9 and scale 2 this appends "(9, 2)" after the type name; a column that takes
        // no nulls then ends in " NOT NULL".
        def.definition += QRXString("(") + number(def.length) + ", " + number(def.scale) + ")";
        break;
      default:
        break;
    }
  }
  // Only 'Y' allows nulls. Any other mark, including the 0 left by a null catalog value, makes the
  // column NOT NULL.
  if (nulls == 'Y') {
    def.nullable = 1;
  } else {
    def.nullable = 0;
    def.definition += " NOT NULL";
  }
}

// The count -1 switches off the split into key and included columns, so each column gets ASC or
// DESC from its sign.
short QRXPDbManager::processIndexColNames(const char* text, int count, const char* tableName,
                                          QRXPDbIndex& index) {
  return processIndexColNames(text, count, -1, tableName, index);
}

// Splits a compact key text in which each name follows its sign. "+A-B+C" with count 3 and
// uniqueCount 2 gives A as ASC, B as DESC and C as INC, because C lies past the unique part. The
// result is 0 only when the whole text was read.
short QRXPDbManager::processIndexColNames(const char* text, int count, int uniqueCount,
                                          const char* tableName, QRXPDbIndex& index) {
  const char* const op = "processIndexColNames";
  const std::string t = text ? text : "";
  // The caller may use one index object for many rows, so columns of the previous index must go
  // first, even if this text is then rejected.
  index.columns.clear();
  // Signs inside a column name are counted as well. A single column named A-B gives "+A-B" with
  // two signs against a count of 1, so the text is rejected instead of being split into two wrong
  // columns.
  const long signs = std::count_if(t.begin(), t.end(), [](char c) { return c == '+' || c == '-'; });
  if (signs != count) {
    traceReturn(kQRXPDbManagerName, op, -2);
    return raise(QRX_SEV_WARNING, QRX_PDB_MSG_KEY_COUNT, index.name.c_str(),
                 tableName ? tableName : "");
  }
  short status = 0;
  size_t pos = 0;
  for (int i = 0; i < count && status == 0; ++i) {
    const char sign = pos < t.size() ? t[pos] : 0;
    // Since the number of signs equals count, this can only fail on the first column, when the
    // text does not begin with a sign, as in "A+B" with count 1. After a good first column pos
    // lands on the next sign each time.
    if (sign != '+' && sign != '-') {
      status = raise(QRX_SEV_ERROR, QRX_PDB_MSG_KEY_ORDERING, index.name.c_str());
      break;
    }
    QRXPDbIndexColumn column;
    if (uniqueCount != -1 && i >= uniqueCount)
      column.ordering = "INC";
    else
      column.ordering = sign == '+' ? "ASC" : "DESC";
    // The search begins after the column's own sign, which it would otherwise find again at once.
    const size_t end = t.find_first_of("+-", pos + 1);
    const size_t stop = end == std::string::npos ? t.size() : end;
    // In "+AB-C" the first column has pos 0 and stop 3, so the name starts at 1 and has 3 - 0 - 1
    // = 2 characters.
    column.name = QRXString(t.c_str() + pos + 1, static_cast<uint32_t>(stop - pos - 1));
    column.name.stripBlanks();
    index.columns.push_back(column);
    pos = stop;
  }
  traceReturn(kQRXPDbManagerName, op, status);
  return status;
}

// --- the call-level interface -------------------------------------------------

short QRXPDbManager::checkCliResult(SQLHANDLE env, SQLHANDLE dbc, SQLRETURN rc, SQLHANDLE stmt) {
  // Turns an interface return code into a status and issues the message for it. The result is 0
  // for success and for success with information, and a failure status otherwise, so callers go on
  // as long as it is not negative.
  switch (rc) {
    case SQL_SUCCESS:
      return 0;
    case SQL_SUCCESS_WITH_INFO:
    case SQL_ERROR: {
      // Information such as a cut value is reported as a warning but leaves the status at 0, so a
      // reader does not stop because of it.
      const short status = rc == SQL_SUCCESS_WITH_INFO ? 0 : -2;
      // An SQLSTATE has five characters, plus the terminator.
      SQLCHAR state[6] = {0};
      SQLCHAR text[1024] = {0};
      SQLINTEGER native = 0;
      SQLSMALLINT length = 0;
      // The diagnostic of the innermost handle given.
      SQLSMALLINT type = SQL_HANDLE_STMT;
      SQLHANDLE handle = stmt;
      // Falls back from statement to connection to environment. Callers without a usable
      // statement, as after a failed allocation, pass SQL_NULL_HANDLE and so get the connection's
      // diagnostic.
      if (handle == SQL_NULL_HANDLE) {
        type = SQL_HANDLE_DBC;
        handle = dbc;
      }
      if (handle == SQL_NULL_HANDLE) {
        type = SQL_HANDLE_ENV;
        handle = env;
      }
      // Only the first diagnostic record is read; further records on the handle are not reported.
      const SQLRETURN d =
          QRXCli::GetDiagRec(type, handle, 1, state, &native, text, sizeof text, &length);
      if (d == SQL_SUCCESS || d == SQL_SUCCESS_WITH_INFO) {
        const QRXString s = boundText(reinterpret_cast<char*>(state), sizeof state);
        const QRXString m(reinterpret_cast<char*>(text),
                          static_cast<uint32_t>(strnlen(reinterpret_cast<char*>(text), sizeof text)));
        raise(rc == SQL_SUCCESS_WITH_INFO ? QRX_SEV_WARNING : QRX_SEV_ERROR,
              QRX_PDB_MSG_CLI_DIAGNOSTIC, s.c_str(), m.c_str());
        return status;
      }
      // When the diagnostic itself cannot be read the result is -2, even if the original call only
      // had information to give.
      if (d == SQL_ERROR) {
        raise(QRX_SEV_ERROR, QRX_PDB_MSG_DIAG_ERROR);
        return -2;
      }
      if (d == SQL_INVALID_HANDLE) {
        raise(QRX_SEV_ERROR, QRX_PDB_MSG_DIAG_INVALID);
        return -2;
      }
      // Reached when the handle holds no diagnostic record. The status of the original call stands
      // and no message is issued.
      return status;
    }
    case SQL_INVALID_HANDLE:
      // Tested before raise because raise would hand back the severity when there is no message
      // instance, whereas a fixed -2 is wanted here.
      if (!QRXMsg::instanceExists()) return -2;
      return raise(QRX_SEV_ERROR, QRX_PDB_MSG_INVALID_HANDLE);
    // No data counts as an error here. A reader for which the end of the rows is normal has to
    // test for SQL_NO_DATA before it calls this function.
    case SQL_NO_DATA:
      if (!QRXMsg::instanceExists()) return -2;
      return raise(QRX_SEV_ERROR, QRX_PDB_MSG_NO_DATA);
    default:
      return -2;
  }
}

// Codes -2, -3 and -4 give the same types as 1, 12 and -1 but also set bitData, from which
// getResultColumnDefs adds FOR BIT DATA. An unknown code gives QRXPDB_NONE, and the caller can
// then try the type name.
int QRXPDbManager::getTypeCodeOfCliType(int cliType, int& bitData) {
  bitData = 0;
  switch (cliType) {
    case 1: return QRXPDB_CHARACTER;
    case 2:
    case 3: return QRXPDB_DECIMAL;
    case 4: return QRXPDB_INTEGER;
    case 5: return QRXPDB_SMALLINT;
    case 6: return QRXPDB_DOUBLE;
    case 7: return QRXPDB_REAL;
    case 8: return QRXPDB_DOUBLE;
    case 9: return QRXPDB_DATE;
    case 10: return QRXPDB_TIME;
    case 11: return QRXPDB_TIMESTAMP;
    case 12: return QRXPDB_VARCHAR;
    case -1: return QRXPDB_LONG_VARCHAR;
    case -2: bitData = 1; return QRXPDB_CHARACTER;
    case -3: bitData = 1; return QRXPDB_VARCHAR;
    case -4: bitData = 1; return QRXPDB_LONG_VARCHAR;
    case -5: return QRXPDB_BIGINT;
    case -95: return QRXPDB_GRAPHIC;
    case -96: return QRXPDB_VARGRAPHIC;
    case -97: return QRXPDB_LONG_VARGRAPHIC;
    case -98: return QRXPDB_BLOB;
    case -99: return QRXPDB_CLOB;
    case -350: return QRXPDB_DBCLOB;
    default: return QRXPDB_NONE;
  }
}

// For callers that do not need to know whether the column holds bit data.
int QRXPDbManager::getTypeCodeOfCliType(int cliType) {
  int bitData = 0;
  return getTypeCodeOfCliType(cliType, bitData);
}

// The transaction is ended through the environment handle, so the commit covers the connections
// open under henv and not just hdbc.
short QRXPDbManager::doCommit() {
  trace(kQRXPDbManagerName, "doCommit", "COMMIT being issued.");
  return checkCliResult(henv, hdbc, QRXCli::EndTran(SQL_HANDLE_ENV, henv, SQL_COMMIT),
                        SQL_NULL_HANDLE);
}

// Works at environment level like doCommit, so uncommitted work on other connections under henv is
// undone too.
short QRXPDbManager::doRollback() {
  trace(kQRXPDbManagerName, "doRollback", "ROLLBACK being issued.");
  return checkCliResult(henv, hdbc, QRXCli::EndTran(SQL_HANDLE_ENV, henv, SQL_ROLLBACK),
                        SQL_NULL_HANDLE);
}

short QRXPDbManager::allocStmt(SQLHANDLE& stmt) {
  // Overwrites the handle without freeing it; a handle still in use must be released before the
  // call.
  stmt = SQL_NULL_HANDLE;
  const SQLRETURN rc = QRXCli::AllocHandle(SQL_HANDLE_STMT, hdbc, &stmt);
  const short status = checkCliResult(henv, hdbc, rc, SQL_NULL_HANDLE);
  // A failed allocation must leave the null handle, because StmtGuard would otherwise try to free
  // a handle that does not exist.
  if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) stmt = SQL_NULL_HANDLE;
  return status;
}

// The null handle passed on makes checkCliResult read a diagnostic from the connection rather than
// from the statement being freed.
short QRXPDbManager::freeStmt(SQLHANDLE stmt) {
  return checkCliResult(henv, hdbc, QRXCli::FreeHandle(SQL_HANDLE_STMT, stmt), SQL_NULL_HANDLE);
}

// Asks the driver for the user name and keeps it in upper case for getCurrentUser. If the call
// fails, the name known so far is kept.
short QRXPDbManager::updateCurrentUser() {
  const char* const op = "updateCurrentUser";
  char buffer[kTextBuffer] = {0};
  SQLSMALLINT length = 0;
  const SQLRETURN rc = QRXCli::GetInfo(hdbc, SQL_USER_NAME, buffer, sizeof buffer, &length);
  const short status = checkCliResult(henv, hdbc, rc, SQL_NULL_HANDLE);
  if (status < 0) {
    trace(kQRXPDbManagerName, op, "Call to SQLGetInfo for SQL_USER_NAME failed.");
  } else if (currentUser) {
    *currentUser = QRXString(buffer, static_cast<uint32_t>(strnlen(buffer, sizeof buffer - 1)));
    currentUser->toUpper();
  }
  trace(kQRXPDbManagerName, op,
        (QRXString("Return code = ") + number(status) + " ..Current user (" +
         (currentUser ? *currentUser : QRXString()) + ")")
            .c_str());
  return status;
}

// The name is fetched once and then answered from the cell. On failure user stays as it was; -2
// without a message means that the cell could not be allocated.
short QRXPDbManager::getCurrentUser(QRXString& user) {
  if (!currentUser) return -2;
  if (currentUser->empty()) {
    const short status = updateCurrentUser();
    if (status < 0) return status;
  }
  user = *currentUser;
  return 0;
}

// An empty schema stands for the current user. If that name cannot be found out, owner is left
// empty and the status is negative.
short QRXPDbManager::ownerOrCurrentUser(const QRXString& schema, QRXString& owner) {
  owner = schema;
  return owner.empty() ? getCurrentUser(owner) : 0;
}

// Runs one statement and ends the transaction as asked. A failure of the statement or the commit
// takes precedence over a failure to free the handle.
short QRXPDbManager::executeSql(const QRXString& statement, int commit) {
  const char* const op = "executeSql";
  trace(kQRXPDbManagerName, op,
        (QRXString("Input parameters:\n  SQL statement = ") + statement +
         "\n  Commit flag   = " + number(commit))
            .c_str());
  StmtGuard stmt(*this);
  short status = allocStmt(stmt.handle);
  if (status < 0) {
    trace(kQRXPDbManagerName, op, "Call to SQLAllocStmt failed.");
    return status;
  }
  status = checkCliResult(henv, hdbc, QRXCli::ExecDirect(stmt.handle, sqlText(statement), SQL_NTS),
                          stmt.handle);
  if (status < 0) {
    trace(kQRXPDbManagerName, op, "Call to SQLExecDirect failed.");
    // A failed statement rolls back even when commit is 0, so earlier uncommitted work of the same
    // transaction is lost as well. The status of the rollback is not used, which keeps the
    // original failure as the result.
    doRollback();
  } else if (commit && !avoidsCommitsFlag) {
    // Reached only when the caller asks for a commit and the adapter does not avoid commits.
    status = doCommit();
  }
  // Here the handle is freed after the commit, while the catalog readers free it before theirs.
  const short freed = stmt.release();
  if (status >= 0 && freed < 0) status = freed;
  traceReturn(kQRXPDbManagerName, op, status);
  return status;
}

// --- the catalog readers --------------------------------------------------------

short QRXPDbManager::openStatement(SQLHANDLE& stmt, const char* op, const QRXString& sql,
                                   const char* allocFailed, const char* runFailed, bool prepare) {
  // On a failed run the handle stays allocated in the caller's guard, which frees it; after a
  // failed allocation it is null. getResultColumnDefs relies on this difference to tell the two
  // failures apart.
  short status = allocStmt(stmt);
  if (status < 0) {
    // A null text means that the caller does not want this failure traced, as in
    // getNamesUsingQuery.
    if (allocFailed) trace(kQRXPDbManagerName, op, allocFailed);
    return status;
  }
  // Preparing is enough when only the shape of the result is wanted, since the query is then not
  // executed.
  const SQLRETURN rc = prepare ? QRXCli::Prepare(stmt, sqlText(sql), SQL_NTS)
                               : QRXCli::ExecDirect(stmt, sqlText(sql), SQL_NTS);
  status = checkCliResult(henv, hdbc, rc, stmt);
  if (status < 0) trace(kQRXPDbManagerName, op, runFailed);
  return status;
}

// True means that a row is in the bound buffers and the statement is still open. False means
// either no row, with status 0 if the clean-up went well, or a failure with a negative status, so
// callers that get false must look at status.
bool QRXPDbManager::fetchSingleRow(short& status, SQLHANDLE& stmt, const char* op, int commit) {
  const SQLRETURN rc = QRXCli::Fetch(stmt);
  if (rc == SQL_NO_DATA) {
    // No row is no error; the transaction still ends when asked.
    status = freeStmt(stmt);
    // The handle is already freed, so it is cleared to keep the caller's guard from freeing it
    // again.
    stmt = SQL_NULL_HANDLE;
    if (commit && status >= 0) status = doCommit();
    return false;
  }
  if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
    status = checkCliResult(henv, hdbc, rc, stmt);
    trace(kQRXPDbManagerName, op, "Call to SQLFetch failed.");
    return false;
  }
  return true;
}

// Reads one catalog row into table and tells whether a row was found. The support flags must match
// the query: with node groups but no table spaces the second column is the node group; otherwise
// the order is type, table space, node group or database, and number of partitions.
bool QRXPDbManager::queryTable(short& status, QRXPDbTable& table, int commit,
                               const QRXString& sql, int columns) {
  const char* const op = "queryTable";
  StmtGuard stmt(*this);
  status = openStatement(stmt.handle, op, sql, "Call to SQLAllocStmt failed.",
                         "Call to SQLExecDirect failed.");
  if (status < 0) return false;
  char type[2] = {0};
  char tableSpace[kTextBuffer] = {0};
  char third[kTextBuffer] = {0};
  SQLSMALLINT partitions = 0;
  // Indicators of the optional columns start as null, so a column that is never bound looks the
  // same as a null value.
  SQLLEN typeInd = 0, tsInd = SQL_NULL_DATA, thirdInd = SQL_NULL_DATA, partInd = SQL_NULL_DATA;
  bool haveTs = false, haveThird = false, havePart = false, secondIsNodeGroup = false;
  auto bind = [&](SQLUSMALLINT col, SQLSMALLINT cType, SQLPOINTER value, SQLLEN size,
                  SQLLEN* ind) {
    // After the first failure further binds do nothing, so one status test after the last bind is
    // enough.
    if (status < 0) return;
    status = checkCliResult(henv, hdbc, QRXCli::BindCol(stmt.handle, col, cType, value, size, ind),
                            stmt.handle);
    if (status < 0) trace(kQRXPDbManagerName, op, "Call to SQLBindCol failed.");
  };
  bind(1, SQL_C_CHAR, type, sizeof type, &typeInd);
  if (supportsNodeGroups && !supportsTableSpacesFlag) {
    if (columns > 1) {
      bind(2, SQL_C_CHAR, third, sizeof third, &thirdInd);
      haveThird = secondIsNodeGroup = true;
    }
  } else {
    if (columns > 1 && supportsTableSpacesFlag) {
      bind(2, SQL_C_CHAR, tableSpace, sizeof tableSpace, &tsInd);
      haveTs = true;
    }
    if (columns > 2) {
      bind(3, SQL_C_CHAR, third, sizeof third, &thirdInd);
      haveThird = true;
    }
    // The number of partitions is read only by adapters without node groups.
    if (!supportsNodeGroups && columns > 3) {
      bind(4, SQL_C_SSHORT, &partitions, 0, &partInd);
      havePart = true;
    }
  }
  if (status < 0) return false;
  if (!fetchSingleRow(status, stmt.handle, op, commit)) return false;
  table.type = type[0];
  // A null leaves the table's earlier value in place instead of clearing it; the same holds for
  // the other optional values below.
  if (haveTs && !isNull(tsInd)) table.tableSpace = boundText(tableSpace, sizeof tableSpace);
  if (haveThird && !isNull(thirdInd)) {
    // The same result column fills different fields: the node group where the adapter has node
    // groups, the database where it has not.
    if (supportsNodeGroups || secondIsNodeGroup)
      table.nodeGroup = boundText(third, sizeof third);
    else
      table.database = boundText(third, sizeof third);
  }
  if (havePart && !isNull(partInd)) table.numPartitions = partitions;
  // The row has been copied out by now, so a failed free is reported in status although the
  // function still returns true.
  const short freed = stmt.release();
  if (freed < 0) status = freed;
  if (commit) doCommit();
  return true;
}

short QRXPDbManager::getNGNameUsingQuery(QRXPDbTable& table, int commit, const QRXString& sql) {
  const char* const op = "getNGNameUsingQuery for non-Zentor-platform";
  StmtGuard stmt(*this);
  short status = openStatement(stmt.handle, op, sql, "Call to SQLAllocStmt failed.", "Call to SQLExecDirect failed.");
  if (status < 0) return status;
  char name[kTextBuffer] = {0};
  SQLLEN ind = 0;
  status = checkCliResult(henv, hdbc,
                          QRXCli::BindCol(stmt.handle, 1, SQL_C_CHAR, name, sizeof name, &ind),
                          stmt.handle);
  if (status < 0) {
    trace(kQRXPDbManagerName, op, "Call to SQLBindCol failed.");
    return status;
  }
  // The fetch goes directly through checkCliResult, so a missing row is an error here, whereas
  // queryTable accepts it.
  status = checkCliResult(henv, hdbc, QRXCli::Fetch(stmt.handle), stmt.handle);
  if (status < 0) {
    trace(kQRXPDbManagerName, op, "No data was fetched.");
    return status;
  }
  // A null clears the node group, while queryTable would keep the earlier one.
  table.nodeGroup = isNull(ind) ? QRXString() : boundText(name, sizeof name);
  status = stmt.release();
  if (commit && status >= 0) status = doCommit();
  return status;
}

// Describes the result columns of a query without running it. The vector is emptied first; after a
// failure it holds the columns described up to that point.
short QRXPDbManager::getResultColumnDefs(QRXPDbColumnDefVector& defs, const QRXString& sql,
                                         int commit) {
  const char* const op = "getResultColumnDefs";
  defs.clear();
  StmtGuard stmt(*this);
  short status = openStatement(stmt.handle, op, sql, "Call to SQLAllocStmt failed.",
                               "Call to SQLPrepare failed.", true);
  // Without a statement nothing is left to free or trace; a failed prepare
  // still ends through the common tail.
  if (status < 0 && stmt.handle == SQL_NULL_HANDLE) return status;
  SQLSMALLINT count = 0;
  if (status >= 0)
    status = checkCliResult(henv, hdbc, QRXCli::NumResultCols(stmt.handle, &count), stmt.handle);
  // Result columns are numbered from 1, and a failed column ends the loop through status.
  for (SQLUSMALLINT col = 1; status >= 0 && col <= count; ++col) {
    SQLCHAR name[kTextBuffer] = {0};
    SQLSMALLINT nameLength = 0, sqlType = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    status = checkCliResult(henv, hdbc,
                            QRXCli::DescribeCol(stmt.handle, col, name, sizeof name, &nameLength,
                                                &sqlType, &size, &digits, &nullable),
                            stmt.handle);
    if (status < 0) {
      trace(kQRXPDbManagerName, op, "Call to SQLDescribeCol failed.");
      break;
    }
    char typeName[kTextBuffer] = {0};
    SQLSMALLINT textLength = 0;
    SQLLEN numberAttr = 0;
    status = checkCliResult(henv, hdbc,
                            QRXCli::ColAttribute(stmt.handle, col, SQL_DESC_TYPE_NAME, typeName,
                                                 sizeof typeName, &textLength, &numberAttr),
                            stmt.handle);
    if (status < 0) {
      trace(kQRXPDbManagerName, op, "Call to SQLColAttributes to get SQL_COLUMN_TYPE_NAME failed.");
      break;
    }
    // Room for two names of 128 characters, the period between them and the terminator: 128 + 1 +
    // 128 + 1 = 258.
    char distinct[258] = {0};
    status = checkCliResult(henv, hdbc,
                            QRXCli::ColAttribute(stmt.handle, col, QRX_SQL_DESC_DISTINCT_TYPE,
                                                 distinct, sizeof distinct, &textLength,
                                                 &numberAttr),
                            stmt.handle);
    if (status < 0) {
      trace(kQRXPDbManagerName, "getResultColumnDefs for non-Zentor-platform",
            "Call to SQLColAttributes to get SQL_COLUMN_DISTINCT_TYPE failed.");
      break;
    }
    QRXPDbColumnDef def;
    def.name = boundText(reinterpret_cast<char*>(name), sizeof name);
    def.definition = qrxDelimitIdentifier(def.name.c_str()) + " ";
    def.numeric = 0;
    def.length = static_cast<int32_t>(size);
    def.scale = -1;
    int bitData = 0;
    def.type = getTypeCodeOfCliType(sqlType, bitData);
    // The numeric code does not cover each type a driver may report, so the driver's type name is
    // tried next, in upper case.
    if (def.type == QRXPDB_NONE) {
      QRXString upper = boundText(typeName, sizeof typeName);
      upper.toUpper();
      def.type = getTypeCode(upper);
    }
    switch (def.type) {
      case QRXPDB_DATE:
      case QRXPDB_TIME:
      case QRXPDB_TIMESTAMP:
        // The driver reports a display size for these types, which does not belong in a column
        // clause.
        def.length = -1;
        break;
      case QRXPDB_DECIMAL:
        def.numeric = 1;
        def.scale = digits;
        break;
      case QRXPDB_DOUBLE:
      case QRXPDB_INTEGER:
      case QRXPDB_REAL:
      case QRXPDB_SMALLINT:
      case QRXPDB_BIGINT:
        def.numeric = 1;
        // The length stays the column size that the driver reported, unlike buildColumnDef, which
        // sets fixed digit counts.
        break;
      default:
        break;
    }
    const QRXString qualified = boundText(distinct, sizeof distinct);
    if (!qualified.empty()) {
      const uint32_t dot = qualified.find('.');
      // A position at or past the end means that no period was found. For "APP.MONEY" the period
      // is at 3, so the schema is APP and the name has 9 - 3 - 1 = 5 characters.
      if (dot < qualified.length()) {
        def.udtSchema = QRXString(qualified, 0, dot);
        def.udtName = QRXString(qualified, dot + 1, qualified.length() - dot - 1);
        def.definition += qrxDelimitIdentifier(def.udtSchema.c_str()) + ".";
      } else {
        def.udtName = qualified;
      }
      def.definition += qrxDelimitIdentifier(def.udtName.c_str());
    } else {
      def.definition += getTypeName(def.type);
      switch (def.type) {
        case QRXPDB_BLOB:
        case QRXPDB_CHARACTER:
        case QRXPDB_CLOB:
        case QRXPDB_DBCLOB:
        case QRXPDB_GRAPHIC:
        case QRXPDB_VARCHAR:
        case QRXPDB_VARGRAPHIC:
          def.definition += QRXString("(") + number(def.length) + ")";
          break;
        case QRXPDB_DECIMAL:
          def.definition += QRXString("(") + number(def.length) + ", " + number(def.scale) + ")";
          break;
        default:
          break;
      }
      // Reached only for built-in types; a distinct type brings its data kind with its own
      // definition.
      if (bitData) def.definition += " FOR BIT DATA";
    }
    // Only a definite "no nulls" gives NOT NULL. A column whose nullability the driver does not
    // know counts as nullable, the opposite of the default in buildColumnDef.
    if (nullable == SQL_NO_NULLS) {
      def.nullable = 0;
      def.definition += " NOT NULL";
    } else {
      def.nullable = 1;
    }
    defs.push_back(def);
  }
  const short freed = stmt.release();
  if (status >= 0 && freed < 0) status = freed;
  if (commit && status >= 0) status = doCommit();
  traceReturn(kQRXPDbManagerName, op, status);
  return status;
}

// Reads column rows in the fixed order of the bind table below. Without wanted names the rows are
// appended to defs; with them defs is rebuilt in the order of the list.
short QRXPDbManager::getColumnDefsUsingQuery(QRXPDbColumnDefVector& defs, int commit,
                                             const QRXString& sql, int columns,
                                             const QRXPDbStringVector* wanted) {
  const char* const op = "getColumnDefsUsingQuery for non-Zentor-platform";
  const char* const bindOp = "getColumnsDefsUsingQuery for non-Zentor-platform";
  StmtGuard stmt(*this);
  short status = openStatement(stmt.handle, op, sql, "Call to SQLAllocStmt failed.", "Call to SQLExecDirect failed.");
  if (status < 0) return status;
  char name[kTextBuffer], typeName[kTextBuffer], nulls[2], bitMark[2];
  char typeSchema[kTextBuffer], sourceType[kTextBuffer], typeKind[2];
  SQLINTEGER length = 0, sixth = 0;
  SQLSMALLINT scale = 0, codePage = 0, colNo = 0;
  SQLLEN ind[12] = {0};
  // Columns 10 to 12 are bound only if the adapter knows distinct types and the query returns
  // them. Otherwise their buffers stay empty and buildColumnDef takes the type from typeName.
  const bool withTypes = supportsUdts && columns > 9;
  struct Bind {
    SQLSMALLINT cType;
    SQLPOINTER value;
    SQLLEN size;
  };
  // The position in this table is the column number less one, so its order has to follow the
  // select list of the queries.
  const Bind binds[] = {
      {SQL_C_CHAR, name, sizeof name},
      {SQL_C_CHAR, typeName, sizeof typeName},
      {SQL_C_SLONG, &length, 0},
      {SQL_C_SSHORT, &scale, 0},
      {SQL_C_CHAR, nulls, sizeof nulls},
      {SQL_C_SLONG, &sixth, 0},
      {SQL_C_SSHORT, &codePage, 0},
      {SQL_C_CHAR, bitMark, sizeof bitMark},
      {SQL_C_SSHORT, &colNo, 0},
      {SQL_C_CHAR, typeSchema, sizeof typeSchema},
      {SQL_C_CHAR, sourceType, sizeof sourceType},
      {SQL_C_CHAR, typeKind, sizeof typeKind},
  };
  const int bindCount = withTypes ? 12 : 9;
  for (int i = 0; i < bindCount && status >= 0; ++i) {
    status = checkCliResult(henv, hdbc,
                            QRXCli::BindCol(stmt.handle, static_cast<SQLUSMALLINT>(i + 1),
                                            binds[i].cType, binds[i].value, binds[i].size,
                                            &ind[i]),
                            stmt.handle);
    if (status < 0) trace(kQRXPDbManagerName, bindOp, "Call to SQLBindCol failed.");
  }
  if (status < 0) return status;
  // A null pointer and an empty list both mean that each column is wanted.
  const size_t wantedCount = wanted ? wanted->size() : 0;
  size_t taken = 0;
  SQLRETURN rc = SQL_SUCCESS;
  // With a wanted list the loop stops once that many rows are taken. In that case rc still holds a
  // success code, which the test after the loop has to allow for.
  while (wantedCount == 0 || taken < wantedCount) {
    // A null column does not write to its buffer, so without this clearing it would show the value
    // of the row before.
    std::memset(name, 0, sizeof name);
    std::memset(typeName, 0, sizeof typeName);
    std::memset(nulls, 0, sizeof nulls);
    std::memset(bitMark, 0, sizeof bitMark);
    std::memset(typeSchema, 0, sizeof typeSchema);
    std::memset(sourceType, 0, sizeof sourceType);
    std::memset(typeKind, 0, sizeof typeKind);
    length = sixth = 0;
    scale = colNo = 0;
    codePage = 1;  // a null code page does not mark bit data
    rc = QRXCli::Fetch(stmt.handle);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) break;
    const QRXString rowName = boundText(name, sizeof name);
    if (wantedCount > 0 &&
        std::find(wanted->begin(), wanted->end(), rowName) == wanted->end())
      continue;
    // Catalogs mark bit data in one of three ways, chosen by the adapter's flags: a code page of
    // 0, a sixth column of 65535, or a mark 'B'. The zero test also needs the indicator, since a
    // null code page is no mark.
    bool bit;
    if (bitDataByZeroCodePage)
      bit = !isNull(ind[6]) && codePage == 0;
    else if (bitDataBy65535)
      bit = sixth == 65535;
    else
      bit = bitMark[0] == 'B';
    QRXPDbColumnDef def;
    // The temporary texts live until the call returns, so their pointers are good for
    // buildColumnDef, which keeps its own strings.
    buildColumnDef(def, rowName.c_str(), boundText(sourceType, sizeof sourceType).c_str(), length,
                   scale, nulls[0], bit ? 'B' : 0, typeKind[0],
                   boundText(typeSchema, sizeof typeSchema).c_str(),
                   boundText(typeName, sizeof typeName).c_str());
    defs.push_back(def);
    ++taken;
  }
  if (rc != SQL_NO_DATA && rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
    status = checkCliResult(henv, hdbc, rc, stmt.handle);
    trace(kQRXPDbManagerName, bindOp, "Call to SQLFetch failed.");
  }
  // Rows come in catalog order, while the caller expects the order of its list. A name without a
  // row is left out without a message, so defs can be shorter than wanted.
  if (wantedCount > 0) {
    QRXPDbColumnDefVector ordered;
    for (const QRXString& w : *wanted) {
      for (const QRXPDbColumnDef& d : defs) {
        if (d.name == w) {
          ordered.push_back(d);
          break;
        }
      }
    }
    defs.swap(ordered);
  }
  const short freed = stmt.release();
  if (status >= 0 && freed < 0) status = freed;
  if (commit && status >= 0) status = doCommit();
  return status;
}

// Appends the first column of each row to names. A null name goes in as an empty string, so there
// is one entry per row, and a query without rows is a success.
short QRXPDbManager::getNamesUsingQuery(QRXPDbStringVector& names, int commit,
                                        const QRXString& sql) {
  const char* const op = "getNamesUsingQuery for non-Zentor-platform";
  StmtGuard stmt(*this);
  // A failed allocation is not traced here.
  short status = openStatement(stmt.handle, op, sql, nullptr, "Call to SQLExecDirect failed.");
  if (status < 0) return status;
  char name[kTextBuffer] = {0};
  SQLLEN ind = 0;
  status = checkCliResult(henv, hdbc,
                          QRXCli::BindCol(stmt.handle, 1, SQL_C_CHAR, name, sizeof name, &ind),
                          stmt.handle);
  if (status < 0) {
    trace(kQRXPDbManagerName, op, "Call to SQLBindCol failed.");
    return status;
  }
  SQLRETURN rc;
  while ((rc = QRXCli::Fetch(stmt.handle)) == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO)
    names.push_back(isNull(ind) ? QRXString() : boundText(name, sizeof name));
  if (rc != SQL_NO_DATA) {
    status = checkCliResult(henv, hdbc, rc, stmt.handle);
    trace(kQRXPDbManagerName, op, "Call to SQLFetch failed.");
  }
  const short freed = stmt.release();
  if (status >= 0 && freed < 0) status = freed;
  if (commit && status >= 0) status = doCommit();
  return status;
}

// Reads the table-space row and, for a query with more than two columns, its partitions with a
// second statement. True means only that the row was found; the partition read can still have
// failed, so the caller has to test status as well.
bool QRXPDbManager::queryTableSpaceUsingQuery(short& status, QRXPDbTableSpace& ts, int commit,
                                              const QRXString& sql, int columns) {
  const char* const op = "queryTableSpaceUsingQuery for non-Zentor-platform";
  StmtGuard stmt(*this);
  status = openStatement(stmt.handle, op, sql, "Call to SQLAllocStmt failed.",
                         "Call to SQLExecDirect failed.");
  if (status < 0) return false;
  SQLSMALLINT partitions = 0, tables = 0;
  char database[kTextBuffer] = {0}, pool[kTextBuffer] = {0}, close[2] = {0}, implicit[2] = {0};
  SQLLEN ind[6] = {0};
  auto bind = [&](SQLUSMALLINT col, SQLSMALLINT cType, SQLPOINTER value, SQLLEN size) {
    if (status < 0) return;
    status = checkCliResult(
        henv, hdbc, QRXCli::BindCol(stmt.handle, col, cType, value, size, &ind[col - 1]),
        stmt.handle);
    if (status < 0) trace(kQRXPDbManagerName, op, "Call to SQLBindCol failed.");
  };
  bind(1, SQL_C_SSHORT, &partitions, 0);
  if (columns >= 2) bind(2, SQL_C_SSHORT, &tables, 0);
  // Columns 3 to 6 are bound as a group, so a query that returns a third column must return six.
  if (columns >= 3) {
    bind(3, SQL_C_CHAR, database, sizeof database);
    bind(4, SQL_C_CHAR, pool, sizeof pool);
    bind(5, SQL_C_CHAR, close, sizeof close);
    bind(6, SQL_C_CHAR, implicit, sizeof implicit);
  }
  if (status < 0) return false;
  if (!fetchSingleRow(status, stmt.handle, op, commit)) return false;
  if (!isNull(ind[0])) ts.numPartitions = partitions;
  // A count of 0 means not partitioned. The flag is only set here, so the caller should pass a
  // table space whose flag starts at 0.
  if (ts.numPartitions > 0) ts.partitioned = 1;
  if (columns >= 2 && !isNull(ind[1])) ts.numTables = tables;
  if (columns > 2) {
    if (!isNull(ind[2])) ts.database = boundText(database, sizeof database);
    if (!isNull(ind[3])) ts.bufferPool = boundText(pool, sizeof pool);
    if (!isNull(ind[4])) ts.closeRule = close[0];
    if (!isNull(ind[5])) ts.implicit = implicit[0] == 'Y' ? 1 : 0;
  }
  // The first statement is finished before the partition query is opened, so the two are not open
  // together.
  status = stmt.release();

  if (columns > 2 && status >= 0) {
    ts.partitions.clear();
    trace(kQRXPDbManagerName, op, "Getting the table space partition info.");
    QRXString partSql;
    int partColumns = 0;
    // Uses the database name just read from the row, so this step cannot come before the first
    // fetch.
    status = sql4TableSpacePart(ts.database, ts.name, partSql, partColumns);
    StmtGuard part(*this);
    if (status >= 0) status = allocStmt(part.handle);
    if (status >= 0)
      status = checkCliResult(henv, hdbc,
                              QRXCli::ExecDirect(part.handle, sqlText(partSql), SQL_NTS),
                              part.handle);
    SQLSMALLINT partNo = 0, secondary = 0;
    SQLINTEGER primary = 0;
    SQLLEN pind[3] = {0};
    if (status >= 0)
      status = checkCliResult(henv, hdbc,
                              QRXCli::BindCol(part.handle, 1, SQL_C_SSHORT, &partNo, 0, &pind[0]),
                              part.handle);
    if (status >= 0)
      status = checkCliResult(henv, hdbc,
                              QRXCli::BindCol(part.handle, 2, SQL_C_SLONG, &primary, 0, &pind[1]),
                              part.handle);
    if (status >= 0)
      status = checkCliResult(
          henv, hdbc, QRXCli::BindCol(part.handle, 3, SQL_C_SSHORT, &secondary, 0, &pind[2]),
          part.handle);
    if (status >= 0) {
      // Built for the messages below only; the database is left out when it is unknown.
      QRXString tsName;
      if (!ts.database.empty()) tsName = qrxDelimitIdentifier(ts.database.c_str()) + ".";
      tsName += qrxDelimitIdentifier(ts.name.c_str());
      SQLRETURN prc = QRXCli::Fetch(part.handle);
      if (prc == SQL_SUCCESS || prc == SQL_SUCCESS_WITH_INFO) {
        // Partition number 0 marks the single row of a table space that is not partitioned. It
        // contradicts a row that announced partitions, and message QRX_PDB_MSG_TS_PARTITIONS then
        // reports the expected and the found number.
        if (partNo == 0) {
          if (ts.partitioned)
            status = raise(QRX_SEV_ERROR, QRX_PDB_MSG_TS_PARTITIONS, tsName.c_str(),
                           number(ts.numPartitions).c_str(), number(partNo).c_str());
          else
            ts.partitions.push_back({0, primary * 4, secondary * 4, QRXString()});
        } else if (ts.partitioned == 1) {
          int last = 0;
          do {
            // Both quantities are stored multiplied by 4, so a primary value of 180 is kept as
            // 720.
            ts.partitions.push_back({partNo, primary * 4, secondary * 4, QRXString()});
            last = partNo;
            prc = QRXCli::Fetch(part.handle);
          } while (prc == SQL_SUCCESS || prc == SQL_SUCCESS_WITH_INFO);
          if (prc == SQL_NO_DATA) {
            // The last partition number has to equal the announced count: with 4 partitions the
            // rows must end at 4, and an end at 3 raises the message. This needs the query to
            // return the partitions in ascending order.
            if (last != ts.numPartitions)
              status = raise(QRX_SEV_ERROR, QRX_PDB_MSG_TS_PARTITIONS, tsName.c_str(),
                             number(ts.numPartitions).c_str(), number(last).c_str());
          } else {
            status = checkCliResult(henv, hdbc, prc, part.handle);
          }
        } else {
          // A numbered partition was found although the table-space row announced none.
          status = raise(QRX_SEV_ERROR, QRX_PDB_MSG_TS_PARTITIONS, tsName.c_str(),
                         number(partNo).c_str(), "0");
        }
      } else if (prc != SQL_NO_DATA) {
        status = checkCliResult(henv, hdbc, prc, part.handle);
      }
    }
    const short freed = part.release();
    if (status >= 0 && freed < 0) status = freed;
  }
  if (commit && status >= 0) status = doCommit();
  return true;
}

// Appends the key columns in the order of the rows, so the query must sort them by their place in
// the key.
short QRXPDbManager::getPartitioningKeyUsingQuery(QRXPDbIndex& key, int commit,
                                                  const QRXString& sql) {
  const char* const op = "getPartitioningKeyUsingQuery for non-Zentor-platform";
  StmtGuard stmt(*this);
  short status = openStatement(stmt.handle, op, sql, "Failed to allocate the SQL statement!", "Select statment execution failed!");
  if (status < 0) return status;
  char name[kTextBuffer] = {0};
  SQLSMALLINT sequence = 0;
  SQLLEN ind[2] = {0};
  status = checkCliResult(henv, hdbc,
                          QRXCli::BindCol(stmt.handle, 1, SQL_C_CHAR, name, sizeof name, &ind[0]),
                          stmt.handle);
  if (status >= 0)
    status = checkCliResult(henv, hdbc,
                            QRXCli::BindCol(stmt.handle, 2, SQL_C_SSHORT, &sequence, 0, &ind[1]),
                            stmt.handle);
  if (status < 0) {
    trace(kQRXPDbManagerName, op, "Failed to bind columns after select statement!");
    return status;
  }
  size_t read = 0;
  SQLRETURN rc;
  while ((rc = QRXCli::Fetch(stmt.handle)) == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
    QRXPDbIndexColumn column;
    column.name = boundText(name, sizeof name);
    key.columns.push_back(column);
    ++read;
  }
  if (rc == SQL_NO_DATA) {
    key.partitioned = read > 0 ? 1 : 0;
    // The positive status 1 tells the caller that the query worked but the table has no
    // partitioning-key column. It is not a failure, so the clean-up and commit below still run.
    status = read > 0 ? 0 : 1;
  } else {
    status = checkCliResult(henv, hdbc, rc, stmt.handle);
  }
  const short freed = stmt.release();
  if (status >= 0 && freed < 0) status = freed;
  if (commit && status >= 0) {
    // The commit status is kept apart so that a successful commit does not overwrite the 1 set for
    // a missing key.
    const short c = doCommit();
    if (c < 0) status = c;
  }
  return status;
}

// Appends the nodes to the vector, with names only when the query has a second column. In contrast
// to getNamesUsingQuery, a result without rows is an error.
short QRXPDbManager::getNodesUsingQuery(QRXPDbNodeVector& nodes, int commit,
                                        const QRXString& sql, int columns) {
  const char* const op = "getNodesUsingQuery for non-Zentor-platform";
  StmtGuard stmt(*this);
  short status = openStatement(stmt.handle, op, sql, "Failed to allocate the SQL statement!", "Select statment execution failed!");
  if (status < 0) return status;
  SQLSMALLINT nodeNumber = 0;
  char name[kTextBuffer] = {0};
  SQLLEN ind[2] = {0};
  status = checkCliResult(
      henv, hdbc, QRXCli::BindCol(stmt.handle, 1, SQL_C_SSHORT, &nodeNumber, 0, &ind[0]),
      stmt.handle);
  if (status >= 0 && columns > 1)
    status = checkCliResult(
        henv, hdbc, QRXCli::BindCol(stmt.handle, 2, SQL_C_CHAR, name, sizeof name, &ind[1]),
        stmt.handle);
  if (status < 0) {
    trace(kQRXPDbManagerName, op, "Failed to bind columns after select statement!");
    return status;
  }
  // Remembered because the vector may already hold nodes, so its size alone would not show whether
  // this query returned a row.
  const size_t before = nodes.size();
  SQLRETURN rc;
  while ((rc = QRXCli::Fetch(stmt.handle)) == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
    QRXPDbNode node;
    node.number = nodeNumber;
    if (columns > 1 && !isNull(ind[1])) node.name = boundText(name, sizeof name);
    nodes.push_back(node);
  }
  // The end of the rows is normal once a node was read. With no node at all SQL_NO_DATA goes to
  // checkCliResult, which turns it into an error.
  if (nodes.size() == before || rc != SQL_NO_DATA) status = checkCliResult(henv, hdbc, rc, stmt.handle);
  const short freed = stmt.release();
  if (status >= 0 && freed < 0) status = freed;
  if (commit && status >= 0) status = doCommit();
  return status;
}

namespace {

// A primary key is also unique, so 'P' sets both flags. A rule outside the four letters means an
// index that allows duplicates.
void setUniqueRule(QRXPDbIndex& index, char rule) {
  index.unique = (rule == 'C' || rule == 'N' || rule == 'U' || rule == 'P') ? 1 : 0;
  index.primaryKey = rule == 'P' ? 1 : 0;
}

}  // namespace

// Reads one row per index with the key as compact text, including the number of unique columns, so
// that included columns come out as INC. More than eight result columns means that columns 9 and
// 10 are present.
short QRXPDbManager::getIndexesUsingQuery_GEHalm52(QRXPDbIndexVector& indexes,
                                                   const QRXString& tableName, int commit,
                                                   const QRXString& sql, int columns) {
  const char* const op = "getIndexesUsingQuery_GEHalm52 for non-Zentor-platform";
  StmtGuard stmt(*this);
  short status = openStatement(stmt.handle, op, sql, "Call to SQLAllocStmt failed.", "Call to SQLExecDirect failed.");
  if (status < 0) return status;
  char name[kTextBuffer] = {0}, schema[kTextBuffer] = {0}, rule[2] = {0};
  char colNames[kKeyColumnsBuffer] = {0}, indexType[5] = {0}, reverse[2] = {0};
  SQLSMALLINT colCount = 0, uniqueCount = 0, minPct = 0;
  SQLINTEGER pctFree = 0;
  SQLLEN ind[10] = {0};
  SQLRETURN last = SQL_SUCCESS;
  last = QRXCli::BindCol(stmt.handle, 1, SQL_C_CHAR, name, sizeof name, &ind[0]);
  last = QRXCli::BindCol(stmt.handle, 2, SQL_C_CHAR, schema, sizeof schema, &ind[1]);
  last = QRXCli::BindCol(stmt.handle, 3, SQL_C_SSHORT, &colCount, 0, &ind[2]);
  last = QRXCli::BindCol(stmt.handle, 4, SQL_C_CHAR, rule, sizeof rule, &ind[3]);
  last = QRXCli::BindCol(stmt.handle, 5, SQL_C_CHAR, colNames, sizeof colNames, &ind[4]);
  last = QRXCli::BindCol(stmt.handle, 6, SQL_C_SSHORT, &uniqueCount, 0, &ind[5]);
  last = QRXCli::BindCol(stmt.handle, 7, SQL_C_CHAR, indexType, sizeof indexType, &ind[6]);
  last = QRXCli::BindCol(stmt.handle, 8, SQL_C_SLONG, &pctFree, 0, &ind[7]);
  if (columns > 8) {
    last = QRXCli::BindCol(stmt.handle, 9, SQL_C_SSHORT, &minPct, 0, &ind[8]);
    last = QRXCli::BindCol(stmt.handle, 10, SQL_C_CHAR, reverse, sizeof reverse, &ind[9]);
  }
  status = checkCliResult(henv, hdbc, last, stmt.handle);
  if (status < 0) {
    trace(kQRXPDbManagerName, op, "Call to SQLBindCol failed.");
    return status;
  }
  // One object serves for each row and is copied into the result. The minimum of 50 set here
  // therefore stays in force when the query has no ninth column.
  QRXPDbIndex index;
  index.pctFree = 10;
  index.minPctUsed = 50;
  SQLRETURN rc;
  while ((rc = QRXCli::Fetch(stmt.handle)) == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
    index.name = boundText(name, sizeof name);
    index.schema = boundText(schema, sizeof schema);
    setUniqueRule(index, rule[0]);
    index.indexType = boundText(indexType, sizeof indexType);
    index.pctFree = pctFree;
    if (columns > 8) {
      index.minPctUsed = minPct;
      index.reverseScans = reverse[0];
    }
    const short parsed = processIndexColNames(boundText(colNames, sizeof colNames).c_str(),
                                              colCount, uniqueCount, tableName.c_str(), index);
    // An index whose key text cannot be read is left out after its message, and the loop goes on.
    // The function can thus succeed with fewer indexes than the catalog has.
    if (parsed == 0) indexes.push_back(index);
  }
  if (rc != SQL_NO_DATA) {
    status = checkCliResult(henv, hdbc, rc, stmt.handle);
    trace(kQRXPDbManagerName, op, "Call to SQLFetch failed.");
  }
  const short freed = stmt.release();
  if (status >= 0 && freed < 0) status = freed;
  if (commit && status >= 0) status = doCommit();
  return status;
}

// Completes an index gathered from several rows: reads its partitions if it has them, then adds it
// to the result. An index whose partitions cannot be read is not added, and the negative status
// ends the caller's loop.
short QRXPDbManager::finishIndex(QRXPDbIndex& index, bool readPartitions,
                                 QRXPDbIndexVector& indexes) {
  const char* const op = "getIndexesUsingQuery for non-Zentor-platform";
  short status = 0;
  if (readPartitions && index.partitioned) {
    trace(kQRXPDbManagerName, op, "Getting the index partition info.");
    QRXString sql;
    int columns = 0;
    status = sql4IndexPart(index.schema, index.name, sql, columns);
    // A separate statement is needed, because the caller's index query is still open and in the
    // middle of its rows when this runs.
    StmtGuard part(*this);
    if (status >= 0) status = allocStmt(part.handle);
    if (status >= 0)
      status = checkCliResult(henv, hdbc, QRXCli::ExecDirect(part.handle, sqlText(sql), SQL_NTS),
                              part.handle);
    SQLSMALLINT number = 0, secondary = 0;
    SQLINTEGER primary = 0;
    char limit[kLimitKeyBuffer] = {0};
    SQLLEN ind[4] = {0};
    SQLRETURN rc = SQL_SUCCESS;
    if (status >= 0) {
      rc = QRXCli::BindCol(part.handle, 1, SQL_C_SSHORT, &number, 0, &ind[0]);
      if (rc == SQL_SUCCESS) rc = QRXCli::BindCol(part.handle, 2, SQL_C_SLONG, &primary, 0, &ind[1]);
      if (rc == SQL_SUCCESS) rc = QRXCli::BindCol(part.handle, 3, SQL_C_SSHORT, &secondary, 0, &ind[2]);
      if (rc == SQL_SUCCESS)
        rc = QRXCli::BindCol(part.handle, 4, SQL_C_CHAR, limit, sizeof limit, &ind[3]);
      status = checkCliResult(henv, hdbc, rc, part.handle);
      if (status < 0) trace(kQRXPDbManagerName, op, "Call to SQLBindCol failed.");
    }
    if (status >= 0) {
      index.partitions.clear();
      bool first = true;
      while ((rc = QRXCli::Fetch(part.handle)) == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
        if (first && number != 0) index.partitioned = 1;
        first = false;
        index.partitions.push_back(
            {number, primary * 4, secondary * 4,
             isNull(ind[3]) ? QRXString() : boundText(limit, sizeof limit)});
      }
      // The number of partitions is the number of rows read, not a value taken from the catalog.
      index.numPartitions = static_cast<int32_t>(index.partitions.size());
      if (rc != SQL_NO_DATA) {
        status = checkCliResult(henv, hdbc, rc, part.handle);
        trace(kQRXPDbManagerName, op, "Call to SQLFetch failed.");
      }
    }
    const short freed = part.release();
    if (status >= 0 && freed < 0) status = freed;
  }
  if (status >= 0) indexes.push_back(index);
  return status;
}

// Handles two result shapes, told apart by the column count. Up to five columns give one row per
// index with a compact key text; more give one row per key column, which the loop gathers into one
// index, and more than seven add buffer pool, partition and close rule.
short QRXPDbManager::getIndexesUsingQuery(QRXPDbIndexVector& indexes, const QRXString& tableName,
                                          int commit, const QRXString& sql, int columns) {
  const char* const op = "getIndexesUsingQuery for non-Zentor-platform";
  StmtGuard stmt(*this);
  short status = openStatement(stmt.handle, op, sql, "Call to SQLAllocStmt failed.", "Call to SQLExecDirect failed.");
  if (status < 0) return status;
  char name[kTextBuffer] = {0}, schema[kTextBuffer] = {0}, rule[2] = {0};
  char colNames[kKeyColumnsBuffer] = {0}, colName[kTextBuffer] = {0}, ordering[2] = {0};
  char pool[kTextBuffer] = {0}, close[2] = {0};
  SQLSMALLINT colCount = 0, sequence = 0, partNo = 0;
  SQLLEN ind[10] = {0};
  const bool perColumn = columns > 5;
  const bool withPlacement = columns > 7;
  struct Bind {
    SQLSMALLINT cType;
    SQLPOINTER value;
    SQLLEN size;
  };
  // The order of the entries is the order of the result columns, since entry i is bound to column
  // i + 1 and its indicator is ind[i].
  std::vector<Bind> binds = {{SQL_C_CHAR, name, sizeof name},
                             {SQL_C_CHAR, schema, sizeof schema},
                             {SQL_C_SSHORT, &colCount, 0},
                             {SQL_C_CHAR, rule, sizeof rule}};
  if (!perColumn) {
    binds.push_back({SQL_C_CHAR, colNames, sizeof colNames});
  } else {
    binds.push_back({SQL_C_CHAR, colName, sizeof colName});
    binds.push_back({SQL_C_SSHORT, &sequence, 0});
    binds.push_back({SQL_C_CHAR, ordering, sizeof ordering});
    if (withPlacement) {
      binds.push_back({SQL_C_CHAR, pool, sizeof pool});
      binds.push_back({SQL_C_SSHORT, &partNo, 0});
      binds.push_back({SQL_C_CHAR, close, sizeof close});
    }
  }
  for (size_t i = 0; i < binds.size() && status >= 0; ++i) {
    status = checkCliResult(henv, hdbc,
                            QRXCli::BindCol(stmt.handle, static_cast<SQLUSMALLINT>(i + 1),
                                            binds[i].cType, binds[i].value, binds[i].size,
                                            &ind[i]),
                            stmt.handle);
    if (status < 0) trace(kQRXPDbManagerName, op, "Call to SQLBindCol failed.");
  }
  if (status < 0) return status;

  QRXPDbIndex index;
  bool open = false;     // an index of the per-column form is being gathered
  bool failed = false;   // its key columns raised 4772
  SQLRETURN rc = SQL_SUCCESS;
  while (status >= 0 &&
         ((rc = QRXCli::Fetch(stmt.handle)) == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO)) {
    const QRXString rowName = boundText(name, sizeof name);
    const QRXString rowSchema = boundText(schema, sizeof schema);
    if (!perColumn) {
      QRXPDbIndex one;
      one.name = rowName;
      one.schema = rowSchema;
      setUniqueRule(one, rule[0]);
      if (processIndexColNames(boundText(colNames, sizeof colNames).c_str(), colCount,
                               tableName.c_str(), one) == 0)
        indexes.push_back(one);
      continue;
    }
    // A change of name or schema starts a new index, so the query must return the rows of one
    // index together and in key order. Rows IX1/A, IX1/B, IX2/A give IX1 with columns A and B,
    // then IX2 with A.
    if (!open || !(rowName == index.name) || !(rowSchema == index.schema)) {
      // The previous index is complete only now. If its key columns failed, it is dropped here.
      if (open && !failed) status = finishIndex(index, withPlacement, indexes);
      if (status < 0) break;
      index = QRXPDbIndex();
      index.name = rowName;
      index.schema = rowSchema;
      setUniqueRule(index, rule[0]);
      if (withPlacement) {
        // Indicators 7, 8 and 9 belong to columns 8 to 10: buffer pool, partition number and close
        // rule. A null partition number, like 0, means that the index is not partitioned.
        index.bufferPool = isNull(ind[7]) ? QRXString() : boundText(pool, sizeof pool);
        index.closeRule = isNull(ind[9]) ? 0 : close[0];
        index.partitioned = (!isNull(ind[8]) && partNo != 0) ? 1 : 0;
      }
      open = true;
      failed = false;
    }
    // The remaining rows of an index with a bad ordering are skipped, so its message appears once.
    if (failed) continue;
    QRXPDbIndexColumn column;
    column.name = boundText(colName, sizeof colName);
    if (ordering[0] == 'A') {
      column.ordering = "ASC";
    } else if (ordering[0] == 'D') {
      column.ordering = "DESC";
    } else {
      // The message is issued but status is left alone, so the indexes that follow are still read.
      raise(QRX_SEV_ERROR, QRX_PDB_MSG_KEY_ORDERING, index.name.c_str());
      failed = true;
      continue;
    }
    index.columns.push_back(column);
  }
  if (status >= 0) {
    if (rc == SQL_NO_DATA) {
      // The last index has no following row to trigger its completion, so it is finished here. A
      // failed fetch skips this, because the index might lack some of its columns.
      if (open && !failed) status = finishIndex(index, withPlacement, indexes);
    } else {
      status = checkCliResult(henv, hdbc, rc, stmt.handle);
      trace(kQRXPDbManagerName, op, "Call to SQLFetch failed.");
    }
  }
  const short freed = stmt.release();
  if (status >= 0 && freed < 0) status = freed;
  if (commit && status >= 0) status = doCommit();
  return status;
}
