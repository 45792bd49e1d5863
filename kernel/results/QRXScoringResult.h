// QRXScoringResult: the scoring-result record and its text.
//
// Scoring one record returns a short text of XML-like elements without a
// root ("<ClassId>A</ClassId><Confidence>0.5</Confidence>"). A writing record
// is built from the caller's result specification; it owns a buffer of
// maxLength + 1 bytes, and the kernel empties it (resetText) and appends the
// elements of each scored record. A reading record lies over a finished text
// in the caller's buffer (not owned) and picks single values out of it.
//
// Texts: class labels and node ids are escaped when written ("&", "<", ">"
// and the double quote become entities) and unescaped when read, so that a
// label never breaks the text. An element is appended whole or not at all,
// so a text cut by its maximum length ends between elements.
//
// Status: writers return 0, or 1 when the element does not fit (warning 2810
// once per record); readers return 0, or -2 without a message when the
// element is missing (outputs then 0 or empty).
//
// Thread safety: one record belongs to one thread at a time.
#ifndef QRX_SCORING_RESULT_H
#define QRX_SCORING_RESULT_H

#include <cstdint>
#include <cstring>
#include <vector>

#include "QRXArray.h"
#include "QRXString.h"
#include "qrxexport.h"

class QRXClaScoringResult;
class QRXCluScoringResult;
class QRXRegScoringResult;
class QRXResultTextIndex;

// Finding elements in a text that need not be NUL-terminated; nothing at or
// past text[textLength] is read. An element is "<" + element (the tag name,
// possibly followed by attribute text, spelled exactly) followed by a blank,
// "/", ">" or the end of the text.
//
// The start tag: a pointer to its "<", tagLength up to and including ">".
QRX_EXPORT const char* qrxXmlFindElem(const char* text, int textLength, const char* element,
                                      int* tagLength);
// The content of the first such element up to its matching end tag; null
// when missing, written as an empty-element tag, or not closed.
QRX_EXPORT const char* qrxXmlFindContent(const char* text, int textLength, const char* element,
                                         int* contentLength);
// The value of attribute="value" in the element's first start tag; null when
// absent.
QRX_EXPORT const char* qrxXmlFindAttr(const char* text, int textLength, const char* element,
                                      const char* attribute, int* valueLength);

class QRX_EXPORT QRXScoringResult {
 public:
  enum QRX_ScoringResultType : int32_t { classification = 1, clustering = 2, regression = 3 };

  // The maximum text length when the caller's result specification gives
  // none, and the largest one it may ask for (larger requests are cut to it).
  static const uint32_t cvMaxResLen = 2047;
  // The significant digits of the numbers written into a result.
  static constexpr int32_t kRealPrecision = 16;
  static const uint32_t cvMaxResLenLimit = 65535;

  virtual ~QRXScoringResult();
  QRXScoringResult(const QRXScoringResult&) = delete;
  QRXScoringResult& operator=(const QRXScoringResult&) = delete;

  const char* getResult() const { return mvText; }
  uint32_t getLength() const { return mvLength; }
  uint32_t getMaxLength() const { return mvMaxLength; }
  QRX_ScoringResultType getType() const { return mvType; }
  const QRXString& getSpecification() const { return mvSpecification; }
  // Empties the text before the elements of the next record. Requires: a
  // writing record (the record owns its buffer).
  void resetText();

  // What a writing record writes for the same facts is the same text while
  // its serial stays: a new serial, never used before in the process, comes
  // with each writing record and with each change of what it is asked to
  // write; a reading record has serial 0.
  uint64_t getSerial() const { return mvSerial; }
  // Appends n bytes of whole elements that a record of this serial wrote
  // before (a kernel that keeps them need not write them again). 1, with
  // warning 2810 the first time, when they do not fit.
  short appendWritten(const char* bytes, uint32_t n);

  // The readers of the records without a record, over the first length
  // bytes of a text (a getter entry point reads one value per row). 0, or
  // -2 with 0 or "" when the element is missing or not a number;
  // readTextOf copies the unescaped content with its NUL into out of
  // outSize bytes (-2 and "" when it does not fit).
  static short readTextOf(const char* text, uint32_t length, const char* element, char* out,
                          uint32_t outSize);
  static short readRealOf(const char* text, uint32_t length, const char* element, double& value);
  static short readIntegerOf(const char* text, uint32_t length, const char* element,
                             int32_t& value);
  // The same through an index of the text read last (the getters of one row
  // read one text).
  static short readTextOf(QRXResultTextIndex& index, const char* text, uint32_t length,
                          const char* element, char* out, uint32_t outSize);
  static short readRealOf(QRXResultTextIndex& index, const char* text, uint32_t length,
                          const char* element, double& value);
  static short readIntegerOf(QRXResultTextIndex& index, const char* text, uint32_t length,
                             const char* element, int32_t& value);

  // Null when the record is of another kind.
  QRXClaScoringResult* castCla();
  QRXCluScoringResult* castClu();
  QRXRegScoringResult* castReg();

 protected:
  // With a buffer: a reading record over bufferLength bytes (0: up to the
  // buffer's NUL). Without: a writing record sized by the result
  // specification's "MaxResLen" (a negative one gives the default, a
  // larger one than cvMaxResLenLimit the limit).
  QRXScoringResult(QRX_ScoringResultType type, const char* specification, char* buffer,
                   uint32_t bufferLength);

  // Warning 2810 (maximum length) the first time; always 1.
  short resultTooSmall();
  // Appends open + the escaped text + close when it fits.
  short appendText(const char* open, const char* value, const char* close);
  // Appends open + the number + close; a real is reckoned at 32 characters.
  // Inline, so that the lengths of literal tags are known where they are written.
  short appendReal(const char* open, double value, const char* close) {
    return appendReal(open, static_cast<uint32_t>(std::strlen(open)), value, close,
                      static_cast<uint32_t>(std::strlen(close)));
  }
  short appendInteger(const char* open, int32_t value, const char* close) {
    return appendInteger(open, static_cast<uint32_t>(std::strlen(open)), value, close,
                         static_cast<uint32_t>(std::strlen(close)));
  }
  short appendReal(const char* open, uint32_t openLength, double value, const char* close,
                   uint32_t closeLength);
  short appendInteger(const char* open, uint32_t openLength, int32_t value, const char* close,
                      uint32_t closeLength);
  // The content of element (whole start-tag text) read as a number.
  short readReal(const char* element, double& value) const;
  short readInteger(const char* element, int32_t& value) const;
  // The content of element, unescaped.
  short readText(const char* element, QRXString& value) const;
  int hasSpecElement(const char* element) const;

  QRXString mvSpecification;
  int32_t mvOwnsText;
  char* mvText;
  uint32_t mvLength;
  uint32_t mvMaxLength;
  QRX_ScoringResultType mvType;
  int32_t mvWarned;
  uint64_t mvSerial;

  // A new serial: the choices of the record changed.
  void renewSerial();

  // 1 when extra more characters keep the text within its maximum.
  int fits(uint64_t extra) const { return uint64_t{mvLength} + extra <= mvMaxLength; }

 private:
  void put(const char* bytes, uint32_t n);
};

class QRX_EXPORT QRXClaScoringResult : public QRXScoringResult {
 public:
  QRXClaScoringResult(const char* specification, char* buffer, uint32_t bufferLength);
  ~QRXClaScoringResult() override;

  // Orders the requested class confidences by the model's classes: position
  // j of both lists belongs to model class j afterwards.
  void indexAllClasses(const std::vector<QRXString>& classes);

  short setPredClass(const char* label);
  // The element setPredClass appends for label, into out (room bytes); its
  // length, or 0 when it does not fit.
  static uint32_t predClassElement(const char* label, char* out, uint32_t room);
  short setConfidence(double confidence);
  short setNodeID(const char* nodeId);
  short setConfidence(const char* label, double confidence);

  // The unescaped class; the char* form copies it with its NUL into out of
  // outSize bytes and gives -2 and "" when it does not fit.
  short getPredClass(QRXString& label) const;
  short getPredClass(char* out, uint32_t outSize) const;
  // Points into the text: the class as it is stored (escaped).
  short getPredClass(const char*& out, int& length) const;
  short getConfidence(double& confidence) const;
  short getNodeID(QRXString& nodeId) const;
  short getNodeID(char* out, uint32_t outSize) const;
  short getConfidence(const QRXString& label, double& confidence) const;

  int wantClassId() const { return mvWantClassId; }
  int wantNodeId() const { return mvWantNodeId; }
  // Null when no per-class confidence was asked for (and before
  // indexAllClasses).
  const QRXArray<QRXString>* getRequestedClasses() const { return mvRequestedClasses; }
  // 1 when the confidence of model class j is to be written.
  int wantClassConfidence(int32_t j) const {
    return mvClassFlags != nullptr ? (*mvClassFlags)[j] : 0;
  }
  // 1 when the confidence of any class may be asked for.
  int wantsClassConfidences() const { return mvClassFlags != nullptr ? 1 : 0; }

 private:
  int32_t mvWantClassId;
  int32_t mvWantNodeId;
  QRXArray<QRXString>* mvRequestedClasses;
  QRXArray<int32_t>* mvClassFlags;
};

class QRX_EXPORT QRXCluScoringResult : public QRXScoringResult {
 public:
  QRXCluScoringResult(const char* specification, char* buffer, uint32_t bufferLength);
  ~QRXCluScoringResult() override;

  // Each appends its three elements one by one and stops at the first that
  // does not fit.
  short setBestCluster(int32_t id, double score, double quality);
  short set2ndBestCluster(int32_t id, double score, double quality);
  short setConfidence(double confidence);
  short setQuality(int32_t id, double quality);
  short setScore(int32_t id, double score);

  short getBestCluster(int32_t& id) const;
  short getScoreOfBest(double& score) const;
  short getQualityOfBest(double& quality) const;
  short get2ndBestCluster(int32_t& id) const;
  short getScoreOf2ndBest(double& score) const;
  short getQualityOf2ndBest(double& quality) const;
  short getConfidence(double& confidence) const;
  short getQuality(int32_t id, double& quality) const;
  short getScore(int32_t id, double& score) const;

  int wantClusterId() const { return mvWantClusterId; }
  // 1 when score and quality of cluster id are to be written.
  int wantCluster(int32_t id) const {
    return mvRequestedClusters != nullptr ? (*mvRequestedClusters)[id] : 0;
  }
  // The highest cluster id asked for plus 1 (0 when none).
  int32_t requestedClusterLimit() const {
    return mvRequestedClusters != nullptr ? mvRequestedClusters->size() : 0;
  }

 private:
  int32_t mvWantClusterId;
  QRXArray<int32_t>* mvRequestedClusters;
};

class QRX_EXPORT QRXRegScoringResult : public QRXScoringResult {
 public:
  QRXRegScoringResult(const char* specification, char* buffer, uint32_t bufferLength);
  ~QRXRegScoringResult() override;

  short setPredVal(double value);
  short setPredStdDev(double deviation);
  short setRegionID(int32_t id);
  // Both elements or none.
  short setQuantileLimits(double low, double high);

  short getPredVal(double& value) const;
  short getPredStdDev(double& deviation) const;
  short getRegionID(int32_t& id) const;
  short getQuantileLoLimit(double& low) const;
  short getQuantileHiLimit(double& high) const;

  int wantPredVal() const { return mvWantPredVal; }
  int wantRegionId() const { return mvWantRegionId; }

 private:
  int32_t mvWantPredVal;
  int32_t mvWantRegionId;
};

#endif
