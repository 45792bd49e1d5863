// What the PMML readers of the front of a document take from an element,
// whether they walk the DOM or the generated object model (internal to the
// results folder). Each walker fills a view; the one place in
// QRXDResultPMMLRead.cpp turns it into fields, values and statistics, so
// that both forms build the same objects. The Partition and clustering views
// are read in the same way by QRXDBasicDescrStatsPartitionXML.cpp and
// QRXDClusteringPMML.cpp.
#ifndef QRX_RESULT_READ_VIEWS_H
#define QRX_RESULT_READ_VIEWS_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QRXArray.h"
#include "QRXBuffer.h"
#include "QRXDClusteringResult.h"
#include "QRXDMatrix.h"
#include "QRXDRange.h"
#include "QRXDResult.h"
#include "QRXGContent.h"
#include "QRXMsg.h"
#include "QRXNumberText.h"
#include "QRXString.h"

namespace qrxresult {

// The no-limit value of an absent margin or limit.
const double cvNoLimit = QRX_MISSING_REAL;

// A running status takes a step's warning; false for a step that failed,
// which ends the reading with that step's status.
inline bool mergeStatus(short& running, short step) {
  if (step < 0) return false;
  if (step > running) running = step;
  return true;
}

inline short report(short severity, int32_t number, const char* a1 = nullptr, const char* a2 = nullptr,
                    const char* a3 = nullptr) {
  return QRXMsg::exception(severity, QRX_DACC, number, a1, a2, a3);
}

// The closures of an Interval in the order of the object model's enum; -1
// for an unknown text.
const char* const cvClosures[] = {"openClosed", "openOpen", "closedOpen", "closedClosed"};

inline int closureOf(const QRXString& text) {
  for (int i = 0; i < 4; ++i) {
    if (text == cvClosures[i]) return i;
  }
  return -1;
}

// The interval of two margins (the no-limit value for an absent one) and a
// closure index; an unknown closure leaves both ends open.
inline QRXDInterval intervalOf(double left, double right, int closure) {
  const int leftClosed = closure == 2 || closure == 3;
  const int rightClosed = closure == 0 || closure == 3;
  return QRXDInterval(left, leftClosed, right, rightClosed);
}

// The start tag of an element of the object model as the writer gives it,
// for the same messages as the DOM's foundTag; the object model keeps only
// the attributes of its vocabulary.
inline std::string foundTag(const QRXXMLElement* e) {
  QRXString xml;
  if (e == nullptr || qrxg::buildString(*e, xml, 0) < 0) return std::string();
  std::string tag;
  bool quoted = false;
  const char* c = xml.c_str();
  while (*c != '\0' && *c != '<') ++c;
  for (; *c != '\0'; ++c) {
    if (*c == '"') quoted = !quoted;
    if (!quoted && (*c == '>' || (*c == '/' && c[1] == '>'))) break;
    tag += *c;
  }
  tag += '>';
  return QRXBuffer::quoted(tag.c_str());
}

}  // namespace qrxresult

// One DataField. The values and intervals are read through the walker only
// when the field needs them, so that their messages come where they belong.
// The texts are the walker's, lent for the call.
struct QRXDResult::DataFieldView {
  enum Optype { ABSENT = -1, UNRECOGNISED = -2, DISCRETE = 0, CONTINUOUS = 1 };
  // What the walker reads of the field's content when asked.
  class Content {
   public:
    // readDiscrValues, or searchDiscrValues without Value elements.
    virtual void readValues(QRXField* field) = 0;
    // The warning for Value elements beside Intervals.
    virtual void warnValuesBesideIntervals() = 0;
    // The Interval elements (asked only for a field without values), and
    // Interval k (from 0).
    virtual int32_t countIntervals() = 0;
    virtual void readInterval(int32_t k, QRXDInterval& out) = 0;

   protected:
    ~Content() = default;
  };
  int hasName = 0;
  const char* found = "";  // without a name: the start tag as found
  const char* name = "";
  const char* displayName = "";
  int optype = ABSENT;
  const char* optypeText = "";  // an unrecognised optype
  int cyclic = 0;
  int numeric = 0;
  int hasTaxonomy = 0;
  const char* taxonomy = "";
  const char* dataType = "";
  int hasValues = 0;
  Content* content = nullptr;
};

// One Value element of a DataField.
struct QRXDResult::ValueView {
  enum Kind { VALID = 0, INVALID = 1, MISSING = 2, UNRECOGNISED = -1 };
  int kind = VALID;
  QRXString propertyText;  // an unrecognised property
  int hasValue = 0;
  QRXString value;
  int hasDisplay = 0;
  QRXString display;
};

// The Counts of a UnivariateStats.
struct QRXDResult::CountsView {
  int present = 0;
  int hasTotal = 0;
  int64_t total = 0;
  int64_t missing = 0;
  int64_t invalid = 0;
};

// A UnivariateStats read as continuous statistics. The arrays are the
// walker's, lent for the call.
struct QRXDResult::ContStatsView {
  CountsView counts;
  int hasInfo = 0;
  double minimum = 0;
  double maximum = 0;
  int hasContStats = 0;
  double valuesSum = 0;
  double squaresSum = 0;
  // Interval k (from 0) of the walker's intervalCount.
  class Intervals {
   public:
    virtual void read(int32_t k, QRXDInterval& out) const = 0;

   protected:
    ~Intervals() = default;
  };
  int32_t intervalCount = 0;
  const Intervals* intervals = nullptr;
  const QRXArray<int32_t>* frequencies = nullptr;
  const QRXArray<double>* sums = nullptr;
  const QRXArray<double>* squares = nullptr;
};

// One PartitionFieldStats of a Partition (QRXDBasicDescrStatsPartitionXML.cpp
// turns it into statistics). The arrays are the walker's, lent for the call.
struct QRXDBasicDescrStatsResult::PartitionFieldStatsView {
  const char* partition = nullptr;  // the partition's name, for messages
  int hasField = 0;
  std::string found;  // without a field: the start tag as found
  QRXString field;
  int hasCounts = 0;
  int hasTotal = 0;
  int64_t total = 0;
  int64_t missing = 0;
  int64_t invalid = 0;
  int hasInfo = 0;
  double minimum = 0;
  double maximum = 0;
  double mean = 0;
  double deviation = 0;
  const QRXArray<int32_t>* frequencies = nullptr;
  const QRXArray<double>* sums = nullptr;
  const QRXArray<double>* squares = nullptr;
};

// The attributes of a ClusteringModel (QRXDClusteringPMML.cpp holds the one
// place that reads the clustering views).
struct QRXDClusteringResult::ClusteringModelView {
  int hasModelClass = 0;
  QRXString modelClass;
  int hasNumberOfClusters = 0;  // present and an integer
  int hasModelName = 0;
  QRXString modelName;
  int hasFunctionName = 0;
  QRXString functionName;
  int hasMaxNumClusters = 0;
  int32_t maxNumClusters = 0;
  int hasExecTime = 0;
  double execTime = 0;
  int hasPercentData = 0;
  double percentData = 0;
  int hasSimThreshold = 0;
  double simThreshold = 0;
  int hasQuality = 0;
  double quality = 0;
};

struct QRXDClusteringResult::ComparisonMeasureView {
  int hasKind = 0;
  QRXString kind;
  int hasCompareFunction = 0;
  QRXString compareFunction;
  int hasMeasure = 0;
  QRXString measure;  // the tag of the measure element
};

struct QRXDClusteringResult::ClusteringFieldView {
  enum Comparisons { NO_COMPARISONS = 0, NO_MATRIX = 1, MATRIX = 2 };
  int hasField = 0;
  QRXString field;
  double weight = -1;
  double scale = -1;
  double quality = -1;
  int hasCompareFunction = 0;
  QRXString compareFunction;
  int hasWeighting = 0;
  QRXString weighting;
  int comparisons = NO_COMPARISONS;
  // The comparison table of the field (a new matrix), or null when the
  // matrix does not read; asked only for a "table" field with a Matrix.
  std::function<QRXDSymmMatrix<double>*(const QRXField*)> readTable;
};

// One Extension of a Cluster.
struct QRXDClusteringResult::ClusterExtensionView {
  // Reads the nested Cluster (index, mode 1, the enclosing cluster's name);
  // empty without one.
  std::function<short(const char*)> readNested;
  // The values of an X-FieldQuality Array; empty without one.
  std::function<std::unique_ptr<QRXArray<double>>()> readFieldQuality;
};

struct QRXDClusteringResult::ClusterView {
  int hasName = 0;
  QRXString name;
  // Reads the Partition into the lists and gives its name; empty without a
  // Partition.
  std::function<short(QRXArray<QRXDiscreteStatistics*>*, QRXArray<QRXContinuousStatistics*>*, char*&)>
      readPartition;
  std::vector<ClusterExtensionView> extensions;
  // The DOM stops at the first nested cluster that fails.
  int stopAtFailedNested = 0;
  int hasQuality = 0;
  double quality = 0;
  // The center Array; empty without one.
  std::function<std::unique_ptr<QRXArray<double>>()> readCenter;
};

#endif
