// Terms: the expressions behind computed fields (derived fields of models).
//
// A term names its argument fields and works out the computed field's value
// from them for the current record. Every computed field has exactly one
// term, which is at the same time its field descriptor; the field asks it
// for a new value at every computation event of its record source (open,
// record read, record rejected, rewind, close). T is double for real-valued
// and char* for text-valued terms.
//
//   QRXFunctionTerm     calls a built-in function of QRXFunction<T>
//   QRXRulesTerm        the first rule whose condition holds (no rules yet)
//   QRXDiscrTerm        the result of the interval holding a numeric value
//   QRXValueMappingTerm looks the arguments' combination up in a value mapping
//   QRXNormTerm<double> indicator, thermometer or piecewise-linear
//                       normalisation of one field
//
// Everything that a term looks up by name (the function, the mapping, the
// interval range) is bound when the term is built; evaluating a record makes
// one call or one look-up and allocates nothing.
//
// Missing values: a missing argument is never a failure. Each term turns it
// into a missing result, or into its missing-map value where it has one.
//
// Ownership: a term owns its argument array (not the fields in it) and its
// owned fields: constants read from argument lines and arguments handed
// over with ownership (ownField); owned fields that are themselves computed
// are brought up to date before the term is evaluated. A value-mapping term
// owns its mapping. What a constructor is handed to own becomes the term's
// when the constructor returns, whatever its status; a constructor that
// throws has taken none of it. A text result is a pointer into storage of
// the term, its function or its mapping, valid until the next evaluation;
// the caller copies it to keep it.
//
// Thread safety: a term is used by the thread that evaluates its computed
// field; it has no lock of its own.
#ifndef QRX_TERM_H
#define QRX_TERM_H

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "QRXArray.h"
#include "QRXDRange.h"
#include "QRXFieldDescr.h"
#include "QRXFieldTypes.h"
#include "QRXFunction.h"
#include "qrxexport.h"

class QRXCategoricalField;
class QRXDataInput;
class QRXDisjunctiveNF;
class QRXDValueMapping;
class QRXField;
class QRXNumericField;

template <class T>
class QRX_EXPORT QRXTerm : public QRXFieldDescr {
 public:
  ~QRXTerm() override;

  using QRXFieldDescr::eval;
  // Brings the owned computed fields up to date for the event, then computes
  // this term's value; the validity.
  int eval(T& value, QRX_ComputationState state) override;
  // A new array of the arguments in order; null without arguments.
  QRXArray<QRXField*>* getAllFields() const override;
  // A new array of the arguments the term does not own, followed by the
  // fields referenced by the terms of its owned computed fields; null when
  // empty.
  QRXArray<QRXField*>* getReferencedFields() const override;
  // The argument of exactly that name, or null. With own non-zero the term
  // takes it over (once; not when this throws); with own zero it gives it
  // back.
  QRXField* ownField(const char* name, int own);

  int32_t getNbOfArguments() const { return mvNbArguments; }

  // Reads one term from parameter text: the keyword "function", "rules",
  // "discr" or "value" and what follows it. 0 with the new term, or a
  // negative status and a null term: error 2002 (an unknown keyword), 2076,
  // 2009, 2019, 2101, 2102 (function terms), 2016 (value terms).
  static short readTerm(std::istream& in, const char* fieldName, QRX_FieldType fieldType,
                        QRX_Cardinality cardinality, QRXDataInput* input, QRXTerm<T>*& term);

 protected:
  QRXTerm() = default;

  virtual int eval2(T& value, QRX_ComputationState state) = 0;

  // "QRXREAL" or "QRXCHAR*".
  static const char* returnType();
  // 0.0 or the empty text.
  static T defaultValue();
  static int isNumeric();

  // The arguments are the non-null entries of fields, in order.
  void setArguments(const QRXArray<QRXField*>* fields);
  // Takes over the non-null entries of fields whose flag is non-zero (flags
  // may be absent), all or none. A constructor calls it last: one that
  // throws has taken nothing, and its caller still owns them all.
  void ownFlagged(const QRXArray<QRXField*>* fields, const QRXArray<int>* owned);
  // Takes over a new[] array of n fields.
  void setArguments(QRXField** fields, int32_t n);
  int isOwned(const QRXField* field) const;

  QRXArray<QRXField*>* mvOwnedFields = nullptr;
  QRXField** mvArguments = nullptr;
  int32_t mvNbArguments = 0;
};

template <class T>
class QRX_EXPORT QRXFunctionTerm : public QRXTerm<T> {
 public:
  // Reads the function name, the number of arguments and one argument line
  // each, then binds the function. status 0, or error 2076 (a negative or
  // unreadable count), 2009 (an argument line), 2019, 2101, 2102.
  QRXFunctionTerm(short& status, std::istream& in, QRXDataInput* input);
  // Binds the function to the non-null entries of fields (owned where the
  // flag is non-zero). status 0, or error 2019 (no built-in of that name for
  // the result type), 2102 (number of arguments), 2101 (argument type).
  QRXFunctionTerm(short& status, const char* functionName, const QRXArray<QRXField*>* fields,
                  const QRXArray<int>* owned);
  // Frees a function state left by a record source that was never closed.
  ~QRXFunctionTerm() override;

 protected:
  int eval2(T& value, QRX_ComputationState state) override;
  // Binds the function to the arguments already set.
  short initialize(const char* functionName);

 private:
  typename QRXFunction<T>::Routine mvFunction = nullptr;
  void* mvContext = nullptr;
};

template <class T>
class QRX_EXPORT QRXRulesTerm : public QRXTerm<T> {
 public:
  typedef int (*RuleRoutine)(QRXField** fields, int32_t nbFields, T& value, int32_t& width);

  // A term without rules (nothing is read); status 0. It gives a missing
  // value for every record.
  QRXRulesTerm(short& status, std::istream& in, QRXDataInput* input);
  ~QRXRulesTerm() override;

 protected:
  // The first rule whose condition holds computes the value; 0 and the
  // value untouched when none holds.
  int eval2(T& value, QRX_ComputationState state) override;

 private:
  struct Rule {
    QRXDisjunctiveNF* condition;
    RuleRoutine routine;
  };
  std::vector<Rule> mvRules;
};

// The default and missing-map values of the discretisation and value-mapping
// terms. For double a text counts when it is a number; for char* a text
// counts unless it is empty or blank, and is kept without trailing blanks.
template <class T>
class QRX_EXPORT QRXMappedTerm : public QRXTerm<T> {
 public:
  ~QRXMappedTerm() override;

  // The value through the argument; 1 when it is present.
  int getDefaultValue(T* value) const;
  int getMissingMapValue(T* value) const;

 protected:
  QRXMappedTerm();

  void setDefaultValue(const char* text);
  void setMissingMapValue(const char* text);
  void deleteDefaultAndMissingMapValues();

  // The result for a missing argument: the missing-map value (valid) when
  // present, else 0.0 or the empty text (missing).
  int missingMapResult(T& value) const;

  T mvDefault;
  int mvDefaultPresent = 0;
  T mvMissingMap;
  int mvMissingMapPresent = 0;
};

template <class T>
class QRX_EXPORT QRXDiscrTerm : public QRXMappedTerm<T> {
 public:
  // The numeric field becomes the only argument (not owned). Each interval
  // gives the result value and validity at its position (the arrays'
  // default entries beyond their ends); the arrays are copied. status 0, or
  // error 2554 (field name) for overlapping intervals, -2 without a message
  // for a null field. Without intervals every present value gives the
  // default value.
  QRXDiscrTerm(short& status, QRXNumericField* field, const char* defaultText,
               const char* missingText, const QRXArray<QRXDInterval>* intervals,
               const QRXArray<T>* resultValues, const QRXArray<int>* resultValidities);
  // An empty term without argument (nothing more is read); status 0. It
  // gives a missing value for every record.
  QRXDiscrTerm(short& status, std::istream& in, const char* fieldName, QRX_FieldType fieldType,
               QRX_Cardinality cardinality, QRXDataInput* input);
  ~QRXDiscrTerm() override;

 protected:
  int eval2(T& value, QRX_ComputationState state) override;
  void initResultValues(const QRXArray<T>* values, const QRXArray<int>* validities);
  void deleteResultValues();

 private:
  QRXDRange mvRange;
  QRXArray<T>* mvResultValues = nullptr;
  QRXArray<int>* mvResultValidities = nullptr;
};

template <class T>
class QRX_EXPORT QRXValueMappingTerm : public QRXMappedTerm<T> {
 public:
  // Takes over the mapping, also when the status is negative: whoever
  // deletes the term deletes the mapping, and nobody else may (but for a
  // constructor that throws, which takes nothing). The arguments
  // are the non-null entries of fields (owned where the flag is non-zero),
  // one per argument field of the mapping; then the mapping is initialised.
  // status that of initialize, or error 2022: too few or too many arguments,
  // an argument whose data type differs from the mapping's argument field, a
  // value field that is not numeric for a real-valued term (or numeric for a
  // text-valued one); -2 without a message for a null mapping.
  QRXValueMappingTerm(short& status, QRXDValueMapping* mapping, const char* defaultText,
                      const char* missingText, const QRXArray<QRXField*>* fields,
                      const QRXArray<int>* owned);
  // Reads the line naming a value mapping. Mappings are not registered by
  // name, so none is found: error 2016 (the name).
  QRXValueMappingTerm(short& status, std::istream& in, const char* fieldName,
                      QRX_FieldType fieldType, QRX_Cardinality cardinality, QRXDataInput* input);
  ~QRXValueMappingTerm() override;

 protected:
  int eval2(T& value, QRX_ComputationState state) override;

 private:
  // Checks the arguments against the mapping and initialises it.
  short bind(QRXDValueMapping* mapping);

  QRXDValueMapping* mvMapping = nullptr;
};

template <class T>
class QRXNormTerm;

// Normalisation of one numeric or categorical field; real-valued only.
template <>
class QRX_EXPORT QRXNormTerm<double> : public QRXTerm<double> {
 public:
  enum QRXNormMethod : int32_t {
    QRX_NORM_INDICATOR = 0,
    QRX_NORM_THERMOMETER = 1,
    QRX_NORM_PIECEWISE_LINEAR = 2
  };

  // The field becomes the only argument (not owned); the pairs (input value,
  // normalised value) are copied, the normalised array's default entry
  // standing in beyond its end. Thermometer and piecewise-linear pairs are
  // sorted by input value (stably). status 0, or -2 without a message when
  // the field or an array is missing or the piecewise-linear method has
  // fewer than two input values.
  QRXNormTerm(short& status, QRXNormMethod method, QRXNumericField* field,
              const QRXArray<double>* inputValues, const QRXArray<double>* normalisedValues,
              double defaultValue);
  // Categorical field: the indicator method matches texts; the thermometer
  // method compares category indexes (a text's position among the field's
  // known values, or their number for an unknown text). The
  // piecewise-linear method is refused (-2).
  QRXNormTerm(short& status, QRXNormMethod method, QRXCategoricalField* field,
              const QRXArray<char*>* inputValues, const QRXArray<double>* normalisedValues,
              double defaultValue);
  ~QRXNormTerm() override;

  // As QRXTerm's eval; without owned fields straight to the normalisation,
  // which is what a record of a model's derived field costs.
  int eval(double& value, QRX_ComputationState state) override;

 protected:
  // Starts from the default value; a missing argument gives it as a missing
  // result. Piecewise linear interpolates between neighbouring input values
  // and extrapolates along the first or last segment; a segment whose input
  // values are equal gives the normalised value of its end on the value's
  // side. Thermometer gives the normalised value of the greatest input value
  // (category index) not above the argument's. Indicator gives that of the
  // first equal input value (text). No match leaves the default, valid.
  int eval2(double& value, QRX_ComputationState state) override;

 private:
  // Sorts the pairs by key, keeping the given order of equal keys.
  void sortPairs(std::vector<double>& keys);
  double linear(double x) const;
  int normalise(double& value, QRX_ComputationState state) const;

  QRXNormMethod mvMethod = QRX_NORM_INDICATOR;
  double mvDefault = 0.0;
  int mvCategorical = 0;
  QRXNumericField* mvNumber = nullptr;  // the argument when numeric
  std::vector<double> mvInputs;      // numeric inputs, or category indexes
  std::vector<std::string> mvTexts;  // categorical inputs but for thermometer
  std::vector<double> mvNormalised;
};

template <>
const char* QRXTerm<double>::returnType();
template <>
const char* QRXTerm<char*>::returnType();
template <>
double QRXTerm<double>::defaultValue();
template <>
char* QRXTerm<char*>::defaultValue();
template <>
int QRXTerm<double>::isNumeric();
template <>
int QRXTerm<char*>::isNumeric();

extern template class QRXTerm<double>;
extern template class QRXTerm<char*>;
extern template class QRXFunctionTerm<double>;
extern template class QRXFunctionTerm<char*>;
extern template class QRXRulesTerm<double>;
extern template class QRXRulesTerm<char*>;
extern template class QRXMappedTerm<double>;
extern template class QRXMappedTerm<char*>;
extern template class QRXDiscrTerm<double>;
extern template class QRXDiscrTerm<char*>;
extern template class QRXValueMappingTerm<double>;
extern template class QRXValueMappingTerm<char*>;

#endif
