// Named output files replaced whole or not at all.
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <iterator>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "QRXAtomicFile.h"

namespace {

// Each test works in a new folder of its own, so entries() can count exactly and a temporary file
// left there shows up as one entry too many.
class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char dir[] = "/tmp/qrxatomicXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    mvDir = dir;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(mvDir, ignored);
  }
  std::string path(const char* name) const { return mvDir + "/" + name; }
  // A file that cannot be opened gives an empty string, just like an empty file.
  static std::string text(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  int entries() const {
    return static_cast<int>(std::distance(std::filesystem::directory_iterator(mvDir),
                                          std::filesystem::directory_iterator()));
  }
  std::string mvDir;
};

TEST_F(AtomicFileTest, withoutCommitTheOldFileStaysAndNothingIsLeft) {
  std::ofstream(path("out")) << "old";
  {
    // The inner block ends the object's life before the checks, because dropping the uncommitted
    // text is the destructor's work.
    QRXAtomicFile out(path("out").c_str());
    ASSERT_TRUE(out.isOpen());
    out.stream() << "half a document";
  }
  EXPECT_EQ("old", text(path("out")));
  EXPECT_EQ(1, entries());
}

TEST_F(AtomicFileTest, commitReplacesTheFileAndKeepsItsPermissions) {
  std::ofstream(path("out")) << "old";
  // 0604 is neither the 0600 usual for private temporary files nor the 0644 of the common umask
  // 022, so finding it afterwards points to the old file's mode.
  ASSERT_EQ(0, chmod(path("out").c_str(), 0604));
  QRXAtomicFile out(path("out").c_str());
  out.stream() << "new";
  EXPECT_EQ("old", text(path("out"))) << "nothing is replaced before the commit";
  ASSERT_TRUE(out.commit());
  EXPECT_EQ("new", text(path("out")));
  struct stat st;
  ASSERT_EQ(0, stat(path("out").c_str(), &st));
  EXPECT_EQ(0604u, st.st_mode & 07777);
  EXPECT_EQ(1, entries());
}

TEST_F(AtomicFileTest, aWriterByNameMayReplaceTheTemporaryFile) {
  std::ofstream(path("out")) << "old";
  {
    QRXAtomicFile out(path("out").c_str(), QRXAtomicFile::kByName);
    ASSERT_TRUE(out.isOpen());
    // The inner object treats the outer one's temporary path as its own target and puts a
    // different file under that name. The outer commit must therefore go by the name; a handle
    // opened earlier would still refer to the replaced file. The inner commit has to come first.
    QRXAtomicFile inner(out.temporaryPath());
    inner.stream() << "new";
    ASSERT_TRUE(inner.commit());
    EXPECT_EQ("old", text(path("out")));
    ASSERT_TRUE(out.commit());
  }
  EXPECT_EQ("new", text(path("out")));
  EXPECT_EQ(1, entries());
}

TEST_F(AtomicFileTest, aNewFileGetsTheUmasksBits) {
  // The umask belongs to the whole process, so it is put back after the block. Both the opening
  // and the commit run under 027, and 0666 without the bits of 027 is 0640.
  const mode_t mask = umask(027);
  {
    QRXAtomicFile out(path("new").c_str());
    out.stream() << "x";
    ASSERT_TRUE(out.commit());
  }
  umask(mask);
  struct stat st;
  ASSERT_EQ(0, stat(path("new").c_str(), &st));
  EXPECT_EQ(0640u, st.st_mode & 07777);
}

TEST_F(AtomicFileTest, aLinkIsFollowedAndStaysALink) {
  std::ofstream(path("target")) << "old";
  ASSERT_EQ(0, symlink(path("target").c_str(), path("link").c_str()));
  QRXAtomicFile out(path("link").c_str());
  out.stream() << "new";
  ASSERT_TRUE(out.commit());
  // Replacing the link itself would leave "old" in the target and turn the link into a plain file;
  // the two checks cover both sides.
  EXPECT_EQ("new", text(path("target")));
  EXPECT_TRUE(std::filesystem::is_symlink(path("link")));
}

TEST_F(AtomicFileTest, folderOrMissingFolderIsRefused) {
  std::filesystem::create_directory(path("sub"));
  for (const std::string& p : {path("sub"), path("nowhere/out"), std::string()}) {
    SCOPED_TRACE(p);
    QRXAtomicFile out(p.c_str());
    EXPECT_FALSE(out.isOpen());
    EXPECT_FALSE(out.commit());
  }
  EXPECT_TRUE(std::filesystem::is_directory(path("sub")));
  EXPECT_EQ(1, entries());
}

// In a child process that asked for it, a termination request removes the
// temporary files in progress, by stream and by name, and nothing else:
// more files were committed or dropped before than there are slots, so a
// slot that is not given back would leave the last ones uncovered.
TEST_F(AtomicFileTest, aTerminationRequestRemovesTheFilesInProgress) {
  std::ofstream(path("kept")) << "old";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child leaves only through _exit or the signal, so it never reaches TearDown, which would
  // delete the folder under the parent. Codes 3 to 6 name the step that failed.
  if (child == 0) {
    if (QRXAtomicFile::removeTemporariesOnSignal() != 0) _exit(3);
    for (int i = 0; i < 20; ++i) {
      QRXAtomicFile done((mvDir + "/done" + std::to_string(i)).c_str());
      done.stream() << i;
      if (!done.commit()) _exit(4);
      QRXAtomicFile dropped((mvDir + "/dropped").c_str());
    }
    QRXAtomicFile byStream((mvDir + "/kept").c_str());
    byStream.stream() << "half";
    // Pushes the text out of the stream's buffer, so a partly written file is there when the
    // signal comes.
    byStream.stream().flush();
    QRXAtomicFile byName((mvDir + "/new").c_str(), QRXAtomicFile::kByName);
    if (!byStream.isOpen() || !byName.isOpen()) _exit(5);
    // The signal must end the process, so the destructors of byStream and byName don't run and the
    // removal has to come from the signal handling. Exit code 6 means that raise returned.
    std::raise(SIGTERM);
    _exit(6);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
  EXPECT_EQ(SIGTERM, WTERMSIG(status));
  EXPECT_EQ("old", text(path("kept")));
  EXPECT_EQ("19", text(path("done19")));
  EXPECT_EQ(21, entries()) << "kept and done0 .. done19";
}

}  // namespace
