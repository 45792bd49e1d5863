/*
 * Gathers the statistics of discrete and continuous fields into one set, which can be written to a
 * line-based text buffer, rebuilt from it, merged with other sets and handed to live fields by
 * name. saveToBuffer and loadFromBuffer mirror each other line by line, so a change to one needs
 * the same change in the other. mergeWith pairs fields by index and therefore first brings both
 * sets into the same split between discrete and continuous, while updateFields2 matches by name.
 * The list of first-pass flags runs parallel to the list of continuous fields, and whatever adds
 * to one must add to the other at the same place. Failures are reported through QRXMsg and come
 * back as a negative status.
 */
#include "QRXFieldsStatistics.h"

#include <cstdint>
#include <cstring>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "QRXBuffer.h"
#include "QRXCategoricalField.h"
#include "QRXContinuousStatistics.h"
#include "QRXDiscreteStatistics.h"
#include "QRXHashTable.h"
#include "QRXMsg.h"
#include "QRXNumericField.h"

namespace {

// The result of QRXMsg::exception is passed on, so a caller can report an error and return its
// status in one statement.
short report(short severity, int32_t number, const char* a1 = nullptr, const char* a2 = nullptr) {
  return QRXMsg::exception(severity, QRX_DACC, number, a1, a2);
}

std::string decimal(int64_t v) { return std::to_string(v); }

const char* nameOf(const QRXField* f) { return f->getName() != nullptr ? f->getName() : ""; }

// A null entry matches no name, while a field without a name compares as the empty text.
bool sameName(const QRXField* a, const char* name) {
  return a != nullptr && std::strcmp(nameOf(a), name) == 0;
}

// A new[] array of new[] texts as the fields hand them out, released whole.
struct TextList {
  // Takes over the array and its texts, so the list must not be used by anyone else after this
  // object is gone.
  explicit TextList(QRXArray<char*>* list) : texts(list) {}
  TextList(const TextList&) = delete;
  TextList& operator=(const TextList&) = delete;
  ~TextList() {
    if (texts == nullptr) return;
    for (int32_t i = 0; i < texts->size(); ++i) delete[] (*texts)[i];
    delete texts;
  }
  int32_t size() const { return texts != nullptr ? texts->size() : 0; }
  // A null text reads as an empty one, which lets the writers and textsLength skip the null check.
  const char* operator[](int32_t i) const {
    const char* t = (*texts)[i];
    return t != nullptr ? t : "";
  }
  // Null when the field handed out no list; size() is then 0 and operator[] must not be called.
  QRXArray<char*>* texts;
};

// Counts one extra character per text for its line feed: the texts "a" and "bcd" give 2 + 4 = 6.
int64_t textsLength(const TextList& list) {
  int64_t n = 0;
  for (int32_t i = 0; i < list.size(); ++i) n += static_cast<int64_t>(std::strlen(list[i])) + 1;
  return n;
}

// A field without statistics counts as not finished in the first pass and gives 0.
int32_t firstPassFlag(const QRXNumericField* f) {
  const QRXContinuousStatistics* s = f->getContStatistics();
  return s != nullptr ? s->freqInFirstPass() : 0;
}

// Type 4 is included because a field still undecided is kept with the discrete ones until it is
// forced to be continuous.
bool isDiscreteNumericType(QRX_FieldType t) {
  return t == QRX_FT_DISCRETE_NUMERIC || t == QRX_FT_NUMERIC;
}

// --- reading the buffer -------------------------------------------------------

// The places named by error 2038.
const int32_t kPlaceHead = 0;
const int32_t kPlaceCategorical = 438;
const int32_t kPlaceNumericValues = 473;
const int32_t kPlaceNumericCounts = 520;
const int32_t kPlaceHistogram = 565;
const int32_t kPlaceSums = 609;

// The place number goes into the message text; place 438 has one blank before its bracket and the
// other places have two.
short unreadable(int32_t place) {
  const std::string text = std::string("  FieldsStatistics") +
                           (place == kPlaceCategorical ? " (" : "  (") + decimal(place) + ")";
  return report(QRX_SEV_ERROR, 2038, text.c_str());
}

// The tokens of one line of the buffer, read in neutral notation.
class LineTokens {
 public:
  // The classic locale keeps the decimal point and the lack of digit grouping independent of the
  // global locale, matching what saveToBuffer writes.
  explicit LineTokens(const std::string& line) : mvIn(line) { mvIn.imbue(std::locale::classic()); }
  template <class T>
  bool next(T& value) {
    return static_cast<bool>(mvIn >> value);
  }
  bool nextWord(std::string& word) { return static_cast<bool>(mvIn >> word); }
  // Blanks are skipped first because the writer ends its count lines with a blank; without that
  // such a line would seem to hold one more token.
  bool atEnd() {
    mvIn >> std::ws;
    return mvIn.eof();
  }

 private:
  std::istringstream mvIn;
};

// Reads the buffer line by line from one stream. stream() shares the read position, so
// QRXBuffer::getLine and the methods here can take turns.
class BufferReader {
 public:
  explicit BufferReader(const char* text) : mvIn(text) {}
  std::istream& stream() { return mvIn; }
  // An empty last line without a line feed gives false, because getline finds nothing to extract
  // there.
  bool line(std::string& out) { return static_cast<bool>(std::getline(mvIn, out)); }
  // One line holding exactly one number.
  template <class T>
  bool number(T& value) {
    // "12" and "12 " are accepted, while an empty line, "12 7" and "12x" are refused, so a shifted
    // buffer is noticed early.
    std::string text;
    if (!line(text)) return false;
    LineTokens t(text);
    return t.next(value) && t.atEnd();
  }
  bool more() { return mvIn.peek() != std::char_traits<char>::eof(); }
  // A count line followed by that many whole lines.
  bool lines(std::vector<std::string>& out) {
    int32_t n = 0;
    // A negative count has to be refused before the cast below, which would turn it into a huge
    // size.
    if (!number(n) || n < 0) return false;
    out.resize(static_cast<size_t>(n));
    for (std::string& s : out) {
      if (!line(s)) return false;
    }
    return true;
  }

 private:
  std::istringstream mvIn;
};

// Points a QRXArray<char*> at the texts of a vector (the receivers copy).
QRXArray<char*> textArray(const std::vector<std::string>& texts) {
  // The array only points into the vector, so the vector must stay alive and unchanged for as long
  // as the array is used.
  QRXArray<char*> a(nullptr, static_cast<int32_t>(texts.size()));
  for (const std::string& s : texts) a.addAsLast(const_cast<char*>(s.c_str()));
  return a;
}

// "total out-of-range c0 .. c(V-1)".
bool discreteCounts(BufferReader& r, int32_t nbValues, QRXArray<int64_t>& counts,
                    int64_t& outOfRange, int64_t& total) {
  // With nbValues 2 the line "10 1 4 5" gives total 10, outOfRange 1 and the counts 4 and 5. A
  // line with fewer counts than values is refused.
  std::string text;
  if (!r.line(text)) return false;
  LineTokens t(text);
  if (!t.next(total) || !t.next(outOfRange)) return false;
  for (int32_t i = 0; i < nbValues; ++i) {
    int64_t c = 0;
    if (!t.next(c)) return false;
    counts.addAsLast(c);
  }
  return true;
}

// The descriptions and counts shared by both kinds of discrete field.
bool discreteTail(BufferReader& r, QRXField* f, int32_t nbValues, short& status) {
  // There are two separate results: false means the text could not be read, while a refusal by
  // setDiscrStatistics comes back in status with true. The caller has to look at both.
  std::vector<std::string> descriptions;
  if (!r.lines(descriptions)) return false;
  // Without descriptions the field is left untouched instead of being given an empty list.
  if (!descriptions.empty()) {
    QRXArray<char*> d = textArray(descriptions);
    f->setDescriptions(&d);
  }
  QRXArray<int64_t> counts(0, nbValues);
  int64_t outOfRange = 0, total = 0;
  if (!discreteCounts(r, nbValues, counts, outOfRange, total)) return false;
  status = f->setDiscrStatistics(&counts, outOfRange, total);
  return true;
}

// The optional "+ s0 .. s(B-1)" or "- " part of a count line.
bool bucketSums(LineTokens& t, int64_t buckets, std::unique_ptr<QRXArray<double>>& sums) {
  // A line that ends before the mark is accepted like "-", and sums stays null in both cases.
  // After "+" exactly one number per bucket must follow.
  std::string mark;
  if (!t.nextWord(mark) || mark == "-") return true;
  if (mark != "+") return false;
  sums.reset(new QRXArray<double>(0.0, 2));
  for (int64_t k = 0; k < buckets; ++k) {
    double v = 0;
    if (!t.next(v)) return false;
    sums->addAsLast(v);
  }
  return true;
}

// A continuous field's histogram line, sums line and count line. 0, or the
// place at which the buffer could not be read.
int32_t readContinuous(BufferReader& r, QRXNumericField* f, short& status) {
  // The sign of the first number selects the form of the histogram: "-3 0 10 20" lists three
  // limits, "5 0 100" means 5 buckets between 0 and 100, and "0 2.5" gives just the width 2.5. The
  // sums line and the count line follow in each form.
  std::string line;
  if (!r.line(line)) return kPlaceHistogram;
  LineTokens h(line);
  int64_t form = 0;
  if (!h.next(form)) return kPlaceHistogram;
  QRXArray<double> limits(0.0, 2);
  double lowest = 0, highest = 0, width = 0;
  if (form < 0) {
    for (int64_t i = 0; i < -form; ++i) {
      double limit = 0;
      if (!h.next(limit)) return kPlaceHistogram;
      limits.addAsLast(limit);
    }
  } else if (form > 0) {
    // The count is cast to 32 bits for the constructor below, so a larger one must be refused
    // here.
    if (form > INT32_MAX || !h.next(lowest) || !h.next(highest)) return kPlaceHistogram;
  } else if (!h.next(width)) {
    return kPlaceHistogram;
  }
  int32_t unit = 0;
  // The writer leaves the unit out for QRX_WU_ABSOLUTE; unit then keeps its 0.
  if (!h.atEnd() && !h.next(unit)) return kPlaceHistogram;
  const QRX_WidthUnit u = static_cast<QRX_WidthUnit>(unit);
  std::unique_ptr<QRXContinuousStatistics> s(
      form < 0 ? new QRXContinuousStatistics(&limits, u)
               : new QRXContinuousStatistics(static_cast<int32_t>(form), width, lowest, highest, u));

  double min = 0, max = 0, sum = 0, squaresSum = 0;
  if (!r.line(line)) return kPlaceSums;
  LineTokens sums(line);
  if (!sums.next(min) || !sums.next(max) || !sums.next(sum) || !sums.next(squaresSum))
    return kPlaceSums;

  // As many buckets as the writer declared: n + 2.
  const int64_t buckets = form < 0 ? -form + 1 : (form > 0 ? form + 2 : 2);
  // The number of counts is not in the text but follows from the form: 3 limits enclose 2 buckets
  // and give 4 counts, 5 equal buckets give 7, and a bare width gives 2.
  if (!r.line(line)) return kPlaceSums;
  LineTokens c(line);
  int64_t total = 0, first = 0, validValues = 0;
  if (!c.next(total) || !c.next(first)) return kPlaceSums;
  std::unique_ptr<QRXArray<int64_t>> counts;
  // A count of -1 in first place marks a line without bucket counts that carries only the number
  // of valid values. counts then stays null and is passed on as null.
  if (first == -1) {
    if (!c.next(validValues)) return kPlaceSums;
  } else {
    counts.reset(new QRXArray<int64_t>(0, 2));
    counts->addAsLast(first);
    for (int64_t k = 1; k < buckets; ++k) {
      int64_t count = 0;
      if (!c.next(count)) return kPlaceSums;
      counts->addAsLast(count);
    }
  }
  std::unique_ptr<QRXArray<double>> bucketValues, bucketSquares;
  if (!bucketSums(c, buckets, bucketValues) || !bucketSums(c, buckets, bucketSquares))
    return kPlaceSums;

  // Statistics refused by set are not given to the field. The function still returns 0, since the
  // text itself was readable, and the caller finds the refusal in status.
  status = s->set(f->getName(), total, validValues, min, max, sum, squaresSum, counts.get(),
                  bucketValues.get(), bucketSquares.get());
  if (status >= 0) f->setContStatistics(*s);
  return 0;
}

}  // namespace

// --- construction ---------------------------------------------------------------

QRXFieldsStatistics::QRXFieldsStatistics() {}

// The set keeps pointers to the caller's fields and does not own them: the destructor frees the
// lists but not the fields, which must outlive the set.
QRXFieldsStatistics::QRXFieldsStatistics(short& status,
                                         const QRXArray<QRXNumericField*>* continuous,
                                         const QRXArray<QRXField*>* discrete)
    : mvOwnsFields(0),
      mvDiscreteFields(new QRXArray<QRXField*>(nullptr, 2)),
      mvContinuousFields(new QRXArray<QRXNumericField*>(nullptr, 2)),
      mvFirstPassFlags(new QRXArray<int32_t>(0, 2)) {
  if (discrete != nullptr) mvDiscreteFields->append(*discrete);
  if (continuous != nullptr) mvContinuousFields->append(*continuous);
  // One flag per continuous field in the same order, since later code looks up a field's flag by
  // the field's index.
  for (int32_t i = 0; i < mvContinuousFields->size(); ++i)
    mvFirstPassFlags->addAsLast(firstPassFlag((*mvContinuousFields)[i]));
  status = 0;
}

// The fields are created by loadFromBuffer, so the set owns them. Ownership is set before loading
// so that the fields read before a failure are freed too.
QRXFieldsStatistics::QRXFieldsStatistics(short& status, const char* buffer)
    : QRXFieldsStatistics() {
  mvOwnsFields = 1;
  status = loadFromBuffer(buffer);
  // The flags stand at the head of the buffer, before the fields they belong to, and can only be
  // passed to the statistics once those have been read.
  for (int32_t i = 0; i < numberOfContinuousFields(); ++i) {
    QRXContinuousStatistics* s = (*mvContinuousFields)[i]->getContStatistics();
    if (s != nullptr) s->setFreqInFirstPass((*mvFirstPassFlags)[i]);
  }
}

QRXFieldsStatistics::~QRXFieldsStatistics() { reset_members(); }

// Frees the fields only when the set owns them, the lists in either case. The pointers are set to
// null afterwards because loadFromBuffer calls this before building new lists and the destructor
// calls it again. A merge moves a field from one list to the other without leaving it in both, so
// no field is deleted twice.
void QRXFieldsStatistics::reset_members() {
  if (mvOwnsFields) {
    if (mvDiscreteFields != nullptr) {
      for (int32_t i = mvDiscreteFields->size() - 1; i >= 0; --i) delete (*mvDiscreteFields)[i];
    }
    if (mvContinuousFields != nullptr) {
      for (int32_t i = mvContinuousFields->size() - 1; i >= 0; --i) delete (*mvContinuousFields)[i];
    }
  }
  delete mvDiscreteFields;
  delete mvContinuousFields;
  delete mvFirstPassFlags;
  mvDiscreteFields = nullptr;
  mvContinuousFields = nullptr;
  mvFirstPassFlags = nullptr;
}

// A set without lists counts as empty, which lets loops and checks go without a null test.
int32_t QRXFieldsStatistics::numberOfDiscreteFields() const {
  return mvDiscreteFields != nullptr ? mvDiscreteFields->size() : 0;
}

int32_t QRXFieldsStatistics::numberOfContinuousFields() const {
  return mvContinuousFields != nullptr ? mvContinuousFields->size() : 0;
}

// --- writing the buffer -------------------------------------------------------------

int64_t QRXFieldsStatistics::estimateSize() const {
  // The digits of the flag sum plus a blank serve as the width of one count. With the flags 100
  // and 250 the width l is 4 and the head takes 14 * 3 = 42; a continuous field "age" with 10
  // buckets adds 3 + 101 + 12 * 32 = 488.
  const int32_t k = mvFirstPassFlags != nullptr ? mvFirstPassFlags->size() : 0;
  int64_t flagSum = 0;
  for (int32_t i = 0; i < k; ++i) flagSum += (*mvFirstPassFlags)[i];
  const int64_t l = static_cast<int64_t>(decimal(flagSum).size()) + 1;
  int64_t size = 14 * (static_cast<int64_t>(k) + 1);
  for (int32_t i = 0; i < numberOfDiscreteFields(); ++i) {
    QRXField* f = (*mvDiscreteFields)[i];
    const TextList values(f->getAllStringValues());
    const TextList descriptions(f->getAllDescriptionsOnly());
    size += static_cast<int64_t>(std::strlen(nameOf(f))) + 31 + textsLength(values) +
            textsLength(descriptions) + (static_cast<int64_t>(values.size()) + 2) * l;
  }
  for (int32_t i = 0; i < numberOfContinuousFields(); ++i) {
    const QRXNumericField* f = (*mvContinuousFields)[i];
    const QRXContinuousStatistics* s = f->getContStatistics();
    const int64_t n = s != nullptr ? s->getNumberOfBuckets() : QRXContinuousStatistics().getNumberOfBuckets();
    size += static_cast<int64_t>(std::strlen(nameOf(f))) + 101 + (n + 2) * (l + 28);
  }
  return size;
}

namespace {

// One text line of the buffer; false (with error 2213) for a line feed.
bool putText(std::ostream& os, const char* text, short& status) {
  // A line feed inside a text would split it into two lines and shift everything the reader takes
  // after it, so the whole save is given up.
  if (std::strchr(text, '\n') != nullptr) {
    status = report(QRX_SEV_ERROR, 2213, text);
    return false;
  }
  // The line feed goes before the text, so each item closes the line of the previous one and the
  // buffer ends without a line feed.
  os << '\n' << text;
  return true;
}

// The count line comes first because BufferReader::lines and the numeric branch of loadFromBuffer
// need it to know how many lines to take.
bool putTexts(std::ostream& os, const TextList& list, short& status) {
  os << '\n' << list.size();
  for (int32_t i = 0; i < list.size(); ++i) {
    if (!putText(os, list[i], status)) return false;
  }
  return true;
}

// Writes name, type, values, descriptions and counts in the order loadFromBuffer reads them. The
// values of a numeric field are written as texts too and read back as numbers.
bool putDiscreteField(std::ostream& os, QRXField* f, short& status) {
  if (!putText(os, nameOf(f), status)) return false;
  os << '\n' << static_cast<int32_t>(f->getFieldType());
  const TextList values(f->getAllStringValues());
  if (!putTexts(os, values, status)) return false;
  const TextList descriptions(f->getAllDescriptionsOnly());
  if (!putTexts(os, descriptions, status)) return false;
  const QRXDiscreteStatistics* s = f->getDiscrStatistics();
  // Without statistics zeros are written, one for each value, because the reader expects the line
  // to have its full number of counts.
  os << '\n'
     << (s != nullptr ? s->getTotalFrequency() : 0) << ' '
     << (s != nullptr ? s->getOutOfRangeFrequency() : 0) << ' ';
  for (int32_t i = 0; i < values.size(); ++i) os << (s != nullptr ? s->getFrequency(i) : 0) << ' ';
  return true;
}

// The leading mark tells the reader whether numbers follow; the member pointer lets values and
// squares share the loop.
void putBucketSums(std::ostream& os, const QRXContinuousStatistics& s, int32_t buckets,
                   bool present, double (QRXContinuousStatistics::*sum)(int32_t) const) {
  if (!present) {
    os << "- ";
    return;
  }
  os << "+ ";
  for (int32_t k = 0; k < buckets; ++k) os << (s.*sum)(k) << ' ';
}

bool putContinuousField(std::ostream& os, const QRXNumericField* f, short& status) {
  if (!putText(os, nameOf(f), status)) return false;
  os << '\n' << static_cast<int32_t>(QRX_FT_CONTINUOUS) << '\n';
  // A field without statistics is written from a default object, so its three lines are still
  // there for the reader.
  const QRXContinuousStatistics none;
  const QRXContinuousStatistics& s = f->getContStatistics() != nullptr ? *f->getContStatistics() : none;

  const QRXArray<double>* limits = s.getBucketLimits();
  const int32_t n = s.getNumberOfBuckets();
  // Listed limits are announced by their negated count, equal buckets by a positive count and a
  // bare width by 0, which is how readContinuous tells the forms apart.
  if (limits != nullptr) {
    os << -limits->size();
    for (int32_t i = 0; i < limits->size(); ++i) os << ' ' << (*limits)[i];
  } else if (n > 0) {
    os << n << ' ' << s.getLowestLimit() << ' ' << s.getHighestLimit();
  } else {
    os << "0 " << s.getBucketWidth();
  }
  if (s.getBucketWidthUnit() != QRX_WU_ABSOLUTE) os << ' ' << static_cast<int32_t>(s.getBucketWidthUnit());

  os << '\n' << s.getMin() << ' ' << s.getMax() << ' ' << s.getValuesSum() << ' ' << s.getSquaresSum();

  // Must agree with the number readContinuous derives from the histogram line, since the count
  // line does not state it.
  const int32_t buckets = n + 2;
  os << '\n' << s.getTotalFrequency() << ' ';
  // When the valid values are known but were not counted by bucket, -1 and their number replace
  // the bucket counts.
  if (!s.isComplete() && s.getNbValidValues() > 0 && s.getFrequencies() == nullptr) {
    os << "-1 " << s.getNbValidValues() << ' ';
  } else {
    for (int32_t k = 0; k < buckets; ++k) os << s.getFrequency(k) << ' ';
  }
  putBucketSums(os, s, buckets, s.getValuesSums() != nullptr, &QRXContinuousStatistics::getValuesSum);
  putBucketSums(os, s, buckets, s.getSquaresSums() != nullptr, &QRXContinuousStatistics::getSquaresSum);
  return true;
}

}  // namespace

// The caller owns the returned buffer and frees it with delete[]. If there is nothing to save or a
// text is refused, buffer stays null and length 0.
short QRXFieldsStatistics::saveToBuffer(char*& buffer, int32_t& length) const {
  buffer = nullptr;
  length = 0;
  if (mvDiscreteFields == nullptr && mvContinuousFields == nullptr) return 0;

  std::ostringstream os;
  os.imbue(std::locale::classic());
  // The default of 6 digits would cut sums and limits short.
  os.precision(16);
  const int32_t k = mvFirstPassFlags != nullptr ? mvFirstPassFlags->size() : 0;
  // The buffer starts with an empty line, which loadFromBuffer reads and drops before the number
  // of fields and the number of flags.
  os << '\n' << numberOfDiscreteFields() + numberOfContinuousFields() << '\n' << k << '\n';
  for (int32_t i = 0; i < k; ++i) os << ' ' << (*mvFirstPassFlags)[i];

  short status = 0;
  // The reader sorts fields by their type, so the split needs no mark of its own, but the
  // continuous fields must keep their order to match the flags.
  for (int32_t i = 0; i < numberOfDiscreteFields(); ++i) {
    if (!putDiscreteField(os, (*mvDiscreteFields)[i], status)) return status;
  }
  for (int32_t i = 0; i < numberOfContinuousFields(); ++i) {
    if (!putContinuousField(os, (*mvContinuousFields)[i], status)) return status;
  }

  // The estimate is what the buffer was always sized by; large counts can
  // outgrow it, so the text decides when it is longer.
  const std::string text = os.str();
  const int64_t estimate = estimateSize();
  const int64_t textSize = static_cast<int64_t>(text.size());
  // With an estimate of 530 and a text of 300 characters, 531 bytes are allocated and length is
  // 530; with a text of 600 both are 601. The array is zeroed, so the text is zero-terminated in
  // both cases.
  const int64_t bytes = (estimate >= textSize ? estimate : textSize) + 1;
  buffer = new char[static_cast<size_t>(bytes)]();
  std::memcpy(buffer, text.data(), text.size());
  length = static_cast<int32_t>(estimate >= textSize ? estimate : textSize + 1);
  return 0;
}

// --- reading the buffer -------------------------------------------------------------

short QRXFieldsStatistics::loadFromBuffer(const char* text) {
  // The old content goes first, so after a failure the set holds just the fields read up to that
  // point. They are freed by the set only if mvOwnsFields is on, which the buffer constructor sees
  // to.
  reset_members();
  mvDiscreteFields = new QRXArray<QRXField*>(nullptr, 2);
  mvContinuousFields = new QRXArray<QRXNumericField*>(nullptr, 2);
  mvFirstPassFlags = new QRXArray<int32_t>(0, 2);
  if (text == nullptr) return unreadable(kPlaceHead);

  BufferReader r(text);
  std::string line;
  int32_t nbFields = 0, k = 0;
  if (!r.line(line) || !r.number(nbFields) || !r.number(k) || nbFields < 0 || k < 0)
    return unreadable(kPlaceHead);
  // Without flags the flag line is empty, and the last one of an empty set.
  if (!r.line(line)) line.clear();
  // The flags share one line, unlike the counts before them, so they are taken token by token.
  LineTokens flags(line);
  for (int32_t i = 0; i < k; ++i) {
    int32_t flag = 0;
    if (!flags.next(flag)) return unreadable(kPlaceHead);
    mvFirstPassFlags->addAsLast(flag);
  }

  short status = 0;
  for (int32_t i = 0; i < nbFields; ++i) {
    // A text that ends before a field's name is reported with the categorical place, as the type
    // of the field is not known yet.
    if (!r.more()) return unreadable(kPlaceCategorical);
    char* raw = nullptr;
    QRXBuffer::getLine(r.stream(), raw, 0, 0);
    const std::string name = raw != nullptr ? raw : "";
    delete[] raw;
    int32_t type = 0;
    if (!r.number(type)) return unreadable(kPlaceCategorical);

    switch (type) {
      case QRX_FT_CATEGORICAL:
      case QRX_FT_BINARY: {
        QRXCategoricalField* f =
            new QRXCategoricalField(name.c_str(), static_cast<QRX_FieldType>(type), nullptr);
        // The field joins the list before its values are read, so that an early return leaves it
        // with the set and not leaked.
        mvDiscreteFields->addAsLast(f);
        std::vector<std::string> values;
        if (!r.lines(values)) return unreadable(kPlaceCategorical);
        if (!values.empty()) {
          QRXArray<char*> v = textArray(values);
          f->setValueRange(&v, nullptr, nullptr);
        }
        // The counts have no number of their own in the text; there are as many as values were
        // just read.
        if (!discreteTail(r, f, static_cast<int32_t>(values.size()), status))
          return unreadable(kPlaceCategorical);
        break;
      }
      case QRX_FT_DISCRETE_NUMERIC:
      case QRX_FT_NUMERIC: {
        QRXNumericField* f =
            new QRXNumericField(name.c_str(), static_cast<QRX_FieldType>(type), nullptr);
        mvDiscreteFields->addAsLast(f);
        int32_t nbValues = 0;
        if (!r.number(nbValues) || nbValues < 0) return unreadable(kPlaceNumericValues);
        QRXArray<double> values(0.0, nbValues);
        for (int32_t v = 0; v < nbValues; ++v) {
          double value = 0;
          if (!r.number(value)) return unreadable(kPlaceNumericValues);
          values.addAsLast(value);
        }
        if (nbValues > 0) f->setValueRange(&values, nullptr, nullptr);
        if (!discreteTail(r, f, nbValues, status)) return unreadable(kPlaceNumericCounts);
        break;
      }
      case QRX_FT_CONTINUOUS: {
        QRXNumericField* f = new QRXNumericField(name.c_str(), QRX_FT_CONTINUOUS, nullptr);
        mvContinuousFields->addAsLast(f);
        const int32_t place = readContinuous(r, f, status);
        if (place != 0) return unreadable(place);
        break;
      }
      default:
        // The number of lines that belong to an unknown type cannot be told, so reading cannot go
        // on with the next field.
        return report(QRX_SEV_ERROR, 2003, decimal(type).c_str());
    }
    // Reached when the text was readable but the statistics were refused; the fields after this
    // one are not read.
    if (status < 0) return status;
  }
  return status;
}

// --- merging ------------------------------------------------------------------------

void QRXFieldsStatistics::moveToContinuous(QRXFieldsStatistics& other) {
  // Turns those numeric fields of this set continuous that the other set holds as continuous under
  // the same name. Categorical and binary fields stay where they are even if the names match.
  if (mvDiscreteFields == nullptr || other.numberOfContinuousFields() == 0) return;
  int moved = 0;
  for (int32_t i = 0; i < mvDiscreteFields->size(); ++i) {
    QRXField* f = (*mvDiscreteFields)[i];
    if (f == nullptr || !isDiscreteNumericType(f->getFieldType())) continue;
    for (int32_t j = 0; j < other.numberOfContinuousFields(); ++j) {
      if (!sameName((*other.mvContinuousFields)[j], nameOf(f))) continue;
      QRXNumericField* n = static_cast<QRXNumericField*>(f);
      n->forceContinuous();
      report(QRX_SEV_INFO, 2092, nameOf(f));
      if (mvContinuousFields == nullptr) mvContinuousFields = new QRXArray<QRXNumericField*>(nullptr, 2);
      if (mvFirstPassFlags == nullptr) mvFirstPassFlags = new QRXArray<int32_t>(0, 2);
      // Beyond the end the slots in between would stay empty.
      const int32_t at = j < mvContinuousFields->size() ? j : mvContinuousFields->size();
      // The field goes to the index it has in the other set because mergeWith pairs continuous
      // fields by index. For j = 3 and only one continuous field here, it goes to index 1.
      mvContinuousFields->addAtPosition(at, n);
      const int32_t flagAt = at < mvFirstPassFlags->size() ? at : mvFirstPassFlags->size();
      mvFirstPassFlags->addAtPosition(flagAt, firstPassFlag(n));
      // The slot is emptied and not removed, so the indices of the outer loop stay valid; the loop
      // below closes the gaps.
      mvDiscreteFields->putAtPosition(i, nullptr);
      moved = 1;
      break;
    }
  }
  if (!moved) return;
  // Going backwards, a removal shifts only slots that have been visited already.
  for (int32_t i = mvDiscreteFields->size() - 1; i >= 0; --i) {
    if ((*mvDiscreteFields)[i] == nullptr) mvDiscreteFields->removeAtPosition(i);
  }
}

// The first pass merges both kinds of fields, the second only histograms whose flag is 0. In the
// first pass the other set may change as well, since its fields can turn continuous. A failure
// stops the merge, and the fields before it stay merged.
short QRXFieldsStatistics::mergeWith(QRXFieldsStatistics* other, int secondPass) {
  if (numberOfDiscreteFields() + numberOfContinuousFields() == 0)
    return report(QRX_SEV_ERROR, 2057);
  if (other == nullptr) return 0;
  if (!secondPass) {
    // Both directions are needed: each set may have decided for continuous on a field the other
    // still holds as discrete. The sizes are compared afterwards, as the moves change them.
    moveToContinuous(*other);
    other->moveToContinuous(*this);
    if (numberOfDiscreteFields() != other->numberOfDiscreteFields())
      return report(QRX_SEV_ERROR, 2058, decimal(numberOfDiscreteFields()).c_str(),
                    decimal(other->numberOfDiscreteFields()).c_str());
  }
  // Checked in both passes, since the loop below uses one index for both lists.
  if (numberOfContinuousFields() != other->numberOfContinuousFields())
    return report(QRX_SEV_ERROR, 2059, decimal(numberOfContinuousFields()).c_str(),
                  decimal(other->numberOfContinuousFields()).c_str());

  short status = 0;
  const int32_t nbContinuous = numberOfContinuousFields();
  for (int32_t i = 0; i < nbContinuous; ++i) {
    // A histogram counted in the first pass was complete after it.
    if (secondPass && (*mvFirstPassFlags)[i]) continue;
    status = (*mvContinuousFields)[i]->mergeWith(*(*other->mvContinuousFields)[i], secondPass);
    if (status < 0) return status;
  }
  if (secondPass) return status;

  // i walks this set, which loses the fields that turn continuous; j the other.
  const int32_t nbDiscrete = other->numberOfDiscreteFields();
  // When the field at i leaves the list, the next one moves up to i, so only j advances. The
  // discrete fields must stand in the same order in both sets.
  for (int32_t i = 0, j = 0; j < nbDiscrete; ++j) {
    QRXField* f = (*mvDiscreteFields)[i];
    status = f->mergeWith(*(*other->mvDiscreteFields)[j]);
    if (status < 0) return status;
    // Only an undecided field can turn here, and only when the merged dictionary exceeds its
    // maximum: with a maximum of 100 it stays discrete at 100 values and turns at 101.
    if (f->getFieldType() == QRX_FT_NUMERIC && f->getHashTable() != nullptr &&
        f->getHashTable()->size() > f->getMaxNbOfDiscreteValues() && !f->isLimited()) {
      QRXNumericField* n = static_cast<QRXNumericField*>(f);
      n->forceContinuous();
      mvDiscreteFields->removeAtPosition(i);
      mvContinuousFields->addAsLast(n);
      // Field and flag are both appended at the end, which keeps the two lists parallel.
      mvFirstPassFlags->addAsLast(firstPassFlag(n));
    } else {
      ++i;
    }
  }
  return status;
}

// Merges the sets one after the other and stops at the first failure, with the earlier sets
// already merged in. Null entries are passed over by mergeWith. A field that turns continuous on
// the way is moved in the next set by its moveToContinuous call.
short QRXFieldsStatistics::merge(const QRXArray<QRXFieldsStatistics*>* others, int secondPass) {
  if (numberOfDiscreteFields() + numberOfContinuousFields() == 0)
    return report(QRX_SEV_ERROR, 2057);
  short status = 0;
  if (others == nullptr) return status;
  for (int32_t i = 0; i < others->size(); ++i) {
    status = mergeWith((*others)[i], secondPass);
    if (status < 0) return status;
  }
  return status;
}

// --- handing the statistics to live fields --------------------------------------------

namespace {

// Takes the field of that name out of the list; null when there is none.
QRXField* takeField(QRXArray<QRXField*>& fields, const char* name) {
  // The field is taken out so that it cannot be served twice; of two fields with the same name the
  // first is used first.
  for (int32_t i = 0; i < fields.size(); ++i) {
    if (sameName(fields[i], name)) return fields.removeAtPosition(i);
  }
  return nullptr;
}

// The lower status wins, so an error is not covered by a later success: 0 and -2 give -2, in
// either order.
short worse(short a, short b) { return b < a ? b : a; }

}  // namespace

// The fields are joined in a local list because updateFields2 removes entries from the list it is
// given; the caller's arrays stay as they are.
short QRXFieldsStatistics::updateFields(const QRXArray<QRXNumericField*>* continuous,
                                        const QRXArray<QRXField*>* discrete) {
  QRXArray<QRXField*> fields(nullptr, 2);
  if (continuous != nullptr) {
    for (int32_t i = 0; i < continuous->size(); ++i) fields.addAsLast((*continuous)[i]);
  }
  if (discrete != nullptr) fields.append(*discrete);
  return updateFields2(&fields);
}

short QRXFieldsStatistics::updateFields(const QRXArray<QRXField*>* fields) {
  QRXArray<QRXField*> copy(nullptr, 2);
  if (fields != nullptr) copy.append(*fields);
  return updateFields2(&copy);
}

// Empties the given list as it goes, matching by name, so the order of the live fields does not
// matter. A differing number of fields is an error but does not stop the others from being served.
short QRXFieldsStatistics::updateFields2(QRXArray<QRXField*>* fields) {
  const int32_t mine = numberOfDiscreteFields() + numberOfContinuousFields();
  if (mine == 0) return report(QRX_SEV_ERROR, 2057);
  // Every refusal below is kept: a field left without its statistics is a
  // failure even when the others were served.
  short status = 0;
  if (fields->size() != mine)
    status = report(QRX_SEV_ERROR, 2093, decimal(mine).c_str(), decimal(fields->size()).c_str());

  for (int32_t i = 0; i < numberOfContinuousFields(); ++i) {
    QRXNumericField* f = (*mvContinuousFields)[i];
    QRXContinuousStatistics* s = f->getContStatistics();
    // The flag is set before the statistics are handed over below, so the live field receives it
    // with them.
    if (s != nullptr) s->setFreqInFirstPass((*mvFirstPassFlags)[i]);
    QRXField* given = takeField(*fields, nameOf(f));
    if (given == nullptr) {
      status = worse(status, report(QRX_SEV_ERROR, 2096, nameOf(f)));
      continue;
    }
    QRXNumericField* numeric = dynamic_cast<QRXNumericField*>(given);
    const QRX_FieldType type = given->getFieldType();
    if (numeric == nullptr || (type != QRX_FT_CONTINUOUS && !isDiscreteNumericType(type)))
      return report(QRX_SEV_ERROR, 2094, nameOf(f));
    // A live field still held as discrete has to become continuous before it can take histogram
    // statistics.
    if (type != QRX_FT_CONTINUOUS) numeric->forceContinuous();
    if (s != nullptr) numeric->setContStatistics(*s);
  }

  for (int32_t i = 0; i < numberOfDiscreteFields(); ++i) {
    QRXField* f = (*mvDiscreteFields)[i];
    QRXField* given = takeField(*fields, nameOf(f));
    if (given == nullptr) {
      status = worse(status, report(QRX_SEV_ERROR, 2096, nameOf(f)));
      continue;
    }
    // The live field has already turned continuous while this set still lists it as discrete, so
    // the set's own field is converted to get matching statistics. It stays in the discrete list,
    // which is why a repeated call finds type continuous here and must accept it.
    if (given->getFieldType() == QRX_FT_CONTINUOUS) {
      QRXNumericField* mineNumeric = dynamic_cast<QRXNumericField*>(f);
      QRXNumericField* givenNumeric = dynamic_cast<QRXNumericField*>(given);
      const QRX_FieldType type = f->getFieldType();
      if (mineNumeric == nullptr || givenNumeric == nullptr ||
          (type != QRX_FT_CONTINUOUS && !isDiscreteNumericType(type))) {
        status = worse(status, report(QRX_SEV_ERROR, 2095, nameOf(f)));
        continue;
      }
      mineNumeric->forceContinuous();
      if (mineNumeric->getContStatistics() != nullptr)
        givenNumeric->setContStatistics(*mineNumeric->getContStatistics());
      continue;
    }
    // The dictionary goes over before the counts, because the counts are kept by the index of the
    // value in it.
    if (f->getHashTable() != nullptr) given->updateHashTable(*f->getHashTable());
    if (f->getDiscrStatistics() != nullptr)
      status = worse(status, given->setDiscrStatistics(*f->getDiscrStatistics()));
  }
  return status;
}

// --- parallel exchange ------------------------------------------------------------------

short QRXFieldsStatistics::gatherMergeStatsFromSlaves(int, int, int) { return QRX_SEV_ERROR; }

short QRXFieldsStatistics::sendStatsToMaster(int) { return QRX_SEV_ERROR; }

short QRXFieldsStatistics::broadcastMergedStats(int) { return QRX_SEV_ERROR; }

QRXFieldsStatistics* QRXFieldsStatistics::receiveMergedStats(int) { return nullptr; }

QRXFieldsStatistics* QRXFieldsStatistics::gatherMergeNewStatsFromSlaves(int, int, int) {
  return nullptr;
}

QRXFieldsStatistics* QRXFieldsStatistics::gatherMergeOtherStats(int, int, int) { return nullptr; }

QRXFieldsStatistics* QRXFieldsStatistics::allgatherMergeStatsNew(QRXFieldsStatistics*, int, int,
                                                                 int) {
  return nullptr;
}

short QRXFieldsStatistics::exceptionMessageMPI(int code, int task) {
  // The code is the first argument of the message and the task the second.
  return report(QRX_SEV_ERROR, 2185, decimal(code).c_str(), decimal(task).c_str());
}
