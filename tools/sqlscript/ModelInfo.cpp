/*
 * Generates the SQL text of a scoring run as a sequence of fixed lines with the names of one
 * model, its fields and its tables filled in. writeScoringScript picks the destination, standard
 * output or a file, and hands the stream to writeScript, which composes the statements from top to
 * bottom. Both ask scriptParts first, so a result type without a script ends the call before any
 * output exists. The anonymous helpers escape names for the place they land in: a string literal,
 * a quoted identifier or XML text inside a literal. The two constructors decide through
 * mvFromDatabase whether the script begins by loading the model or reads it from the caller's
 * table.
 */
#include "ModelInfo.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>

#include "QRXAtomicFile.h"
#include "QRXDMError.h"
#include "QRXMsg.h"
#include "QRXSQLScriptTexts.h"
#include "QRXTrace.h"

using namespace qrxsqlscript;

namespace {

// The database names that differ between kinds of models. The table has two spellings, because the
// Oracle script names it without the schema.
struct Family {
  const char* apply;
  const char* tarnexTable;
  const char* oracleTable;
  const char* import;
};

// Classification names. scriptParts hands out the address of this constant, so the pointer stays
// valid for the whole run.
const Family kClassification = {"QRXMX.DM_applyClasModel", "QRXMX.CLASSIFMODELS", "CLASSIFMODELS",
                                "QRXMX.DM_impClasFile"};
const Family kClustering = {"QRXMX.DM_applyClusModel", "QRXMX.CLUSTERMODELS", "CLUSTERMODELS",
                            "QRXMX.DM_impClusFile"};
const Family kPrediction = {"QRXMX.DM_applyRegModel", "QRXMX.REGRESSIONMODELS", "REGRESSIONMODELS",
                            "QRXMX.DM_impRegFile"};

// The family, result columns and getters of a result type; false for a type
// without a script.
bool scriptParts(int32_t type, int32_t dialect, const Family*& family, std::vector<const char*>& columns,
                 std::vector<const char*>& getters) {
  // Columns and getters must stay in step: the script fills Resulttable by an INSERT without a
  // column list, Id first and then the getters in order. For type 16 the columns Record_id,
  // Pred_value and Region take Id, DM_getPredValue and DM_getRBFRegionID. Each column but the last
  // carries its own comma, as the closing parenthesis of CREATE TABLE follows directly.
  switch (type) {
    case 4:
    case 7:
    case 31:
      family = &kClassification;
      columns = {"Record_id  INTEGER,",
                 dialect == kDialectOracle ? "Pred_value VARCHAR2(100)," : "Pred_value VARCHAR(100),",
                 "Confidence FLOAT"};
      getters = {"QRXMX.DM_getPredClass", "QRXMX.DM_getConfidence"};
      return true;
    case 10:
    case 13:
      family = &kClustering;
      columns = {"Record_id  INTEGER,", "Clus_id    INTEGER,", "Score      FLOAT"};
      getters = {"QRXMX.DM_getClusterID", "QRXMX.DM_getClusScore"};
      return true;
    case 16:
      family = &kPrediction;
      columns = {"Record_id   INTEGER,", "Pred_value  FLOAT,", "Region      INTEGER"};
      getters = {"QRXMX.DM_getPredValue", "QRXMX.DM_getRBFRegionID"};
      return true;
    case 18:
    case 32:
    case 35:
      family = &kPrediction;
      columns = {"Record_id   INTEGER,", "Pred_value  FLOAT"};
      getters = {"QRXMX.DM_getPredValue"};
      return true;
    case 24:
    case 30:
      family = &kPrediction;
      columns = {"Record_id   INTEGER,", "Fitted      FLOAT"};
      getters = {"QRXMX.DM_getPredValue"};
      return true;
    default:
      return false;
  }
}

// The text with every quote character q doubled.
std::string doubled(const QRXString& text, char q) {
  // With q as the single quote, O'Brien becomes O''Brien, which SQL reads back as one quote inside
  // the literal.
  std::string out;
  for (uint32_t i = 0; i < text.length(); ++i) {
    out += text.c_str()[i];
    if (text.c_str()[i] == q) out += q;
  }
  return out;
}

std::string inLiteral(const QRXString& text) { return doubled(text, '\''); }
std::string inIdentifier(const QRXString& text) { return doubled(text, '"'); }

// The text as XML character data or an attribute value: & < > " escaped.
std::string xmlEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// The escaped text of a value in SQL: & < > " replaced by their entities
// with the database's REPLACE. Oracle's script writes & as CHR(38), so that
// no substitution variable of its command-line client begins there.
std::string xmlEscapedInSql(const std::string& value, bool oracle) {
  // amp is the opening of each replacement literal: '&amp;' for most dialects, CHR(38) || 'amp;'
  // for Oracle. The innermost REPLACE handles the ampersand. It has to run first, or it would
  // escape the ampersands of the entities that the outer calls insert, and < would end as
  // &amp;lt;.
  const char* const amp = oracle ? "CHR(38) || '" : "'&";
  return "REPLACE(REPLACE(REPLACE(REPLACE(" + value + ", " + (oracle ? "CHR(38)" : "'&'") + ", " + amp +
         "amp;'), '<', " + amp + "lt;'), '>', " + amp + "gt;'), '\"', " + amp + "quot;')";
}

// A literal's text (quotes doubled) of XML text that holds no quote of its
// own; in Oracle's script each & leaves the literal as CHR(38).
std::string xmlInLiteral(const std::string& xml, bool oracle) {
  // The caller supplies the quotes around the result. A field A&B arrives here as A&amp;B, and
  // Oracle's script gets A' || CHR(38) || 'amp;B, which closes the literal, appends the character
  // and opens the literal again.
  std::string out;
  for (char c : xml) {
    if (c == '\'') out += "''";
    else if (c == '&' && oracle) out += "' || CHR(38) || '";
    else out += c;
  }
  return out;
}

// Whether a name holds a control character (a line break among them).
bool hasControl(const QRXString& text) {
  // The cast to unsigned char matters where char is signed: bytes from 0x80 up would otherwise be
  // negative, compare below 0x20 and make every name with such a byte look like one with a control
  // character.
  for (uint32_t i = 0; i < text.length(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text.c_str()[i]);
    if (c < 0x20 || c == 0x7f) return true;
  }
  return false;
}

// Both the level and the component must be switched on before the line goes out.
void traceBasic(const std::string& line) {
  QRXTrace& t = QRXTrace::getInstance();
  if (t.getTraceLevel() >= QRXTRC_BASIC && t.isComponentActive(QRX_SCORING)) {
    t.trace(line.c_str(), QRX_SCORING, QRXTRC_BASIC);
  }
}

const std::string kDashes79(79, '-');
const std::string kDashes78(78, '-');

}  // namespace

ModelInfo::ModelInfo(QRXDMError* error, const QRXString& modelName, int32_t resultType,
                     const std::vector<QRXDataField>& fields, const QRXString& inputFile)
    : mvModelName(modelName), mvResultType(resultType), mvFields(fields), mvError(error), mvFromDatabase(0) {
  const std::string path(inputFile.c_str(), inputFile.length());
  const size_t slash = path.find_last_of("/\\");
  mvFileName = QRXString(slash == std::string::npos ? path.c_str() : path.c_str() + slash + 1);
}

// Leaves mvFileName empty: with mvFromDatabase set to 1, writeScript skips the load block, the one
// place that prints the file name.
ModelInfo::ModelInfo(QRXDMError* error, const QRXString& modelName, int32_t resultType,
                     const std::vector<QRXDataField>& fields, const QRXString& tableName,
                     const QRXString& dataColumn, const QRXString& keyColumn)
    : mvModelName(modelName),
      mvResultType(resultType),
      mvFields(fields),
      mvError(error),
      mvTableName(tableName),
      mvDataColumn(dataColumn),
      mvKeyColumn(keyColumn),
      mvFromDatabase(1) {}

// Without an error object from the caller, the message goes out through QRXMsg, so that a null
// mvError loses no message.
void ModelInfo::report(int32_t number, const char* argument) {
  if (mvError != nullptr) {
    mvError->exception(QRX_SEV_ERROR, QRX_SCORING, number, argument);
  } else {
    QRXMsg::exception(QRX_SEV_ERROR, QRX_SCORING, number, argument);
  }
}

// The type is tested before the output is opened, so an unsupported one touches no file. The file
// is committed only when writeScript returned without an error. A commit that fails is reported
// with the same message as a file that cannot be opened.
short ModelInfo::writeScoringScript(QRXString fileName, int32_t dialect, int32_t method, int32_t outputKind) {
  traceBasic(std::string(kTraceStart) + (fileName.length() == 0 ? "stdout" : fileName.c_str()) + ")");
  const Family* family = nullptr;
  std::vector<const char*> columns;
  std::vector<const char*> getters;
  if (!scriptParts(mvResultType, dialect, family, columns, getters)) {
    report(kMsgUnsupportedType, std::to_string(mvResultType).c_str());
    return -2;
  }
  short status = 0;
  if (fileName.length() == 0) {
    status = writeScript(std::cout, dialect, method, outputKind);
    std::cout.flush();
  } else {
    QRXAtomicFile file(fileName.c_str());
    if (!file.isOpen()) {
      report(kMsgOutputNotOpened, nullptr);
      return -2;
    }
    status = writeScript(file.stream(), dialect, method, outputKind);
    if (status >= 0 && !file.commit()) {
      report(kMsgOutputNotOpened, nullptr);
      return -2;
    }
  }
  if (status < 0) return status;
  traceBasic(kTraceFinished);
  return 0;
}

// QRXMX.CLUSTERMODELS becomes QRXMX_CLUSTERMODELS. A name without a dot comes back unchanged.
std::string ModelInfo::sqliteName(std::string qualified) {
  const size_t dot = qualified.find('.');
  if (dot != std::string::npos) qualified[dot] = '_';
  return qualified;
}

// Tests the type again because callers may come here directly with a stream of their own. method
// must have an entry in kMethodNames, which it indexes without a range check.
short ModelInfo::writeScript(std::ostream& out, int32_t dialect, int32_t method, int32_t outputKind) {
  const Family* family = nullptr;
  std::vector<const char*> columns;
  std::vector<const char*> getters;
  if (!scriptParts(mvResultType, dialect, family, columns, getters)) {
    report(kMsgUnsupportedType, std::to_string(mvResultType).c_str());
    return -2;
  }
  // A line break in a literal or a quoted name would start a line of the
  // script there, which a line-wise client may take for a comment or a
  // statement of its own: such a name is refused before anything is written.
  std::vector<const QRXString*> names = {&mvModelName, &mvFileName, &mvTableName, &mvDataColumn,
                                         &mvKeyColumn};
  for (const QRXDataField& f : mvFields)
    if (f.getUsageType() == 0) names.push_back(&f.getName());
  // Fields with a usage type other than 0 are not tested, as their names never reach the script.
  // Members that this kind of model leaves empty pass.
  for (const QRXString* n : names) {
    if (hasControl(*n)) {
      report(kMsgControlCharacter, n->c_str());
      return -2;
    }
  }
  // Any output kind other than kOutputView gives the form with Resulttable.
  const bool oracle = dialect == kDialectOracle;
  const bool table = outputKind != kOutputView;
  // A table named by the caller is used exactly as given. The SQLite spelling is applied just to
  // the default table.
  const std::string modelTable = mvFromDatabase ? std::string(mvTableName.c_str())
                                 : oracle        ? family->oracleTable
                                 : mvSqlite      ? sqliteName(family->tarnexTable)
                                                 : family->tarnexTable;
  const char* ifExists = mvSqlite ? "IF EXISTS " : "";
  const std::string name = inLiteral(mvModelName);
  // A function of schema QRXMX as the script calls it.
  const auto fn = [this](const char* qualified) {
    // The length without the closing zero is 6, so QRXMX.DM_applData becomes DM_applData in the
    // SQLite form. A name from another schema passes through unchanged.
    static const char kSchema[] = "QRXMX.";
    const bool strip = mvSqlite && std::strncmp(qualified, kSchema, sizeof kSchema - 1) == 0;
    return std::string(strip ? qualified + sizeof kSchema - 1 : qualified);
  };
  auto line = [&](const std::string& text) { out << text << std::endl; };
  auto end = [&]() { out << std::endl; };

  // A model from a file must be in the table before the scoring statement can join it, so its
  // INSERT comes first.
  if (!mvFromDatabase) {
    line(kDashes79);
    line("--- Load model in " + std::string(mvFileName.c_str(), mvFileName.length()) + " into table " + modelTable);
    line("--- using modelname " + std::string(mvModelName.c_str(), mvModelName.length()) + ". ");
    line("--- Modelname and tablename get default values. ");
    line("--- You can change these values if necessary ");
    line(kPathComment1);
    line(kPathComment2);
    line(kDashes79);
    end();
    line("INSERT INTO " + modelTable + " VALUES");
    line("('" + name + "', " + fn(family->import) + "('" + kPathPlaceholder + inLiteral(mvFileName) + "'));");
    end();
    end();
  }
  // The table is dropped before it is created so that the script can be run repeatedly.
  if (table) {
    line(kDashes79);
    line("--- Create table Resulttable ");
    line(kDashes79);
    end();
    line(std::string("DROP TABLE ") + ifExists + "Resulttable;");
    end();
    line("CREATE TABLE Resulttable (");
    for (const char* c : columns) line(std::string(15, ' ') + c);
    line(");");
    end();
    end();
  }
  line(kDashes78);
  line(std::string("--- Start ScoringServices with ") + kMethodNames[method]);
  line("--- Create temporary view Resultview ");
  line(kTableComment);
  if (table) line(kRecordIdComment);
  line(kDashes78);
  end();
  // Oracle replaces an existing view in one statement, while the other dialects need a DROP VIEW
  // first. The view's column list names Id and Result, so the select below needs no alias in this
  // form.
  if (oracle) {
    line("CREATE OR REPLACE VIEW Resultview ( Id , Result ) AS");
  } else if (table) {
    line(std::string("DROP VIEW ") + ifExists + "Resultview;");
    end();
    line("CREATE VIEW Resultview ( Id , Result ) AS");
  } else {
    line("WITH ScoringView");
    line("AS (");
  }
  line("    SELECT");
  line(table ? std::string("        data.") + kRecordIdPlaceholder + "," : std::string("        data.*,"));
  // This parenthesis stays open across the record expression; each method below has to close it as
  // well as its own.
  line("        " + fn(family->apply) + "(models." +
       (mvFromDatabase ? std::string(mvDataColumn.c_str()) : std::string("MODEL")) + ",");

  // The two vectors share one index: types[i] belongs to active[i]. Usage type 0 alone takes part
  // in the scoring.
  std::vector<std::string> active;
  std::vector<QRX_FieldType> types;
  for (const QRXDataField& f : mvFields) {
    if (f.getUsageType() != 0) continue;
    active.push_back(std::string(f.getName().c_str(), f.getName().length()));
    types.push_back(f.getType());
  }
  auto literalOf = [](const std::string& n) { return inLiteral(QRXString(n.c_str())); };
  auto columnOf = [](const std::string& n) { return "data.\"" + inIdentifier(QRXString(n.c_str())) + "\""; };
  // The view form has no column list to name the expression, and its final select refers to it as
  // Result.
  const char* asResult = table ? "" : " AS Result";
  // The field lines separated by "," and a line end; the last one carries
  // the closing text.
  const auto fieldLines = [&](const std::function<std::string(size_t)>& lineOf, const char* closing) {
    // With no active field, just the closing text is written.
    for (size_t i = 0; i < active.size(); ++i) {
      out << lineOf(i);
      if (i + 1 < active.size()) out << "," << std::endl;
    }
    out << closing << asResult << std::endl;
  };
  switch (method) {
    case kMethodApplData: {
      // The calls are nested, one per field. For AGE and INCOME two opening lines come first, then
      // 'AGE' with its column closes the inner call, which becomes the first argument of the outer
      // one. The closing text ends the apply function. The padding lines up the columns: the
      // longest literal has 6 characters, so AGE gets 5 blanks and INCOME 2.
      size_t longest = 0;
      for (const std::string& n : active) longest = std::max(longest, literalOf(n).size());
      for (size_t i = 0; i < active.size(); ++i) line("        " + fn("QRXMX.DM_applData") + "(");
      fieldLines(
          [&](size_t i) {
            const std::string n = literalOf(active[i]);
            return "        '" + n + "'," + std::string(longest - n.size() + 2, ' ') + columnOf(active[i]) + ")";
          },
          ")");
      break;
    }
    case kMethodApplColumn:
      // Each DM_applColumn carries its value in one of two places, text second and numbers third,
      // with NULL in the other. The three closing parentheses end the row, the import and the
      // apply function.
      line("        " + fn("QRXMX.DM_impApplData") + "(");
      line("          QRXTY.DM_applRow(");
      fieldLines(
          [&](size_t i) {
            const bool text = types[i] == QRX_FT_CATEGORICAL || types[i] == QRX_FT_BINARY;
            return "            QRXTY.DM_applColumn('" + literalOf(active[i]) + "', " +
                   (text ? columnOf(active[i]) + ", NULL)" : "NULL, " + columnOf(active[i]) + ")");
          },
          ")))");
      break;
    case kMethodConcat:
      // A value becomes text by a cast, which PostgreSQL and SQLite take
      // as they do (neither has CHAR() of a number). Names and values are
      // escaped, so that no text of theirs reads as markup of the record.
      line("        " + fn("QRXMX.DM_impApplData") + "(");
      line("        '<row>' ||");
      // An AGE of 42 gives <column name="AGE">42</column>, a null one <column name="AGE"
      // null="true"></column>. In most databases '>' || NULL is null, so COALESCE takes the second
      // text. Oracle treats the null as an empty string there, so NVL2 has to test the column
      // itself. Each line ends with ||, which the row's end tag completes.
      for (const std::string& n : active) {
        const std::string column = columnOf(n);
        line("          '<column name=\"" + xmlInLiteral(xmlEscaped(n), oracle) + "\"' || " +
             (oracle ? "NVL2( " + column + " ,'>'|| " + xmlEscapedInSql(column, true)
                     : "COALESCE('>'|| " +
                           xmlEscapedInSql("CAST(" + column + " AS VARCHAR(32672))", false)) +
             " , ' null=\"true\">')" + " || '</column>'||");
      }
      line(std::string("        '</row>' ))") + asResult);
      break;
    default:
      line("        " + fn("QRXMX.DM_impApplData") + "(");
      line("        REC2XML(1,'COLATTVAL','',");
      fieldLines([&](size_t i) { return "          " + columnOf(active[i]); }, ")))");
      break;
  }

  // The condition on the model's name cuts the join down to that model, so each data row is paired
  // with it. No line end follows the condition: the table form adds its semicolon there, the view
  // form goes on with the parenthesis that closes ScoringView.
  out << "    FROM " << modelTable << " models, " << kTablePlaceholder << " data" << std::endl;
  if (mvFromDatabase) {
    out << "    WHERE models." << mvKeyColumn.c_str() << " = '" << name << "'";
  } else {
    out << "    WHERE models.MODELNAME = '" << name << "'";
  }
  if (table) out << ";";

  if (oracle) {
    end();
    end();
    line(kDashes78);
    line("--- Create a temporary table to speed up the scoring run ");
    line(kDashes78);
    end();
    line("CREATE GLOBAL TEMPORARY TABLE temp (");
    line("              id        integer,");
    line("              result    varchar2(4000)");
    line(");");
    end();
    // Stores the results once, so that the getters below read Result from temp and not from the
    // view.
    line("INSERT INTO temp SELECT Id, Result FROM Resultview;");
  }
  if (table) {
    end();
    end();
    end();
    line(kDashes78);
    line(std::string("--- Use ") + (oracle ? "temporary table temp" : "view Resultview") + " to score data and ");
    line("--- write result into table Resulttable ");
    line(kDashes78);
    end();
    line("INSERT INTO Resulttable");
    line("SELECT Id,");
    // The order of the getters decides which column of Resulttable each value lands in.
    for (size_t i = 0; i < getters.size(); ++i) {
      line("       " + fn(getters[i]) + "( Result )" + (i + 1 < getters.size() ? "," : ""));
    }
    out << (oracle ? "FROM temp;" : "FROM Resultview;");
  } else {
    end();
    line(")");
    line("SELECT");
    line("-- add any columns from input data");
    for (size_t i = 0; i < getters.size(); ++i) {
      // Skipping 12 characters removes QRXMX.DM_get, so QRXMX.DM_getPredClass is given the alias
      // PredClass. A new getter must begin with a prefix of that length.
      line("       " + fn(getters[i]) + "( Result ) AS " + (getters[i] + 12) +
           (i + 1 < getters.size() ? "," : ""));
    }
    out << "FROM ScoringView;";
  }
  if (oracle) {
    end();
    end();
    end();
    line(kDashes78);
    line("--- drop temporary table");
    line(kDashes78);
    end();
    line("DROP TABLE temp;");
  } else {
    // The last line has no line end and so no flush yet. Without this one, a write that fails late
    // would not show in the state tested below.
    out.flush();
  }
  // A stream that went bad gives -2, which keeps writeScoringScript from committing the file.
  return out.good() ? 0 : -2;
}
