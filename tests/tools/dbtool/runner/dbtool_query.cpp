// dbtool_query DSN QUERY...: runs each query on one connection to the data
// source and prints the first column of every row, one line each (NULL as
// an empty line); the end-to-end tests read what a database answers
// through its driver with it. Exit 1 and the diagnostic on standard error
// when a call fails.
#include <iostream>
#include <string>

#include "QRXCli.h"

namespace {

int failed(SQLSMALLINT type, SQLHANDLE handle, const std::string& what) {
  SQLCHAR state[6] = {0};
  SQLINTEGER native = 0;
  SQLCHAR message[1025] = {0};
  SQLSMALLINT length = 0;
  QRXCli::GetDiagRec(type, handle, 1, state, &native, message, sizeof message, &length);
  std::cerr << "dbtool_query: " << what << ": " << reinterpret_cast<char*>(state) << " "
            << reinterpret_cast<char*>(message) << '\n';
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: dbtool_query DSN QUERY...\n";
    return 2;
  }
  SQLHANDLE env = SQL_NULL_HANDLE;
  SQLHANDLE dbc = SQL_NULL_HANDLE;
  QRXCli::AllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  if (!SQL_SUCCEEDED(QRXCli::AllocHandle(SQL_HANDLE_DBC, env, &dbc)))
    return failed(SQL_HANDLE_ENV, env, "no connection handle");
  if (!SQL_SUCCEEDED(QRXCli::Connect(dbc, reinterpret_cast<SQLCHAR*>(argv[1]), SQL_NTS, nullptr,
                                     0, nullptr, 0)))
    return failed(SQL_HANDLE_DBC, dbc, "connect");
  for (int i = 2; i < argc; ++i) {
    SQLHANDLE stmt = SQL_NULL_HANDLE;
    if (!SQL_SUCCEEDED(QRXCli::AllocHandle(SQL_HANDLE_STMT, dbc, &stmt)))
      return failed(SQL_HANDLE_DBC, dbc, "no statement handle");
    const SQLRETURN rc = QRXCli::ExecDirect(stmt, reinterpret_cast<SQLCHAR*>(argv[i]), SQL_NTS);
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) return failed(SQL_HANDLE_STMT, stmt, argv[i]);
    SQLSMALLINT columns = 0;
    QRXCli::NumResultCols(stmt, &columns);
    while (columns > 0 && SQL_SUCCEEDED(QRXCli::Fetch(stmt))) {
      char value[4096] = {0};
      SQLLEN indicator = 0;
      if (!SQL_SUCCEEDED(QRXCli::GetData(stmt, 1, SQL_C_CHAR, value, sizeof value, &indicator)))
        return failed(SQL_HANDLE_STMT, stmt, argv[i]);
      std::cout << (indicator == SQL_NULL_DATA ? "" : value) << '\n';
    }
    QRXCli::FreeHandle(SQL_HANDLE_STMT, stmt);
  }
  QRXCli::Disconnect(dbc);
  QRXCli::FreeHandle(SQL_HANDLE_DBC, dbc);
  QRXCli::FreeHandle(SQL_HANDLE_ENV, env);
  return 0;
}
