// QRXHeadedModel: a stored model in memory, the one way every part of the
// system makes, reads and inspects models.
//
// It takes a stored model or plain PMML (from memory or a file), or builds a
// stored model from UTF-16BE PMML or from a mining result. Plain PMML is
// converted to UTF-16BE (the encoding from the argument, else the XML
// declaration, else UTF-8) with its line breaks stripped. Compression,
// decompression and the conversion into the call's code page happen on
// demand and are kept. Questions about the model are answered from the
// header where it can, otherwise from one facts pass over the PMML.
//
// Ownership: the model owns every buffer it made. A stored model given with
// copy 0 is borrowed: the caller keeps those bytes unchanged and alive for
// the life of the model. Buffers handed out (QRXDMemData, texts, the field
// list) are lent and stay valid for the life of the model (the UTF-16BE
// text until releasePMMLUTF16BE). The
// stored form is always one contiguous buffer (header, stored part,
// trailing bytes).
//
// Files named by SQL callers are confined as qrxOpenModelFile says.
//
// Thread safety: one thread at a time (the object of one call). Creating a
// model with an encoding leaves the thread's default converter as it was.
#ifndef QRX_HEADED_MODEL_H
#define QRX_HEADED_MODEL_H

#include <cstdint>
#include <memory>
#include <vector>

#include <unicode/utypes.h>

#include "QRXDMBase.h"
#include "QRXDMemData.h"
#include "QRXModelFacts.h"
#include "QRXStoredModelFormat.h"
#include "qrxexport.h"

class QRXDResult;
enum QRX_ResultType : int32_t;

class QRX_EXPORT QRXHeadedModel : public QRXDMBase {
 public:
  // A stored model or plain PMML in memory. copy 1: the bytes are copied
  // first; copy 0: a stored model points into data (borrowed).
  QRXHeadedModel(short& rc, QRXCallType callType, const QRXString& callName,
                 const QRXLocale& locale, const QRXString& codePage, const unsigned char* data,
                 int32_t length, int copy);
  // The same with the encoding of plain PMML ("system": the platform's).
  QRXHeadedModel(short& rc, QRXCallType callType, const QRXString& callName,
                 const QRXLocale& locale, const QRXString& codePage, const unsigned char* data,
                 int32_t length, const QRXString& encoding, int copy);
  // The file read whole; an empty encoding means none given.
  QRXHeadedModel(short& rc, QRXCallType callType, const QRXString& callName,
                 const QRXLocale& locale, const QRXString& codePage, const QRXString& fileName,
                 const QRXString& encoding = QRXString());
  // Builds a stored model from UTF-16BE PMML (length in bytes). Without a
  // name, name, type and version come from the PMML.
  QRXHeadedModel(short& rc, QRXCallType callType, const QRXString& callName,
                 const QRXLocale& locale, const QRXString& codePage,
                 const unsigned char* pmmlUTF16BE, int32_t length, QRX_ResultType type,
                 double version, const QRXString* name);
  // Builds a stored model from the PMML that result writes (version 3.0,
  // the result's type and name).
  QRXHeadedModel(short& rc, QRXCallType callType, const QRXString& callName,
                 const QRXLocale& locale, const QRXString& codePage, QRXDResult& result);
  ~QRXHeadedModel() override;

  // Questions: 0, or negative with a message. "not available" sets the
  // flag to 1 and leaves the value; an answer sets it to 0.
  short getName(QRXString& name, int& notAvailable);
  short getType(QRX_ResultType& type);
  short getPMMLVersion(double& version);
  short getTargetField(QRXString& target, int& notAvailable);
  short getNumberOfClusters(int32_t& count, int& notAvailable);
  short getClusterName(int32_t index, QRXString& name, int& notAvailable);
  short getClusteringModelType(QRXString& modelClass, int& notAvailable);
  short getNumberOfAssocRules(int32_t& count, int& notAvailable);
  short getCostRate(double& rate, int& notAvailable);
  short getErrorRate(double& rate, int& notAvailable);
  short getTask(QRXString& task, int& notAvailable);
  const std::vector<QRXDataField>& getFields(short& rc);
  // The logical data specification text of the active fields (kept after
  // the first call).
  short getLogicalDataSpec(QRXString& spec);

  // Lent buffers (buffer id empty).
  short getHeadedModelInBuffer(QRXDMemData& buffer);
  short getPMMLUTF16BEInBuffer(QRXDMemData& buffer);
  short getPMMLInBuffer(QRXDMemData& buffer);
  // Frees the UTF-16BE text when the stored form can give it back (it is
  // decompressed again when asked for); a buffer of it lent before is void.
  void releasePMMLUTF16BE();

  int32_t getPMMLLength();             // call's code page; -11
  int32_t getHeaderLength();           // H; -1, -2, -3
  int32_t getPMMLCompressedLength();   // S; -13
  int32_t getHeadedModelLength();      // H + S + trailing; -1
  int32_t copyHeadedModelIntoFile(const QRXString& fileName);
  int32_t copyPMMLModelIntoFile(const QRXString& fileName);

  // The import's check opens the model next: its facts pass also makes the
  // keeping parse (QRXDOMDocument::parseKeeping's rules, static texts)
  // that the open takes, in the one scan; fieldModels as
  // QRXDOMDocument::parseAlong's.
  void parseAlongFacts(const char* const* rules, const char* const* fieldModels = nullptr) {
    mvAlongRules = rules;
    mvAlongFieldModels = fieldModels;
  }
  // The parse made along the last facts pass, handed over once; null
  // without one.
  std::shared_ptr<QRXParsedAhead> takeParsedAhead() { return std::move(mvParsedAhead); }

 private:
  void construct(short& rc, const unsigned char* data, int32_t length, int copy);
  short setEncoding(const QRXString& encoding);
  short readDataFromFile(const QRXString& fileName);
  short analyzeData(const unsigned char* data, int32_t length, std::unique_ptr<unsigned char[]> owned);
  // Converts plain text to stripped UTF-16BE.
  short convertPlainPMML(UConverter* conv, const unsigned char* data, int32_t length);
  class LineBreakStripper;
  // The stripped text becomes the model's UTF-16BE text.
  short takeStripped(LineBreakStripper& strip);
  short buildFromUTF16BE(const unsigned char* pmml, uint32_t length);
  short createHeadedModel();
  short ensureUTF16BE();
  short uncompressPMML();
  short createPMMLEncoded();
  short parsePMML();
  short assertBasicInformation();
  short assertFacts();
  // 1 when the facts are there and the type lies in [low, high]; 0 with
  // notAvailable 1 for other types; negative when the facts cannot be had.
  short factsFor(int& notAvailable, int32_t low, int32_t high);
  void freeInternalStructures();
  const unsigned char* pmmlBytes() const;
  QRX_ResultType type() const;

  // The stored form: header, stored part and trailing bytes in one buffer.
  const unsigned char* mvStored = nullptr;
  std::unique_ptr<unsigned char[]> mvStoredOwned;
  int32_t mvHeaderLength = -1;  // H
  int32_t mvStoredLength = -1;  // S
  uint32_t mvTrailing = 0;
  int16_t mvMethod = qrxm::kMethodCompressed;
  uint32_t mvAnnouncedLength = 0;  // PMML length of block 2
  unsigned char mvAdler[4] = {0, 0, 0, 0};
  // A text's units. A large text has pages of its own, given back whole
  // when it goes: freed in the heap they would stay resident beside the
  // next text.
  struct UnitsFree {
    UnitsFree() noexcept : bytes(0) {}
    explicit UnitsFree(size_t pages) noexcept : bytes(pages) {}
    void operator()(UChar* units) const;
    size_t bytes;  // 0: from new[]
  };
  using Units = std::unique_ptr<UChar[], UnitsFree>;
  // Null without memory.
  static Units newUnits(size_t count) noexcept;
  static Units newUnitsOrFail(size_t count);
  // UTF-16BE text; UChar units so that a string can adopt it.
  Units mvPMML;
  int32_t mvPMMLLength = -1;
  UConverter* mvInputConverter = nullptr;
  std::unique_ptr<QRXString> mvPMMLEncoded;
  const char* const* mvAlongRules = nullptr;
  const char* const* mvAlongFieldModels = nullptr;
  std::shared_ptr<QRXParsedAhead> mvParsedAhead;
  // Plain input while its encoding is being detected.
  const unsigned char* mvRawInput = nullptr;
  uint32_t mvRawLength = 0;
  int mvFactsKnown = 0;
  QRXHMDLTransferStruct mvFacts;
  double mvErrorRate = -1.0;
  int mvErrorRateKnown = 0;
  std::unique_ptr<QRXString> mvLogicalDataSpec;
};

#endif
