// QRXScoringKernel: what every model kind's scoring kernel offers the core.
//
// A kernel builds its own in-memory model from the model's PMML at open,
// scores one record at a time into a scoring-result object and frees the
// model at close or destruction. The core calls only the constructor, open,
// score and the deleting destructor. QRXClaScoringKernel adds the class
// labels that a classification result is indexed by.
//
// Ownership: the kernel owns its active field array and its labels; the
// fields in the array belong to the kernel's model.
//
// Thread safety: none of its own; the opened model's scoring lock serialises
// score calls, and open runs before any other caller can reach the kernel.
#ifndef QRX_SCORING_KERNEL_H
#define QRX_SCORING_KERNEL_H

#include <vector>

#include "QRXArray.h"
#include "QRXDMemData.h"
#include "QRXLangContext.h"
#include "QRXString.h"
#include "qrxexport.h"

class QRXField;
class QRXScoringResult;

class QRX_EXPORT QRXScoringKernel {
 public:
  QRXScoringKernel() : built(0), activeFields(nullptr), textDoneCall(nullptr), textOwner(nullptr) {}
  virtual ~QRXScoringKernel();
  QRXScoringKernel(const QRXScoringKernel&) = delete;
  QRXScoringKernel& operator=(const QRXScoringKernel&) = delete;

  // pmml: the whole document as UTF-16BE bytes, valid only during the call
  // and only until the kernel calls textDone.
  // On success (0 or 1) the active fields are set; on failure the kernel
  // has reported its message and returns a negative status.
  virtual short open(QRXDMemData pmml, QRXLangContext* context) = 0;
  // One record, after a feeder filled the active fields; -2 when the record
  // cannot be scored.
  virtual short score(QRXScoringResult* result) = 0;
  // Frees the model built by open; 0.
  virtual short close() = 0;

  // Null before a successful open.
  QRXArray<QRXField*>* getFields() const { return activeFields; }

  // What open may call, once, when it reads its text no more: the text's
  // owner can free it then instead of holding it through the whole open.
  void setTextDone(void (*done)(void* owner), void* owner) {
    textDoneCall = done;
    textOwner = owner;
  }
  void textDone() {
    void (*done)(void*) = textDoneCall;
    textDoneCall = nullptr;
    if (done != nullptr) done(textOwner);
  }

 protected:
  int built;  // 1 once a concrete kernel's constructor has finished
  QRXArray<QRXField*>* activeFields;

 private:
  void (*textDoneCall)(void*);
  void* textOwner;
};

class QRX_EXPORT QRXClaScoringKernel : public QRXScoringKernel {
 public:
  QRXClaScoringKernel() {}
  ~QRXClaScoringKernel() override;

  // The classes in the order open established.
  const std::vector<QRXString>& getClassLabels() const { return classLabels; }

 protected:
  std::vector<QRXString> classLabels;
};

#endif
