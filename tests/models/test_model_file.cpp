#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "QRXModelFile.h"
#include "test_trace_env.h"

namespace {

// An SQL caller's file opened for writing where every user may make names:
// another user's file is refused before anything of it changes (its owner
// given for the message), the caller's own is emptied and written.
TEST(ModelFile, anotherUsersFileWhereEveryoneWritesIsNeitherOpenedNorEmptied) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to another user needs root";
  TraceEnvironment te;
  const std::string dir = te.file("shared/");
  ASSERT_EQ(0, ::mkdir(dir.c_str(), 0700));
  ASSERT_EQ(0, ::chmod(dir.c_str(), 01777));
  te.env.set("QRX_MX_FILE_DIR", dir);
  writeFile(dir + "theirs.pmml", "theirs\n");
  ASSERT_EQ(0, ::chown((dir + "theirs.pmml").c_str(), 4242, 4242));
  writeFile(dir + "ours.pmml", "ours\n");
  for (const int forWriting : {1, 0}) {
    SCOPED_TRACE(forWriting);
    int64_t owner = 7;
    EXPECT_EQ(-1, qrxOpenModelFile(QRXString("theirs.pmml"), QRX_CALL_UDF, forWriting, &owner));
    EXPECT_EQ(4242, owner);
    EXPECT_EQ("theirs\n", readFile(dir + "theirs.pmml"));
    // A tool acts with its user's rights: the file is its user's to open.
    const int tool = qrxOpenModelFile(QRXString((dir + "theirs.pmml").c_str()), QRX_CALL_PROGRAM, 0, &owner);
    EXPECT_GE(tool, 0);
    EXPECT_EQ(-1, owner);
    if (tool >= 0) ::close(tool);
  }
  int64_t owner = 7;
  const int fd = qrxOpenModelFile(QRXString("ours.pmml"), QRX_CALL_UDF, 1, &owner);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(-1, owner);
  EXPECT_EQ(3, ::write(fd, "new", 3));
  ::close(fd);
  EXPECT_EQ("new", readFile(dir + "ours.pmml"));
  if (::getpwuid(4242) == nullptr) {
    EXPECT_EQ("4242", qrxUserName(4242));
  }
  EXPECT_EQ("root", qrxUserName(0));
}

}  // namespace
