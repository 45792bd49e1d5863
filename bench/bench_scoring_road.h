// The whole scoring road of the apply functions, for the benchmarks: a
// context object, a model's PMML as a stored model opened by the scoring
// core, and one record-text task over it. Members go in reverse order of
// making (the task releases the model before the stored model goes).
#ifndef QRX_BENCH_SCORING_ROAD_H
#define QRX_BENCH_SCORING_ROAD_H

#include <memory>
#include <string>

#include "QRXContextObject.h"
#include "QRXHeadedModel.h"
#include "QRXModelOpen.h"
#include "QRXOpenedModel.h"
#include "QRXScoringTask.h"
#include "QRXString.h"

class BenchScoringRoad {
 public:
  // Null when it succeeded, else what failed.
  const char* open(const std::string& pmml, const char* sqlName, QRX_MiningFunction function) {
    QRXString::setDefaultConverter("UTF-8");
    if (mvContext.initErrorAndTrace(sqlName, 1208, nullptr) != 0) return "no context";
    short rc = 0;
    mvStored.reset(new QRXHeadedModel(rc, QRX_CALL_UDF, QRXString("bench"), QRXLocale(), QRXString("1208"),
                                      reinterpret_cast<const unsigned char*>(pmml.data()),
                                      static_cast<int32_t>(pmml.size()), 1));
    short status = rc;
    QRXOpenedModel* opened = rc == 0 ? qrxModelOpen(status, &mvContext, *mvStored, function, nullptr) : nullptr;
    if (opened == nullptr) return "the model did not open";
    opened->incrementUseCount();
    mvTask.reset(new QRXXMLScoringTask(status, opened, nullptr));
    return status == 0 ? nullptr : "no task";
  }
  // The result text of one record (owned by the task); null when it failed.
  char* fetch(char* record) {
    char* result = nullptr;
    return qrxModelFetch(&mvContext, mvTask.get(), record, &result) == 0 ? result : nullptr;
  }
  QRXContextObject& context() { return mvContext; }
  QRXXMLScoringTask* task() { return mvTask.get(); }

 private:
  char mvSqlState[8] = "";
  char mvMessage[80] = "";
  QRXContextObject mvContext{mvSqlState, mvMessage};
  std::unique_ptr<QRXHeadedModel> mvStored;
  std::unique_ptr<QRXXMLScoringTask> mvTask;
};

#endif
