// The scratchpad objects of the table functions over a model: the stored
// model's bytes and the model reader kept between the opens of one
// statement (QRXScratchPadBase), and the state of the rule and item-set
// tables that carries the rows of one rule or item set across fetches.
//
// The objects live in the bytes of the database's scratchpad, which start
// zeroed and are not aligned for them: QRXScratchPadView copies an object
// out of the scratchpad for one call and back when the call ends, so every
// pointer in it keeps its full width. The objects have no constructor; the
// first call initializes them and the final call finalizes them.
//
// Ownership: the scratchpad owns the bytes (new[]), the reader and the lists
// and texts that initialize creates; finalize frees them all.
//
// Thread safety: one scratchpad belongs to one statement (one thread).
#ifndef QRX_SCRATCH_PAD_H
#define QRX_SCRATCH_PAD_H

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "QRXString.h"
#include "qrxdall.h"
#include "sqludf.h"

class QRXDMModel;

class QRXScratchPadBase {
 public:
  void initialize();
  // finalize and clearModels are one operation: free the bytes, destroy the
  // reader, empty the fields.
  void finalize();
  void clearModels();
  // Takes over bytes (new[]), freeing the ones held.
  void setModelDb(unsigned char* bytes, int32_t length);
  // Takes over reader, destroying the one held.
  void setModel(QRXDMModel* reader);
  const unsigned char* getModelDb() const { return mvModelDb; }
  int32_t getModelDbLength() const { return mvModelDbLength; }
  QRXDMModel* getModel() const { return mvModel; }

 private:
  unsigned char* mvModelDb;
  int32_t mvModelDbLength;
  QRXDMModel* mvModel;
};

using QRXTextList = std::vector<QRXString>;

class QRXScratchPadGetRules : public QRXScratchPadBase {
 public:
  void initialize();
  void finalize();

  int32_t& getRuleId() { return mvRuleId; }
  int32_t& getBodyId() { return mvBodyId; }
  QRXTextList& getHeadName() { return *mvHeadNames; }
  QRXTextList& getHead() { return *mvHeadValues; }
  QRXTextList& getBodyName() { return *mvBodyNames; }
  double& getSupport() { return mvSupport; }
  double& getConfidence() { return mvConfidence; }
  double& getLift() { return mvLift; }
  int32_t& getRuleLength() { return mvRuleLength; }
  QRXString& getBodyText() { return *mvBodyText; }
  QRXString& getItemBeginChar() { return *mvItemBeginChar; }
  QRXString& getItemEndChar() { return *mvItemEndChar; }
  // Whether initialize made the lists and texts.
  bool isInitialized() const { return mvHeadValues != nullptr; }

 private:
  int32_t mvRuleId;
  int32_t mvBodyId;
  QRXTextList* mvHeadNames;
  QRXTextList* mvHeadValues;
  QRXTextList* mvBodyNames;
  double mvSupport;
  double mvConfidence;
  double mvLift;
  int32_t mvRuleLength;
  QRXString* mvBodyText;
  QRXString* mvItemBeginChar;
  QRXString* mvItemEndChar;
};

class QRXScratchPadGetRuleBodies : public QRXScratchPadBase {
 public:
  void initialize();
  void finalize();

  int32_t& getBodyId() { return mvBodyId; }
  QRXTextList& getItemName() { return *mvItemNames; }
  QRXTextList& itemValues() { return *mvItemValues; }
  bool isInitialized() const { return mvItemValues != nullptr; }

 private:
  int32_t mvBodyId;
  QRXTextList* mvItemNames;
  QRXTextList* mvItemValues;
};

// The scratchpad object T of one call: copied out of the scratchpad's bytes
// on construction and back on destruction.
template <class T>
class QRXScratchPadView {
  static_assert(std::is_trivially_copyable<T>::value, "kept as plain bytes");
  static_assert(sizeof(T) <= static_cast<size_t>(kQRXScratchpadLen) &&
                    sizeof(T) <= SQLUDF_SCRATCHPAD_MAX,
                "the object fits the declared scratchpad");

 public:
  explicit QRXScratchPadView(sqludf_scratchpad* pad) : mvPad(pad) {
    std::memcpy(static_cast<void*>(&mvObject), pad->data, sizeof(T));
  }
  ~QRXScratchPadView() { std::memcpy(mvPad->data, static_cast<const void*>(&mvObject), sizeof(T)); }
  QRXScratchPadView(const QRXScratchPadView&) = delete;
  QRXScratchPadView& operator=(const QRXScratchPadView&) = delete;

  T& operator*() { return mvObject; }
  T* operator->() { return &mvObject; }

 private:
  sqludf_scratchpad* mvPad;
  T mvObject;
};

#endif
