// The texts that declare a registration table's entry points to PostgreSQL:
// the extension's SQL script (one CREATE FUNCTION per row) and the C++
// source of the link symbols those statements name (one per row, each
// calling the host with its row's symbol).
//
// Declarations: scalar functions and procedures become functions (a
// procedure returns void, so that one SQL text calls it in every host),
// table functions set-returning functions of their columns. A row that uses
// only its arguments is PARALLEL SAFE, one that uses the session's process
// PARALLEL RESTRICTED; a scalar row that its table marks immutable (its
// result depends on its arguments alone) is IMMUTABLE, every other one
// VOLATILE. None is STRICT:
// the entry points give NULL inputs their own meaning. A later row with the
// same name and argument types replaces an earlier one, as in the SQLite
// host. A model given as text (a CLOB input named MODEL: PMML text or a
// stored model, as the import functions take it) is declared twice, with
// text and with bytea, so that a stored model passes as it is.
//
// A row with a cost names the planner support function of the module
// (QRXPgPlanner.cpp), which the script of table 0 declares first: planning a
// query that calls one loads the module, and with it its planner hook. The
// database tools' scripts do the same in schema QRXMX.
//
// Thread safety: pure functions of their arguments.
#ifndef QRX_PG_SCRIPT_H
#define QRX_PG_SCRIPT_H

#include <cstdint>
#include <cstring>
#include <string>

#include "QRXUdfEntry.h"

// Whether the input may also be declared bytea (see above); the host then
// takes the bytes of a bytea argument unconverted.
inline bool qrxPgTakesBytesToo(const QRXUdfParam& p) {
  return p.type == QRXSqlType::CLOB && p.name != nullptr && std::strcmp(p.name, "MODEL") == 0;
}

// The SQL name and link symbol of the planner support function.
constexpr const char* kQRXPgPlannerSupport = "qrxpg_planner_support";

// The SQL type of a parameter or result ("text", "bytea", "integer", ...).
std::string qrxPgSqlType(QRXSqlType type);
// The tables the module serves (QRXPgHost.h): table 0 is qrxdall's, whose
// link symbols are "qrxpg_" and the row's symbol; table 1 qrxx's, with
// "qrxpgx_", so that an entry point of the same name in both libraries has
// two link symbols.
constexpr int32_t kQRXPgTables = 2;
const char* qrxPgLinkPrefix(int32_t table);
// The link symbol of a row of the table.
std::string qrxPgLinkSymbol(const QRXUdfEntry& entry, int32_t table = 0);
// The statements, each ended by ";" and a blank line; the library is named
// MODULE_PATHNAME, which CREATE EXTENSION replaces. A privileged row is
// revoked from PUBLIC after its declaration.
std::string qrxPgExtensionScript(const QRXUdfEntry* entries, int32_t count, int32_t table = 0);
// A C++ source defining the link symbols of the rows (see QRXPgHost.h);
// header: with the include line.
std::string qrxPgLinkSymbols(const QRXUdfEntry* entries, int32_t count, int32_t table = 0,
                             bool header = true);

// The same declarations for the set-up scripts of the database tools: in
// schema QRXMX, CREATE OR REPLACE (an enable over an installation replaces
// its functions), the module named 'qrxpg' (found along the server's
// dynamic_library_path); table 0's
// with the planner support function first.
std::string qrxPgDbToolFunctions(const QRXUdfEntry* entries, int32_t count, int32_t table);
// One COMMENT per declaration holding the macro QRX_SQL_FENCEDOPT, through
// which the catalog views report how the functions were registered.
std::string qrxPgDbToolComments(const QRXUdfEntry* entries, int32_t count, int32_t table);
// One DROP FUNCTION IF EXISTS per declaration, the support function's last.
std::string qrxPgDbToolDrops(const QRXUdfEntry* entries, int32_t count, int32_t table);

// REC2XML, qrx_rec2xml and REC2XML's support function: the extension's
// form, or the enablement scripts' (in schema public); and their drops.
std::string qrxPgRec2XmlScript(bool dbTool);
std::string qrxPgRec2XmlDrops();

#endif
