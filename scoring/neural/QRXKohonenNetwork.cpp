/*
 * Scores one record at a time against cluster centres. setInputActivations turns field values into
 * the activation vector, which the clusters read through pointers, so its storage must not move
 * once they are built. rankClusters sums each cluster's contributions, by one of several
 * equivalent summing paths, and keeps the k smallest sums; scoreRequestedClusters computes
 * distances in full for the clusters a result asks for. writeResult comes last: it reads the
 * ranked slots, the distances left in the clusters and the validity flag of the latest scoring
 * call.
 */
#include "QRXKohonenNetwork.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "QRXField.h"
#include "QRXScoringResult.h"

int32_t qrxCompareFunctionCode(const char* name) {
  // Null and unknown names both give QRX_CF_NONE, for which addInput puts in the neuron's default
  // code.
  if (name == nullptr) return QRX_CF_NONE;
  if (std::strcmp(name, "absDiff") == 0) return QRX_CF_ABS_DIFF;
  if (std::strcmp(name, "delta") == 0) return QRX_CF_DELTA;
  if (std::strcmp(name, "equal") == 0) return QRX_CF_EQUAL;
  return QRX_CF_NONE;
}

// --- QRXClusterNeuron ------------------------------------------------------------------

void QRXClusterNeuron::addInput(const double* activation, double center, double weight,
                                int32_t code) {
  // The first activation becomes the base, and input j must then lie at base + j; one pointer out
  // of line moves the whole neuron to generalSum.
  if (mvInputs.empty()) mvBase = activation;
  if (activation != mvBase + mvInputs.size()) mvPlain = 0;
  mvInputs.push_back(activation);
  mvCenter.push_back(center);
  mvWeights.push_back(weight);
  // The default is resolved now, not while scoring, so setDefaultCode has no effect on inputs
  // added before it.
  const int32_t effective = code == QRX_CF_NONE ? mvDefaultCode : code;
  mvCodes.push_back(effective);
  if (effective != QRX_CF_ABS_DIFF) mvPlain = 0;
  if (weight < 0.0 || std::isnan(weight)) mvNonNegative = 0;
  // The first weight other than 1.0 rebuilds the factors from all weights so far, the new one
  // included: after 1, 1 a weight of 2 gives 1, 1, 2. Later weights are just appended.
  if (weight != 1.0 && mvUnweighted) {
    mvUnweighted = 0;
    mvFactors.assign(mvWeights.begin(), mvWeights.end());
  } else {
    mvFactors.push_back(mvUnweighted ? 1.0 : weight);
  }
}

bool QRXClusterNeuron::wholeSum(double& sum) const {
  // A negative weight would let the sum fall again: contributions 4 and then -3 pass a limit of 3
  // on the way, though the whole sum is 1. Comparing only the whole sum would then miss the cut.
  if (!mvPlain || !(mvUnweighted || mvNonNegative)) return false;
  const double* x = mvBase;
  const double* c = mvCenter.data();
  const double* w = mvFactors.data();
  const size_t n = mvCenter.size();
  // A missing input adds 0.0, which leaves the sum as it was; unweighted
  // factors are 1.0, and d * d * 1.0 is d * d.
  double s = 0.0;
  if (mvUnweighted) {
    // Runs from the last input to the first as runningSum does; another order could round
    // differently and so change a close ranking.
    for (size_t i = n; i-- > 0;) {
      const double d = x[i] - c[i];
      const double t = d * d;
      s += x[i] == kQRXNeuralUnset ? 0.0 : t;
    }
  } else {
    for (size_t i = n; i-- > 0;) {
      const double d = x[i] - c[i];
      const double t = d * d * w[i];
      s += x[i] == kQRXNeuralUnset ? 0.0 : t;
    }
  }
  // A NaN stops the running sum's comparisons wherever it comes.
  if (std::isnan(s)) return false;
  sum = s;
  return true;
}

void QRXClusterNeuron::wholeSums(const QRXClusterNeuron& a, const QRXClusterNeuron& b,
                                 double* sums, char* has) {
  const size_t n = a.mvCenter.size();
  // The shared loop needs one base, one length and no weights; otherwise each cluster is summed
  // alone and may also answer that it has no whole sum.
  if (!a.mvPlain || !b.mvPlain || !a.mvUnweighted || !b.mvUnweighted || a.mvBase != b.mvBase ||
      b.mvCenter.size() != n) {
    has[0] = a.wholeSum(sums[0]) ? 1 : 0;
    has[1] = b.wholeSum(sums[1]) ? 1 : 0;
    return;
  }
  // The two sums side by side, each in wholeSum's order: one's additions
  // wait less on its own.
  const double* x = a.mvBase;
  const double* ca = a.mvCenter.data();
  const double* cb = b.mvCenter.data();
  double sa = 0.0;
  double sb = 0.0;
  for (size_t i = n; i-- > 0;) {
    const bool unset = x[i] == kQRXNeuralUnset;
    const double da = x[i] - ca[i];
    const double db = x[i] - cb[i];
    const double ta = da * da;
    const double tb = db * db;
    sa += unset ? 0.0 : ta;
    sb += unset ? 0.0 : tb;
  }
  // The sums are stored even when they are NaN, so has must be looked at before sums is used.
  has[0] = std::isnan(sa) ? 0 : 1;
  has[1] = std::isnan(sb) ? 0 : 1;
  sums[0] = sa;
  sums[1] = sb;
}

double QRXClusterNeuron::partialSum(double limit, int& cut) const {
  if (!mvPlain) return generalSum(limit, cut);
  double sum = 0.0;
  // Reached with a negative or NaN weight or a NaN sum, where the point at which the running sum
  // meets the limit decides the answer.
  if (!wholeSum(sum)) return runningSum(limit, cut);
  // Reaching the limit exactly counts as cut, as in runningSum: a sum of 5 against a limit of 5
  // gives cut 1.
  cut = sum >= limit ? 1 : 0;
  return sum;
}

double QRXClusterNeuron::runningSum(double limit, int& cut) const {
  cut = 0;
  const double* x = mvBase;
  const double* c = mvCenter.data();
  const double* w = mvFactors.data();
  double sum = 0.0;
  for (size_t i = mvCenter.size(); i-- > 0;) {
    if (x[i] == kQRXNeuralUnset) continue;
    const double d = x[i] - c[i];
    sum += d * d * w[i];
    // Once the sum is NaN this test stays false, so the loop runs to its end and answers NaN with
    // cut 0.
    if (sum >= limit) {
      cut = 1;
      return sum;
    }
  }
  return sum;
}

double QRXClusterNeuron::generalSum(double limit, int& cut) const {
  cut = 0;
  double sum = 0.0;
  for (size_t i = mvInputs.size(); i-- > 0;) {
    const double x = *mvInputs[i];
    if (qrxNeuralIsUnset(x)) continue;
    const double c = mvCenter[i];
    double contribution;
    switch (mvCodes[i]) {
      case QRX_CF_ABS_DIFF:
        contribution = (x - c) * (x - c);
        break;
      case QRX_CF_DELTA:
        contribution = x == c ? 0.0 : 1.0;
        break;
      // QRX_CF_EQUAL and any code not named above: a match adds 1 and a difference 0, the reverse
      // of delta. For x = 2 and c = 2 delta adds 0, this adds 1.
      default:
        contribution = x == c ? 1.0 : 0.0;
        break;
    }
    if (!mvUnweighted) contribution *= mvWeights[i];
    sum += contribution;
    if (sum >= limit) {
      cut = 1;
      return sum;
    }
  }
  return sum;
}

// --- QRXKohonenNetwork -----------------------------------------------------------------

QRXKohonenNetwork::QRXKohonenNetwork() {}

QRXKohonenNetwork::~QRXKohonenNetwork() { clear(); }

// The array is deleted in either case, its fields only when the network owns them. Resetting the
// pointer and the flag lets clear run again, as it does from the destructor.
void QRXKohonenNetwork::deleteActiveFields() {
  if (mvActiveFields != nullptr && mvOwnsFields) {
    for (int32_t i = 0; i < mvActiveFields->size(); ++i) delete (*mvActiveFields)[i];
  }
  delete mvActiveFields;
  mvActiveFields = nullptr;
  mvOwnsFields = 0;
}

void QRXKohonenNetwork::clear() {
  // Swapping with an empty temporary gives the memory back, which clear() on a vector need not do.
  // Activations and clusters go together because the clusters point into the activations.
  std::vector<QRXNeuralInput>().swap(mvInputs);
  std::vector<double>().swap(mvActivations);
  std::vector<QRXClusterNeuron>().swap(mvClusters);
  deleteActiveFields();
  mvInputFields.clear();
  mvRawFields.clear();
  mvMissingValueWeights.clear();
  mvFieldOfInput.clear();
  mvFirstNeuron.clear();
  mvNeuronWeights.clear();
  mvNeuronCodes.clear();
  // Empty pair centres also tell rankClusters not to sum in pairs, so stale centres can't be used
  // after a reload.
  mvPairCentres.clear();
  mvPairSums.clear();
  mvMaximumDistance = -1.0;
  mvInputValid = 0;
  mvCompatibility = 0;
  mvSquaredEuclidean = 1;
  mvUseMissingWeights = 0;
  mvTotalMissingWeight = kQRXNeuralUnset;
  mvMissingWeightFactor = 1.0;
  mvDefaultCode = QRX_CF_NONE;
}

// Takes one of two paths. With normalized inputs, each input writes its own activations and the
// record fails only if every input is missing. Without them, activation j is the value of input
// field j itself, and compatibility mode and missing value weights decide about gaps.
int QRXKohonenNetwork::setInputActivations() {
  mvMissingWeightFactor = 1.0;
  if (!mvInputs.empty()) {
    size_t missing = 0;
    for (size_t j = 0; j < mvInputs.size(); ++j) {
      QRXNeuralInput& input = mvInputs[j];
      const QRXField* field = j < mvFieldOfInput.size() ? mvFieldOfInput[j] : nullptr;
      if (field != nullptr && field->isValidValue()) {
        if (input.getNormalization()->isContinuous())
          input.setContinuousValue(field->getRealValue());
        else
          input.setCategoricalValue(field->getStringValue());
      } else {
        input.setMissingValue();
        ++missing;
      }
    }
    if (qrxNeuTraceOn(QRXTRC_ALL)) traceActivations();
    return missing == mvInputs.size() ? 0 : 1;
  }
  // Compatibility fills gaps with 0.5 below, so a record without any valid raw field has to be
  // turned away here or it would be scored on fill values alone.
  if (mvCompatibility) {
    bool any = false;
    for (const QRXField* f : mvRawFields) any = any || f->isValidValue();
    if (!any) return 0;
  }
  double sum = 0.0;
  for (size_t j = 0; j < mvInputFields.size(); ++j) {
    const QRXField* f = mvInputFields[j];
    if (f->isValidValue()) {
      mvActivations[j] = f->getRealValue();
    } else {
      // The 0.5 takes part in the distance like a real value, adding (0.5 - c) squared under
      // absDiff, while the unset mark makes the sums leave the input out.
      mvActivations[j] = mvCompatibility ? 0.5 : kQRXNeuralUnset;
      if (mvUseMissingWeights) sum += mvMissingValueWeights[j];
    }
  }
  if (mvUseMissingWeights) {
    // Also keeps the divisor below from being 0. With a total of 4 and missing weights of 1 the
    // factor is 4 / 3, which makes up for the inputs left out; with missing weights of 4 the
    // record is not scored.
    if (sum >= mvTotalMissingWeight) return 0;
    mvMissingWeightFactor = sum != 0.0 ? mvTotalMissingWeight / (mvTotalMissingWeight - sum) : 1.0;
  }
  if (qrxNeuTraceOn(QRXTRC_ALL)) traceActivations();
  return 1;
}

void QRXKohonenNetwork::traceActivations() const {
  qrxNeuTrace(QRXTRC_ALL, "dump of input activations");
  for (double a : mvActivations) qrxNeuTraceParts(QRXTRC_ALL, a);
  qrxNeuTrace(QRXTRC_ALL, "End of input layer dump");
  if (mvInputs.empty()) {
    qrxNeuTrace(QRXTRC_ALL, "dump of ALL activations");
    for (const QRXField* f : mvInputFields) {
      qrxNeuTraceParts(QRXTRC_ALL, "input field: ", f->getName() != nullptr ? f->getName() : "");
      if (f->isValidValue())
        qrxNeuTraceParts(QRXTRC_ALL, "      value: ", f->getRealValue());
      else
        qrxNeuTrace(QRXTRC_ALL, "      value: missing value");
    }
    return;
  }
  qrxNeuTrace(QRXTRC_ALL, "Dump input layer:");
  for (size_t j = 0; j < mvInputs.size(); ++j) {
    const QRXField* f = j < mvFieldOfInput.size() ? mvFieldOfInput[j] : nullptr;
    qrxNeuTraceParts(QRXTRC_ALL, "input field: ", mvInputs[j].getNormalization()->getName().c_str());
    if (f != nullptr && f->isValidValue())
      qrxNeuTraceParts(QRXTRC_ALL, "      value: ", f->getStringValue());
    else
      qrxNeuTrace(QRXTRC_ALL, "      value: missing value");
    qrxNeuTrace(QRXTRC_ALL, "      activations:");
    for (const double* a : mvInputs[j].getActivations()) qrxNeuTraceParts(QRXTRC_ALL, *a);
  }
}

// Keeps the k smallest sums with the worst in slot 0 and the best in slot k - 1, so keys[0] is the
// limit a new cluster has to beat. Only the keys are set up here: ids and distances must come
// filled by the caller, since with fewer than k clusters the unused slots keep those values.
short QRXKohonenNetwork::rankClusters(QRXCluScoringResult*, int32_t* ids, double* distances,
                                      int32_t k) {
  if (!setInputActivations()) {
    mvInputValid = 0;
    return 1;
  }
  mvInputValid = 1;
  // The activations and mvInputValid are set by now, but no cluster distance is.
  if (k <= 0) return 0;
  if (mvKeys.size() != static_cast<size_t>(k)) mvKeys.assign(static_cast<size_t>(k), 0.0);
  double* keys = mvKeys.data();
  for (int32_t s = 0; s < k; ++s) keys[s] = kQRXNeuralFarAway;
  // The clusters' sums first, side by side and without a branch on any of
  // them; the ranking then decides the cut of each as partialSum would.
  const size_t nbClusters = mvClusters.size();
  // Both sized again when either is not (memory may have run out between
  // the two).
  if (mvSums.size() != nbClusters || mvHasSum.size() != nbClusters) {
    mvSums.assign(nbClusters, 0.0);
    mvHasSum.assign(nbClusters, 0);
  }
  if (!mvPairCentres.empty()) {
    sumInPairs();
  } else {
    size_t c0 = 0;
    for (; c0 + 1 < nbClusters; c0 += 2)
      QRXClusterNeuron::wholeSums(mvClusters[c0], mvClusters[c0 + 1], &mvSums[c0], &mvHasSum[c0]);
    if (c0 < nbClusters) mvHasSum[c0] = mvClusters[c0].wholeSum(mvSums[c0]) ? 1 : 0;
  }
  for (size_t c = 0; c < nbClusters; ++c) {
    QRXClusterNeuron& cluster = mvClusters[c];
    int cut = 0;
    double sum = mvSums[c];
    // Clusters without a whole sum go through partialSum, which gives the same kind of answer and
    // may stop early at keys[0].
    if (mvHasSum[c]) {
      cut = sum >= keys[0] ? 1 : 0;
    } else {
      sum = cluster.partialSum(keys[0], cut);
    }
    if (cut) {
      // This is no real distance; a result that wants this cluster's score needs
      // scoreRequestedClusters to run after the ranking.
      cluster.setDistance(kQRXNeuralFarAway);
      continue;
    }
    // The factor is the same for all clusters of a record, so the keys can hold the sums before
    // factor and root, and only the reported distance carries them.
    const double distance = cluster.finish(sum, mvMissingWeightFactor);
    // Turns away a NaN sum, which is not cut but must not be ranked.
    if (!(sum < keys[0])) continue;
    // Looks for the slot from the best end. With k = 2, sums 9, 4 and 6 leave keys 6, 4 and ids 3,
    // 2. The comparison is strict, so a sum equal to a better slot's goes in front of it: sums 4
    // and 4 leave ids 1, 2, with cluster 2 as best. A sum equal to keys[0] was already cut.
    int32_t p = k - 1;
    while (p > 0 && keys[p] < sum) --p;
    // Slots 1 to p move one toward slot 0; of the kernel's two slots one
    // moves at most, which is done in place rather than as three library
    // moves.
    if (p == 1) {
      keys[0] = keys[1];
      ids[0] = ids[1];
      distances[0] = distances[1];
    } else {
      for (int32_t s = 0; s < p; ++s) {
        keys[s] = keys[s + 1];
        ids[s] = ids[s + 1];
        distances[s] = distances[s + 1];
      }
    }
    keys[p] = sum;
    ids[p] = static_cast<int32_t>(c) + 1;
    distances[p] = distance;
  }
  return 0;
}

#if defined(__SSE2__)
namespace {

// s plus the square of the lanes of x minus the centres at c, where present.
inline __m128d addSquare(__m128d s, __m128d x, __m128d present, const double* c) {
  const __m128d d = _mm_sub_pd(x, _mm_loadu_pd(c));
  // The mask is all ones or all zeros per lane, so the AND keeps the square or makes it 0.0
  // without a branch.
  return _mm_add_pd(s, _mm_and_pd(present, _mm_mul_pd(d, d)));
}

// The sums of B (1 to 4) pairs of clusters, a pair in the two lanes of a
// register, each lane input by input from the last as wholeSum adds them.
// Row i of centres holds input i's centre values of every pair, stride
// values apart.
template <int B>
void sumPairBlock(const double* x, size_t n, const double* centres, size_t stride, double* sums) {
  static_assert(B >= 1 && B <= 4, "one to four pairs");
  const __m128d unset = _mm_set1_pd(kQRXNeuralUnset);
  __m128d s0 = _mm_setzero_pd(), s1 = s0, s2 = s0, s3 = s0;
  for (size_t i = n; i-- > 0;) {
    const __m128d xi = _mm_set1_pd(x[i]);
    // A missing input adds 0.0; a NaN is no missing input.
    const __m128d present = _mm_cmpneq_pd(xi, unset);
    // With 3 clusters the stride is 4, so input 2's row starts at 8 and the third cluster's centre
    // lies at 8 + 2 = 10.
    const double* row = centres + i * stride;
    s0 = addSquare(s0, xi, present, row);
    if (B > 1) s1 = addSquare(s1, xi, present, row + 2);
    if (B > 2) s2 = addSquare(s2, xi, present, row + 4);
    if (B > 3) s3 = addSquare(s3, xi, present, row + 6);
  }
  _mm_storeu_pd(sums, s0);
  if (B > 1) _mm_storeu_pd(sums + 2, s1);
  if (B > 2) _mm_storeu_pd(sums + 4, s2);
  if (B > 3) _mm_storeu_pd(sums + 6, s3);
}

}  // namespace
#endif

// Copies the centres, so it has to run after the last addInput and once the activations have their
// final place; changing either later calls for another run. Where SSE2 is not available the
// vectors stay empty and rankClusters sums through wholeSums.
void QRXKohonenNetwork::preparePairs() {
  mvPairCentres.clear();
  mvPairSums.clear();
#if defined(__SSE2__)
  const size_t n = mvActivations.size();
  if (mvClusters.empty() || n == 0) return;
  // One cluster that does not sum plainly rules out pairs for all, as rankClusters picks a single
  // path for the whole set.
  for (const QRXClusterNeuron& c : mvClusters)
    if (!c.sumsPlainly(mvActivations.data(), n)) return;
  // Rounded up to whole pairs: 5 clusters give 6 lanes, and the min below fills the sixth with the
  // last cluster again.
  const size_t lanes = 2 * ((mvClusters.size() + 1) / 2);
  // Made aside and taken together: without memory for one, the network
  // keeps neither and sums cluster by cluster.
  std::vector<double> centres(n * lanes);
  std::vector<double> sums(lanes);
  for (size_t c = 0; c < lanes; ++c) {
    const std::vector<double>& centre = mvClusters[std::min(c, mvClusters.size() - 1)].getCenter();
    for (size_t i = 0; i < n; ++i) centres[i * lanes + c] = centre[i];
  }
  mvPairCentres.swap(centres);
  mvPairSums.swap(sums);
#endif
}

// rankClusters must have sized mvSums and mvHasSum before this, as they are written here without a
// check.
void QRXKohonenNetwork::sumInPairs() {
#if defined(__SSE2__)
  const size_t n = mvActivations.size();
  const size_t lanes = mvPairSums.size();
  const double* x = mvActivations.data();
  const double* centres = mvPairCentres.data();
  double* sums = mvPairSums.data();
  // Four pairs at a time share each input's load and missing test.
  size_t c = 0;
  // With 14 lanes one block of 8 runs here and the switch takes the remaining 3 pairs.
  for (; c + 8 <= lanes; c += 8) sumPairBlock<4>(x, n, centres + c, lanes, sums + c);
  switch ((lanes - c) / 2) {
    case 3: sumPairBlock<3>(x, n, centres + c, lanes, sums + c); break;
    case 2: sumPairBlock<2>(x, n, centres + c, lanes, sums + c); break;
    case 1: sumPairBlock<1>(x, n, centres + c, lanes, sums + c); break;
    default: break;
  }
  // Counts clusters, not lanes, which drops the doubled last one. A NaN sum is marked as absent
  // and so gets its answer from partialSum.
  for (size_t k = 0; k < mvClusters.size(); ++k) {
    mvSums[k] = sums[k];
    mvHasSum[k] = std::isnan(sums[k]) ? 0 : 1;
  }
#endif
}

// Squared distances are rooted first to match the scale of mvMaximumDistance, which must have been
// computed, as clear leaves it at -1. For a maximum of 2 and squared distances 1 and 2.25 the
// quality is 1 - 1 / 2 = 0.5 and the confidence (1.5 - 1) / 2 = 0.25.
void QRXKohonenNetwork::getQualityAndConfidence(double d1, double d2, double& quality,
                                                double& confidence) const {
  const double e1 = mvSquaredEuclidean ? std::sqrt(d1) : d1;
  const double e2 = mvSquaredEuclidean ? std::sqrt(d2) : d2;
  quality = 1.0 - e1 / mvMaximumDistance;
  confidence = (e2 - e1) / mvMaximumDistance;
}

void QRXKohonenNetwork::writeResult(QRXCluScoringResult* result, const int32_t* ids,
                                    const double* distances, int32_t k) {
  // The confidence needs a second-best slot, hence at least two; a record that could not be scored
  // leaves the result untouched.
  if (!mvInputValid || result == nullptr || k < 2) return;
  const double d1 = distances[k - 1];
  const double d2 = distances[k - 2];
  const double e2 = mvSquaredEuclidean ? std::sqrt(d2) : d2;
  double quality1 = 0.0;
  double confidence = 0.0;
  getQualityAndConfidence(d1, d2, quality1, confidence);
  const int best = result->wantClusterId();
  if (best) result->setConfidence(confidence);
  if (mvClusters.empty()) return;
  if (best) {
    result->setBestCluster(ids[k - 1], d1, quality1);
    // With a single cluster slot k - 2 holds no ranked cluster, so no second best is reported.
    if (mvClusters.size() > 1) result->set2ndBestCluster(ids[k - 2], d2, 1.0 - e2 / mvMaximumDistance);
  }
  const int32_t limit = result->requestedClusterLimit();
  // Cluster ids count from 1 and the limit is exclusive: a limit of 3 covers clusters 1 and 2. The
  // distances come from the clusters, not from the ranked slots.
  for (int32_t i = 1; i <= static_cast<int32_t>(mvClusters.size()) && i < limit; ++i) {
    if (!result->wantCluster(i)) continue;
    const double d = mvClusters[static_cast<size_t>(i - 1)].getDistance();
    const double e = mvSquaredEuclidean ? std::sqrt(d) : d;
    result->setScore(i, d);
    result->setQuality(i, 1.0 - e / mvMaximumDistance);
  }
}

// Replaces the far-away marks that the ranking's cut-off left in the requested clusters, so it
// belongs between rankClusters and writeResult. A null result only refreshes the activations and
// the validity.
short QRXKohonenNetwork::scoreRequestedClusters(QRXCluScoringResult* result) {
  if (!setInputActivations()) {
    mvInputValid = 0;
    return 1;
  }
  mvInputValid = 1;
  const int32_t limit = result != nullptr ? result->requestedClusterLimit() : 0;
  for (int32_t i = 1; i <= static_cast<int32_t>(mvClusters.size()) && i < limit; ++i) {
    if (!result->wantCluster(i)) continue;
    int cut = 0;
    QRXClusterNeuron& cluster = mvClusters[static_cast<size_t>(i - 1)];
    // With HUGE_VAL as the limit no finite sum is cut, so cut can be ignored.
    cluster.finish(cluster.partialSum(HUGE_VAL, cut), mvMissingWeightFactor);
  }
  return 0;
}

std::vector<QRXString> QRXKohonenNetwork::getClusterNames() const {
  std::vector<QRXString> names;
  for (const QRXClusterNeuron& c : mvClusters) names.push_back(c.getName());
  return names;
}

// Adds up the largest squared difference counted for each input and takes the root; weights play
// no part. Without normalized inputs each field counts 1, so 9 fields give 3.
void QRXKohonenNetwork::computeMaximumDistance() {
  if (mvInputs.empty()) {
    mvMaximumDistance = std::sqrt(static_cast<double>(mvInputFields.size()));
    return;
  }
  double sum = 0.0;
  for (const QRXNeuralInput& input : mvInputs) {
    const QRXNormalization* n = input.getNormalization();
    if (n->isContinuous()) {
      sum += 1.0;
    } else {
      const int32_t categories = n->getNumberOfCategories();
      if (categories > 2)
        sum += 2.0;
      else if (categories == 2)
        sum += mvCompatibility ? 1.0 : 2.0;
      else
        sum += 1.0;
    }
  }
  mvMaximumDistance = std::sqrt(sum);
}
