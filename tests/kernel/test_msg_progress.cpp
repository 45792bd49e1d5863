/*
 * Exercises the status record that a run publishes while it works: phase, iteration, progress,
 * index, quality, message and texts. All tests but one start an instance in SetUp; they change the
 * status through static calls, then compare the values read back by status() or the lines appended
 * to the progress file. That file is optional: without one, or after it failed, updates still
 * return 0. The last tests check kernel information rendered as XML.
 */
#include <sys/stat.h>

#include <cerrno>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXKernelInfo.h"
#include "QRXMsg.h"
#include "test_msg_support.h"

namespace {

// The -1 start values keep a field that getStatus left untouched from passing for the 0 that
// several tests expect.
struct Status {
  int32_t phase = -1, iteration = -1, index = -1, message = -1;
  double progress = -1, quality = -1;
};

Status status() {
  Status s;
  QRXMsg::getStatus(s.phase, s.iteration, s.progress, s.index, s.quality, s.message);
  return s;
}

class ProgressTest : public MsgTest {
 protected:
  // The base SetUp must run first: it drops an instance left on the thread, after which start()
  // creates a new one without a message file. name is only a path; nothing exists there until a
  // test creates it.
  void SetUp() override {
    MsgTest::SetUp();
    ASSERT_EQ(0, start());
    name = file("progress");
  }
  std::string name;
};

TEST_F(ProgressTest, recordHoldsFifteenLines) {
  ASSERT_EQ(0, QRXMsg::initStatus(name.c_str()));
  EXPECT_EQ(0, QRXMsg::writeStatus(3, 4, 0.25, 7, 1.5, 8632, "a", nullptr, "c"));
  // Six numbers and nine text lines make 15; a null text is written as an empty line, so line
  // positions stay fixed.
  EXPECT_EQ("3\n4\n0.25\n7\n1.5\n8632\na\n\nc\n\n\n\n\n\n\n", readFile(name));
  // Absent texts stay absent in the next record too; doubles print six digits.
  EXPECT_EQ(0, QRXMsg::updateStatusQuality(2, 1.0 / 3.0));
  const std::vector<std::string> lines = readLines(name);
  // The second record is appended, so its fields sit 15 further on: quality at 15 + 4 = 19, the
  // texts from 15 + 6 = 21.
  ASSERT_EQ(30u, lines.size());
  EXPECT_EQ("0.333333", lines[19]);
  EXPECT_EQ("a", lines[21]);
  EXPECT_EQ("", lines[22]);
  EXPECT_EQ("c", lines[23]);
}

TEST_F(ProgressTest, progressIsClampedToZeroOne) {
  QRXMsg::updateStatusProgress(1.5);
  EXPECT_EQ(1.0, status().progress);
  QRXMsg::updateStatusProgress(0.3);
  // 0.3 - 2 gives -1.7, stored as 0; the two steps of 0.75 that follow give 1.5, stored as 1.
  QRXMsg::incrementStatusProgress(-2);
  EXPECT_EQ(0.0, status().progress);
  QRXMsg::incrementStatusProgress(0.75);
  QRXMsg::incrementStatusProgress(0.75);
  EXPECT_EQ(1.0, status().progress);
  QRXMsg::writeStatus(1, 1, -4.0, 0, 0, 0);
  EXPECT_EQ(0.0, status().progress);
  QRXMsg::updateStatusPhase(2, 3, 9.0);
  EXPECT_EQ(1.0, status().progress);
  QRXMsg::updateStatusIteration(4, -0.1);
  EXPECT_EQ(0.0, status().progress);
}

TEST_F(ProgressTest, incrementingTheIterationResetsProgress) {
  QRXMsg::updateStatusIteration(4, 0.7);
  QRXMsg::incrementStatusIteration(1);
  const Status s = status();
  EXPECT_EQ(5, s.iteration);
  EXPECT_EQ(0.0, s.progress);
}

TEST_F(ProgressTest, setterFieldsAreReadBack) {
  QRXMsg::updateStatusPhase(6);
  QRXMsg::updateStatusQuality(8, 2.5);
  QRXMsg::updateStatusMessage(3295, "t");
  const Status s = status();
  EXPECT_EQ(6, s.phase);
  // Neither updateStatusPhase with one argument nor the later calls set an iteration, so it reads
  // 0.
  EXPECT_EQ(0, s.iteration);
  EXPECT_EQ(8, s.index);
  EXPECT_EQ(2.5, s.quality);
  EXPECT_EQ(3295, s.message);
}

TEST_F(ProgressTest, withoutProgressFileNothingIsWritten) {
  EXPECT_EQ(0, QRXMsg::updateStatusProgress(0.5));
  EXPECT_EQ(0, QRXMsg::updateStatusMessage(1, "x"));
  EXPECT_EQ(0, QRXMsg::getLastMessageNumber());
  EXPECT_TRUE(te.dir.files().empty());
}

TEST_F(ProgressTest, emptyNameIsAWarningAndCreatesNothing) {
  EXPECT_EQ(1, QRXMsg::initStatus(""));
  EXPECT_EQ(2187, QRXMsg::getLastMessageNumber());
  EXPECT_EQ(1, QRXMsg::worstExceptionCode());
  EXPECT_EQ(1, QRXMsg::initStatus(static_cast<const char*>(nullptr)));
  EXPECT_TRUE(te.dir.files().empty());
}

TEST_F(ProgressTest, unopenableFileReports2186) {
  const std::string bad = file("no/such/dir");
  EXPECT_EQ(-2, QRXMsg::initStatus(bad.c_str()));
  EXPECT_EQ(2186, QRXMsg::getLastMessageNumber());
  EXPECT_EQ(bad, str(QRXMsg::getLastMessageArg1()));
  EXPECT_EQ(std::to_string(ENOENT), str(QRXMsg::getLastMessageArg2()));
  EXPECT_FALSE(QRXMsg::getLastMessageArg3().empty());
  EXPECT_EQ(0, QRXMsg::updateStatusProgress(0.5));
}

TEST_F(ProgressTest, fileIsEmptiedPrivateAndNeverFollowedThroughALink) {
  writeFile(name, "old content\n");
  ASSERT_EQ(0, QRXMsg::initStatus(name.c_str()));
  EXPECT_EQ("", readFile(name));

  const std::string fresh = file("fresh");
  ASSERT_EQ(0, QRXMsg::initStatus(fresh.c_str()));
  struct stat st;
  ASSERT_EQ(0, ::stat(fresh.c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777u);

  const std::string target = file("target");
  const std::string link = file("link");
  writeFile(target, "keep\n");
  ASSERT_EQ(0, ::symlink(target.c_str(), link.c_str()));
  // The link is refused and its target must keep its text, so truncating before the link is
  // noticed would break this.
  EXPECT_EQ(-2, QRXMsg::initStatus(link.c_str()));
  EXPECT_EQ("keep\n", readFile(target));
}

TEST_F(ProgressTest, secondFileReplacesTheFirst) {
  const std::string second = file("second");
  ASSERT_EQ(0, QRXMsg::initStatus(name.c_str()));
  QRXMsg::updateStatusProgress(0.5);
  ASSERT_EQ(0, QRXMsg::initStatus(second.c_str()));
  QRXMsg::updateStatusProgress(0.25);
  // One record each: the update after the second initStatus must no longer reach the first file.
  EXPECT_EQ(15u, readLines(name).size());
  EXPECT_EQ(15u, readLines(second).size());
}

TEST_F(ProgressTest, writeFailureReports2190ThenDropsTheFile) {
  if (!fileExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ASSERT_EQ(0, QRXMsg::initStatus("/dev/full"));
  EXPECT_EQ(0, QRXMsg::updateStatusProgress(0.5));
  EXPECT_EQ(2190, QRXMsg::getLastMessageNumber());
  EXPECT_EQ(std::to_string(ENOSPC), str(QRXMsg::getLastMessageArg1()));
  // Resetting between updates shows what each one reports by itself: 2190 with the errno for the
  // failed write, 2188 for the next update, then nothing. All three still return 0, so the caller
  // sees no failure from a lost progress file.
  QRXMsg::resetMessage();
  EXPECT_EQ(0, QRXMsg::updateStatusProgress(0.6));
  EXPECT_EQ(2188, QRXMsg::getLastMessageNumber());
  QRXMsg::resetMessage();
  EXPECT_EQ(0, QRXMsg::updateStatusProgress(0.7));
  EXPECT_EQ(0, QRXMsg::getLastMessageNumber());
}

TEST_F(ProgressTest, tableAndTaskCallsOfTheKernelLibrary) {
  EXPECT_EQ(0, QRXMsg::initStatus(QRXString("PROGRESS"), QRXCallId(), 4));
  EXPECT_EQ(0, QRXMsg::writeCancelRequest());
  EXPECT_EQ(1, QRXMsg::taskIsRunning());
  const int32_t phases[] = {10};
  QRXKernelInfo info(phases, 1, 12, 0);
  EXPECT_EQ(0, QRXMsg::writeKernelInfo(info));
  EXPECT_TRUE(te.dir.files().empty());
}

// Built on MsgTest, whose SetUp starts no instance. The initStatus calls then fail with -2, while
// status updates answer that no cancel was requested, so a caller does not take the absence for a
// cancel.
TEST_F(MsgTest, progressCallsWithoutInstanceAnswerNoCancelRequest) {
  ASSERT_EQ(0, QRXMsg::instanceExists());
  EXPECT_EQ(-2, QRXMsg::initStatus(file("p").c_str()));
  EXPECT_EQ(-2, QRXMsg::initStatus(QRXString("T"), QRXCallId(), 1));
  EXPECT_EQ(QRX_NO_CANCEL_REQUEST, QRXMsg::writeStatus(1, 2, 0.5, 3, 4.0, 5));
  EXPECT_EQ(QRX_NO_CANCEL_REQUEST, QRXMsg::updateStatusPhase(1, 2, 0.5));
  EXPECT_EQ(QRX_NO_CANCEL_REQUEST, QRXMsg::updateStatusIteration(2, 0.5));
  EXPECT_EQ(QRX_NO_CANCEL_REQUEST, QRXMsg::updateStatusProgress(0.5));
  EXPECT_EQ(QRX_NO_CANCEL_REQUEST, QRXMsg::incrementStatusIteration(1));
  EXPECT_EQ(QRX_NO_CANCEL_REQUEST, QRXMsg::incrementStatusProgress(0.1));
  EXPECT_EQ(QRX_NO_CANCEL_REQUEST, QRXMsg::updateStatusQuality(1, 2.0));
  EXPECT_EQ(QRX_NO_CANCEL_REQUEST, QRXMsg::updateStatusMessage(1, "a"));
  Status s = status();
  EXPECT_EQ(-1, s.phase);
  EXPECT_EQ(-1.0, s.progress);
  const int32_t phases[] = {10};
  EXPECT_EQ(-2, QRXMsg::writeKernelInfo(QRXKernelInfo(phases, 1, 12, 0)));
  EXPECT_EQ(-2, QRXMsg::writeCancelRequest());
  EXPECT_EQ(0, QRXMsg::taskIsRunning());
  EXPECT_TRUE(te.dir.files().empty());
}

// --- kernel information as XML -----------------------------------------------------

std::string kernelXml(const std::vector<int32_t>& phases, int32_t sub, int32_t limit) {
  QRXKernelInfo info(phases.data(), static_cast<int32_t>(phases.size()), sub, limit);
  // The text comes from new[] and belongs to the caller; unique_ptr<char[]> frees it with delete[]
  // after the copy.
  std::unique_ptr<char[]> text(QRXMsg::getInstance().kernelInfoAsXML(info));
  return std::string(text.get());
}

TEST_F(ProgressTest, kernelInfoAsXML) {
  // Without a catalog text the name uses the sequence, counted from 1, not the id: id 10 becomes
  // Phase 1. A limit of 0 means supported without a value, a positive one is written as the value,
  // and a negative one means not supported.
  EXPECT_EQ(
      "<KernelInfo><KernelPhaseList size=\"2\">"
      "<KernelPhase id=\"10\" sequence=\"1\">Phase 1</KernelPhase>"
      "<KernelPhase id=\"11\" sequence=\"2\">Phase 2</KernelPhase></KernelPhaseList>"
      "<SubPhaseType id=\"12\">Subphase</SubPhaseType><MaxExecTime supported=\"yes\"/>"
      "</KernelInfo>",
      kernelXml({10, 11}, 12, 0));
  EXPECT_EQ(
      "<KernelInfo><KernelPhaseList size=\"0\"></KernelPhaseList>"
      "<SubPhaseType id=\"12\">Subphase</SubPhaseType>"
      "<MaxExecTime supported=\"yes\" value=\"30\"/></KernelInfo>",
      kernelXml({}, 12, 30));
  EXPECT_NE(std::string::npos,
            kernelXml({10}, 12, -1).find("<MaxExecTime supported=\"no\"/></KernelInfo>"));
  // A catalog text is used where there is one.
  EXPECT_NE(std::string::npos,
            kernelXml({1003}, 12, 0).find(">Memory allocation error occurred.</KernelPhase>"));
}

TEST_F(ProgressTest, kernelInfoAsXMLHasNoFixedSizeLimit) {
  // Ten-digit ids overflowed an estimate of 61 bytes per phase.
  std::vector<int32_t> phases(200, 2000000000);
  const std::string xml = kernelXml(phases, -2000000000, 2147483647);
  // Every such element is longer than 61 characters: 63 at sequence 1, 67 at sequence 200.
  EXPECT_NE(std::string::npos,
            xml.find("<KernelPhase id=\"2000000000\" sequence=\"200\">Phase 200</KernelPhase>"));
  EXPECT_NE(std::string::npos,
            xml.find("<SubPhaseType id=\"-2000000000\">Subphase</SubPhaseType>"
                     "<MaxExecTime supported=\"yes\" value=\"2147483647\"/></KernelInfo>"));
}

}  // namespace
