#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "QRXUdfEntry.h"
#include "apply_test_support.h"

namespace {

using ImportExport = ApplyTest;

// A copy of an entry's row whose value result has the given room.
struct Roomed {
  Roomed(const char* symbol, uint32_t room) : row(dallEntry(symbol)) {
    result = row.results[0];
    result.length = room;
    row.results = &result;
  }
  QRXUdfEntry row;
  QRXUdfParam result;
};

std::string importModel(const std::string& pmml, const char* symbol = "udf_impRegressModelF") {
  QRXUdfCall call(dallEntry(symbol));
  call.setText(0, pmml.data(), pmml.size());
  call.call();
  EXPECT_EQ(call.sqlStateClass(), QRXSqlStateClass::SUCCESS) << call.message();
  return call.isNull(0) ? std::string() : call.text(0);
}

// An imported model scores, exports its PMML and imports again to a model
// that scores the same.
TEST_F(ImportExport, importExportReimportScoresAlike) {
  const std::string stored = importModel(linearPmml());
  ASSERT_FALSE(stored.empty());
  QRXUdfCall exp(dallEntry("udf_expRegressModelF"));
  exp.setText(0, stored.data(), stored.size());
  exp.call();
  ASSERT_FALSE(exp.isNull(0)) << exp.message();
  const std::string pmml = exp.text(0);
  EXPECT_NE(pmml.find("RegressionModel"), std::string::npos);
  EXPECT_NE(pmml.back(), '\0');
  const std::string again = importModel(pmml);
  for (const std::string& model : {stored, again}) {
    QRXUdfCall apply(dallEntry("udf_applyRegressMdlU"));
    const std::string rec = record(5);
    row(apply, &model, &rec);
    EXPECT_DOUBLE_EQ(11, predVal(apply));
    apply.finishScalar();
  }
}

// A value result takes a model of exactly its room; one byte less gives
// 8919 with the two lengths. The export's length is the PMML's.
TEST_F(ImportExport, valueResultsNeedTheirRoom) {
  const std::string pmml = linearPmml();
  const std::string stored = importModel(pmml);
  const uint32_t l = static_cast<uint32_t>(stored.size());
  for (uint32_t room : {l, l - 1}) {
    Roomed r("udf_impRegressModelF", room);
    QRXUdfCall call(r.row);
    call.setText(0, pmml.data(), pmml.size());
    call.call();
    if (room == l) {
      // The stored header holds the import time: only the size is the same.
      ASSERT_FALSE(call.isNull(0)) << call.message();
      EXPECT_EQ(l, call.text(0).size());
    } else {
      EXPECT_TRUE(call.isNull(0));
      EXPECT_EQ("E 8919: The result needs " + std::to_string(l) + " bytes; it has room for " +
                    std::to_string(l - 1) + ".",
                std::string(call.message()));
    }
  }
  QRXUdfCall exp(dallEntry("udf_expRegressModelF"));
  exp.setText(0, stored.data(), stored.size());
  exp.call();
  const uint32_t p = static_cast<uint32_t>(exp.text(0).size());
  for (uint32_t room : {p, p - 1}) {
    Roomed r("udf_expRegressModelF", room);
    QRXUdfCall call(r.row);
    call.setText(0, stored.data(), stored.size());
    call.call();
    EXPECT_EQ(room == p, !call.isNull(0)) << call.message();
    if (room == p) {
      uint32_t length = 0;
      std::memcpy(&length, call.resultArea(0), sizeof length);
      EXPECT_EQ(p, length);
    } else {
      EXPECT_EQ(0, std::strncmp(call.message(), "E 8919", 6)) << call.message();
    }
  }
}

TEST_F(ImportExport, importChecksTheMiningFunction) {
  QRXUdfCall call(dallEntry("udf_impClassifModelF"));
  const std::string pmml = linearPmml();
  call.setText(0, pmml.data(), pmml.size());
  call.call();
  EXPECT_TRUE(call.isNull(0));
  EXPECT_EQ(0, std::strncmp(call.message(), "E 8902", 6)) << call.message();
  call.setNull(0);
  call.call();
  EXPECT_TRUE(call.isNull(0));
  EXPECT_STREQ("00000", call.sqlState());
}

// Files are read only below the import directory: a file there imports; a
// path outside, a ".." path and a symbolic link out of it are refused.
TEST_F(ImportExport, fileImportStaysInTheImportDirectory) {
  const std::string imports = te.file("imports/");
  const std::string outside = te.file("outside/");
  ASSERT_EQ(0, ::mkdir(imports.c_str(), 0700));
  ASSERT_EQ(0, ::mkdir(outside.c_str(), 0700));
  te.env.set("QRX_MX_FILE_DIR", imports);
  writeFile(imports + "lin.pmml", linearPmml());
  writeFile(outside + "lin.pmml", linearPmml());
  ASSERT_EQ(0, ::symlink((outside + "lin.pmml").c_str(), (imports + "link.pmml").c_str()));
  const std::string up = "../outside/lin.pmml";

  QRXUdfCall call(dallEntry("udf_impRegressFileF"));
  call.setText(0, "lin.pmml", 8);
  call.call();
  EXPECT_FALSE(call.isNull(0)) << call.message();

  for (const std::string& name : {outside + "lin.pmml", up, std::string("link.pmml")}) {
    call.setText(0, name.data(), name.size());
    call.call();
    EXPECT_TRUE(call.isNull(0)) << name;
    EXPECT_EQ(0, std::strncmp(call.message(), "E 8906", 6)) << name << ": " << call.message();
  }
  for (const std::string& f : {imports + "lin.pmml", imports + "link.pmml", outside + "lin.pmml"})
    ::unlink(f.c_str());
  ::rmdir(imports.c_str());
  ::rmdir(outside.c_str());
}

// A FIFO (which would block an open until a writer comes) and a directory
// are refused at once as files that cannot be read.
TEST_F(ImportExport, onlyRegularFilesAreOpenedAndNeverWaitedFor) {
  const std::string imports = te.file("special/");
  ASSERT_EQ(0, ::mkdir(imports.c_str(), 0700));
  ASSERT_EQ(0, ::mkdir((imports + "dir").c_str(), 0700));
  ASSERT_EQ(0, ::mkfifo((imports + "fifo").c_str(), 0600));
  te.env.set("QRX_MX_FILE_DIR", imports);
  for (const char* symbol : {"udf_impClassifFileF", "udf_impClassifFile"}) {
    for (const std::string name : {"fifo", "dir"}) {
      QRXUdfCall call(dallEntry(symbol));
      call.setText(0, name.data(), name.size());
      call.call();
      EXPECT_TRUE(call.isNull(0)) << symbol << " " << name;
      EXPECT_EQ(0, std::strncmp(call.message(), "E 8906", 6)) << name << ": " << call.message();
    }
  }
  ::unlink((imports + "fifo").c_str());
  ::rmdir((imports + "dir").c_str());
  ::rmdir(imports.c_str());
}

// Where every user may make names (the /tmp that is the import directory
// without QRX_MX_FILE_DIR and TMPDIR, or any directory of mode 1777 or 0777
// on the way), a file that another user owns may have been put there for
// the caller: it is refused with 1818, which names QRX_MX_FILE_DIR, the
// file and its owner (in this order, so that the SQL message area holds
// them). The caller's files import there, and so does another
// user's file where only trusted users make names.
TEST_F(ImportExport, anotherUsersFileWhereEveryoneWritesIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to another user needs root";
  const std::string base = te.file("imports/");
  ASSERT_EQ(0, ::mkdir(base.c_str(), 0755));
  for (const char* sub : {"sticky", "open", "private", "private/open", "private/theirs"})
    ASSERT_EQ(0, ::mkdir((base + sub).c_str(), 0700));
  ASSERT_EQ(0, ::chmod((base + "sticky").c_str(), 01777));
  ASSERT_EQ(0, ::chmod((base + "open").c_str(), 0777));
  ASSERT_EQ(0, ::chmod((base + "private/open").c_str(), 0777));
  ASSERT_EQ(0, ::chown((base + "private/theirs").c_str(), 4242, 4242));
  // The import directory without settings: /tmp itself.
  char planted[] = "/tmp/qrxXXXXXX";
  const int fd = ::mkstemp(planted);
  ASSERT_GE(fd, 0);
  ::close(fd);
  writeFile(planted, linearPmml());
  const struct {
    const char* dir;   // QRX_MX_FILE_DIR; null: neither it nor TMPDIR
    std::string file;  // as the caller names it
    uid_t owner;
    bool refused;
  } cases[] = {
      {"sticky", "lin.pmml", 4242, true},
      {"sticky", "lin.pmml", 0, false},
      {"open", "lin.pmml", 4242, true},
      {"private", "open/lin.pmml", 4242, true},
      {"private", "theirs/lin.pmml", 4242, false},
      {"private", "lin.pmml", 4242, false},
      {nullptr, std::string(planted).substr(5), 4242, true},
      {nullptr, planted, 4242, true},
      {nullptr, std::string(planted).substr(5), 0, false},
  };
  for (const auto& c : cases) {
    const std::string dir = c.dir == nullptr ? std::string("/tmp/") : base + c.dir + "/";
    const std::string path = c.dir == nullptr && c.file[0] == '/' ? c.file : dir + c.file;
    SCOPED_TRACE(path + " of user " + std::to_string(c.owner));
    if (c.dir == nullptr) {
      te.env.unset("QRX_MX_FILE_DIR");
      te.env.unset("TMPDIR");
    } else {
      te.env.set("QRX_MX_FILE_DIR", dir);
      writeFile(path, linearPmml());
    }
    ASSERT_EQ(0, ::chown(path.c_str(), c.owner, c.owner));
    for (const char* symbol : {"udf_impRegressFileF", "udf_impRegressFile"}) {
      QRXUdfCall call(dallEntry(symbol));
      call.setText(0, c.file.data(), c.file.size());
      call.call();
      EXPECT_EQ(call.isNull(0), c.refused) << symbol << ": " << call.message();
      if (!c.refused) continue;
      const std::string message = call.message();
      EXPECT_EQ(0, message.compare(0, 7, "E 1818:")) << symbol << ": " << message;
      for (const std::string& part : {c.file, std::string("4242"), std::string("QRX_MX_FILE_DIR")})
        EXPECT_NE(message.find(part), std::string::npos) << part << " in " << message;
    }
    if (c.dir != nullptr) ::unlink(path.c_str());
  }
  ::unlink(planted);
  for (const char* sub : {"private/open", "private/theirs", "private", "open", "sticky", ""})
    ::rmdir((base + sub).c_str());
}

// A caller that is not root, where every user may write: its own files and
// root's import, another user's are refused.
TEST_F(ImportExport, rootsAndTheCallersOwnFilesImportWhereEveryoneWrites) {
  if (::geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
  const std::string sticky = te.file("sticky/");
  ASSERT_EQ(0, ::chmod(te.dir.path().c_str(), 0711));
  ASSERT_EQ(0, ::mkdir(sticky.c_str(), 0700));
  ASSERT_EQ(0, ::chmod(sticky.c_str(), 01777));
  const struct {
    const char* file;
    uid_t owner;
    bool refused;
  } cases[] = {{"root.pmml", 0, false}, {"caller.pmml", 4343, false}, {"other.pmml", 4242, true}};
  for (const auto& c : cases) {
    writeFile(sticky + c.file, linearPmml());
    ASSERT_EQ(0, ::chown((sticky + c.file).c_str(), c.owner, c.owner));
  }
  te.env.set("QRX_MX_FILE_DIR", sticky);
  te.env.set("QRX_MX_ERRORFILE", "NONE");
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setegid(4343) != 0 || ::seteuid(4343) != 0) ::_exit(100);
    int failed = 0;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
      QRXUdfCall call(dallEntry("udf_impRegressFileF"));
      call.setText(0, cases[i].file, std::strlen(cases[i].file));
      call.call();
      const bool refused = call.isNull(0) && std::strncmp(call.message(), "E 1818:", 7) == 0;
      if (refused != cases[i].refused || (!refused && call.isNull(0))) failed |= 1 << i;
    }
    ::_exit(failed);
  }
  int status = 0;
  ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  // Bit i: case i came out otherwise; 100: the child could not change user.
  EXPECT_EQ(0, WEXITSTATUS(status));
  for (const auto& c : cases) ::unlink((sticky + c.file).c_str());
  ::rmdir(sticky.c_str());
}

std::string impV6Fixture(const char* name) {
  return readFile(std::string(QRX_TEST_DATA_DIR) + "/v6/" + name);
}

// Files whose names begin with "QRX": what a conversion leaves behind.
size_t impTempFiles(const TraceEnvironment& env) {
  size_t n = 0;
  for (const std::string& name : env.dir.files()) n += name.compare(0, 3, "QRX") == 0 ? 1 : 0;
  return n;
}

// V6 files are converted by the value variants only; the converted model is
// checked against the import's function like any other, and the temporary
// PMML is gone afterwards on every path.
TEST_F(ImportExport, v6FilesAreConvertedByTheValueVariants) {
  writeFile(te.file("tree.res"), impV6Fixture("tree_class.res"));
  writeFile(te.file("demo.res"), impV6Fixture("demo_clusters.res"));
  struct Case {
    const char* symbol;
    const char* file;
    const char* encoding;  // null: none
    const char* answer;    // message prefix; null: a model and no message
    const char* sqlState;
  };
  const Case cases[] = {
      {"udf_impClassifFileF", "tree.res", nullptr, nullptr, "00000"},
      {"udf_impClassifFileEF", "tree.res", "ISO-8859-1", "W 8917", "01HM0"},
      {"udf_impClusterFileF", "demo.res", nullptr, nullptr, "00000"},
      {"udf_impClusterFileF", "tree.res", nullptr, "E 8901", "38M01"},
      {"udf_impRegressFileF", "demo.res", nullptr, "E 8903", "38M01"},
      {"udf_impClassifFile", "tree.res", nullptr, "E 8807", "38M01"},
      {"udf_impClassifFileE", "tree.res", "ISO-8859-1", "E 8807", "38M01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.symbol) + " " + c.file);
    QRXUdfCall call(dallEntry(c.symbol));
    call.setText(0, c.file, std::strlen(c.file));
    if (c.encoding != nullptr) call.setText(1, c.encoding, std::strlen(c.encoding));
    call.call();
    const bool model = c.answer == nullptr || c.answer[0] == 'W';
    EXPECT_EQ(!model, call.isNull(0)) << call.message();
    if (c.answer != nullptr) {
      EXPECT_EQ(0, std::strncmp(call.message(), c.answer, 6)) << call.message();
    }
    EXPECT_STREQ(c.sqlState, call.sqlState());
    EXPECT_EQ(0u, impTempFiles(te)) << "no temporary PMML remains";
  }
}

// A V6 regression model is named after the file the caller gave, not after
// the descriptor the conversion reads it through.
TEST_F(ImportExport, aV6RegressionModelIsNamedAfterItsFile) {
  writeFile(te.file("lin.res"), impV6Fixture("linreg.res"));
  QRXUdfCall import(dallEntry("udf_impRegressFileF"));
  import.setText(0, "lin.res", 7);
  import.call();
  ASSERT_FALSE(import.isNull(0)) << import.message();
  const std::string model = import.text(0);
  QRXUdfCall exported(dallEntry("udf_expRegressModelF"));
  exported.setText(0, model.data(), model.size());
  exported.call();
  const std::string pmml = exported.text(0);
  const size_t at = pmml.find("modelName=\"");
  ASSERT_NE(std::string::npos, at) << pmml.substr(0, 400);
  const std::string name = pmml.substr(at + 11, pmml.find('"', at + 11) - at - 11);
  EXPECT_EQ(std::string::npos, name.find("/proc/")) << name;
  EXPECT_EQ(name.size() - 7, name.rfind("lin.res")) << name;
}

}  // namespace
