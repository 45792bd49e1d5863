// The fixed texts and numbers of the scoring script generator: method,
// dialect and output names, the script's SQL texts by model family, the
// trace lines and the message numbers.
#ifndef QRX_SQL_SCRIPT_TEXTS_H
#define QRX_SQL_SCRIPT_TEXTS_H

#include <cstdint>

namespace qrxsqlscript {

constexpr const char* kProgramName = "qrxmkSQL";

// Indexed by the method code (1 to 4).
constexpr const char* kMethodNames[] = {"", "DM_applData", "DM_Applcolumn", "Concat", "Rec2Xml"};
constexpr int32_t kMethodApplData = 1;
constexpr int32_t kMethodApplColumn = 2;
constexpr int32_t kMethodConcat = 3;
constexpr int32_t kMethodRec2Xml = 4;

constexpr int32_t kDialectTarnex = 1;
constexpr int32_t kDialectOracle = 2;
// The Tarnex script as an SQLite file enabled by the database tools takes it.
constexpr int32_t kDialectSqlite = 3;
constexpr const char* kDialectNames[] = {"", "Tarnex", "Oracle", "SQLite"};

constexpr int32_t kOutputTable = 1;
constexpr int32_t kOutputView = 2;
constexpr const char* kOutputNames[] = {"", "TABLE", "VIEW"};

constexpr const char* kDefaultKeyColumn = "MODELNAME";
constexpr const char* kDefaultDataColumn = "MODEL";
constexpr const char* kUnnamedModel = "MiningModel";
constexpr const char* kPathPlaceholder = "###ABSOLUTE_PATH###";
constexpr const char* kTablePlaceholder = "###TABLENAME###";
constexpr const char* kRecordIdPlaceholder = "###RECORDID###";
// What to put in place of each placeholder, said in the script itself.
constexpr const char* kPathComment1 =
    "--- Replace ###ABSOLUTE_PATH### by the model file's directory on the server, ";
constexpr const char* kPathComment2 = "--- with its final /: the server's QRX_MX_FILE_DIR or one below it. ";
constexpr const char* kTableComment = "--- Replace ###TABLENAME### by the table with the records to score ";
constexpr const char* kRecordIdComment =
    "--- and ###RECORDID### by its column that identifies a record (an INTEGER) ";

// Trace lines (component 11).
constexpr const char* kTraceStart = "Start creating SQL script (sqlFile: ";
constexpr const char* kTraceFinished = "Finished creating SQL script";
constexpr const char* kTraceModelBuilt = "Headed model successfully constructed";
constexpr const char* kTraceInfoBuilt = "ModelInfo Object successfully constructed";
constexpr const char* kCannotInitErrors = "Cannot initialize error handling.";
// Written to the terminal when "/DBP -" asks for the password.
constexpr const char* kPasswordPrompt = "Password: ";

// Messages (component 11).
constexpr int32_t kMsgMethodMissing = 6001;
constexpr int32_t kMsgMethodTwice = 6002;
constexpr int32_t kMsgMethodBad = 6003;
constexpr int32_t kMsgDialectMissing = 6004;
constexpr int32_t kMsgDialectTwice = 6005;
constexpr int32_t kMsgDialectBad = 6006;
constexpr int32_t kMsgEncodingMissing = 6007;
constexpr int32_t kMsgEncodingTwice = 6008;
constexpr int32_t kMsgOracleRec2Xml = 6010;
constexpr int32_t kMsgTarnexApplColumn = 6011;
constexpr int32_t kMsgSameFiles = 6012;
constexpr int32_t kMsgNoInput = 6013;
constexpr int32_t kMsgOutputNotOpened = 6014;
constexpr int32_t kMsgTooManyArguments = 6015;
constexpr int32_t kMsgUnknownOption = 6047;
// A name with a control character, which would start a line of the script
// inside a literal or a quoted name (argument: the name).
constexpr int32_t kMsgControlCharacter = 6048;
constexpr int32_t kMsgModelNotRead = 6016;
constexpr int32_t kMsgNoModelType = 6018;
constexpr int32_t kMsgNoFields = 6019;
constexpr int32_t kMsgScriptFailed = 6020;
constexpr int32_t kMsgUnsupportedType = 6021;
constexpr int32_t kMsgUsageDatabase = 6024;
constexpr int32_t kMsgUsageOptions = 6025;
constexpr int32_t kMsgOutputMissing = 6026;
constexpr int32_t kMsgOutputTwice = 6027;
constexpr int32_t kMsgOutputBad = 6028;
constexpr int32_t kMsgDbNameMissing = 6029;
constexpr int32_t kMsgDbNameTwice = 6030;
constexpr int32_t kMsgDbUserMissing = 6031;
constexpr int32_t kMsgDbUserTwice = 6032;
constexpr int32_t kMsgDbPasswordMissing = 6033;
constexpr int32_t kMsgDbPasswordTwice = 6034;
constexpr int32_t kMsgDbTableMissing = 6035;
constexpr int32_t kMsgDbTableTwice = 6036;
constexpr int32_t kMsgDbKeyMissing = 6037;
constexpr int32_t kMsgDbKeyTwice = 6038;
constexpr int32_t kMsgDbDataMissing = 6039;
constexpr int32_t kMsgDbDataTwice = 6040;
constexpr int32_t kMsgNoTableName = 6041;
constexpr int32_t kMsgOracleView = 6042;
constexpr int32_t kMsgNoModelName = 6043;
constexpr int32_t kMsgNoDatabaseName = 6044;
constexpr int32_t kMsgOracleDatabase = 6045;
constexpr int32_t kMsgNoConnection = 6046;

}  // namespace qrxsqlscript

#endif
