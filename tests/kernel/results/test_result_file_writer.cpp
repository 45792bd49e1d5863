/*
 * Checks that qrxWriteResultFile leaves a complete file when the writing succeeds, and otherwise
 * leaves the path as it was and reports the failure. Each test hands it a callback that writes to
 * the XML stream and returns a status. The outcome is judged by the returned status, the last
 * message and what then stands on the disk.
 */
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "QRXMsg.h"
#include "QRXResultFileWriter.h"
#include "QRXUXMLostream.h"
#include "test_results_support.h"

namespace {

class ResultFileWriterTest : public ResultTest {
 protected:
  static bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
  }
  static std::string contents(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

// A writer that writes an element, then fails as the case says.
struct WriterCase {
  const char* what;
  bool streamFails;     // the stream goes bad, as on a full disk
  bool ownMessage;      // the writer raises a message of its own
  short writerStatus;
  short status;
  int32_t message;      // the last message (0: none)
  bool fileWritten;
};

// A bad stream turns the callback's 0 or 1 into -2, so a writer that overlooks it cannot make the
// call succeed. With the stream intact, the callback's own message 2810 stays the last one and is
// not covered by 2023.
TEST_F(ResultFileWriterTest, everyFailureOfTheFileIsReportedWithItsName) {
  const WriterCase cases[] = {
      {"clean document", false, false, 0, 0, 0, true},
      {"warning of the writer", false, false, 1, 1, 0, true},
      {"stream bad, writer gives up silently", true, false, -2, -2, 2023, false},
      {"stream bad, writer says nothing of it", true, false, 0, -2, 2023, false},
      {"stream bad, writer only warned", true, false, 1, -2, 2023, false},
      {"writer's own failure, stream intact", false, true, -2, -2, 2810, false},
  };
  for (const WriterCase& c : cases) {
    SCOPED_TRACE(c.what);
    forget();
    // The row's index in the table goes into the name, so a file left by one row cannot satisfy
    // the check of another.
    const std::string path = file(std::string("writer-") + std::to_string(&c - cases) + ".xml");
    const short status = qrxWriteResultFile(path.c_str(), 16, [&c](QRXUXMLostream& xml) {
      xml.startElem("PMML");
      xml.endElem("PMML");
      xml.flushPendingStuff(0);
      if (c.streamFails) xml.ostrm().setstate(std::ios::badbit);
      if (c.ownMessage) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2810, "own");
      return c.writerStatus;
    });
    EXPECT_EQ(c.status, status);
    EXPECT_EQ(c.message, lastNumber());
    if (c.message == 2023) {
      EXPECT_EQ(path, lastArg1());
    }
    EXPECT_EQ(c.fileWritten, exists(path));
    if (c.fileWritten) {
      EXPECT_NE(std::string::npos, contents(path).find("<PMML/>"));
    }
  }
}

TEST_F(ResultFileWriterTest, aFailedWritingKeepsTheOldFile) {
  const std::string path = file("kept.xml");
  { std::ofstream(path) << "old"; }
  EXPECT_EQ(-2, qrxWriteResultFile(path.c_str(), 16, [](QRXUXMLostream& xml) {
              xml.startElem("PMML");
              xml.ostrm().setstate(std::ios::badbit);
              return short{-2};
            }));
  EXPECT_EQ(2023, lastNumber());
  EXPECT_EQ("old", contents(path));
}

TEST_F(ResultFileWriterTest, aFileThatCannotBeMadeIsReportedBeforeTheWriterRuns) {
  // The folder does not exist, so opening fails first and the callback must not be called.
  const std::string path = file("no-such-folder/model.xml");
  bool ran = false;
  EXPECT_EQ(-2, qrxWriteResultFile(path.c_str(), 16, [&ran](QRXUXMLostream&) {
              ran = true;
              return short{0};
            }));
  EXPECT_FALSE(ran);
  EXPECT_EQ(2023, lastNumber());
  EXPECT_EQ(path, lastArg1());
}

}  // namespace
