// The scoring source-code generator: the writer's text rules, identifiers,
// argument lists and initializers; the C and C++ model skeletons against
// golden files (a fixed clock); generated programs compiled with the
// system's C, C++ and Java compilers and run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "QRXDGenModel.h"
#include "QRXDGenProgram.h"

// Tests either compare text collected in a string stream with expected text, or write that text
// into a scratch directory, compile it there, run the program and compare what it prints. The
// skeleton helpers share one order of calls: clock, name, fields and model type are set first,
// then come beginCode, the apply function with its body, and endCode. The tests of the sample tree
// take fields, customers and expected classes from files of the source tree, so those files have
// to agree with the tree body written out here. A child process reports through its exit status
// and a log file.
extern char** environ;

namespace {

std::string codegenTestsDir() { return std::string(QRX_TEST_DATA_DIR) + "/../kernel/codegen"; }

// The text ends with a line end, as ctime's does; the header test relies on it, since the closing
// comment mark is expected on the line after the date.
std::string codegenFixedClock() { return "Thu Dec 17 12:00:00 2026\n"; }

// A file that can't be opened reads as empty text, the same as an empty file, so callers that need
// content have to check for it themselves.
std::string codegenRead(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces the file's content. The stream closes on return, so a compiler started next sees the
// whole text.
void codegenWrite(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Runs a program found on the path; its standard output and error go to
// the file. The exit status, or -1.
int codegenRun(const std::vector<std::string>& args, const std::string& output) {
  // The pointers borrow the strings of args, which outlive the call. The closing null pointer is
  // what ends the argument vector for the spawned program.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptor 1 is opened on the file first and then duplicated to 2. In the other order,
  // standard error would still go where the test's own output goes.
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  // The lookup on the path applies to bare names such as "cc"; a name with a slash, such as a
  // compiled test program, is used as it stands. Failure comes back as a nonzero error number.
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // A program ended by a signal has no exit status and gives -1, so a crash can't pass for
  // success.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Gives each test a scratch directory of its own, so fixed file names such as "model.h" can't
// collide between tests. The helpers turn a failed child into text that carries its exit status
// and its messages, which then shows up in the failed comparison.
class CodegenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. The six X at the end are the part that mkdtemp replaces.
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/qrxcodegenXXXXXX";
    // mkdtemp writes the final name into its argument, so it needs a writable buffer that ends in
    // a null byte.
    std::vector<char> dir(pattern.begin(), pattern.end());
    dir.push_back('\0');
    // When this fails, the test body is skipped but TearDown still runs, with mvDir empty.
    ASSERT_NE(nullptr, mkdtemp(dir.data()));
    mvDir = dir.data();
  }
  void TearDown() override {
    // The directory of a failed test stays, with its sources and logs. The test for an empty name
    // keeps rm from being started when SetUp got no directory.
    if (!mvDir.empty() && !HasFailure()) codegenRun({"rm", "-rf", mvDir}, "/dev/null");
  }
  std::string path(const char* name) const { return mvDir + "/" + name; }
  // Compiles (and links) the sources; the compiler's messages on failure.
  std::string compile(const std::vector<std::string>& command) {
    // Each compile overwrites the same log. An empty result means exit status 0, so warnings of a
    // successful compile are dropped; a test that wants them to count has to pass -Werror.
    const std::string log = path("compile.log");
    const int rc = codegenRun(command, log);
    return rc == 0 ? std::string() : "exit " + std::to_string(rc) + ": " + codegenRead(log);
  }
  std::string run(const std::string& program) {
    // On a nonzero status the output follows "exit N: ", so it can't equal the expected plain
    // output.
    const std::string out = path("run.out");
    const int rc = codegenRun({program}, out);
    return rc == 0 ? codegenRead(out) : "exit " + std::to_string(rc) + ": " + codegenRead(out);
  }

  std::string mvDir;
};

// The fields of the golden skeletons: a real, a string and a name that is
// no identifier.
QRXDGenArgList codegenSampleFields() {
  // The order and the spelling of these fields show in the golden files, so a change here changes
  // all four.
  QRXDGenArgList fields;
  fields.add(QRXDGenTypeIdent(QRX_TYP_REAL), QRXDGenIdent("AGE"));
  fields.add(QRXDGenTypeIdent(QRX_TYP_STRING), QRXDGenIdent("GENDER"));
  fields.add(QRXDGenTypeIdent(QRX_TYP_REAL), QRXDGenIdent("2nd income"));
  return fields;
}

// A whole skeleton with the body "return 0;".
std::string codegenSkeleton(int cpp, int type, const char* name) {
  std::ostringstream out;
  QRXDGenCProgram cWriter(out);
  QRXDGenCppProgram cppWriter(out);
  QRXDGenCModel cModel(cWriter);
  QRXDGenCppModel cppModel(cppWriter);
  // Both flavours are built over the same stream, and only the chosen one is driven from here on.
  // Working through the base class keeps the sequence of calls the same for C and C++.
  QRXDGenModel& model = cpp ? static_cast<QRXDGenModel&>(cppModel) : static_cast<QRXDGenModel&>(cModel);
  model.setClock(&codegenFixedClock);
  // Without a name the header says "unknown" and the prefixes stay the default ones.
  if (name != nullptr) model.setName(name);
  model.setInputFields(codegenSampleFields());
  model.setModelType(type);
  model.beginCode(1);
  model.writeApplyFuncBegin();
  model.writer() << "return 0;\n";
  model.writer().writeFuncEnd();
  model.endCode();
  return out.str();
}

}  // namespace

// --- the shared text ---------------------------------------------------------------------

TEST(CodegenStringTest, copiesShareTheBlockAndAppendMakesANewOne) {
  QRXDUStdString none;
  EXPECT_EQ(1, none.isNull());
  EXPECT_EQ(nullptr, none.c_str());
  EXPECT_EQ(1, QRXDUStdString(nullptr).isNull());
  QRXDUStdString a("abc");
  EXPECT_EQ(1, a.refCount());
  {
    QRXDUStdString b(a);
    QRXDUStdString c;
    c = b;
    // a, b and c hold one block, so the count is three and the text pointers are equal. It falls
    // back to one when b and c leave the scope.
    EXPECT_EQ(3, a.refCount());
    EXPECT_EQ(a.c_str(), c.c_str());
  }
  EXPECT_EQ(1, a.refCount());
  QRXDUStdString shared(a);
  // The block is shared at this point, so the append has to give a a block of its own: the other
  // holder keeps "abc" and becomes its only owner.
  a.append("de");
  EXPECT_STREQ("abcde", a.c_str());
  EXPECT_STREQ("abc", shared.c_str());
  EXPECT_EQ(1, shared.refCount());
  // The block: marker 33, the capacity, the text and the guard byte after
  // the capacity.
  StringMem* block = StringMem::allocQRXCHAR("xyz");
  EXPECT_EQ(33, block->marker);
  // Three characters and the terminator make a capacity of 4. Index 4 below is thus the first byte
  // past the capacity, the guard, and not the "x" that the text starts with.
  EXPECT_EQ(4, block->capacity);
  EXPECT_EQ(1, block->refs);
  EXPECT_STREQ("xyz", block->text());
  EXPECT_EQ('x', block->text()[4]);
  StringMem::dropref(block);
  char* joined = QRXDUStdString::newstrcat("qrx", "Model");
  EXPECT_STREQ("qrxModel", joined);
  // newstrcat hands over an array that the caller frees, as do newTypeName, newMacroName and
  // makeId in the tests below.
  delete[] joined;
  EXPECT_STREQ("ab", MyConcat("a", "b").c_str());
  std::ostringstream out;
  out << shared;
  EXPECT_EQ("abc", out.str());
}

TEST(CodegenStringTest, prefixesOfTheModel) {
  // A null prefix falls back to the default one for types, "QRXModel".
  char* type = QRXDGenUtil::newTypeName(nullptr, "Input");
  EXPECT_STREQ("QRXModelInput", type);
  delete[] type;
  // Only ASCII letters are raised, in the prefix and in the suffix; the byte E9 passes through
  // unchanged.
  char* macro = QRXDGenUtil::newMacroName("abc\xE9", "_n");
  EXPECT_STREQ("ABC\xE9_N", macro);
  delete[] macro;
  QRXDGenModel::ModelId id;
  EXPECT_STREQ("qrxModel", id.forNames());
  EXPECT_STREQ("QRXModel", id.forTypes());
  EXPECT_STREQ("QRXMODEL", id.forMacros());
  // This compares pointers, not text: a second call has to return the same string, so an earlier
  // result stays usable.
  EXPECT_EQ(id.forTypes(), id.forTypes());
}

// --- the writer ---------------------------------------------------------------------------

TEST(CodegenWriterTest, makeIdKeepsLettersDigitsAndUnderscores) {
  // Blanks and tabs become an underscore, other characters an "x" and two hex digits: "-" is 2D,
  // so "a-b" gives "ax2Db". A name that doesn't begin with a letter gets an underscore in front,
  // even if it begins with one, and an empty name is that underscore alone.
  struct Case {
    const char* name;
    const char* id;
  } cases[] = {
      {"AGE", "AGE"},
      {"2nd income", "_2nd_income"},
      {"a-b", "ax2Db"},
      {"a\xE9", "axE9"},
      {"\xC3\xA4x", "_xC3xA4x"},
      {"_x", "__x"},
      {"tab\there", "tab_here"},
      {"", "_"},
  };
  for (const Case& c : cases) {
    char* id = QRXDGenIdent::makeId(c.name);
    EXPECT_STREQ(c.id, id) << c.name;
    delete[] id;
    EXPECT_STREQ(c.id, QRXDGenIdent(c.name).identifier()) << c.name;
    EXPECT_STREQ(c.name, QRXDGenIdent(c.name).originalName()) << c.name;
  }
}

TEST(CodegenWriterTest, bracesMoveTheIndentation) {
  std::ostringstream out;
  QRXDGenCProgram w(out);
  // The pieces arrive in separate writes, so the indentation has to follow the line ends in the
  // text and not the calls. The closing brace lowers the level before its own line is indented and
  // therefore stands at the margin.
  w << "{" << "\n" << "x;\n" << "}";
  EXPECT_EQ("{\n   x;\n}", out.str());
  EXPECT_EQ(0, w.getLevel());

  std::ostringstream nested;
  QRXDGenCProgram n(nested);
  n << "a {\nb {\nc;\n}\nd;\n}\ne;\n";
  EXPECT_EQ("a {\n   b {\n      c;\n   }\n   d;\n}\ne;\n", nested.str());
  EXPECT_EQ(0, n.getLevel());
}

TEST(CodegenWriterTest, argumentListsGrowByDoublingPlusTwo) {
  QRXDGenArgList list;
  EXPECT_EQ(0, list.capacity());
  // The list grows before it is quite full, to twice the count before the add plus two: 2*0+2 = 2,
  // 2*1+2 = 4, 2*3+2 = 8 and 2*7+2 = 16. After each add at least one slot is still free.
  const int32_t expected[] = {2, 4, 4, 8, 8, 8, 8, 16, 16};
  for (int32_t i = 0; i < 9; ++i) {
    list.add(QRXDGenTypeIdent(QRX_TYP_REAL), QRXDGenIdent(("f" + std::to_string(i)).c_str()));
    EXPECT_EQ(i + 1, list.count());
    EXPECT_EQ(expected[i], list.capacity()) << "after " << i + 1;
  }
  EXPECT_STREQ("f8", list.ident(8).identifier());
  QRXDGenArgList copy(list);
  EXPECT_EQ(9, copy.count());
  EXPECT_STREQ("f0", copy.ident(0).identifier());
}

TEST(CodegenWriterTest, initializerBreaksAfterTheTenthAndTwentiethSeparators) {
  std::vector<QRXDGenIntExpr> values;
  for (int i = 0; i < 25; ++i) values.emplace_back(i);
  std::vector<const QRXDGenExpr*> items;
  // The addresses are taken in a second loop because the vector may move its elements while it
  // grows; pointers taken during the first loop could dangle.
  for (const QRXDGenIntExpr& v : values) items.push_back(&v);
  QRXDGenArrayInitializer init(25, items.data());
  std::ostringstream out;
  QRXDGenCProgram w(out);
  w << init;
  // The brace of " { " raises the level: the broken lines start at the
  // level and then the three blanks of the separator.
  EXPECT_EQ(" { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, \n      10, 11, 12, 13, 14, 15, 16, 17, 18, 19, \n"
            "      20, 21, 22, 23, 24} ",
            out.str());
  EXPECT_EQ(1, init.isArray());
  EXPECT_EQ(0, init.isArray2());
}

TEST(CodegenWriterTest, qualifiedNamesPerFlavour) {
  std::ostringstream c;
  QRXDGenCProgram cw(c);
  // One identifier with a qualifier is spelled by the writer it goes to: C joins both parts into
  // one name, C++ puts "::" between them, and Java writes the bare name even with no scope set.
  cw << QRXDGenIdent("qrxModel", "Classify");
  EXPECT_EQ("qrxModelClassify", c.str());
  std::ostringstream cpp;
  QRXDGenCppProgram pw(cpp);
  pw << QRXDGenIdent("QRXModel", "classify");
  EXPECT_EQ("QRXModel::classify", cpp.str());
  // Inside its own scope the qualifier is left out.
  std::ostringstream scoped;
  QRXDGenCppProgram sw(scoped);
  sw.setScopeName("QRXModel");
  sw << QRXDGenIdent("QRXModel", "classify");
  EXPECT_EQ("classify", scoped.str());
  std::ostringstream java;
  QRXDGenJavaProgram jw(java);
  jw << QRXDGenIdent("QRXModel", "classify");
  EXPECT_EQ("classify", java.str());
}

TEST(CodegenWriterTest, statementsAndMembers) {
  std::ostringstream out;
  QRXDGenCProgram w(out);
  // The pointer in the type decides how members are reached: age prints as "pf->AGE". The struct
  // mark adds the keyword that the C declaration needs, as the expected text at the end shows.
  const QRXDGenVariable pf(QRXDGenTypeIdent("QRXModelInput").setStruct().addr(QRX_ADDR_POINTER), QRXDGenIdent("pf"));
  const QRXDGenMemberVariable age(pf, QRXDGenTypeIdent(QRX_TYP_REAL), QRXDGenIdent("AGE"));
  const QRXDGenRealExpr thirty(30);
  const QRXDGenOpExpr less(age, " < ", thirty);
  const QRXDGenIdent x("x");
  const QRXDGenIntExpr one(1);
  w.writeIfBegin(less);
  w.writeAssignStmt(x, one);
  w.writeIfEnd();
  // The brace that writeIfBegin writes raises the level, so the assignment is indented by three
  // blanks and writeIfEnd returns to the margin. Blanks before line ends belong to the expected
  // text.
  EXPECT_EQ("if ( pf->AGE < 30 ) { \n   x = 1;\n} /*endif*/\n", out.str());
  std::ostringstream decl;
  QRXDGenCProgram d(decl);
  QRXDGenArgList args;
  args.add(pf);
  d.writeFuncDecl(QRXDGenTypeIdent(QRX_TYP_INT), QRXDGenIdent("qrxModel", "Classify"), args);
  // A parameter starts on a line of its own after a blank and a tab, also at level 0.
  EXPECT_EQ("int qrxModelClassify(\n \tstruct QRXModelInput* pf);\n", decl.str());
}

// --- the model skeletons ------------------------------------------------------------------

TEST_F(CodegenTest, goldenSkeletons) {
  // Types 1 and 3 are the ones that answer with a class, 4 and 5 the ones that answer with a
  // value; a null name covers the default prefixes and "Spend" a given one.
  struct Case {
    const char* file;
    int cpp;
    int type;
    const char* name;
  } cases[] = {
      {"golden_c_class.txt", 0, 1, nullptr},
      {"golden_c_value.txt", 0, 4, "Spend"},
      {"golden_cpp_class.txt", 1, 3, nullptr},
      {"golden_cpp_value.txt", 1, 5, "Spend"},
  };
  for (const Case& c : cases) {
    const std::string text = codegenSkeleton(c.cpp, c.type, c.name);
    // With the variable set to a directory, the fresh text is written there before the comparison.
    // If that is the golden directory itself, the comparison reads back what was just written, so
    // the differences have to be looked at by hand.
    if (std::getenv("QRX_CODEGEN_GOLDEN_OUT") != nullptr)
      codegenWrite(std::string(std::getenv("QRX_CODEGEN_GOLDEN_OUT")) + "/" + c.file, text);
    EXPECT_EQ(codegenRead(codegenTestsDir() + "/" + c.file), text) << c.file;
  }
}

TEST_F(CodegenTest, headerFrameIsThirteenLinesSixtySevenWide) {
  const std::string text = codegenSkeleton(0, 1, nullptr);
  std::istringstream lines(text);
  std::string line;
  // Each of the thirteen lines is a complete comment: the opening mark takes columns 0 and 1, the
  // closing mark columns 65 and 66, hence the width of 67.
  for (int i = 0; i < 13; ++i) {
    ASSERT_TRUE(static_cast<bool>(std::getline(lines, line)));
    EXPECT_EQ(67u, line.size()) << i << ": " << line;
    EXPECT_EQ("/*", line.substr(0, 2));
    EXPECT_EQ("*/", line.substr(65));
  }
  EXPECT_NE(std::string::npos, text.find("** Name of model =    unknown\n** Generated at :     Thu Dec 17 12:00:00 2026\n*/\n"));
  const std::string named = codegenSkeleton(1, 3, "Churn");
  EXPECT_NE(std::string::npos, named.find("** Name of model =    Churn\n"));
}

TEST_F(CodegenTest, typeTwoWritesNoResultStructure) {
  const std::string text = codegenSkeleton(0, 2, nullptr);
  // A search that must find nothing also succeeds when the spelling no longer fits, so these
  // strings have to follow the generator's text to the blank, including the one before the brace
  // in the second.
  EXPECT_EQ(std::string::npos, text.find("struct QRXModelPredicted{"));
  EXPECT_EQ(std::string::npos, text.find("struct QRXModelPredictedClass {"));
  EXPECT_EQ(std::string::npos, text.find("struct QRXModelPredictedValue{"));
  EXPECT_EQ(std::string::npos, text.find("extern\nint qrxModelClassify"));
  EXPECT_EQ(std::string::npos, text.find("extern\nint qrxModelPredictValue"));
  // The set functions are still declared.
  EXPECT_NE(std::string::npos, text.find("extern\nint qrxModelSetRealValue(\n"));
}

TEST_F(CodegenTest, otherFieldTypesInTheSkeleton) {
  std::ostringstream out;
  QRXDGenCProgram w(out);
  QRXDGenCModel model(w);
  model.setClock(&codegenFixedClock);
  // Fields added one at a time go through the same path as a whole list, and their order is the
  // order of the assignments checked below.
  model.addInputField(QRXDGenTypeIdent(QRX_TYP_INT), QRXDGenIdent("N"));
  model.addInputField(QRXDGenTypeIdent(QRX_TYP_REAL), QRXDGenIdent("R"));
  model.setModelType(1);
  model.beginCode(1);
  model.endCode();
  const std::string text = out.str();
  EXPECT_NE(std::string::npos, text.find("   int  N;\t   /* N */\n"));
  // The reset function's assignment stays unfinished; the sample main
  // writes the missing string.
  EXPECT_NE(std::string::npos, text.find("   \tpf->N = \tpf->R = QRX_MISSING_REAL;\n"));
  EXPECT_NE(std::string::npos, text.find("inputValues.N = QRX_MISSING_STRING;\n"));
  // Only type 3 has a base class, so the others name none.
  const std::string cpp = codegenSkeleton(1, 1, nullptr);
  EXPECT_NE(std::string::npos, cpp.find("class QRXModel {\n"));
  EXPECT_EQ(std::string::npos, cpp.find("QRXClassifier"));
}

// The generated set functions store values, refuse the other type and
// unknown names; the file compiles with the sample main too.
TEST_F(CodegenTest, generatedSetFunctionsCompileAndAnswer) {
  // The same text serves as header and as source: QRX_INCLUDE_CODE, defined before the include,
  // brings in the function bodies, and without it only the declarations remain.
  const std::string skeleton = codegenSkeleton(0, 1, nullptr);
  codegenWrite(path("model.h"), skeleton);
  codegenWrite(path("driver.c"),
               "#define QRX_INCLUDE_CODE\n#include \"model.h\"\n"
               "int main(void) {\n"
               "  struct QRXModelInput in;\n"
               "  qrxModelResetValues(&in);\n"
               "  printf(\"reset %d %d %d\\n\", in.AGE == QRX_MISSING_REAL, in.GENDER == QRX_MISSING_STRING,\n"
               "         in._2nd_income == QRX_MISSING_REAL);\n"
               "  printf(\"%d\", qrxModelSetRealValue(&in, \"AGE\", 41.5));\n"
               "  printf(\" %d\", qrxModelSetRealValue(&in, \"GENDER\", 1.0));\n"
               "  printf(\" %d\", qrxModelSetRealValue(&in, \"NONE\", 1.0));\n"
               "  printf(\" %d\", qrxModelSetStringValue(&in, \"GENDER\", \"F\"));\n"
               "  printf(\" %d\", qrxModelSetStringValue(&in, \"AGE\", \"x\"));\n"
               "  printf(\" %d\", qrxModelSetRealValue(&in, \"2nd income\", 7.0));\n"
               "  printf(\" %d\", qrxModelSetRealValue(&in, \"_2nd_income\", 8.0));\n"
               "  printf(\"\\n%g %s %g\\n\", in.AGE, in.GENDER, in._2nd_income);\n"
               "  return 0;\n"
               "}\n");
  ASSERT_EQ("", compile({"cc", "-Wall", "-o", path("driver"), path("driver.c")}));
  // A set function returns 0 when the value was stored, -2 when the field exists with the other
  // type and -1 when no field has the name. Names are matched in their original form: "2nd income"
  // is stored, while its identifier "_2nd_income" gives -1.
  EXPECT_EQ("reset 1 1 1\n0 -2 -1 0 -2 0 -1\n41.5 F 7\n", run(path("driver")));

  codegenWrite(path("model.c"), skeleton);
  ASSERT_EQ("", compile({"cc", "-DQRX_INCLUDE_CODE", "-DQRX_INCLUDE_MAIN", "-o", path("sample"), path("model.c")}));
  // Without the macros the text has to compile as a plain header. The variable gives the file a
  // definition of its own.
  codegenWrite(path("header.c"), "#include \"model.h\"\nint qrxCodegenHeaderOnly;\n");
  EXPECT_EQ("", compile({"cc", "-c", "-o", path("header.o"), path("header.c")}));
}

// --- end to end: the sample tree --------------------------------------------------------

namespace {

// The body of the sample tree (samples/risk_tree.pmml) through the writer:
// a missing value stops at the node reached, whose score and share of its
// records answer.
void codegenTreeBody(QRXDGenProgram& w, const QRXDGenVariable& input, const QRXDGenVariable& result) {
  // The caller decides how members are spelled: a pointer parameter gives "->" in C, and default
  // variables give the bare member names that a C++ member function needs.
  const QRXDGenTypeIdent real(QRX_TYP_REAL);
  const QRXDGenMemberVariable age(input, real, QRXDGenIdent("age"));
  const QRXDGenMemberVariable income(input, real, QRXDGenIdent("income"));
  const QRXDGenMemberVariable classId(result, QRXDGenTypeIdent(QRX_TYP_STRING), QRXDGenIdent("classID"));
  const QRXDGenMemberVariable confidence(result, real, QRXDGenIdent("confidence"));
  const QRXDGenIdent missing("QRX_MISSING_REAL");
  const QRXDGenRealExpr thirty(30), limit(20000);
  // Each answer ends in a return, so the conditions can follow one another without an else;
  // whatever comes after an answered condition runs only when it was false.
  auto answer = [&](const char* score, double share) {
    w << classId << " = \"" << score << "\";\n";
    w.writeAssignStmt(confidence, QRXDGenRealExpr(share));
    w << "return 0;\n";
  };
  // Missing values have to be tested before the comparison with the limit, because the missing
  // marker is itself a number that "<" would accept.
  w.writeIfBegin(QRXDGenOpExpr(age, " == ", missing));
  answer("low", 0.55);
  w.writeIfEnd();
  w.writeIfBegin(QRXDGenOpExpr(age, " < ", thirty));
  answer("high", 0.75);
  w.writeIfEnd();
  w.writeIfBegin(QRXDGenOpExpr(income, " == ", missing));
  answer("low", 0.75);
  w.writeIfEnd();
  w.writeIfBegin(QRXDGenOpExpr(income, " < ", limit));
  answer("high", 0.6);
  w.writeIfEnd();
  // Reached only with an age of 30 or more and an income of 20000 or more. For example, age 40
  // with income 15000 has already returned "high" at 0.6, while age 40 with income 20000 ends
  // here.
  answer("low", 0.925);
}

// The input fields of samples/risk_tree.pmml (its mining fields but the
// predicted one), all continuous: reals.
QRXDGenArgList codegenTreeFields() {
  QRXDGenArgList fields;
  std::istringstream in(codegenRead(std::string(QRX_TEST_DATA_DIR) + "/../../samples/risk_tree.pmml"));
  std::string line;
  const std::string tag = "<MiningField name=\"";
  while (std::getline(in, line)) {
    const size_t at = line.find(tag);
    // The scan goes line by line, so a field's name and its usage have to stand on the same line
    // of the PMML file, and the name has to be the first attribute.
    if (at == std::string::npos || line.find("usageType=\"predicted\"") != std::string::npos) continue;
    const size_t from = at + tag.size();
    // The name runs from the end of the tag text up to the next quote; entities in it would not be
    // decoded.
    const std::string name = line.substr(from, line.find('"', from) - from);
    fields.add(QRXDGenTypeIdent(QRX_TYP_REAL), QRXDGenIdent(name.c_str()));
  }
  return fields;
}

std::string codegenTreeSource(int cpp) {
  std::ostringstream out;
  QRXDGenCProgram cWriter(out);
  QRXDGenCppProgram cppWriter(out);
  QRXDGenCModel cModel(cWriter);
  QRXDGenCppModel cppModel(cppWriter);
  QRXDGenModel& model = cpp ? static_cast<QRXDGenModel&>(cppModel) : static_cast<QRXDGenModel&>(cModel);
  model.setClock(&codegenFixedClock);
  model.setName("risk_tree");
  model.setInputFields(codegenTreeFields());
  // Both types answer with a class. C++ takes 3, the type whose class has a base class, and C
  // takes 1.
  model.setModelType(cpp ? 3 : 1);
  model.beginCode(1);
  model.writeApplyFuncBegin();
  if (cpp) {
    // The members of the class itself.
    codegenTreeBody(model.writer(), QRXDGenVariable(), QRXDGenVariable());
  } else {
    codegenTreeBody(model.writer(), model.inputParameter(), model.resultParameter());
  }
  model.writer().writeFuncEnd();
  model.endCode();
  return out.str();
}

// The customers of samples/customers.sql: id, age (NAN for NULL), income.
struct CodegenCustomer {
  int id;
  // A NULL is stored as -1, and the driver code treats a negative age as missing.
  double age;
  double income;
};

std::vector<CodegenCustomer> codegenCustomers() {
  std::vector<CodegenCustomer> rows;
  std::istringstream in(codegenRead(std::string(QRX_TEST_DATA_DIR) + "/../../samples/customers.sql"));
  std::string line;
  while (std::getline(in, line)) {
    const size_t open = line.find("VALUES (");
    if (open == std::string::npos) continue;
    CodegenCustomer c{};
    char age[32] = {0};
    // The offset 8 is the length of "VALUES (". The age is read as text up to the comma because it
    // may be the word NULL, and 31 characters leave room for the terminator. A row whose three
    // values don't parse is skipped without a message, which the count of customers in the C test
    // would reveal.
    if (std::sscanf(line.c_str() + open + 8, "%d, %31[^,], %lf", &c.id, age, &c.income) != 3) continue;
    c.age = std::strcmp(age, "NULL") == 0 ? -1 : std::atof(age);
    rows.push_back(c);
  }
  return rows;
}

// What DM_getPredClass answers for each customer, as the SQL test of the
// tree checks it on every host: age < 30 is high; from 30, income below
// 20000 is high, else low; the missing age stays at the root, low.
std::string codegenTreeClasses() {
  // The lines have the form "1|high", which is also what the generated drivers print, so the two
  // texts can be compared whole.
  return codegenRead(std::string(QRX_TEST_DATA_DIR) + "/../sql/apply_risk_tree_customers.expected");
}

std::string codegenDriverCalls(int cpp) {
  std::string calls;
  for (const CodegenCustomer& c : codegenCustomers()) {
    const std::string id = std::to_string(c.id);
    if (cpp) {
      // Each customer starts from reset values; otherwise a missing age would keep the age of the
      // customer before. The age is assigned only when it is known, so NULL reaches the tree as
      // the missing marker.
      calls += "  m.ResetValues();\n";
      if (c.age >= 0) calls += "  m.age = " + std::to_string(c.age) + ";\n";
      calls += "  m.income = " + std::to_string(c.income) + ";\n";
      calls += "  if (m.classify() == 0) std::printf(\"" + id + "|%s\\n\", m.classID);\n";
    } else {
      calls += "  qrxModelResetValues(&in);\n";
      // C goes through the set function and thereby checks the lookup by name as well; any refusal
      // ends the driver with status 1. C++ assigns the members directly.
      if (c.age >= 0) calls += "  if (qrxModelSetRealValue(&in, \"age\", " + std::to_string(c.age) + ") != 0) return 1;\n";
      calls += "  if (qrxModelSetRealValue(&in, \"income\", " + std::to_string(c.income) + ") != 0) return 1;\n";
      calls += "  if (qrxModelClassify(&in, &res) == 0) printf(\"" + id + "|%s\\n\", res.classID);\n";
    }
  }
  return calls;
}

}  // namespace

TEST_F(CodegenTest, sampleTreeInCGivesTheEngineClasses) {
  // The helpers return empty lists for unreadable files, and an empty driver would print nothing.
  // These checks stop the test before it compares such results.
  ASSERT_EQ(7u, codegenCustomers().size());
  const QRXDGenArgList fields = codegenTreeFields();
  ASSERT_EQ(2, fields.count());
  EXPECT_STREQ("age", fields.ident(0).identifier());
  EXPECT_STREQ("income", fields.ident(1).identifier());
  // The expected file is pinned here too, so a change to the data that the SQL test shares has to
  // be made knowingly in both places.
  ASSERT_EQ("1|high\n2|high\n3|low\n4|low\n5|high\n6|low\n7|low\n", codegenTreeClasses());
  codegenWrite(path("risk_tree.c"), codegenTreeSource(0));
  codegenWrite(path("tree_driver.c"), "#include \"risk_tree.c\"\nint main(void) {\n"
                                      "  struct QRXModelInput in;\n  struct QRXModelPredictedClass res;\n" +
                                          codegenDriverCalls(0) + "  return 0;\n}\n");
  ASSERT_EQ("", compile({"cc", "-Wall", "-DQRX_INCLUDE_CODE", "-o", path("tree_c"), path("tree_driver.c")}));
  EXPECT_EQ(codegenTreeClasses(), run(path("tree_c")));
  EXPECT_EQ("", compile({"cc", "-DQRX_INCLUDE_CODE", "-DQRX_INCLUDE_MAIN", "-o", path("tree_main"),
                         path("risk_tree.c")}));
  // The sample main sets no field, so the age is missing and the first condition answers "low"
  // with 0.55, printed as 55 percent.
  EXPECT_EQ("predicted class is 'low'\nconfidence = 55 percent\n", run(path("tree_main")));
}

TEST_F(CodegenTest, sampleTreeInCppGivesTheEngineClasses) {
  codegenWrite(path("risk_tree.h"), codegenTreeSource(1));
  codegenWrite(path("tree_driver.cpp"), "#include <cstdio>\n#include \"risk_tree.h\"\n"
                                        "int main() {\n  QRXModel m;\n" +
                                            codegenDriverCalls(1) + "  return 0;\n}\n");
  // The macro brings the member functions into the single file that includes the header, so
  // nothing else has to be linked.
  ASSERT_EQ("", compile({"c++", "-Wall", "-DQRX_INCLUDE_CODE", "-o", path("tree_cpp"), path("tree_driver.cpp")}));
  EXPECT_EQ(codegenTreeClasses(), run(path("tree_cpp")));
}

// --- Java -------------------------------------------------------------------------------

TEST_F(CodegenTest, javaClassCompiles) {
  std::ostringstream out;
  QRXDGenJavaProgram w(out);
  const QRXDGenTypeIdent real(QRX_TYP_REAL);
  const QRXDGenTypeIdent integer(QRX_TYP_INT);
  // A public class has to stand in a file of its own name, so this name, the file Gen.java and the
  // argument of the java command change together.
  w << "public class Gen {\n";
  w.writeDefConst(integer, QRXDGenIdent("LIMIT"), QRXDGenIntExpr(3));
  // The keyword is written by hand in front of the function, since the static main below calls it
  // without an object.
  w << "static ";
  QRXDGenArgList args;
  args.add(real, QRXDGenIdent("x value"));
  w.writeFuncBegin(real, QRXDGenIdent("Gen", "twice"), args);
  const QRXDGenIdent x("x value");
  const QRXDGenIdent n("n");
  const QRXDGenIdent limit("LIMIT");
  const QRXDGenIntExpr zero(0), one(1);
  w.writeVarDecl(QRXDGenVariable(integer, n));
  w.writeAssignStmt(n, zero);
  w.writeWhileBegin(QRXDGenOpExpr(n, " < ", limit));
  w.writeAssignStmt(n, QRXDGenOpExpr(n, " + ", one));
  w.writeWhileEnd();
  w.writeIfBegin(QRXDGenOpExpr(x, " < ", zero));
  w.writeAssignStmt(x, QRXDGenOpExpr(zero, " - ", x));
  w.writeIfEnd();
  // This line is plain text, so it has to use the identifier that the writer makes of "x value",
  // which is "x_value".
  w << "return x_value * 2 + n - LIMIT;\n";
  w.writeFuncEnd();
  w << "public static void main(String[] args) {\n"
       "System.out.println(twice(-4.5));\n"
       "}\n"
       "}\n";
  EXPECT_EQ(0, w.getLevel());
  const std::string text = out.str();
  EXPECT_NE(std::string::npos, text.find("   public static final int LIMIT=3;\n"));
  // The brace of the class has raised the level to one, so three blanks of indentation stand in
  // front of the blank and tab of the parameter.
  EXPECT_NE(std::string::npos, text.find("double twice(\n    \tdouble x_value)"));
  codegenWrite(path("Gen.java"), text);
  ASSERT_EQ("", compile({"javac", "-d", mvDir, path("Gen.java")})) << text;
  const std::string log = path("java.out");
  ASSERT_EQ(0, codegenRun({"java", "-cp", mvDir, "Gen"}, log));
  // The loop counts n up to LIMIT, 3, and the condition turns -4.5 into 4.5. The result is 4.5 * 2
  // + 3 - 3 = 9.0.
  EXPECT_EQ("9.0\n", codegenRead(log));
}

// --- hostile names --------------------------------------------------------------------

namespace {

// Names that end comments and literals, splice lines through a trigraph,
// or hold line ends, quotes, backslashes and bytes of UTF-8: the model's
// and the fields' names of the skeletons below.
const char* const kCodegenHostileModel = "m */ int injected(void) { return 9; } /*\n#error injected ?" "?/";
struct CodegenHostileField {
  const char* name;
  QRX_TYP type;
  const char* asC;  // the same name as a C literal, written by hand
};
// The first entry has to stay first and a real: the apply function reads it, and the drivers below
// name it "ax22b", the quote being hex 22. The hand-written literals use octal escapes because a
// hex escape in C would also swallow hex digits that follow it.
const CodegenHostileField kCodegenHostileFields[] = {
    {"a\"b", QRX_TYP_REAL, "\"a\\\"b\""},
    {"line\nfeed", QRX_TYP_STRING, "\"line\\nfeed\""},
    {"x?" "?/", QRX_TYP_REAL, "\"x?\\?/\""},
    {"end */ #error in comment /* again", QRX_TYP_REAL, "\"end */ #error in comment /* again\""},
    {"back\\slash", QRX_TYP_REAL, "\"back\\\\slash\""},
    {"\xc3\xa9t\xc3\xa9", QRX_TYP_REAL, "\"\\303\\251t\\303\\251\""},
    {"\"); return 7; (\"", QRX_TYP_STRING, "\"\\\"); return 7; (\\\"\""},
    {"tab\tand\x01", QRX_TYP_REAL, "\"tab\\tand\\001\""},
};

// A skeleton over the hostile names whose apply function answers from the
// first field alone: "set" when it is no missing value, else "unset".
std::string codegenHostileSkeleton(int cpp, int type) {
  std::ostringstream out;
  QRXDGenCProgram cWriter(out);
  QRXDGenCppProgram cppWriter(out);
  QRXDGenCModel cModel(cWriter);
  QRXDGenCppModel cppModel(cppWriter);
  QRXDGenModel& model = cpp ? static_cast<QRXDGenModel&>(cppModel) : static_cast<QRXDGenModel&>(cModel);
  model.setClock(&codegenFixedClock);
  model.setName(kCodegenHostileModel);
  QRXDGenArgList fields;
  for (const CodegenHostileField& f : kCodegenHostileFields) fields.add(QRXDGenTypeIdent(f.type), QRXDGenIdent(f.name));
  model.setInputFields(fields);
  model.setModelType(type);
  model.beginCode(1);
  model.writeApplyFuncBegin();
  QRXDGenProgram& w = model.writer();
  const bool classification = type == 1 || type == 3;
  const QRXDGenVariable input = cpp ? QRXDGenVariable() : model.inputParameter();
  const QRXDGenVariable result = cpp ? QRXDGenVariable() : model.resultParameter();
  const QRXDGenMemberVariable first(input, QRXDGenTypeIdent(QRX_TYP_REAL), QRXDGenIdent(kCodegenHostileFields[0].name));
  // This case has to come first, because type 1 counts as a classification too. In C++ only type 3
  // answers through classID here; for the other types the return value itself is the answer, 1 for
  // a missing first field and 0 for a set one.
  if (cpp && type != 3) {
    w << "return " << first << " == QRX_MISSING_REAL ? 1 : 0;\n";
  } else if (classification) {
    const QRXDGenMemberVariable classId(result, QRXDGenTypeIdent(QRX_TYP_STRING), QRXDGenIdent("classID"));
    const QRXDGenMemberVariable confidence(result, QRXDGenTypeIdent(QRX_TYP_REAL), QRXDGenIdent("confidence"));
    w << classId << " = " << first << " == QRX_MISSING_REAL ? ";
    // The literal writer supplies the quotes and escapes; text sent with the shift operator goes
    // out as it is.
    w.writeStringLiteral("unset");
    w << " : ";
    w.writeStringLiteral("set");
    w << ";\n";
    w.writeAssignStmt(confidence, QRXDGenRealExpr(0.5));
    w << "return 0;\n";
  } else {
    const QRXDGenMemberVariable value(result, QRXDGenTypeIdent(QRX_TYP_REAL), QRXDGenIdent("predictedValue"));
    // The value kinds in C answer with twice the first field, so the result depends on the input.
    w.writeAssignStmt(value, QRXDGenOpExpr(first, " * ", QRXDGenRealExpr(2)));
    w << "return 0;\n";
  }
  w.writeFuncEnd();
  model.endCode();
  return out.str();
}

}  // namespace

// The names stay text: the C program sets every field by its own name,
// answers what its apply function says and holds nothing of the names as
// code; the header part goes into a second file of the same program.
TEST_F(CodegenTest, hostileNamesInCStayTextAndTheHeaderLinksTwice) {
  const std::string skeleton = codegenHostileSkeleton(0, 1);
  codegenWrite(path("hostile.h"), skeleton);
  std::string calls;
  for (const CodegenHostileField& f : kCodegenHostileFields) {
    // The names come from the hand-written literals and not from the generator's escaping, so a
    // wrong escape in the generated lookup shows as a nonzero result instead of cancelling out.
    calls += f.type == QRX_TYP_REAL ? std::string("  printf(\" %d\", qrxModelSetRealValue(&in, ") + f.asC + ", 1.5));\n"
                                    : std::string("  printf(\" %d\", qrxModelSetStringValue(&in, ") + f.asC + ", \"v\"));\n";
  }
  codegenWrite(path("hostile_main.c"),
               "#include <stdio.h>\n#define QRX_INCLUDE_CODE\n#include \"hostile.h\"\n"
               "int qrxCodegenOther(void);\n"
               "int main(void) {\n  struct QRXModelInput in;\n  struct QRXModelPredictedClass res;\n"
               "  qrxModelResetValues(&in);\n"
               "  qrxModelClassify(&in, &res);\n  printf(\"%s\", res.classID);\n" +
                   calls +
                   "  qrxModelClassify(&in, &res);\n  printf(\"\\n%s %g\\n\", res.classID, res.confidence);\n"
                   "  return qrxCodegenOther();\n}\n");
  // This file includes the header without the code macro and reads the global input. The link
  // fails if the header part defines something a second time, and a nonzero field would turn the
  // exit status into 3.
  codegenWrite(path("hostile_other.c"), "#include \"hostile.h\"\n"
                                        "int qrxCodegenOther(void) { return qrxModelGlobalInput.ax22b == 0 ? 0 : 3; }\n");
  ASSERT_EQ("", compile({"cc", "-trigraphs", "-Wall", "-Wextra", "-Werror", "-o", path("hostile"),
                         path("hostile_main.c"), path("hostile_other.c")}))
      << skeleton;
  // The first answer comes before any field is set, hence "unset". The eight zeros are the eight
  // accepted fields, and the second answer sees 1.5 in the first of them.
  EXPECT_EQ("unset 0 0 0 0 0 0 0 0\nset 0.5\n", run(path("hostile")));
  EXPECT_EQ(std::string::npos, skeleton.find("\n#error")) << "no line of a name starts a directive";
  // Inside the comment the end mark is split by a blank, the line end becomes a blank and the
  // question marks are separated, so neither the comment nor its line can be ended by the name.
  EXPECT_NE(std::string::npos, skeleton.find("** Name of model =    m * / int injected(void) { return 9; } / *"
                                             " #error injected ? ?/\n"));
}

// Every flavour's skeleton, over the hostile names, compiles without a
// warning: C with its sample main for both model kinds, C++ for every
// model type with the header in a second file.
TEST_F(CodegenTest, everySkeletonCompilesWithoutWarnings) {
  for (int type : {1, 4}) {
    SCOPED_TRACE(type);
    codegenWrite(path("sample.c"), codegenHostileSkeleton(0, type));
    ASSERT_EQ("", compile({"cc", "-trigraphs", "-Wall", "-Wextra", "-Werror", "-DQRX_INCLUDE_CODE",
                           "-DQRX_INCLUDE_MAIN", "-o", path("sample"), path("sample.c")}));
    // The sample main leaves every field missing.
    EXPECT_EQ(type == 1 ? "predicted class is 'unset'\nconfidence = 50 percent\n" : "predicted value is '0'\n",
              run(path("sample")));
  }
  for (int type : {1, 3, 4, 5}) {
    SCOPED_TRACE(type);
    codegenWrite(path("model.h"), codegenHostileSkeleton(1, type));
    // Only this file gets the function bodies; main.cpp sees the declarations. The link thus
    // checks that the bodies exist once and that the header can be included in two files.
    codegenWrite(path("code.cpp"), "#define QRX_INCLUDE_CODE\n#include \"model.h\"\n");
    codegenWrite(path("main.cpp"),
                 "#include <cstdio>\n#include \"model.h\"\n"
                 "int main() {\n  QRXModel m;\n  m.ResetValues();\n  const int unset = m.classify();\n"
                 "  m.ax22b = 1.5;\n  std::printf(\"%d %d\\n\", unset, m.classify());\n  return 0;\n}\n");
    ASSERT_EQ("", compile({"c++", "-trigraphs", "-Wall", "-Wextra", "-Werror", "-o", path("cpp"), path("main.cpp"),
                           path("code.cpp")}));
    // Type 3 returns 0 both times, because its answer goes into classID. The others return 1 while
    // the first field is missing and 0 after it was set to 1.5.
    EXPECT_EQ(type == 3 ? "0 0\n" : "1 0\n", run(path("cpp")));
  }
}

// Java: string literals hold exactly their text (a quote, a line end, a
// backslash before "u", characters outside ASCII), a comment is not ended
// by a name, and static arrays of one and two levels are Java.
TEST_F(CodegenTest, javaLiteralsCommentsAndStaticArraysCompileWithoutWarnings) {
  // Java replaces a backslash, "u" and four hex digits before it splits the source into tokens,
  // even inside literals, so the third text would end its string early unless its backslash is
  // escaped. The fourth holds a character beyond 16 bits, which takes two units, 55357 and 56832.
  // A byte that isn't valid UTF-8 keeps its own value, 255.
  struct Literal {
    const char* text;
    const char* units;  // its UTF-16 units, by hand
  } literals[] = {
      {"\"); System.exit(3); (\"", "34 41 59 32 83 121 115 116 101 109 46 101 120 105 116 40 51 41 59 32 40 34"},
      {"a\nb\r\x01", "97 10 98 13 1"},
      {"\\u0022\\", "92 117 48 48 50 50 92"},
      {"\xc3\xa9\xf0\x9f\x98\x80", "233 55357 56832"},
      {"\xff", "255"},
  };
  std::ostringstream out;
  QRXDGenJavaProgram w(out);
  w << "public class Hostile {\n";
  w << "/* ";
  // The escape 002a stands for an asterisk, so the second half would close the comment in Java
  // just as the plain mark would. A static block that got out would run before main and show as
  // exit status 4 or 5.
  w.writeCommentText("x */ static { System.exit(4); } /* \\u002a/ static { System.exit(5); }");
  w << " */\n";
  const double coefficients[] = {1, 2.5};
  const QRXDGenArrayInitializer coefficientValues(2, coefficients);
  w << QRXDGenStaticArray(QRXDGenVariable(QRXDGenTypeIdent(QRX_TYP_REAL), QRXDGenIdent("COEF")), coefficientValues);
  const double row0[] = {1, 2}, row1[] = {3, 4};
  const QRXDGenArrayInitializer first(2, row0), second(2, row1);
  // The outer initializer takes pointers to the row initializers, which are therefore named
  // variables and not temporaries; nesting them gives the array its second level.
  const QRXDGenExpr* rows[] = {&first, &second};
  const QRXDGenArrayInitializer matrix(2, rows);
  w << QRXDGenStaticArray(QRXDGenVariable(QRXDGenTypeIdent(QRX_TYP_REAL), QRXDGenIdent("M")), matrix);
  w << "static String[] texts = {\n";
  for (const Literal& l : literals) {
    w.writeStringLiteral(l.text);
    // Java allows a comma after the last element, so the loop needs no special case for it.
    w << ",\n";
  }
  w << "};\n";
  // The program prints the UTF-16 units as decimal numbers, so the comparison doesn't depend on
  // the encoding of the console. The last line adds 1, 2.5 and the first element of the second
  // row, 3, which gives 6.5.
  w << "public static void main(String[] args) {\n"
       "for (String s : texts) {\n"
       "StringBuilder b = new StringBuilder();\n"
       "for (int i = 0; i < s.length(); ++i) b.append(i == 0 ? \"\" : \" \").append((int) s.charAt(i));\n"
       "System.out.println(b);\n"
       "}\n"
       "System.out.println(COEF[0] + COEF[1] + M[1][0]);\n"
       "}\n"
       "}\n";
  const std::string text = out.str();
  EXPECT_NE(std::string::npos, text.find("static double COEF[] =  { 1, 2.5} ;\n")) << text;
  codegenWrite(path("Hostile.java"), text);
  // All lint warnings count as errors here, so the array declarations and literals have to be
  // accepted without any remark.
  ASSERT_EQ("", compile({"javac", "-Xlint:all", "-Werror", "-d", mvDir, path("Hostile.java")})) << text;
  const std::string log = path("hostile.out");
  ASSERT_EQ(0, codegenRun({"java", "-cp", mvDir, "Hostile"}, log));
  std::string expected;
  for (const Literal& l : literals) expected += std::string(l.units) + "\n";
  EXPECT_EQ(expected + "6.5\n", codegenRead(log));
}
