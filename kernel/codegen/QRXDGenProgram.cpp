/*
 * Turns identifiers, types, expressions and statements into C, C++ or Java source on the stream
 * mvOut. An expression prints itself through writeTo, which calls back into the program for what
 * differs by language: type names, qualifiers, selectors, literals and constants. All writing
 * methods share two numbers: mvLevel, the current indentation, and mvPending, blanks owed to the
 * next output after a line end. Each Begin call raises mvLevel by 3 and needs its matching End
 * call. Names from outside are made fit for their place first, as identifier, string literal or
 * comment text.
 */
#include "QRXDGenProgram.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>

namespace {

const char* const kDefaultPrefix = "qrxModel";

// Written out rather than taken from <cctype>, so the answer does not depend on the locale and
// bytes from 128 up are not letters.
int isAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
int isAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The names of the built-in types 1 to 4; "" for any other.
const char* builtinTypeName(QRX_TYP type, const char* real, const char* string) {
  switch (type) {
    case QRX_TYP_REAL:
      return real;
    case QRX_TYP_STRING:
      return string;
    case QRX_TYP_INT:
      return "int";
    case QRX_TYP_VOID:
      return "void";
    default:
      return "";
  }
}

// Writes three digits each time, so a digit that follows in the text is not taken into the escape.
// Byte 0xE9 is 233: 233 >> 6 is 3, (233 >> 3) & 7 is 5, 233 & 7 is 1, which gives \351.
void appendOctal(std::string& out, unsigned char c) {
  out += '\\';
  out += static_cast<char>('0' + (c >> 6));
  out += static_cast<char>('0' + ((c >> 3) & 7));
  out += static_cast<char>('0' + (c & 7));
}

// The escapes both languages share; false for a character they leave to
// the caller.
bool appendCommonEscape(std::string& out, unsigned char c) {
  switch (c) {
    case '"':
      out += "\\\"";
      return true;
    case '\\':
      out += "\\\\";
      return true;
    case '\n':
      out += "\\n";
      return true;
    case '\r':
      out += "\\r";
      return true;
    case '\t':
      out += "\\t";
      return true;
    default:
      // The remaining control characters would be invisible or break the line in the source, so
      // they go out in octal; 0x7f becomes \177.
      if (c < 0x20 || c == 0x7f) {
        appendOctal(out, c);
        return true;
      }
      return false;
  }
}

// C and C++: bytes from 128 up as octal escapes, so the literal holds the
// same bytes whatever the compiler takes the source's code page for.
std::string cLiteral(const char* text) {
  // text must not be null; writeStringLiteral replaces null with "" before the call.
  std::string out = "\"";
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    if (appendCommonEscape(out, *p)) continue;
    // Escaping each question mark keeps two in a row from starting a trigraph.
    if (*p == '?') {
      out += "\\?";
    } else if (*p >= 0x80) {
      appendOctal(out, *p);
    } else {
      out += static_cast<char>(*p);
    }
  }
  return out + "\"";
}

void appendJavaUnit(std::string& out, uint32_t unit) {
  static const char kHex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 15];
}

// The length of the UTF-8 sequence at p and its code point; 0 when p holds
// no well-formed sequence.
int utf8Sequence(const unsigned char* p, uint32_t& codePoint) {
  int length = 0;
  uint32_t minimum = 0;
  // The lead byte fixes the length, and minimum is the smallest code point that needs that length.
  // A lone continuation byte matches none of the three patterns and returns 0.
  if ((p[0] & 0xE0) == 0xC0) {
    length = 2;
    codePoint = p[0] & 0x1F;
    minimum = 0x80;
  } else if ((p[0] & 0xF0) == 0xE0) {
    length = 3;
    codePoint = p[0] & 0x0F;
    minimum = 0x800;
  } else if ((p[0] & 0xF8) == 0xF0) {
    length = 4;
    codePoint = p[0] & 0x07;
    minimum = 0x10000;
  } else {
    return 0;
  }
  for (int i = 1; i < length; ++i) {
    // The terminating zero is not a continuation byte, so a sequence cut off by the end of the
    // text stops here and nothing beyond it is read.
    if ((p[i] & 0xC0) != 0x80) return 0;
    // Each further byte adds six bits: E2 82 AC starts with 2, then gives 2 * 64 + 2 = 130, then
    // 130 * 64 + 44 = 8364, which is U+20AC.
    codePoint = (codePoint << 6) | (p[i] & 0x3F);
  }
  // Refuses overlong forms (C0 80 gives 0, below 0x80), values past the Unicode range and
  // surrogates. codePoint has been changed by then, so callers must look at the length first.
  if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
  return length;
}

// Java: characters from 128 up as \u escapes of their UTF-16 units (the
// text read as UTF-8; a byte outside a sequence as the character of its
// value). Only those: a \u escape of a quote or a line end would act
// before the literal is read.
std::string javaLiteral(const char* text) {
  std::string out = "\"";
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    if (appendCommonEscape(out, *p)) continue;
    if (*p < 0x80) {
      out += static_cast<char>(*p);
      continue;
    }
    uint32_t codePoint = 0;
    const int length = utf8Sequence(p, codePoint);
    if (length == 0) {
      // Only this one byte is consumed, and the next one is tried afresh as the start of a
      // sequence.
      appendJavaUnit(out, *p);
      continue;
    }
    // The loop's own ++p steps over the last byte of the sequence.
    p += length - 1;
    if (codePoint >= 0x10000) {
      codePoint -= 0x10000;
      appendJavaUnit(out, 0xD800 + (codePoint >> 10));
      appendJavaUnit(out, 0xDC00 + (codePoint & 0x3FF));
    } else {
      appendJavaUnit(out, codePoint);
    }
  }
  return out + "\"";
}

// A comment's inside: it cannot end or open a comment, nor (in C) end in a
// trigraph line splice; in Java no \u escape forms either.
std::string commentText(const char* text, bool java) {
  std::string out;
  for (const char* p = text; *p != '\0'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    const char next = p[1];
    if (c < 0x20 || c == 0x7f) {
      out += ' ';
    } else if ((c == '*' && next == '/') || (c == '/' && next == '*') || (c == '?' && next == '?') ||
               (java && c == '\\' && next == 'u')) {
      out += static_cast<char>(c);
      out += ' ';
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

// --- type identifiers ---------------------------------------------------------------------

QRXDGenTypeIdent::QRXDGenTypeIdent(const char* name) : mvType(QRX_TYP_NAMED), mvName(QRXDUStdString::newstr(name)) {}

QRXDGenTypeIdent::QRXDGenTypeIdent(const QRXDGenTypeIdent& other) { copy(other); }

QRXDGenTypeIdent& QRXDGenTypeIdent::operator=(const QRXDGenTypeIdent& other) {
  if (this != &other) copy(other);
  return *this;
}

QRXDGenTypeIdent::~QRXDGenTypeIdent() { delete[] mvName; }

void QRXDGenTypeIdent::copy(const QRXDGenTypeIdent& other) {
  // The new name is made before the old one is freed. The copy constructor also comes through
  // here, so mvName must be null in a fresh object or delete[] would act on garbage.
  char* name = other.mvName != nullptr ? QRXDUStdString::newstr(other.mvName) : nullptr;
  delete[] mvName;
  mvName = name;
  mvStruct = other.mvStruct;
  mvType = other.mvType;
  mvAddr = other.mvAddr;
}

// --- expressions --------------------------------------------------------------------------

void QRXDGenIntExpr::writeTo(QRXDGenProgram& program) const { program << mvValue; }

void QRXDGenRealExpr::writeTo(QRXDGenProgram& program) const { program << mvValue; }

// Adds no parentheses, so in a nested operation the target language's precedence decides how the
// output is read.
void QRXDGenOpExpr::writeTo(QRXDGenProgram& program) const {
  program << mvLeft;
  program << mvOp;
  program << mvRight;
}

QRXDGenIdent::QRXDGenIdent(const char* name) : QRXDGenIdent(nullptr, name) {}

QRXDGenIdent::QRXDGenIdent(const char* qualifier, const char* name) : mvName(name), mvQualifier(qualifier) {
  // A null name makes no identifier at all, whereas makeId on its own would turn null into "_".
  if (name != nullptr) {
    char* id = makeId(name);
    mvIdent = QRXDUStdString(id);
    delete[] id;
  }
}

// Letters, digits and '_' stay, white space becomes '_', any other byte becomes 'x' and two hex
// digits: "a-b" gives "ax2Db". A name that does not start with a letter gets a leading '_', so
// "2nd value" gives "_2nd_value" and an empty one "_". The caller frees the result with delete[].
char* QRXDGenIdent::makeId(const char* name) {
  const size_t n = name != nullptr ? std::strlen(name) : 0;
  // Worst case: three characters for each byte, one leading '_' and the terminator.
  char* id = new char[3 * n + 2];
  char* at = id;
  const unsigned char* s = reinterpret_cast<const unsigned char*>(name != nullptr ? name : "");
  if (!isAsciiLetter(s[0])) *at++ = '_';
  static const char kHex[] = "0123456789ABCDEF";
  for (; *s != 0; ++s) {
    const unsigned char c = *s;
    if (isAsciiLetter(c) || isAsciiDigit(c) || c == '_') {
      *at++ = static_cast<char>(c);
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      *at++ = '_';
    } else {
      *at++ = 'x';
      *at++ = kHex[c >> 4];
      *at++ = kHex[c & 15];
    }
  }
  *at = '\0';
  return id;
}

void QRXDGenIdent::writeTo(QRXDGenProgram& program) const { program.writeIdent(mvQualifier, mvIdent.c_str()); }

void QRXDGenByRefIdent::writeTo(QRXDGenProgram& program) const {
  program << "&";
  program << mvIdent;
}

// The second argument is ignored; it serves only to tell this constructor from the plain copy.
QRXDGenVariable::QRXDGenVariable(const QRXDGenVariable& other, const char*)
    : QRXDGenExpr(other), mvType(other.mvType), mvIdent(other.mvIdent) {}

void QRXDGenVariable::writeTo(QRXDGenProgram& program) const { program << mvIdent; }

void QRXDGenMemberVariable::writeTo(QRXDGenProgram& program) const {
  // Without an owner the member's bare name is written. Otherwise the owner's address kind picks
  // the selector, "pred.classID" for a value.
  if (!mvOwner.isNull()) {
    program << mvOwner.ident();
    program.writeSelector(mvOwner.type().addrKind());
  }
  program << ident();
}

// Keeps pointers to the caller's expressions, not copies, so they must live until the initializer
// has been written. A negative count is taken as 0.
QRXDGenArrayInitializer::QRXDGenArrayInitializer(int32_t count, const QRXDGenExpr* const* expressions)
    : mvCount(count > 0 ? count : 0), mvItems(new const QRXDGenExpr*[static_cast<size_t>(count > 0 ? count : 1)]) {
  for (int32_t i = 0; i < mvCount; ++i) mvItems[i] = expressions[i];
}

QRXDGenArrayInitializer::QRXDGenArrayInitializer(int32_t count, const double* values)
    : mvCount(count > 0 ? count : 0), mvItems(new const QRXDGenExpr*[static_cast<size_t>(count > 0 ? count : 1)]) {
  // The values are wrapped in expressions the initializer owns, built one by one in raw storage,
  // so the caller's array is not needed afterwards.
  mvOwnReals = static_cast<QRXDGenRealExpr*>(::operator new(sizeof(QRXDGenRealExpr) * static_cast<size_t>(mvCount > 0 ? mvCount : 1)));
  for (int32_t i = 0; i < mvCount; ++i) {
    new (&mvOwnReals[i]) QRXDGenRealExpr(values[i]);
    mvItems[i] = &mvOwnReals[i];
  }
}

QRXDGenArrayInitializer::~QRXDGenArrayInitializer() {
  if (mvOwnReals != nullptr) {
    // Objects made by placement new need their destructors called by hand before the raw storage
    // is released.
    for (int32_t i = 0; i < mvCount; ++i) mvOwnReals[i].~QRXDGenRealExpr();
    ::operator delete(mvOwnReals);
  }
  delete[] mvItems;
}

void QRXDGenArrayInitializer::writeTo(QRXDGenProgram& program) const {
  program << " { ";
  for (int32_t i = 0; i < mvCount; ++i) {
    if (i > 0) {
      program << ", ";
      // Starts a new line before items 10, 20 and so on, so a long array does not end up on one
      // line.
      if (i % 10 == 0) program << "\n   ";
    }
    program << *mvItems[i];
  }
  program << "} ";
}

QRXDGenStaticArray::QRXDGenStaticArray(const char* typeName, const char* arrayName,
                                       const QRXDGenArrayInitializer& initializer)
    : mvTypeName(typeName), mvArrayName(arrayName), mvInitializer(initializer) {}

QRXDGenStaticArray::QRXDGenStaticArray(const QRXDGenVariable& variable, const QRXDGenArrayInitializer& initializer)
    : mvType(variable.type()), mvArrayName(variable.ident().identifier()), mvInitializer(initializer) {}

const char* QRXDGenStaticArray::typeName(const QRXDGenProgram& program) const {
  // A type name given as text wins; otherwise the name comes from the program, so the same array
  // suits each language.
  return !mvTypeName.isNull() ? mvTypeName.c_str() : program.typenam2(mvType);
}

// Leaves the writing to the program because Java needs its own form for two-dimensional arrays.
void QRXDGenStaticArray::writeTo(QRXDGenProgram& program) const { program.writeStaticArray(*this); }

// --- argument lists -----------------------------------------------------------------------

QRXDGenArgList& QRXDGenArgList::operator=(const QRXDGenArgList& other) {
  if (this != &other) copy(other);
  return *this;
}

QRXDGenArgList::~QRXDGenArgList() { release(); }

void QRXDGenArgList::release() {
  delete[] mvTypes;
  delete[] mvIdents;
  mvTypes = nullptr;
  mvIdents = nullptr;
  mvCount = mvCapacity = 0;
}

// type and ident must not be entries of this same list, since growing frees the old arrays before
// the new entry is stored.
void QRXDGenArgList::add(const QRXDGenTypeIdent& type, const QRXDGenIdent& ident) {
  // Grows while one slot is still free: the capacity goes from 0 to 2, 4, 8 and 16, at counts 0,
  // 1, 3 and 7. Doubling keeps the number of copies low as a list is built.
  if (mvCount + 1 >= mvCapacity) {
    const int32_t capacity = 2 * mvCount + 2;
    QRXDGenTypeIdent* types = new QRXDGenTypeIdent[static_cast<size_t>(capacity)];
    QRXDGenIdent* idents = new QRXDGenIdent[static_cast<size_t>(capacity)];
    for (int32_t i = 0; i < mvCount; ++i) {
      types[i] = mvTypes[i];
      idents[i] = mvIdents[i];
    }
    delete[] mvTypes;
    delete[] mvIdents;
    mvTypes = types;
    mvIdents = idents;
    mvCapacity = capacity;
  }
  mvTypes[mvCount] = type;
  mvIdents[mvCount] = ident;
  ++mvCount;
}

void QRXDGenArgList::copy(const QRXDGenArgList& other) {
  // Copying a list to itself has to stop here, as release would destroy the source.
  if (this == &other) return;
  release();
  for (int32_t i = 0; i < other.mvCount; ++i) add(other.mvTypes[i], other.mvIdents[i]);
}

// --- writer -------------------------------------------------------------------------------

void QRXDGenProgram::blanks(int32_t n) {
  for (int32_t i = 0; i < n; ++i) *mvOut << ' ';
}

// The indent is held back until something is written, so that a closing brace at the start of a
// line can still lower it.
void QRXDGenProgram::flushPending() {
  blanks(mvPending);
  mvPending = 0;
}

// The qualifier is left out inside its own scope; with no scope set, any qualifier that is not
// null shows.
int QRXDGenProgram::qualifierShown(const char* qualifier) const {
  return qualifier != nullptr && (mvScope == nullptr || std::strcmp(qualifier, mvScope) != 0);
}

// Unlike the text form, this does not look at the character: a brace leaves mvLevel alone and a
// line end sets no indent. Such characters should go out as text.
QRXDGenProgram& QRXDGenProgram::operator<<(char c) {
  flushPending();
  *mvOut << c;
  return *this;
}

QRXDGenProgram& QRXDGenProgram::operator<<(int v) {
  flushPending();
  *mvOut << v;
  return *this;
}

QRXDGenProgram& QRXDGenProgram::operator<<(long v) {
  flushPending();
  *mvOut << v;
  return *this;
}

// The number of digits depends on the precision set on the stream.
QRXDGenProgram& QRXDGenProgram::operator<<(double v) {
  flushPending();
  *mvOut << v;
  return *this;
}

// Indents by counting braces. After "{\n" the level is 3 and three blanks are owed; a '}' coming
// next lowers the level to 0 and the owed blanks with it, so it lands under the line that opened
// the block. Braces count wherever they stand, also inside quoted text of the emitted code. Null
// writes nothing.
QRXDGenProgram& QRXDGenProgram::operator<<(const char* text) {
  if (text == nullptr) return *this;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '{') {
      mvLevel += 3;
    } else if (*p == '}') {
      mvLevel -= 3;
      // A brace that starts a line goes out with the level it closes to.
      if (mvPending > 0) mvPending = mvLevel > 0 ? mvLevel : 0;
    }
    flushPending();
    *mvOut << *p;
    if (*p == '\n') mvPending = mvLevel > 0 ? mvLevel : 0;
  }
  return *this;
}

QRXDGenProgram& QRXDGenProgram::operator<<(const QRXDGenTypeIdent& type) {
  // Has to come before the direct calls, which would otherwise put text ahead of the owed indent.
  flushPending();
  if (type.isStruct()) direct("struct ");
  direct(typenam2(type));
  writeValRefPtr(type.addrKind());
  return *this;
}

QRXDGenProgram& QRXDGenProgram::writeStringLiteral(const char* text) {
  flushPending();
  // Goes out through direct rather than the counting operator, as the braces in a field name are
  // no part of the program's structure. Null gives an empty literal.
  direct(cLiteral(text != nullptr ? text : "").c_str());
  return *this;
}

QRXDGenProgram& QRXDGenProgram::writeCommentText(const char* text) {
  flushPending();
  direct(commentText(text != nullptr ? text : "", false).c_str());
  return *this;
}

QRXDGenProgram& operator<<(QRXDGenProgram& program, const QRXDGenExpr& expression) {
  // A failed invariant puts just an empty line on the error stream; the expression is written all
  // the same.
  if (!expression.invariant()) std::cerr << std::endl;
  program.indentFlush();
  expression.writeTo(program);
  return program;
}

QRXDGenProgram& QRXDGenProgram::indent() {
  // Writes the blanks at once and leaves mvPending as it is, so an indent already owed still
  // follows.
  blanks(mvLevel);
  return *this;
}

QRXDGenProgram& QRXDGenProgram::indentFlush() {
  flushPending();
  return *this;
}

QRXDGenProgram& QRXDGenProgram::begin() {
  *this << " (\n";
  mvLevel += 3;
  // The line end above has set the indent to the old level, so it is set again after the raise.
  mvPending = mvLevel;
  return *this;
}

QRXDGenProgram& begin(QRXDGenProgram& program) { return program.begin(); }
QRXDGenProgram& indent(QRXDGenProgram& program) { return program.indent(); }
QRXDGenProgram& endif(QRXDGenProgram& program) { return program.endIf(); }

const char* QRXDGenProgram::typenam2(const QRXDGenTypeIdent& type) const {
  // For a named type the pointer belongs to the type object and lives no longer than it does.
  if (type.type() == QRX_TYP_NAMED) return type.name() != nullptr ? type.name() : "";
  return typenam(type.type());
}

void QRXDGenProgram::writeVarDecl(const char* type, const QRXDGenIdent& ident) {
  // Drops the owed indent and writes the level itself, so the line is indented once whether or not
  // blanks were owed. The call must come at the start of a line; the other statement writers work
  // the same way.
  mvPending = 0;
  blanks(mvLevel);
  *this << type << " " << ident << ";\n";
}

void QRXDGenProgram::writeVarDecl(const QRXDGenVariable& variable) {
  mvPending = 0;
  blanks(mvLevel);
  *this << variable.type() << " " << variable.ident() << ";\n";
}

void QRXDGenProgram::writeVarDeclA(const QRXDGenTypeIdent& type, const QRXDGenIdent& ident, const QRXDGenExpr& size) {
  mvPending = 0;
  blanks(mvLevel);
  *this << type << " " << ident << "[" << size;
  direct("];\n");
}

void QRXDGenProgram::writeVarDeclA2(const QRXDGenTypeIdent& type, const QRXDGenIdent& ident, const QRXDGenExpr& size1,
                                    const QRXDGenExpr& size2) {
  mvPending = 0;
  blanks(mvLevel);
  *this << type << " " << ident;
  direct("[");
  *this << size1;
  direct("][");
  *this << size2;
  direct("];\n");
}

void QRXDGenProgram::writeVarDeclInit(const char* type, const QRXDGenIdent& ident, const QRXDGenExpr& initializer) {
  mvPending = 0;
  blanks(mvLevel);
  *this << type << " " << ident;
  // Each test adds one pair of brackets, so an initializer for which both hold gets "[][]".
  if (initializer.isArray()) direct("[]");
  if (initializer.isArray2()) direct("[]");
  direct(" = ");
  *this << initializer;
  direct(";\n");
}

void QRXDGenProgram::writeStaticArray(const QRXDGenStaticArray& array) {
  *this << "static " << array.typeName(*this) << " " << array.arrayName() << "[] = " << array.initializer() << ";\n";
}

// Stops after the closing parenthesis, leaving the ending to the caller: ";" in writeFuncDecl, an
// opening brace in writeFuncBegin, " = 0;" for a pure virtual function.
void QRXDGenProgram::writeFuncParam(const QRXDGenTypeIdent& returnType, const QRXDGenIdent& name,
                                    const QRXDGenArgList& args) {
  *this << returnType << " " << name << "(";
  for (int32_t i = 0; i < args.count(); ++i) {
    if (i > 0) direct(",");
    direct("\n ");
    // Each argument stands on its own line, indented by hand here, so an owed indent must not be
    // added to it.
    mvPending = 0;
    blanks(mvLevel);
    direct("\t");
    *this << args.type(i) << " " << args.ident(i);
  }
  direct(")");
}

void QRXDGenProgram::writeFuncDecl(const QRXDGenTypeIdent& returnType, const QRXDGenIdent& name,
                                   const QRXDGenArgList& args) {
  writeFuncParam(returnType, name, args);
  direct(";\n");
}

void QRXDGenProgram::writeFuncBegin(const QRXDGenTypeIdent& returnType, const QRXDGenIdent& name,
                                    const QRXDGenArgList& args) {
  writeFuncParam(returnType, name, args);
  direct("\n{");
  // The brace went out through direct, so the level is raised by hand. writeFuncEnd lowers it
  // again, and the two must be called in pairs.
  mvLevel += 3;
  mvPending = mvLevel;
  *this << "\n";
}

void QRXDGenProgram::writeFuncEnd() {
  direct("}\n\n");
  // Lowered before the last line end, which takes the indent for the next line from the level.
  mvLevel -= 3;
  mvPending = 0;
  *this << "\n";
}

// Uses only the identifiers of the list and writes no semicolon, so the call can stand inside a
// larger expression.
void QRXDGenProgram::writeFuncCall(const QRXDGenIdent& name, const QRXDGenArgList& args) {
  *this << " " << name << "(";
  for (int32_t i = 0; i < args.count(); ++i) {
    if (i > 0) direct(",");
    *this << " " << args.ident(i);
  }
  direct(")");
}

void QRXDGenProgram::writeIfBegin(const QRXDGenExpr& condition) {
  mvPending = 0;
  blanks(mvLevel);
  direct("if ( ");
  *this << condition;
  direct(" ) { \n");
  mvLevel += 3;
  mvPending = mvLevel;
}

void QRXDGenProgram::writeIfEnd() {
  // The level drops before the blanks are written, which puts the brace under its "if".
  mvLevel -= 3;
  blanks(mvLevel);
  direct("} /*endif*/\n");
  mvPending = mvLevel;
}

void QRXDGenProgram::writeWhileBegin(const QRXDGenExpr& condition) {
  mvPending = 0;
  blanks(mvLevel);
  direct("while ( ");
  *this << condition;
  direct(" ) { \n");
  mvLevel += 3;
  mvPending = mvLevel;
}

void QRXDGenProgram::writeWhileEnd() {
  mvLevel -= 3;
  blanks(mvLevel);
  direct("} /*endwhile*/\n");
  mvPending = mvLevel;
}

void QRXDGenProgram::writeAssignStmt(const QRXDGenExpr& target, const QRXDGenExpr& value) {
  mvPending = 0;
  blanks(mvLevel);
  *this << target;
  direct(" = ");
  *this << value;
  direct(";\n");
  mvPending = mvLevel;
}

// --- C ------------------------------------------------------------------------------------

const char* QRXDGenCProgram::typenam(QRX_TYP type) const {
  return builtinTypeName(type, "QRXREAL", "QRXCHAR*");
}

void QRXDGenCProgram::writeIdent(const char* qualifier, const char* identifier) {
  // C has no scopes to name, so the qualifier is simply the first part of the name: "qrxModel" and
  // "Classify" give "qrxModelClassify".
  if (qualifierShown(qualifier)) direct(qualifier);
  if (identifier != nullptr) direct(identifier);
}

void QRXDGenCProgram::writeValRefPtr(QRX_ADDR_KIND kind) {
  if (kind == QRX_ADDR_POINTER) direct("*");
}

void QRXDGenCProgram::writeSelector(QRX_ADDR_KIND kind) {
  if (kind == QRX_ADDR_VALUE) direct(".");
  if (kind == QRX_ADDR_POINTER) direct("->");
}

// A macro has no type, so the type argument is not used.
void QRXDGenCProgram::writeDefConst(const QRXDGenTypeIdent&, const QRXDGenIdent& ident, const QRXDGenExpr& value) {
  *this << "#define " << ident << " " << value << "\n";
}

// The C++ and Java constant: indented "public static final" and the
// definition.
static void writeFinalConstant(QRXDGenProgram& program, const QRXDGenTypeIdent& type, const QRXDGenIdent& ident,
                               const QRXDGenExpr& value) {
  program.indentFlush();
  program << "public static final " << type << " " << ident << "=" << value << ";\n";
}

// --- C++ ----------------------------------------------------------------------------------

const char* QRXDGenCppProgram::typenam(QRX_TYP type) const {
  return builtinTypeName(type, "QRXREAL", "const QRXCHAR*");
}

void QRXDGenCppProgram::writeIdent(const char* qualifier, const char* identifier) {
  if (qualifierShown(qualifier)) {
    direct(qualifier);
    direct("::");
  }
  if (identifier != nullptr) direct(identifier);
}

void QRXDGenCppProgram::writeValRefPtr(QRX_ADDR_KIND kind) {
  // Unlike in C, a reference gets its own mark here, and writeSelector treats it like a value.
  if (kind == QRX_ADDR_REFERENCE) direct("&");
  if (kind == QRX_ADDR_POINTER) direct("*");
}

void QRXDGenCppProgram::writeSelector(QRX_ADDR_KIND kind) {
  if (kind == QRX_ADDR_VALUE || kind == QRX_ADDR_REFERENCE) direct(".");
  if (kind == QRX_ADDR_POINTER) direct("->");
}

void QRXDGenCppProgram::writeDefConst(const QRXDGenTypeIdent& type, const QRXDGenIdent& ident,
                                      const QRXDGenExpr& value) {
  writeFinalConstant(*this, type, ident, value);
}

// --- Java ---------------------------------------------------------------------------------

const char* QRXDGenJavaProgram::typenam(QRX_TYP type) const {
  return builtinTypeName(type, "double", "String");
}

void QRXDGenJavaProgram::writeIdent(const char*, const char* identifier) {
  if (identifier != nullptr) direct(identifier);
}

void QRXDGenJavaProgram::writeValRefPtr(QRX_ADDR_KIND kind) {
  if (kind == QRX_ADDR_REFERENCE) direct("&");
}

void QRXDGenJavaProgram::writeSelector(QRX_ADDR_KIND kind) {
  if (kind == QRX_ADDR_VALUE || kind == QRX_ADDR_REFERENCE) direct(".");
}

void QRXDGenJavaProgram::writeDefConst(const QRXDGenTypeIdent& type, const QRXDGenIdent& ident,
                                       const QRXDGenExpr& value) {
  writeFinalConstant(*this, type, ident, value);
}

void QRXDGenJavaProgram::writeStaticArray(const QRXDGenStaticArray& array) {
  *this << "static " << array.typeName(*this) << " " << array.arrayName() << "[]";
  // The inherited form writes one pair of brackets; Java needs the second for a two-dimensional
  // initializer.
  if (array.initializer().isArray2()) *this << "[]";
  *this << " = " << array.initializer() << ";\n";
}

QRXDGenProgram& QRXDGenJavaProgram::writeStringLiteral(const char* text) {
  flushPending();
  direct(javaLiteral(text != nullptr ? text : "").c_str());
  return *this;
}

QRXDGenProgram& QRXDGenJavaProgram::writeCommentText(const char* text) {
  flushPending();
  direct(commentText(text != nullptr ? text : "", true).c_str());
  return *this;
}

// --- utilities ----------------------------------------------------------------------------

char* QRXDGenUtil::strtoupper(char* text) {
  for (char* p = text; p != nullptr && *p != '\0'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    // Bytes from 128 up stay as they are, so multi-byte characters are not damaged.
    if (c < 128) *p = static_cast<char>(std::toupper(c));
  }
  return text;
}

// Only null selects the default; an empty prefix is kept as empty.
const char* QRXDGenUtil::mprefix(const char* prefix) { return prefix != nullptr ? prefix : kDefaultPrefix; }

char* QRXDGenUtil::cvtTypeName(char* text) {
  // Changes at most three characters and stops early at the end of a shorter text.
  for (int i = 0; text != nullptr && i < 3 && text[i] != '\0'; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 128) text[i] = static_cast<char>(std::toupper(c));
  }
  return text;
}

// The conversion runs over prefix and suffix together: "ab" and "input" give "ABInput". The caller
// owns the result and frees it with delete[].
char* QRXDGenUtil::newTypeName(const char* prefix, const char* suffix) {
  return cvtTypeName(QRXDUStdString::newstrcat(mprefix(prefix), suffix));
}

char* QRXDGenUtil::newMacroName(const char* prefix, const char* suffix) {
  return strtoupper(QRXDUStdString::newstrcat(mprefix(prefix), suffix));
}

// Links one macro name to another, with the suffix on both: "QRX_MODEL", "QRXMODEL" and
// "_NB_INPUT_FIELDS" define QRX_MODEL_NB_INPUT_FIELDS as QRXMODEL_NB_INPUT_FIELDS.
void writeIfdefLink(QRXDGenProgram& program, const char* name, const char* value, const char* suffix) {
  // Equal names would define a macro as itself, so there is nothing to link, as with a null value.
  if (value == nullptr || (name != nullptr && std::strcmp(name, value) == 0)) return;
  const char* n = name != nullptr ? name : "";
  const char* s = suffix != nullptr ? suffix : "";
  program << "\n#ifndef " << n << s << "\n#define " << n << s << "  " << value << s << "\n#endif\n";
}
