/*
 * Builds the frame of a generated C or C++ scoring program as text, written through mvWriter. The
 * order of calls is the order of the output: setInputFields writes the header comment and the
 * macros that later text uses, beginCode the declarations and support functions,
 * writeApplyFuncBegin the head of the apply function, endCode the closing directives. The model
 * type and the field list must be set before beginCode, which takes structure names, base class
 * and field count from them. The writer indents by counting braces in the emitted strings, so they
 * have to balance.
 */
#include "QRXDGenModel.h"

#include <cstring>
#include <ctime>
#include <string>

namespace {

const char* const kProductLine = "Velmora Mining 8.2, scoring source-code generator";
const int kFrameInner = 63;

void frameRule(QRXDGenProgram& w) {
  w << "/*" << std::string(kFrameInner, '-').c_str() << "*/\n";
}

// Two blanks, the text and the fill make 63 characters, so the closing mark lines up with
// frameRule's. A longer text is not cut; it pushes the mark to the right.
void frameLine(QRXDGenProgram& w, const char* text) {
  std::string line = "  ";
  line += text;
  if (line.size() < static_cast<size_t>(kFrameInner)) line.append(static_cast<size_t>(kFrameInner) - line.size(), ' ');
  w << "/*" << line.c_str() << "*/\n";
}

// The result carries its own semicolon and line end, so the reset functions append nothing after
// it.
const char* missingOf(QRX_TYP type) {
  if (type == QRX_TYP_REAL) return "QRX_MISSING_REAL;\n";
  if (type == QRX_TYP_STRING) return "QRX_MISSING_STRING;\n";
  return "";
}

// The number goes into the generated field table and is compared there with the type that
// beginCode hands to writeSetFunction (1 for SetRealValue, 2 for SetStringValue), so both places
// must change together.
int typeNumber(QRX_TYP type) { return type == QRX_TYP_STRING ? 2 : 1; }

// newTypeName hands over a new[] buffer; it is copied and freed here so that a constructor's
// initializer can use the result as a temporary.
std::string typeNameOf(const char* prefix, const char* suffix) {
  char* name = QRXDGenUtil::newTypeName(prefix, suffix);
  std::string text(name);
  delete[] name;
  return text;
}

}  // namespace

// --- prefixes -----------------------------------------------------------------------------

QRXDGenModel::ModelId::~ModelId() {
  delete[] mvNames;
  delete[] mvTypes;
  delete[] mvMacros;
}

// A prefix is not rebuilt once made, so the pointer stays valid as long as the ModelId; beginCode
// holds all three across many writes.
const char* QRXDGenModel::ModelId::forNames() {
  if (mvNames == nullptr) mvNames = QRXDUStdString::newstr(QRXDGenUtil::mprefix(nullptr));
  return mvNames;
}

const char* QRXDGenModel::ModelId::forTypes() {
  // cvtTypeName changes its argument in place, hence the fresh copy: "qrxModel" must survive
  // beside "QRXModel".
  if (mvTypes == nullptr) mvTypes = QRXDGenUtil::cvtTypeName(QRXDUStdString::newstr(forNames()));
  return mvTypes;
}

const char* QRXDGenModel::ModelId::forMacros() {
  if (mvMacros == nullptr) mvMacros = QRXDGenUtil::strtoupper(QRXDUStdString::newstr(forNames()));
  return mvMacros;
}

// Upper-cases within the prefix alone and then joins, so the suffix keeps its case: "QRXModel" and
// "Input" give "QRXModelInput".
QRXDGenModel::_TypeIdent::_TypeIdent(QRXDGenModel& model, const char* suffix)
    : QRXDGenTypeIdent(MyConcat(model.mvId.forTypes(), suffix).c_str()) {}

// Joins first and upper-cases the first three characters of the whole, so a prefix shorter than
// three lets the change reach into the suffix.
QRXDGenModel::_TypeIdent::_TypeIdent(const char* prefix, const char* suffix)
    : QRXDGenTypeIdent(typeNameOf(prefix, suffix).c_str()) {}

// --- shared -------------------------------------------------------------------------------

QRXDGenModel::~QRXDGenModel() { delete[] mvName; }

void QRXDGenModel::setName(const char* name) {
  // Copying before freeing allows name to point into the text already held. Null clears the name,
  // and the header then says "unknown".
  char* copy = name != nullptr ? QRXDUStdString::newstr(name) : nullptr;
  delete[] mvName;
  mvName = copy;
}

void QRXDGenModel::setInputFields(const QRXDGenArgList& fields) {
  mvFields = fields;
  // The header goes out here, so a name or clock set later no longer shows in it. A second call
  // replaces the list without a second header.
  if (!mvStarted) start();
}

std::string QRXDGenModel::localTime() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  // Both failure exits still return the line end that the Clock type promises.
  if (localtime_r(&now, &parts) == nullptr) return "\n";
  char text[64];
  // %e pads a one-digit day with a blank, as ctime does, which keeps the text at a fixed width. A
  // result of 0 means that it did not fit.
  if (std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y\n", &parts) == 0) return "\n";
  return text;
}

const char* QRXDGenModel::missingValue(const QRXDGenTypeIdent& type) { return missingOf(type.type()); }

// Does not test mvStarted itself; callers must, or the header is written twice.
void QRXDGenModel::start() {
  QRXDGenProgram& w = mvWriter;
  frameRule(w);
  frameLine(w, kProductLine);
  frameLine(w, "");
  frameLine(w, "You can use this file as header file.");
  frameLine(w, "");
  frameLine(w, "When you want to compile the functions as well, use the");
  frameLine(w, "compile option \"-DQRX_INCLUDE_CODE\" in your compile step.");
  frameLine(w, "");
  frameLine(w, "When you want to use the sample main() function,");
  frameLine(w, "use the compile options \"-DQRX_INCLUDE_CODE\"");
  frameLine(w, "and \"-DQRX_INCLUDE_MAIN\" in your compile step.");
  frameLine(w, "");
  frameRule(w);
  const std::string when = mvClock != nullptr ? mvClock() : std::string("\n");
  w << "\n/*\n** Name of model =    ";
  w.writeCommentText(mvName != nullptr ? mvName : "unknown");
  w << "\n** Generated at :     " << when.c_str() << "*/\n\n";
  // The guard lets several generated sources meet in one compilation without defining these macros
  // twice.
  w << "#ifndef QRX_GLOBAL_DEFS\n"
       "#define QRX_GLOBAL_DEFS\n"
       "#include <math.h>   /* ? DBL_MIN */\n"
       "#include <float.h>  /* ? DBL_MIN */\n"
       "#ifndef DBL_MIN\n"
       "#define DBL_MIN -0.1243e-30\n"
       "#endif\n"
       "#define QRXCHAR  char\n"
       "#define QRXREAL  double\n"
       "#define QRX_MISSING_REAL  (DBL_MIN)\n"
       "#define QRX_MISSING_STRING  ((QRXCHAR*)0)\n"
       "#endif\n"
       "\n\n";
  mvStarted = 1;
}

// --- C ------------------------------------------------------------------------------------

QRXDGenIdent QRXDGenCModel::applyName() {
  // _Ident adds no members, so returning it as its base loses nothing. In C the qualifier and the
  // name run together: "qrxModelClassify" for types 1 and 3, "qrxModelPredictValue" for any other.
  return _Ident(*this, isClassification() ? "Classify" : "PredictValue");
}

void QRXDGenCModel::beginCode(int withSetFunctions) {
  QRXDGenProgram& w = mvWriter;
  if (!mvStarted) start();
  w << "\n";
  const char* n = mvId.forNames();
  const char* t = mvId.forTypes();
  const char* m = mvId.forMacros();
  w << "/* structure for passing input values */\n";
  w << "struct " << t << "Input" << " {\n";
  for (int32_t i = 0; i < mvFields.count(); ++i) {
    // The member gets the identifier form of the name, while the comment beside it keeps the
    // original, which is also what the set functions compare with.
    w << w.typenam2(mvFields.type(i)) << "  " << mvFields.ident(i).identifier() << ";" << "\t   /* ";
    w.writeCommentText(mvFields.ident(i).originalName());
    w << " */\n";
  }
  // Declared here, defined with the code: the header part may be included
  // by several files of one program.
  w << "};\n";
  w << "extern struct " << t << "Input " << n << "GlobalInput" << ";\n";
  w << "#define " << m << "_NB_INPUT_FIELDS" << "  " << static_cast<int>(mvFields.count()) << "\n\n";
  if (withSetFunctions) {
    // Nothing is written while the names prefix is "qrxModel", since name and value are then
    // equal.
    writeIfdefLink(w, "qrxModel", n, "ResetValues");
    w << "\nvoid " << n << "ResetValues" << "(" << "struct " << t << "Input" << "*);\n\n";
  }
  // Both parameters must exist before writeApplyFuncDecl uses them. They are kept so that
  // writeApplyFuncBegin repeats the same list and the definition matches the declaration.
  mvInput = QRXDGenVariable(QRXDGenTypeIdent(_TypeIdent(*this, "Input")).setStruct().addr(QRX_ADDR_POINTER),
                            QRXDGenIdent("pf"));
  mvResult = QRXDGenVariable(QRXDGenTypeIdent(resultStructName()).setStruct().addr(QRX_ADDR_POINTER),
                             QRXDGenIdent("res"));
  w << "\n";
  writeApplyFuncDecl();
  if (withSetFunctions) {
    w << "\n";
    writeSetFunction("SetRealValue", 1, "QRXREAL", 0);
    writeSetFunction("SetStringValue", 2, "QRXCHAR*", 0);
  }
  // This #ifdef stays open over the caller's function body until endCode closes it.
  w << "\n\n/*---------------  begin code ----------------- */\n\n" << "#ifdef QRX_INCLUDE_CODE\n\n";
  w << "struct " << t << "Input " << n << "GlobalInput" << ";\n\n";
  if (withSetFunctions) {
    // The table comes first because the set functions after it use QrxModelFields and strcmp, and
    // C needs both declared by then.
    writeFieldTable();
    writeSetFunction("SetRealValue", 1, "QRXREAL", 1);
    writeSetFunction("SetStringValue", 2, "QRXCHAR*", 1);
    writeResetFunction();
  }
}

void QRXDGenCModel::writeApplyFuncDecl() {
  QRXDGenProgram& w = mvWriter;
  if (isClassification()) {
    // The structure names are spelled out here and must stay equal to those of resultStructName.
    w << "struct QRXModelPredictedClass {\n   QRXCHAR*  classID;\n   QRXREAL   confidence;\n};\n\n";
  } else if (isValuePrediction()) {
    w << "struct QRXModelPredictedValue{\n   QRXREAL   predictedValue;\n   QRXREAL   lowerQuantileLabel;\n"
         "   QRXREAL   upperQuantileLabel;\n};\n\n";
  } else {
    return;
  }
  QRXDGenArgList args;
  args.add(mvInput);
  args.add(mvResult);
  w << "extern\n";
  w.writeFuncDecl(QRXDGenTypeIdent(QRX_TYP_INT), applyName(), args);
}

void QRXDGenCModel::writeApplyFuncBegin() {
  QRXDGenArgList args;
  args.add(mvInput);
  args.add(mvResult);
  mvWriter.writeFuncBegin(QRXDGenTypeIdent(QRX_TYP_INT), applyName(), args);
}

// With definition 0 writes the prototype, otherwise the body. The generated function returns 0
// when the value is stored, -2 when the field has another type and -1 when no field has the name.
// The first entry with a matching name decides. type and valueType must belong together, as the
// value is stored through a cast to valueType.
void QRXDGenCModel::writeSetFunction(const char* name, int type, const char* valueType, int definition) {
  QRXDGenProgram& w = mvWriter;
  if (!definition) w << "extern\n";
  w << "int " << mvId.forNames() << name << "(\n\t" << "struct " << mvId.forTypes() << "Input"
    << " * pFields,\n\tQRXCHAR* fldName,\n\t" << valueType << " val)";
  if (!definition) {
    w << ";\n\n";
    return;
  }
  w << "\n{\nint i;\nfor(i=0;i<" << mvId.forMacros() << "_NB_INPUT_FIELDS"
    << ";++i) {\nif ( strcmp(fldName,QrxModelFields[i].fname)==0 ) {\nif ( QrxModelFields[i].typ != " << type
    << " ) return -2;\n*(" << valueType
    << "*)((char*)(pFields)+QrxModelFields[i].offset) = val;\nreturn 0;\n}\n}\nreturn -1;\n}\n\n\n";
}

// The generated table finds each field's offset by subtracting the address of a static structure
// from that of its member, so the instance serves for addresses only.
void QRXDGenCModel::writeFieldTable() {
  QRXDGenProgram& w = mvWriter;
  // <string.h>: the C header that declares strcmp.
  w << "/* private */\n#include<string.h>   /* strcmp() */\n\nstatic struct QRXModelInput QrxModelGlobalInput;\n\n"
       "static\nstruct {\n\tQRXCHAR* fname; /* name of input field */\n\tint typ;        /* type identifier, "
       "0=QRXREAL, 1=QRXCHAR* */\n\tint offset;     /* byte offset in struct QrxModelInput */\n} QrxModelFields";
  w << "[" << mvId.forMacros() << "_NB_INPUT_FIELDS" << "] = {\n";
  for (int32_t i = 0; i < mvFields.count(); ++i) {
    // The separator goes before each entry but the first, so none trails the last one.
    if (i > 0) w << ",\n";
    w << "{ ";
    w.writeStringLiteral(mvFields.ident(i).originalName());
    w << ", " << typeNumber(mvFields.type(i).type()) << ",\n  "
      << "(char*)(&QrxModelGlobalInput." << mvFields.ident(i).identifier() << ")-(char*)(&QrxModelGlobalInput) }";
  }
  w << "};\n\n";
}

void QRXDGenCModel::writeResetFunction() {
  QRXDGenProgram& w = mvWriter;
  w << "\nvoid " << mvId.forNames() << "ResetValues" << "(struct " << mvId.forTypes() << "Input" << "* pf)\n{\n";
  for (int32_t i = 0; i < mvFields.count(); ++i)
    w << "\tpf->" << mvFields.ident(i).identifier() << " = " << missingValue(mvFields.type(i));
  w << "};\n\n";
}

void QRXDGenCModel::endCode() {
  QRXDGenProgram& w = mvWriter;
  w << "\n#ifdef QRX_INCLUDE_MAIN\n/* sample main program */\n";
  writeExampleMain();
  // Closes the directives from the inside out: first the one opened above, then the one from
  // beginCode.
  w << "\n#endif  /* QRX_INCLUDE_MAIN  */\n" << "#endif /* QRX_INCLUDE_CODE */\n\n";
}

void QRXDGenCModel::writeExampleMain() {
  QRXDGenProgram& w = mvWriter;
  w << "#include <stdio.h>  /* printf() */\n\n";
  w.writeFuncBegin(QRXDGenTypeIdent(QRX_TYP_INT), QRXDGenIdent("main"), QRXDGenArgList());
  const QRXDGenVariable input(QRXDGenTypeIdent(_TypeIdent(*this, "Input")).setStruct(), QRXDGenIdent("inputValues"));
  const QRXDGenVariable pred(QRXDGenTypeIdent(resultStructName()).setStruct(), QRXDGenIdent("pred"));
  w.writeVarDecl(input);
  w.writeVarDecl(pred);
  w.writeVarDecl("int", QRXDGenIdent("rc"));
  w << "\n" << "/* The following code is typically part of a loop  */\n"
    << "/* Please replace missing values with actual values */\n";
  for (int32_t i = 0; i < mvFields.count(); ++i) {
    w << "inputValues" << "." << mvFields.ident(i).identifier() << " = "
      << (mvFields.type(i).type() == QRX_TYP_REAL ? "QRX_MISSING_REAL;\n" : "QRX_MISSING_STRING;\n");
  }
  // For a classification this gives "rc = qrxModelClassify(&inputValues,&pred);", matching the two
  // pointer parameters made in beginCode.
  w << "\n" << "rc = " << applyName() << "(" << "&" << input.ident() << "," << "&" << pred.ident() << ");\n\n";
  const QRXDGenIdent rc("rc");
  const QRXDGenIntExpr zero(0);
  w.writeIfBegin(QRXDGenOpExpr(rc, "!=", zero));
  w << "printf(\"/* something went wrong */\\n\");\n";
  w.writeIfEnd();
  if (isClassification()) {
    w << "printf(\"predicted class is '%s'\\n\","
      << QRXDGenMemberVariable(pred, QRXDGenTypeIdent(QRX_TYP_STRING), QRXDGenIdent("classID")) << ");\n";
    // The confidence is printed times 100: 0.87 shows as 87 percent.
    w << "printf(\"confidence = %g percent\\n\",(float)"
      << QRXDGenMemberVariable(pred, QRXDGenTypeIdent(QRX_TYP_REAL), QRXDGenIdent("confidence")) << "*100);\n";
  } else {
    w << "printf(\"predicted value is '%g'\\n\",(float)"
      << QRXDGenMemberVariable(pred, QRXDGenTypeIdent(QRX_TYP_REAL), QRXDGenIdent("predictedValue")) << ");\n";
  }
  w << "return 0;\n";
  w.writeFuncEnd();
}

// --- C++ ----------------------------------------------------------------------------------

void QRXDGenCppModel::setModelType(int type) {
  mvType = type;
  // Type 3 writes at once, so the header must already be out: the class uses QRXCHAR and QRXREAL,
  // which start defines. It also has to precede the derived class from beginCode.
  if (type != 3) return;
  QRXDGenProgram& w = mvWriter;
  // Pure: the model class defines it, so no file needs a definition of the
  // base class's own.
  w << "class QRXClassifier {\npublic:\n   const QRXCHAR*  classID;\n   QRXREAL   confidence;\n" << "   virtual ";
  // writeFuncParam leaves off the semicolon, so that " = 0;" can follow.
  w.writeFuncParam(QRXDGenTypeIdent(QRX_TYP_INT), QRXDGenIdent("classify"), QRXDGenArgList());
  w << " = 0;\n";
  w << "};\n\n";
}

void QRXDGenCppModel::beginCode(int withSetFunctions) {
  QRXDGenProgram& w = mvWriter;
  if (!mvStarted) start();
  const char* t = mvId.forTypes();
  const char* m = mvId.forMacros();
  w << "\n";
  w << "#define " << m << "_NB_INPUT_FIELDS" << "  " << static_cast<int>(mvFields.count()) << "\n";
  // Makes QRX_MODEL_NB_INPUT_FIELDS stand for QRXMODEL_NB_INPUT_FIELDS unless it is already
  // defined.
  writeIfdefLink(w, "QRX_MODEL", m, "_NB_INPUT_FIELDS");
  w << "\n";
  // Only the classifier type has a base class to name.
  w << "class " << t << (mvType == 3 ? " : public QRXClassifier" : "") << " {\n";
  w << "public:\n ";
  for (int32_t i = 0; i < mvFields.count(); ++i) {
    w << "\t" << w.typenam2(mvFields.type(i)) << "  " << mvFields.ident(i).identifier() << ";" << "\t   /* ";
    w.writeCommentText(mvFields.ident(i).originalName());
    w << " */\n";
  }
  w << "\n\tvoid " << "ResetValues" << "();\n";
  w << "\n\t";
  w.writeFuncDecl(QRXDGenTypeIdent(QRX_TYP_INT), QRXDGenIdent("classify"), QRXDGenArgList());
  w << "\n};\n\n";
  w << "\n\n/*--------  begin code ---------- */\n\n" << "#ifdef QRX_INCLUDE_CODE\n\n";
  // The class declares ResetValues whatever the flag says; the flag decides only whether its body
  // is written.
  if (withSetFunctions) {
    w << "\nvoid " << t << "::" << "ResetValues" << "()\n{\n";
    for (int32_t i = 0; i < mvFields.count(); ++i)
      w << "\t" << mvFields.ident(i).identifier() << " = " << missingValue(mvFields.type(i));
    w << "};\n\n";
  }
}

void QRXDGenCppModel::writeApplyFuncBegin() {
  // The class declares classify for every type, so every type defines it.
  mvWriter << "\n";
  // The types prefix is the qualifier, which the C++ writer joins with "::", giving "int
  // QRXModel::classify()".
  mvWriter.writeFuncBegin(QRXDGenTypeIdent(QRX_TYP_INT), QRXDGenIdent(mvId.forTypes(), "classify"), QRXDGenArgList());
}

void QRXDGenCppModel::endCode() { mvWriter << " /** !? add example **/\n" << "#endif /* QRX_INCLUDE_CODE */\n\n"; }
