/*
 * Turns one table of an SQLite file into a record source by running a single SELECT and copying
 * each result row into typed fields. The table source's open builds the SQL and connects the
 * cursor at once, so the cursor it hands out already holds a prepared statement. The cursor's
 * open, read, skip and rewind hooks then share that statement and one state value. Closing drops
 * the statement and connection, and the next open makes them again from the stored file name and
 * SQL.
 */
#include "QRXSqliteTableSource.h"

#include <sqlite3.h>

#include <cctype>
#include <memory>
#include <vector>

#include "QRXCategoricalField.h"
#include "QRXDataInput.h"
#include "QRXMsg.h"
#include "QRXNumericField.h"

namespace {

std::string text(const QRXString& s) { return std::string(s.c_str(), s.length()); }

short raise(const std::string& table, const std::string& why) {
  return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2633, table.c_str(), why.c_str());
}

// Reading and built-in functions only; no function that reaches outside
// the database.
int authorize(void*, int action, const char*, const char* function, const char*, const char*) {
  // SQLite asks this while it compiles a statement, and a denial makes the prepare fail. For
  // SQLITE_FUNCTION the second string is the function's name, compared without regard to case as
  // SQL does. Recursive queries are an action of their own and fall to the default.
  switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
      return SQLITE_OK;
    case SQLITE_FUNCTION:
      return function != nullptr && sqlite3_stricmp(function, "load_extension") == 0 ? SQLITE_DENY
                                                                                      : SQLITE_OK;
    default:
      return SQLITE_DENY;
  }
}

// Checks what SQLite left uncompiled after the first statement. For "SELECT 1; " the rest is one
// blank and passes; for "SELECT 1; SELECT 2" it is " SELECT 2" and is refused.
bool onlyBlanks(const char* tail) {
  for (; tail != nullptr && *tail != '\0'; ++tail)
    if (!std::isspace(static_cast<unsigned char>(*tail))) return false;
  return true;
}

class SqliteTableCursor : public QRXDataSourceInput {
 public:
  SqliteTableCursor(const QRXString& name, std::string file, std::string table, std::string sql,
                    const std::vector<QRXTableColumn>& columns)
      : mvFile(std::move(file)), mvTable(std::move(table)), mvSql(std::move(sql)) {
    if (name.length() > 0) setName(name.c_str());
    // Fields are made in the order of the requested columns, which is also the order of the SELECT
    // list, so getNextRecord2 can pair field and result column by index. mvFields owns them.
    for (const QRXTableColumn& c : columns) {
      if (c.type == QRX_FT_CATEGORICAL)
        mvFields.push_back(std::make_unique<QRXCategoricalField>(c.name.c_str(), 20, QRX_FT_CATEGORICAL));
      else
        mvFields.push_back(std::make_unique<QRXNumericField>(c.name.c_str(), 20, QRX_FT_NUMERIC));
      addTypedField(mvFields.back().get());
      mvAllFields->addAsLast(mvFields.back().get());
    }
  }

  ~SqliteTableCursor() override { disconnect(); }

  // Opens the connection and prepares the statement; 0, or -2 reported.
  short connect() {
    if (mvStatement != nullptr) return 0;
    const int rc = sqlite3_open_v2(mvFile.c_str(), &mvDb, SQLITE_OPEN_READONLY, nullptr);
    // A failed open can still leave a handle, which carries the fuller message and has to be
    // closed; fail does so through disconnect.
    if (rc != SQLITE_OK) return fail(mvDb != nullptr ? sqlite3_errmsg(mvDb) : sqlite3_errstr(rc));
    sqlite3_db_config(mvDb, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(mvDb, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(mvDb, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // A quoted name that is no column must be an error, not a text constant.
    sqlite3_db_config(mvDb, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(mvDb, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_limit(mvDb, SQLITE_LIMIT_ATTACHED, 0);
    // Must be set before prepare, because the authorizer is consulted during compilation.
    sqlite3_set_authorizer(mvDb, authorize, nullptr);
    if (prepare(mvSql, mvStatement) < 0) return QRX_SEV_ERROR;
    mvSize = -2;
    return 0;
  }

  int32_t getInputSize() override {
    if (mvSize != -2) return mvSize;
    // Set first, so a count that fails is remembered as -1 and not tried again until connect
    // prepares anew.
    mvSize = -1;
    sqlite3_stmt* count = nullptr;
    if (mvDb != nullptr && prepare("SELECT count(*) FROM (" + mvSql + ")", count) == 0) {
      if (sqlite3_step(count) == SQLITE_ROW) mvSize = sqlite3_column_int(count, 0);
    }
    sqlite3_finalize(count);
    return mvSize;
  }

 protected:
  short open2() override {
    if (connect() < 0) {
      mvState = QRX_ST_ERROR;
      return QRX_SEV_ERROR;
    }
    // Puts a statement that was already stepped back before its first row; rewind2 relies on this.
    sqlite3_reset(mvStatement);
    mvState = QRX_ST_OPEN;
    return 0;
  }

  int skipRecord2(int32_t n) override {
    for (int32_t i = 0; i < n; ++i)
      if (!step()) return 0;
    return 1;
  }

  int getNextRecord2() override {
    if (!step()) return 0;
    for (size_t c = 0; c < mvFields.size(); ++c) {
      const int column = static_cast<int>(c);
      const int type = sqlite3_column_type(mvStatement, column);
      QRXField* f = mvFields[c].get();
      if (f->isCategorical()) {
        auto* cat = static_cast<QRXCategoricalField*>(f);
        if (type == SQLITE_NULL) {
          cat->setValue(nullptr);
        } else {
          // The text is fetched before its byte count: this call may convert the value, and the
          // count must be that of the converted text.
          const char* value = reinterpret_cast<const char*>(sqlite3_column_text(mvStatement, column));
          cat->setValueN(value, sqlite3_column_bytes(mvStatement, column), 1);
        }
      } else {
        auto* num = static_cast<QRXNumericField*>(f);
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
          num->setRealValue(sqlite3_column_double(mvStatement, column), 1);
        else if (type == SQLITE_TEXT)
          num->setStringValue(reinterpret_cast<const char*>(sqlite3_column_text(mvStatement, column)), 1, 0);
        else
          num->setRealValue(0.0, 0);
      }
    }
    return 1;
  }

  short rewind2() override { return open2(); }

  void close2() override { disconnect(); }

 private:
  short fail(const char* why) {
    // Reported before disconnecting, since the message may live in the connection that disconnect
    // closes.
    raise(mvTable, why != nullptr ? why : "");
    disconnect();
    return QRX_SEV_ERROR;
  }

  short prepare(const std::string& sql, sqlite3_stmt*& statement) {
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(mvDb, sql.c_str(), -1, &statement, &tail) != SQLITE_OK)
      return fail(sqlite3_errmsg(mvDb));
    if (!onlyBlanks(tail)) {
      // Finalized before fail closes the connection, which sqlite3_close refuses while a statement
      // is left. Clearing the reference keeps disconnect from finalizing mvStatement twice when
      // that is the statement passed in.
      sqlite3_finalize(statement);
      statement = nullptr;
      return fail("the selection holds more than one statement");
    }
    return 0;
  }

  // 1 with a row; 0 at the end (state 1) or after a reported error (state 2).
  int step() {
    const int rc = sqlite3_step(mvStatement);
    if (rc == SQLITE_ROW) return 1;
    if (rc == SQLITE_DONE) {
      mvState = QRX_ST_END;
    } else {
      raise(mvTable, sqlite3_errmsg(mvDb));
      mvState = QRX_ST_ERROR;
    }
    return 0;
  }

  void disconnect() {
    // Statement first, then connection. Both calls accept null, so this may run again after a
    // failure, a close or in the destructor.
    sqlite3_finalize(mvStatement);
    mvStatement = nullptr;
    sqlite3_close(mvDb);
    mvDb = nullptr;
  }

  std::string mvFile;
  std::string mvTable;
  std::string mvSql;
  sqlite3* mvDb = nullptr;
  sqlite3_stmt* mvStatement = nullptr;
  int32_t mvSize = -2;  // -2: not counted yet
  std::vector<std::unique_ptr<QRXField>> mvFields;
};

}  // namespace

std::string QRXSqliteTableSource::selectStatement(const QRXString& schema, const QRXString& table,
                                                  const QRXString& selection,
                                                  const std::vector<QRXTableColumn>& columns) {
  std::string sql = "SELECT ";
  for (size_t c = 0; c < columns.size(); ++c) {
    if (c > 0) sql += ", ";
    sql += text(qrxDelimitedIdentifier(columns[c].name));
  }
  sql += " FROM " + text(qrxDelimitedTableName(schema, table));
  // On a line of its own: a comment at the end of the clause cannot swallow
  // the closing parenthesis.
  if (selection.length() > 0) sql += " WHERE (" + text(selection) + "\n)";
  return sql;
}

QRXDataSourceInput* QRXSqliteTableSource::open(const QRXString& sourceName, const QRXString& schema,
                                               const QRXString& table, const QRXString& selection,
                                               const std::vector<QRXTableColumn>& columns) {
  auto cursor = std::make_unique<SqliteTableCursor>(
      sourceName, mvFile, text(qrxDelimitedTableName(schema, table)),
      selectStatement(schema, table, selection, columns), columns);
  // On failure the unique_ptr destroys the cursor; on success release passes ownership to the
  // caller.
  if (cursor->connect() < 0) return nullptr;
  return cursor.release();
}
