/*
 * Works out p-values for a chi-square test on a table of counts and for an F-test on two
 * variances, and prints both results. Setters fill a result, its compute method runs the test and
 * marks it valid as the last step, and getters or operator<< read it. The chi-square test adds to
 * its counters and column map, so a second run needs reinit and fresh rows and labels first. Among
 * the distribution functions, fpcum hands very large degrees of freedom to chipcum or norpcum, and
 * chipcum uses norpcum above 1000 degrees.
 */
#include "QRXDStatisticalTests.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>

#include "QRXMsg.h"
#include "QRXTrace.h"

namespace {

// exp(y) is 0 below this, so that it never underflows into denormals.
const double cvExpLimit = -708.3964185322641;

// Degrees of freedom above which fpcum approximates.
const int32_t cvMaxSeriesDegrees = 100000;

double expOrZero(double y) { return y <= cvExpLimit ? 0.0 : std::exp(y); }

char* copyOrNull(const char* t) { return t != nullptr ? qrxNewStr(t) : nullptr; }

void freeTexts(QRXArray<char*>* list) {
  if (list == nullptr) return;
  for (int32_t i = 0; i < list->size(); ++i) delete[] (*list)[i];
  list->removeAll();
}

const char* textOrEmpty(const char* t) { return t != nullptr ? t : ""; }

std::string decimal(int64_t v) { return std::to_string(v); }

}  // namespace

// --- distribution functions ---------------------------------------------------------

double QRXDChiSquareResult::loggamma(double x, int32_t& error) {
  error = 0;
  if (x <= 0) {
    error = 1;
    return 0.0;
  }
  if (x <= 1e-15) return -std::log(x);
  if (x > 1.28e305) {
    error = 2;
    return 0.0;
  }
  return std::lgamma(x);
}

double QRXDChiSquareResult::erff(double x) {
  if (x >= 13) return 0.0;
  if (x <= -6.25) return 2.0;
  return std::erfc(x);
}

double QRXDChiSquareResult::norpcum(double x) { return 0.5 * erff(-x / std::sqrt(2.0)); }

// Starts from the value for 2 or 3 degrees, whichever has the parity of df, and steps to df with
// F(k) = F(k-2) - 2 f(k), f being the density. The cut-offs on x come first, so a df of 0 or less
// is reported only for x above 1e-6 and up to 1e6.
double QRXDChiSquareResult::chipcum(double x, int32_t df, int32_t& error) {
  error = 0;
  if (!(x > 1e-6)) return 0.0;  // NaN lands here too
  if (x > 1e6) return 1.0;
  if (df <= 0) {
    error = 8;
    return 0.0;
  }
  double result;
  // Wilson-Hilferty: the cube root of x/df is nearly normal with mean 1 - t and variance t. For df
  // = 2000 and x = 2000, z is about 0.0105 and the result about 0.504.
  if (df > 1000) {
    const double t = 2.0 / (9.0 * df);
    const double z = (std::cbrt(x / df) + t - 1.0) / std::sqrt(t);
    result = norpcum(z);
  } else if (x > 2000) {
    return 1.0;
  } else {
    const int32_t count = df / 2;
    double s = df / 2.0 - count;
    if (s < 1e-9) s = 0.0;
    const double w = s + 1.0;
    const double v = x / 2.0;
    int32_t e = 0;
    const double lgw = loggamma(w, e);
    double base;
    if (s == 0.0) {
      base = 1.0 - expOrZero(-v);
    } else if (x <= 10) {
      // Alternating series for 3 degrees of freedom, reached with s = 0.5 only. The first two
      // terms are written out, and the loop goes on at i = 3 until a term falls below 1e-9.
      double sum = v * (1.0 / w - v / (w + 1.0));
      double power = v * v;  // v^(i-1) / (i-1)! built up term by term
      double factorial = 2.0;
      bool converged = false;
      for (int i = 3; i <= 30; ++i) {
        power *= v;
        const double term = power / (factorial * (i + s));
        sum += (i % 2 == 1) ? term : -term;
        factorial *= i;
        if (std::fabs(term) < 1e-9) {
          converged = true;
          break;
        }
      }
      if (!converged) {
        error = 2;
        return 0.0;
      }
      if (sum <= 0) {
        error = 4;
        return 0.0;
      }
      base = expOrZero(s * std::log(v) + std::log(sum) - lgw);
    } else {
      // For larger x the upper tail is summed and taken from 1. u falls from 13x at i = 1 to 0.52x
      // at i = 25; i = 26 would give v, the lower end of the tail, which h accounts for.
      double l = 0.0;
      for (int i = 1; i <= 25; ++i) {
        const double u = 13.0 * x / i;
        l += expOrZero(w * std::log(u) - u - lgw - std::log(static_cast<double>(i)));
      }
      const double k = 1.01282051 + s * 0.00641025641025641 - x * 0.003205128205128205;
      double h = 0.0;
      // k changes sign near x = 317, so the logarithm takes its absolute value and copysign puts
      // the sign back; at exactly 0 there is no logarithm and h stays 0.
      if (k != 0.0) {
        const double d = std::log(std::fabs(k)) + w * std::log(v) - v - lgw - 3.9512437;
        h = d <= cvExpLimit ? 0.0 : std::copysign(std::exp(d), k);
      }
      base = 1.0 - (l + h);
    }
    if (df == 1) {
      result = base + 2.0 * expOrZero(s * std::log(x) - v - w * std::log(2.0) - lgw);
    } else if (df <= 3) {
      result = base;
    } else {
      // Each i adds the density for 2(i + s) degrees: df = 7 has count = 3 and s = 0.5 and sums
      // those for 5 and 7, leading from F(3) to F(7).
      double tail = 0.0;
      for (int32_t i = 2; i <= count; ++i) {
        tail += expOrZero((i + s - 1.0) * std::log(x) - v - (i + s) * std::log(2.0) - loggamma(i + s, e));
      }
      result = base - 2.0 * tail;
    }
  }
  // Rounding may carry the result slightly past 1 or below 0. Up to 1.005 and down to -1e-8 it is
  // snapped to the bound; beyond that the computation counts as failed with error 8.
  if (result > 0.999999999) {
    if (result > 1.005) {
      error = 8;
      return 0.0;
    }
    return 1.0;
  }
  if (result <= 1e-9) {
    if (result < -1e-8) error = 8;
    return 0.0;
  }
  return result;
}

// Begins with the closed form for 1 or 2 degrees on each side, matching the parity of m and n,
// then raises n and after it m in steps of 2. For x = 1, m = 4, n = 2: a = 2, d = 1/3, f starts at
// 2/3 and one step in m takes off 2/9, giving 4/9.
double QRXDFTestResult::fpcum(double x, int32_t m, int32_t n) {
  const double T = cvSqrtMinNormal;
  if (!(x >= 1e-7) || m <= 0 || n <= 0) return 0.0;
  if ((m > 24 && n > 24 && x > 10) || x > 640000.0 / n) return 1.0;
  // The series takes about (m + n) / 2 steps; for very many degrees of
  // freedom the limiting distributions stand in (m F is chi-square with m
  // degrees when n is large, and the other way round), so that no argument
  // makes it run for long.
  if (m > cvMaxSeriesDegrees || n > cvMaxSeriesDegrees) {
    int32_t error = 0;
    if (m <= cvMaxSeriesDegrees) return QRXDChiSquareResult::chipcum(x * m, m, error);
    // 1/F has the degrees swapped, so P(F <= x) is 1 - P(1/F <= 1/x), with n/F taken as chi-square
    // with n degrees.
    if (n <= cvMaxSeriesDegrees) return 1.0 - QRXDChiSquareResult::chipcum(n / x, n, error);
    // Paulson's normal approximation.
    const double c = std::cbrt(x);
    const double um = 2.0 / (9.0 * m);
    const double un = 2.0 / (9.0 * n);
    return QRXDChiSquareResult::norpcum(((1.0 - un) * c - (1.0 - um)) / std::sqrt(un * c * c + um));
  }
  const double a = x * m / n;
  const double d = 1.0 / (1.0 + a);
  const int A = m % 2 == 1 ? 1 : 2;
  const int B = n % 2 == 1 ? 1 : 2;
  const double pi = 3.14159265358979323846;
  double g, f;
  if (A == 1 && B == 1) {
    g = d / (pi * std::sqrt(a));
    f = (2.0 / pi) * std::atan(std::sqrt(a));
  } else if (A == 1) {
    f = std::sqrt(a * d);
    g = 0.5 * d * f / a;
  } else if (B == 1) {
    g = 0.5 * d * std::sqrt(d);
    f = 1.0 - std::sqrt(d);
  } else {
    g = d * d;
    f = a * d;
  }
  for (int32_t j = B + 2; j <= n && g > T; j += 2) {
    g = d * g * (1.0 + static_cast<double>(A) / (j - 2));
    if (A == 1) {
      f += (2.0 * a / d) * g / (j - 1);
    } else {
      f = (f + a) * d;
    }
  }
  const double h = a * d;
  double l = A + n;
  // Must follow the loop over n, because g and l are those of the final n. l - n equals i - 2
  // throughout, and each step lowers f, as more numerator degrees at the same a mean a smaller
  // probability.
  for (int32_t i = A + 2; i <= m && g > T; i += 2) {
    g = g * h * l / (l - n);
    f -= 2.0 * g / (d * l);
    l += 2.0;
  }
  return f > 1.0 ? 1.0 : f;
}

// --- chi-square result -------------------------------------------------------------------

QRXDChiSquareResult::QRXDChiSquareResult()
    : mvFieldName(nullptr),
      mvStatistic(0),
      mvProbability(0),
      mvBelow1(0),
      mvBelow5(0),
      mvRowNames(nullptr),
      mvColumnValues(nullptr),
      mvDegrees(0),
      mvTable(nullptr),
      mvRowSums(nullptr),
      mvColumnSums(nullptr),
      mvTotal(0),
      mvColumnMap(nullptr),
      mvReliable(0),
      mvValid(0) {}

QRXDChiSquareResult::~QRXDChiSquareResult() {
  delete[] mvFieldName;
  freeTexts(mvRowNames);
  delete mvRowNames;
  freeTexts(mvColumnValues);
  delete mvColumnValues;
  delete mvTable;
  delete mvRowSums;
  delete mvColumnSums;
  delete mvColumnMap;
}

void QRXDChiSquareResult::reinit() {
  delete[] mvFieldName;
  mvFieldName = nullptr;
  freeTexts(mvRowNames);
  freeTexts(mvColumnValues);
  if (mvTable != nullptr) mvTable->removeAll();
  if (mvRowSums != nullptr) mvRowSums->removeAll();
  if (mvColumnSums != nullptr) mvColumnSums->removeAll();
  if (mvColumnMap != nullptr) mvColumnMap->removeAll();
  mvStatistic = mvProbability = 0;
  mvBelow1 = mvBelow5 = mvDegrees = 0;
  mvTotal = 0;
  mvReliable = mvValid = 0;
}

void QRXDChiSquareResult::setFieldName(const char* name) {
  delete[] mvFieldName;
  mvFieldName = copyOrNull(name);
}

// The capacity counts only on the call that creates the list. The text is owned from here on, so a
// negative index frees it instead of leaking it.
void QRXDChiSquareResult::setOccuringValue(int32_t index, char* text, int32_t capacity) {
  if (mvColumnValues == nullptr) mvColumnValues = new QRXArray<char*>(nullptr, capacity);
  if (index < 0) {
    delete[] text;
    return;
  }
  delete[] mvColumnValues->replaceAtPosition(index, text);
}

void QRXDChiSquareResult::setOccuringValues(QRXArray<char*>* values) {
  // Handing in the present list must change nothing; without this check it would be freed and then
  // kept.
  if (values == mvColumnValues) return;
  freeTexts(mvColumnValues);
  delete mvColumnValues;
  mvColumnValues = values;
}

// Table and names are created together and filled at the same index, so computeChiSquareTest can
// take the number of names as the row count. A negative row frees the name but leaves the
// frequencies alone.
void QRXDChiSquareResult::setRowOfContingencyTable(int32_t row, const QRXArray<int64_t>* frequencies, char* name,
                                                   int32_t capacity) {
  if (mvTable == nullptr) {
    mvTable = new QRXArray<const QRXArray<int64_t>*>(nullptr, capacity);
    if (mvRowNames == nullptr) mvRowNames = new QRXArray<char*>(nullptr, capacity);
  }
  if (row < 0) {
    delete[] name;
    return;
  }
  mvTable->replaceAtPosition(row, frequencies);
  delete[] mvRowNames->replaceAtPosition(row, name);
}

// mvColumnSums is indexed by original column, so a number among the non-empty columns goes through
// the map. With sums 5, 0, 7 the map holds 0, 2 and column 1 reads 7.
int64_t QRXDChiSquareResult::getColumnSum(int32_t column) const {
  if (mvColumnMap == nullptr || mvColumnSums == nullptr) return 0;
  return (*mvColumnSums)[(*mvColumnMap)[column]];
}

int64_t QRXDChiSquareResult::getContingencyTable(int32_t row, int32_t column) const {
  if (mvTable == nullptr || mvColumnMap == nullptr) return 0;
  const QRXArray<int64_t>* r = (*mvTable)[row];
  return r != nullptr ? (*r)[(*mvColumnMap)[column]] : 0;
}

double QRXDChiSquareResult::getExpectedValue(int32_t row, int32_t column) const {
  if (mvRowSums == nullptr || mvColumnSums == nullptr || mvTotal == 0) return 0.0;
  return static_cast<double>(getRowSum(row)) * static_cast<double>(getColumnSum(column)) /
         static_cast<double>(mvTotal);
}

// Sums the columns and drops the empty ones, then sums each row and adds (observed - expected)^2 /
// expected per cell. Rows 10, 20 and 20, 10 have expected values of 15 throughout, so the
// statistic is 4 * 25 / 15 = 6.67 with 1 degree of freedom and the probability about 0.0098.
short QRXDChiSquareResult::computeChiSquareTest(const char* modelName) {
  mvReliable = 0;
  const int32_t rows = mvRowNames != nullptr ? mvRowNames->size() : 0;
  const bool tracing = QRXTrace::getInstance().getTraceLevel() >= 1;
  // Builds a message only when tracing is on; otherwise the caller gets the bare severity. A
  // chipcum failure further down is reported in either case.
  auto refuse = [&](int32_t number, int64_t count) -> short {
    if (!tracing) return QRX_SEV_ERROR;
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_RESULT, number, textOrEmpty(mvFieldName), textOrEmpty(modelName),
                             decimal(count).c_str());
  };
  if (rows < 2) return refuse(2174, rows);
  const int32_t n = mvColumnValues != nullptr ? mvColumnValues->size() : 0;
  if (n == 0) return refuse(2175, 0);
  if (mvColumnSums == nullptr) mvColumnSums = new QRXArray<int64_t>(0, n);
  if (mvRowSums == nullptr) mvRowSums = new QRXArray<int64_t>(0, rows);
  if (mvColumnMap == nullptr) mvColumnMap = new QRXArray<int32_t>(-1, n);
  mvTotal = 0;
  for (int32_t j = 0; j < n; ++j) {
    int64_t sum = 0;
    for (int32_t r = 0; r < rows; ++r) {
      const QRXArray<int64_t>* row = (*mvTable)[r];
      if (row != nullptr) sum += (*row)[j];
    }
    mvTotal += sum;
    if (sum != 0) {
      mvColumnSums->replaceAtPosition(j, sum);
      mvColumnMap->addAsLast(j);
    } else {
      // An empty column would have expected values of 0 to divide by, so it gets no map entry; its
      // null label marks it for removal below.
      delete[] (*mvColumnValues)[j];
      mvColumnValues->putAtPosition(j, nullptr);
    }
  }
  // Runs from the end so that closing a gap moves only labels already visited. This lines the
  // labels up with mvColumnMap, given a label for each non-empty column.
  for (int32_t j = n - 1; j >= 0; --j) {
    if ((*mvColumnValues)[j] == nullptr) {
      // Close the gap by hand: removing the last entry would also drop
      // empty labels before it.
      for (int32_t k = j; k < mvColumnValues->size() - 1; ++k) {
        mvColumnValues->putAtPosition(k, (*mvColumnValues)[k + 1]);
      }
      // The last slot may still point to the text just moved down; clearing it leaves that text
      // with one owner.
      mvColumnValues->putAtPosition(mvColumnValues->size() - 1, nullptr);
      mvColumnValues->setNumberOfElements(mvColumnValues->size() - 1);
    }
  }
  const int32_t c = mvColumnMap->size();
  mvDegrees = (c - 1) * (rows - 1);
  if (c <= 1) return refuse(2175, c);
  mvStatistic = 0;
  for (int32_t r = 0; r < rows; ++r) {
    const QRXArray<int64_t>* row = (*mvTable)[r];
    int64_t sum = 0;
    for (int32_t j = 0; j < n; ++j) sum += row != nullptr ? (*row)[j] : 0;
    mvRowSums->replaceAtPosition(r, sum);
    for (int32_t j = 0; j < n; ++j) {
      const int64_t columnSum = (*mvColumnSums)[j];
      if (columnSum <= 0) continue;
      const double expected = static_cast<double>(sum) * static_cast<double>(columnSum) / static_cast<double>(mvTotal);
      if (expected < 1) ++mvBelow1;
      if (expected < 5) ++mvBelow5;
      const double diff = static_cast<double>(row != nullptr ? (*row)[j] : 0) - expected;
      mvStatistic += diff * (diff / expected);
    }
  }
  int32_t error = 0;
  mvProbability = 1.0 - chipcum(mvStatistic, mvDegrees, error);
  if (error != 0) {
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_RESULT, 2176, textOrEmpty(mvFieldName), textOrEmpty(modelName));
  }
  // One expected value below 1 makes the test unreliable though still valid; values from 1 up to 5
  // are only counted.
  mvReliable = mvBelow1 == 0 ? 1 : 0;
  mvValid = 1;
  return 0;
}

std::ostream& operator<<(std::ostream& os, const QRXDChiSquareResult& r) {
  os << "Field name:                " << textOrEmpty(r.getFieldName()) << "\n";
  os << "Is valid result:           " << r.isValidResult() << "\n";
  os << "Is reliable result:        " << r.isReliableResult() << "\n";
  os << "Degree of freedom:         " << r.getDegreeOfFreedom() << "\n";
  os << "Chi Square Stat:           " << r.getChiSquareStat() << "\n";
  os << "Probability > C:           " << r.getProbGreaterC() << "\n";
  os << "Expected values  < 1:      " << r.getExpectedValuesLess1() << "\n";
  os << "Expected values  < 5:      " << r.getExpectedValuesLess5() << "\n";
  // True after a completed test: it is reliable, or some cell is below 1 and so also below 5. A
  // fresh result refused before its cells are counted prints no table.
  if (r.isReliableResult() || r.getExpectedValuesLess5() != 0) {
    os << "Contingency table with expected values: " << "\n";
    os.precision(15);
    os << "     ";
    for (int32_t j = 0; j < r.getNbColumns(); ++j) os << textOrEmpty(r.getOccuringValue(j)) << "  ";
    os << ": " << "\n";
    for (int32_t i = 0; i < r.getNbRows(); ++i) {
      os << textOrEmpty(r.getPartitionName(i)) << ": ";
      for (int32_t j = 0; j < r.getNbColumns(); ++j) {
        os << r.getContingencyTable(i, j) << "(" << r.getExpectedValue(i, j) << ") ";
      }
      os << ": " << r.getRowSum(i) << "\n";
    }
    for (int32_t j = 0; j < r.getNbColumns(); ++j) os << "--------";
    os << "\n";
    for (int32_t j = 0; j < r.getNbColumns(); ++j) os << "  " << r.getColumnSum(j) << "  ";
    os << ": " << r.getTotalSum() << "\n";
  }
  return os;
}

// --- F-test result ------------------------------------------------------------------------

QRXDFTestResult::QRXDFTestResult()
    : mvName1(nullptr), mvName2(nullptr), mvVariance1(0), mvVariance2(0), mvCount1(0), mvCount2(0), mvF(0),
      mvProbability(0), mvValid(0) {}

QRXDFTestResult::~QRXDFTestResult() {
  delete[] mvName1;
  delete[] mvName2;
}

void QRXDFTestResult::reinit() {
  delete[] mvName1;
  delete[] mvName2;
  mvName1 = mvName2 = nullptr;
  mvVariance1 = mvVariance2 = mvF = mvProbability = 0;
  mvCount1 = mvCount2 = mvValid = 0;
}

const char* QRXDFTestResult::getNumFieldName(int which) const {
  return which == 1 ? mvName1 : which == 2 ? mvName2 : nullptr;
}

double QRXDFTestResult::getVariance(int which) const {
  return which == 1 ? mvVariance1 : which == 2 ? mvVariance2 : 0.0;
}

int32_t QRXDFTestResult::getDegreeOfFreedom(int which) const {
  return which == 1 ? mvCount1 - 1 : which == 2 ? mvCount2 - 1 : 0;
}

void QRXDFTestResult::setNumFieldName(int which, const char* name) {
  if (which == 1) {
    delete[] mvName1;
    mvName1 = copyOrNull(name);
  } else if (which == 2) {
    delete[] mvName2;
    mvName2 = copyOrNull(name);
  }
}

void QRXDFTestResult::setFields(double variance1, int32_t count1, double variance2, int32_t count2) {
  mvVariance1 = variance1;
  mvCount1 = count1;
  mvVariance2 = variance2;
  mvCount2 = count2;
}

// Puts the larger variance on top so that the statistic is at least 1, and doubles the upper tail
// for a two-sided test. Variances 4 and 9 with counts 11 and 21 give 4/9, turned into 2.25 with m
// = 20 and n = 10.
short QRXDFTestResult::computeFTest() {
  const bool tracing = QRXTrace::getInstance().getTraceLevel() >= 1;
  const struct {
    int32_t count;
    double variance;
    const char* name;
  } fields[] = {{mvCount1, mvVariance1, mvName1}, {mvCount2, mvVariance2, mvName2}};
  for (const auto& f : fields) {
    if (f.count <= 1) {
      return tracing ? QRXMsg::exception(QRX_SEV_ERROR, QRX_RESULT, 2172, textOrEmpty(f.name)) : QRX_SEV_ERROR;
    }
  }
  for (const auto& f : fields) {
    // Either variance may end up as the divisor, so neither may be 0.
    if (f.variance == 0) {
      if (tracing) QRXMsg::exception(QRX_SEV_ERROR, QRX_RESULT, 2173, textOrEmpty(f.name));
      return QRX_SEV_ERROR;
    }
  }
  int32_t m = mvCount1 - 1;
  int32_t n = mvCount2 - 1;
  mvF = mvVariance1 / mvVariance2;
  if (mvF < 1) {
    mvF = mvVariance2 / mvVariance1;
    // The degrees must follow their variances; getNumeratorIndex makes the same choice from the
    // variances when the result is printed.
    std::swap(m, n);
  }
  mvProbability = 2.0 * (1.0 - fpcum(mvF, m, n));
  mvValid = 1;
  return 0;
}

std::ostream& operator<<(std::ostream& os, const QRXDFTestResult& r) {
  if (!r.isValidResult()) return os << "The F-Test result is not valid." << "\n";
  const int num = r.getNumeratorIndex();
  const int den = r.getDenominatorIndex();
  os << "Numerator field:          " << textOrEmpty(r.getNumFieldName(num)) << "\n";
  os << "      Variance:           " << r.getVariance(num) << "\n";
  os << "      Degree of freedom:  " << r.getDegreeOfFreedom(num) << "\n";
  os << "Denominator field:        " << textOrEmpty(r.getNumFieldName(den)) << "\n";
  os << "      Variance:           " << r.getVariance(den) << "\n";
  os << "      Degree of freedom:  " << r.getDegreeOfFreedom(den) << "\n";
  os << "FStatistic:               " << r.getFStatistic() << "\n";
  os << "Probability > F:          " << r.getProbGreaterF() << "\n";
  return os;
}
