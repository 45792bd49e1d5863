// QRXStepwiseRegression: the statistics engine's linear regression over a
// design of numbered columns. Column 0 is the target; columns 1 on are the
// predictors (powers of numeric fields, indicators of categorical members;
// the indicators of one field form a group that enters and leaves as a
// whole). Observations are summed one at a time; prepare turns the sums
// into means, covariances and correlations and marks the columns that
// cannot be used; the model is changed by sweeping the correlation matrix
// and judged by an analysis of variance that also gives the coefficients.
// run chooses the model by one of four methods.
//
// Life: allocate, defineGroup per categorical field, addObservation per
// record, prepare, run, then read activeFlags, coefficients, means and the
// analysis of variance. The active flags and the swept correlation matrix
// always describe the same model.
//
// Missing observations are QRX_STAT_MISSING (they count as the column's
// running mean). Messages (component statistics): 7213, 7219, 7220; trace
// lines begin with "qrxssspr: ".
//
// Thread safety: one thread at a time per engine.
#ifndef QRX_STEPWISE_REGRESSION_H
#define QRX_STEPWISE_REGRESSION_H

#include <cstdint>
#include <memory>
#include <vector>

#include "QRXStatContainers.h"
#include "qrxexport.h"

// The analysis of variance of the current model.
struct QRXStepwiseAnova {
  struct Row {
    int32_t degreesOfFreedom = 0;
    double sumOfSquares = 0.0;
    double meanSquare = 0.0;
    double fValue = 0.0;
    double significance = 0.0;
  };
  double multipleR = 0.0;
  double adjustedRSquared = 0.0;
  double rSquared = 0.0;  // the squared correlation
  double standardError = 0.0;
  Row regression;
  Row residual;
  Row total;

  void clear() { *this = QRXStepwiseAnova(); }
};

class QRX_EXPORT QRXStepwiseRegression {
 public:
  enum Method : int32_t { forwardRSquared = 1, forwardAdjustedRSquared = 2, stepwiseSelection = 3,
                          allColumns = 4 };

  QRXStepwiseRegression();
  ~QRXStepwiseRegression();
  QRXStepwiseRegression(const QRXStepwiseRegression&) = delete;
  QRXStepwiseRegression& operator=(const QRXStepwiseRegression&) = delete;

  // 0, or -2 after 7219.
  short allocate(int32_t columns);
  // Makes the columns [start, end) one group.
  void defineGroup(int32_t start, int32_t end);
  // 1 with the bounds when column is grouped, else 0.
  int groupOf(int32_t column, int32_t& start, int32_t& end) const;
  // values[0 .. columns - 1].
  void addObservation(const double* values);
  // 0, or -2 after 7213.
  short prepare(int32_t intercept, int32_t divisor);
  // 0, or negative; see the selection methods.
  short run(int32_t method, double entryLevel, double removalLevel);

  // A new copy of the active flags (the caller owns it); null on failure.
  std::unique_ptr<int32_t[]> activeFlags() const;
  const QRXStatVector& means() const { return mvSum; }
  const QRXRegressionCoefficients& coefficients() const { return *mvCoefficients; }
  double coefficient(int32_t column) const { return mvCoefficients->coefficient[column]; }
  const QRXStepwiseAnova& analysisOfVariance() const { return mvAnova; }
  int32_t getColumns() const { return mvColumns; }
  int32_t getObservations() const { return mvObservations; }
  int32_t getIntercept() const { return mvIntercept; }
  int32_t getDivisor() const { return mvDivisor; }
  bool isValid(int32_t column) const { return mvValid[column] != 0; }
  bool isActiveColumn(int32_t column) const { return mvActive[column] != 0; }
  bool isInGroup(int32_t column) const { return mvInGroup[column] != 0; }
  double correlation(int32_t i, int32_t j) const { return mvCor.at(i, j); }

  // --- model changes (the swept matrix follows the active flags) ----------------
  void sweep(int32_t column);
  // 1 when a column (or a member of its group) was activated.
  int activate(int32_t column);
  // As activate; next is the next column to look at (group end or column + 1),
  // and an already active ungrouped column gives 0.
  int activateNext(int32_t column, int32_t& next);
  void deactivate(int32_t column);
  int activateGroup(int32_t start, int32_t end);
  void deactivateGroup(int32_t start, int32_t end);
  int isActive(int32_t column, int32_t& next) const;
  double groupSignificance(int32_t column) const;
  // The analysis of variance and the coefficients of the active model;
  // 0, or -2 after 7220.
  short anova();
  void saveCorrelations() { mvSaved = mvCor; }
  void restoreCorrelations() { mvCor = mvSaved; }

  // --- selection (run uses these) -------------------------------------------------
  void selectReferenceMembers();
  void rankCandidates(int32_t first, int32_t end, std::vector<double>& significances,
                      std::vector<double>& rSquares, std::vector<int32_t>& columns);
  void findBestCandidate(int32_t& column, double& significance);
  void findTwoBestCandidates(int32_t& best, double& bestSignificance, int32_t& second,
                             double& secondSignificance);
  void mostInsignificant(int32_t& column, double& significance) const;
  short forwardByRanking(int criterionRSquared);
  short stepwise(double entryLevel, double removalLevel);
  short enterAll();
  void traceSignificances() const;
  void traceValidity() const;

 private:
  short failedAnova(const char* trace);
  // Evaluates the candidate at column (its group as a whole): activates it,
  // computes the analysis and deactivates it. 1 with its significance and R²
  // when the analysis succeeded; next is the column after the candidate.
  int tryCandidate(int32_t column, double& significance, double& rSquared, int32_t& next);

  std::unique_ptr<QRXRegressionCoefficients> mvCoefficients;
  QRXStepwiseAnova mvAnova;
  int32_t mvColumns;
  int32_t mvObservations;
  int32_t mvDivisor;
  int32_t mvIntercept;
  QRXStatMatrix mvSaved;
  QRXStatMatrix mvCor;
  QRXStatMatrix mvCov;    // the cross products before prepare
  QRXStatMatrix mvCount;  // observations per pair
  QRXStatVector mvSum;    // the means after prepare
  QRXStatVector mvWork;   // the variances after prepare
  QRXStatIntVector mvValid;
  QRXStatIntVector mvActive;
  QRXStatIntVector mvGrouped;
  QRXStatIntVector mvInGroup;
  QRXStatIntVector mvGroupStart;
  QRXStatIntVector mvGroupEnd;
};

#endif
