// TRVObject: the base of every object of the neural network library
// (networks, filters, the import object, agents), with its named, numbered
// attributes and their plain-text form, the persistent form of a trained
// neural model:
//
//   header line   "<type id> <name> TRVV4R0M00 <number of records>\n"
//   records       "<attribute id> 1 <value text>" per saved attribute
//
// Text read from outside is not trusted: words and strings are read into
// std::string, a string length or buffer count is honoured only as far as
// the text really holds that many characters or elements (a shorter text
// fails the read and leaves the attribute as it was), and an object
// registers at most 60 attributes. Numbers are read and written in the
// classic "C" form whatever locale the stream or the process has; doubles
// use the stream's precision.
//
// Failures of the library are reported through one process-wide error
// callback (null at start: nothing is reported) and answered with 1 for
// success and 0 for failure.
//
// Ownership: an object owns its attributes as members; its attribute list
// only points at them. The factories hand their objects to the caller, and
// hold them while they restore: an object whose restore fails part way (out
// of memory) is freed.
//
// Thread safety: an object is used by one thread at a time; different
// objects are independent. The error callback is process-wide and atomic.
#ifndef QRX_TRV_OBJECT_H
#define QRX_TRV_OBJECT_H

#include <cstdint>
#include <iosfwd>
#include <locale>
#include <memory>
#include <string>
#include <vector>

#include "qrxexport.h"

// The version tag of the object text.
constexpr const char* kTRVVersionTag = "TRVV4R0M00";
// The header word of the old block that may stand between object records.
constexpr const char* kTRVOldHeaderWord = "V3R1M00594";

// Type ids of the object text.
enum TRV_TypeId : int32_t {
  TRV_TYPE_CONNECTION = 1005,
  TRV_TYPE_FILTER = 1020,
  TRV_TYPE_BACKPROP = 1101,
  TRV_TYPE_KOHONEN = 1103,
  TRV_TYPE_IMPORT = 1120,
  TRV_TYPE_DUMMY_FILTER = 1121,
  TRV_TYPE_MINING_AGENT = 1122,
  TRV_TYPE_WINDOW_BUFFER = 1123
};

// Persistence modes: only mode 1 is written.
enum TRV_Persistence : int32_t { TRV_SAVED = 1, TRV_NOT_SAVED = 2, TRV_TRANSIENT = 3 };

// Messages of the library (component kernel).
enum TRV_Message : int32_t {
  TRV_MSG_RESTORE = 4002,       // {0} what does not fit, {1} class or agent kind, {2} name
  TRV_MSG_VERSION = 4010,       // {0} the object's name
  TRV_MSG_ARCHITECTURE = 4201,  // {0} text, {1} object, {2} class
  TRV_MSG_TRACE = 4403,         // {0} trace text
  TRV_MSG_OUTLIERS = 4445,      // {0} the option text from "-outliers" on
  TRV_MSG_TOO_LARGE = 4451      // {0} limit, {1} buffer, {2} object
};

// The largest number of units, inputs and weights of a network.
constexpr int64_t kTRVMaxSize = 4194304;

// The callback: a message number and five texts (empty when not given).
using TRVErrHandler = void (*)(int32_t number, const std::string& t1, const std::string& t2,
                               const std::string& t3, const std::string& t4,
                               const std::string& t5);

// Imbues the classic locale on a stream for the guard's lifetime.
class QRX_EXPORT TRVClassicLocale {
 public:
  explicit TRVClassicLocale(std::ios_base& stream);
  ~TRVClassicLocale();
  TRVClassicLocale(const TRVClassicLocale&) = delete;
  TRVClassicLocale& operator=(const TRVClassicLocale&) = delete;

 private:
  std::ios_base& mvStream;
  std::locale mvOld;
};

// Reads one blank-free word; "" when none could be read.
QRX_EXPORT std::string trvReadWord(std::istream& in);
// A word that can name an object: not empty, no NUL character (the name
// must save as the same word). The factories create nothing for others.
QRX_EXPORT bool trvIsName(const std::string& word);

class QRX_EXPORT TRVObjectAttribute {
 public:
  TRVObjectAttribute(const char* name, int32_t id, int32_t persistence);
  virtual ~TRVObjectAttribute();
  TRVObjectAttribute(const TRVObjectAttribute&) = delete;
  TRVObjectAttribute& operator=(const TRVObjectAttribute&) = delete;

  // 1 when a record was written; 0 (nothing written) for id 0 or mode 2, 3.
  virtual int save(std::ostream& out) const;
  // Reads the record after its id. 1; 0 when the text does not hold the
  // value (the stream is then failed and the value is as it was).
  virtual int restore(std::istream& in) = 0;
  int checkInvariant() const { return 1; }

  int32_t getId() const { return mvId; }
  const std::string& getName() const { return mvName; }
  int32_t getPersistenceMode() const { return mvPersistence; }
  bool isSaved() const {
    return mvId != 0 && mvPersistence != TRV_NOT_SAVED && mvPersistence != TRV_TRANSIENT;
  }

 protected:
  void saveBasic(std::ostream& out) const;
  // Reads the "1" after the id.
  int restoreBasic(std::istream& in);
  virtual void saveValue(std::ostream& out) const = 0;

 private:
  std::string mvName;
  int32_t mvId;
  int32_t mvPersistence;
};

class QRX_EXPORT TRVContinuousParameter : public TRVObjectAttribute {
 public:
  TRVContinuousParameter(const char* name, double value, double minimum, double maximum,
                         int32_t id, int32_t persistence);
  int restore(std::istream& in) override;
  double getValue() const { return mvValue; }
  void setValue(double v) { mvValue = v; }
  double getMinimum() const { return mvMinimum; }
  double getMaximum() const { return mvMaximum; }

 protected:
  void saveValue(std::ostream& out) const override;

 private:
  double mvValue, mvMinimum, mvMaximum;
};

class QRX_EXPORT TRVDiscreteParameter : public TRVObjectAttribute {
 public:
  TRVDiscreteParameter(const char* name, int32_t value, int32_t minimum, int32_t maximum,
                       int32_t id, int32_t persistence);
  int restore(std::istream& in) override;
  int32_t getValue() const { return mvValue; }
  void setValue(int32_t v) { mvValue = v; }
  int32_t getMinimum() const { return mvMinimum; }
  int32_t getMaximum() const { return mvMaximum; }

 protected:
  void saveValue(std::ostream& out) const override;

 private:
  int32_t mvValue, mvMinimum, mvMaximum;
};

class QRX_EXPORT TRVStringParameter : public TRVObjectAttribute {
 public:
  TRVStringParameter(const char* name, const char* value, int32_t id, int32_t persistence);
  // A length of 0 or less keeps the value.
  int restore(std::istream& in) override;
  const std::string& getValue() const { return mvValue; }
  void setValue(const std::string& v) { mvValue = v; }

 protected:
  void saveValue(std::ostream& out) const override;

 private:
  std::string mvValue;
};

class QRX_EXPORT TRVIntBuffer : public TRVObjectAttribute {
 public:
  TRVIntBuffer(const char* name, int32_t id, int32_t persistence);
  int restore(std::istream& in) override;
  int32_t size() const { return static_cast<int32_t>(mvValues.size()); }
  int32_t* data() { return mvValues.data(); }
  const int32_t* data() const { return mvValues.data(); }
  int32_t& operator[](int32_t i) { return mvValues[static_cast<size_t>(i)]; }
  int32_t operator[](int32_t i) const { return mvValues[static_cast<size_t>(i)]; }
  // n zeroed elements (none for n <= 0).
  void setSize(int32_t n);
  // All elements 0; 0 without elements, else 1.
  int initialize();

 protected:
  void saveValue(std::ostream& out) const override;

 private:
  std::vector<int32_t> mvValues;
};

// A buffer of doubles that owns its elements, or, when borrowed, shows the
// elements of another buffer (the import object's output) without owning
// them: only as many as that buffer has at the time (usable()).
class QRX_EXPORT TRVFloatBuffer : public TRVObjectAttribute {
 public:
  TRVFloatBuffer(int32_t persistence, const char* name, int32_t id);
  int restore(std::istream& in) override;
  int32_t size() const;
  // The elements that may be read: size(), or fewer while the lender has
  // fewer.
  int32_t usable() const;
  double* data();
  const double* data() const;
  double& operator[](int32_t i) { return data()[i]; }
  double operator[](int32_t i) const { return data()[i]; }
  // n zeroed own elements (none for n <= 0); a borrowed buffer keeps its
  // lender and only takes n as its length.
  void setSize(int32_t n);
  // All elements 0; the count.
  int32_t initialize();
  // Shows the lender's elements from now on (null: own elements again).
  void borrow(TRVFloatBuffer* lender);
  bool isBorrowed() const { return mvLender != nullptr; }
  std::vector<double>& values() { return mvValues; }
  const std::vector<double>& values() const { return mvValues; }

 protected:
  void saveValue(std::ostream& out) const override;

 private:
  std::vector<double> mvValues;
  TRVFloatBuffer* mvLender = nullptr;
  int32_t mvBorrowedCount = 0;
};

// Never written; its text (a count, a length and that many characters plus
// one) is read and the characters dropped.
class QRX_EXPORT TRVStringBuffer : public TRVObjectAttribute {
 public:
  TRVStringBuffer(const char* name, int32_t id, int32_t persistence);
  // The count read (0 when the text does not hold the record).
  int restore(std::istream& in) override;
  int32_t size() const { return mvCount; }

 protected:
  void saveValue(std::ostream&) const override {}

 private:
  int32_t mvCount = 0;
};

class QRX_EXPORT TRVObject {
 public:
  static const int32_t cvMaxAttributes = 60;

  TRVObject(const char* name, int32_t typeId);
  virtual ~TRVObject();
  TRVObject(const TRVObject&) = delete;
  TRVObject& operator=(const TRVObject&) = delete;

  // The object record; 1.
  virtual int save(std::ostream& out);
  // 1; 0 for a wrong version tag (message 4010, nothing changed). Accepts a
  // record with or without its type id and name.
  virtual int restore(std::istream& in);
  virtual int32_t beginEpoch() = 0;
  virtual int32_t process() = 0;
  virtual int32_t endEpoch() = 0;
  virtual int32_t reset() = 0;

  // 1; the file is replaced.
  int saveToFile(const char* path);
  // 1 once the file was read, whatever restore answered; 0 when it cannot be
  // opened.
  int restoreFromFile(const char* path);

  // Installs the process-wide callback; the previous one.
  static TRVErrHandler setErrHandler(TRVErrHandler handler);
  // Calls the callback when one is installed (null texts become "").
  static void setErrorMsg(int32_t number, const char* t1 = nullptr, const char* t2 = nullptr,
                          const char* t3 = nullptr, const char* t4 = nullptr,
                          const char* t5 = nullptr);

  int32_t getTypeId() const { return mvTypeId; }
  const std::string& getName() const { return mvName; }
  void setName(const std::string& name) { mvName = name; }
  int32_t getRunState() const { return mvRunState; }
  int32_t getNumberOfAttributes() const { return static_cast<int32_t>(mvAttributes.size()); }
  TRVObjectAttribute* getAttribute(int32_t index) const;
  // The first registered attribute of that id, or null.
  TRVObjectAttribute* findAttribute(int32_t id) const;

 protected:
  // Appends a member attribute; 0 (refused) once 60 are registered.
  int addAttribute(TRVObjectAttribute& attribute);
  void setRunState(int32_t state) { mvRunState = state; }

 private:
  std::string mvName;
  int32_t mvTypeId;
  int32_t mvRunState = 1;
  TRVDiscreteParameter mvState;
  TRVStringParameter mvFileName;
  TRVStringBuffer mvActions;
  std::vector<TRVObjectAttribute*> mvAttributes;
};

// A new TRVFilter (1020), BackPropNetwork (1101) or KohonenMapNetwork (1103)
// of that name; null for any other type id.
QRX_EXPORT std::unique_ptr<TRVObject> NewTRVObject(int32_t typeId, const char* name);
// Reads and drops the four words of a connection record; 1.
QRX_EXPORT int TRVConnection__restore(std::istream& in);
// The object of the next record, restored, or null (end of text, type id 0,
// a connection record, a type without a class). An object whose restore
// failed is returned too; restoreStatus (when given) receives that result.
QRX_EXPORT std::unique_ptr<TRVObject> CreateTRVObject(std::istream& in, int* restoreStatus = nullptr);

#endif
