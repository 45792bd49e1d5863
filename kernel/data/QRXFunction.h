// QRXFunction<T>: the built-in functions that computed fields call by name,
// in two process-wide registries: T = double for real results, T = char*
// for text results. Each function object holds its name, its signature (the
// accepted argument types, checked when a function term binds it), its
// number of arguments (0: any) and its computation routine.
//
// A routine is called for every computation event of a computed field with
// that field's argument fields, a result, a width and a context pointer
// that belong to the field: at open it sets the width (and a text function
// makes its result buffer, a moving average its state), at a record it
// computes the result and answers its validity (non-zero valid, 0 missing),
// at close it frees what open made and nulls result and context. A text
// result points into that buffer (or, for "ref", at the argument's own
// text) and stays valid until the next event of the same field. A text
// longer than the width makes the buffer grow rather than be cut (unless a
// format's own rule cuts it or calls it missing); nothing is ever written
// past a buffer.
//
// Registration: the built-ins are declared on the first get() of their
// registry. The protected constructor registers a new function; a name that
// is taken leaves the first function in place (error 2166). The registry
// owns the functions it holds; they live until process exit. No user
// function is ever loaded or run: the look-out for a user-function program
// only notes what it found in the trace.
//
// Thread safety: both registries and the declaration flags are guarded by
// one process-wide lock (get and registration take it). Routines keep no
// state of their own; a field's result, width and context belong to the
// thread that reads that field.
#ifndef QRX_FUNCTION_H
#define QRX_FUNCTION_H

#include <cstdint>
#include <memory>

#include "QRXArray.h"
#include "QRXField.h"
#include "QRXFieldTypes.h"
#include "QRXHashTable.h"
#include "qrxexport.h"

namespace qrxregistry {
template <class T>
class Registry;
}

template <class T>
class QRX_EXPORT QRXFunction {
 public:
  // The computation routine: argument fields and their number, the event,
  // the result, the result width and the field's context pointer.
  typedef int (*Routine)(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                         T& result, int32_t& width, void*& context);

  // Declares the built-ins when that has not happened yet; the function
  // registered under exactly this name, or null.
  static QRXFunction<T>* get(const char* name);

  const char* getName() const { return mvName.get(); }
  // The exact number of arguments, 0 for any number.
  int32_t getNbOfArguments() const { return mvNbOfArguments; }
  // One entry per argument position; the function keeps it.
  QRXArray<QRXExtendedFieldType*>* getSignature() const { return mvSignature.get(); }
  // 1 when the result depends on the current record only.
  int isLocal() const { return mvLocal; }
  Routine getFunction() const { return mvFunction; }

  QRXFunction(const QRXFunction&) = delete;
  QRXFunction& operator=(const QRXFunction&) = delete;
  friend class qrxregistry::Registry<QRXFunction<T>>;  // frees the functions at exit

  // --- process-wide state (defined in the kernel's start-up order) --------
  // Name to index; the function of index i is cvExtend[i].
  static QRXHashTable* cvHashTable;
  static QRXArray<QRXFunction<T>*>* cvExtend;
  // Made when they do not exist yet (also after their clean-up at exit).
  static QRXHashTable* createHashTable();
  static QRXArray<QRXFunction<T>*>* createExtend();

  // Frees the registry and its functions at process exit.
  class QRX_EXPORT RegistryCleanup {
   public:
    RegistryCleanup() {}
    ~RegistryCleanup();
    RegistryCleanup(const RegistryCleanup&) = delete;
    RegistryCleanup& operator=(const RegistryCleanup&) = delete;
  };
  static RegistryCleanup cvCleanup;

 protected:
  // Registers the function; the object takes over the signature (its
  // trailing null entries are dropped), also when it throws. status 0, or -2
  // with error 2167 (no name), 2164 (negative count), 2165 (no signature) or
  // 2166 (name taken); an object that is not registered belongs to its
  // creator.
  QRXFunction(short& status, const char* name, Routine function,
              QRXArray<QRXExtendedFieldType*>* signature, int32_t nbOfArguments, int local);
  virtual ~QRXFunction();

  // Registers the built-ins of this registry, then, once per process, looks
  // out for user functions. Requires: the registry lock is held.
  static void functionDeclarations();
  static int cvFunctionsDeclared;

 private:
  std::unique_ptr<char[]> mvName;
  QRXOwnedSignature mvSignature;
  int32_t mvNbOfArguments;
  int mvLocal;
  Routine mvFunction;
};

template <>
QRXHashTable* QRXFunction<double>::cvHashTable;
template <>
QRXArray<QRXFunction<double>*>* QRXFunction<double>::cvExtend;
template <>
QRXFunction<double>::RegistryCleanup QRXFunction<double>::cvCleanup;
template <>
int QRXFunction<double>::cvFunctionsDeclared;
template <>
QRXHashTable* QRXFunction<char*>::cvHashTable;
template <>
QRXArray<QRXFunction<char*>*>* QRXFunction<char*>::cvExtend;
template <>
QRXFunction<char*>::RegistryCleanup QRXFunction<char*>::cvCleanup;
template <>
int QRXFunction<char*>::cvFunctionsDeclared;

// --- small free functions -----------------------------------------------------

// The nearest whole number, halves toward zero: 2.5 gives 2, -2.5 gives -2.
QRX_EXPORT double nearest(double x);
// Change the text in place, byte by byte, up to its terminating NUL; null is
// left alone.
QRX_EXPORT void qrxStrToUpper(char* text);
QRX_EXPORT void qrxStrToLower(char* text);

// The look-out for user-defined functions. Loading functions from a program
// or an object file is not available: nothing is ever run or loaded.
// Looks for "UserFunc.exe" in $QRX_BIN_DIR. 1 in every case (no function
// was added); a program that is found is only noted in the trace.
QRX_EXPORT short qrxUserDefinedFunctionDeclarations();
// Refuses to load from the program: -2 with error 2207 (program, arguments,
// "-1", ""), or 2206 without a program.
QRX_EXPORT short qrxUserDefinedFunctionDeclarationsExe(const char* program, const char* arguments);
// Refuses to load from the object file: -2 with error 2205 without a file,
// else the file utilities' error when no temporary file can be made.
QRX_EXPORT short qrxUserDefinedFunctionDeclarationsObj(const char* file, const char* arguments);
// qrxUserDefinedFunctionDeclarations unless the look-out already ran in
// this process.
QRX_EXPORT void qrxLookForUserFunctions();

// --- the routines of the built-ins ------------------------------------------------
// Every routine has one of these two types (the Routine of the registry).
typedef int QRXRealRoutine(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                           double& result, int32_t& width, void*& context);
typedef int QRXTextRoutine(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                           char*& result, int32_t& width, void*& context);

QRX_EXPORT QRXRealRoutine qrxCompFieldRef;
QRX_EXPORT QRXRealRoutine qrxCompFieldABS;
QRX_EXPORT QRXRealRoutine qrxCompFieldROUND;
QRX_EXPORT QRXRealRoutine qrxCompFieldSQRT;
QRX_EXPORT QRXRealRoutine qrxCompFieldLOG;
QRX_EXPORT QRXRealRoutine qrxCompFieldLOG10;
QRX_EXPORT QRXRealRoutine qrxCompFieldEXP;
QRX_EXPORT QRXRealRoutine qrxCompFieldSIN;
QRX_EXPORT QRXRealRoutine qrxCompFieldCOS;
QRX_EXPORT QRXRealRoutine qrxCompFieldTAN;
QRX_EXPORT QRXRealRoutine qrxCompFieldEQ;
QRX_EXPORT QRXRealRoutine qrxCompFieldNEQ;
QRX_EXPORT QRXRealRoutine qrxCompFieldLEQ;
QRX_EXPORT QRXRealRoutine qrxCompFieldLT;
QRX_EXPORT QRXRealRoutine qrxCompFieldSUB;
QRX_EXPORT QRXRealRoutine qrxCompFieldDIV;
QRX_EXPORT QRXRealRoutine qrxCompFieldPERCENT;
QRX_EXPORT QRXRealRoutine qrxCompFieldMIN;
QRX_EXPORT QRXRealRoutine qrxCompFieldMAX;
QRX_EXPORT QRXRealRoutine qrxCompFieldSUM;
QRX_EXPORT QRXRealRoutine qrxCompFieldAVG;
QRX_EXPORT QRXRealRoutine qrxCompFieldPRODUCT;
QRX_EXPORT QRXRealRoutine qrxCompFieldIFr;
QRX_EXPORT QRXRealRoutine qrxCompFieldIFVALIDr;
QRX_EXPORT QRXRealRoutine qrxCompFieldMOVINGAVERAGE;
QRX_EXPORT QRXRealRoutine qrxCompFieldSTRINGTOREAL;
QRX_EXPORT QRXRealRoutine qrxCompFieldSTREQUAL;

QRX_EXPORT QRXTextRoutine qrxCompFieldRef;
QRX_EXPORT QRXTextRoutine qrxCompFieldTOUPPER;
QRX_EXPORT QRXTextRoutine qrxCompFieldTOLOWER;
QRX_EXPORT QRXTextRoutine qrxCompFieldREALTOSTRING;
QRX_EXPORT QRXTextRoutine qrxCompFieldIFs;
QRX_EXPORT QRXTextRoutine qrxCompFieldIFVALIDs;
QRX_EXPORT QRXTextRoutine qrxCompFieldCONCAT;
QRX_EXPORT QRXTextRoutine qrxCompFieldSUBSTRING;

#endif
