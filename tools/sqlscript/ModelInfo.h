// ModelInfo: what the scoring script generator knows of one model (name,
// result type, fields, and where the model lives: a file, or a model table
// with its key and data columns), and writeScoringScript, which writes the
// template SQL script that loads the model and scores a table with it in
// the Tarnex or the Oracle dialect.
//
// Names from the model are written with a quote doubled inside SQL quotes,
// escaped as XML inside the record text of the Concat method (whose values
// the script escapes with REPLACE), so that a name cannot change what the
// script does; a name with a control character (a line break among them)
// is refused (6048).
//
// Ownership: the fields are copied; the error object is the caller's.
// Thread safety: one thread at a time.
#ifndef QRX_MODEL_INFO_H
#define QRX_MODEL_INFO_H

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "QRXModelFacts.h"
#include "QRXString.h"

class QRXDMError;

class ModelInfo {
 public:
  // A model read from a file: only the file's name without its directory
  // is kept.
  ModelInfo(QRXDMError* error, const QRXString& modelName, int32_t resultType,
            const std::vector<QRXDataField>& fields, const QRXString& inputFile);
  // A model read from a model table.
  ModelInfo(QRXDMError* error, const QRXString& modelName, int32_t resultType,
            const std::vector<QRXDataField>& fields, const QRXString& tableName,
            const QRXString& dataColumn, const QRXString& keyColumn);
  ModelInfo(const ModelInfo&) = delete;
  ModelInfo& operator=(const ModelInfo&) = delete;

  // dialect 1 Tarnex, 2 Oracle; method 1 DM_applData, 2 DM_Applcolumn,
  // 3 Concat, 4 Rec2Xml; output kind 1 TABLE, 2 VIEW. An empty name writes
  // to the standard output. 0, or -2 after 6021 (a type without a
  // script, nothing written), 6048 (a name with a control character,
  // nothing written) or 6014 (the file cannot be opened).
  short writeScoringScript(QRXString fileName, int32_t dialect, int32_t method, int32_t outputKind);
  // The script into out; -2 after 6021 or 6048.
  short writeScript(std::ostream& out, int32_t dialect, int32_t method, int32_t outputKind);

  const QRXString& getFileName() const { return mvFileName; }
  // The Tarnex script as an enabled SQLite file takes it: functions without
  // their schema, a model table of schema S as S_name, DROP ... IF EXISTS
  // (qrxsql stops at the first failing statement).
  void setSqliteForm(bool on) { mvSqlite = on; }
  // A table name as an enabled SQLite file has it: the first "." a "_".
  static std::string sqliteName(std::string qualified);

 private:
  void report(int32_t number, const char* argument);

  QRXString mvModelName;
  int32_t mvResultType;
  std::vector<QRXDataField> mvFields;
  QRXString mvFileName;
  QRXDMError* mvError;
  QRXString mvTableName;
  QRXString mvDataColumn;
  QRXString mvKeyColumn;
  int mvFromDatabase;
  bool mvSqlite = false;
};

#endif
