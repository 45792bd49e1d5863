// One record scored by a demographic clustering model of 10 fields (4
// categorical, 3 discretised, 3 numeric) and 8 segments, version 8.1,
// three ways in one run:
//   DemographicFeederAndKernel   the record text fed into the model's fields,
//                                then the kernel's comparison with every
//                                segment and the result text;
//   DemographicKernelScoreOnly   the kernel alone on fields already filled;
//   PlainCondorcetOverRecordText the same record texts parsed by hand (values
//                                by position) and the same Condorcet sums in
//                                plain C++ over precomputed arrays: best and
//                                second segment, score and confidence.
// All report ns/record and allocations per record after warm-up. Compare
// the rows on one core (taskset -c N).
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "QRXCategoricalField.h"
#include "QRXContinuousStatistics.h"
#include "QRXDClusteringResult.h"
#include "QRXDemCluScoringKernel.h"
#include "QRXDiscreteStatistics.h"
#include "QRXNumericField.h"
#include "QRXScoringResult.h"
#include "QRXSingleRecordFeeder.h"
#include "QRXString.h"
#include "QRXUXMLostream.h"
#include "bench_allocations.h"

namespace {

// These sizes shape the model, the rows and the plain arrays alike, so one change here reaches
// them all. Plain::score also needs at least two segments, because its confidence divides by the
// second segment's total.
constexpr int kCategorical = 4;
constexpr int kCategories = 5;
constexpr int kDiscretized = 3;
constexpr int kIntervals = 6;
constexpr int kNumeric = 3;
constexpr int kBuckets = 8;
constexpr int kSegments = 8;
constexpr int kRows = 16;
// The distances at which two values count as half similar: intervals one step apart, numeric
// values 10 apart. They go into the PMML and also into the tables of Plain, and both sides must
// use the same ones to agree.
constexpr double kIntervalUnit = 1.0;
constexpr double kNumericUnit = 10.0;

// Gives 1 to 9, so no category is left empty; segment 1, field 1, category 1 gives 1 + 15 % 9 = 7.
int64_t categoryCount(int s, int k, int j) { return 1 + (s * 7 + k * 3 + j * 5) % 9; }
int64_t intervalCount(int s, int k, int j) { return 1 + (s * 5 + k * 2 + j * 3) % 7; }
// Gives -5 to 89, so some values lie outside the 0 to 80 range the numeric statistics are made
// with: i = 0 in segment 0, field 0 gives -5, and i = 7 gives 86.
double numericValue(int s, int k, int i) { return ((s * 10 + k * 7 + i * 13) % 95) - 5.0; }

const char* categoryText(int j) {
  static const char* texts[kCategories] = {"v0", "v1", "v2", "v3", "v4"};
  return texts[j];
}

// The segments' statistics, shared by the model's PMML and the plain code.
struct Statistics {
  // Each array is indexed by segment and each vector by field number within its kind, so the push
  // order in the constructor is the field order everywhere else.
  std::vector<QRXDiscreteStatistics> categorical[kSegments];
  std::vector<QRXDiscreteStatistics> discretized[kSegments];
  std::vector<QRXContinuousStatistics> numeric[kSegments];
  Statistics() {
    for (int s = 0; s < kSegments; ++s) {
      for (int k = 0; k < kCategorical; ++k) {
        QRXDiscreteStatistics d;
        for (int j = 0; j < kCategories; ++j) d.update(j, 1, categoryCount(s, k, j));
        d.complete();
        categorical[s].push_back(d);
      }
      for (int k = 0; k < kDiscretized; ++k) {
        QRXDiscreteStatistics d;
        for (int j = 0; j < kIntervals; ++j) d.update(j, 1, intervalCount(s, k, j));
        d.complete();
        discretized[s].push_back(d);
      }
      for (int k = 0; k < kNumeric; ++k) {
        QRXContinuousStatistics c(kBuckets, 10.0, 0.0, 80.0, QRX_WU_ABSOLUTE);
        for (int i = 0; i < 20; ++i) c.update(numericValue(s, k, i), 1, 1);
        c.complete();
        numeric[s].push_back(c);
      }
    }
  }
};

// Built on the first call and kept until the program ends, which lets modelPMML hand out plain
// pointers to its elements.
const Statistics& statistics() {
  static const Statistics all;
  return all;
}

// Builds the ten fields, a clustering result over them and its eight segments, then writes the
// result as XML text. An empty string means that initialising or saving failed; Opened tests for
// it.
std::string modelPMML() {
  // Declared first and so destroyed last: the arrays below and r are given plain pointers to these
  // fields.
  std::vector<std::unique_ptr<QRXField>> owned;
  QRXArray<QRXField*> discrete(nullptr, 8);
  QRXArray<QRXNumericField*> continuous(nullptr, 4);
  for (int k = 0; k < kDiscretized; ++k) {
    QRXNumericField* f = new QRXNumericField(("d" + std::to_string(k)).c_str(), 8, QRX_FT_DISCRETE_NUMERIC);
    QRXArray<double> values(0.0, kIntervals);
    // The discretised values are the numbers 1 to 6, while the statistics count them under the
    // indices 0 to 5. Hence the + 1 in rowTexts and the - 1 in the hand parser.
    for (int j = 0; j < kIntervals; ++j) values.addAsLast(j + 1.0);
    f->setValueRange(&values, nullptr, nullptr);
    // The field itself carries the statistics of segment 0; those of each segment go in with its
    // QRXDCluster below.
    f->setDiscrStatistics(statistics().discretized[0][static_cast<size_t>(k)]);
    owned.emplace_back(f);
    discrete.addAsLast(f);
  }
  for (int k = 0; k < kCategorical; ++k) {
    QRXCategoricalField* f = new QRXCategoricalField(("c" + std::to_string(k)).c_str(), 8, QRX_FT_CATEGORICAL);
    QRXArray<char*> values(nullptr, kCategories);
    for (int j = 0; j < kCategories; ++j) values.addAsLast(const_cast<char*>(categoryText(j)));
    f->setValueRange(&values, nullptr, nullptr);
    f->setDiscrStatistics(statistics().categorical[0][static_cast<size_t>(k)]);
    owned.emplace_back(f);
    discrete.addAsLast(f);
  }
  for (int k = 0; k < kNumeric; ++k) {
    QRXNumericField* f = new QRXNumericField(("n" + std::to_string(k)).c_str(), 8, QRX_FT_CONTINUOUS);
    f->setContStatistics(statistics().numeric[0][static_cast<size_t>(k)]);
    owned.emplace_back(f);
    continuous.addAsLast(f);
  }
  short rc = 0;
  QRXDClusteringResult r(rc, "bench", "bench.res");
  r.setResultType(QRX_RT_DEMOGR_CLUSTER);
  if (r.initialize(&continuous, &discrete, nullptr, nullptr) != 0) return "";
  for (int s = 0; s < kSegments; ++s) {
    QRXArray<QRXContinuousStatistics*> c(nullptr, 4);
    for (const QRXContinuousStatistics& x : statistics().numeric[s]) c.addAsLast(const_cast<QRXContinuousStatistics*>(&x));
    QRXArray<QRXDiscreteStatistics*> d(nullptr, 8);
    // Discretised before categorical, the order in which the fields were added to discrete above.
    // Swapping these two loops would pair statistics with the wrong fields.
    for (const QRXDiscreteStatistics& x : statistics().discretized[s]) d.addAsLast(const_cast<QRXDiscreteStatistics*>(&x));
    for (const QRXDiscreteStatistics& x : statistics().categorical[s]) d.addAsLast(const_cast<QRXDiscreteStatistics*>(&x));
    new QRXDCluster(rc, ("s" + std::to_string(s)).c_str(), &r, &c, &d, QRX_CUM_APPLICATION);
  }
  // One unit per field of the kind, set before the result is written so that the units are there
  // for the PMML.
  QRXArray<double> du(0.0, kDiscretized);
  for (int k = 0; k < kDiscretized; ++k) du.addAsLast(kIntervalUnit);
  QRXArray<double> cu(0.0, kNumeric);
  for (int k = 0; k < kNumeric; ++k) cu.addAsLast(kNumericUnit);
  r.setDiscrFieldDistanceUnits(&du);
  r.setContFieldDistanceUnits(&cu);
  std::ostringstream text;
  {
    // The writer is flushed and gone before text is read; output still pending in it would
    // otherwise be missing from the PMML.
    QRXUXMLostream out(text, 1);
    if (r.saveResultsXML(out) != 0) return "";
    out.flushPendingStuff(0);
  }
  std::string pmml = text.str();
  const std::string application = "<Application name=\"Velmora Mining\" version=\"\"/>";
  // Fills the empty version attribute with 8.1, the form whose sums Plain computes. If the exact
  // spelling is not found, the text is returned as it was.
  const size_t at = pmml.find(application);
  if (at != std::string::npos) pmml.replace(at, application.size(), "<Application name=\"Velmora Mining\" version=\"8.1\"/>");
  return pmml;
}

// The row generators are pure functions of row and field, so agree can recompute the inputs of a
// row without parsing its text. Row 1, field 2 gives category 5 % 5 = 0.
int category(int r, int k) { return (r * 3 + k) % kCategories; }
int interval(int r, int k) { return (r * 5 + k * 2) % kIntervals; }
double numeric(int r, int k) { return 3.5 + ((r * 11 + k * 17) % 80); }

// The column names match the fields made in modelPMML, and the order c, d, n is what the hand
// parser relies on, as it reads by position. Row 0 holds v0 to v3, then 1, 3, 5, then 3.5, 20.5,
// 37.5.
std::vector<std::string> rowTexts() {
  std::vector<std::string> rows;
  for (int r = 0; r < kRows; ++r) {
    std::string row = "<row>";
    for (int k = 0; k < kCategorical; ++k) {
      row += "<column name=\"c" + std::to_string(k) + "\">" + categoryText(category(r, k)) + "</column>";
    }
    for (int k = 0; k < kDiscretized; ++k) {
      row += "<column name=\"d" + std::to_string(k) + "\">" + std::to_string(interval(r, k) + 1) + "</column>";
    }
    for (int k = 0; k < kNumeric; ++k) {
      char number[32];
      // Writes the shortest text that reads back as the same double, with no terminating zero; the
      // string is therefore built from the range up to end.ptr.
      const auto end = std::to_chars(number, number + sizeof number, numeric(r, k));
      row += "<column name=\"n" + std::to_string(k) + "\">" + std::string(number, end.ptr) + "</column>";
    }
    rows.push_back(row + "</row>");
  }
  return rows;
}

// The Condorcet sums of the 8.1 form, unweighted, as a C++ programmer would
// write them for this model: per segment and field the frequencies, and for
// numeric fields the bucket limits and densities, over a similarity table.
struct Plain {
  double categorical[kSegments][kCategorical][kCategories];
  double categoricalTotal[kSegments][kCategorical];
  double discretized[kSegments][kDiscretized][kIntervals];
  double discretizedTotal[kSegments][kDiscretized];
  double similarity[kIntervals][kIntervals];
  double lower[kSegments][kNumeric][kBuckets + 2];
  double upper[kSegments][kNumeric][kBuckets + 2];
  double density[kSegments][kNumeric][kBuckets + 2];
  double numericTotal[kSegments][kNumeric];
  // Entries 0 to 700 are the scaled normal distribution function at steps of 0.005, 701 is its
  // full value, and 702 is the factor that turns a distance into the z that lookup takes.
  double table[703];

  Plain() {
    std::vector<double> normal;
    // A polynomial approximation of the standard normal distribution function for x from 0 to 3.5;
    // x = 0 gives p = 1 and so 0.5. The limit 3.501 leaves room for the rounding that the repeated
    // addition piles up, so that all 701 entries are made.
    for (double x = 0.0; x < 3.501 && normal.size() < 701; x += 0.005) {
      const double p = 1.0 + 0.049867347 * x + 0.0211410061 * x * x + 0.0032776263 * x * x * x +
                       0.0000380036 * x * x * x * x + 0.0000488906 * x * x * x * x * x +
                       0.000005383 * x * x * x * x * x * x;
      normal.push_back(1.0 - 0.5 / std::pow(p, 16));
    }
    // With this scale, the difference of two entries is the integral of the similarity curve
    // between two bucket limits. The curve is 1 at distance 0 and 0.5 at one kNumericUnit.
    for (int j = 0; j < 701; ++j) table[j] = normal[static_cast<size_t>(j)] * kNumericUnit * 2.12893403886;
    table[701] = kNumericUnit * 2.12893403886;
    table[702] = 1.1774100225 / kNumericUnit;
    for (int i = 0; i < kIntervals; ++i) {
      for (int j = 0; j < kIntervals; ++j) {
        // The square of the factor is ln 2, so similarity halves at one unit: equal intervals give
        // 1, neighbours 0.5, two apart 0.5^4 = 0.0625. The cut at -307 keeps exp from
        // underflowing; here the largest square is about 17.3.
        const double z = (i - j) / kIntervalUnit * 0.8325546112;
        similarity[i][j] = -(z * z) < -307 ? 0.0 : std::exp(-(z * z));
      }
    }
    const Statistics& st = statistics();
    for (int s = 0; s < kSegments; ++s) {
      for (int k = 0; k < kCategorical; ++k) {
        categoricalTotal[s][k] = 0;
        for (int j = 0; j < kCategories; ++j) {
          categorical[s][k][j] = static_cast<double>(st.categorical[s][static_cast<size_t>(k)].getFrequency(j));
          categoricalTotal[s][k] += categorical[s][k][j];
        }
      }
      for (int k = 0; k < kDiscretized; ++k) {
        discretizedTotal[s][k] = 0;
        for (int j = 0; j < kIntervals; ++j) {
          discretized[s][k][j] = static_cast<double>(st.discretized[s][static_cast<size_t>(k)].getFrequency(j));
          discretizedTotal[s][k] += discretized[s][k][j];
        }
      }
      for (int k = 0; k < kNumeric; ++k) {
        const QRXContinuousStatistics& c = st.numeric[s][static_cast<size_t>(k)];
        numericTotal[s][k] = 0;
        for (int b = 0; b < kBuckets + 2; ++b) {
          c.getBucketLimits(b, lower[s][k][b], upper[s][k][b]);
          const double width = upper[s][k][b] - lower[s][k][b];
          const double f = static_cast<double>(c.getFrequency(b));
          // A bucket without width gets density 0 and is skipped when scoring, yet its frequency
          // still enters the total, so it counts as not similar.
          density[s][k][b] = width > 0 ? f / width : 0.0;
          numericTotal[s][k] += f;
        }
      }
    }
  }

  // Rounds z to the nearest 0.005, so 0.5 reads entry 100. Beyond 3.5 either way the result is the
  // full value or 0, which keeps the index within 0 to 700; negative z uses the symmetry of the
  // curve.
  double lookup(double z) const {
    if (z < -3.5) return 0.0;
    if (z > 3.5) return table[701];
    if (z > 0.0) return table[static_cast<int>(200.0 * z + 0.5)];
    return table[701] - table[static_cast<int>(-200.0 * z + 0.5)];
  }

  // Best and second segment, the best's score and the confidence.
  void score(const int* categories, const int* intervals, const double* values, int& best, double& score1,
             double& confidence) const {
    // f sums the similar frequencies of a segment. v, once doubled, is 2f - T, with T the sum of
    // the segment's field totals: similar minus dissimilar.
    double bestV = 0, bestF = 0, secondV = 0, secondF = 0;
    int second = -1;
    best = -1;
    for (int s = 0; s < kSegments; ++s) {
      double v = 0.0;
      double f = 0.0;
      for (int k = 0; k < kCategorical; ++k) {
        const double sim = categorical[s][k][categories[k]];
        f += sim;
        v += sim - (categoricalTotal[s][k]) * 0.5;
      }
      for (int k = 0; k < kDiscretized; ++k) {
        double sim = 0.0;
        for (int j = 0; j < kIntervals; ++j) sim += discretized[s][k][j] * similarity[intervals[k]][j];
        f += sim;
        v += sim - discretizedTotal[s][k] * 0.5;
      }
      for (int k = 0; k < kNumeric; ++k) {
        double sim = 0.0;
        const double x = values[k];
        for (int b = 0; b < kBuckets + 2; ++b) {
          if (density[s][k][b] == 0.0) continue;
          // The record's value is compared with a whole bucket at once, its frequency taken as
          // spread evenly: the integral of similarity from lower to upper limit, times the
          // density.
          sim += (lookup((upper[s][k][b] - x) * table[702]) - lookup((lower[s][k][b] - x) * table[702])) *
                 density[s][k][b];
        }
        double total = numericTotal[s][k];
        // Similarity is at most 1, but the approximated and rounded table can push the sum
        // slightly above the field's total.
        if (sim > total) sim = total;
        f += sim;
        v += sim - total * 0.5;
      }
      v *= 2.0;
      // The old best moves down to second place before it is replaced. With >= a tie goes to the
      // later segment, a choice that shows in the id agree compares.
      if (best < 0 || v >= bestV) {
        second = best;
        secondV = bestV;
        secondF = bestF;
        best = s;
        bestV = v;
        bestF = f;
      } else if (second < 0 || v >= secondV) {
        second = s;
        secondV = v;
        secondF = f;
      }
    }
    // Recovers T, since 2f - v = T. The score is then f / T, and the confidence reduces to best
    // score - second score + 0.5: scores of 0.7 and 0.6 give 0.6.
    const double d1 = 2 * bestF - bestV;
    const double d2 = 2 * secondF - secondV;
    score1 = bestF / d1;
    confidence = (bestV / d1 - secondV / d2 + 1.0) * 0.5;
  }
};

// Call it after the timing loop, with the allocation count taken just before that loop. The
// inverted rate is in seconds per iteration, so 2.5e-7 means 250 ns.
void report(benchmark::State& state, uint64_t before) {
  state.counters["allocs/record"] = static_cast<double>(benchAllocations() - before) /
                                    static_cast<double>(state.iterations());
  state.counters["ns/record"] = benchmark::Counter(
      static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// An absolute tolerance suits scores and confidences, which are of the order of 1. It is tight
// enough that Plain must keep the kernel's constants and table rounding; a more exact integral
// would not pass.
bool near(double a, double b) { return std::fabs(a - b) < 1e-9; }

// The kernel opened on the model's PMML, with a feeder over its fields.
struct Opened {
  // Members are destroyed in reverse order, so the feeder goes before the kernel whose fields it
  // was opened over.
  QRXDemCluScoringKernel kernel;
  QRXLangContext language;
  QRXDXMLFeeder feeder;
  std::string pmml;
  bool ok = false;
  Opened() {
    QRXString::setDefaultConverter("UTF-8");
    pmml = modelPMML();
    // Each step runs only if the one before succeeded, as the feeder needs the fields of an opened
    // kernel. The benchmarks must test ok before they use either.
    ok = !pmml.empty() &&
         kernel.open(QRXDMemData(reinterpret_cast<const unsigned char*>(pmml.data()),
                                 static_cast<uint32_t>(pmml.size()), "bench"),
                     &language) == 0 &&
         feeder.open(kernel.getFields()) == 0;
    if (ok) feeder.allValuesAreValid(0);
  }
};

// Every row scored by the kernel agrees with the plain sums.
bool agree(Opened& o, const Plain& plain, const std::vector<std::string>& rows) {
  QRXCluScoringResult result(nullptr, nullptr, 0);
  for (int r = 0; r < kRows; ++r) {
    // Feeding writes the record into the kernel's fields and score reads them there, so the order
    // matters.
    o.feeder.getNextRecord(rows[static_cast<size_t>(r)].c_str());
    o.kernel.score(&result);
    int c[kCategorical], d[kDiscretized];
    double x[kNumeric];
    for (int k = 0; k < kCategorical; ++k) c[k] = category(r, k);
    for (int k = 0; k < kDiscretized; ++k) d[k] = interval(r, k);
    for (int k = 0; k < kNumeric; ++k) x[k] = numeric(r, k);
    int best = 0;
    double score = 0.0;
    double confidence = 0.0;
    plain.score(c, d, x, best, score, confidence);
    int32_t id = 0;
    double s = 0.0;
    double conf = 0.0;
    // The kernel numbers segments from 1 and the plain code from 0, hence best + 1.
    if (result.getBestCluster(id) != 0 || id != best + 1 || result.getScoreOfBest(s) != 0 || !near(s, score) ||
        result.getConfidence(conf) != 0 || !near(conf, confidence)) {
      return false;
    }
  }
  return true;
}

void BM_DemographicFeederAndKernel(benchmark::State& state) {
  Opened o;
  const Plain plain;
  const std::vector<std::string> rows = rowTexts();
  // The comparison with the baseline only means something if both compute the same results, so a
  // mismatch skips the run. The check also puts every row through feeder and kernel before
  // counting starts.
  if (!o.ok || !agree(o, plain, rows)) {
    state.SkipWithError("the kernel did not open or disagrees with the plain sums");
    return;
  }
  QRXCluScoringResult result(nullptr, nullptr, 0);
  const uint64_t before = benchAllocations();
  int r = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(o.feeder.getNextRecord(rows[static_cast<size_t>(r)].c_str()));
    benchmark::DoNotOptimize(o.kernel.score(&result));
    // Cycles through the 16 rows, so that successive iterations do not score the same record.
    r = (r + 1) % kRows;
  }
  report(state, before);
}
BENCHMARK(BM_DemographicFeederAndKernel);

void BM_DemographicKernelScoreOnly(benchmark::State& state) {
  Opened o;
  if (!o.ok) {
    state.SkipWithError("the kernel did not open");
    return;
  }
  // Fills the fields once; the loop then scores this same record each time. The temporary rows
  // last until the end of this statement, which covers the call.
  o.feeder.getNextRecord(rowTexts()[0].c_str());
  QRXCluScoringResult result(nullptr, nullptr, 0);
  // One score ahead of the count, so that whatever kernel and result allocate on first use is left
  // out.
  o.kernel.score(&result);
  const uint64_t before = benchAllocations();
  for (auto _ : state) benchmark::DoNotOptimize(o.kernel.score(&result));
  report(state, before);
}
BENCHMARK(BM_DemographicKernelScoreOnly);

// Baseline: the record text parsed by hand for this one spelling (values by
// position), then the plain sums.
void BM_PlainCondorcetOverRecordText(benchmark::State& state) {
  const std::vector<std::string> rows = rowTexts();
  const Plain plain;
  const uint64_t before = benchAllocations();
  int r = 0;
  for (auto _ : state) {
    const char* p = rows[static_cast<size_t>(r)].c_str();
    const char* end = p + rows[static_cast<size_t>(r)].size();
    int c[kCategorical], d[kDiscretized];
    double x[kNumeric];
    // Skips to the next quote, which opens a column name, then past the > ending that tag; the
    // value runs to the next <. It leaves p inside the closing tag, which has no quotes. No search
    // is checked for failure, so it may be called only once per column present.
    auto next = [&p, end]() {
      p = static_cast<const char*>(std::memchr(p, '"', static_cast<size_t>(end - p))) + 1;
      p = static_cast<const char*>(std::memchr(p, '>', static_cast<size_t>(end - p))) + 1;
      const char* stop = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p)));
      const char* start = p;
      p = stop + 1;
      return std::make_pair(start, stop);
    };
    for (int k = 0; k < kCategorical; ++k) {
      const auto v = next();
      c[k] = 0;
      for (int j = 0; j < kCategories; ++j) {
        // The value is not zero-terminated, so its length bounds the comparison; this works
        // because all category texts are equally long. A text that matches none leaves index 0.
        if (std::strncmp(v.first, categoryText(j), static_cast<size_t>(v.second - v.first)) == 0) c[k] = j;
      }
    }
    for (int k = 0; k < kDiscretized; ++k) {
      const auto v = next();
      int value = 0;
      std::from_chars(v.first, v.second, value);
      d[k] = value - 1;
    }
    for (int k = 0; k < kNumeric; ++k) {
      const auto v = next();
      std::from_chars(v.first, v.second, x[k]);
    }
    int best = 0;
    double score = 0.0;
    double confidence = 0.0;
    plain.score(c, d, x, best, score, confidence);
    // Marks the results as used, so that the compiler cannot drop the computation.
    benchmark::DoNotOptimize(best);
    benchmark::DoNotOptimize(score);
    benchmark::DoNotOptimize(confidence);
    r = (r + 1) % kRows;
  }
  report(state, before);
}
BENCHMARK(BM_PlainCondorcetOverRecordText);

}  // namespace
