// QRXDMTaskBase: a model document whose value is one DataMining document,
// held as XML text and as a tree of generated elements under one root.
//
// The text is parsed on the first operation that needs the tree; changes go
// to the tree; buildXml writes the tree back as one line of text. The state
// tells which of the two holds the value:
//   0 not parsed: the text is the value, the tree is not to be read;
//   1 parsed: the tree is the value, the text may be stale;
//   2 built: the text was built from the tree and both agree.
// Text and state are caches of one value, so const operations change them.
// Reference tracking is on in the tree from construction, so keyed lookups
// (a column by its alias, a mining data by its name) work in every document.
//
// Thread safety: one thread at a time (the object of one call).
#ifndef QRX_DMTASKBASE_H
#define QRX_DMTASKBASE_H

#include <cstdint>

#include "QRXDMBase.h"
#include "qrxexport.h"
#include "qrxgDataMining.h"

class QRX_EXPORT QRXDMTaskBase : public QRXDMBase {
 public:
  // An empty text stands for the empty document and counts as parsed.
  QRXDMTaskBase(short& rc, QRXCallType callType, const QRXString& callName,
                const QRXLocale& locale, const QRXString& codePage, const QRXCallId& callId,
                const QRXString& text);
  ~QRXDMTaskBase() override;

  // The value as text: the tree written on one line (parsed first when the
  // state is 0). When the parse fails, the text as it stands and the
  // parse's status.
  QRXString buildXml(short& rc) const;

  int32_t getState() const { return mvState; }

 protected:
  // Text to tree: 0, or -2 with message 1180 to 1183; warning 1184 when the
  // root holds content it does not know.
  short parseXml() const;
  // The document class's parse: parseXml, then the content brought into the
  // shape the class expects.
  virtual short parse() const;
  // The document class's check of the tree before buildXml writes it: 0,
  // or a negative status after a message (nothing is written).
  virtual short checkBeforeBuild() const { return 0; }
  // 1 when the tree may be read (parsed now if needed), else 0.
  int assertParsing() const;
  // For a change: resets the error state, parses when needed and marks the
  // text stale; 1 when the tree may be changed, else 0.
  int assertBuiltResetAndParsing() const;

  void setState(int32_t state) const { mvState = state; }
  qrxgDataMining::QRXGDataMining& root() const { return mvRoot; }
  const QRXString& text() const { return mvText; }

  // Messages with decimal numbers as texts.
  void raise(int32_t number, const char* a1 = nullptr, const char* a2 = nullptr,
             const char* a3 = nullptr) const;
  void raise(int32_t number, int32_t n1) const;
  void raise(int32_t number, int32_t n1, int32_t n2) const;

 private:
  mutable QRXString mvText;
  mutable int32_t mvState;
  mutable qrxgDataMining::QRXGDataMining mvRoot;
};

#endif
