/*
 * Checks path handling, temporary files, fixed-length records, line positions and the error
 * record, using real files and string streams. Most file cases share a fixture that makes a
 * private directory and points TMPDIR at it, so paths the tests build and temporary files made by
 * the code under test land in one place. Calls made to fail are followed at once by reads of the
 * error number and its texts, because the next recorded error replaces them.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "QRXUFile.h"
#include "test_child_process.h"
#include "test_new_text.h"
#include "test_trace_env.h"

namespace {

// Building a std::string from a null pointer is undefined, so pointers that may be null pass
// through here before being compared or printed.
std::string orNull(const char* text) { return text != nullptr ? text : "<null>"; }

class UFileTest : public ::testing::Test {
 protected:
  // The directory was made under the outer TMPDIR before this runs. From here on, a further
  // TempDir made in a test body nests inside it.
  void SetUp() override { env.set("TMPDIR", dir.path()); }
  std::string file(const std::string& name) const { return dir.path() + name; }

  // Declared before env, hence destroyed after it: TMPDIR has its old value back before the
  // directory goes.
  TempDir dir;
  ScopedEnv env;
};

// --- paths ---------------------------------------------------------------

TEST(UFilePaths, concatPathFileNameAddsOneSeparator) {
  // A trailing backslash counts as a separator, but the one added is a slash, so "c:\tmp" gives
  // "c:\tmp/x". An empty or null directory yields the bare name, and a null name acts as an empty
  // one.
  struct Case {
    const char* dir;
    const char* name;
    const char* expected;
  } cases[] = {
      {"c:/tmp", "x", "c:/tmp/x"},   {"c:/tmp/", "x", "c:/tmp/x"}, {"c:\\tmp\\", "x", "c:\\tmp\\x"},
      {"c:\\tmp", "x", "c:\\tmp/x"}, {"", "x", "x"},               {nullptr, "x", "x"},
      {"d", nullptr, "d/"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, take(QRXUFile::concatPathFileName(c.dir, c.name))) << orNull(c.dir);
  char target[32];
  // Compares pointers, not texts: given a buffer, the function must return that same buffer.
  EXPECT_EQ(target, QRXUFile::concatPathFileName("a", "b", target));
  EXPECT_STREQ("a/b", target);
}

TEST(UFilePaths, basenameAndDirname) {
  // base is the index where the last component starts. A trailing separator does not begin a new
  // component, so "a/b/" answers 2 and "a", just like "a/b". A path without a directory part gives
  // ".".
  struct Case {
    const char* path;
    int32_t base;
    const char* dir;
  } cases[] = {
      {"a/b/c", 4, "a/b"}, {"a\\b\\c", 4, "a\\b"}, {"abc", 0, "."}, {"c:\\x", 3, "c:"},
      {"/x", 1, "/"},      {"a/b", 2, "a"},       {"a/b/", 2, "a"}, {"/", 0, "."},
      {"", 0, "."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.base, QRXUFile::basenameIndex(c.path)) << c.path;
    // dirname takes a writable char pointer and the cases are string literals, so it works on a
    // copy.
    std::string buffer = c.path;
    EXPECT_STREQ(c.dir, QRXUFile::dirname(&buffer[0])) << c.path;
  }
  EXPECT_EQ(nullptr, QRXUFile::dirname(nullptr));
}

TEST(UFilePaths, taskFileNames) {
  EXPECT_EQ("data.I3", take(QRXUFile::makeTaskFileName("data", 3)));
  // For a quoted name the suffix belongs inside the closing quote.
  EXPECT_EQ("//'USER.DATA.I12'", take(QRXUFile::makeTaskFileName("//'USER.DATA'", 12)));
  char target[32];
  // The smallest 32-bit value, written as a subtraction because 2147483648 does not fit an int
  // before the minus applies.
  QRXUFile::makeTaskFileName("x", -2147483647 - 1, target);
  EXPECT_STREQ("x.I-2147483648", target);
}

TEST_F(UFileTest, temporaryDirectoryEndsWithASeparator) {
  env.set("TMPDIR", "/some/dir");
  EXPECT_STREQ("/some/dir/", QRXUFile::getTempDirectory().c_str());
  env.set("TMPDIR", "/some/dir/");
  EXPECT_STREQ("/some/dir/", QRXUFile::getTempDirectory().c_str());
  // SetUp already saved the outer TMPDIR, and ScopedEnv keeps only the first value it saw, so
  // these changes do not disturb what is restored.
  env.unset("TMPDIR");
  EXPECT_STREQ("/tmp/", QRXUFile::getTempDirectory().c_str());
}

TEST_F(UFileTest, temporaryFilesAreNewPrivateAndLeaveRoomForSuffixes) {
  char* first = QRXUFile::newTempFileName("qrxT");
  char* second = QRXUFile::newTempFileName("qrxT");
  ASSERT_NE(nullptr, first);
  ASSERT_NE(nullptr, second);
  EXPECT_STRNE(first, second);
  EXPECT_EQ(0, std::strncmp(first, file("qrxT").c_str(), file("qrxT").size())) << first;
  struct stat st;
  // lstat does not follow links, so a symbolic link in place of the file would fail the
  // regular-file check.
  ASSERT_EQ(0, ::lstat(first, &st));
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(0600u, st.st_mode & 0777u);
  // Appends in place, so the returned array needs at least 15 bytes beyond the name and its
  // terminator.
  std::strcat(first, ".suffix12345678");  // 15 more characters
  delete[] first;
  delete[] second;

  TempDir other;
  const std::string inOther = take(QRXUFile::newTempDirFileName(other.path().c_str(), "w"));
  EXPECT_EQ(other.path() + "w", inOther.substr(0, other.path().size() + 1));
  EXPECT_TRUE(fileExists(inOther));
}

TEST_F(UFileTest, temporaryFileInAMissingDirectoryRecords2202) {
  EXPECT_EQ(nullptr, QRXUFile::newTempDirFileName(file("missing").c_str(), "x"));
  EXPECT_EQ(2202, QRXUError::errorId());
  EXPECT_STREQ("2", QRXUError::errorArg1());  // ENOENT
  EXPECT_NE(nullptr, QRXUError::errorArg2());
  EXPECT_EQ(nullptr, QRXUError::errorArg3());
}

TEST_F(UFileTest, existenceAndWritabilityAnswerTheTruthAndCreateNothing) {
  writeFile(file("plain"), "x");
  ASSERT_EQ(0, ::mkdir(file("sub").c_str(), 0700));
  // A file that does not exist counts as writable when its parent is a directory that can take it:
  // "new" gives 1, while "missing/new" has no parent and "plain/new" has a regular file as parent.
  struct Case {
    std::string path;
    int exists, isDir, writableFile, writableDir;
  } cases[] = {
      {file("plain"), 1, 0, 1, 0},
      {file("sub"), 1, 1, 0, 1},
      {file("new"), 0, 0, 1, 0},
      {file("missing/new"), 0, 0, 0, 0},
      {file("plain/new"), 0, 0, 0, 0},
      {file("sub/"), 1, 1, 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.exists, QRXUFile::exists(c.path.c_str())) << c.path;
    EXPECT_EQ(c.isDir, QRXUFile::isDirectory(c.path.c_str())) << c.path;
    EXPECT_EQ(c.writableFile, QRXUFile::isWritableFile(c.path.c_str())) << c.path;
    EXPECT_EQ(c.writableDir, QRXUFile::isWritableDir(c.path.c_str())) << c.path;
  }
  // "new" was reported writable above; a probe that opened it for writing would have left it
  // behind.
  EXPECT_FALSE(fileExists(file("new")));
  ::rmdir(file("sub").c_str());
}

// mkdtemp makes its directory with mode 0700, so it is opened to 0755 to let a child that has
// given up root reach the files inside.
TEST_F(UFileTest, writabilityFollowsPermissions) {
  writeFile(file("readonly"), "x");
  ::chmod(file("readonly").c_str(), 0444);
  ASSERT_EQ(0, ::mkdir(file("closed").c_str(), 0555));
  ::chmod(dir.path().c_str(), 0755);
  // Permissions do not bind the superuser: the checks run as nobody then.
  const int status = runInChild([&] {
    // The group goes first, since setgid is no longer permitted once the user has changed. Status
    // 99 lies outside the bit sums 0 to 15 below.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 99;
    // Each check owns one bit, so the exit status names the wrong answers: 5 is 1 + 4, the
    // read-only file and the new file in the closed directory.
    return (QRXUFile::isWritableFile(file("readonly").c_str()) == 0 ? 0 : 1) |
           (QRXUFile::isWritableDir(file("closed").c_str()) == 0 ? 0 : 2) |
           (QRXUFile::isWritableFile(file("closed/new").c_str()) == 0 ? 0 : 4) |
           (QRXUFile::exists(file("readonly").c_str()) == 1 ? 0 : 8);
  });
  EXPECT_TRUE(exitedWith(status, 0)) << WEXITSTATUS(status);
  ::rmdir(file("closed").c_str());
}

TEST_F(UFileTest, fileSize) {
  writeFile(file("hundred"), std::string(100, 'x'));
  EXPECT_EQ(100, QRXUFile::getFileSize(file("hundred").c_str()));
  EXPECT_EQ(-2, QRXUFile::getFileSize(file("missing").c_str()));
}

// --- fixed-length records ---------------------------------------------------

TEST_F(UFileTest, recordCountLeavesTheFileAtItsStart) {
  writeFile(file("data"), std::string(100, 'r'));
  std::FILE* f = QRXUFile::fopenFixRec(file("data").c_str(), "rb", 30, 0);
  ASSERT_NE(nullptr, f);
  // Moves the position off zero, so the later check shows that counting goes back to the start.
  // 100 bytes hold 3 records of 30; the 10 left over are not counted.
  std::fgetc(f);
  EXPECT_EQ(3u, QRXUFile::countRecordsFixRec(f, 30));
  EXPECT_EQ(0, QRXUFile::ftellFixRec(f));
  EXPECT_EQ(QRXUFile::cvBadCount, QRXUFile::countRecordsFixRec(f, 0));
  EXPECT_EQ(0, QRXUFile::fcloseFixRec(f));
}

TEST_F(UFileTest, recordsAreWrittenReadAndPositionedBeyond4GiB) {
  std::FILE* f = QRXUFile::fopenFixRec(file("data").c_str(), "w+b", 4, 3);
  ASSERT_NE(nullptr, f);
  const char records[] = "aaaabbbbcccc";
  EXPECT_EQ(3u, QRXUFile::fwriteFixRecN(records, 4, 3, f));
  EXPECT_EQ(0, QRXUFile::fflushFixRec(f));
  // Positions by record number from zero: record 2 of length 4 starts at byte 8, "cccc".
  EXPECT_EQ(0, QRXUFile::fseekFixRec(f, 4, 2, SEEK_SET));
  char record[5] = {};
  EXPECT_EQ(1u, QRXUFile::freadFixRecN(record, 4, 1, f));
  EXPECT_STREQ("cccc", record);
  EXPECT_EQ(0, QRXUFile::rewindFixRec(f));
  EXPECT_EQ(1u, QRXUFile::freadFixRecN(record, 4, 1, f));
  EXPECT_STREQ("aaaa", record);
  // Above 2^32: cut to 32 bits it would come back as 705032704. This offset is in bytes, and
  // seeking past the end without writing leaves the file at 12 bytes.
  const int64_t far = INT64_C(5000000000);
  EXPECT_EQ(0, QRXUFile::tfseekfixrec(f, far, SEEK_SET, 4));
  EXPECT_EQ(far, QRXUFile::ftellFixRec(f));
  EXPECT_EQ(0, QRXUFile::closeFileFixRec(f));
}

TEST_F(UFileTest, shortReadRecordsTheAmountsInKilobytes) {
  writeFile(file("data"), std::string(2048, 'r'));
  std::FILE* f = QRXUFile::fopenFixRec(file("data").c_str(), "rb", 1024, 4);
  ASSERT_NE(nullptr, f);
  static char buffer[4096];
  // Asks for 4 records of 1024 bytes from a file holding 2. The error texts give the amount read,
  // then the amount requested, in units of 1024 bytes, right-aligned to 8 characters.
  EXPECT_EQ(2u, QRXUFile::freadFixRecN(buffer, 1024, 4, f));
  EXPECT_EQ(2200, QRXUError::errorId());
  EXPECT_STREQ("       2", QRXUError::errorArg1());
  EXPECT_STREQ("       4", QRXUError::errorArg2());
  EXPECT_EQ(nullptr, QRXUError::errorArg3());
  QRXUFile::fcloseFixRec(f);
}

TEST_F(UFileTest, openFailureRecords2191WithPathAndErrorNumber) {
  const std::string path = file("missing");
  EXPECT_EQ(nullptr, QRXUFile::fopenFixRec(path.c_str(), "rb", 10, 0));
  EXPECT_EQ(2191, QRXUError::errorId());
  // The path comes first here and the error number second, whereas error 2202 has the number
  // first.
  EXPECT_EQ(path, orNull(QRXUError::errorArg1()));
  EXPECT_STREQ("2", QRXUError::errorArg2());
  EXPECT_NE(nullptr, QRXUError::errorArg3());
}

TEST(UError, keepsTheLastErrorWithItsTexts) {
  // error hands back its first argument. A null text keeps its place, so "c" remains the third.
  EXPECT_EQ(-2, QRXUError::error(-2, 4711, "a", nullptr, "c", nullptr));
  EXPECT_EQ(4711, QRXUError::errorId());
  EXPECT_STREQ("a", QRXUError::errorArg1());
  EXPECT_EQ(nullptr, QRXUError::errorArg2());
  EXPECT_STREQ("c", QRXUError::errorArg3());
  EXPECT_EQ(nullptr, QRXUError::errorArg4());
  // A call with fewer texts must clear the earlier ones, or "a" would still be reported.
  EXPECT_EQ(1, QRXUError::error(1, 2203));
  EXPECT_EQ(nullptr, QRXUError::errorArg1());
}

// --- lines -------------------------------------------------------------------

TEST_F(UFileTest, scanLinesOfAFile) {
  writeFile(file("lines"), "abc\nfive5\nlonger line\nend");
  std::FILE* f = std::fopen(file("lines").c_str(), "rb");
  ASSERT_NE(nullptr, f);
  char buffer[6];
  // The buffer holds 5 characters and a terminator. "longer line" needs three calls: -1 marks a
  // piece whose line goes on, and the last piece returns its own length. "five5" fills the limit
  // exactly yet is complete, with its newline consumed. The last line needs no newline.
  struct Case {
    int32_t count;
    const char* text;
  } cases[] = {{3, "abc"}, {5, "five5"}, {-1, "longe"}, {-1, "r lin"}, {1, "e"}, {3, "end"},
               {0, ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.count, QRXUFile::fscanLine(f, buffer, 5)) << c.text;
    EXPECT_STREQ(c.text, buffer);
  }
  std::fclose(f);
}

TEST_F(UFileTest, linePositionsOfAFile) {
  writeFile(file("lines"), "l0\nl1\nl2\n");
  std::FILE* f = std::fopen(file("lines").c_str(), "r+b");
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(1, QRXUFile::fseekLine(f, -1));
  EXPECT_EQ(-2, QRXUFile::fseekLine(f, 4));
  EXPECT_EQ(0, QRXUFile::fseekLine(f, 2));
  // Must leave the position where it was: the offset check, 2 lines of 3 bytes, and the write
  // after it depend on that.
  EXPECT_EQ(2, QRXUFile::ftellLine(f));
  EXPECT_EQ(6, QRXUFile::ftellFixRec(f));
  std::fputs("L2\n", f);
  EXPECT_EQ(0, QRXUFile::fseekLine(f, 0));
  EXPECT_EQ(0, QRXUFile::ftellLine(f));
  std::fclose(f);
  EXPECT_EQ("l0\nl1\nL2\n", readFile(file("lines")));
}

TEST(UFileStreams, linePositionsOfStreams) {
  std::istringstream in("a\nbb\nccc\n");
  EXPECT_EQ(1, QRXUFile::seekgLine(in, -3));
  EXPECT_EQ(0, QRXUFile::seekgLine(in, 2));
  EXPECT_EQ(2, QRXUFile::tellgLine(in));
  // Reading 'c' shows that tellgLine kept the position.
  EXPECT_EQ('c', in.get());
  EXPECT_EQ(-2, QRXUFile::seekgLine(in, 4));
  // Must succeed although the seek before it ran out of lines.
  EXPECT_EQ(0, QRXUFile::seekgLine(in, 0));
  EXPECT_EQ('a', in.get());

  std::stringstream io("a\nbb\nccc\n");
  EXPECT_EQ(0, QRXUFile::seekpLine(io, 1));
  EXPECT_EQ(1, QRXUFile::tellpLine(io));
  io << "BB";
  EXPECT_EQ("a\nBB\nccc\n", io.str());
}

TEST(UFileStreams, newTextsOfLinesAndOfTheRest) {
  std::istringstream in("a\nb\nc");
  EXPECT_EQ("a\nb\n", take(QRXUFile::getnewLines(in, 2)));
  // Two lines are requested but one is left; it comes back without an added newline.
  EXPECT_EQ("c", take(QRXUFile::getnewLines(in, 2)));
  std::istringstream rest("first\n" + std::string(10000, 'z'));
  std::string line;
  std::getline(rest, line);
  EXPECT_EQ(std::string(10000, 'z'), take(QRXUFile::getnewUntilEOF(rest)));
}

}  // namespace
