// Scoring one record with a tree of 4 fields and depth 6 (64 leaves; splits
// on a, b, c, d, a, b by depth, c categorical), three ways in one run:
//   TreeThroughRecordText  XML row text through the scoring task: its
//                          feeder, the record conversion, the walk and the
//                          result text (TreeThroughModelFetch: the same
//                          through qrxModelFetch, with the SQL boundary's
//                          message merge);
//   TreeRawWalk            the kernel's walk on values already converted,
//                          writing the same result elements;
//   TreeIfChain            a plain C++ if-chain of the same tree on the same
//                          converted values, giving the class.
// TreeKernelScore is the kernel's score on fields already filled (record
// conversion, walk, result text) and TreeWalkOnly the raw walk without the
// result text, to show what each step costs. All report allocations per record.
// Compare the rows on one core (taskset -c N): the cores of a shared host
// differ in speed, and a run that moves between them mixes the figures.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "QRXContextObject.h"
#include "QRXDTreeFeature.h"
#include "QRXDTreeHashTable.h"
#include "QRXHeadedModel.h"
#include "QRXModelCache.h"
#include "QRXModelOpen.h"
#include "QRXMsg.h"
#include "QRXOpenedModel.h"
#include "QRXResultTexts.h"
#include "QRXScoringResult.h"
#include "QRXScoringTask.h"
#include "QRXTreeScoringKernel.h"
#include "SPRINTClassifier.h"
#include "bench_allocations.h"

namespace {

// kSplit, ifChainLeaf and the 64-entry class table in TreeIfChain are written for this depth, so a
// change here means changing them too.
constexpr int kDepth = 6;
// A power of two, so the unsigned modulo that steps through the records compiles to a mask.
constexpr int kRecords = 1024;
// The index is the category number used by Record::c, Range and ifChainLeaf, so the order matters:
// r and g go left at the split on c, b and y go right.
const char* const kCategories[] = {"r", "g", "b", "y"};

// Made-up but repeatable counts, 1 to 50 here and 1 to 40 for yesCount, so the tree and the
// if-chain can derive a leaf's class separately. Leaf 3 has 111 % 50 + 1 = 12 against 33 % 40 + 1
// = 34 and is "yes"; leaf 0 has 1 against 1, and a tie counts as "no".
int noCount(int leaf) { return (leaf * 37) % 50 + 1; }
int yesCount(int leaf) { return (leaf * 11) % 40 + 1; }

// The part of the value space that reaches a node. Each split halves one field of it, which is how
// the thresholds further down are found.
struct Range {
  float lo[4] = {0, 0, 0, 0};
  float hi[4] = {100, 100, 100, 100};
  int catLo = 0;
  int catHi = 4;  // categories [catLo, catHi)
};

std::string distribution(int no, int yes) {
  return "<ScoreDistribution value=\"no\" recordCount=\"" + std::to_string(no) +
         "\"/><ScoreDistribution value=\"yes\" recordCount=\"" + std::to_string(yes) + "\"/>";
}

// One node and its subtree; predicate is the node's own. Returns the
// node's no/yes counts through the arguments.
std::string node(int depth, const Range& r, const std::string& predicate, int& leaf, int& no, int& yes) {
  // Leaves take their numbers from the shared counter in the order they are generated, left to
  // right. ifChainLeaf returns the same numbers.
  if (depth == kDepth) {
    no = noCount(leaf);
    yes = yesCount(leaf);
    ++leaf;
    return "<Node score=\"" + std::string(yes > no ? "yes" : "no") + "\">" + predicate +
           distribution(no, yes) + "</Node>";
  }
  // Indexed by depth, which is 0 to 5 here because depth 6 has returned above. a and b come twice,
  // so their second split halves a range that is already halved.
  static const char kSplit[] = "abcdab";
  const char f = kSplit[depth];
  Range left = r;
  Range right = r;
  std::string test;
  if (f == 'c') {
    // c is split once, from the full range: (0 + 4) / 2 = 2, so the left child takes categories 0
    // and 1 and the right child 2 and 3.
    const int mid = (r.catLo + r.catHi) / 2;
    left.catHi = mid;
    right.catLo = mid;
    // An "or" of equality tests, one for each category on the left side. The right child needs no
    // test of its own, as it gets a True predicate.
    test = "<CompoundPredicate booleanOperator=\"or\">";
    for (int k = r.catLo; k < mid; ++k)
      test += std::string("<SimplePredicate field=\"c\" operator=\"equal\" value=\"") + kCategories[k] + "\"/>";
    test += "</CompoundPredicate>";
  } else {
    // Slot in lo and hi. Slot 2 belongs to c, whose range is kept in catLo and catHi instead.
    const int i = f == 'a' ? 0 : f == 'b' ? 1 : 3;
    // The midpoint is 50 at a field's first split and 25 or 75 at its second. These are exact as
    // float and as text, so the model and the constants in ifChainLeaf are the same numbers.
    const float t = (r.lo[i] + r.hi[i]) / 2;
    left.hi[i] = t;
    right.lo[i] = t;
    // Strictly less: a value equal to the threshold, such as 50.00, goes right, as it does in
    // ifChainLeaf.
    test = std::string("<SimplePredicate field=\"") + f + "\" operator=\"lessThan\" value=\"" +
           std::to_string(t) + "\"/>";
  }
  int n1 = 0, y1 = 0, n2 = 0, y2 = 0;
  // The left subtree must be generated first, and in its own statement, because both calls advance
  // the same leaf counter. Inside one expression the order of the calls would not be fixed and the
  // leaf numbers could swap.
  const std::string first = node(depth + 1, left, test, leaf, n1, y1);
  const std::string second = node(depth + 1, right, "<True/>", leaf, n2, y2);
  // An inner node's counts are the sums of its children's, so the distributions agree at every
  // level up to the root.
  no = n1 + n2;
  yes = y1 + y2;
  return "<Node score=\"" + std::string(yes > no ? "yes" : "no") + "\">" + predicate + distribution(no, yes) +
         first + second + "</Node>";
}

std::string benchTree() {
  int leaf = 0, no = 0, yes = 0;
  // The root covers the full ranges and has a True predicate, so every record enters the tree. The
  // final counts of the whole tree are not used further.
  const std::string nodes = node(0, Range(), "<True/>", leaf, no, yes);
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><PMML version=\"2.0\"><Header copyright=\"") +
         QRX_PMML_COPYRIGHT +
         "\"/><DataDictionary numberOfFields=\"5\">"
         "<DataField name=\"a\" optype=\"continuous\"/><DataField name=\"b\" optype=\"continuous\"/>"
         "<DataField name=\"c\" optype=\"categorical\"><Value value=\"r\"/><Value value=\"g\"/>"
         "<Value value=\"b\"/><Value value=\"y\"/></DataField>"
         "<DataField name=\"d\" optype=\"continuous\"/>"
         "<DataField name=\"risk\" optype=\"categorical\"><Value value=\"no\"/><Value value=\"yes\"/></DataField>"
         "</DataDictionary><TreeModel modelName=\"bench\" functionName=\"classification\"><MiningSchema>"
         "<MiningField name=\"a\"/><MiningField name=\"b\"/><MiningField name=\"c\"/><MiningField name=\"d\"/>"
         "<MiningField name=\"risk\" usageType=\"predicted\"/></MiningSchema>" +
         nodes + "</TreeModel></PMML>";
}

// The same tree as plain code: the leaf a record reaches.
int ifChainLeaf(float a, float b, int c, float d) {
  // The six tests act as bits of the leaf number, highest first: a >= 50 adds 32, b >= 50 adds 16,
  // category 2 or 3 adds 8, d >= 50 adds 4, and the upper half of the remaining a range adds 2 and
  // of the b range 1. For a = 60, b = 30, c = 2, d = 10 this gives 32 + 8 + 1 = 41.
  if (a < 50.0f) {
    if (b < 50.0f) {
      if (c == 0 || c == 1) {
        if (d < 50.0f) {
          if (a < 25.0f) {
            if (b < 25.0f) {
              return 0;
            } else {
              return 1;
            }
          } else {
            if (b < 25.0f) {
              return 2;
            } else {
              return 3;
            }
          }
        } else {
          if (a < 25.0f) {
            if (b < 25.0f) {
              return 4;
            } else {
              return 5;
            }
          } else {
            if (b < 25.0f) {
              return 6;
            } else {
              return 7;
            }
          }
        }
      } else {
        if (d < 50.0f) {
          if (a < 25.0f) {
            if (b < 25.0f) {
              return 8;
            } else {
              return 9;
            }
          } else {
            if (b < 25.0f) {
              return 10;
            } else {
              return 11;
            }
          }
        } else {
          if (a < 25.0f) {
            if (b < 25.0f) {
              return 12;
            } else {
              return 13;
            }
          } else {
            if (b < 25.0f) {
              return 14;
            } else {
              return 15;
            }
          }
        }
      }
    } else {
      // With b at 50 or more, its second test halves 50..100, so the threshold is 75 instead of
      // 25.
      if (c == 0 || c == 1) {
        if (d < 50.0f) {
          if (a < 25.0f) {
            if (b < 75.0f) {
              return 16;
            } else {
              return 17;
            }
          } else {
            if (b < 75.0f) {
              return 18;
            } else {
              return 19;
            }
          }
        } else {
          if (a < 25.0f) {
            if (b < 75.0f) {
              return 20;
            } else {
              return 21;
            }
          } else {
            if (b < 75.0f) {
              return 22;
            } else {
              return 23;
            }
          }
        }
      } else {
        if (d < 50.0f) {
          if (a < 25.0f) {
            if (b < 75.0f) {
              return 24;
            } else {
              return 25;
            }
          } else {
            if (b < 75.0f) {
              return 26;
            } else {
              return 27;
            }
          }
        } else {
          if (a < 25.0f) {
            if (b < 75.0f) {
              return 28;
            } else {
              return 29;
            }
          } else {
            if (b < 75.0f) {
              return 30;
            } else {
              return 31;
            }
          }
        }
      }
    }
  } else {
    // Likewise for a: in this half its second threshold is 75.
    if (b < 50.0f) {
      if (c == 0 || c == 1) {
        if (d < 50.0f) {
          if (a < 75.0f) {
            if (b < 25.0f) {
              return 32;
            } else {
              return 33;
            }
          } else {
            if (b < 25.0f) {
              return 34;
            } else {
              return 35;
            }
          }
        } else {
          if (a < 75.0f) {
            if (b < 25.0f) {
              return 36;
            } else {
              return 37;
            }
          } else {
            if (b < 25.0f) {
              return 38;
            } else {
              return 39;
            }
          }
        }
      } else {
        if (d < 50.0f) {
          if (a < 75.0f) {
            if (b < 25.0f) {
              return 40;
            } else {
              return 41;
            }
          } else {
            if (b < 25.0f) {
              return 42;
            } else {
              return 43;
            }
          }
        } else {
          if (a < 75.0f) {
            if (b < 25.0f) {
              return 44;
            } else {
              return 45;
            }
          } else {
            if (b < 25.0f) {
              return 46;
            } else {
              return 47;
            }
          }
        }
      }
    } else {
      if (c == 0 || c == 1) {
        if (d < 50.0f) {
          if (a < 75.0f) {
            if (b < 75.0f) {
              return 48;
            } else {
              return 49;
            }
          } else {
            if (b < 75.0f) {
              return 50;
            } else {
              return 51;
            }
          }
        } else {
          if (a < 75.0f) {
            if (b < 75.0f) {
              return 52;
            } else {
              return 53;
            }
          } else {
            if (b < 75.0f) {
              return 54;
            } else {
              return 55;
            }
          }
        }
      } else {
        if (d < 50.0f) {
          if (a < 75.0f) {
            if (b < 75.0f) {
              return 56;
            } else {
              return 57;
            }
          } else {
            if (b < 75.0f) {
              return 58;
            } else {
              return 59;
            }
          }
        } else {
          if (a < 75.0f) {
            if (b < 75.0f) {
              return 60;
            } else {
              return 61;
            }
          } else {
            if (b < 75.0f) {
              return 62;
            } else {
              return 63;
            }
          }
        }
      }
    }
  }
}

// One record in two forms: the numbers for the if-chain and the raw walk, and the row text for the
// scoring task. Both must describe the same values, or the rows of the benchmark would not
// compare.
struct Record {
  float a, b, d;
  int c;
  std::string row;
};

std::vector<Record> records() {
  std::vector<Record> out;
  // The seed is fixed, so each call returns the same records. TreeIfChain relies on this: it calls
  // records() itself and still measures the input that Road holds.
  uint32_t s = 12345;
  auto next = [&s] {
    s = s * 1103515245u + 12345u;
    // The shift drops the lowest bits, which repeat with short periods in a generator of this kind
    // modulo 2^32. A remainder of 1234 becomes 12.34.
    return static_cast<float>((s >> 8) % 10000) / 100.0f;  // 0.00 .. 99.99, exact in text
  };
  for (int i = 0; i < kRecords; ++i) {
    Record r;
    r.a = next();
    r.b = next();
    r.d = next();
    // Cutting off the fraction leaves 0 to 99, and 25 of these numbers fall on each of the four
    // categories.
    r.c = static_cast<int>(next()) % 4;
    char text[256];
    // Two decimals are enough to carry the generated values. The longest row is about 130
    // characters, well within the buffer.
    std::snprintf(text, sizeof text,
                  "<row><column name=\"a\">%.2f</column><column name=\"b\">%.2f</column>"
                  "<column name=\"c\">%s</column><column name=\"d\">%.2f</column></row>",
                  static_cast<double>(r.a), static_cast<double>(r.b), kCategories[r.c], static_cast<double>(r.d));
    r.row = text;
    out.push_back(r);
  }
  return out;
}

// A stored tree opened through the scoring road, with a task and the
// record texts; the thread's message instance lives as long as it.
class Road {
 public:
  // Each step needs the one before it, and a failed step returns early with task still null.
  // Callers therefore have to check ready() before they use the road.
  explicit Road(const char* resultSpec) {
    QRXString::setDefaultConverter("UTF-8");
    while (QRXMsg::instanceExists()) QRXMsg::exit();
    // The context is given the sqlState and message buffers of this object, which are declared
    // ahead of it and so outlive it.
    context.reset(new QRXContextObject(sqlState, message));
    if (context->initErrorAndTrace("DM_applyClasModel", 1208, nullptr) != 0) return;
    const std::string pmml = benchTree();
    short rc = 0;
    stored.reset(new QRXHeadedModel(rc, QRX_CALL_UDF, QRXString("bench"), QRXLocale(), QRXString("1208"),
                                    reinterpret_cast<const unsigned char*>(pmml.data()),
                                    static_cast<int32_t>(pmml.size()), 1));
    if (rc != 0) return;
    short status = 0;
    opened = qrxModelOpen(status, context.get(), *stored, QRX_MF_CLASSIFICATION, nullptr);
    if (opened == nullptr) return;
    opened->incrementUseCount();
    task.reset(new QRXXMLScoringTask(status, opened, resultSpec));
    // A task that reports an error is dropped, so that ready() covers this failure as well.
    if (status != 0) task.reset();
    all = records();
  }
  // Takes things down in reverse: the task built on the opened model, then the context, then the
  // model cache, and last the thread's message instances, so that the next benchmark starts with
  // none.
  ~Road() {
    task.reset();
    context.reset();
    QRXModelCache::destroyModelCache();
    while (QRXMsg::instanceExists()) QRXMsg::exit();
  }
  bool ready() const { return task != nullptr; }
  // Call only when ready() is true, since opened may be null before that. The cast relies on
  // benchTree() being a classification tree, opened as such in the constructor.
  QRXTreeClaScoringKernel* kernel() const {
    return static_cast<QRXTreeClaScoringKernel*>(opened->getKernelPtr());
  }

  char sqlState[8] = "";
  char message[80] = "";
  std::unique_ptr<QRXContextObject> context;
  std::unique_ptr<QRXHeadedModel> stored;
  // Null until the open succeeds. This class does not delete it; the destructor tears down the
  // model cache instead.
  QRXOpenedModel* opened = nullptr;
  std::unique_ptr<QRXXMLScoringTask> task;
  std::vector<Record> all;
};

// Shared by the task and by the results that rawWalk and TreeKernelScore build themselves, so the
// rows that write result text write the same elements.
const char* const kResultSpec = "<NodeId/><ClassId/>";

// Expects before to be read just ahead of the timed loop, so that setup allocations do not count.
// One iteration is one record. The inverted rate is the time per record in seconds: 1,000,000
// iterations in 0.5 s give 0.0000005, which the console prints with an SI suffix as 500n.
void report(benchmark::State& state, uint64_t before) {
  state.counters["allocs/record"] =
      static_cast<double>(benchAllocations() - before) / static_cast<double>(state.iterations());
  state.counters["ns/record"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// fetchAtTheSqlBoundary: through qrxModelFetch, which also merges the
// thread's messages into the host's buffers as an SQL function does.
void throughRecordText(benchmark::State& state, bool fetchAtTheSqlBoundary) {
  Road road(kResultSpec);
  if (!road.ready()) {
    state.SkipWithError("the tree did not open");
    return;
  }
  std::vector<std::string> rows;
  // Separate copies, because the fetch calls take a pointer to writable text.
  for (const Record& r : road.all) rows.push_back(r.row);
  char* result = nullptr;
  // Runs all 1024 records once, so that work done on first use stays out of the time and the
  // allocation count. Both variants warm up through the same call.
  for (std::string& row : rows) qrxModelFetch(road.context.get(), road.task.get(), &row[0], &result);  // warm-up
  size_t i = 0;
  const uint64_t before = benchAllocations();
  for (auto _ : state) {
    if (fetchAtTheSqlBoundary) {
      benchmark::DoNotOptimize(qrxModelFetch(road.context.get(), road.task.get(), &rows[i][0], &result));
    } else {
      // Straight to the task, so the difference between the two rows is what qrxModelFetch adds.
      benchmark::DoNotOptimize(road.task->scoring_fetch(&rows[i][0], &result));
    }
    i = (i + 1) % kRecords;  // as the raw walk steps: no division per record
  }
  report(state, before);
}

void TreeThroughRecordText(benchmark::State& state) { throughRecordText(state, false); }
void TreeThroughModelFetch(benchmark::State& state) { throughRecordText(state, true); }

// Converted values of every record, as the record conversion leaves them.
struct Converted {
  // Flat, so record i starts at index 4 * i and can be copied to the walk in one block.
  std::vector<float> values;  // 4 per record, in feature order
};

Converted convert(Road& road) {
  SPRINTClassifier* classifier = road.kernel()->model().classifier;
  Converted out;
  // The classifier's feature order need not be a, b, c, d, so the places are looked up by name. If
  // c were feature 0, position[2] would be 0 and v[0] would hold the category.
  int32_t position[4] = {-1, -1, -1, -1};  // a, b, c, d in the feature vector
  const char* names[] = {"a", "b", "c", "d"};
  for (int32_t i = 0; i < classifier->inputCount(); ++i) {
    for (int k = 0; k < 4; ++k) {
      if (classifier->feature(i)->name() == IString(names[k])) position[k] = i;
    }
  }
  // The cast holds because benchTree() declares c as categorical.
  const QRXDTreeHashTable* categories = static_cast<QRXDTreeCategFtr*>(classifier->feature(position[2]))->dictionary();
  for (const Record& r : road.all) {
    float v[4];
    v[position[0]] = r.a;
    v[position[1]] = r.b;
    // The walk's inputs are floats throughout, so the category's dictionary number is stored as a
    // float too.
    v[position[2]] = static_cast<float>(categories->lookup(kCategories[r.c]));
    v[position[3]] = r.d;
    out.values.insert(out.values.end(), v, v + 4);
  }
  return out;
}

void rawWalk(benchmark::State& state, bool withResult) {
  Road road(kResultSpec);
  if (!road.ready()) {
    state.SkipWithError("the tree did not open");
    return;
  }
  SPRINTClassifier* classifier = road.kernel()->model().classifier;
  const Converted converted = convert(road);
  TreeWalk& walk = classifier->walk();
  // The walk reads its inputs through these pointers. Writing to the arrays directly feeds it a
  // record without the feeder and the record conversion.
  float* values = const_cast<float*>(walk.values);
  int32_t* valid = const_cast<int32_t*>(walk.valid);
  // Set once for the whole run, as every generated record has all four values.
  for (int k = 0; k < 4; ++k) valid[k] = 1;
  QRXClaScoringResult result(kResultSpec, nullptr, 0);
  // The result needs the kernel's class labels before the first score is written to it.
  result.indexAllClasses(road.kernel()->getClassLabels());
  TreeLastPrediction last;
  TreeNode* root = classifier->treeRoot();
  // The walk agrees with the if-chain on every record.
  for (int i = 0; i < kRecords; ++i) {
    // This untimed pass also serves as a warm-up for the timed loop below.
    std::memcpy(values, &converted.values[4 * i], 4 * sizeof(float));
    result.resetText();
    root->score(walk, &last, 1, &result);
    const Record& r = road.all[i];
    const int leaf = ifChainLeaf(r.a, r.b, r.c, r.d);
    // Same tie rule as in the tree: equal counts give "no". The comparison is by class label, not
    // by leaf number.
    const char* expected = yesCount(leaf) > noCount(leaf) ? "yes" : "no";
    if (last.label != expected) {
      state.SkipWithError("the walk and the if-chain disagree");
      return;
    }
  }
  size_t i = 0;
  const uint64_t before = benchAllocations();
  for (auto _ : state) {
    // The copy is part of the measured time with and without the result text, so the two rows
    // differ only in what follows it.
    std::memcpy(values, &converted.values[4 * i], 4 * sizeof(float));
    if (withResult) {
      result.resetText();
      benchmark::DoNotOptimize(root->score(walk, &last, 1, &result));
    } else {
      // descend is called here without score, so the state of the walk is set by hand for each
      // record: the totals of the two classes to zero and p to the largest finite float.
      for (int32_t c = 0; c < 2; ++c) walk.totals[c] = 0;
      walk.p = 3.4028235e38f;
      benchmark::DoNotOptimize(root->descend(walk));
    }
    i = (i + 1) % kRecords;
  }
  report(state, before);
}

void TreeRawWalk(benchmark::State& state) { rawWalk(state, true); }

// The kernel's score on fields a feeder filled before: record conversion,
// walk and result text, without the record text and the scoring lock.
void TreeKernelScore(benchmark::State& state) {
  Road road(kResultSpec);
  if (!road.ready()) {
    state.SkipWithError("the tree did not open");
    return;
  }
  std::vector<std::string> rows;
  for (const Record& r : road.all) rows.push_back(r.row);
  QRXClaScoringResult result(kResultSpec, nullptr, 0);
  result.indexAllClasses(road.kernel()->getClassLabels());
  char* text = nullptr;
  // One fetch through the task fills the kernel's fields from the first row, and the loop then
  // scores that record again and again. The walk takes the same path each time, unlike in the rows
  // that step through all records.
  road.task->scoring_fetch(&rows[0][0], &text);
  // A first score into the new result, ahead of the allocation count.
  road.kernel()->score(&result);
  const uint64_t before = benchAllocations();
  for (auto _ : state) benchmark::DoNotOptimize(road.kernel()->score(&result));
  report(state, before);
}
void TreeWalkOnly(benchmark::State& state) { rawWalk(state, false); }

void TreeIfChain(benchmark::State& state) {
  const std::vector<Record> all = records();
  int classOf[64];
  // The classes are worked out before the loop, which then pays for the comparisons and one table
  // lookup. Ties give 0, the "no" class.
  for (int leaf = 0; leaf < 64; ++leaf) classOf[leaf] = yesCount(leaf) > noCount(leaf) ? 1 : 0;
  size_t i = 0;
  const uint64_t before = benchAllocations();
  for (auto _ : state) {
    const Record& r = all[i];
    benchmark::DoNotOptimize(classOf[ifChainLeaf(r.a, r.b, r.c, r.d)]);
    i = (i + 1) % kRecords;
  }
  report(state, before);
}

}  // namespace

BENCHMARK(TreeThroughRecordText);
BENCHMARK(TreeThroughModelFetch);
BENCHMARK(TreeKernelScore);
BENCHMARK(TreeRawWalk);
BENCHMARK(TreeWalkOnly);
BENCHMARK(TreeIfChain);
