// Scoring one record against every segment: best and second-best cluster,
// their scores and qualities, the confidence, and the scores and qualities
// of the clusters asked for one by one. Nothing is allocated.
#include "MDL.h"
#include "MDLSegment.h"
#include "QRXScoringResult.h"

// Has to run after the segments are built and before scoreRecord, which uses the size of
// mvAskedDone as the number of clusters that can be asked for one by one.
void MDL::prepareScoring() {
  const size_t n = mvSegmentCount > 0 ? static_cast<size_t>(mvSegmentCount) : 0;
  mvAskedV.assign(n, 0.0);
  mvAskedF.assign(n, 0.0);
  mvAskedDone.assign(n, 0);
  // One read sizes every per-field vector; later reads reuse them.
  mvRecord.read(*this, mvNumeric, mvDiscretized, mvCategorical);
  if (!byMatrix()) return;
  for (MDLSegment* s : mvSegments) {
    // The terms are worked out with the matrices just read into mvRecord and then kept, so changed
    // statistics or matrices call for another prepareScoring.
    if (s != nullptr) s->prepareValueTerms(mvRecord);
  }
}

// Scores the record against the segments, ranks them by V and hands scores, qualities and
// confidence to the result. Cluster ids in the result are 1-based, segment indexes here 0-based.
// Segments are skipped unless the ranking or their own cluster is wanted.
short MDL::scoreRecord(QRXCluScoringResult* result) {
  if (result == nullptr) return -2;
  const int wantBest = result->wantClusterId();
  if (wantBest) {
    mvBest = Ranked();
    mvSecond = Ranked();
  }
  const size_t asked = mvAskedDone.size();
  for (size_t i = 0; i < asked; ++i) mvAskedDone[i] = 0;
  const int matrixForm = byMatrix();
  mvRecord.read(*this, mvNumeric, mvDiscretized, mvCategorical);
  for (int32_t i = 0; i < mvSegmentCount; ++i) {
    const int one = result->wantCluster(i + 1);
    if (!wantBest && !one) continue;
    double v = 0.0;
    double f = 0.0;
    MDLSegment& s = *mvSegments[static_cast<size_t>(i)];
    // A nonzero return means that no field of the record counted. The loop ends there and the
    // results of earlier segments stand.
    if (s.scoreValues(mvRecord, matrixForm, v, f) != 0) break;
    if (wantBest) {
      // Of equal values the later segment becomes best.
      if (mvBest.index < 0 || v >= mvBest.v) {
        mvSecond = mvBest;
        mvBest = Ranked{v, f, i};
      } else if (mvSecond.index < 0 || v >= mvSecond.v) {
        mvSecond = Ranked{v, f, i};
      }
    }
    if (one && static_cast<size_t>(i) < asked) {
      mvAskedV[static_cast<size_t>(i)] = v;
      mvAskedF[static_cast<size_t>(i)] = f;
      mvAskedDone[static_cast<size_t>(i)] = 1;
    }
  }
  double d1 = 0.0;
  double d2 = 0.0;
  double s1 = 0.0;
  double s2 = 0.0;
  double q1 = 0.0;
  double q2 = 0.0;
  bool hasS1 = false;
  bool hasS2 = false;
  bool hasQ1 = false;
  bool hasQ2 = false;
  auto rank = [&](const Ranked& r, double& d, double& s, double& q, bool& hasS, bool& hasQ) {
    if (!wantBest || r.index < 0) return;
    // With f = 3 and V = 2, d is 4 and the score 0.75; a reference of 0.6 makes the quality 1.25.
    // A d that is not positive gives neither.
    d = 2.0 * r.f - r.v;
    if (!(d > 0.0)) return;
    s = r.f / d;
    hasS = true;
    const double reference = getReferenceValue(r.index);
    if (reference == 0.0) return;
    q = s / reference;
    hasQ = true;
  };
  rank(mvBest, d1, s1, q1, hasS1, hasQ1);
  if (hasQ1) result->setBestCluster(mvBest.index + 1, s1, q1);
  rank(mvSecond, d2, s2, q2, hasS2, hasQ2);
  if (hasQ2) result->set2ndBestCluster(mvSecond.index + 1, s2, q2);
  if (wantBest && d1 > 0.0 && d2 > 0.0) {
    // Equal ratios give 0.5. Ratios of 0.5 and 0 give (0.5 - 0 + 1) * 0.5 = 0.75.
    result->setConfidence(((mvBest.v / d1) - (mvSecond.v / d2) + 1.0) * 0.5);
  }
  if (hasS1) result->setScore(mvBest.index + 1, s1);
  if (hasQ1) result->setQuality(mvBest.index + 1, q1);
  if (hasS2) result->setScore(mvSecond.index + 1, s2);
  if (hasQ2) result->setQuality(mvSecond.index + 1, q2);
  for (size_t i = 0; i < asked; ++i) {
    if (!mvAskedDone[i]) continue;
    const int32_t index = static_cast<int32_t>(i);
    // Best and second-best were already reported above from the same v and f.
    if (wantBest && (index == mvBest.index || index == mvSecond.index)) continue;
    const double d = 2.0 * mvAskedF[i] - mvAskedV[i];
    if (!(d > 0.0)) continue;
    const double score = mvAskedF[i] / d;
    result->setScore(index + 1, score);
    const double reference = getReferenceValue(index);
    if (reference != 0.0) result->setQuality(index + 1, score / reference);
  }
  return 0;
}
