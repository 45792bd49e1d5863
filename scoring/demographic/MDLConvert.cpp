// A V6 demographic clustering result as a model and back out as PMML: the
// value-similarity section after the kernel's part, the attached result,
// the centre of every cluster and the converter.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <locale>
#include <memory>
#include <string>

#include "MDL.h"
#include "MDLSegment.h"
#include "MDLSimilarityMatrix.h"
#include "MDLTexts.h"
#include "MDLUtilities.h"
#include "MDLV6Convert.h"
#include "QRXCategoricalField.h"
#include "QRXContinuousStatistics.h"
#include "QRXDClusteringResult.h"
#include "QRXDNormalizedField.h"
#include "QRXDiscreteStatistics.h"
#include "QRXField.h"
#include "QRXFieldInternal.h"
#include "QRXMsg.h"
#include "QRXNumericField.h"
#include "QRXResultFileWriter.h"
#include "QRXString.h"
#include "QRXUXMLostream.h"
#include "QRXV6Text.h"

namespace {

// The text without blanks, tabs and CRs around it.
std::string v6Trimmed(const std::string& s) {
  // The length is the last kept position minus the first plus one: " ab\r" keeps positions 1 to 2,
  // two characters. Text of blanks alone has to leave before substr, which throws for npos.
  const size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return std::string();
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// The whole text as an integer, or false.
bool v6Integer(const std::string& text, int64_t& value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  // from_chars accepts neither leading blanks nor a plus sign, so callers trim first. "12x"
  // returns false because parsing stops before the end, yet value already holds 12: after false it
  // must not be used.
  const std::from_chars_result r = std::from_chars(text.data(), end, value);
  return r.ec == std::errc() && r.ptr == end;
}

// A copy of the lower triangle as the result keeps its comparison tables.
QRXDSymmMatrix<double>* v6TableOf(const MDLSimilarityMatrix& m) {
  // Held by the unique_ptr while it is filled, then handed to the caller, who has to delete it.
  // The matrix is symmetric, so the cells with j <= i are enough.
  std::unique_ptr<QRXDSymmMatrix<double>> table(new QRXDSymmMatrix<double>(m.size()));
  for (int32_t i = 0; i < m.size(); ++i) {
    for (int32_t j = 0; j <= i; ++j) table->setElement(i, j, m.at(i, j));
  }
  return table.release();
}

}  // namespace

// The file a buffer at a time; the last characters given stay before the
// next buffer, for the readers' unget.
class QRXDemV6File::Buffer : public std::streambuf {
 public:
  explicit Buffer(const char* path) {
    // open reports failure without a reason, so errno is cleared first; otherwise an older
    // out-of-memory value could be taken for the cause of this failure.
    errno = 0;
    mvOpen = mvFile.open(path != nullptr ? path : "", std::ios::in | std::ios::binary) != nullptr;
    // Not a file that cannot be read: memory ran out.
    if (!mvOpen) QRXMsg::checkMemoryErrno();
    // An empty get area sends the first read to underflow, which fills the buffer.
    setg(mvOut, mvOut, mvOut);
  }
  bool isOpen() const { return mvOpen; }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    return fill() ? traits_type::to_int_type(*gptr()) : traits_type::eof();
  }
  // Positions count the characters given out, after CR LF has become LF, not the bytes in the
  // file. Telling the position is a seek by 0 from the current place. A seek from the end is
  // refused, as the translated length is not known before the whole file is read.
  pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override {
    if (dir == std::ios_base::cur) return seekpos(pos_type(mvStart + (gptr() - mvFresh) + off), which);
    if (dir == std::ios_base::beg) return seekpos(pos_type(off), which);
    return pos_type(off_type(-1));
  }
  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override {
    const off_type to = off_type(pos);
    if ((which & std::ios_base::in) == 0 || to < 0 || !mvOpen) return pos_type(off_type(-1));
    // Going back means translating again from the start of the file, since no byte offset is kept
    // for a position. This also happens just after an unget into the kept characters, which lie
    // before mvStart.
    if (to < mvStart) rewind();
    // Moves forward by filling and dropping what lies between. A target right at the end of the
    // buffer is accepted without another fill; one beyond the end of the file fails and leaves the
    // buffer at the end.
    while (to > mvStart + (egptr() - mvFresh)) {
      if (!fill()) return pos_type(off_type(-1));
    }
    setg(eback(), mvFresh + (to - mvStart), egptr());
    return pos;
  }

 private:
  static constexpr size_t kChunk = 64 * 1024;
  static constexpr size_t kKept = 8;

  // The next characters after the buffer; false at the end of the file.
  bool fill() {
    // Up to kKept characters move to the front of mvOut and become the putback area. At the first
    // fill there are none, so mvFresh is then mvOut itself.
    const size_t kept = std::min(kKept, static_cast<size_t>(egptr() - eback()));
    std::memmove(mvOut, egptr() - kept, kept);
    // Has to run before mvFresh moves, as it adds the length of the previous fill: after a first
    // fill of 100 characters, mvStart goes from 0 to 100.
    mvStart += egptr() - mvFresh;
    mvFresh = mvOut + kept;
    char* out = mvFresh;
    // A chunk of a lone CR gives nothing yet: the next byte decides.
    while (out == mvFresh) {
      const std::streamsize n = mvFile.sgetn(mvRaw, static_cast<std::streamsize>(kChunk));
      if (n <= 0) break;  // a CR held here ends the file and is dropped
      for (std::streamsize i = 0; i < n; ++i) {
        const char c = mvRaw[i];
        // A CR is held until the next byte is known: "a\r\nb" comes out as "a\nb", while the lone
        // CR in "a\rb" is kept. The flag outlives the call, so a pair split between two chunks is
        // joined as well.
        if (mvCarriageReturn && c != '\n') *out++ = '\r';
        mvCarriageReturn = c == '\r';
        if (!mvCarriageReturn) *out++ = c;
      }
    }
    setg(mvOut, mvFresh, out);
    return out > mvFresh;
  }

  void rewind() {
    // File position, count and held CR go back together; a CR flag left set would put a stray CR
    // before the first character of the file.
    mvFile.pubseekpos(0, std::ios_base::in);
    mvStart = 0;
    mvCarriageReturn = false;
    mvFresh = mvOut;
    setg(mvOut, mvOut, mvOut);
  }

  std::filebuf mvFile;
  bool mvOpen = false;
  bool mvCarriageReturn = false;  // the last byte read was a CR, not yet given
  off_type mvStart = 0;           // the position of mvFresh
  char* mvFresh = mvOut;          // the first character of the last fill
  char mvRaw[kChunk];
  // Room for the kept characters, a full chunk and one more: a CR held from the previous chunk can
  // come out in front of kChunk bytes of this one.
  char mvOut[kKept + kChunk + 1];
};

QRXDemV6File::QRXDemV6File(const char* path) : std::istream(nullptr), mvBuffer(new Buffer(path)) {
  // The base is built before mvBuffer exists and so starts with a null buffer, which sets badbit.
  // Setting the buffer here also clears the state, so the failbit for an unopened file has to be
  // set afterwards.
  rdbuf(mvBuffer.get());
  if (!mvBuffer->isOpen()) setstate(std::ios::failbit);
}

// Defined here, where Buffer is a complete type and can be deleted.
QRXDemV6File::~QRXDemV6File() = default;

bool QRXDemV6File::isOpen() const { return mvBuffer->isOpen(); }

short MDL::loadV6Result(const char* path, QRXDClusteringResult*& result) {
  // readResult takes the V6 text only when mvV6Path is not empty, so the path is set before the
  // call.
  mvV6Path = path != nullptr ? path : "";
  result = nullptr;
  short status = readResult(result);
  // The model owns the result from here on, whatever happens next.
  if (result != nullptr && mvResult.get() != result) mvResult.reset(result);
  if (status < 0) return status;
  status = qrxDemWorse(status, prepareFromResult(*result));
  if (status < 0) return status;
  return qrxDemWorse(status, attachResult(result));
}

void MDL::readV6Matrices(std::istream& in) {
  // Cleared before they are resized, so that entries from an earlier load become null too.
  // Afterwards entry k belongs to field k of its group, and null means that no block was read for
  // it.
  mvV6CategoricalMatrices.clear();
  mvV6DiscretizedMatrices.clear();
  mvV6CategoricalMatrices.resize(mvCategorical.size());
  mvV6DiscretizedMatrices.resize(mvDiscretized.size());
  std::string line;
  if (!qrxv6::wholeLine(in, line)) return;
  int64_t count = 0;
  const int64_t comparable = static_cast<int64_t>(mvCategorical.size() + mvDiscretized.size() + mvNumeric.size());
  // A count that is no integer or more than the fields reads nothing.
  if (!v6Integer(v6Trimmed(line), count) || count > comparable) count = 0;
  for (int64_t b = 0; b < count && in.good(); ++b) {
    std::string name;
    // Blank lines before a block are skipped. A name still empty after this loop means the text
    // has ended.
    while (qrxv6::wholeLine(in, line)) {
      name = v6Trimmed(line);
      if (!name.empty()) break;
    }
    if (name.empty()) return;
    int32_t n = 0;
    if (!(in >> n)) return;
    // Takes the character after the size, normally the line end, so that the rows follow directly.
    in.get();
    MDLSimilarityMatrix* into = nullptr;
    int32_t k = -1;
    if (qrxDemFindField(name.c_str(), mvCategorical, k) >= 0) {
      // A second block for the same field replaces the matrix of the first.
      mvV6CategoricalMatrices[static_cast<size_t>(k)].reset(new MDLSimilarityMatrix(mvCategorical[static_cast<size_t>(k)]));
      into = mvV6CategoricalMatrices[static_cast<size_t>(k)].get();
    } else if (qrxDemFindField(name.c_str(), mvDiscretized, k) >= 0) {
      mvV6DiscretizedMatrices[static_cast<size_t>(k)].reset(
          new MDLSimilarityMatrix(mvDiscretized[static_cast<size_t>(k)]));
      into = mvV6DiscretizedMatrices[static_cast<size_t>(k)].get();
    }
    // A block of another field is read and dropped; numbers beyond the
    // matrix are read and not stored.
    for (int32_t l = 0; l < n && in.good(); ++l) {
      // Row l holds l + 1 numbers, the lower triangle with its diagonal: a block of size 3 has 1 +
      // 2 + 3 = 6 numbers. All of them are read even when into is null, or the next name would be
      // looked for among numbers.
      for (int32_t m = 0; m <= l; ++m) {
        double value = 0.0;
        if (!(in >> value)) return;
        if (into != nullptr && l < into->size()) into->put(l, m, value);
      }
      in.get();
    }
  }
}

// Null both for an index out of range and for a field without a block in the V6 text; writePMML
// leaves such fields without a new table.
const MDLSimilarityMatrix* MDL::v6CategoricalMatrix(int32_t k) const {
  return k >= 0 && static_cast<size_t>(k) < mvV6CategoricalMatrices.size() ? mvV6CategoricalMatrices[static_cast<size_t>(k)].get()
                                                                          : nullptr;
}

const MDLSimilarityMatrix* MDL::v6DiscretizedMatrix(int32_t k) const {
  return k >= 0 && static_cast<size_t>(k) < mvV6DiscretizedMatrices.size() ? mvV6DiscretizedMatrices[static_cast<size_t>(k)].get()
                                                                          : nullptr;
}

short MDL::attachResult(QRXDClusteringResult* result) {
  // Resetting to the pointer already held would delete the result that is about to be used;
  // loadV6Result arrives here with just that pointer.
  if (mvResult.get() != result) mvResult.reset(result);
  mvMiningSettings.clear();
  if (result == nullptr) return 0;
  mvPasses = result->getNbOfPasses() + 1;
  mvConvergenceThreshold = result->getAccuracy();
  buildSegmentPairTables();
  computeHomogeneity(mvHomNumerator, mvHomDenominator, mvHomRatio);
  mvResultName = result->getName() != nullptr ? result->getName() : "";
  mvResultType = static_cast<int32_t>(result->getResultType());
  return 0;
}

// The order is numeric fields, discretised fields, then one entry per category of each categorical
// field. computeCenterVector has to follow the same order, as entry i of a centre belongs to
// centre field i. The caller takes over the array and its entries.
QRXArray<QRXDNormalizedField*>* MDL::buildCenterFields() const {
  // Counts the entries to come: 2 numeric fields, 1 discretised field and categorical fields with
  // 3 and 4 values make 10.
  size_t n = mvNumeric.size() + mvDiscretized.size();
  // Each list with its texts, freed however this ends; the room is made
  // before any list is taken.
  std::vector<qrxfield::TextList> categories;
  categories.reserve(mvCategorical.size());
  for (const QRXField* f : mvCategorical) {
    categories.emplace_back(f->getAllStringValues(), qrxfield::deleteTexts);
    n += categories.back() != nullptr ? static_cast<size_t>(categories.back()->size()) : 0;
  }
  std::unique_ptr<QRXArray<QRXDNormalizedField*>> fields;
  try {
    fields.reset(new QRXArray<QRXDNormalizedField*>(nullptr, static_cast<int32_t>(n)));
    for (size_t i = 0; i < mvNumeric.size(); ++i) {
      std::unique_ptr<QRXDNormalizedField> c(new QRXDNormalizedField());
      c->setField(mvNumeric[i]);
      const std::vector<std::unique_ptr<MDLNumericStats>>* global =
          mvGlobalSegment != nullptr ? &mvGlobalSegment->getNumericStats() : nullptr;
      double lo = 0.0;
      double hi = 0.0;
      if (global != nullptr && i < global->size() && (*global)[i] != nullptr) {
        lo = (*global)[i]->getStatistics().getMin();
        hi = (*global)[i]->getStatistics().getMax();
      }
      // Two points fix the scale: with a smallest value of 20 and a largest of 60 over the global
      // segment, 20 maps to 0 and 60 to 1.
      c->setNumMap(lo, 0.0);
      c->setNumMap(hi, 1.0);
      fields->addAsLast(c.get());
      c.release();  // held there now
    }
    for (const QRXNumericField* f : mvDiscretized) {
      std::unique_ptr<QRXDNormalizedField> c(new QRXDNormalizedField());
      c->setField(f);
      std::unique_ptr<QRXArray<double>> values(f->getAllRealValues());
      double lo = 0.0;
      double hi = 0.0;
      if (values != nullptr && values->size() > 0) {
        lo = *std::min_element(values->array(), values->array() + values->size());
        hi = *std::max_element(values->array(), values->array() + values->size());
      }
      c->setNumMap(lo, 0.0);
      c->setNumMap(hi, 1.0);
      fields->addAsLast(c.get());
      c.release();  // held there now
    }
    for (size_t i = 0; i < mvCategorical.size(); ++i) {
      const QRXArray<char*>* values = categories[i].get();
      for (int32_t j = 0; values != nullptr && j < values->size(); ++j) {
        std::unique_ptr<QRXDNormalizedField> c(new QRXDNormalizedField());
        c->setField(mvCategorical[i]);
        c->linkToCategory((*values)[j]);
        fields->addAsLast(c.get());
        c.release();  // held there now
      }
    }
  } catch (...) {
    // The array does not delete what its pointers refer to, so the entries added so far are freed
    // by hand before the exception goes on.
    if (fields != nullptr) {
      for (int32_t i = 0; i < fields->size(); ++i) delete (*fields)[i];
    }
    throw;
  }
  return fields.release();
}

// One value per centre field: the mean of a numeric field, the frequency-weighted mean of a
// discretised one, and the share of each category. A null segment or absent statistics give zeros,
// so the length stays the same for every cluster.
QRXArray<double>* MDL::computeCenterVector(const MDLSegment* segment) const {
  std::unique_ptr<QRXArray<double>> center(new QRXArray<double>(0.0, 2));
  for (size_t i = 0; i < mvNumeric.size(); ++i) {
    double mean = 0.0;
    if (segment != nullptr && i < segment->getNumericStats().size() && segment->getNumericStats()[i] != nullptr) {
      mean = segment->getNumericStats()[i]->getStatistics().getMean();
    }
    center->addAsLast(mean);
  }
  for (size_t i = 0; i < mvDiscretized.size(); ++i) {
    const MDLDiscretizedStats* s =
        segment != nullptr && i < segment->getDiscretizedStats().size() ? segment->getDiscretizedStats()[i].get()
                                                                        : nullptr;
    std::unique_ptr<QRXArray<double>> values(mvDiscretized[i]->getAllRealValues());
    double sum = 0.0;
    double weighted = 0.0;
    for (int32_t j = 0; s != nullptr && values != nullptr && j < values->size(); ++j) {
      const double f = static_cast<double>(s->getFrequency(j));
      sum += f;
      weighted += f * (*values)[j];
    }
    // Values 1, 2 and 4 with frequencies 2, 1 and 1 give 8 / 4 = 2. Frequencies are counts, so a
    // sum below 1 means no records, and the test avoids 0 / 0.
    center->addAsLast(sum < 1.0 ? 0.0 : weighted / sum);
  }
  for (size_t i = 0; i < mvCategorical.size(); ++i) {
    const MDLCategoricalStats* s =
        segment != nullptr && i < segment->getCategoricalStats().size() ? segment->getCategoricalStats()[i].get()
                                                                        : nullptr;
    std::unique_ptr<QRXArray<char*>> values(mvCategorical[i]->getAllStringValues());
    const int32_t n = values != nullptr ? values->size() : 0;
    // Just the number of categories is needed here, so the texts are freed at once; the unique_ptr
    // frees the array alone.
    for (int32_t j = 0; j < n; ++j) delete[] (*values)[j];
    const double total = s != nullptr ? static_cast<double>(s->getSumOfFrequencies()) : 0.0;
    for (int32_t j = 0; j < n; ++j) {
      // Frequencies 3 and 1 out of a total of 4 give 0.75 and 0.25.
      center->addAsLast(total < 1.0 ? 0.0 : static_cast<double>(s->getFrequency(j)) / total);
    }
  }
  return center.release();
}

short MDL::writePMML(const char* path) {
  const char* name = path != nullptr ? path : "";
  QRXDClusteringResult* result = mvResult.get();
  if (result == nullptr) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2023, name);
  const bool anyV6 =
      std::any_of(mvV6CategoricalMatrices.begin(), mvV6CategoricalMatrices.end(), [](const auto& m) { return m != nullptr; }) ||
      std::any_of(mvV6DiscretizedMatrices.begin(), mvV6DiscretizedMatrices.end(), [](const auto& m) { return m != nullptr; });
  if (anyV6) {
    // The writer takes a field's table from the field's own position in
    // the result's discrete fields.
    const QRXArray<QRXField*>* discrete = result->getDiscreteFields();
    const int32_t n = discrete != nullptr ? discrete->size() : 0;
    std::unique_ptr<QRXArray<QRXDSymmMatrix<double>*>> tables(new QRXArray<QRXDSymmMatrix<double>*>(nullptr, n));
    // A null for each discrete field first, so that place can store by position; a null left over
    // means that field has no table.
    for (int32_t p = 0; p < n; ++p) tables->addAsLast(nullptr);
    auto place = [&](const QRXField* field, const MDLSimilarityMatrix* m) {
      if (m == nullptr) return;
      for (int32_t p = 0; p < n; ++p) {
        // Comparing pointers is enough, as splitFields took the groups' pointers from this same
        // list.
        if ((*discrete)[p] == field) {
          delete (*tables)[p];
          (*tables)[p] = v6TableOf(*m);
          return;
        }
      }
    };
    for (size_t k = 0; k < mvDiscretized.size(); ++k) place(mvDiscretized[k], v6DiscretizedMatrix(static_cast<int32_t>(k)));
    for (size_t k = 0; k < mvCategorical.size(); ++k) place(mvCategorical[k], v6CategoricalMatrix(static_cast<int32_t>(k)));
    result->setAndManageCompareTables(tables.release());
  }
  int converted = 0;
  result->setVersion(QRXString("8.0").asRealC(converted));
  // Needs the global segment for the numeric ranges, so prepareFromResult has to have run before.
  result->setAndManageCenterFields(buildCenterFields());
  const QRXArray<QRXDCluster*>* clusters = result->getClusters(QRX_CUM_APPLICATION);
  for (int32_t k = 0; k < mvSegmentCount && clusters != nullptr && k < clusters->size(); ++k) {
    // Freed at the end of each round, so the cluster must not hold on to this pointer.
    std::unique_ptr<QRXArray<double>> center(computeCenterVector(getSegment(k)));
    (*clusters)[k]->setCenterVector(center.get());
  }
  result->updateResultFile(name);
  return writeResultFile(*result, name);
}

short MDL::writeResultFile(QRXDClusteringResult& result, const char* path) {
  // The writer calls back with the open XML stream; the result is captured by reference and has to
  // live until the call returns.
  return qrxWriteResultFile(path, 16, [&result](QRXUXMLostream& xml) { return result.saveResults(xml); });
}

// Loads, then writes, and returns the worse status of the steps. Warnings do not stop the
// conversion, a negative status does. The result belongs to the model and is not deleted here.
short qrxDemoClusterConvertV6(const char* v6FileName, const char* pmmlFileName) {
  short status = 0;
  // Deleted on every path, also when memory runs out.
  std::unique_ptr<MDL> model(new MDL(status, 2));
  if (status < 0) return status;
  QRXDClusteringResult* result = nullptr;
  status = qrxDemWorse(status, model->loadV6Result(v6FileName, result));
  if (status >= 0) status = qrxDemWorse(status, model->writePMML(pmmlFileName));
  model->clear();
  return status;
}
