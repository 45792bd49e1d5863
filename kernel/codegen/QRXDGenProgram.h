// The source-code writer: program text in C, C++ or Java written through an
// output stream. QRXDGenProgram tracks the indentation from the braces it
// writes and writes typed declarations, function heads, calls and simple
// statements; the expression classes model what those statements contain;
// the three flavours differ in type names, identifiers, selectors and
// constants.
//
// Text written through operator<< (const char*) looks at every character:
// "{" raises the level by 3, "}" lowers it (a brace at the start of a line
// is outdented), and a line end makes the next output start at the level.
// Characters, numbers, type identifiers and expressions only write the
// blanks that are pending. Some operations write parts of their text
// directly to the stream; such text neither writes nor sets pending blanks.
//
// Ownership: everything is a plain value owned by its creator, except that
// QRXDGenOpExpr refers to its operands and QRXDGenArrayInitializer to its
// expressions, which must outlive them. The writer does not own its stream.
//
// Thread safety: one writer, one thread.
#ifndef QRX_D_GEN_PROGRAM_H
#define QRX_D_GEN_PROGRAM_H

#include <cstdint>
#include <ostream>

#include "QRXDUStdString.h"
#include "qrxexport.h"

enum QRX_TYP : int32_t {
  QRX_TYP_NONE = 0,
  QRX_TYP_REAL = 1,
  QRX_TYP_STRING = 2,
  QRX_TYP_INT = 3,
  QRX_TYP_VOID = 4,
  QRX_TYP_NAMED = 6
};

enum QRX_ADDR_KIND : int32_t { QRX_ADDR_VALUE = 1, QRX_ADDR_REFERENCE = 2, QRX_ADDR_POINTER = 3 };

class QRXDGenProgram;

class QRX_EXPORT QRXDGenTypeIdent {
 public:
  QRXDGenTypeIdent() = default;
  explicit QRXDGenTypeIdent(QRX_TYP type) : mvType(type) {}
  // A named type (6).
  explicit QRXDGenTypeIdent(const char* name);
  QRXDGenTypeIdent(const QRXDGenTypeIdent& other);
  QRXDGenTypeIdent& operator=(const QRXDGenTypeIdent& other);
  ~QRXDGenTypeIdent();

  QRXDGenTypeIdent& setStruct(int flag = 1) {
    mvStruct = flag;
    return *this;
  }
  QRXDGenTypeIdent& addr(QRX_ADDR_KIND kind) {
    mvAddr = kind;
    return *this;
  }
  int isStruct() const { return mvStruct; }
  QRX_TYP type() const { return mvType; }
  QRX_ADDR_KIND addrKind() const { return mvAddr; }
  // Null unless the type is named.
  const char* name() const { return mvName; }

 private:
  void copy(const QRXDGenTypeIdent& other);

  int mvStruct = 0;
  QRX_TYP mvType = QRX_TYP_NONE;
  QRX_ADDR_KIND mvAddr = QRX_ADDR_VALUE;
  char* mvName = nullptr;
};

// --- expressions ------------------------------------------------------------------------

class QRX_EXPORT QRXDGenExpr {
 public:
  QRXDGenExpr() = default;
  QRXDGenExpr(const QRXDGenExpr& other) : mvMarker(other.mvMarker) {}
  QRXDGenExpr& operator=(const QRXDGenExpr& other) {
    mvMarker = other.mvMarker;
    return *this;
  }
  virtual void writeTo(QRXDGenProgram& program) const = 0;
  virtual int isArray() const { return 0; }
  virtual int isArray2() const { return 0; }
  virtual ~QRXDGenExpr() { mvMarker = 0; }
  // The object is alive (its marker is 44).
  virtual int invariant() const { return mvMarker == 44 ? 1 : 0; }

 private:
  int32_t mvMarker = 44;
};

class QRX_EXPORT QRXDGenIntExpr : public QRXDGenExpr {
 public:
  explicit QRXDGenIntExpr(int value) : mvValue(value) {}
  void writeTo(QRXDGenProgram& program) const override;

 private:
  int mvValue;
};

class QRX_EXPORT QRXDGenRealExpr : public QRXDGenExpr {
 public:
  explicit QRXDGenRealExpr(double value) : mvValue(value) {}
  void writeTo(QRXDGenProgram& program) const override;

 private:
  double mvValue;
};

class QRX_EXPORT QRXDGenOpExpr : public QRXDGenExpr {
 public:
  // The operator text supplies any blanks.
  QRXDGenOpExpr(const QRXDGenExpr& left, const char* op, const QRXDGenExpr& right)
      : mvLeft(left), mvOp(op), mvRight(right) {}
  void writeTo(QRXDGenProgram& program) const override;

 private:
  const QRXDGenExpr& mvLeft;
  const char* mvOp;
  const QRXDGenExpr& mvRight;
};

class QRX_EXPORT QRXDGenIdent : public QRXDGenExpr {
 public:
  QRXDGenIdent() = default;
  explicit QRXDGenIdent(const char* name);
  // qualifier: a prefix in C, a class name in C++ (not owned).
  QRXDGenIdent(const char* qualifier, const char* name);
  void writeTo(QRXDGenProgram& program) const override;

  const char* originalName() const { return mvName.c_str(); }
  const char* identifier() const { return mvIdent.c_str(); }
  const char* qualifier() const { return mvQualifier; }
  int isNull() const { return mvIdent.isNull(); }

  // The identifier of a name: "_" first unless it begins with a letter;
  // letters, digits and "_" kept, blanks as "_", every other byte as "x"
  // and two upper-case hexadecimal digits. A new[] text.
  static char* makeId(const char* name);

 private:
  QRXDUStdString mvName;
  const char* mvQualifier = nullptr;
  QRXDUStdString mvIdent;
};

class QRX_EXPORT QRXDGenByRefIdent : public QRXDGenExpr {
 public:
  explicit QRXDGenByRefIdent(const QRXDGenIdent& ident) : mvIdent(ident) {}
  void writeTo(QRXDGenProgram& program) const override;

 private:
  QRXDGenIdent mvIdent;
};

class QRX_EXPORT QRXDGenVariable : public QRXDGenExpr {
 public:
  QRXDGenVariable() = default;
  QRXDGenVariable(const QRXDGenTypeIdent& type, const QRXDGenIdent& ident) : mvType(type), mvIdent(ident) {}
  // A copy; the text plays no part.
  QRXDGenVariable(const QRXDGenVariable& other, const char* text);
  QRXDGenVariable(const QRXDGenVariable& other) = default;
  QRXDGenVariable& operator=(const QRXDGenVariable& other) = default;
  void writeTo(QRXDGenProgram& program) const override;

  const QRXDGenTypeIdent& type() const { return mvType; }
  const QRXDGenIdent& ident() const { return mvIdent; }
  int isNull() const { return mvIdent.isNull(); }

 private:
  QRXDGenTypeIdent mvType;
  QRXDGenIdent mvIdent;
};

class QRX_EXPORT QRXDGenMemberVariable : public QRXDGenVariable {
 public:
  QRXDGenMemberVariable(const QRXDGenVariable& owner, const QRXDGenTypeIdent& type, const QRXDGenIdent& ident)
      : QRXDGenVariable(type, ident), mvOwner(owner) {}
  // owner, its selector, the identifier (pred.classID, pf->AGE).
  void writeTo(QRXDGenProgram& program) const override;

 private:
  QRXDGenVariable mvOwner;
};

class QRX_EXPORT QRXDGenArrayInitializer : public QRXDGenExpr {
 public:
  // The expressions stay the caller's.
  QRXDGenArrayInitializer(int32_t count, const QRXDGenExpr* const* expressions);
  // Each double wrapped into a real expression of its own.
  QRXDGenArrayInitializer(int32_t count, const double* values);
  ~QRXDGenArrayInitializer() override;
  QRXDGenArrayInitializer(const QRXDGenArrayInitializer&) = delete;
  QRXDGenArrayInitializer& operator=(const QRXDGenArrayInitializer&) = delete;
  void writeTo(QRXDGenProgram& program) const override;
  int isArray() const override { return 1; }
  int isArray2() const override { return mvCount > 0 && mvItems[0]->isArray(); }

 private:
  int32_t mvCount;
  const QRXDGenExpr** mvItems;
  QRXDGenRealExpr* mvOwnReals = nullptr;
};

class QRX_EXPORT QRXDGenStaticArray : public QRXDGenExpr {
 public:
  QRXDGenStaticArray(const char* typeName, const char* arrayName, const QRXDGenArrayInitializer& initializer);
  QRXDGenStaticArray(const QRXDGenVariable& variable, const QRXDGenArrayInitializer& initializer);
  // Through the flavour's writeStaticArray.
  void writeTo(QRXDGenProgram& program) const override;

  // The type's name as written (the flavour's for a built-in type).
  const char* typeName(const QRXDGenProgram& program) const;
  const char* arrayName() const { return mvArrayName.c_str(); }
  const QRXDGenArrayInitializer& initializer() const { return mvInitializer; }

 private:
  QRXDUStdString mvTypeName;  // null: the variable's type
  QRXDGenTypeIdent mvType;
  QRXDUStdString mvArrayName;
  const QRXDGenArrayInitializer& mvInitializer;
};

// --- argument lists ---------------------------------------------------------------------

class QRX_EXPORT QRXDGenArgList {
 public:
  QRXDGenArgList() = default;
  QRXDGenArgList(const QRXDGenArgList& other) { copy(other); }
  QRXDGenArgList& operator=(const QRXDGenArgList& other);
  ~QRXDGenArgList();

  // The capacity becomes twice the count plus 2 when the count plus one
  // reaches it.
  void add(const QRXDGenTypeIdent& type, const QRXDGenIdent& ident);
  void add(const QRXDGenVariable& variable) { add(variable.type(), variable.ident()); }
  void copy(const QRXDGenArgList& other);

  int32_t count() const { return mvCount; }
  int32_t capacity() const { return mvCapacity; }
  const QRXDGenTypeIdent& type(int32_t i) const { return mvTypes[i]; }
  const QRXDGenIdent& ident(int32_t i) const { return mvIdents[i]; }

 private:
  void release();

  QRXDGenTypeIdent* mvTypes = nullptr;
  QRXDGenIdent* mvIdents = nullptr;
  int32_t mvCount = 0;
  int32_t mvCapacity = 0;
};

// --- the writer -------------------------------------------------------------------------

class QRX_EXPORT QRXDGenProgram {
 public:
  virtual ~QRXDGenProgram() = default;
  QRXDGenProgram(const QRXDGenProgram&) = delete;
  QRXDGenProgram& operator=(const QRXDGenProgram&) = delete;

  // --- per flavour ---------------------------------------------------------------------
  // The built-in type's name (1 real, 2 string, 3 int, 4 void); "" otherwise.
  virtual const char* typenam(QRX_TYP type) const = 0;
  virtual void writeIdent(const char* qualifier, const char* identifier) = 0;
  virtual void writeValRefPtr(QRX_ADDR_KIND kind) = 0;
  virtual void writeSelector(QRX_ADDR_KIND kind) = 0;
  virtual void writeDefConst(const QRXDGenTypeIdent& type, const QRXDGenIdent& ident, const QRXDGenExpr& value) = 0;
  virtual void writeStaticArray(const QRXDGenStaticArray& array);

  virtual void writeFuncParam(const QRXDGenTypeIdent& returnType, const QRXDGenIdent& name,
                              const QRXDGenArgList& args);
  virtual void writeFuncDecl(const QRXDGenTypeIdent& returnType, const QRXDGenIdent& name,
                             const QRXDGenArgList& args);
  virtual void writeFuncBegin(const QRXDGenTypeIdent& returnType, const QRXDGenIdent& name,
                              const QRXDGenArgList& args);
  virtual void writeFuncEnd();
  virtual void writeFuncCall(const QRXDGenIdent& name, const QRXDGenArgList& args);
  virtual void writeIfBegin(const QRXDGenExpr& condition);
  virtual void writeIfEnd();
  virtual void writeWhileBegin(const QRXDGenExpr& condition);
  virtual void writeWhileEnd();
  virtual void writeAssignStmt(const QRXDGenExpr& target, const QRXDGenExpr& value);
  virtual QRXDGenProgram& operator<<(const QRXDGenTypeIdent& type);
  // A string literal that holds exactly the text, whatever it holds:
  // quotes, backslashes and control characters escaped (C and C++: octal
  // escapes, and "\?" so that no trigraph forms; Java: no "\u" that the
  // compiler would read before the literal).
  virtual QRXDGenProgram& writeStringLiteral(const char* text);
  // The text for the inside of a comment, which it cannot end: "*/" and
  // "/*" are broken, line ends and other control characters become blanks.
  virtual QRXDGenProgram& writeCommentText(const char* text);

  // --- text -------------------------------------------------------------------------------
  QRXDGenProgram& operator<<(char c);
  QRXDGenProgram& operator<<(int v);
  QRXDGenProgram& operator<<(long v);
  QRXDGenProgram& operator<<(double v);
  // Character by character, with the brace and line-end rules.
  QRXDGenProgram& operator<<(const char* text);
  QRXDGenProgram& operator<<(QRXDGenProgram& (*manipulator)(QRXDGenProgram&)) { return manipulator(*this); }

  // The level's blanks now; the pending blanks now.
  QRXDGenProgram& indent();
  QRXDGenProgram& indentFlush();
  // " (\n" and one level more.
  QRXDGenProgram& begin();
  QRXDGenProgram& beginIf(const QRXDGenExpr& condition) {
    writeIfBegin(condition);
    return *this;
  }
  QRXDGenProgram& endIf() {
    writeIfEnd();
    return *this;
  }
  // The type's own name for a named type, else the flavour's.
  const char* typenam2(const QRXDGenTypeIdent& type) const;

  void writeVarDecl(const char* type, const QRXDGenIdent& ident);
  void writeVarDecl(const QRXDGenVariable& variable);
  void writeVarDeclA(const QRXDGenTypeIdent& type, const QRXDGenIdent& ident, const QRXDGenExpr& size);
  void writeVarDeclA(const QRXDGenVariable& variable, const QRXDGenExpr& size) {
    writeVarDeclA(variable.type(), variable.ident(), size);
  }
  void writeVarDeclA2(const QRXDGenTypeIdent& type, const QRXDGenIdent& ident, const QRXDGenExpr& size1,
                      const QRXDGenExpr& size2);
  void writeVarDeclInit(const char* type, const QRXDGenIdent& ident, const QRXDGenExpr& initializer);

  // A qualifier equal to the scope name is not written (not owned).
  void setScopeName(const char* scope) { mvScope = scope; }
  const char* getScopeName() const { return mvScope; }
  int32_t getLevel() const { return mvLevel; }
  int32_t getPending() const { return mvPending; }
  std::ostream& stream() { return *mvOut; }

 protected:
  explicit QRXDGenProgram(std::ostream& out) : mvOut(&out) {}
  // Straight to the stream.
  void direct(const char* text) { *mvOut << text; }
  void blanks(int32_t n);
  // The pending blanks, then nothing pending.
  void flushPending();
  int qualifierShown(const char* qualifier) const;

  std::ostream* mvOut;
  int32_t mvLevel = 0;
  int32_t mvPending = 0;
  const char* mvScope = nullptr;
};

QRX_EXPORT QRXDGenProgram& operator<<(QRXDGenProgram& program, const QRXDGenExpr& expression);
// Manipulators.
QRX_EXPORT QRXDGenProgram& begin(QRXDGenProgram& program);
QRX_EXPORT QRXDGenProgram& indent(QRXDGenProgram& program);
QRX_EXPORT QRXDGenProgram& endif(QRXDGenProgram& program);

class QRX_EXPORT QRXDGenCProgram : public QRXDGenProgram {
 public:
  explicit QRXDGenCProgram(std::ostream& out) : QRXDGenProgram(out) {}
  using QRXDGenProgram::operator<<;
  const char* typenam(QRX_TYP type) const override;
  void writeIdent(const char* qualifier, const char* identifier) override;
  void writeValRefPtr(QRX_ADDR_KIND kind) override;
  void writeSelector(QRX_ADDR_KIND kind) override;
  void writeDefConst(const QRXDGenTypeIdent& type, const QRXDGenIdent& ident, const QRXDGenExpr& value) override;
};

class QRX_EXPORT QRXDGenCppProgram : public QRXDGenProgram {
 public:
  explicit QRXDGenCppProgram(std::ostream& out) : QRXDGenProgram(out) {}
  using QRXDGenProgram::operator<<;
  const char* typenam(QRX_TYP type) const override;
  void writeIdent(const char* qualifier, const char* identifier) override;
  void writeValRefPtr(QRX_ADDR_KIND kind) override;
  void writeSelector(QRX_ADDR_KIND kind) override;
  void writeDefConst(const QRXDGenTypeIdent& type, const QRXDGenIdent& ident, const QRXDGenExpr& value) override;
};

class QRX_EXPORT QRXDGenJavaProgram : public QRXDGenProgram {
 public:
  explicit QRXDGenJavaProgram(std::ostream& out) : QRXDGenProgram(out) {}
  using QRXDGenProgram::operator<<;
  const char* typenam(QRX_TYP type) const override;
  // Writes the identifier (qualifiers have no place in Java names).
  void writeIdent(const char* qualifier, const char* identifier) override;
  void writeValRefPtr(QRX_ADDR_KIND kind) override;
  void writeSelector(QRX_ADDR_KIND kind) override;
  void writeDefConst(const QRXDGenTypeIdent& type, const QRXDGenIdent& ident, const QRXDGenExpr& value) override;
  // "static", the type, the name with one "[]" per level of the
  // initializer, " = " and the initializer.
  void writeStaticArray(const QRXDGenStaticArray& array) override;
  QRXDGenProgram& writeStringLiteral(const char* text) override;
  QRXDGenProgram& writeCommentText(const char* text) override;
};

// --- utilities ----------------------------------------------------------------------------

class QRX_EXPORT QRXDGenUtil {
 public:
  // In place: every character below 128 upper-cased.
  static char* strtoupper(char* text);
  // The text, or "qrxModel" when null.
  static const char* mprefix(const char* prefix);
  // In place: the first three characters upper-cased.
  static char* cvtTypeName(char* text);
  // New[] texts: prefix (or "qrxModel") and suffix, the first three
  // characters upper-cased / all upper-cased.
  static char* newTypeName(const char* prefix, const char* suffix);
  static char* cvtMacroName(char* text) { return strtoupper(text); }
  static char* newMacroName(const char* prefix, const char* suffix);
};

// When value is present and differs from name: "#ifndef name suffix",
// "#define name suffix  value suffix", "#endif"; otherwise nothing.
QRX_EXPORT void writeIfdefLink(QRXDGenProgram& program, const char* name, const char* value, const char* suffix);

#endif
