/*
 * Fits a linear regression of column 0 on selected other columns. After allocate and any
 * defineGroup calls, addObservation collects sums and cross products, prepare turns them into
 * means, covariances and correlations, and run selects the columns. A column enters or leaves the
 * model by a sweep of mvCor, and mvActive has to change with it, since anova reads the model's
 * figures from the swept matrix and those flags. Candidates are swept in, measured and swept out
 * again, so mvAnova and mvCoefficients describe the last trial until anova is called once more.
 */
#include "QRXStepwiseRegression.h"

#include <charconv>
#include <cmath>
#include <new>
#include <string>

#include "QRXNumericRoutines.h"
#include "QRXStatTrace.h"

namespace {

const char* const kSource = "qrxssspr";
const int32_t kMsgTooFewObservations = 7213;
const int32_t kMsgNoMemory = 7219;
const int32_t kMsgNoAnova = 7220;

void trace(const char* text, const std::string& more = std::string(),
           QRXTRCLVL level = QRXTRC_BASIC) {
  qrxStatTrace(level, kSource, text, more.empty() ? nullptr : more.c_str());
}

std::string num(double v) {
  char buffer[32];
  const std::to_chars_result r =
      std::to_chars(buffer, buffer + sizeof(buffer), v, std::chars_format::general, 6);
  return std::string(buffer, r.ptr);
}

std::string num(int32_t v) { return std::to_string(v); }

}  // namespace

QRXStepwiseRegression::QRXStepwiseRegression()
    : mvColumns(0), mvObservations(0), mvDivisor(1), mvIntercept(1) {}

QRXStepwiseRegression::~QRXStepwiseRegression() {}

short QRXStepwiseRegression::allocate(int32_t columns) {
  if (columns < 1) return qrxStatError(kMsgNoMemory);
  try {
    mvSaved.resize(columns, columns);
    mvCor.resize(columns, columns);
    mvCov.resize(columns, columns);
    mvCount.resize(columns, columns);
    mvSum.resize(columns);
    mvWork.resize(columns);
    mvCoefficients.reset(new QRXRegressionCoefficients(columns));
    mvValid.resize(columns);
    mvActive.resize(columns);
    mvGrouped.resize(columns);
    mvInGroup.resize(columns);
    mvGroupStart.resize(columns);
    mvGroupEnd.resize(columns);
  } catch (const std::bad_alloc&) {
    trace("End statistic - insufficient memory");
    return qrxStatError(kMsgNoMemory);
  }
  for (int32_t c = 0; c < columns; ++c) mvValid[c] = 1;
  mvColumns = columns;
  mvObservations = 0;
  mvAnova.clear();
  return 0;
}

// end is exclusive: columns 3, 4 and 5 are the group 3 to 6. Each member stores the whole range,
// so any of them leads to its group. mvGrouped marks membership and stays set, while mvInGroup is
// cleared for members that selectReferenceMembers leaves out of the model.
void QRXStepwiseRegression::defineGroup(int32_t start, int32_t end) {
  if (start < 0 || start > mvColumns) return trace("Error : FROM Group index too big");
  if (end < 0 || end > mvColumns) return trace("Error : TO Group index too big");
  for (int32_t c = start; c < end; ++c) {
    mvGrouped[c] = 1;
    mvInGroup[c] = 1;
    mvGroupStart[c] = start;
    mvGroupEnd[c] = end;
  }
}

int QRXStepwiseRegression::groupOf(int32_t column, int32_t& start, int32_t& end) const {
  if (column < 0 || column >= mvColumns || !mvGrouped[column]) return 0;
  start = mvGroupStart[column];
  end = mvGroupEnd[column];
  return 1;
}

// A missing value becomes the column's mean so far, so after 2 and 4 it is taken as 3, and it then
// counts like a real observation. With nothing counted yet the sum itself is used. Only entries
// with c <= d are filled; prepare mirrors them.
void QRXStepwiseRegression::addObservation(const double* values) {
  const int32_t k = mvColumns;
  // All missing values are replaced first: a later column's value enters
  // the cross products of the earlier ones.
  std::vector<double> x(values, values + k);
  for (int32_t c = 0; c < k; ++c) {
    if (x[c] != QRX_STAT_MISSING) continue;
    const double n = mvCount.at(c, c);
    x[c] = n > 0 ? mvSum[c] / n : mvSum[c];
  }
  for (int32_t c = 0; c < k; ++c) {
    mvSum[c] += x[c];
    mvCount.at(c, c) += 1.0;
    mvCov.at(c, c) += x[c] * x[c];
    for (int32_t d = c + 1; d < k; ++d) {
      mvCount.at(c, d) += 1.0;
      if (x[d] != 0.0) mvCov.at(c, d) += x[d] * x[c];
    }
  }
  ++mvObservations;
}

// Rewrites mvSum and mvCov in place, so it runs once, after the last observation. h is the least
// number of observations: with 10 columns and an intercept it is 11 for divisor 1, and 10 / 2 + 1
// = 6 for divisor 2.
short QRXStepwiseRegression::prepare(int32_t intercept, int32_t divisor) {
  const int32_t k = mvColumns;
  if (divisor < 1) divisor = 1;
  mvIntercept = intercept ? 1 : 0;
  mvDivisor = divisor;
  const int32_t h = k / divisor + mvIntercept;
  if (mvObservations < h) {
    trace("End statistic - to few observations");
    return qrxStatError(kMsgTooFewObservations);
  }
  for (int32_t c = 1; c < k; ++c) {
    const double squares = mvCov.at(c, c);
    const double sum = mvSum[c];
    const double count = mvCount.at(c, c);
    // Marks as invalid a constant column (3 in four records gives squares 36 and 12 * 12 / 4 =
    // 36), one whose squares sum to exactly 1, such as an indicator set in a single record, and
    // one whose sum reaches the missing mark. The zeroed diagonal makes its correlations 0 further
    // down.
    if (squares == 1.0 || squares == sum * sum / count || std::fabs(sum) >= QRX_STAT_MISSING) {
      mvValid[c] = 0;
      for (int32_t d = 1; d < k; ++d) {
        const int32_t i = c < d ? c : d;
        const int32_t j = c < d ? d : c;
        mvCov.at(i, j) = 0.0;
        mvCount.at(i, j) = 2.0;
      }
    }
  }
  for (int32_t i = 0; i < k; ++i) {
    if (!mvValid[i]) continue;
    for (int32_t j = i; j < k; ++j) {
      if (!mvValid[j]) continue;
      double& cross = mvCov.at(i, j);
      double& count = mvCount.at(i, j);
      if (count < h) {
        if (count < 2) count = 2;
        cross = 0.0;
        if (i >= 1 && mvCount.at(i, i) < mvCount.at(j, j)) {
          if (mvValid[i]) trace("Too less observations for ", num(i), QRXTRC_ALL);
          mvValid[i] = 0;
          mvCov.at(i, i) = 0.0;
        }
      } else {
        // mvSum must still hold sums here, not means. For 1, 2, 3 and 2, 4, 6 the cross product is
        // 28; less 6 * 12 / 3 it is 4, and divided by 2 the covariance is 2. Without an intercept
        // no mean is taken off.
        if (mvIntercept) cross -= mvSum[i] * mvSum[j] / count;
        cross /= count - 1.0;
      }
      mvCov.at(j, i) = cross;
      mvCount.at(j, i) = count;
    }
  }
  for (int32_t e = 0; e < k; ++e) {
    mvWork[e] = mvCov.at(e, e);
    mvSum[e] = mvCount.at(e, e) > 0 ? mvSum[e] / mvCount.at(e, e) : 0.0;
    // j starts at 0, so the correlations of j and e with the target are already in row 0 when the
    // test below compares them.
    for (int32_t j = 0; j <= e; ++j) {
      const double v = mvWork[j] * mvWork[e];
      double r = v > 0 ? mvCov.at(j, e) / std::sqrt(v) : 0.0;
      if (j != e && j >= 1 && std::fabs(r) > 0.998) {
        trace("High correlation for (", num(j) + "," + num(e) + ") cor = " + num(r));
        // The one less correlated with the target goes.
        if (std::fabs(mvCor.at(0, j)) < std::fabs(mvCor.at(0, e)))
          mvValid[j] = 0;
        else
          mvValid[e] = 0;
      }
      if (r > 1.0) r = 1.0;
      if (r < -1.0) r = -1.0;
      mvCor.at(j, e) = r;
      mvCor.at(e, j) = r;
    }
  }
  if (qrxStatTraceOn(QRXTRC_ALL)) {
    std::string line;
    for (int32_t e = 0; e < k; ++e) line += " ," + num(mvSum[e]);
    trace("Means vector: ", line, QRXTRC_ALL);
    for (const auto* m : {&mvCov, &mvCor}) {
      trace(m == &mvCov ? "Covar matrix: " : "Correlation matrix: ", std::string(), QRXTRC_ALL);
      for (int32_t i = 0; i < k; ++i) {
        std::string row = num(i);
        for (int32_t j = 0; j < k; ++j) row += " ," + num(m->at(i, j));
        trace("", row, QRXTRC_ALL);
      }
    }
  }
  return 0;
}

std::unique_ptr<int32_t[]> QRXStepwiseRegression::activeFlags() const {
  std::unique_ptr<int32_t[]> flags(new (std::nothrow) int32_t[static_cast<size_t>(mvColumns)]);
  if (flags == nullptr) {
    trace("End statistic - insufficient memory");
    return nullptr;
  }
  for (int32_t c = 0; c < mvColumns; ++c) flags[c] = mvActive[c];
  return flags;
}

// Moves column k into the model, or out of it when it is in: a second sweep undoes the first apart
// from rounding. With a correlation of 0.8 between target and column, entry (0, 0) goes from 1 to
// 1 - 0.8 * 0.8 = 0.36, the share left unexplained, and (k, 0) becomes 0.8, the standardized
// coefficient. Callers must flip mvActive themselves.
void QRXStepwiseRegression::sweep(int32_t k) {
  const int32_t n = mvColumns;
  std::vector<double> w(static_cast<size_t>(n));
  for (int32_t j = 0; j < n; ++j) w[j] = mvCor.at(k, j);
  const double pivot = w[k];
  // A column without variance cannot be swept: nothing changes.
  if (pivot == 0.0) return;
  for (int32_t i = 0; i < n; ++i) {
    if (i == k) continue;
    const double aik = mvCor.at(i, k);
    for (int32_t j = 0; j < n; ++j) {
      if (j == k) continue;
      double v = mvCor.at(i, j) - w[j] / pivot * aik;
      // Keeps these entries from being exactly 0: smaller amounts are held at 1e-18 with their
      // sign, and 0 becomes 1e-18.
      if (std::fabs(v) <= 1e-18) v = v < 0 ? -1e-18 : 1e-18;
      mvCor.at(i, j) = v;
    }
  }
  // Row and column k change only now, because the loop above still needs their old values.
  for (int32_t i = 0; i < n; ++i) {
    if (i == k) continue;
    mvCor.at(i, k) = -mvCor.at(i, k) / pivot;
    mvCor.at(k, i) = mvCor.at(k, i) / pivot;
  }
  mvCor.at(k, k) = 1.0 / pivot;
}

// Sweeps in the valid members that are still in the group; the reference member is passed over
// because its mvInGroup is 0. Returns 1 when at least one was swept.
int QRXStepwiseRegression::activateGroup(int32_t start, int32_t end) {
  int done = 0;
  for (int32_t c = start; c < end; ++c) {
    if (!mvInGroup[c] || !mvValid[c]) continue;
    if (mvActive[c]) {
      trace("Error: try to activate an active variable of a group");
      trace("Group(", num(start) + ", " + num(end) + ")");
      continue;
    }
    sweep(c);
    mvActive[c] = 1;
    done = 1;
  }
  return done;
}

void QRXStepwiseRegression::deactivateGroup(int32_t start, int32_t end) {
  for (int32_t c = start; c < end; ++c) {
    if (!mvInGroup[c]) continue;
    if (!mvActive[c]) {
      trace("Error: try to deactivate a none active variable of a group");
      continue;
    }
    sweep(c);
    mvActive[c] = 0;
  }
}

int QRXStepwiseRegression::activate(int32_t column) {
  if (mvGrouped[column]) return activateGroup(mvGroupStart[column], mvGroupEnd[column]);
  if (!mvValid[column]) return 0;
  if (mvActive[column]) {
    trace("Error: try to activate an active variable");
    return 1;
  }
  sweep(column);
  mvActive[column] = 1;
  return 1;
}

// next is the column after this one, or the end of its whole group, so that a loop over candidates
// meets each group once.
int QRXStepwiseRegression::activateNext(int32_t column, int32_t& next) {
  if (mvGrouped[column]) {
    next = mvGroupEnd[column];
    return activateGroup(mvGroupStart[column], mvGroupEnd[column]);
  }
  next = column + 1;
  if (!mvValid[column] || mvActive[column]) return 0;
  sweep(column);
  mvActive[column] = 1;
  return 1;
}

void QRXStepwiseRegression::deactivate(int32_t column) {
  if (mvGrouped[column]) return deactivateGroup(mvGroupStart[column], mvGroupEnd[column]);
  if (!mvValid[column]) {
    mvActive[column] = 0;
    return;
  }
  if (!mvActive[column]) return trace("Error: try to deactivate a none active variable");
  sweep(column);
  mvActive[column] = 0;
}

int QRXStepwiseRegression::isActive(int32_t column, int32_t& next) const {
  if (!mvGrouped[column]) {
    next = column + 1;
    return mvActive[column];
  }
  next = mvGroupEnd[column];
  for (int32_t c = mvGroupStart[column]; c < mvGroupEnd[column]; ++c)
    if (mvInGroup[c] && mvActive[c]) return 1;
  return 0;
}

// A group is as weak as its weakest active member: with 0.01 and 0.20 the result is 0.20, as small
// values are the strong ones. Without an active member it is 1.0. The figures are those of the
// last anova call.
double QRXStepwiseRegression::groupSignificance(int32_t column) const {
  if (!mvGrouped[column]) return mvCoefficients->significance[column];
  double s = -1.0;
  for (int32_t c = mvGroupStart[column]; c < mvGroupEnd[column]; ++c)
    if (mvInGroup[c] && mvActive[c] && mvCoefficients->significance[c] > s)
      s = mvCoefficients->significance[c];
  return s < 0 ? 1.0 : s;
}

short QRXStepwiseRegression::failedAnova(const char* text) {
  trace(text);
  mvAnova.clear();
  return qrxStatError(kMsgNoAnova);
}

// Reads the analysis off the swept matrix, where (0, 0) is the share of the target's variation
// left unexplained. With 12 observations, an intercept, one active column and e = 0.36, r is 10, R
// square 0.64, the adjusted value 1 - 11 * 0.36 / 10 = 0.604 and F 0.64 / 0.036, about 17.8.
// mvAnova is cleared on failure.
short QRXStepwiseRegression::anova() {
  QRXRegressionCoefficients& co = *mvCoefficients;
  co.reset();
  const int32_t k = mvColumns;
  int32_t p = 0;
  for (int32_t c = 1; c < k; ++c) p += mvActive[c] ? 1 : 0;
  const double n = mvObservations;
  const int32_t b = mvIntercept;
  QRXStepwiseAnova& a = mvAnova;
  a.regression.degreesOfFreedom = p;
  a.total.sumOfSquares = (n - 1.0) * mvCov.at(0, 0);
  const double totalSS = a.total.sumOfSquares;
  a.total.degreesOfFreedom = mvObservations - b;
  const int32_t r = mvObservations - b - p;
  a.residual.degreesOfFreedom = r;
  if (r < 1) return failedAnova("ivAnova.residual.dOF < 1 ");
  double e = mvCor.at(0, 0);
  if (e > 1.0) e = 1.0;
  a.rSquared = 1.0 - e;
  if (p > 0) {
    a.regression.sumOfSquares = a.rSquared * totalSS;
    a.regression.meanSquare = a.regression.sumOfSquares / p;
  }
  a.residual.sumOfSquares = std::fabs(e * totalSS);
  a.residual.meanSquare = a.residual.sumOfSquares / r;
  a.adjustedRSquared = 1.0 - (n - b) * e / r;
  // A residual this small would make F divide by almost nothing. An R square of exactly 0, as with
  // an unswept matrix whose (0, 0) is 1, ends here too.
  if (e / r < 1e-30 || a.rSquared == 0.0) return failedAnova("temp to small");
  const double s = std::sqrt(a.residual.meanSquare);
  a.standardError = s;
  if (p > 0) {
    a.regression.fValue = (a.rSquared / p) / (e / r);
    a.regression.significance = 1.0 - qrxFDistribution(a.regression.fValue, p, r);
  }
  a.multipleR = std::sqrt(a.rSquared);
  double accumulator = 0.0;
  if (b) {
    co.coefficient[0] = mvSum[0];
    accumulator = 1.0 / n;
  }
  for (int32_t j = 1; j < k; ++j) {
    if (!mvActive[j]) continue;
    const double v = mvCov.at(j, j);
    if (v == 0.0) {
      co.significance[j] = 1.0;
      continue;
    }
    if (v < 1e-30) return failedAnova("tempcovi to small");
    const double wj = v * (n - 1.0);
    // Scales the standardized coefficient back to the units of the data. With target variance 4,
    // column variance 1 and 0.8 in the matrix it is 2 * 0.8 = 1.6; for a column mean of 3 and a
    // target mean of 10 the intercept becomes 10 - 4.8 = 5.2.
    co.coefficient[j] = std::sqrt(totalSS / wj) * mvCor.at(j, 0);
    co.standardError[j] = std::sqrt(std::fabs(mvCor.at(j, j)) / wj) * s;
    if (b) {
      co.coefficient[0] -= mvSum[j] * co.coefficient[j];
      // The variance of the intercept needs the means of all pairs of active columns, weighted by
      // the matrix entry between them, on top of the 1 / n set above; columns without variance add
      // nothing.
      double inner = 0.0;
      for (int32_t m = 1; m < k; ++m) {
        if (!mvActive[m]) continue;
        const double vm = mvCov.at(m, m);
        if (vm > 0.0 && vm < 1e-30) return failedAnova("tempcovj to small");
        if (vm > 0.0) inner += mvCor.at(j, m) * mvSum[m] / std::sqrt(vm * (n - 1.0));
      }
      accumulator += mvSum[j] / std::sqrt(wj) * inner;
    }
    co.tValue[j] = co.coefficient[j] / co.standardError[j];
    co.fValue[j] = co.tValue[j] * co.tValue[j];
    co.beta[j] = mvCor.at(j, 0);
    co.significance[j] = 1.0 - qrxFDistribution(co.fValue[j], 1, r);
    co.significanceCopy[j] = co.significance[j];
  }
  if (b) co.standardError[0] = std::sqrt(std::fabs(accumulator)) * s;
  return 0;
}

// --- selection ------------------------------------------------------------------------

int QRXStepwiseRegression::tryCandidate(int32_t column, double& significance, double& rSquared,
                                        int32_t& next) {
  // Measures the model with the column or its group added, then takes it out again. When the
  // result is 0 the two figures are not to be used, but next is set either way. anova has to run
  // again before mvAnova and mvCoefficients stand for the current model.
  int32_t after = column + 1;
  const int active = isActive(column, after);
  next = after;
  if (active) return 0;
  if (!activateNext(column, next)) return 0;
  const short status = anova();
  significance = groupSignificance(column);
  rSquared = mvAnova.rSquared;
  deactivate(column);
  return status == 0 ? 1 : 0;
}

// All indicators of a group together can add up to the intercept's column of ones, so one is left
// out. Each member is tried with nothing else active, and the one with the largest significance
// becomes the reference: of 0.02, 0.40 and 0.15 it is the second. Members that are invalid or give
// no analysis are taken out too.
void QRXStepwiseRegression::selectReferenceMembers() {
  saveCorrelations();
  for (int32_t c = 1; c < mvColumns;) {
    if (!mvGrouped[c]) {
      ++c;
      continue;
    }
    const int32_t start = mvGroupStart[c];
    const int32_t end = mvGroupEnd[c];
    int32_t best = -1;
    double bestSignificance = 0.0;
    for (int32_t m = start; m < end; ++m) {
      if (!mvValid[m]) {
        mvInGroup[m] = 0;
        continue;
      }
      if (!mvInGroup[m]) continue;
      sweep(m);
      mvActive[m] = 1;
          const short status = anova();
      sweep(m);
      mvActive[m] = 0;
      if (status != 0) {
        trace("No sig for Group index = ", num(m), QRXTRC_ALL);
        mvInGroup[m] = 0;
        continue;
      }
      const double s = mvCoefficients->significance[m];
      trace("Sig = ", num(s) + " Group index = " + num(m), QRXTRC_ALL);
      if (s > bestSignificance) {
        bestSignificance = s;
        best = m;
      }
    }
    if (best < 0) best = start;
    mvInGroup[best] = 0;
    c = end > c ? end : c + 1;
  }
  restoreCorrelations();
}

// Tries each column or group once and fills the three lists side by side, smallest significance
// first and, among equals, larger R square first. The lists keep mvColumns entries; places without
// a candidate hold significance 1.0 and column 0.
void QRXStepwiseRegression::rankCandidates(int32_t first, int32_t end,
                                           std::vector<double>& significances,
                                           std::vector<double>& rSquares,
                                           std::vector<int32_t>& columns) {
  const size_t n = static_cast<size_t>(mvColumns);
  significances.assign(n, 1.0);
  rSquares.assign(n, 0.0);
  columns.assign(n, 0);
  saveCorrelations();
  for (int32_t c = first < 1 ? 1 : first; c < end && c < mvColumns;) {
    double s = 1.0, r2 = 0.0;
    int32_t next = c + 1;
    if (tryCandidate(c, s, r2, next)) {
      size_t at = 0;
      while (at < n && !(significances[at] > s || (significances[at] == s && rSquares[at] <= r2)))
        ++at;
      if (at < n) {
        significances.insert(significances.begin() + static_cast<std::ptrdiff_t>(at), s);
        rSquares.insert(rSquares.begin() + static_cast<std::ptrdiff_t>(at), r2);
        columns.insert(columns.begin() + static_cast<std::ptrdiff_t>(at), c);
        significances.pop_back();
        rSquares.pop_back();
        columns.pop_back();
      }
    }
    c = next > c ? next : c + 1;
  }
  if (qrxStatTraceOn(QRXTRC_ALL)) {
    for (size_t i = 0; i < n; ++i)
      trace("Sorted cor= ", num(rSquares[i]) + " , sig =" + num(significances[i]) + " , " +
                                num(columns[i]), QRXTRC_ALL);
  }
  restoreCorrelations();
}

// A result of 0 means none, as column 0 is the target. Equal significance is decided by the larger
// R square. A new best pushes the former one down to second, so one pass is enough.
void QRXStepwiseRegression::findTwoBestCandidates(int32_t& best, double& bestSignificance,
                                                  int32_t& second, double& secondSignificance) {
  best = second = 0;
  bestSignificance = secondSignificance = 1.0;
  double bestR2 = -1.0, secondR2 = -1.0;
  saveCorrelations();
  for (int32_t c = 1; c < mvColumns;) {
    double s = 1.0, r2 = 0.0;
    int32_t next = c + 1;
    if (tryCandidate(c, s, r2, next)) {
      if (s < bestSignificance || (s == bestSignificance && r2 > bestR2)) {
        second = best;
        secondSignificance = bestSignificance;
        secondR2 = bestR2;
        best = c;
        bestSignificance = s;
        bestR2 = r2;
      } else if (s < secondSignificance || (s == secondSignificance && r2 > secondR2)) {
        second = c;
        secondSignificance = s;
        secondR2 = r2;
      }
    }
    c = next > c ? next : c + 1;
  }
  restoreCorrelations();
}

void QRXStepwiseRegression::findBestCandidate(int32_t& column, double& significance) {
  int32_t second = 0;
  double secondSignificance = 1.0;
  findTwoBestCandidates(column, significance, second, secondSignificance);
}

// Looks at single columns, not at groups, in the figures of the last anova. One weak member is
// therefore enough for stepwise to take out its whole group, since deactivate works on groups.
void QRXStepwiseRegression::mostInsignificant(int32_t& column, double& significance) const {
  column = 0;
  significance = 1.0;
  double largest = -1.0;
  for (int32_t c = 1; c < mvColumns; ++c) {
    if (!mvActive[c]) continue;
    const double s = mvCoefficients->significance[c];
    if (s > largest) {
      largest = s;
      column = c;
    }
  }
  if (column == 0) {
    trace("No active variable available");
    return;
  }
  significance = largest;
}

// Ranks the candidates once, adds them in that order and keeps one only if the criterion rises
// above the best so far and its significance is at most 0.95. Adjusted R square can fall: if it
// goes from 0.60 to 0.598, the column is taken out again. A backward pass then removes columns
// above 0.95.
short QRXStepwiseRegression::forwardByRanking(int criterionRSquared) {
  std::vector<double> significances, rSquares;
  std::vector<int32_t> columns;
  try {
    rankCandidates(1, mvColumns, significances, rSquares, columns);
  } catch (const std::bad_alloc&) {
    return qrxStatError(kMsgNoMemory);
  }
  double best = 0.0;
  for (size_t i = 0; i < columns.size() && mvAnova.rSquared <= 0.999; ++i) {
    // Unused places of the ranking carry 1.0 and column 0, the target, which must not be
    // activated.
    if (significances[i] == 1.0) continue;
    const int32_t c = columns[i];
    int32_t next = c + 1;
    if (isActive(c, next)) continue;
    activate(c);
    const short status = anova();
    const double value = criterionRSquared ? mvAnova.rSquared : mvAnova.adjustedRSquared;
    const double s = groupSignificance(c);
    if (status != 0 || value <= best || s > 0.95) {
      std::string why;
      if (status != 0)
        why = " because can not calculate ANOVA";
      else if (s > 0.95)
        why = " because of SIG(" + num(s) + ")";
      else
        why = " because of COR(" + num(value) + ")";
      trace("Can not add Variable(", num(c) + ")" + why, QRXTRC_ALL);
      deactivate(c);
      // Brings mvAnova and the coefficients back to the model without the column; the loop
      // condition and the backward pass read them.
      anova();
      continue;
    }
    best = value;
    QRXMsg::updateStatusQuality(7422, mvAnova.rSquared);
    trace("Adding(", num(c) + ")", QRXTRC_ALL);
    trace("          R square:", num(mvAnova.rSquared), QRXTRC_ALL);
    trace(" Adjusted R square:", num(mvAnova.adjustedRSquared), QRXTRC_ALL);
  }
  // Backward pass. A removal that makes the analysis fail is undone, and
  // that column is not tried again.
  std::vector<int32_t> kept(static_cast<size_t>(mvColumns), 0);
  for (;;) {
    int32_t c = 0;
    double s = 1.0;
    c = 0;
    double largest = -1.0;
    for (int32_t j = 1; j < mvColumns; ++j) {
      if (!mvActive[j] || kept[static_cast<size_t>(j)]) continue;
      if (mvCoefficients->significance[j] > largest) {
        largest = mvCoefficients->significance[j];
        c = j;
      }
    }
    if (c == 0 || largest <= 0.95) break;
    s = largest;
    deactivate(c);
    if (anova() != 0) {
      activate(c);
      anova();
      kept[static_cast<size_t>(c)] = 1;
      continue;
    }
    trace("Remove ", num(c) + " sig =" + num(s), QRXTRC_ALL);
  }
  if (qrxStatTraceOn(QRXTRC_ALL)) traceSignificances();
  return 0;
}

// Each round adds the best candidate below entryLevel, then removes columns above removalLevel,
// worst first. With levels 0.05 and 0.10 a candidate at 0.03 enters, and a column that has risen
// to 0.15 goes. It ends when no candidate qualifies, when R square exceeds 0.999, or when removals
// undo recent additions.
short QRXStepwiseRegression::stepwise(double entryLevel, double removalLevel) {
  int32_t previous = 0;
  for (bool last = false; !last;) {
    int32_t column = 0;
    double significance = 1.0;
    findBestCandidate(column, significance);
    int32_t added = 0;
    if (column > 0 && significance < entryLevel) {
      trace("ADD -> ", num(column) + " " + num(significance));
      activate(column);
      const short status = anova();
      if (status != 0) {
        trace("Error: can not calculate final Anova");
        return status;
      }
      QRXMsg::updateStatusQuality(7422, mvAnova.rSquared);
      if (mvAnova.rSquared > 0.999) {
        trace("End stepwise because cor >", "ivAnova.squaredCor");
        last = true;
      }
      added = column;
    } else {
      trace("most import variable ", num(column) + " Sig:" + num(significance));
      trace("END Stepwise");
      // The trials of findBestCandidate left the figures of another model; mostInsignificant below
      // needs those of the current one.
      if (anova() != 0) trace("Error CalcAnova");
      last = true;
    }
    int32_t removals = 0;
    for (;;) {
      int32_t c = 0;
      double s = 1.0;
      mostInsignificant(c, s);
      if (c == 0 || s <= removalLevel) break;
      trace("REMOVE <- ", num(c) + " " + num(s));
      deactivate(c);
      anova();
      ++removals;
      int32_t start = c, end = c + 1;
      const bool inAdded = added != 0 && (c == added || (groupOf(added, start, end) && c >= start && c < end));
      // Keeps columns from entering and leaving without end. If one round adds 4 and removes
      // nothing, and the next adds 7 and then removes 2 and 4, that round is the last. Its
      // removals still go on until no column is above the level.
      if (inAdded || (removals >= 2 && previous != 0 && c == previous)) last = true;
    }
    previous = removals == 0 ? added : 0;
  }
  return 0;
}

// Adds columns without testing their significance. A group goes in as a whole, and one anova after
// the last sweep gives the figures.
short QRXStepwiseRegression::enterAll() {
  for (int32_t c = 1; c < mvColumns;) {
    int32_t next = c + 1;
    int32_t after = c + 1;
    if (!isActive(c, after) && mvValid[c]) activateNext(c, next);
    else next = after;
    c = next > c ? next : c + 1;
  }
  return anova();
}

void QRXStepwiseRegression::traceSignificances() const {
  for (int32_t c = 1; c < mvColumns; ++c)
    if (mvActive[c])
      trace("Sig =", num(mvCoefficients->significance[c]) + ", Index = " + num(c));
}

void QRXStepwiseRegression::traceValidity() const {
  for (int32_t c = 1; c < mvColumns; ++c) {
    if (mvValid[c]) continue;
    if (mvActive[c])
      trace("Variable Index = ", num(c) + " is not valid, but active");
    else
      trace("Variable Index = ", num(c) + " is not valid");
  }
}

// Expects prepare to have succeeded. The reference members are chosen first, because that step
// tests each member with no other column active. An unknown method returns -2 after that choice,
// before any column is selected.
short QRXStepwiseRegression::run(int32_t method, double entryLevel, double removalLevel) {
  QRXMsg::updateStatusQuality(7422, 0.0);
  selectReferenceMembers();
  short status = 0;
  switch (method) {
    case forwardRSquared:
      status = forwardByRanking(1);
      break;
    case forwardAdjustedRSquared:
      QRXMsg::updateStatusMessage(mvDivisor < 2 ? 7435 : 7434);
      status = forwardByRanking(0);
      break;
    case stepwiseSelection:
      QRXMsg::updateStatusMessage(mvDivisor < 2 ? 7433 : 7432);
      status = stepwise(entryLevel, removalLevel);
      break;
    case allColumns:
      status = enterAll();
      break;
    default:
      return -2;
  }
  QRXMsg::updateStatusQuality(7422, mvAnova.rSquared);
  traceValidity();
  return status;
}
