// The registries of built-in functions and the built-ins of both result
// types; the SAS-style formats are tested in test_sas_format.cpp.
#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "QRXField.h"
#include "QRXFunction.h"
#include "QRXMsg.h"
#include "test_function_support.h"
#include "test_msg_support.h"

namespace {

// --- registries ----------------------------------------------------------------

struct Declared {
  const char* name;
  // 0 stands for a variable number: sum is declared with 0 and is run below with none, three and
  // ten arguments.
  int32_t nbOfArguments;
  // Expected result of isLocal. It is 0 only for movingAverage, whose result depends on earlier
  // records.
  int local;
  // A function with a variable number of arguments has a single entry here, as min with "r".
  const char* kinds;  // per signature entry: r real, s text, e either
};

// Expected declarations of the functions with a real result. The arguments may still be texts, as
// for stringToReal and stringEqual.
const Declared kReal[] = {
    {"ref", 1, 1, "r"},         {"abs", 1, 1, "r"},         {"round", 1, 1, "r"},
    {"sqrt", 1, 1, "r"},        {"log", 1, 1, "r"},         {"log10", 1, 1, "r"},
    {"exp", 1, 1, "r"},         {"sin", 1, 1, "r"},         {"cos", 1, 1, "r"},
    {"tan", 1, 1, "r"},         {"equal", 2, 1, "rr"},      {"notEqual", 2, 1, "rr"},
    {"lessOrEqual", 2, 1, "rr"}, {"lessThan", 2, 1, "rr"},  {"subtract", 2, 1, "rr"},
    {"divide", 2, 1, "rr"},     {"percent", 2, 1, "rr"},    {"min", 0, 1, "r"},
    {"max", 0, 1, "r"},         {"sum", 0, 1, "r"},         {"average", 0, 1, "r"},
    {"product", 0, 1, "r"},     {"ifr", 3, 1, "rrr"},       {"ifrValid", 3, 1, "err"},
    {"movingAverage", 2, 0, "rr"}, {"stringToReal", 1, 1, "s"}, {"stringEqual", 2, 1, "ss"},
};

// Expected declarations of the functions with a text result. An "e" entry takes a real or a text;
// ifsValid has one for its condition because it asks only whether a value is present.
const Declared kText[] = {
    {"ref", 1, 1, "s"},
    {"stringToUpper", 1, 1, "s"},
    {"stringToLower", 1, 1, "s"},
    {"realToString", 1, 1, "r"},
    {"SAS-EM-String-Normalize", 2, 1, "rs"},
    {"SAS-FORMAT-$CHARw", 2, 1, "rs"},
    {"SAS-FORMAT-DATEp", 2, 1, "se"},
    {"SAS-FORMAT-TIMEp", 2, 1, "se"},
    {"SAS-FORMAT-DATETIMEp", 2, 1, "se"},
    {"SAS-FORMAT-DOWNAMEw", 2, 1, "re"},
    {"SAS-FORMAT-MONNAMEw", 2, 1, "re"},
    {"SAS-FORMAT-MONYYw", 2, 1, "re"},
    {"SAS-FORMAT-QTR", 1, 1, "e"},
    {"SAS-FORMAT-WEEKDAY", 1, 1, "e"},
    {"SAS-FORMAT-YEARp", 2, 1, "se"},
    {"SAS-FORMAT-MONTHp", 2, 1, "se"},
    {"SAS-FORMAT-HOURp", 2, 1, "se"},
    {"SAS-FORMAT-YYQp", 2, 1, "se"},
    {"SAS-FORMAT-BESTw", 2, 1, "re"},
    {"SAS-FORMAT-WD", 3, 1, "rre"},
    {"ifs", 3, 1, "rss"},
    {"ifsValid", 3, 1, "ess"},
    {"concat", 0, 1, "s"},
    {"subString", 3, 1, "srr"},
};

// T selects the registry to search. A failed ASSERT leaves only this helper, so the rows after it
// are still checked.
template <class T>
void expectDeclared(const Declared& d) {
  SCOPED_TRACE(d.name);
  QRXFunction<T>* f = QRXFunction<T>::get(d.name);
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(d.name, f->getName());
  EXPECT_EQ(d.nbOfArguments, f->getNbOfArguments());
  EXPECT_EQ(d.local, f->isLocal());
  ASSERT_NE(f->getSignature(), nullptr);
  // The sizes must agree before the loop, which uses positions in kinds as indexes into the
  // signature.
  ASSERT_EQ(static_cast<int32_t>(std::strlen(d.kinds)), f->getSignature()->size());
  for (int32_t i = 0; d.kinds[i] != '\0'; ++i) {
    const QRXExtendedFieldType* t = (*f->getSignature())[i];
    // Both types are tried on each entry, so one that accepts too much fails as well: "r" must
    // take numbers and refuse texts, "s" the reverse, and "e" must take both.
    EXPECT_EQ(d.kinds[i] != 's', t->checkType(QRX_CARD_SINGLE, QRX_FDT_NUMERIC) == 1) << i;
    EXPECT_EQ(d.kinds[i] != 'r', t->checkType(QRX_CARD_SINGLE, QRX_FDT_STRING) == 1) << i;
    EXPECT_EQ(0, t->checkType(QRX_CARD_MULTIPLE, QRX_FDT_NUMERIC)) << i;
  }
}

// A built-in is covered here only if it has a row in the table of its result type.
TEST(FunctionRegistry, declaresEveryBuiltinWithItsArityLocalityAndSignature) {
  for (const Declared& d : kReal) expectDeclared<double>(d);
  for (const Declared& d : kText) expectDeclared<char*>(d);
}

// Lookup does not fold case or trim blanks, and an empty or null name is simply not found. The two
// registries do not see each other's names: concat is unknown among the real functions, round
// among the text ones.
TEST(FunctionRegistry, findsOnlyExactNamesOfItsOwnResultType) {
  EXPECT_EQ(nullptr, QRXFunction<double>::get("Round"));
  EXPECT_EQ(nullptr, QRXFunction<double>::get("round "));
  EXPECT_EQ(nullptr, QRXFunction<double>::get(""));
  EXPECT_EQ(nullptr, QRXFunction<double>::get(nullptr));
  EXPECT_EQ(nullptr, QRXFunction<double>::get("concat"));
  EXPECT_EQ(nullptr, QRXFunction<char*>::get("round"));
  EXPECT_EQ(nullptr, QRXFunction<char*>::get("SAS-FORMAT-bestw"));
  // "ref" exists in both, with the routine of its own type.
  EXPECT_NE(nullptr, QRXFunction<double>::get("ref"));
  EXPECT_NE(nullptr, QRXFunction<char*>::get("ref"));
}

// A function registered from outside the built-ins.
class ExtraFunction : public QRXFunction<double> {
 public:
  // The base constructor does the registering: with status 0 the new object can be looked up at
  // once, with no further call.
  ExtraFunction(short& status, const char* name, Routine routine,
                QRXArray<QRXExtendedFieldType*>* signature, int32_t nbOfArguments = 1)
      : QRXFunction<double>(status, name, routine, signature, nbOfArguments, 1) {}
  ~ExtraFunction() override {}
};

// Builds a new signature with one real entry on each call, so no two functions in these tests
// share one.
QRXArray<QRXExtendedFieldType*>* realSignature() {
  return QRXExtendedFieldType::signature(QRX_CARD_SINGLE, QRX_FDT_NUMERIC);
}

class FunctionRegistration : public MsgTest {
 protected:
  void SetUp() override {
    MsgTest::SetUp();
    ASSERT_EQ(0, start());
  }
  // Checks the latest message only. A test that expects the same number twice has to reset in
  // between or look for a different argument.
  void expectError(int32_t number, const char* arg1) {
    EXPECT_EQ(number, QRXMsg::getLastMessageNumber());
    EXPECT_EQ(QRX_SEV_ERROR, QRXMsg::worstExceptionCode());
    EXPECT_EQ(QRX_DACC, QRXMsg::getLastComponent());
    EXPECT_EQ(std::string(arg1), str(QRXMsg::getLastMessageArg1()));
  }
};

TEST_F(FunctionRegistration, secondFunctionOfATakenNameReports2166AndTheFirstStays) {
  ASSERT_NE(nullptr, QRXFunction<double>::get("abs"));
  short status = 1;
  // The twin brings the square root routine, so the routine found under the name later shows whose
  // entry it is.
  ExtraFunction* twin = new ExtraFunction(status, "abs", qrxCompFieldSQRT, realSignature());
  EXPECT_EQ(QRX_SEV_ERROR, status);
  expectError(2166, "abs");
  // The lookup comes after this delete on purpose: destroying the refused object must not take
  // away the entry of the first one.
  delete twin;
  EXPECT_EQ(&qrxCompFieldABS, QRXFunction<double>::get("abs")->getFunction());

  // A new name registers; its second registration is refused the same way.
  ExtraFunction* first = new ExtraFunction(status, "testOnlyRegisteredOnce", qrxCompFieldEXP, realSignature());
  EXPECT_EQ(0, status);
  EXPECT_EQ(first, QRXFunction<double>::get("testOnlyRegisteredOnce"));
  ExtraFunction* second = new ExtraFunction(status, "testOnlyRegisteredOnce", qrxCompFieldLOG, realSignature());
  EXPECT_EQ(QRX_SEV_ERROR, status);
  expectError(2166, "testOnlyRegisteredOnce");
  delete second;
  EXPECT_EQ(first, QRXFunction<double>::get("testOnlyRegisteredOnce"));
}

TEST_F(FunctionRegistration, refusesNoNameNegativeCountAndNoSignature) {
  short status = 0;
  // A refused object is not in the registry, so it can be deleted as soon as it has been built.
  delete new ExtraFunction(status, nullptr, qrxCompFieldABS, realSignature());
  EXPECT_EQ(QRX_SEV_ERROR, status);
  EXPECT_EQ(2167, QRXMsg::getLastMessageNumber());
  // The empty name must raise 2167 too; without the reset the number left by the null name would
  // pass the check.
  QRXMsg::resetMessage();
  delete new ExtraFunction(status, "", qrxCompFieldABS, realSignature());
  EXPECT_EQ(2167, QRXMsg::getLastMessageNumber());
  QRXMsg::resetMessage();
  // -1 is refused, whereas 0 is a valid count, used for a variable number of arguments.
  delete new ExtraFunction(status, "testNegativeCount", qrxCompFieldABS, realSignature(), -1);
  EXPECT_EQ(QRX_SEV_ERROR, status);
  expectError(2164, "testNegativeCount");
  QRXMsg::resetMessage();
  delete new ExtraFunction(status, "testNoSignature", qrxCompFieldABS, nullptr);
  EXPECT_EQ(QRX_SEV_ERROR, status);
  expectError(2165, "testNoSignature");
  // Neither refused function may be found afterwards, although both had a usable name.
  for (const char* name : {"testNegativeCount", "testNoSignature"})
    EXPECT_EQ(nullptr, QRXFunction<double>::get(name)) << name;
}

TEST_F(FunctionRegistration, dropsTrailingEmptySignatureEntries) {
  QRXArray<QRXExtendedFieldType*>* signature = realSignature();
  // The signature becomes real, text, null, null. Only the two nulls at the end are dropped, which
  // leaves the size 2.
  signature->addAsLast(new QRXExtendedFieldType(QRX_CARD_SINGLE, QRX_FDT_STRING));
  signature->addAsLast(nullptr);
  signature->addAsLast(nullptr);
  short status = 1;
  // The registration succeeds, so the object is left to the registry and not deleted.
  new ExtraFunction(status, "testTrailingEntries", qrxCompFieldABS, signature, 0);
  ASSERT_EQ(0, status);
  EXPECT_EQ(2, QRXFunction<double>::get("testTrailingEntries")->getSignature()->size());
  EXPECT_EQ(0, QRXMsg::getLastMessageNumber());
}

TEST(FunctionRegistryConcurrent, threadsRegisteringAndLookingUpAtOnceLoseNothing) {
  constexpr int kThreads = 8;
  constexpr int kEach = 40;
  // Failures are counted and checked once after the threads have ended, so the threads share
  // nothing of the test but this atomic.
  std::atomic<int> missing{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, &missing] {
      for (int i = 0; i < kEach; ++i) {
        // Thread and index are both in the name, so the 8 * 40 = 320 names are distinct and no
        // registration may be refused as a duplicate.
        const std::string name = "testThread" + std::to_string(t) + "_" + std::to_string(i);
        short status = 1;
        new ExtraFunction(status, name.c_str(), qrxCompFieldABS, realSignature());
        // Each thread looks up its own new name at once and also reads the text registry while the
        // others are writing to the real one.
        if (status != 0 || QRXFunction<double>::get(name.c_str()) == nullptr ||
            QRXFunction<char*>::get("concat") == nullptr)
          ++missing;
      }
    });
  // All threads must end before the count is read, and before the locals they refer to go out of
  // scope.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(0, missing.load());
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kEach; ++i) {
      // The second pass finds entries lost later: a name may have been there for its own thread
      // and then vanished through another thread's registration.
      const std::string name = "testThread" + std::to_string(t) + "_" + std::to_string(i);
      EXPECT_NE(nullptr, QRXFunction<double>::get(name.c_str())) << name;
    }
}

// --- user functions -----------------------------------------------------------

class UserFunctions : public MsgTest {
 protected:
  void SetUp() override {
    MsgTest::SetUp();
    ASSERT_EQ(0, start());
    // Points the search for the program at a directory of this test.
    te.env.set("QRX_BIN_DIR", bin.path());
    // A program that leaves a mark when it is ever run.
    program = bin.path() + "UserFunc.exe";
    // The quotes keep the shell from splitting a path with blanks. The file is made executable
    // below, so an attempt to run it would really leave the mark.
    writeFile(program, "#!/bin/sh\ntouch '" + bin.path() + "ran'\n");
    ::chmod(program.c_str(), 0700);
  }
  // The mark appears only if the script has been run.
  bool programRan() const { return fileExists(bin.path() + "ran"); }

  TempDir bin;
  std::string program;
};

TEST_F(UserFunctions, programFoundIsOnlyTracedAndLeavesNoError) {
  traceTo("trace.log");
  // The return is 1 although the program exists, the same as without one, so only the trace tells
  // the two cases apart.
  EXPECT_EQ(1, qrxUserDefinedFunctionDeclarations());
  EXPECT_EQ(0, QRXMsg::getLastMessageNumber());
  EXPECT_EQ(0, QRXMsg::worstExceptionCode());
  EXPECT_FALSE(programRan());
  EXPECT_NE(std::string::npos, readFile(file("trace.log")).find(program)) << "the find is traced";
  // The built-ins are unaffected.
  EXPECT_NE(nullptr, QRXFunction<double>::get("abs"));
}

TEST_F(UserFunctions, noProgramGivesStatus1WithoutMessage) {
  // Two ways of having no program: first a directory that does not exist, then no variable at all.
  // Neither counts as an error.
  te.env.set("QRX_BIN_DIR", bin.path() + "nowhere/");
  EXPECT_EQ(1, qrxUserDefinedFunctionDeclarations());
  te.env.unset("QRX_BIN_DIR");
  EXPECT_EQ(1, qrxUserDefinedFunctionDeclarations());
  EXPECT_EQ(0, QRXMsg::getLastMessageNumber());
}

TEST_F(UserFunctions, loadingFromAProgramIsRefusedWith2207AndNothingRuns) {
  traceTo("trace.log");
  EXPECT_EQ(QRX_SEV_ERROR, qrxUserDefinedFunctionDeclarationsExe(program.c_str(), nullptr));
  EXPECT_EQ(2207, QRXMsg::getLastMessageNumber());
  EXPECT_EQ(program, str(QRXMsg::getLastMessageArg1()));
  // The null second argument shows up as an empty text, in the message here and between the quotes
  // in the trace.
  EXPECT_EQ("", str(QRXMsg::getLastMessageArg2()));
  EXPECT_EQ("-1", str(QRXMsg::getLastMessageArg3()));
  EXPECT_EQ("", str(QRXMsg::getLastMessageArg4()));
  EXPECT_FALSE(programRan());
  EXPECT_NE(std::string::npos,
            readFile(file("trace.log")).find("load user-exe '" + program + "' ''"));
  QRXMsg::resetMessage();
  // Without a program name the error is 2206 and not 2207.
  EXPECT_EQ(QRX_SEV_ERROR, qrxUserDefinedFunctionDeclarationsExe(nullptr, "x"));
  EXPECT_EQ(2206, QRXMsg::getLastMessageNumber());
}

TEST_F(UserFunctions, loadingFromAnObjectFileIsRefused) {
  EXPECT_EQ(QRX_SEV_ERROR, qrxUserDefinedFunctionDeclarationsObj(nullptr, nullptr));
  EXPECT_EQ(2205, QRXMsg::getLastMessageNumber());
  QRXMsg::resetMessage();
  EXPECT_EQ(QRX_SEV_ERROR, qrxUserDefinedFunctionDeclarationsObj("user.o", ""));
  // With the temporary directory missing the same call ends in a different failure.
  te.env.set("TMPDIR", bin.path() + "nowhere/");
  EXPECT_EQ(QRX_SEV_ERROR, qrxUserDefinedFunctionDeclarationsObj("user.o", ""));
  EXPECT_EQ(2202, QRXMsg::getLastMessageNumber()) << "the file utilities' error is raised";
}

// --- nearest and the case changers --------------------------------------------------

TEST(FunctionHelpers, nearestTakesHalvesTowardZero) {
  // std::round would give 3 for 2.5 and rounding halves to even would give 2 for 1.5; here they
  // give 2 and 1. For -0.5 a negative zero would pass too, because it compares equal to 0.
  const struct {
    double x, expected;
  } cases[] = {{2.5, 2}, {-2.5, -2}, {2.6, 3}, {-2.6, -3}, {0.5, 0}, {-0.5, 0}, {1.5, 1}, {3, 3}, {0.49, 0}};
  for (const auto& c : cases) EXPECT_EQ(c.expected, nearest(c.x)) << c.x;
}

TEST(FunctionHelpers, caseChangersWorkByteByByteAndLeaveOtherBytes) {
  // An array and not a pointer to a literal, because the functions change the text in place.
  // \xC3\xA9 is one accented letter in UTF-8, and both of its bytes must stay as they are.
  char text[] = "aBc-\xC3\xA9z";
  qrxStrToUpper(text);
  EXPECT_STREQ("ABC-\xC3\xA9Z", text);
  qrxStrToLower(text);
  EXPECT_STREQ("abc-\xC3\xA9z", text);
  // Null must be accepted; there is no result to compare.
  qrxStrToUpper(nullptr);
}

// --- real built-ins ------------------------------------------------------------------

struct RealCase {
  const char* name;
  std::vector<double> args;  // kMissing: a missing argument
  double expected;
  // 1 for a computed result, 0 for a missing one.
  int valid;
};

void runRealCase(const RealCase& c) {
  Args args;
  for (double v : c.args) args.real(v);
  RealComputed f(c.name, args);
  std::string label = c.name;
  for (double v : c.args) label += " " + std::to_string(v);
  // once() is reduced to 0 or 1 so that it can be compared with the table.
  EXPECT_EQ(c.valid, f.once() != 0 ? 1 : 0) << label;
  // A missing result is compared as well when the row expects 0, which shows that the result is
  // set to 0 and not left at some other value.
  if (c.valid || c.expected == 0) {
    EXPECT_DOUBLE_EQ(c.expected, f.result) << label;
  }
}

// Arguments outside a function's domain give a missing result and no infinity or NaN: sqrt of -1,
// log of 0, a division by 0.
TEST(RealFunctions, computeTheirResultsAndMissingValues) {
  // min, max and average pass over missing arguments: 2, missing, 4 averages to 6 / 2 = 3. sum and
  // product turn missing with a single one. Without arguments sum gives 0 and product 1, while the
  // other three are missing. ifr takes any condition but 0 as true, even -0.5; ifrValid asks only
  // whether it is present, so 0 selects the second argument.
  const RealCase cases[] = {
      {"ref", {4.5}, 4.5, 1},
      {"ref", {kMissing}, 0, 0},
      {"abs", {-3}, 3, 1},
      {"abs", {kMissing}, 0, 0},
      {"round", {2.5}, 2, 1},
      {"round", {-2.5}, -2, 1},
      {"round", {2.6}, 3, 1},
      {"round", {kMissing}, 0, 0},
      {"sqrt", {4}, 2, 1},
      {"sqrt", {-1}, 0, 0},
      {"log", {0}, 0, 0},
      {"log", {-1}, 0, 0},
      {"log", {1}, 0, 1},
      {"log10", {100}, 2, 1},
      {"log10", {0}, 0, 0},
      {"exp", {0}, 1, 1},
      {"sin", {0}, 0, 1},
      {"cos", {0}, 1, 1},
      {"tan", {0}, 0, 1},
      {"equal", {1, 1}, 1, 1},
      {"equal", {1, 2}, 0, 1},
      {"equal", {1, kMissing}, 0, 0},
      {"notEqual", {1, 2}, 1, 1},
      {"notEqual", {kMissing, 2}, 0, 0},
      {"lessOrEqual", {2, 2}, 1, 1},
      {"lessThan", {2, 2}, 0, 1},
      {"lessThan", {1, 2}, 1, 1},
      {"subtract", {5, 7}, -2, 1},
      {"subtract", {5, kMissing}, 0, 0},
      {"divide", {1, 4}, 0.25, 1},
      {"divide", {1, 0}, 0, 0},
      {"divide", {kMissing, 4}, 0, 0},
      {"percent", {1, 4}, 25, 1},
      {"percent", {1, 0}, 0, 0},
      {"min", {3, kMissing, 1, 2}, 1, 1},
      {"min", {kMissing, kMissing}, 0, 0},
      {"min", {}, 0, 0},
      {"max", {3, kMissing, 1}, 3, 1},
      {"max", {}, 0, 0},
      {"sum", {1, 2, 3.5}, 6.5, 1},
      {"sum", {1, kMissing, 2}, 0, 0},
      {"sum", {}, 0, 1},
      {"average", {2, kMissing, 4}, 3, 1},
      {"average", {kMissing}, 0, 0},
      {"average", {}, 0, 0},
      {"product", {2, 3, 0.5}, 3, 1},
      {"product", {2, kMissing}, 0, 0},
      {"product", {}, 1, 1},
      {"ifr", {1, 5, 6}, 5, 1},
      {"ifr", {-0.5, 5, 6}, 5, 1},
      {"ifr", {0, 5, 6}, 6, 1},
      {"ifr", {kMissing, 5, 6}, 0, 0},
      {"ifr", {1, kMissing, 6}, 0, 0},
      {"ifrValid", {0, 5, 6}, 5, 1},
      {"ifrValid", {kMissing, 5, 6}, 6, 1},
      {"ifrValid", {kMissing, 5, kMissing}, 0, 0},
  };
  for (const RealCase& c : cases) runRealCase(c);
}

// Text that is no number and null both make stringToReal missing. stringEqual respects case and
// gives 0 for ab and aB, but a missing side makes the result missing and not unequal.
TEST(RealFunctions, textArgumentsAreReadAndCompared) {
  const struct {
    const char* name;
    std::vector<const char*> texts;
    double expected;
    int valid;
  } cases[] = {
      {"stringToReal", {"12.5"}, 12.5, 1},
      {"stringToReal", {"-3e2"}, -300, 1},
      {"stringToReal", {"abc"}, 0, 0},
      {"stringToReal", {nullptr}, 0, 0},
      {"stringEqual", {"ab", "ab"}, 1, 1},
      {"stringEqual", {"ab", "aB"}, 0, 1},
      {"stringEqual", {"ab", nullptr}, 0, 0},
  };
  for (const auto& c : cases) {
    Args args;
    for (const char* t : c.texts) args.text(t);
    RealComputed f(c.name, args);
    EXPECT_EQ(c.valid, f.once() != 0 ? 1 : 0) << c.name << " " << textOf(c.texts[0]);
    EXPECT_DOUBLE_EQ(c.expected, f.result) << c.name << " " << textOf(c.texts[0]);
  }
}

struct WidthCase {
  const char* name;
  // Field widths of the arguments in order; the values play no part.
  std::vector<int32_t> widths;
  int32_t expected;
};

TEST(RealFunctions, resultWidthsFollowTheArgumentWidthsAtEveryOpen) {
  // Some rules visible in the rows: product adds the widths, 5 + 8 + 6 = 19. sum takes the widest
  // and adds room for carries, 8 + 1 = 9 for three arguments and 1 + 2 = 3 for ten. ifr and
  // ifrValid leave the condition's width out, so 20, 4, 7 gives 7. The width for exp stays 10 even
  // with an argument of 30.
  const WidthCase cases[] = {
      {"ref", {5}, 5},          {"abs", {7}, 7},          {"round", {4}, 4},
      {"sqrt", {5}, 10},        {"log", {5}, 10},         {"exp", {30}, 10},
      {"sin", {5}, 8},          {"tan", {1}, 4},          {"equal", {9, 9}, 3},
      {"subtract", {5, 8}, 8},  {"divide", {9, 2}, 9},    {"percent", {3, 4}, 4},
      {"min", {5, 8, 6}, 8},    {"average", {2, 3}, 3},   {"sum", {5, 8, 6}, 9},
      {"sum", {}, 1},           {"sum", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 3},
      {"product", {5, 8, 6}, 19}, {"product", {}, 0},     {"ifr", {20, 4, 7}, 7},
      {"ifrValid", {20, 9, 2}, 9}, {"movingAverage", {2, 9}, 9}, {"stringToReal", {3}, 10},
  };
  for (const WidthCase& c : cases) {
    Args args;
    for (int32_t w : c.widths) args.real(1.0, w);
    RealComputed f(c.name, args);
    f.open();
    EXPECT_EQ(c.expected, f.width) << c.name;
    f.close();
    // A wrong width is planted so that the second open has to work it out again; a value merely
    // kept from the first would fail.
    f.width = 77;
    f.open();
    EXPECT_EQ(c.expected, f.width) << c.name << " opened again";
  }
}

// --- moving average --------------------------------------------------------------------

class MovingAverage : public ::testing::Test {
 protected:
  // movingAverage over a window of the given length (NaN: missing).
  void start(double length) {
    args.real(length).real(0.0, 6);
    // The second argument is the series. next() changes this field, and the function reads the new
    // value at the following compute.
    value = static_cast<QRXNumericField*>(args[1]);
    f = std::make_unique<RealComputed>("movingAverage", args);
    f->open();
  }
  // One record: sets the value, computes and returns the average including it.
  double next(double v) {
    value->setValue(v);
    EXPECT_EQ(1, f->compute());
    return f->result;
  }
  // Takes the latest record back and returns the average that then holds.
  double undo() {
    EXPECT_EQ(1, f->undo());
    return f->result;
  }

  Args args;
  QRXNumericField* value = nullptr;
  // Declared after args and so destroyed before it, because it works on the fields that args
  // holds.
  std::unique_ptr<RealComputed> f;
};

TEST_F(MovingAverage, averagesTheWindowAndTakesBackARejectedRecord) {
  start(3);
  EXPECT_EQ(6, f->width);
  EXPECT_DOUBLE_EQ(1, next(1));
  EXPECT_DOUBLE_EQ(1.5, next(2));
  EXPECT_DOUBLE_EQ(2, next(3));
  // The window moves on to 2, 3, 4. Undo must bring back the 1 that fell out, since 1, 2, 3
  // averages to 2 again.
  EXPECT_DOUBLE_EQ(3, next(4));
  EXPECT_DOUBLE_EQ(2, undo());
  EXPECT_DOUBLE_EQ(2, undo()) << "only the last record can be taken back";
  // The window is 2, 3, 6 here, which shows that the second undo removed nothing.
  EXPECT_DOUBLE_EQ(11.0 / 3, next(6));
  EXPECT_DOUBLE_EQ(5, next(6));  // 3, 6, 6
}

TEST_F(MovingAverage, undoWhileTheWindowFillsCountsOnlyTheValuesKept) {
  start(3);
  next(1);
  next(2);
  // The 2 is gone from the sum and from the count: the next value gives (1 + 3) / 2 = 2 and not a
  // third of the sum.
  EXPECT_DOUBLE_EQ(1, undo());
  EXPECT_DOUBLE_EQ(2, next(3));  // 1, 3
  EXPECT_DOUBLE_EQ(3, next(5));  // 1, 3, 5
}

TEST_F(MovingAverage, windowBelowOneOrMissingHoldsTenValues) {
  // None of these lengths is usable, and the window then holds ten values: 1 to 10 averages to 55
  // / 10 = 5.5, and with 11 in place of 1 it is 65 / 10 = 6.5.
  for (double length : {0.5, -4.0, kMissing}) {
    SCOPED_TRACE(length);
    args = Args();
    start(length);
    for (int i = 1; i <= 10; ++i) next(i);
    EXPECT_DOUBLE_EQ(5.5, f->result);
    EXPECT_DOUBLE_EQ(6.5, next(11));
    // The function must go before the next round replaces the arguments it works on.
    f.reset();
  }
}

TEST_F(MovingAverage, rewindForgetsAndCloseReleasesTheState) {
  start(2.9);  // whole part: 2
  next(10);
  next(20);
  // With a window of 2 only 20 and 30 count; a length rounded to 3 would give 20.
  EXPECT_DOUBLE_EQ(25, next(30));
  EXPECT_EQ(1, f->rewind());
  // After the rewind 7 stands alone; a value left from before would change the average.
  EXPECT_DOUBLE_EQ(7, next(7));
  EXPECT_NE(nullptr, f->context);
  f->close();
  // The state outlives a rewind and is released only by close.
  EXPECT_EQ(nullptr, f->context);
}

// --- text built-ins --------------------------------------------------------------------

struct SubStringCase {
  const char* text;
  // Both are reals, positions count from 1, and fractions are cut off: 2.9 and 2.9 take two
  // characters from the second, bc.
  double start, length;
  const char* expected;  // null: missing
};

TEST(TextFunctions, subStringCutsAtTheTextAndGivesEmptyForBadPositions) {
  // A position or length that is out of range or missing gives an empty text, which is still a
  // valid result. Only a missing text makes the result missing. The 1e300 values lie far outside
  // any integer type and must not upset the conversion.
  const SubStringCase cases[] = {
      {"abcdef", 3, 10, "cdef"},   {"abcdef", 3, 2, "cd"},     {"abcdef", 1, 6, "abcdef"},
      {"abcdef", 6, 1, "f"},       {"abcdef", 2.9, 2.9, "bc"}, {"abcdef", 0, 2, ""},
      {"abcdef", 7, 1, ""},        {"abcdef", 2, -1, ""},      {"abcdef", 2, 0, ""},
      {"abcdef", -1e300, 1e300, ""}, {"abcdef", kMissing, 2, ""}, {"abcdef", 2, kMissing, ""},
      {nullptr, 1, 2, nullptr},    {"", 1, 1, ""},
  };
  for (const SubStringCase& c : cases) {
    Args args;
    args.text(c.text, 6).real(c.start).real(c.length);
    TextComputed f("subString", args);
    const std::string label = textOf(c.text) + " " + std::to_string(c.start) + " " + std::to_string(c.length);
    const int valid = f.once();
    EXPECT_EQ(c.expected != nullptr, valid != 0) << label;
    // A missing result has no text to compare, and std::string must not be built from the null in
    // expected.
    if (c.expected != nullptr) {
      EXPECT_EQ(std::string(c.expected), textOf(f.result)) << label;
    }
    // The width is that of the text argument, however short the piece cut out.
    EXPECT_EQ(6, f.width);
  }
}

struct TextCase {
  const char* name;
  std::vector<const char*> texts;  // null: missing
  const char* expected;            // null: missing
};

TEST(TextFunctions, copyChooseAndJoinTexts) {
  // One missing part makes the whole concat missing, while concat without arguments gives a valid
  // empty text.
  const TextCase cases[] = {
      {"stringToUpper", {"Abc-\xC3\xA9"}, "ABC-\xC3\xA9"},
      {"stringToUpper", {nullptr}, nullptr},
      {"stringToLower", {"AbC"}, "abc"},
      {"concat", {"ab", "cd", "e"}, "abcde"},
      {"concat", {"ab", nullptr}, nullptr},
      {"concat", {}, ""},
      {"ref", {"xyz"}, "xyz"},
      {"ref", {nullptr}, nullptr},
  };
  for (const TextCase& c : cases) {
    Args args;
    for (const char* t : c.texts) args.text(t, 3);
    TextComputed f(c.name, args);
    const int valid = f.once();
    EXPECT_EQ(c.expected != nullptr, valid != 0) << c.name;
    if (c.expected != nullptr) {
      EXPECT_EQ(std::string(c.expected), textOf(f.result)) << c.name;
    }
  }
}

TEST(TextFunctions, ifsAndIfsValidCopyTheChosenText) {
  // ifs goes by the value of the condition, ifsValid by its presence, so 0 picks no in the first
  // and yes in the second. If the chosen text is missing, so is the result; the other text does
  // not step in.
  const struct {
    const char* name;
    double condition;
    const char* second;
    const char* third;
    const char* expected;
  } cases[] = {
      {"ifs", 1, "yes", "no", "yes"},        {"ifs", 0, "yes", "no", "no"},
      {"ifs", kMissing, "yes", "no", nullptr}, {"ifs", 1, nullptr, "no", nullptr},
      {"ifsValid", 0, "yes", "no", "yes"},   {"ifsValid", kMissing, "yes", "no", "no"},
      {"ifsValid", kMissing, "yes", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    Args args;
    args.real(c.condition).text(c.second, 3).text(c.third, 5);
    TextComputed f(c.name, args);
    const int valid = f.once();
    // The wider of 3 and 5, whichever text is chosen, because the width is fixed before any record
    // is seen.
    EXPECT_EQ(5, f.width) << c.name;
    EXPECT_EQ(c.expected != nullptr, valid != 0) << c.name << " " << c.condition;
    if (c.expected != nullptr) {
      EXPECT_EQ(std::string(c.expected), textOf(f.result)) << c.name;
    }
  }
}

TEST(TextFunctions, textsLongerThanTheirFieldWidthAreKeptWhole) {
  const std::string longText(300, 'x');
  Args args;
  // Both fields claim a width of 2, so concat announces 4 but delivers 302 characters. Room for a
  // result has to follow the actual text, not the width.
  args.text(longText.c_str(), 2).text("ab", 2);
  TextComputed concat("concat", args);
  ASSERT_EQ(1, concat.once());
  EXPECT_EQ(4, concat.width);
  EXPECT_EQ(longText + "ab", textOf(concat.result));
  // args still holds both texts; a length of 300 shows that only the first one is used.
  for (const char* name : {"stringToUpper", "stringToLower"}) {
    TextComputed f(name, args);
    ASSERT_EQ(1, f.once()) << name;
    EXPECT_EQ(300u, std::strlen(f.result)) << name;
  }
}

TEST(TextFunctions, realToStringWritesTenCharactersAtMost) {
  const struct {
    double v;
    const char* expected;
  } cases[] = {{3.25, "3.25"}, {-12, "-12"}, {kMissing, nullptr}};
  for (const auto& c : cases) {
    Args args;
    args.real(c.v);
    TextComputed f("realToString", args);
    const int valid = f.once();
    EXPECT_EQ(10, f.width);
    EXPECT_EQ(c.expected != nullptr, valid != 0) << c.v;
    if (c.expected != nullptr) {
      EXPECT_EQ(std::string(c.expected), textOf(f.result));
    }
  }
  Args args;
  // One third has no finite decimal form, so the text must be shortened; only its length is
  // checked, not its digits.
  args.real(1.0 / 3);
  TextComputed f("realToString", args);
  ASSERT_EQ(1, f.once());
  EXPECT_LE(std::strlen(f.result), 10u);
}

TEST(TextFunctions, refHandsOutTheArgumentsOwnTextAndCloseNullsTheResult) {
  Args args;
  args.text("abc", 4);
  TextComputed ref("ref", args);
  ASSERT_EQ(1, ref.once());
  EXPECT_EQ(4, ref.width);
  const char* own = nullptr;
  args[0]->getStringValue(own);
  // Compares addresses, not characters: ref makes no copy, so its result is good only as long as
  // the argument keeps its text.
  EXPECT_EQ(own, ref.result);
  ref.close();
  EXPECT_EQ(nullptr, ref.result);

  TextComputed upper("stringToUpper", args);
  ASSERT_EQ(1, upper.once());
  // stringToUpper needs memory of its own, as changing the argument's text in place would alter
  // the field. close must release that memory and clear both pointers.
  EXPECT_NE(own, upper.result);
  upper.close();
  EXPECT_EQ(nullptr, upper.result);
  EXPECT_EQ(nullptr, upper.context);
}

}  // namespace
