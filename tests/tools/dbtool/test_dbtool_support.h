// What the tests of the database tools on the fakes share: a tool object
// over the scripted call-level interface and the administrative fake, its
// console in strings, its program directory a fresh temporary one.
#ifndef QRX_TEST_DBTOOL_SUPPORT_H
#define QRX_TEST_DBTOOL_SUPPORT_H

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "QRXAdmFake.h"
#include "QRXCliFake.h"
#include "QRXDBSetup.h"

class DbToolFakeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    QRXCli::setBackend(&cli);
    qrxAdmSetBackend(&adm);
    QRXDBSetup::resetStatementCounter();
    char pattern[] = "/tmp/qrxdbtool.XXXXXX";
    const char* made = mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    dir = std::string(made) + "/";
    short rc = 0;
    tool.reset(new QRXDBSetup(rc, "qrxenabledb"));
    ASSERT_GE(rc, 0);
    tool->setStreams(&out, &err, &in);
    tool->setProgramDirectory(QRXString(dir.c_str()));
  }
  void TearDown() override {
    tool.reset();
    QRXCli::setBackend(nullptr);
    qrxAdmSetBackend(nullptr);
    std::string cmd = "rm -rf '" + dir + "'";
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "cannot remove " << dir;
  }
  void writeScript(const std::string& name, const std::string& text) {
    std::ofstream f(dir + name);
    f << text;
  }
  // Connected over the fake, as cliOpen leaves the tool.
  void connect(const char* version = "15.04.0000") {
    cli.setInfo(SQL_DBMS_VER, version);
    tool->ivDbName = "mydb";
    ASSERT_EQ(tool->cliOpen(), 0);
    cli.clearLog();
  }
  // The statements run directly since the log was last cleared.
  std::vector<std::string> executed() const {
    std::vector<std::string> s;
    for (const std::string& l : cli.log())
      if (l.compare(0, 12, "ExecDirect: ") == 0) s.push_back(l.substr(12));
    return s;
  }

  QRXCliFake cli;
  QRXAdmFake adm;
  std::ostringstream out;
  std::ostringstream err;
  std::istringstream in;
  std::string dir;
  std::unique_ptr<QRXDBSetup> tool;
};

#endif
