/*
 * Takes models through their forms and back: PMML text in several encodings goes in, the stored
 * form (a header and the packed text) comes out, and a second model made from those bytes must
 * give the same text and facts. The fixture's makers keep the constructor's status in lastRc and
 * return the model even on failure, so a test can go on to ask for the message. Other tests cover
 * line-break stripping against a simple reference, export to files, borrowed and released buffers,
 * damaged input, and which file names an SQL caller may use. File names resolve against the
 * private directory that SetUp sets.
 */
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXHeadedModel.h"
#include "QRXModelFile.h"
#include "QRXModelTexts.h"
#include "model_test_support.h"

namespace {

using Bytes = std::vector<unsigned char>;

std::string qrxText(const QRXString& s) { return std::string(s.c_str(), s.length()); }

// UTF-8 of a text of the basic plane.
std::string utf8Of(const std::u16string& text) {
  // Each unit is encoded by itself, so a surrogate pair would come out as two three-byte forms,
  // which is not UTF-8; callers must keep to the basic plane. U+00E9 takes the middle branch: 0xC0
  // | 3 gives C3 and 0x80 | 0x29 gives A9.
  std::string utf8;
  for (char16_t u : text) {
    if (u < 0x80) {
      utf8 += static_cast<char>(u);
    } else if (u < 0x800) {
      utf8 += static_cast<char>(0xC0 | (u >> 6));
      utf8 += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      utf8 += static_cast<char>(0xE0 | (u >> 12));
      utf8 += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return utf8;
}

std::u16string u16(const std::string& utf8) {
  // Relies on the thread converter being UTF-8, as ModelTest::SetUp leaves it. The units are
  // copied up to the first zero unit while s is still alive.
  const QRXString s(utf8.c_str());
  const UChar* units = s.asUTF16();
  return std::u16string(units, QRXString::wcslen(units));
}

class HeadedModelTest : public ModelTest {
 protected:
  void SetUp() override {
    // The base goes first: it resets the trace and drops message instances before any model is
    // made. The variable then points file names at the test's own directory, which is why an
    // export to "out.pmml" is found at te.file("out.pmml").
    ModelTest::SetUp();
    te.env.set(qrxm::kFileDirVar, te.dir.path());
  }

  // A model from bytes in memory, as an SQL function makes it.
  std::unique_ptr<QRXHeadedModel> fromMemory(const Bytes& data, int copy = 1,
                                             const char* encoding = nullptr,
                                             QRXCallType callType = QRX_CALL_UDF) {
    // Starts at 1 so that a constructor that left it unset would not pass for success. With copy 0
    // a stored model is borrowed, not copied, so the caller's data must outlive the returned
    // model.
    short rc = 1;
    std::unique_ptr<QRXHeadedModel> m;
    if (encoding != nullptr)
      m = std::make_unique<QRXHeadedModel>(rc, callType, QRXString("test"), QRXLocale(),
                                           QRXString("UTF-8"), data.data(),
                                           static_cast<int32_t>(data.size()), QRXString(encoding), copy);
    else
      m = std::make_unique<QRXHeadedModel>(rc, callType, QRXString("test"), QRXLocale(),
                                           QRXString("UTF-8"), data.data(),
                                           static_cast<int32_t>(data.size()), copy);
    lastRc = rc;
    return m;
  }
  std::unique_ptr<QRXHeadedModel> fromPMML(const std::u16string& text, const QRXString* name = nullptr,
                                           int32_t type = 4, double version = 2.0) {
    // These bytes end with this function while the caller goes on reading the model, so the
    // constructor has to take what it needs of them before it returns.
    const Bytes be = utf16be(text);
    short rc = 1;
    auto m = std::make_unique<QRXHeadedModel>(rc, QRX_CALL_UDF, QRXString("test"), QRXLocale(),
                                              QRXString("UTF-8"), be.data(),
                                              static_cast<int32_t>(be.size()),
                                              static_cast<QRX_ResultType>(type), version, name);
    lastRc = rc;
    return m;
  }
  static Bytes stored(QRXHeadedModel& m) {
    QRXDMemData buf;
    EXPECT_EQ(m.getHeadedModelInBuffer(buf), 0);
    // Copied out because the buffer can point at memory that is not its own: for a borrowed model
    // it is the caller's data itself.
    return Bytes(buf.data, buf.data + buf.length);
  }
  static std::string exported(QRXHeadedModel& m) {
    QRXDMemData buf;
    EXPECT_EQ(m.getPMMLInBuffer(buf), 0);
    return std::string(reinterpret_cast<const char*>(buf.data), buf.length);
  }
  static std::u16string utf16Of(QRXHeadedModel& m) {
    QRXDMemData buf;
    EXPECT_EQ(m.getPMMLUTF16BEInBuffer(buf), 0);
    std::u16string s;
    // The high byte comes first, so 20 39 becomes U+2039. The bound i + 1 leaves out an odd last
    // byte instead of reading past the buffer.
    for (uint32_t i = 0; i + 1 < buf.length; i += 2)
      s += static_cast<char16_t>((buf.data[i] << 8) | buf.data[i + 1]);
    return s;
  }

  // Status of the latest construction only: the next fromMemory or fromPMML overwrites it, so it
  // must be checked before another model is made.
  short lastRc = 0;
};

// Many expectations below rest on this text. It holds no line breaks, so stripping leaves it
// alone; its accented letters have different bytes in each encoding tried; and the matrix 8 2 1 9
// has 3 wrong out of 20, the error rate of 15.
const std::string kTree =
    "<PMML version=\"2.0\"><DataDictionary><DataField name=\"caf\xc3\xa9\" optype=\"categorical\"/>"
    "<DataField name=\"y\" optype=\"categorical\"/></DataDictionary>"
    "<TreeModel modelName=\"Caf\xc3\xa9 model\" x-costRate=\"0.5\"><MiningSchema>"
    "<MiningField name=\"caf\xc3\xa9\"/><MiningField name=\"y\" usageType=\"predicted\"/></MiningSchema>"
    "<Extension><X-ConfusionMatrix><Array type=\"int\" n=\"2\">8 2 1 9</Array></X-ConfusionMatrix>"
    "</Extension></TreeModel></PMML>";

// The same document in another encoding, as bytes.
Bytes encoded(const std::string& utf8, const char* encoding, const std::string& declaration) {
  const QRXString text((declaration + utf8).c_str());
  if (std::string(encoding) == "UTF-8") return bytesOf(declaration + utf8);
  int ok = 0;
  const QRXString out = text.toCodepage(ok, QRXString(encoding));
  EXPECT_EQ(ok, 1);
  // Built from pointer and length, because UTF-16 bytes contain zeros that would end a C string.
  Bytes b(out.c_str(), out.c_str() + out.length());
  return b;
}

TEST_F(HeadedModelTest, pmmlRoundTripsThroughTheStoredFormInEveryEncoding) {
  const struct {
    const char* encoding;
    std::string declaration;
    const char* argument;  // the constructor's encoding, or none
  } cases[] = {
      {"UTF-8", "", nullptr},
      {"ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", nullptr},
      {"ISO-8859-1", "", "ISO-8859-1"},
      {"UTF-16", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>", nullptr},
      {"UTF-16", "", nullptr},
      {"UTF-8", "", "system"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.encoding) + " " + c.declaration + (c.argument ? c.argument : ""));
    const Bytes input = encoded(kTree, c.encoding, c.declaration);
    auto plain = fromMemory(input, 1, c.argument);
    ASSERT_EQ(lastRc, 0) << qrxText(plain->getErrorMsg());
    QRXString name;
    int na = 1;
    ASSERT_EQ(plain->getName(name, na), 0);
    EXPECT_EQ(na, 0);
    EXPECT_EQ(qrxText(name), "Caf\xc3\xa9 model");
    // The bytes must stay alive as long as back, which borrows them.
    const Bytes value = stored(*plain);
    auto back = fromMemory(value, 0);
    ASSERT_EQ(lastRc, 0);
    // The export is in the call's code page, UTF-8, whatever the input was encoded in, while the
    // XML declaration comes back word for word.
    EXPECT_EQ(exported(*back), c.declaration + kTree);
    QRX_ResultType type;
    EXPECT_EQ(back->getType(type), 0);
    EXPECT_EQ(type, 4);
    double version = 0;
    EXPECT_EQ(back->getPMMLVersion(version), 0);
    EXPECT_EQ(version, 2.0);
  }
  // The file export writes the same text.
  auto m = fromMemory(bytesOf(kTree));
  EXPECT_EQ(m->copyPMMLModelIntoFile(QRXString("out.pmml")), static_cast<int32_t>(kTree.size()));
  EXPECT_EQ(readFile(te.file("out.pmml")), kTree);
}

// An export that cannot be written whole keeps the file that was there and
// leaves no file of its own beside it; one that can replaces the file and
// keeps its mode. A link at the name is refused and stays.
TEST_F(HeadedModelTest, failedExportKeepsTheOldFile) {
  auto m = fromMemory(bytesOf(kTree));
  ASSERT_EQ(lastRc, 0);
  const std::string out = te.file("kept.pmml");
  const std::string old = "<PMML>the model that was there</PMML>";
  std::ofstream(out, std::ios::binary | std::ios::trunc) << old;
  ASSERT_EQ(0, ::chmod(out.c_str(), 0640));
  // A file-size limit below the text's size fails the write, in a child.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // By default exceeding the size limit kills the process. With the signal ignored the write
    // fails with an error instead, so the export runs its own failure path and can return a
    // negative value.
    std::signal(SIGXFSZ, SIG_IGN);
    // 16 bytes is far below the size of kTree. The limit is set in the child only, so the parent's
    // export further down can write the whole file.
    const struct rlimit limit = {16, 16};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::_exit(m->copyPMMLModelIntoFile(QRXString("kept.pmml")) < 0 ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(old, readFile(out));
  // Counts entries that start with ".kept.pmml.", the name plus a further part, which kept.pmml
  // itself does not match.
  int strays = 0;
  if (DIR* d = ::opendir(te.file("").c_str())) {
    while (const dirent* e = ::readdir(d))
      if (std::string(e->d_name).rfind(".kept.pmml.", 0) == 0) ++strays;
    ::closedir(d);
  }
  EXPECT_EQ(0, strays);

  EXPECT_EQ(m->copyPMMLModelIntoFile(QRXString("kept.pmml")), static_cast<int32_t>(kTree.size()));
  EXPECT_EQ(kTree, readFile(out));
  struct stat st;
  ASSERT_EQ(0, ::stat(out.c_str(), &st));
  // The mask drops the file-type bits from the mode. 0640 was set on the old file, so finding it
  // here shows that the replacement took it over.
  EXPECT_EQ(0640u, st.st_mode & 0777u);

  ASSERT_EQ(0, ::symlink(out.c_str(), te.file("link.pmml").c_str()));
  EXPECT_LT(m->copyPMMLModelIntoFile(QRXString("link.pmml")), 0);
  // lstat looks at the link itself; stat would follow it and could not tell a kept link from a
  // file written in its place.
  ASSERT_EQ(0, ::lstat(te.file("link.pmml").c_str(), &st));
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(kTree, readFile(out));
}

TEST_F(HeadedModelTest, encodingArgumentLeavesTheThreadConverterAlone) {
  const std::string before = qrxText(QRXString::getConverterName(QRXString::getDefaultConverter()));
  auto m = fromMemory(encoded(kTree, "ISO-8859-1", ""), 1, "ISO-8859-1");
  ASSERT_EQ(lastRc, 0);
  EXPECT_EQ(qrxText(QRXString::getConverterName(QRXString::getDefaultConverter())), before);
  // A failed construction still yields an object, and the reason is read from it.
  auto none = fromMemory(bytesOf(kTree), 1, "no-such-encoding");
  EXPECT_EQ(lastRc, -2);
  EXPECT_EQ(none->getErrorMsgId(), qrxm::kMsgNoConverter);
}

TEST_F(HeadedModelTest, lineBreaksAreStripped) {
  const struct {
    std::u16string in, out;
  } cases[] = {
      {u"<PMML version=\"2.0\">a\nb</PMML>", u"<PMML version=\"2.0\">a b</PMML>"},
      {u"<PMML version=\"2.0\">a \r\n   <X/></PMML>", u"<PMML version=\"2.0\">a<X/></PMML>"},
      {u"<PMML version=\"2.0\">a\rb</PMML>", u"<PMML version=\"2.0\">a\rb</PMML>"},
      {u"<PMML version=\"2.0\">a\t\n\n\t\u2039</PMML>", u"<PMML version=\"2.0\">a\u2039</PMML>"},
      {u"  <PMML version=\"2.0\">a \tb</PMML> \t\r\n  ", u"  <PMML version=\"2.0\">a \tb</PMML>"},
  };
  const QRXString name("N");
  // Each text is checked as built from UTF-16BE, again after a trip through the stored form, and
  // then as UTF-8 with and without a byte-order mark; the mark must not show up in the result.
  for (const auto& c : cases) {
    auto m = fromPMML(c.in, &name);
    ASSERT_EQ(lastRc, 0);
    EXPECT_EQ(utf16Of(*m), c.out);
    auto back = fromMemory(stored(*m), 1);
    EXPECT_EQ(utf16Of(*back), c.out);
    // Plain text, also after a byte-order mark, strips alike.
    const std::string utf8 = utf8Of(c.in);
    for (const std::string& prefix : {std::string(), std::string("\xEF\xBB\xBF")}) {
      auto plain = fromMemory(bytesOf(prefix + utf8), 1, "UTF-8");
      ASSERT_EQ(lastRc, 0);
      EXPECT_EQ(utf16Of(*plain), c.out) << prefix.size();
    }
  }
  // Plain text ends at its first NUL, in its ASCII start as after other
  // characters.
  const struct {
    // The lengths are given by hand because a string made from the literal alone would stop at the
    // first NUL. In the second case the NUL leaves a blank and a line feed at the end of the text,
    // and both are dropped.
    std::string in;
    std::u16string out;
  } nuls[] = {
      {std::string("<P>a \n b\0<c/>", 14), u"<P>a b"},
      {std::string("<P>\xC3\xA9 \n\0<c/>", 12), u"<P>\u00e9"},
      {std::string("\0<P/>", 5), u""},
  };
  for (const auto& c : nuls) {
    auto plain = fromMemory(bytesOf(c.in), 1, "UTF-8");
    ASSERT_EQ(lastRc, 0);
    EXPECT_EQ(utf16Of(*plain), c.out) << c.in.size();
  }
}

// The stripping rule over a whole text at once, as a reader of the rule
// would apply it: a line break (LF or CR LF) with the blanks before it and
// the blanks and line breaks after it becomes one blank, none before '<'
// and none at the end; a CR without LF is text.
std::u16string strippedWhole(const std::u16string& u) {
  const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
  // Gives the length of the break at i: 1 for LF, 2 for CR LF, 0 for anything else. A CR as the
  // very last unit is tested against the size before the next unit is read, and counts as text.
  const auto breakAt = [&](size_t i) -> size_t {
    if (u[i] == u'\n') return 1;
    return u[i] == u'\r' && i + 1 < u.size() && u[i + 1] == u'\n' ? 2 : 0;
  };
  std::u16string out;
  // Trimming goes back no further than this, so it never removes the blank written for an earlier
  // break, and back() is never called on an empty output.
  size_t lineStart = 0;
  size_t i = 0;
  while (i < u.size()) {
    // For "a \r\n   <X/>" the output is "a " when the break of length 2 is met. The blank is
    // popped, the break and three blanks are skipped, and as '<' follows no blank is written:
    // "a<X/>". With b in place of '<' it would be "a b".
    size_t b = breakAt(i);
    if (b == 0) {
      out += u[i++];
      continue;
    }
    while (out.size() > lineStart && blank(out.back())) out.pop_back();
    while (i < u.size() && (blank(u[i]) || (b = breakAt(i)) > 0)) i += blank(u[i]) ? 1 : b;
    // Nothing follows the break, so it leaves no trace; this must come before u[i] is read.
    if (i >= u.size()) break;
    if (u[i] != u'<') out += u' ';
    lineStart = out.size();
  }
  return out;
}

TEST_F(HeadedModelTest, lineBreaksAreStrippedAcrossPieces) {
  // Long texts put every kind of character at the places where a converter
  // or copier hands on a piece (every 16384 units, the first after a
  // byte-order mark one unit later).
  const char16_t alphabet[] = {u'a', u'<', u' ', u'\t', u'\n', u'\r', u'\r', u'\n'};
  // A fixed seed makes every run produce the same texts, so the round printed on failure is enough
  // to find the case again.
  uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  const QRXString name("N");
  for (int round = 0; round < 24; ++round) {
    std::u16string text = u"<P>";
    // Between 49152 and 49215 units, which is three full pieces and a varying rest of up to 63.
    const size_t size = 16384 * 3 + static_cast<size_t>(next() % 64);
    while (text.size() < size) {
      // Runs of blanks and breaks long enough to span a piece now and then.
      const size_t run = next() % 7 == 0 ? next() % 40 : 1;
      // CR and LF are listed twice each, so half of the draws are line-break characters and pairs,
      // both ways round, are frequent.
      const char16_t c = alphabet[next() % 8];
      for (size_t k = 0; k < run && text.size() < size; ++k) text += c;
    }
    // A CR LF, a blank run and a lone CR exactly at a piece's end.
    const size_t at = 16384 * (1 + round % 2) - 1 + static_cast<size_t>(round % 3);
    // In round 0 this is unit 16383, the last of the first piece, so the CR and its LF fall into
    // different pieces. Other rounds move it by one or two units or to the end of the second
    // piece.
    text[at] = u'\r';
    // Rounds 2 and 3 of every four put a letter here, which makes the CR plain text that must
    // survive even where the next unit is in the following piece.
    text[at + 1] = round % 4 < 2 ? u'\n' : u'a';
    if (round % 5 == 0) text.back() = u'\r';
    // Plain text whose ASCII ends somewhere, after a CR in every third
    // round: the converter takes over there.
    if (round % 3 != 0) {
      // Lies between 1 and size - 2, so both other - 1 and other are valid positions. Rounds
      // divisible by three skip this and stay pure ASCII.
      const size_t other = 1 + next() % (size - 2);
      if (round % 3 == 1) text[other - 1] = u'\r';
      // Takes two bytes in UTF-8 in even rounds and three in odd ones.
      text[other] = round % 2 == 0 ? u'\u00e9' : u'\u20ac';
    }
    const std::u16string expected = strippedWhole(text);
    auto m = fromPMML(text, &name);
    ASSERT_EQ(lastRc, 0);
    ASSERT_EQ(utf16Of(*m), expected) << round;
    const std::string utf8 = utf8Of(text);
    for (const std::string& prefix : {std::string(), std::string("\xEF\xBB\xBF")}) {
      auto plain = fromMemory(bytesOf(prefix + utf8), 1, "UTF-8");
      ASSERT_EQ(lastRc, 0);
      ASSERT_EQ(utf16Of(*plain), expected) << round << " " << prefix.size();
    }
  }
}

TEST_F(HeadedModelTest, borrowedStoredModelIsHandedOutAsGiven) {
  auto built = fromPMML(u16(kTree));
  ASSERT_EQ(lastRc, 0) << qrxText(built->getErrorMsg());
  Bytes value = stored(*built);
  value.push_back(0xAB);  // trailing bytes survive
  value.push_back(0xCD);
  auto m = fromMemory(value, 0);
  ASSERT_EQ(lastRc, 0);
  QRXDMemData buf;
  ASSERT_EQ(m->getHeadedModelInBuffer(buf), 0);
  // The same address, not merely equal bytes: a borrowed model hands back the caller's memory
  // without copying it, and the two extra bytes count in its length.
  EXPECT_EQ(buf.data, value.data());
  EXPECT_EQ(buf.length, value.size());
  EXPECT_EQ(m->getHeadedModelLength(), static_cast<int32_t>(value.size()));
  // The returned count leaves out the two trailing bytes, although the file checked next contains
  // them.
  EXPECT_EQ(m->copyHeadedModelIntoFile(QRXString("model.bin")),
            static_cast<int32_t>(value.size() - 2));
  EXPECT_EQ(bytesOf(readFile(te.file("model.bin"))), value);
  // The length of the text in the call's code page, not in UTF-16BE.
  EXPECT_EQ(m->getPMMLLength(), static_cast<int32_t>(kTree.size()));
  // The name has 10 UTF-16 units; its UTF-8 form would be 11 bytes because of the accented letter.
  EXPECT_EQ(m->getHeaderLength(), static_cast<int32_t>(qrxModelHeaderLength(10)));
}

TEST_F(HeadedModelTest, incompressibleAndTinyTextsBuild) {
  std::u16string noise = u"<PMML version=\"2.0\"><!--";
  uint32_t x = 99;
  for (int i = 0; i < 20000; ++i) {
    x = x * 1103515245u + 12345u;
    // The characters run from U+4E00 to U+6187, so none is a blank, a line break or '<'. Stripping
    // changes nothing and the text can be compared as it was given.
    noise += static_cast<char16_t>(0x4E00 + (x >> 16) % 5000);
  }
  noise += u"--></PMML>";
  const QRXString name("R");
  for (const std::u16string& text : {noise, std::u16string(u"<PMML/>")}) {
    auto m = fromPMML(text, &name);
    ASSERT_EQ(lastRc, 0) << qrxText(m->getErrorMsg());
    auto back = fromMemory(stored(*m), 1);
    ASSERT_EQ(lastRc, 0);
    EXPECT_EQ(utf16Of(*back), text);
  }
}

// The UTF-16BE text goes only where the stored form can give it back, and
// comes back the same.
TEST_F(HeadedModelTest, releasedTextIsMadeAgainFromTheStoredForm) {
  const std::u16string text = u16(kTree);
  auto built = fromPMML(text);
  ASSERT_EQ(lastRc, 0) << qrxText(built->getErrorMsg());
  // Declared before the cases so that it outlives the model that borrows it.
  const Bytes value = stored(*built);
  struct Case {
    const char* what;
    std::unique_ptr<QRXHeadedModel> model;
    bool storedFormFirst;
  };
  Case cases[] = {{"stored, copied", fromMemory(value, 1), false},
                  {"stored, borrowed", fromMemory(value, 0), false},
                  {"plain, stored form made", fromMemory(bytesOf(kTree)), true},
                  {"plain, no stored form yet", fromMemory(bytesOf(kTree)), false}};
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.model, nullptr);
    // Asking for the stored form makes it exist before the text is first read; the last case skips
    // this and releases a text with no stored form asked for yet.
    if (c.storedFormFirst) stored(*c.model);
    ASSERT_EQ(utf16Of(*c.model), text);
    c.model->releasePMMLUTF16BE();
    // Releasing twice in a row must do no harm, and the text must still be there on the next
    // request.
    c.model->releasePMMLUTF16BE();
    EXPECT_EQ(utf16Of(*c.model), text);
  }
  // Without a stored form the text is the model's only copy: it stays.
  auto plain = fromMemory(bytesOf(kTree));
  QRXDMemData before;
  ASSERT_EQ(plain->getPMMLUTF16BEInBuffer(before), 0);
  plain->releasePMMLUTF16BE();
  QRXDMemData after;
  ASSERT_EQ(plain->getPMMLUTF16BEInBuffer(after), 0);
  // Equal addresses show that the buffer was kept, not made again with the same content.
  EXPECT_EQ(after.data, before.data);
}

TEST_F(HeadedModelTest, questionsAnswerFromTheFacts) {
  auto tree = fromMemory(bytesOf(kTree));
  ASSERT_EQ(lastRc, 0);
  double rate = 0;
  int na = 1;
  EXPECT_EQ(tree->getErrorRate(rate, na), 0);
  EXPECT_EQ(na, 0);
  // From the matrix in kTree: (2 + 1) / (8 + 2 + 1 + 9) = 0.15, given as a percentage.
  EXPECT_EQ(rate, 15.0);
  EXPECT_EQ(tree->getCostRate(rate, na), 0);
  EXPECT_EQ(rate, 0.5);
  QRXString target;
  EXPECT_EQ(tree->getTargetField(target, na), 0);
  EXPECT_EQ(qrxText(target), "y");
  short rc = 1;
  EXPECT_EQ(tree->getFields(rc).size(), 2u);
  EXPECT_EQ(rc, 0);

  const std::string clustering =
      "<PMML version=\"2.0\"><ClusteringModel modelClass=\"centerBased\" numberOfClusters=\"2\">"
      "<Cluster name=\"a\"/><Cluster/></ClusteringModel></PMML>";
  auto clu = fromMemory(bytesOf(clustering));
  ASSERT_EQ(lastRc, 0);
  EXPECT_EQ(clu->getTargetField(target, na), 0);
  // A missing fact is no error: the status is 0 and na becomes 1. Only a question that must have
  // an answer gives -2.
  EXPECT_EQ(na, 1);
  QRXString name;
  // Clusters count from 1, so 0 is out of range and raises a message. Index 2 is valid, but that
  // cluster has no name, hence status 0 with na 1 below.
  EXPECT_EQ(clu->getClusterName(0, name, na), -2);
  EXPECT_EQ(clu->getErrorMsgId(), qrxm::kMsgClusterIndex);
  EXPECT_NE(qrxText(clu->getErrorMsg()).find(": "), std::string::npos);
  EXPECT_EQ(clu->getClusterName(1, name, na), 0);
  EXPECT_EQ(qrxText(name), "a");
  EXPECT_EQ(clu->getClusterName(2, name, na), 0);
  EXPECT_EQ(na, 1);
  int32_t count = 0;
  EXPECT_EQ(clu->getNumberOfClusters(count, na), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(clu->getClusteringModelType(name, na), 0);
  EXPECT_EQ(qrxText(name), "centerBased");

  const struct {
    std::string doc;
    int32_t message;
  } failing[] = {
      {"<PMML version=\"2.0\"><ClusteringModel modelClass=\"centerBased\"/></PMML>", qrxm::kMsgClusterCount},
      {"<PMML version=\"2.0\"><AssociationModel/></PMML>", qrxm::kMsgRuleCount},
      {"<PMML version=\"2.1\"><RegressionModel functionName=\"regression\"/></PMML>", 0},
  };
  for (const auto& f : failing) {
    auto m = fromMemory(bytesOf(f.doc));
    ASSERT_EQ(lastRc, 0);
    // At most one of the two questions fails for each document and the other answers 0, so the sum
    // is -2 or 0. C++ leaves the order of the two calls open; whichever runs first, the message
    // must outlast a later question that succeeds.
    EXPECT_EQ(m->getNumberOfClusters(count, na) + m->getNumberOfAssocRules(count, na),
              f.message == 0 ? 0 : -2);
    EXPECT_EQ(m->getErrorMsgId(), f.message);
  }
  // A linear regression model needs its target.
  const QRXString n("L");
  auto lin = fromPMML(u"<PMML version=\"2.0\"><RegressionModel modelType=\"linearRegression\" targetFieldName=\"t\"/></PMML>", &n, 24);
  EXPECT_EQ(lin->getTargetField(target, na), 0) << qrxText(lin->getErrorMsg());
  EXPECT_EQ(qrxText(target), "t");
}

TEST_F(HeadedModelTest, damagedStoredModelsGiveTheirMessages) {
  auto built = fromPMML(u16(kTree));
  const Bytes good = stored(*built);
  const int32_t h = built->getHeaderLength();
  Bytes deflate = good;
  // The byte lies past the header, in the packed text. The header stays intact, so construction
  // succeeds and the damage shows only when the text is asked for.
  deflate[static_cast<size_t>(h) + 20] ^= 0xFF;
  auto m = fromMemory(deflate, 0);
  ASSERT_EQ(lastRc, 0);
  QRXDMemData buf;
  EXPECT_EQ(m->getPMMLUTF16BEInBuffer(buf), -2);
  EXPECT_EQ(m->getErrorMsgId(), qrxm::kMsgCorrupt);
  EXPECT_EQ(m->getPMMLLength(), -11);
  // One missing byte is refused by the constructor, unlike extra bytes at the end, which are
  // accepted.
  Bytes cut(good.begin(), good.end() - 1);
  auto c = fromMemory(cut, 1);
  EXPECT_EQ(lastRc, -2);
  EXPECT_EQ(c->getErrorMsgId(), qrxm::kMsgCorrupt);
  auto empty = fromMemory(Bytes(), 1);
  EXPECT_EQ(lastRc, -1);
  EXPECT_EQ(empty->getErrorMsgId(), qrxm::kMsgEmptyModel);
}

TEST_F(HeadedModelTest, sqlCallersReachFilesOnlyInsideTheFileDirectory) {
  writeFile(te.file("model.pmml"), kTree);
  ::mkdir(te.file("sub").c_str(), 0700);
  writeFile(te.file("sub/inner.pmml"), kTree);
  ASSERT_EQ(::symlink(te.file("model.pmml").c_str(), te.file("link.pmml").c_str()), 0);
  ASSERT_EQ(::symlink(te.file("sub").c_str(), te.file("sublink").c_str()), 0);
  // The way to a file is judged, not just where it ends: "sub/../model.pmml" and both links lead
  // to files inside the directory and are still refused. A backslash works as a separator.
  const struct {
    std::string name;
    bool allowed;
  } cases[] = {
      {"model.pmml", true},
      {te.file("model.pmml"), true},
      {"sub/inner.pmml", true},
      {"sub\\inner.pmml", true},
      {"sub/../model.pmml", false},
      {"../model.pmml", false},
      {"link.pmml", false},
      {"sublink/inner.pmml", false},
      {"/etc/hostname", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    short rc = 1;
    QRXHeadedModel m(rc, QRX_CALL_UDF, QRXString("test"), QRXLocale(), QRXString("UTF-8"),
                     QRXString(c.name.c_str()));
    EXPECT_EQ(rc, c.allowed ? 0 : -2);
    EXPECT_EQ(m.getErrorMsgId(), c.allowed ? 0 : qrxm::kMsgFile);
    if (c.allowed) {
      // The output name is made from the input name, so every accepted spelling is tried for
      // writing as well as for reading.
      EXPECT_GT(m.copyHeadedModelIntoFile(QRXString((c.name + ".out").c_str())), 0);
    }
  }
  // A command-line program names any file with its own rights.
  short rc = 1;
  // Opens the same link that was refused to the SQL caller above, so the difference comes from the
  // call type alone.
  QRXHeadedModel tool(rc, QRX_CALL_PROGRAM, QRXString("test"), QRXLocale(), QRXString("UTF-8"),
                      QRXString(te.file("link.pmml").c_str()));
  EXPECT_EQ(rc, 0);
}

}  // namespace
