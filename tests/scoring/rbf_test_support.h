// Shared by the RBF tests: numbers as record texts, the training spec of a
// model of x1 and x2, their python scripts run, and the scoring kernel opened on a model's PMML to
// score points of x1 and x2.
#ifndef QRX_RBF_TEST_SUPPORT_H
#define QRX_RBF_TEST_SUPPORT_H

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXMsg.h"
#include "QRXRBFScoringKernel.h"
#include "QRXRBFTrainer.h"
#include "QRXScoringResult.h"
#include "QRXSingleRecordFeeder.h"

extern char** environ;

// v as a record's text, with all its digits.
inline std::string rbfNumberText(double v) {
  std::ostringstream out;
  out.precision(17);
  out << v;
  return out.str();
}

// A training of y from x1 and x2 into the result file.
inline QRXRBFTrainingSpec rbfTwoInputSpec(const char* modelName, int32_t maxPass, int32_t maxCenters,
                                          const std::string& resultFile) {
  QRXRBFTrainingSpec s;
  s.modelName = modelName;
  s.active = {"x1", "x2"};
  s.predicted = "y";
  s.maxPass = maxPass;
  s.maxCenters = maxCenters;
  s.resultFile = resultFile;
  return s;
}

// python3 with the script (in this folder) and an input file; the lines it
// printed, none when it could not be run or failed.
inline std::vector<std::string> rbfRunScript(const char* script, const std::string& input, const std::string& output) {
  const std::string path = std::string(QRX_TEST_DATA_DIR) + "/../scoring/" + script;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  char* argv[] = {const_cast<char*>("python3"), const_cast<char*>(path.c_str()), const_cast<char*>(input.c_str()),
                  nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "python3", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  std::vector<std::string> lines;
  if (spawned != 0) return lines;
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  if (!WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0) return lines;
  std::ifstream in(output);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The kernel on the PMML text (kept by the caller); score gives the result
// text of the point.
class RbfKernelOnPMML {
 public:
  explicit RbfKernelOnPMML(const std::string& pmml)
      : mvData(reinterpret_cast<const unsigned char*>(pmml.data()), static_cast<uint32_t>(pmml.size()), "test") {
    EXPECT_EQ(0, mvKernel.open(mvData, &mvContext)) << QRXMsg::getLastMessage().c_str();
    EXPECT_EQ(0, mvFeeder.open(mvKernel.getFields()));
    mvFeeder.allValuesAreValid(0);
  }
  std::string score(const std::string& x1, const std::string& x2) {
    const std::string record =
        "<row><column name=\"x1\">" + x1 + "</column><column name=\"x2\">" + x2 + "</column></row>";
    mvFeeder.getNextRecord(record.c_str());
    QRXRegScoringResult scored(nullptr, nullptr, 0);
    EXPECT_EQ(0, mvKernel.score(&scored));
    return std::string(scored.getResult(), scored.getLength());
  }

 private:
  QRXDMemData mvData;
  QRXLangContext mvContext;
  QRXRBFScoringKernel mvKernel;
  QRXDXMLFeeder mvFeeder;
};

#endif
