/*
 * Writes neural objects as plain text and rebuilds them from it. CreateTRVObject reads a type id
 * and name, has NewTRVObject build the matching class and lets the object's restore read on from
 * the version tag; there each record's id selects the registered attribute that reads its own
 * value. Saving walks the same attribute list in order of registration. Values are parsed into
 * locals and stored only when complete, so a short text leaves an attribute unchanged and the
 * stream failed, which ends the record loop. Float buffers may also show another buffer's
 * elements, and errors go to one process-wide handler.
 */
#include "TRVObject.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <istream>
#include <ostream>

#include "BackPropNetwork.h"
#include "QRXAtomicFile.h"
#include "QRXMsg.h"
#include "KohonenMapNetwork.h"
#include "TRVFilter.h"

namespace {

// Shared by all objects and threads, hence atomic; null means that messages are dropped.
std::atomic<TRVErrHandler> trvErrHandler{nullptr};

// Reads exactly n characters; false (stream failed, text unchanged) when
// the text ends first. Reads in pieces, so that a length taken from the
// text allocates no more than the text holds.
bool trvReadChars(std::istream& in, int64_t n, std::string& text) {
  // Collected apart from the caller's string and swapped in at the end, so a short text cannot
  // leave half a value behind.
  std::string read;
  char piece[4096];
  while (n > 0) {
    const std::streamsize want = static_cast<std::streamsize>(std::min<int64_t>(n, sizeof piece));
    in.read(piece, want);
    if (in.gcount() != want) {
      in.setstate(std::ios::failbit);
      return false;
    }
    read.append(piece, static_cast<size_t>(want));
    n -= want;
  }
  text.swap(read);
  return true;
}

// Reads a count and that many elements into values; false (stream failed,
// values unchanged) for a negative count or a text with fewer elements.
template <class T>
bool trvReadElements(std::istream& in, std::vector<T>& values) {
  int32_t count = 0;
  if (!(in >> count)) return false;
  if (count < 0) {
    in.setstate(std::ios::failbit);
    return false;
  }
  std::vector<T> read;
  // The count comes from the text, so at most 4096 elements are reserved up front; a count of
  // 2000000000 followed by three numbers fails at the fourth read without a huge allocation.
  read.reserve(static_cast<size_t>(std::min<int32_t>(count, 4096)));
  for (int32_t i = 0; i < count; ++i) {
    T v{};
    if (!(in >> v)) return false;
    read.push_back(v);
  }
  values.swap(read);
  return true;
}

// Count, blank, element 0 and a line end; then each further element after
// a blank, a line end after positions 8, 16, ...; a final line end unless
// one was just written.
template <class T>
void trvWriteElements(std::ostream& out, const T* values, int32_t count) {
  out << count << ' ';
  if (count <= 0) {
    out << '\n';
    return;
  }
  out << values[0] << '\n';
  // True from the start because element 0 already ended its line, which covers a count of 1. With
  // 10 elements, element 0 ends the first line, elements 1 to 8 fill the second, and element 9
  // needs the final line end.
  bool ended = true;
  for (int32_t i = 1; i < count; ++i) {
    out << ' ' << values[i];
    ended = i % 8 == 0;
    if (ended) out << '\n';
  }
  if (!ended) out << '\n';
}

}  // namespace

// imbue() returns the locale it replaces, so one call both switches the stream and keeps what the
// destructor puts back. Guards can nest: an inner one puts back the classic locale of the outer
// one.
TRVClassicLocale::TRVClassicLocale(std::ios_base& stream)
    : mvStream(stream), mvOld(stream.imbue(std::locale::classic())) {}

TRVClassicLocale::~TRVClassicLocale() { mvStream.imbue(mvOld); }

bool trvIsName(const std::string& word) {
  return !word.empty() && word.find('\0') == std::string::npos;
}

std::string trvReadWord(std::istream& in) {
  std::string word;
  if (!(in >> word)) {
    QRXMsg::checkStream(in);  // the stream swallowed it
    return std::string();
  }
  return word;
}

// --- attributes ---------------------------------------------------------------

TRVObjectAttribute::TRVObjectAttribute(const char* name, int32_t id, int32_t persistence)
    : mvName(name != nullptr ? name : ""), mvId(id), mvPersistence(persistence) {}

TRVObjectAttribute::~TRVObjectAttribute() = default;

int TRVObjectAttribute::save(std::ostream& out) const {
  if (!isSaved()) return 0;
  saveBasic(out);
  saveValue(out);
  return 1;
}

// The 1 after the id is a fixed part of the record; restoreBasic only needs a number there and
// drops it.
void TRVObjectAttribute::saveBasic(std::ostream& out) const { out << mvId << " 1 "; }

int TRVObjectAttribute::restoreBasic(std::istream& in) {
  int32_t scratch = 0;
  return (in >> scratch) ? 1 : 0;
}

TRVContinuousParameter::TRVContinuousParameter(const char* name, double value, double minimum,
                                               double maximum, int32_t id, int32_t persistence)
    : TRVObjectAttribute(name, id, persistence),
      mvValue(value), mvMinimum(minimum), mvMaximum(maximum) {}

void TRVContinuousParameter::saveValue(std::ostream& out) const {
  out << mvMinimum << ' ' << mvMaximum << ' ' << mvValue << '\n';
}

// Limits and value are replaced together or not at all: all three must be read before the first is
// stored.
int TRVContinuousParameter::restore(std::istream& in) {
  double lo = 0, hi = 0, v = 0;
  if (!restoreBasic(in) || !(in >> lo >> hi >> v)) return 0;
  mvMinimum = lo;
  mvMaximum = hi;
  mvValue = v;
  return 1;
}

TRVDiscreteParameter::TRVDiscreteParameter(const char* name, int32_t value, int32_t minimum,
                                           int32_t maximum, int32_t id, int32_t persistence)
    : TRVObjectAttribute(name, id, persistence),
      mvValue(value), mvMinimum(minimum), mvMaximum(maximum) {}

void TRVDiscreteParameter::saveValue(std::ostream& out) const {
  out << mvMinimum << ' ' << mvMaximum << ' ' << mvValue << '\n';
}

int TRVDiscreteParameter::restore(std::istream& in) {
  int32_t lo = 0, hi = 0, v = 0;
  if (!restoreBasic(in) || !(in >> lo >> hi >> v)) return 0;
  mvMinimum = lo;
  mvMaximum = hi;
  mvValue = v;
  return 1;
}

TRVStringParameter::TRVStringParameter(const char* name, const char* value, int32_t id,
                                       int32_t persistence)
    : TRVObjectAttribute(name, id, persistence), mvValue(value != nullptr ? value : "") {}

void TRVStringParameter::saveValue(std::ostream& out) const {
  // The length in front lets the value hold blanks and line ends: "ab c" is written as "4 ab c".
  out << mvValue.size() << ' ' << mvValue << '\n';
}

int TRVStringParameter::restore(std::istream& in) {
  int32_t length = 0;
  if (!restoreBasic(in) || !(in >> length)) return 0;
  if (length <= 0) return 1;
  // The separating blank and the text.
  std::string text;
  // Widened before the addition, since the largest 32-bit length plus one would overflow. For "4
  // ab c" this reads the five characters " ab c", and substr(1) drops the separating blank.
  if (!trvReadChars(in, static_cast<int64_t>(length) + 1, text)) return 0;
  mvValue = text.substr(1);
  return 1;
}

TRVIntBuffer::TRVIntBuffer(const char* name, int32_t id, int32_t persistence)
    : TRVObjectAttribute(name, id, persistence) {}

// Old elements are not kept, even when the size stays the same.
void TRVIntBuffer::setSize(int32_t n) { mvValues.assign(static_cast<size_t>(std::max(n, 0)), 0); }

int TRVIntBuffer::initialize() {
  if (mvValues.empty()) return 0;
  std::fill(mvValues.begin(), mvValues.end(), 0);
  return 1;
}

void TRVIntBuffer::saveValue(std::ostream& out) const {
  trvWriteElements(out, mvValues.data(), size());
}

int TRVIntBuffer::restore(std::istream& in) {
  return restoreBasic(in) && trvReadElements(in, mvValues) ? 1 : 0;
}

TRVFloatBuffer::TRVFloatBuffer(int32_t persistence, const char* name, int32_t id)
    : TRVObjectAttribute(name, id, persistence) {}

int32_t TRVFloatBuffer::size() const {
  // For a borrowed buffer this is the length it was given, which the lender may no longer reach;
  // loops over the elements need usable().
  return mvLender != nullptr ? mvBorrowedCount : static_cast<int32_t>(mvValues.size());
}

int32_t TRVFloatBuffer::usable() const {
  // Asks the lender's usable() and not its size(), so a chain of borrowed buffers is limited by
  // its shortest member.
  return mvLender != nullptr ? std::min(mvBorrowedCount, mvLender->usable()) : size();
}

double* TRVFloatBuffer::data() { return mvLender != nullptr ? mvLender->data() : mvValues.data(); }

const double* TRVFloatBuffer::data() const {
  // The cast selects the const overload on the lender, whose pointer is not const here.
  return mvLender != nullptr ? static_cast<const TRVFloatBuffer*>(mvLender)->data()
                             : mvValues.data();
}

void TRVFloatBuffer::setSize(int32_t n) {
  // Resizing a borrowed buffer must not touch the lender's elements, so only the length shown
  // changes.
  if (mvLender != nullptr)
    mvBorrowedCount = std::max(n, 0);
  else
    mvValues.assign(static_cast<size_t>(std::max(n, 0)), 0.0);
}

int32_t TRVFloatBuffer::initialize() {
  double* v = data();
  // Clears only what the lender really has, as size() could run past its end. On a borrowed buffer
  // the zeros land in the lender's own elements, and the answer is still size().
  const int32_t n = usable();
  std::fill(v, v + n, 0.0);
  return size();
}

void TRVFloatBuffer::borrow(TRVFloatBuffer* lender) {
  // A buffer that lent to itself would make data() and usable() call themselves without end, so
  // this counts as null.
  if (lender == this) lender = nullptr;
  // The length is taken once, at this moment. Borrowed at 5 elements, the buffer still has size()
  // 5 when the lender shrinks to 3, but usable() 3; when the lender grows to 9, both stay 5.
  mvBorrowedCount = lender != nullptr ? lender->size() : 0;
  mvLender = lender;
}

void TRVFloatBuffer::saveValue(std::ostream& out) const { trvWriteElements(out, data(), usable()); }

int TRVFloatBuffer::restore(std::istream& in) {
  if (!restoreBasic(in) || !trvReadElements(in, mvValues)) return 0;
  // The elements read went into the buffer's own storage, so the loan ends here; after a failed
  // read it stays in force.
  mvLender = nullptr;
  return 1;
}

TRVStringBuffer::TRVStringBuffer(const char* name, int32_t id, int32_t persistence)
    : TRVObjectAttribute(name, id, persistence) {}

int TRVStringBuffer::restore(std::istream& in) {
  int32_t count = 0, length = 0;
  if (!restoreBasic(in) || !(in >> count >> length)) return 0;
  std::string dropped;
  // A negative length has no characters to skip; otherwise the separating blank is dropped with
  // the text.
  if (length >= 0 && !trvReadChars(in, static_cast<int64_t>(length) + 1, dropped)) return 0;
  mvCount = count;
  // Unlike the other attributes, this answers the count, so 0 can also mean a record read in full
  // with count 0.
  return mvCount;
}

// --- objects ------------------------------------------------------------------

TRVObject::TRVObject(const char* name, int32_t typeId)
    : mvName(name != nullptr ? name : ""),
      mvTypeId(typeId),
      mvState("State", 1, 0, 1, 1200, TRV_TRANSIENT),
      mvFileName("FileName", "tmp.tmp", 1201, TRV_TRANSIENT),
      mvActions("Actions", 1202, TRV_TRANSIENT) {
  // These three take the first places of the 60 in every object, and being transient they add no
  // records to the text.
  addAttribute(mvState);
  addAttribute(mvFileName);
  addAttribute(mvActions);
}

TRVObject::~TRVObject() = default;

int TRVObject::addAttribute(TRVObjectAttribute& attribute) {
  // A refused attribute is missing from the list, so it is neither saved nor found by its id on
  // restore.
  if (static_cast<int32_t>(mvAttributes.size()) >= cvMaxAttributes) return 0;
  mvAttributes.push_back(&attribute);
  return 1;
}

TRVObjectAttribute* TRVObject::getAttribute(int32_t index) const {
  if (index < 0 || index >= getNumberOfAttributes()) return nullptr;
  return mvAttributes[static_cast<size_t>(index)];
}

TRVObjectAttribute* TRVObject::findAttribute(int32_t id) const {
  for (TRVObjectAttribute* a : mvAttributes)
    if (a->getId() == id) return a;
  return nullptr;
}

int TRVObject::save(std::ostream& out) {
  TRVClassicLocale classic(out);
  int32_t count = 0;
  // The count stands before the records and restore loops by it, so this condition must select the
  // same attributes as isSaved(), which decides what is written below.
  for (const TRVObjectAttribute* a : mvAttributes)
    if (a->getId() != 0 && a->getPersistenceMode() == TRV_SAVED) ++count;
  out << mvTypeId << ' ' << mvName << ' ' << kTRVVersionTag << ' ' << count << '\n';
  for (const TRVObjectAttribute* a : mvAttributes) a->save(out);
  return 1;
}

int TRVObject::restore(std::istream& in) {
  TRVClassicLocale classic(in);
  std::string word = trvReadWord(in);
  // One character tells the two forms apart: a full record starts with the digit of its type id,
  // as in "1101 net TRVV4R0M00 9", while after CreateTRVObject has taken id and name the text
  // starts at the tag.
  if (!word.empty() && word[0] != kTRVVersionTag[0]) {
    // A full record: type id and name come first; both are dropped.
    trvReadWord(in);
    word = trvReadWord(in);
  }
  int32_t count = 0;
  if (!(in >> count)) count = 0;
  if (word != kTRVVersionTag) {
    setErrorMsg(TRV_MSG_VERSION, mvName.c_str());
    return 0;
  }
  // A failed value ends the loop through the stream state; attributes restored before it keep
  // their new values.
  for (int32_t i = 0; i < count && in; ++i) {
    int32_t id = -1;
    if (!(in >> id)) break;
    if (TRVObjectAttribute* a = findAttribute(id)) a->restore(in);
  }
  // A stream swallows the exhaustion of a value it reads, and goes bad.
  QRXMsg::checkStream(in);
  return 1;
}

int TRVObject::saveToFile(const char* path) {
  // Replaced only by a whole text: a failed save keeps the file it had.
  QRXAtomicFile out(path);
  if (out.isOpen()) {
    save(out.stream());
    out.commit();
  }
  return 1;
}

int TRVObject::restoreFromFile(const char* path) {
  std::ifstream in(path);
  if (!in) return 0;
  restore(in);
  return 1;
}

TRVErrHandler TRVObject::setErrHandler(TRVErrHandler handler) {
  return trvErrHandler.exchange(handler);
}

void TRVObject::setErrorMsg(int32_t number, const char* t1, const char* t2, const char* t3,
                            const char* t4, const char* t5) {
  // Loaded once, so the handler that was tested is the one called, even if another thread
  // exchanges it in between.
  TRVErrHandler handler = trvErrHandler.load();
  if (handler == nullptr) return;
  // A std::string must not be built from a null pointer, so omitted texts become empty ones.
  auto text = [](const char* t) { return std::string(t != nullptr ? t : ""); };
  handler(number, text(t1), text(t2), text(t3), text(t4), text(t5));
}

// --- factories ----------------------------------------------------------------

std::unique_ptr<TRVObject> NewTRVObject(int32_t typeId, const char* name) {
  switch (typeId) {
    case TRV_TYPE_FILTER:
      return std::make_unique<TRVFilter>(name, TRV_TYPE_FILTER);
    case TRV_TYPE_BACKPROP:
      return std::make_unique<BackPropNetwork>(name);
    case TRV_TYPE_KOHONEN:
      return std::make_unique<KohonenMapNetwork>(name);
    default:
      return nullptr;
  }
}

int TRVConnection__restore(std::istream& in) {
  // The words are consumed so that the stream stands at the next record.
  for (int i = 0; i < 4; ++i) trvReadWord(in);
  return 1;
}

std::unique_ptr<TRVObject> CreateTRVObject(std::istream& in, int* restoreStatus) {
  TRVClassicLocale classic(in);
  int32_t typeId = 0;
  if (!(in >> typeId)) typeId = 0;
  const std::string name = trvReadWord(in);
  if (typeId == 0) return nullptr;
  if (typeId == TRV_TYPE_CONNECTION) {
    TRVConnection__restore(in);
    // Null here does not mean the end of the text, and restoreStatus is left untouched, as with
    // every null result; a caller has to look at the stream to know whether to go on.
    return nullptr;
  }
  if (!trvIsName(name)) return nullptr;
  std::unique_ptr<TRVObject> object = NewTRVObject(typeId, name.c_str());
  if (object != nullptr) {
    const int status = object->restore(in);
    if (restoreStatus != nullptr) *restoreStatus = status;
  }
  return object;
}
