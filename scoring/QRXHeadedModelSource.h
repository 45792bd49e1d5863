// A stored model in memory seen as what the scoring core reads of it.
//
// Thread safety: as the stored model's.
#ifndef QRX_HEADED_MODEL_SOURCE_H
#define QRX_HEADED_MODEL_SOURCE_H

#include "QRXHeadedModel.h"
#include "QRXOpenedModel.h"

// Lets the scoring core read a stored model through the QRXModelSource interface by passing each
// question on to one QRXHeadedModel. Statuses and data come back as the stored model gives them;
// only getType adds a step, turning the enum into a plain int32_t. The adapter keeps no state
// besides its reference.
class QRXHeadedModelSource : public QRXModelSource {
 public:
  explicit QRXHeadedModelSource(QRXHeadedModel& model) : mvModel(model) {}
  short getType(int32_t& type) override {
    QRX_ResultType t;
    const short status = mvModel.getType(t);
    type = static_cast<int32_t>(t);
    return status;
  }
  int32_t getHeaderLength() override { return mvModel.getHeaderLength(); }
  short getHeadedModelInBuffer(QRXDMemData& data) override {
    return mvModel.getHeadedModelInBuffer(data);
  }
  short getPMMLUTF16BEInBuffer(QRXDMemData& data) override {
    return mvModel.getPMMLUTF16BEInBuffer(data);
  }
  short getPMMLInBuffer(QRXDMemData& data) override { return mvModel.getPMMLInBuffer(data); }
  short getPMMLVersion(double& version) override { return mvModel.getPMMLVersion(version); }
  void releasePMMLUTF16BE() override { mvModel.releasePMMLUTF16BE(); }
  std::shared_ptr<QRXParsedAhead> takeParsedAhead() override { return mvModel.takeParsedAhead(); }

 private:
  // Held by reference and not owned, so the stored model must outlive this object.
  QRXHeadedModel& mvModel;
};

#endif
