// QRXInputFilter: a record source that wraps another record source.
//
// The base of every filter (look-aside buffer, sample, sort, statistics).
// It forwards each operation to the wrapped source and answers that
// source's result; a derived filter replaces the operations it changes.
// The filter lists the wrapped source's numeric, categorical and
// multi-valued fields as its own (the same field objects, not copies; the
// all-fields list stays empty), so a consumer reading through the filter
// finds the fields it would find in the source.
//
// Ownership: the wrapped source is not owned unless setOwnsInput(1) was
// called; then the filter deletes it with itself. The filter's name is the
// pointer given to the constructor, kept, not copied (the sample and sort
// filters carry their work directory in it); the record source's own name
// stays empty.
//
// Thread safety: one thread at a time, like the source it wraps.
#ifndef QRX_INPUT_FILTER_H
#define QRX_INPUT_FILTER_H

#include <cstdint>

#include "QRXDataInput.h"
#include "qrxexport.h"

class QRX_EXPORT QRXInputFilter : public QRXDataInput {
 public:
  // Requires: input is not null and outlives the filter (unless owned).
  QRXInputFilter(QRXDataInput* input, const char* name);
  QRXInputFilter(const QRXInputFilter&) = delete;
  QRXInputFilter& operator=(const QRXInputFilter&) = delete;
  ~QRXInputFilter() override;

  InputType getInputType() const override;  // 1: a filter
  QRX_TableType getBaseTableType() const override;
  QRXDataInput* getLowerLevelInput() const override;
  int willHandleQueryPar(QRXDaccQueryPar* queryPar) override;  // 0
  short open() override;
  short openO(QRXDataInput*& source) override;
  int32_t getInputSize() override;
  int getNextRecord() override;
  int skipRecord(int32_t n) override;
  QRX_State getState() const override;
  short rewind() override;
  void close() override;
  int32_t getRecordNumber() const override;

  // With a non-zero flag the filter deletes the wrapped source with itself.
  void setOwnsInput(int owns) { mvOwnsInput = owns; }
  int ownsInput() const { return mvOwnsInput; }

  // The name given to the constructor (may be null).
  const char* getFilterName() const { return mvFilterName; }

 protected:
  QRXDataInput* mvInput;
  int mvOwnsInput;
  const char* mvFilterName;
};

#endif
