// The registries of built-in functions, the built-ins themselves, nearest
// and the look-out for user functions.
#include "QRXFunction.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "QRXEnvironment.h"
#include "QRXField.h"
#include "QRXFunctionInternal.h"
#include "QRXMsg.h"
#include "QRXNamedRegistry.h"
#include "QRXMutex.h"
#include "QRXNumberText.h"
#include "QRXSASFormat.h"
#include "QRXTrace.h"
#include "QRXUFile.h"

namespace {

// Message numbers of the registries and the user-function look-out.
constexpr int32_t kMsgNegativeCount = 2164;
constexpr int32_t kMsgNoSignature = 2165;
constexpr int32_t kMsgNameTaken = 2166;
constexpr int32_t kMsgNoName = 2167;
constexpr int32_t kMsgNoObjectFile = 2205;
constexpr int32_t kMsgNoProgram = 2206;
constexpr int32_t kMsgUserProgram = 2207;

constexpr const char* kBinDirVar = "QRX_BIN_DIR";
constexpr const char* kUserProgram = "UserFunc.exe";
constexpr const char* kTempPrefix = "qrx";

// The registry lock, for both result types, lasting: the registries' exit
// action takes it, and an exit action of another library may still look a
// function up.
struct FunctionRegistryLock {};
QRXMutexResource& registryResource() { return qrxLastingMutexResource<FunctionRegistryLock>(); }

// Whether the look-out for user functions ran in this process; guarded by
// the registry lock.
int gUserFunctionsLookedFor = 0;

// Callers ask this before they build a trace text, so that a switched-off trace costs no string
// work. Both the level and the component must be on.
bool traceBasic() {
  QRXTrace& t = QRXTrace::getInstance();
  return t.getTraceLevel() >= QRXTRC_BASIC && t.isComponentActive(QRX_DACC);
}

void traceBasicLine(const std::string& line) {
  QRXTrace::getInstance().trace(line.c_str(), QRX_DACC, QRXTRC_BASIC);
}

// The copy includes the terminating zero (n + 1 bytes) and comes from new[]; the caller owns it.
// text must not be null, since its length is taken first.
char* copyText(const char* text) {
  const size_t n = std::strlen(text);
  char* copy = new char[n + 1];
  std::memcpy(copy, text, n + 1);
  return copy;
}

using qrxfunc::arg;
using qrxfunc::argWidth;
using qrxfunc::decimalDigits;
using qrxfunc::realArg;
using qrxfunc::textArg;
using qrxfunc::textEvent;

// The conditional functions pass from = 1, because the text or number they test never becomes the
// result and must not widen it. Without arguments from that index on, the width is 0.
int32_t largestWidth(QRXField** fields, int32_t nbFields, int32_t from = 0) {
  int32_t w = 0;
  for (int32_t i = from; i < nbFields; ++i) {
    const int32_t wi = argWidth(fields, nbFields, i);
    if (wi > w) w = wi;
  }
  return w;
}
// --- shapes shared by many real built-ins --------------------------------------

// A function of one real: the width at open, the value at a record;
// missing when the argument is missing or f declines (returns false).
template <class F>
int unaryReal(QRXField** fields, int32_t nbFields, QRX_ComputationState state, double& result,
              int32_t& width, int32_t openWidth, F f) {
  // Open only announces the width; the arguments are read at a record alone. Other events return 1
  // and leave result as it was, so the value of the last record stays.
  if (state == QRX_CS_OPEN) {
    width = openWidth;
    return 1;
  }
  if (state != QRX_CS_RECORD_READ) return 1;
  double v = 0.0;
  if (!realArg(fields, nbFields, 0, v)) {
    result = 0.0;
    return 0;
  }
  if (!f(v, result)) {
    // f has result by reference and may have written to it before declining, so it is put back to
    // 0 here; a missing value then reads as 0 for whoever ignores the validity.
    result = 0.0;
    return 0;
  }
  return 1;
}

// A function of one real defined for every value.
template <class F>
int mappedReal(QRXField** fields, int32_t nbFields, QRX_ComputationState state, double& result,
               int32_t& width, int32_t openWidth, F f) {
  return unaryReal(fields, nbFields, state, result, width, openWidth, [&](double v, double& r) {
    r = f(v);
    return true;
  });
}

// A function of two reals; 0 and missing when either is missing or f
// declines.
template <class F>
int binaryReal(QRXField** fields, int32_t nbFields, QRX_ComputationState state, double& result,
               int32_t& width, int32_t openWidth, F f) {
  if (state == QRX_CS_OPEN) {
    width = openWidth;
    return 1;
  }
  if (state != QRX_CS_RECORD_READ) return 1;
  double a = 0.0;
  double b = 0.0;
  // The chain stops at the first missing argument, so f is called only when a and b both hold
  // present values.
  if (!realArg(fields, nbFields, 0, a) || !realArg(fields, nbFields, 1, b) || !f(a, b, result)) {
    result = 0.0;
    return 0;
  }
  return 1;
}

// "min" and "max": the first present value that no later one beats.
template <class Better>
int extremeReal(QRXField** fields, int32_t nbFields, QRX_ComputationState state, double& result,
                int32_t& width, Better better) {
  if (state == QRX_CS_OPEN) {
    width = largestWidth(fields, nbFields);
    return 1;
  }
  if (state != QRX_CS_RECORD_READ) return 1;
  int found = 0;
  result = 0.0;
  for (int32_t i = 0; i < nbFields; ++i) {
    double v = 0.0;
    if (!realArg(fields, nbFields, i, v)) continue;
    // The first present value is taken whatever it is, which is why no start value such as 0 can
    // win by mistake: for the maximum of -5 and -3, -5 is taken first and -3 beats it. The
    // comparisons passed in are strict, so the earlier of two equal values stays.
    if (!found || better(v, result)) result = v;
    found = 1;
  }
  return found;
}

// "equal" and its kin: 1 or 0, valid only when both values are present.
template <class C>
int compareReal(QRXField** fields, int32_t nbFields, QRX_ComputationState state, double& result,
                int32_t& width, C holds) {
  // A missing operand makes the answer missing rather than 0, so a false comparison and an unknown
  // one can be told apart by the return value only.
  return binaryReal(fields, nbFields, state, result, width, 3, [&](double a, double b, double& r) {
    r = holds(a, b) ? 1.0 : 0.0;
    return true;
  });
}

// --- moving average ---------------------------------------------------------------

struct MovingAverage {
  // Kept up to date at each step instead of being added up anew, so that an average costs the same
  // for any window length. It must equal the total of the values in window after each step and
  // each undo.
  double sum = 0.0;
  // The value that the last compute step pushed out of its slot, 0.0 when the slot was new. It is
  // the one piece of history kept, and therefore an undo reaches back a single step.
  double lastRemoved = 0.0;
  // Used as a ring: it grows to at most length slots, after which the oldest value is overwritten.
  QRXArray<double> window{0.0, 0};
  int32_t length = 10;
  // The slot written last. It starts at -1 so that the first compute step moves on to slot 0.
  int32_t position = -1;
  // Whether the last compute step added a slot to the window (an undo then
  // takes the slot away again rather than putting a value back).
  int grew = 0;
  // Only the last compute step can be taken back, and only once.
  int undoable = 0;
  // Forgets the values but keeps length, which is read at open only; a rewind thus goes on with
  // the same window length.
  void restart() {
    sum = 0.0;
    lastRemoved = 0.0;
    window.removeAll();
    position = -1;
    grew = 0;
    undoable = 0;
  }
  // Divides by the values held so far, not by length, so the first records give the average of a
  // shorter window: after 4 and 8 in a window of 10 the answer is 6. The test keeps an empty
  // window from dividing by zero.
  double average() const { return window.size() > 0 ? sum / window.size() : 0.0; }
};

// --- text shapes -------------------------------------------------------------------

// A copy of the argument's text changed in place by f.
template <class F>
int changedText(QRXField** fields, int32_t nbFields, QRX_ComputationState state, char*& result,
                int32_t& width, void*& context, F f) {
  if (textEvent(state, result, width, context, argWidth(fields, nbFields, 0))) return 1;
  qrxfunc::TextResult& r = qrxfunc::TextResult::of(context);
  const char* s = nullptr;
  if (!textArg(fields, nbFields, 0, s)) {
    result = r.clear();
    return 0;
  }
  // The change is made on the copy held in context, never on the argument field's own text. f gets
  // only the pointer, so it must not make the text longer.
  result = r.assign(s);
  f(result);
  return 1;
}

// A copy of the 2nd argument's text when choose says so, else of the 3rd,
// with that argument's validity.
template <class Choose>
int chosenText(QRXField** fields, int32_t nbFields, QRX_ComputationState state, char*& result,
               int32_t& width, void*& context, Choose choose) {
  if (textEvent(state, result, width, context, largestWidth(fields, nbFields, 1))) return 1;
  qrxfunc::TextResult& r = qrxfunc::TextResult::of(context);
  // Cleared before anything can fail, so that each early return below leaves an empty text and not
  // the one of the previous record.
  result = r.clear();
  int second = 0;
  if (!choose(second)) return 0;
  const char* s = nullptr;
  if (!textArg(fields, nbFields, second ? 1 : 2, s)) return 0;
  result = r.assign(s);
  return 1;
}

// --- the tables of the built-ins -------------------------------------------------------

// Argument kinds of a signature: 'r' real, 's' text, 'e' either.
template <class T>
struct Declaration {
  const char* name;
  // The type of the routine also selects between overloads: qrxCompFieldRef stands in both tables,
  // and this member's type decides whether the real or the text version is meant.
  typename QRXFunction<T>::Routine routine;
  int32_t nbOfArguments;  // 0: any number, each of the last kind
  // One letter per argument when the count is fixed. Nothing derives nbOfArguments from it, so the
  // two must be changed together.
  const char* kinds;
  // Handed on to the function object. The one entry with 0 is movingAverage, whose result depends
  // on earlier records and not just on the current one.
  int local;
};

// Turns the letters into a list in argument order: "srr" becomes string, numeric, numeric. A
// letter other than 'r' or 's' counts as "either", so a mistyped letter in a table raises no error
// here.
QRXOwnedSignature signatureOf(const char* kinds) {
  QRXOwnedSignature s(new QRXArray<QRXExtendedFieldType*>(nullptr, 3));
  for (const char* k = kinds; *k != '\0'; ++k) {
    const QRX_FieldDataType type =
        *k == 'r' ? QRX_FDT_NUMERIC : (*k == 's' ? QRX_FDT_STRING : QRX_FDT_OTHER);
    // The entry is given up only after the list has taken it; if adding throws, it is still freed
    // here.
    std::unique_ptr<QRXExtendedFieldType> entry(new QRXExtendedFieldType(QRX_CARD_SINGLE, type));
    s->addAsLast(entry.get());
    entry.release();
  }
  return s;
}

// Within a table a name may stand once, since a second entry would find it registered and be
// skipped. The text functions have a registry of their own, which is why "ref" can be in both
// tables.
const Declaration<double> kRealFunctions[] = {
    {"ref", qrxCompFieldRef, 1, "r", 1},
    {"abs", qrxCompFieldABS, 1, "r", 1},
    {"round", qrxCompFieldROUND, 1, "r", 1},
    {"sqrt", qrxCompFieldSQRT, 1, "r", 1},
    {"log", qrxCompFieldLOG, 1, "r", 1},
    {"log10", qrxCompFieldLOG10, 1, "r", 1},
    {"exp", qrxCompFieldEXP, 1, "r", 1},
    {"sin", qrxCompFieldSIN, 1, "r", 1},
    {"cos", qrxCompFieldCOS, 1, "r", 1},
    {"tan", qrxCompFieldTAN, 1, "r", 1},
    {"equal", qrxCompFieldEQ, 2, "rr", 1},
    {"notEqual", qrxCompFieldNEQ, 2, "rr", 1},
    {"lessOrEqual", qrxCompFieldLEQ, 2, "rr", 1},
    {"lessThan", qrxCompFieldLT, 2, "rr", 1},
    {"subtract", qrxCompFieldSUB, 2, "rr", 1},
    {"divide", qrxCompFieldDIV, 2, "rr", 1},
    {"percent", qrxCompFieldPERCENT, 2, "rr", 1},
    {"min", qrxCompFieldMIN, 0, "r", 1},
    {"max", qrxCompFieldMAX, 0, "r", 1},
    {"sum", qrxCompFieldSUM, 0, "r", 1},
    {"average", qrxCompFieldAVG, 0, "r", 1},
    {"product", qrxCompFieldPRODUCT, 0, "r", 1},
    {"ifr", qrxCompFieldIFr, 3, "rrr", 1},
    {"ifrValid", qrxCompFieldIFVALIDr, 3, "err", 1},
    {"movingAverage", qrxCompFieldMOVINGAVERAGE, 2, "rr", 0},
    {"stringToReal", qrxCompFieldSTRINGTOREAL, 1, "s", 1},
    {"stringEqual", qrxCompFieldSTREQUAL, 2, "ss", 1},
};

const Declaration<char*> kTextFunctions[] = {
    {"ref", qrxCompFieldRef, 1, "s", 1},
    {"stringToUpper", qrxCompFieldTOUPPER, 1, "s", 1},
    {"stringToLower", qrxCompFieldTOLOWER, 1, "s", 1},
    {"realToString", qrxCompFieldREALTOSTRING, 1, "r", 1},
    {"SAS-EM-String-Normalize", sasStringNormalize, 2, "rs", 1},
    {"SAS-FORMAT-$CHARw", sasStringFormatCharW, 2, "rs", 1},
    {"SAS-FORMAT-DATEp", sasStringFormatDateP, 2, "se", 1},
    {"SAS-FORMAT-TIMEp", sasStringFormatTimeP, 2, "se", 1},
    {"SAS-FORMAT-DATETIMEp", sasStringFormatDateTimeP, 2, "se", 1},
    {"SAS-FORMAT-DOWNAMEw", sasStringFormatDowNameW, 2, "re", 1},
    {"SAS-FORMAT-MONNAMEw", sasStringFormatMonNameW, 2, "re", 1},
    {"SAS-FORMAT-MONYYw", sasStringFormatMonYYW, 2, "re", 1},
    {"SAS-FORMAT-QTR", sasStringFormatQtr, 1, "e", 1},
    {"SAS-FORMAT-WEEKDAY", sasStringFormatWeekday, 1, "e", 1},
    {"SAS-FORMAT-YEARp", sasStringFormatYearP, 2, "se", 1},
    {"SAS-FORMAT-MONTHp", sasStringFormatMonthP, 2, "se", 1},
    {"SAS-FORMAT-HOURp", sasStringFormatHourP, 2, "se", 1},
    {"SAS-FORMAT-YYQp", sasStringFormatYYQP, 2, "se", 1},
    {"SAS-FORMAT-BESTw", sasStringFormatBestW, 2, "re", 1},
    {"SAS-FORMAT-WD", sasStringFormatWD, 3, "rre", 1},
    {"ifs", qrxCompFieldIFs, 3, "rss", 1},
    {"ifsValid", qrxCompFieldIFVALIDs, 3, "ess", 1},
    {"concat", qrxCompFieldCONCAT, 0, "s", 1},
    {"subString", qrxCompFieldSUBSTRING, 3, "srr", 1},
};

// Lets the shared registration code walk the right table for its result type. Another result type
// would need a specialization here, its own flag cvFunctionsDeclared and an explicit instantiation
// below.
template <class T>
struct Builtins;
template <>
struct Builtins<double> {
  static const Declaration<double>* begin() { return std::begin(kRealFunctions); }
  static const Declaration<double>* end() { return std::end(kRealFunctions); }
};
template <>
struct Builtins<char*> {
  static const Declaration<char*>* begin() { return std::begin(kTextFunctions); }
  static const Declaration<char*>* end() { return std::end(kTextFunctions); }
};

}  // namespace

// --- registries ------------------------------------------------------------------------

template <>
int QRXFunction<double>::cvFunctionsDeclared = 0;
template <>
int QRXFunction<char*>::cvFunctionsDeclared = 0;

namespace {

// Made anew for each use over the static members of the class, so it holds no entries itself. It
// takes no lock: the caller must hold the registry lock for as long as it works with the result.
template <class T>
qrxregistry::Registry<QRXFunction<T>> functionRegistry() {
  return qrxregistry::Registry<QRXFunction<T>>(QRXFunction<T>::cvHashTable, QRXFunction<T>::cvExtend,
                                                100);
}

}  // namespace

template <class T>
QRXHashTable* QRXFunction<T>::createHashTable() {
  QRXMutex lock(registryResource());
  return functionRegistry<T>().names();
}

template <class T>
QRXArray<QRXFunction<T>*>* QRXFunction<T>::createExtend() {
  QRXMutex lock(registryResource());
  return functionRegistry<T>().entries();
}

// The object takes over signature. It registers itself as the last step, so after a nonzero status
// it is not in the registry and the creator has to delete it, as functionDeclarations does. The
// name is checked first because the later messages quote it.
template <class T>
QRXFunction<T>::QRXFunction(short& status, const char* name, Routine function,
                            QRXArray<QRXExtendedFieldType*>* signature, int32_t nbOfArguments,
                            int local)
    : mvSignature(signature), mvNbOfArguments(nbOfArguments), mvLocal(local), mvFunction(function) {
  if (name == nullptr || *name == '\0') {
    status = QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, kMsgNoName);
    return;
  }
  if (nbOfArguments < 0) {
    status = QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, kMsgNegativeCount, name);
    return;
  }
  if (signature == nullptr) {
    status = QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, kMsgNoSignature, name);
    return;
  }
  // Removing the last entry also drops the null entries before it.
  if (signature->size() > 0 && signature->back() == nullptr)
    signature->removeAtPosition(signature->size() - 1);
  // The registry is given this copy and not the caller's pointer, so the name has to be in place
  // before the object is added.
  mvName.reset(copyText(name));

  // Taken a second time when the built-ins are declared, because get already holds the lock then;
  // the code relies on one thread being able to take it again.
  QRXMutex lock(registryResource());
  if (!functionRegistry<T>().add(mvName.get(), this)) {
    status = QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, kMsgNameTaken, name);
    return;
  }
  status = 0;
}

template <class T>
QRXFunction<T>::~QRXFunction() = default;

// The first call for a result type fills its registry with the built-ins. The lock is held from
// the test of the flag to the end of the search, so another thread can neither declare them twice
// nor search a half-filled registry. An unknown name gives null.
template <class T>
QRXFunction<T>* QRXFunction<T>::get(const char* name) {
  QRXMutex lock(registryResource());
  if (!cvFunctionsDeclared) functionDeclarations();
  return functionRegistry<T>().find(name);
}

// Takes no lock for the walk as a whole; get calls it with the lock held. A function registered
// under a built-in's name before the first lookup keeps that name, because the loop passes over
// names it finds.
template <class T>
void QRXFunction<T>::functionDeclarations() {
  for (const Declaration<T>* d = Builtins<T>::begin(); d != Builtins<T>::end(); ++d) {
    // Declared by a call that ran out of memory before the end.
    if (functionRegistry<T>().find(d->name) != nullptr) continue;
    QRXOwnedSignature signature = signatureOf(d->kinds);
    short status = 0;
    // The signature is let go only once the object's room is there.
    QRXFunction<T>* f = new QRXFunction<T>(status, d->name, d->routine, signature.release(),
                                           d->nbOfArguments, d->local);
    // A refused entry is dropped and the loop goes on, so one failure does not cost the remaining
    // built-ins.
    if (status != 0) delete f;
  }
  // Set only after the whole table was walked: if memory runs out on the way, the flag stays 0 and
  // the next lookup declares the rest. It is set before the look-out for user functions, so a
  // lookup made from there would not start the declarations again.
  cvFunctionsDeclared = 1;
  // This flag is shared by both result types, so the look-out runs with whichever registry is used
  // first and not again with the other.
  if (!gUserFunctionsLookedFor) {
    gUserFunctionsLookedFor = 1;
    qrxUserDefinedFunctionDeclarations();
  }
}

template <class T>
QRXFunction<T>::RegistryCleanup::~RegistryCleanup() {
  // The lock covers the emptying and the flag together. With the flag back at 0, a lookup that
  // comes later declares the built-ins again instead of searching an empty registry; the look-out
  // for user functions is not repeated, as its flag stays.
  QRXMutex lock(registryResource());
  functionRegistry<T>().clear();
  cvFunctionsDeclared = 0;
}

// The member templates are defined in this source file only, so other sources can link to them
// just for the types instantiated here. These lines must come after the definitions above.
template class QRXFunction<double>;
template class QRXFunction<char*>;

// --- free functions -----------------------------------------------------------------------

double nearest(double x) { return x < 0 ? std::floor(x + 0.5) : std::ceil(x - 0.5); }

// Works byte by byte and keeps the length, as changedText needs. The bytes are read as unsigned
// because toupper is undefined for negative values, which a plain char above 127 can have. A null
// text is left alone.
void qrxStrToUpper(char* text) {
  if (text == nullptr) return;
  for (unsigned char* p = reinterpret_cast<unsigned char*>(text); *p != '\0'; ++p)
    *p = static_cast<unsigned char>(std::toupper(*p));
}

void qrxStrToLower(char* text) {
  if (text == nullptr) return;
  for (unsigned char* p = reinterpret_cast<unsigned char*>(text); *p != '\0'; ++p)
    *p = static_cast<unsigned char>(std::tolower(*p));
}

// --- user functions -----------------------------------------------------------------------

short qrxUserDefinedFunctionDeclarations() {
  // With the variable unset, a null directory is passed on instead of an empty one. The result is
  // 1 whether or not a program was found, and neither caller in this file looks at it.
  std::string dir;
  const bool named = qrxGetEnvironment(kBinDirVar, dir);
  char* program = QRXUFile::concatPathFileName(named ? dir.c_str() : nullptr, kUserProgram);
  // A program found here is only noted: running a program named by the
  // environment is not something a library loaded by a database server may
  // do, and finding one is no failure of the caller's call.
  if (QRXUFile::exists(program) && traceBasic())
    traceBasicLine(std::string("user-function program '") + program +
                   "' found; user functions are not loaded");
  delete[] program;
  return 1;
}

// Starts nothing and reports an error in each case: 2206 for a null program, else 2207 with the
// program and its arguments. Null arguments are shown as an empty text.
short qrxUserDefinedFunctionDeclarationsExe(const char* program, const char* arguments) {
  if (program == nullptr) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, kMsgNoProgram);
  const char* args = arguments != nullptr ? arguments : "";
  if (traceBasic())
    traceBasicLine(std::string("load user-exe '") + program + "' '" + args + "'");
  return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, kMsgUserProgram, program, args, "-1", "");
}

short qrxUserDefinedFunctionDeclarationsObj(const char* file, const char* arguments) {
  (void)arguments;
  if (file == nullptr) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, kMsgNoObjectFile);
  char* temp = QRXUFile::newTempFileName(kTempPrefix);
  if (temp == nullptr)
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, QRXUError::errorId(), QRXUError::errorArg1(),
                             QRXUError::errorArg2(), QRXUError::errorArg3());
  QRXUFile::atexitRemove(temp);
  delete[] temp;
  return QRX_SEV_ERROR;
}

// Shares its flag with the first function lookup, so the look-out runs at most once whichever
// comes first. The flag is set before the call, so a nested call would return at once.
void qrxLookForUserFunctions() {
  QRXMutex lock(registryResource());
  if (gUserFunctionsLookedFor) return;
  gUserFunctionsLookedFor = 1;
  qrxUserDefinedFunctionDeclarations();
}

// --- real built-ins -------------------------------------------------------------------------

int qrxCompFieldRef(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                    double& result, int32_t& width, void*&) {
  if (state == QRX_CS_OPEN) {
    width = argWidth(fields, nbFields, 0);
    return 1;
  }
  if (state != QRX_CS_RECORD_READ) return 1;
  QRXField* f = arg(fields, nbFields, 0);
  if (f == nullptr) {
    result = 0.0;
    return 0;
  }
  // Value and validity both come straight from the field, so a missing argument stays missing.
  return f->getRealValue(result);
}

int qrxCompFieldABS(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                    double& result, int32_t& width, void*&) {
  return mappedReal(fields, nbFields, state, result, width, argWidth(fields, nbFields, 0),
                    [](double v) { return std::fabs(v); });
}

int qrxCompFieldROUND(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                      double& result, int32_t& width, void*&) {
  // Halves go toward zero, unlike std::round: 2.5 gives ceil(2.0) = 2 and -2.5 gives floor(-2.0) =
  // -2, while 2.6 gives ceil(2.1) = 3.
  return mappedReal(fields, nbFields, state, result, width, argWidth(fields, nbFields, 0), nearest);
}

int qrxCompFieldSQRT(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                     double& result, int32_t& width, void*&) {
  return unaryReal(fields, nbFields, state, result, width, 10, [](double v, double& r) {
    // Zero is accepted and gives 0; a negative argument makes the result missing.
    if (v < 0) return false;
    r = std::sqrt(v);
    return true;
  });
}

int qrxCompFieldLOG(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                    double& result, int32_t& width, void*&) {
  return unaryReal(fields, nbFields, state, result, width, 10, [](double v, double& r) {
    // Written as a negation so that a NaN is declined together with zero and the negative numbers.
    if (!(v > 0)) return false;
    r = std::log(v);
    return true;
  });
}

int qrxCompFieldLOG10(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                      double& result, int32_t& width, void*&) {
  return unaryReal(fields, nbFields, state, result, width, 10, [](double v, double& r) {
    if (!(v > 0)) return false;
    r = std::log10(v);
    return true;
  });
}

int qrxCompFieldEXP(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                    double& result, int32_t& width, void*&) {
  // No argument is declined: a result too large for a double becomes infinity and still counts as
  // present.
  return mappedReal(fields, nbFields, state, result, width, 10, [](double v) { return std::exp(v); });
}

int qrxCompFieldSIN(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                    double& result, int32_t& width, void*&) {
  // The argument is in radians.
  return mappedReal(fields, nbFields, state, result, width, argWidth(fields, nbFields, 0) + 3,
                    [](double v) { return std::sin(v); });
}

int qrxCompFieldCOS(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                    double& result, int32_t& width, void*&) {
  return mappedReal(fields, nbFields, state, result, width, argWidth(fields, nbFields, 0) + 3,
                    [](double v) { return std::cos(v); });
}

int qrxCompFieldTAN(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                    double& result, int32_t& width, void*&) {
  return mappedReal(fields, nbFields, state, result, width, argWidth(fields, nbFields, 0) + 3,
                    [](double v) { return std::tan(v); });
}

int qrxCompFieldEQ(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                   double& result, int32_t& width, void*&) {
  // The doubles are compared exactly, without a tolerance: 0.1 + 0.2 against 0.3 gives 0.
  return compareReal(fields, nbFields, state, result, width, [](double a, double b) { return a == b; });
}

int qrxCompFieldNEQ(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                    double& result, int32_t& width, void*&) {
  // Not the plain opposite of "equal" where values are missing: with a missing operand both
  // functions give a missing result.
  return compareReal(fields, nbFields, state, result, width, [](double a, double b) { return a != b; });
}

int qrxCompFieldLEQ(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                    double& result, int32_t& width, void*&) {
  return compareReal(fields, nbFields, state, result, width, [](double a, double b) { return a <= b; });
}

int qrxCompFieldLT(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                   double& result, int32_t& width, void*&) {
  // The table has no "greater than"; swapping the two arguments gives it.
  return compareReal(fields, nbFields, state, result, width, [](double a, double b) { return a < b; });
}

int qrxCompFieldSUB(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                    double& result, int32_t& width, void*&) {
  return binaryReal(fields, nbFields, state, result, width, largestWidth(fields, nbFields),
                    [](double a, double b, double& r) {
                      r = a - b;
                      return true;
                    });
}

int qrxCompFieldDIV(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                    double& result, int32_t& width, void*&) {
  return binaryReal(fields, nbFields, state, result, width, largestWidth(fields, nbFields),
                    [](double a, double b, double& r) {
                      // Negative zero is caught too, as it compares equal to 0. The result is then
                      // missing, not infinite.
                      if (b == 0) return false;
                      r = a / b;
                      return true;
                    });
}

int qrxCompFieldPERCENT(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                        double& result, int32_t& width, void*&) {
  return binaryReal(fields, nbFields, state, result, width, largestWidth(fields, nbFields),
                    [](double a, double b, double& r) {
                      if (b == 0) return false;
                      // The first argument is the part and the second the whole: 1 and 4 give 25.
                      r = a / b * 100.0;
                      return true;
                    });
}

int qrxCompFieldMIN(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                    double& result, int32_t& width, void*&) {
  // Missing arguments are passed over, and the result is missing only when no argument is present.
  return extremeReal(fields, nbFields, state, result, width, [](double v, double r) { return v < r; });
}

int qrxCompFieldMAX(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                    double& result, int32_t& width, void*&) {
  return extremeReal(fields, nbFields, state, result, width, [](double v, double r) { return v > r; });
}

// One missing argument makes the sum missing, where "average" would leave it out. Without
// arguments the sum is 0 and present.
int qrxCompFieldSUM(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                    double& result, int32_t& width, void*&) {
  if (state == QRX_CS_OPEN) {
    // The digits of the count make room for the carry: 12 values of up to 99999 add up to at most
    // 1199988, which takes 7 characters, 5 for the widest value and 2 for the count.
    width = largestWidth(fields, nbFields) + decimalDigits(nbFields);
    return 1;
  }
  if (state != QRX_CS_RECORD_READ) return 1;
  double sum = 0.0;
  for (int32_t i = 0; i < nbFields; ++i) {
    double v = 0.0;
    if (!realArg(fields, nbFields, i, v)) {
      result = 0.0;
      return 0;
    }
    sum += v;
  }
  result = sum;
  return 1;
}

int qrxCompFieldAVG(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                    double& result, int32_t& width, void*&) {
  if (state == QRX_CS_OPEN) {
    width = largestWidth(fields, nbFields);
    return 1;
  }
  if (state != QRX_CS_RECORD_READ) return 1;
  double sum = 0.0;
  int32_t present = 0;
  for (int32_t i = 0; i < nbFields; ++i) {
    double v = 0.0;
    if (!realArg(fields, nbFields, i, v)) continue;
    sum += v;
    ++present;
  }
  // Divides by the number of present values, so 4, missing and 8 give 12 / 2 = 6, not 4.
  result = present > 0 ? sum / present : 0.0;
  return present > 0 ? 1 : 0;
}

int qrxCompFieldPRODUCT(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                        double& result, int32_t& width, void*&) {
  if (state == QRX_CS_OPEN) {
    int32_t w = 0;
    // A product can need as many digits as its factors together: 99 * 99 = 9801 takes 2 + 2.
    for (int32_t i = 0; i < nbFields; ++i) w += argWidth(fields, nbFields, i);
    width = w;
    return 1;
  }
  if (state != QRX_CS_RECORD_READ) return 1;
  double product = 1.0;
  for (int32_t i = 0; i < nbFields; ++i) {
    double v = 0.0;
    if (!realArg(fields, nbFields, i, v)) {
      result = 0.0;
      return 0;
    }
    product *= v;
  }
  result = product;
  return 1;
}

int qrxCompFieldIFr(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                    double& result, int32_t& width, void*&) {
  if (state == QRX_CS_OPEN) {
    width = largestWidth(fields, nbFields, 1);
    return 1;
  }
  if (state != QRX_CS_RECORD_READ) return 1;
  double condition = 0.0;
  if (!realArg(fields, nbFields, 0, condition)) {
    result = 0.0;
    return 0;
  }
  // Any nonzero condition selects the second argument, zero the third. Only the selected field is
  // read, so a missing value in the other does no harm; a missing condition was already answered
  // as missing above.
  QRXField* chosen = arg(fields, nbFields, condition != 0 ? 1 : 2);
  if (chosen == nullptr) {
    result = 0.0;
    return 0;
  }
  return chosen->getRealValue(result);
}

int qrxCompFieldIFVALIDr(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                         double& result, int32_t& width, void*&) {
  if (state == QRX_CS_OPEN) {
    width = largestWidth(fields, nbFields, 1);
    return 1;
  }
  if (state != QRX_CS_RECORD_READ) return 1;
  QRXField* test = arg(fields, nbFields, 0);
  // Only the validity of the first argument counts, not its value, so that argument may be of
  // either kind. An absent test field selects the third argument as an invalid one does.
  QRXField* chosen = arg(fields, nbFields, test != nullptr && test->isValidValue() ? 1 : 2);
  if (chosen == nullptr) {
    result = 0.0;
    return 0;
  }
  return chosen->getRealValue(result);
}

// Keeps a MovingAverage in context from open to close. Each record read puts the second argument
// into the window; a rejection of that record takes it out again, so that records refused later do
// not count. Opening again without a close reuses the object and starts with an empty window.
int qrxCompFieldMOVINGAVERAGE(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                              double& result, int32_t& width, void*& context) {
  MovingAverage* m = static_cast<MovingAverage*>(context);
  if (state == QRX_CS_OPEN) {
    if (m == nullptr) context = m = new MovingAverage;
    double length = 0.0;
    // The length is read once, at open, so the first argument must have its value by then. A
    // missing length or one below 1 leaves 10; a fraction is cut off, 2.9 to 2, and a larger
    // number is capped before the cast, which could not represent it.
    m->length = 10;
    if (realArg(fields, nbFields, 0, length) && length >= 1)
      m->length = length >= 2147483647.0 ? 2147483647 : static_cast<int32_t>(length);
    m->restart();
    width = argWidth(fields, nbFields, 1);
    return 1;
  }
  if (state == QRX_CS_CLOSE) {
    delete m;
    // Cleared so that a second close deletes null, which does nothing, and a later open makes a
    // new object.
    context = nullptr;
    return 1;
  }
  if (m == nullptr) return 1;  // an event before open
  QRXField* valueField = arg(fields, nbFields, 1);
  // Read for a rejection too, where it is subtracted from the sum: the field must still hold the
  // value it had when the record was read.
  const double v = valueField != nullptr ? valueField->getRealValue() : 0.0;
  switch (state) {
    case QRX_CS_RECORD_READ:
      // Walks the slots in a circle; for a length of 3 the positions are 0, 1, 2, 0.
      m->position = m->position + 1 >= m->length ? 0 : m->position + 1;
      // Must be determined before the value is stored, since storing it makes the window larger.
      m->grew = m->position >= m->window.size();
      // A slot not yet in the window has to read as 0.0, the value the window is constructed with,
      // because the next step subtracts it from the sum.
      m->lastRemoved = m->window[m->position];
      // With a length of 3, a window of 1, 2, 3 and a new value 7, slot 0 is replaced: the sum
      // becomes 6 - 1 + 7 = 12 and the average 4. A rejection gives 12 + 1 - 7 = 6, puts 1 back
      // and returns to the average 2.
      m->sum = m->sum - m->lastRemoved + v;
      m->window.replaceAtPosition(m->position, v);
      m->undoable = 1;
      result = m->average();
      return 1;
    case QRX_CS_RECORD_REJECTED:
      // A second rejection in a row changes nothing, because lastRemoved describes the last step
      // only.
      if (!m->undoable) return 1;
      m->undoable = 0;
      m->sum = m->sum + m->lastRemoved - v;
      // A value that filled a new slot is taken out, so that the average
      // counts only the values that are still in the window.
      if (m->grew)
        m->window.setNumberOfElements(m->position);
      else
        m->window.replaceAtPosition(m->position, m->lastRemoved);
      m->grew = 0;
      m->lastRemoved = 0.0;
      // Steps back so that the next record uses the same slot. From slot 0 it goes to length - 1,
      // from which the next step wraps to 0 again; this holds as well when the very first record
      // is rejected and the window is empty.
      m->position = m->position - 1 < 0 ? m->length - 1 : m->position - 1;
      result = m->average();
      return 1;
    case QRX_CS_REWIND:
      m->restart();
      return 1;
    default:
      return 1;
  }
}

int qrxCompFieldSTRINGTOREAL(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                             double& result, int32_t& width, void*&) {
  if (state == QRX_CS_OPEN) {
    width = 10;
    return 1;
  }
  if (state != QRX_CS_RECORD_READ) return 1;
  const char* s = nullptr;
  // Starts at 0, so a missing text and a text that is no number end the same way: 0 and missing.
  int status = 0;
  if (textArg(fields, nbFields, 0, s)) result = qrxStringToReal(s, status);
  if (!status) result = 0.0;
  return status;
}

int qrxCompFieldSTREQUAL(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                         double& result, int32_t& width, void*&) {
  if (state == QRX_CS_OPEN) {
    width = 3;
    return 1;
  }
  if (state != QRX_CS_RECORD_READ) return 1;
  const char* a = nullptr;
  const char* b = nullptr;
  if (!textArg(fields, nbFields, 0, a) || !textArg(fields, nbFields, 1, b)) {
    result = 0.0;
    return 0;
  }
  // Upper and lower case differ and trailing blanks count: "a" and "a " are not equal.
  result = std::strcmp(a, b) == 0 ? 1.0 : 0.0;
  return 1;
}

// --- text built-ins -------------------------------------------------------------------------

int qrxCompFieldRef(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                    char*& result, int32_t& width, void*&) {
  if (state == QRX_CS_OPEN) {
    width = argWidth(fields, nbFields, 0);
    result = nullptr;
    return 1;
  }
  if (state == QRX_CS_CLOSE) {
    result = nullptr;  // the text is the argument's
    return 1;
  }
  if (state != QRX_CS_RECORD_READ) return 1;
  QRXField* f = arg(fields, nbFields, 0);
  const char* s = nullptr;
  const int valid = f != nullptr ? f->getStringValue(s) : 0;
  // No copy is made: result points to the field's own text, so it must be neither changed nor
  // freed through this pointer. It is null when there is no field.
  result = const_cast<char*>(s);
  return valid;
}

int qrxCompFieldTOUPPER(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                        char*& result, int32_t& width, void*& context) {
  return changedText(fields, nbFields, state, result, width, context, qrxStrToUpper);
}

int qrxCompFieldTOLOWER(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                        char*& result, int32_t& width, void*& context) {
  return changedText(fields, nbFields, state, result, width, context, qrxStrToLower);
}

int qrxCompFieldREALTOSTRING(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                             char*& result, int32_t& width, void*& context) {
  if (textEvent(state, result, width, context, 10)) return 1;
  qrxfunc::TextResult& r = qrxfunc::TextResult::of(context);
  double v = 0.0;
  // Room for the 10 characters announced as the width and the terminating zero.
  char text[11];
  if (!realArg(fields, nbFields, 0, v)) {
    result = r.clear();
    return 0;
  }
  const int status = qrxRealToString(v, 10, 10, text);
  // text is read only after a successful conversion; otherwise it may never have been filled.
  result = r.assign(status ? text : "");
  return status;
}

int qrxCompFieldIFs(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                    char*& result, int32_t& width, void*& context) {
  return chosenText(fields, nbFields, state, result, width, context, [&](int& second) {
    double condition = 0.0;
    // Returning false makes the result missing without looking at either text.
    if (!realArg(fields, nbFields, 0, condition)) return false;
    second = condition != 0;
    return true;
  });
}

int qrxCompFieldIFVALIDs(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                         char*& result, int32_t& width, void*& context) {
  return chosenText(fields, nbFields, state, result, width, context, [&](int& second) {
    QRXField* test = arg(fields, nbFields, 0);
    second = test != nullptr && test->isValidValue();
    return true;
  });
}

int qrxCompFieldCONCAT(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                       char*& result, int32_t& width, void*& context) {
  int32_t sum = 0;
  // The widths are added up at open only; for the other events 0 is passed.
  if (state == QRX_CS_OPEN)
    for (int32_t i = 0; i < nbFields; ++i) sum += argWidth(fields, nbFields, i);
  if (textEvent(state, result, width, context, sum)) return 1;
  qrxfunc::TextResult& r = qrxfunc::TextResult::of(context);
  std::string& text = r.str();
  // The parts are joined directly in the string that context keeps, so what the previous record
  // left there must go first.
  text.clear();
  for (int32_t i = 0; i < nbFields; ++i) {
    const char* s = nullptr;
    if (!textArg(fields, nbFields, i, s)) {
      // A missing part makes the whole missing, and the parts already joined are thrown away.
      result = r.clear();
      return 0;
    }
    text.append(s);
  }
  result = r.text();
  return 1;
}

int qrxCompFieldSUBSTRING(QRXField** fields, int32_t nbFields, QRX_ComputationState state,
                          char*& result, int32_t& width, void*& context) {
  if (textEvent(state, result, width, context, argWidth(fields, nbFields, 0))) return 1;
  qrxfunc::TextResult& r = qrxfunc::TextResult::of(context);
  // The empty text is the answer of each early return below: missing when the text itself is
  // missing, but present when start or count is missing or out of range.
  result = r.clear();
  double start = 0.0;
  double count = 0.0;
  const int startGiven = realArg(fields, nbFields, 1, start);
  const int countGiven = realArg(fields, nbFields, 2, count);
  const char* s = nullptr;
  if (!textArg(fields, nbFields, 0, s)) return 0;
  if (!startGiven || !countGiven) return 1;
  start = std::trunc(start);
  count = std::trunc(count);
  // The tests are made on doubles, before any cast, so huge arguments are turned down or cut
  // instead of overflowing an integer.
  const double length = static_cast<double>(std::strlen(s));
  // Written so that a NaN fails every test and gives the empty text.
  if (!(start >= 1 && start <= length && count >= 0)) return 1;
  // Positions count from 1. For "abcdef" with start 5 and count 10, 6 - 5 + 1 = 2 characters are
  // left, so the count becomes 2 and the result is "ef".
  if (count > length - start + 1) count = length - start + 1;
  result = r.assign(s + static_cast<size_t>(start) - 1, static_cast<size_t>(count));
  return 1;
}
