/*
 * Evaluates conditions over fields, written as a disjunction of conjunctions of signed predicate
 * calls, and keeps the named predicates that these calls refer to. Reading a QRXDisjunctiveNF from
 * a stream builds its QRXLiterals; each looks up its predicate by name, keeps the function and the
 * argument fields, and has them checked against the signature. Its eval later combines the answers
 * of the literals. The built-ins are registered by the first lookup or listing of names, and one
 * lock guards the registry, which is static and so common to all conditions.
 */
#include "QRXPredicate.h"

#include <cmath>
#include <cstring>
#include <istream>
#include <string>

#include "QRXBuffer.h"
#include "QRXField.h"
#include "QRXHashTable.h"
#include "QRXMsg.h"
#include "QRXMutex.h"
#include "QRXNamedRegistry.h"
#include "QRXString.h"
#include "QRXTermText.h"

namespace {

qrxregistry::Registry<QRXPredicate> registry() {
  // The returned object is only a handle on the two static members, so temporaries made by
  // separate calls work on the same registry.
  return qrxregistry::Registry<QRXPredicate>(QRXPredicate::cvHashTable, QRXPredicate::cvExtend);
}

QRXMutexResource& registryLock() { return qrxregistry::registryLock<QRXPredicate>(); }

// --- the built-ins -------------------------------------------------------------

bool bothPresent(QRXField** f, int32_t n) {
  // The count is tested first, so f[1] is not read when fewer than two arguments come, and the
  // pointers are tested before the fields are asked.
  return n == 2 && f[0] != nullptr && f[1] != nullptr && f[0]->isValidValue() != 0 &&
         f[1]->isValidValue() != 0;
}

const char* textOf(const QRXField* field) {
  const char* text = field->getStringValue();
  return text != nullptr ? text : "";
}

// Both values as numbers; false when one is missing or NaN, which is no
// number and so neither equal to nor below anything.
bool bothNumbers(QRXField** f, int32_t n, double& x, double& y) {
  if (!bothPresent(f, n)) return false;
  x = f[0]->getRealValue();
  y = f[1]->getRealValue();
  return !std::isnan(x) && !std::isnan(y);
}

// The order of two present values (-1, 0, 1), or 2 when they have none: as
// numbers when both fields hold numbers, else as texts byte by byte (strcmp
// compares unsigned characters, and a text that begins the other is the
// smaller).
int compareValues(QRXField** f, int32_t n) {
  if (!bothPresent(f, n)) return 2;
  if (f[0]->getDataType() == QRX_FDT_NUMERIC && f[1]->getDataType() == QRX_FDT_NUMERIC) {
    double x = 0.0;
    double y = 0.0;
    if (!bothNumbers(f, n, x, y)) return 2;
    return x < y ? -1 : (y < x ? 1 : 0);
  }
  // Also taken when just one field is numeric. The choice matters: 10 and 9 give 1 as numbers, but
  // the texts "10" and "9" give -1 because '1' sorts before '9'.
  const int c = std::strcmp(textOf(f[0]), textOf(f[1]));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int predEqual(QRXField** f, int32_t n) {
  double x = 0.0;
  double y = 0.0;
  return bothNumbers(f, n, x, y) && x == y;
}
int predLessp(QRXField** f, int32_t n) {
  double x = 0.0;
  double y = 0.0;
  return bothNumbers(f, n, x, y) && x < y;
}
int predEq(QRXField** f, int32_t n) { return compareValues(f, n) == 0; }
// The exact complement of predEq, as predGt is of predLe and predGe of predLt. A pair without an
// order (compareValues gives 2, for a missing value or NaN) therefore answers 0 to =, < and <=,
// but 1 to <>, > and >=.
int predNe(QRXField** f, int32_t n) { return !predEq(f, n); }
int predLt(QRXField** f, int32_t n) { return compareValues(f, n) == -1; }
int predLe(QRXField** f, int32_t n) {
  const int c = compareValues(f, n);
  return c == -1 || c == 0;
}
int predGt(QRXField** f, int32_t n) { return !predLe(f, n); }
int predGe(QRXField** f, int32_t n) { return !predLt(f, n); }

struct BuiltIn {
  const char* name;
  QRXPredicateFunction function;
  QRX_FieldDataType type;
};

// The type goes into the signature that predicateDeclarations builds for the entry; each entry is
// registered with two arguments.
const BuiltIn kBuiltIns[] = {
    {"equal", predEqual, QRX_FDT_NUMERIC}, {"lessp", predLessp, QRX_FDT_NUMERIC},
    {"=", predEq, QRX_FDT_OTHER},          {"<>", predNe, QRX_FDT_OTHER},
    {"<", predLt, QRX_FDT_OTHER},          {"<=", predLe, QRX_FDT_OTHER},
    {">", predGt, QRX_FDT_OTHER},          {">=", predGe, QRX_FDT_OTHER},
};

}  // namespace

// --- QRXPredicate ------------------------------------------------------------------

int QRXPredicate::cvPredicatesDeclared = 0;

QRXPredicate::QRXPredicate() = default;

QRXPredicate::QRXPredicate(short& status, const char* name, QRXPredicateFunction function,
                           QRXArray<QRXExtendedFieldType*>* signature, int32_t nbOfArguments)
    : mvSignature(signature), mvNbOfArguments(nbOfArguments), mvFunction(function) {
  // Set to the error first, so that each early return reports failure; 0 is stored only after the
  // registry has accepted the name. A caller must test the status, since a rejected object is not
  // registered and has no name.
  status = QRX_SEV_ERROR;
  if (name == nullptr || name[0] == '\0' || signature == nullptr || signature->size() == 0) return;
  // Named before it is registered: the registry never holds a predicate
  // whose construction then fails.
  std::unique_ptr<char[]> copy(qrxNewStr(name));
  QRXMutex lock(registryLock());
  if (!registry().add(name, this)) return;
  mvName = std::move(copy);
  status = 0;
}

QRXPredicate::~QRXPredicate() = default;

QRXHashTable* QRXPredicate::createHashTable() { return registry().names(); }

QRXArray<QRXPredicate*>* QRXPredicate::createExtend() { return registry().entries(); }

void QRXPredicate::predicateDeclarations() {
  // get and getPredicateNames call this while they hold the same lock, and the QRXPredicate
  // constructor takes it once more for each built-in, so the lock must allow the same thread to
  // enter again.
  QRXMutex lock(registryLock());
  if (cvPredicatesDeclared != 0) return;
  for (const BuiltIn& b : kBuiltIns) {
    // Declared by a call that ran out of memory before the end.
    if (registry().find(b.name) != nullptr) continue;
    short status = 0;
    QRXPredicate* p = new QRXPredicate(status, b.name, b.function,
                                       QRXExtendedFieldType::signature(QRX_CARD_SINGLE, b.type), 2);
    // A name taken by a predicate registered before the built-ins keeps it.
    if (status < 0) delete p;
  }
  // Set last, so that a run cut short by an exception leaves 0 and the next call registers the
  // built-ins still absent.
  cvPredicatesDeclared = 1;
}

const QRXPredicate* QRXPredicate::get(const char* name) {
  if (name == nullptr) return nullptr;
  QRXMutex lock(registryLock());
  // Tested under the lock, so two threads making the first lookup together cannot both register
  // the built-ins.
  if (cvPredicatesDeclared == 0) predicateDeclarations();
  return registry().find(name);
}

QRXArray<char*>* QRXPredicate::getPredicateNames() {
  QRXMutex lock(registryLock());
  if (cvPredicatesDeclared == 0) predicateDeclarations();
  const QRXArray<QRXPredicate*>& all = *createExtend();
  QRXArray<char*>* names = new QRXArray<char*>(nullptr, all.size());
  for (int32_t i = 0; i < all.size(); ++i) {
    if (all[i] != nullptr) names->addAsLast(all[i]->mvName.get());
  }
  return names;
}

// Resetting the flag together with the registry lets a later lookup register the built-ins afresh;
// with the flag left at 1, the emptied registry would find none of them.
QRXPredicate::RegistryCleanup::~RegistryCleanup() {
  QRXMutex lock(registryLock());
  registry().clear();
  cvPredicatesDeclared = 0;
}

// --- QRXLiteral ----------------------------------------------------------------------

QRXLiteral::QRXLiteral(int positive, QRXPredicateFunction function, QRXField** arguments,
                       int32_t nbArguments)
    : mvPositive(positive != 0 ? 1 : 0),
      mvFunction(function),
      mvArguments(arguments),
      mvNbArguments(nbArguments) {}

// Reads, in this order, the sign, the predicate name, the argument count and the argument fields.
// An unknown name gives error 2066, and a negative count is refused before any argument is read.
// The final status is that of the signature check, so a literal can have its function and
// arguments set and still be reported as failed.
QRXLiteral::QRXLiteral(short& status, std::istream& in, QRXDataInput* input,
                       QRXArray<QRXField*>*& owned) {
  static const char* const kSigns[] = {"+", "-"};
  static const int32_t kPositive[] = {1, 0};
  status = QRX_SEV_ERROR;
  int32_t positive = 1;
  if (QRXBuffer::checkTokens(in, 2, kSigns, kPositive, positive, QRX_SEV_ERROR) == 0) return;
  mvPositive = positive;

  const std::string name = qrxterm::readTokenText(in);
  int32_t nbArguments = 0;
  const QRXPredicate* predicate = QRXPredicate::get(name.c_str());
  if (predicate == nullptr) {
    status = QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2066, name.c_str());
    return;
  }
  std::string countText;
  if (qrxterm::readCount(in, nbArguments, countText) == 0 || nbArguments < 0) return;

  status = qrxterm::readArgumentFields(in, input, nbArguments, owned, mvArguments);
  if (status < 0) return;
  mvNbArguments = nbArguments;
  mvFunction = predicate->getFunction();
  status = QRXExtendedFieldType::checkSignature(predicate->getName(), mvArguments, mvNbArguments,
                                                predicate->getSignature(),
                                                predicate->getNbOfArguments());
}

// Frees only the array of pointers; the fields it points to are not deleted here.
QRXLiteral::~QRXLiteral() { delete[] mvArguments; }

// --- QRXDisjunctiveNF ----------------------------------------------------------------

QRXDisjunctiveNF::QRXDisjunctiveNF(short& status, int32_t nbConjunctions, std::istream& in,
                                   QRXDataInput* input, QRXArray<QRXField*>*& owned) {
  status = 0;
  for (int32_t c = 0; c < nbConjunctions; ++c) {
    if (QRXBuffer::checkToken(in, "conjunctions", QRX_SEV_ERROR) == 0) {
      status = QRX_SEV_ERROR;
      break;
    }
    int32_t nbLiterals = 0;
    std::string countText;
    if (qrxterm::readCount(in, nbLiterals, countText) == 0 || nbLiterals < 0) {
      status = QRX_SEV_ERROR;
      break;
    }
    mvConjunctions.emplace_back();
    for (int32_t l = 0; l < nbLiterals && status >= 0; ++l) {
      std::unique_ptr<QRXLiteral> literal(new QRXLiteral(status, in, input, owned));
      if (status >= 0) mvConjunctions.back().push_back(std::move(literal));
    }
    if (status < 0) break;
  }
  // One bad conjunction discards those already read. As eval answers 1 without conjunctions, the
  // caller must check the status before using the object.
  if (status < 0) mvConjunctions.clear();
}

QRXDisjunctiveNF::~QRXDisjunctiveNF() = default;

// Stops at the first conjunction that holds, and within one at the first literal that fails. For
// (A and B) or C with A 1, B 0 and C 1, the first conjunction fails at B and C makes the result 1.
// No conjunctions at all, or one without literals, also gives 1.
int QRXDisjunctiveNF::eval() const {
  if (mvConjunctions.empty()) return 1;
  for (const auto& conjunction : mvConjunctions) {
    bool holds = true;
    for (const auto& literal : conjunction) {
      if (literal->eval() == 0) {
        holds = false;
        break;
      }
    }
    if (holds) return 1;
  }
  return 0;
}
