// Model skeletons: the frame of a stand-alone scoring program for one
// classification or value-prediction model, written over a source-code
// writer (QRXDGenProgram.h): a header comment, global definitions, the
// input structure or class, the apply function's declaration and head, the
// functions that set and reset input values and, in C, a sample main.
// QRXDGenModel holds what both languages share; QRXDGenCModel writes C over
// a QRXDGenCProgram, QRXDGenCppModel C++ over a QRXDGenCppProgram. The
// caller writes the apply function's body through the writer.
//
// Calling order: setName; setInputFields (or addInputField per field);
// setModelType; beginCode; in C optionally writeApplyFuncDecl;
// writeApplyFuncBegin; the body, closed by the writer's writeFuncEnd;
// endCode.
//
// The header's time comes from the model's clock (the local time in the C
// library's fixed form unless setClock gave another), so that tests can
// fix it.
//
// Ownership: the writer is the caller's and must outlive the model.
// Thread safety: one thread.
#ifndef QRX_D_GEN_MODEL_H
#define QRX_D_GEN_MODEL_H

#include <cstdint>
#include <string>

#include "QRXDGenProgram.h"
#include "qrxexport.h"

class QRX_EXPORT QRXDGenModel {
 public:
  // The time text of the header, ending with a line end.
  using Clock = std::string (*)();

  // The three prefixes, each made on first use and kept.
  class QRX_EXPORT ModelId {
   public:
    ModelId() = default;
    ~ModelId();
    ModelId(const ModelId&) = delete;
    ModelId& operator=(const ModelId&) = delete;
    // "qrxModel"; with the first three characters upper-cased; all
    // upper-cased.
    const char* forNames();
    const char* forTypes();
    const char* forMacros();

   private:
    char* mvNames = nullptr;
    char* mvTypes = nullptr;
    char* mvMacros = nullptr;
  };

  // The identifier of a prefix (or "qrxModel") and a suffix, the prefix as
  // its qualifier; the named type of the types prefix and a suffix.
  class QRX_EXPORT _Ident : public QRXDGenIdent {
   public:
    _Ident(QRXDGenModel& model, const char* suffix) : QRXDGenIdent(model.mvId.forNames(), suffix) {}
    _Ident(const char* prefix, const char* suffix) : QRXDGenIdent(QRXDGenUtil::mprefix(prefix), suffix) {}
  };
  class QRX_EXPORT _TypeIdent : public QRXDGenTypeIdent {
   public:
    _TypeIdent(QRXDGenModel& model, const char* suffix);
    _TypeIdent(const char* prefix, const char* suffix);
  };

  explicit QRXDGenModel(QRXDGenProgram& writer) : mvWriter(writer) {}
  virtual ~QRXDGenModel();
  QRXDGenModel(const QRXDGenModel&) = delete;
  QRXDGenModel& operator=(const QRXDGenModel&) = delete;

  virtual void setModelType(int type) = 0;
  // The declarations, the begin-code mark and, with the flag, the set and
  // reset functions.
  virtual void beginCode(int withSetFunctions) = 0;
  virtual void writeExampleMain() = 0;
  virtual void writeApplyFuncBegin() = 0;
  virtual void endCode() = 0;

  void setName(const char* name);
  // Accepted; the prefixes stay the defaults.
  void setModelId(const char*) {}
  // Copies the list and writes the header unless it was written.
  void setInputFields(const QRXDGenArgList& fields);
  void addInputField(const QRXDGenVariable& field) { mvFields.add(field); }
  void addInputField(const QRXDGenTypeIdent& type, const QRXDGenIdent& ident) { mvFields.add(type, ident); }
  void setClock(Clock clock) { mvClock = clock; }

  int getModelType() const { return mvType; }
  const QRXDGenArgList& getInputFields() const { return mvFields; }
  // Created by beginCode: pf (the input) and res (the result), both by
  // pointer.
  const QRXDGenVariable& inputParameter() const { return mvInput; }
  const QRXDGenVariable& resultParameter() const { return mvResult; }
  QRXDGenProgram& writer() { return mvWriter; }

  // The current local time as the C library's ctime writes it.
  static std::string localTime();

 protected:
  // The header comment and the global definitions, once.
  void start();
  // 1 for the classification types (1 and 3), 0 for value prediction.
  int isClassification() const { return mvType == 1 || mvType == 3; }
  int isValuePrediction() const { return mvType == 4 || mvType == 5; }
  const char* resultStructName() const {
    return isClassification() ? "QRXModelPredictedClass" : "QRXModelPredictedValue";
  }
  // The missing value of a field's type; "" for any other type.
  static const char* missingValue(const QRXDGenTypeIdent& type);

  ModelId mvId;
  QRXDGenProgram& mvWriter;
  char* mvName = nullptr;
  int mvType = 0;
  QRXDGenArgList mvFields;
  int mvStarted = 0;
  QRXDGenVariable mvInput;
  QRXDGenVariable mvResult;
  Clock mvClock = &QRXDGenModel::localTime;
};

class QRX_EXPORT QRXDGenCModel : public QRXDGenModel {
 public:
  explicit QRXDGenCModel(QRXDGenCProgram& writer) : QRXDGenModel(writer) {}
  void setModelType(int type) override { mvType = type; }
  void beginCode(int withSetFunctions) override;
  // The result structure and the apply function's declaration (types 1, 3,
  // 4 and 5; nothing for others).
  void writeApplyFuncDecl();
  void writeExampleMain() override;
  void writeApplyFuncBegin() override;
  void endCode() override;

 private:
  void writeSetFunction(const char* name, int type, const char* valueType, int definition);
  void writeFieldTable();
  void writeResetFunction();
  QRXDGenIdent applyName();
};

class QRX_EXPORT QRXDGenCppModel : public QRXDGenModel {
 public:
  explicit QRXDGenCppModel(QRXDGenCppProgram& writer) : QRXDGenModel(writer) {}
  // Type 3 writes the classifier base class at once.
  void setModelType(int type) override;
  void beginCode(int withSetFunctions) override;
  // Writes nothing: the C++ frame has no sample program.
  void writeExampleMain() override {}
  // int T::classify(), for every type: the class declares classify.
  void writeApplyFuncBegin() override;
  void endCode() override;
};

#endif
