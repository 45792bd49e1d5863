// Named predicates, literals and conditions in disjunctive normal form: the
// tests of record filters and the guards of rules terms.
//
// QRXPredicate is one named test over argument fields. Predicates live in a
// process-wide registry by name; the eight comparison built-ins ("equal",
// "lessp", "=", "<>", "<", "<=", ">", ">=") are registered on first use. A
// predicate is bound once, when a literal is read: evaluation calls its
// function directly.
//
// QRXLiteral applies a predicate's function, possibly negated, to argument
// fields. QRXDisjunctiveNF is an OR of ANDs of literals; a conjunction
// without literals holds, and so does a condition without conjunctions.
//
// Ownership: the registry owns the predicates registered in it (freed at
// process exit); a predicate owns its name and signature. A literal owns its
// argument array, not the fields in it; a condition owns its literals.
// Constants made from argument lines go to the owned-field list the reader
// is handed.
//
// Thread safety: the registry is guarded by one process-wide lock. Literals
// and conditions are used by the thread that reads their record source.
#ifndef QRX_PREDICATE_H
#define QRX_PREDICATE_H

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

#include "QRXArray.h"
#include "QRXField.h"
#include "qrxexport.h"

class QRXDataInput;
class QRXHashTable;

// Non-zero when the predicate holds for the argument fields.
typedef int (*QRXPredicateFunction)(QRXField** fields, int32_t nbFields);

class QRX_EXPORT QRXPredicate {
 public:
  // An unregistered predicate without name, function or signature.
  QRXPredicate();
  // Registers the predicate and takes over the signature (also when the
  // registration fails or throws). status 0, or -2 without a message when the name is
  // missing or empty, the signature missing or empty, or the name taken (the
  // first predicate stays).
  // Requires: a predicate that registers is made with new and never deleted;
  // the registry frees it at process exit.
  QRXPredicate(short& status, const char* name, QRXPredicateFunction function,
               QRXArray<QRXExtendedFieldType*>* signature, int32_t nbOfArguments);
  // Copying would share the owned name and signature.
  QRXPredicate(const QRXPredicate&) = delete;
  QRXPredicate& operator=(const QRXPredicate&) = delete;
  ~QRXPredicate();

  // Declares the built-ins when needed; the predicate registered under
  // exactly this name, or null.
  static const QRXPredicate* get(const char* name);
  // Declares the built-ins when needed; a new array of the names of all
  // registered predicates in registration order. The caller deletes the
  // array only; the texts stay the predicates'.
  static QRXArray<char*>* getPredicateNames();
  // Registers the eight built-ins once (those a call that ran out of memory
  // left out, at the next call).
  static void predicateDeclarations();

  const char* getName() const { return mvName.get(); }
  QRXPredicateFunction getFunction() const { return mvFunction; }
  QRXArray<QRXExtendedFieldType*>* getSignature() const { return mvSignature.get(); }
  // The exact number of arguments, 0 for any number.
  int32_t getNbOfArguments() const { return mvNbOfArguments; }

  // --- process-wide state (defined in the kernel's start-up order) ----------
  // Name to index; the predicate of index i is cvExtend[i].
  static QRXHashTable* cvHashTable;
  static QRXArray<QRXPredicate*>* cvExtend;
  static int cvPredicatesDeclared;
  // Made when they do not exist yet (also after their clean-up at exit).
  static QRXHashTable* createHashTable();
  static QRXArray<QRXPredicate*>* createExtend();

  // Frees the registry and its predicates at process exit.
  class QRX_EXPORT RegistryCleanup {
   public:
    RegistryCleanup() {}
    ~RegistryCleanup();
    RegistryCleanup(const RegistryCleanup&) = delete;
    RegistryCleanup& operator=(const RegistryCleanup&) = delete;
  };
  static RegistryCleanup cvCleanup;

 private:
  std::unique_ptr<char[]> mvName;
  QRXOwnedSignature mvSignature;
  int32_t mvNbOfArguments = 0;
  QRXPredicateFunction mvFunction = nullptr;
};

class QRX_EXPORT QRXLiteral {
 public:
  // Takes over the argument array (new[]), not the fields.
  QRXLiteral(int positive, QRXPredicateFunction function, QRXField** arguments,
             int32_t nbArguments);
  // Reads one literal: the sign "+" or "-", the predicate name, the number of
  // arguments and one argument line each. Constants go to owned (created
  // when null). status 0, or -2: error 2002 (sign), 2066 (no predicate of the
  // name), 2009 (data input name, line without its first character), 2101 or
  // 2102 (signature), none for a negative or unreadable count.
  QRXLiteral(short& status, std::istream& in, QRXDataInput* input, QRXArray<QRXField*>*& owned);
  QRXLiteral(const QRXLiteral&) = delete;
  QRXLiteral& operator=(const QRXLiteral&) = delete;
  ~QRXLiteral();

  int eval() const {
    const int holds = mvFunction != nullptr && mvFunction(mvArguments, mvNbArguments) != 0;
    return mvPositive ? holds : !holds;
  }

 private:
  int mvPositive = 1;
  QRXPredicateFunction mvFunction = nullptr;
  QRXField** mvArguments = nullptr;
  int32_t mvNbArguments = 0;
};

class QRX_EXPORT QRXDisjunctiveNF {
 public:
  // Reads nbConjunctions conjunctions, each the keyword "conjunctions", a
  // number of literals and the literals. status 0, or -2: error 2001 (the
  // keyword), the literal's error, none for a negative or unreadable count.
  // On failure the condition holds no literal; the constants read so far
  // stay in owned.
  QRXDisjunctiveNF(short& status, int32_t nbConjunctions, std::istream& in, QRXDataInput* input,
                   QRXArray<QRXField*>*& owned);
  QRXDisjunctiveNF(const QRXDisjunctiveNF&) = delete;
  QRXDisjunctiveNF& operator=(const QRXDisjunctiveNF&) = delete;
  ~QRXDisjunctiveNF();

  // Conjunctions in order, each up to its first false literal; 1 at the
  // first conjunction that holds.
  int eval() const;

  int32_t getNbOfConjunctions() const { return static_cast<int32_t>(mvConjunctions.size()); }

 private:
  std::vector<std::vector<std::unique_ptr<QRXLiteral>>> mvConjunctions;
};

#endif
