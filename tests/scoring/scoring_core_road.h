// Scoring PMML through the whole scoring road, as a database function does:
// stored model, opened model, one task, a fetch per record text.
#ifndef QRX_SCORING_CORE_ROAD_H
#define QRX_SCORING_CORE_ROAD_H

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXContextObject.h"
#include "QRXHeadedModel.h"
#include "QRXModelOpen.h"
#include "QRXMsg.h"
#include "QRXOpenedModel.h"
#include "QRXScoringTask.h"
#include "QRXString.h"

// Opens the stored PMML through the scoring road (function, one task with
// spec, errors reported for sqlName) and scores each record text; an error
// gives "error <status>".
inline std::vector<std::string> scoreThroughTheScoringCore(const std::string& pmml,
                                                           QRX_MiningFunction function,
                                                           const std::vector<std::string>& rows,
                                                           const char* spec = nullptr,
                                                           const char* sqlName = "DM_applyClusModel") {
  std::vector<std::string> out;
  char sqlState[8] = "";
  char message[80] = "";
  while (QRXMsg::instanceExists()) QRXMsg::exit();
  QRXContextObject context(sqlState, message);
  EXPECT_EQ(0, context.initErrorAndTrace(sqlName, 1208, nullptr));
  short rc = 0;
  QRXHeadedModel stored(rc, QRX_CALL_UDF, QRXString("test"), QRXLocale(), QRXString("1208"),
                        reinterpret_cast<const unsigned char*>(pmml.data()),
                        static_cast<int32_t>(pmml.size()), 1);
  EXPECT_EQ(0, rc) << stored.getErrorMsg().c_str();
  if (rc != 0) return out;
  short status = -9;
  QRXOpenedModel* opened = qrxModelOpen(status, &context, stored, function, nullptr);
  EXPECT_NE(nullptr, opened) << message;
  if (opened == nullptr) {
    out.push_back(std::string("open ") + message);
    return out;
  }
  opened->incrementUseCount();
  QRXXMLScoringTask* task = new QRXXMLScoringTask(status, opened, spec);
  EXPECT_EQ(0, status);
  for (const std::string& row : rows) {
    std::string text = row;
    char* result = nullptr;
    const short s = qrxModelFetch(&context, task, &text[0], &result);
    out.push_back(s < 0 ? "error " + std::to_string(s)
                        : std::string(result != nullptr ? result : ""));
  }
  delete task;
  return out;
}

#endif
