/*
 * Exercises the static line and token reader, whose state is a growing line buffer and one pending
 * token, both kept per thread. An optional check that does not match leaves its token pending, and
 * later calls either take it first or pass it by, depending on the call and its flags. The fixture
 * clears that token around each test, and tests that measure the buffer run on a new thread to
 * start from its initial size. Failures are read from return values and from the last message.
 */
#include <cerrno>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "QRXBuffer.h"
#include "QRXMsg.h"
#include "test_msg_support.h"
#include "test_new_text.h"

namespace {

// The texts of the trace lines of the data-access component.
std::string daccTraceTexts(const std::string& path) {
  std::string texts;
  for (const std::string& line : readLines(path)) {
    // Cuts a line after its first ") ", so "(DACC 7) grown" would give "grown". Lines of other
    // components, or without that mark, are skipped.
    const size_t end = line.find(") ");
    if (line.compare(0, 5, "(DACC") == 0 && end != std::string::npos)
      texts += line.substr(end + 2) + "\n";
  }
  return texts;
}

// Runs f on a thread of its own: the tokenizer's buffers start fresh there.
template <class F>
void onFreshThread(F f) {
  // The join comes before the return, so f may capture the caller's locals by reference and they
  // can be read right afterwards. An exception that escapes f would end the whole program.
  std::thread t(f);
  t.join();
}

class BufferTest : public MsgTest {
 protected:
  void SetUp() override {
    // The base set-up goes first, since start() builds on it. The pending token is cleared because
    // tests share the main thread, and a leftover would become the next test's first token.
    MsgTest::SetUp();
    ASSERT_EQ(0, start());
    QRXBuffer::clearAuxBuffer();
  }
  void TearDown() override {
    QRXBuffer::clearAuxBuffer();
    MsgTest::TearDown();
  }
  void expectLastMessage(int32_t number, short severity, const std::string& a1,
                         const std::string& a2) {
    EXPECT_EQ(number, QRXMsg::getLastMessageNumber());
    EXPECT_EQ(severity, QRXMsg::worstExceptionCode());
    EXPECT_EQ(a1, str(QRXMsg::getLastMessageArg1()));
    EXPECT_EQ(a2, str(QRXMsg::getLastMessageArg2()));
  }
};

TEST_F(BufferTest, longLinesComeBackWholeAndDoubleTheBufferEachTime) {
  traceTo("trace.log");
  // The buffer starts at 1000 bytes. 999 characters and the closing null just fit; 1000 characters
  // need 1001 bytes and double it to 2000; 5000 characters take it through 4000 to 8000.
  const std::string fits(999, 'a');
  const std::string once(1000, 'b');
  const std::string thrice(5000, 'c');
  int32_t sizeAfterFit = 0, sizeAfterOnce = 0, sizeAfterThrice = 0;
  std::string lineFit, lineOnce, lineThrice, traceAfterFit;
  // All three reads share one thread, because the size each one leaves is the starting point of
  // the next.
  onFreshThread([&] {
    std::istringstream in(fits + "\n" + once + "\n" + thrice + "\n");
    char* out = nullptr;
    QRXBuffer::getLine(in, out, 0, 0);
    lineFit = take(out);
    sizeAfterFit = QRXBuffer::size();
    // The trace is read here, before the longer lines, to show that a line that fits causes no
    // growth message.
    traceAfterFit = daccTraceTexts(file("trace.log"));
    QRXBuffer::getLine(in, out, 0, 0);
    lineOnce = take(out);
    sizeAfterOnce = QRXBuffer::size();
    QRXBuffer::getLine(in, out, 0, 0);
    lineThrice = take(out);
    sizeAfterThrice = QRXBuffer::size();
  });
  EXPECT_EQ(fits, lineFit);
  EXPECT_EQ(1000, sizeAfterFit);
  EXPECT_EQ("", traceAfterFit);
  EXPECT_EQ(once, lineOnce);
  EXPECT_EQ(2000, sizeAfterOnce);
  EXPECT_EQ(thrice, lineThrice);
  EXPECT_EQ(8000, sizeAfterThrice);
  // The step through 4000 happens inside a single read, so it is visible only in the trace and not
  // through size().
  const std::string trace = daccTraceTexts(file("trace.log"));
  for (const char* size : {"2000", "4000", "8000"})
    EXPECT_NE(std::string::npos, trace.find(size)) << "no trace line 2100 for " << size;
}

TEST_F(BufferTest, extendOnlyGrows) {
  traceTo("trace.log");
  int32_t afterSmaller = 0, afterLarger = 0;
  onFreshThread([&] {
    // A request below the current 1000 changes nothing. The later request for 3000 gives exactly
    // 3000, where doubling would have given 4000.
    QRXBuffer::extend(500);
    afterSmaller = QRXBuffer::size();
    QRXBuffer::extend(3000);
    afterLarger = QRXBuffer::size();
  });
  EXPECT_EQ(1000, afterSmaller);
  EXPECT_EQ(3000, afterLarger);
  EXPECT_NE(std::string::npos, daccTraceTexts(file("trace.log")).find("3000"));
}

TEST_F(BufferTest, optionalTokenThatDiffersWaitsForTheNextRead) {
  {
    std::istringstream in("alpha rest of line\nnext\n");
    EXPECT_EQ(0, QRXBuffer::checkOptionalToken(in, "beta"));
    EXPECT_EQ(1, QRXBuffer::cvTokenInAuxBuffer());
    char* out = nullptr;
    EXPECT_EQ(1, QRXBuffer::readToken(in, out));
    EXPECT_EQ("alpha", take(out));
    EXPECT_EQ(0, QRXBuffer::cvTokenInAuxBuffer());
  }
  {
    std::istringstream in("alpha rest of line\nnext\n");
    QRXBuffer::checkOptionalToken(in, "beta");
    char* out = nullptr;
    // With the last argument 1 the pending token is put back in front of the rest of its line. It
    // is then used up, so the following call returns plain "next".
    QRXBuffer::getLine(in, out, 0, 1);
    EXPECT_EQ("alpha rest of line", take(out));
    QRXBuffer::getLine(in, out, 0, 1);
    EXPECT_EQ("next", take(out));
  }
  {
    std::istringstream in("alpha rest of line\nnext\n");
    QRXBuffer::checkOptionalToken(in, "beta");
    char* out = nullptr;
    // With the last argument 0 the pending token is passed by. The stream already stands behind
    // "alpha", so only the rest of the line comes back and the token stays pending, also across
    // getWholeLine.
    QRXBuffer::getLine(in, out, 0, 0);
    EXPECT_EQ("rest of line", take(out));
    EXPECT_EQ(1, QRXBuffer::cvTokenInAuxBuffer());
    QRXBuffer::getWholeLine(in, out, 0);
    EXPECT_EQ("next", take(out));
    EXPECT_EQ(1, QRXBuffer::cvTokenInAuxBuffer());
    // The stream has no text left here, so the match can only come from the pending token.
    EXPECT_EQ(1, QRXBuffer::checkToken(in, "alpha", QRX_SEV_ERROR));
  }
  EXPECT_EQ(0, QRXMsg::getLastMessageNumber()) << "no message expected";
}

TEST_F(BufferTest, matchingOptionalTokenIsUsedUp) {
  std::istringstream in("alpha beta");
  EXPECT_EQ(1, QRXBuffer::checkOptionalToken(in, "alpha"));
  EXPECT_EQ(0, QRXBuffer::cvTokenInAuxBuffer());
  EXPECT_EQ(1, QRXBuffer::checkToken(in, "beta", QRX_SEV_ERROR));
}

TEST_F(BufferTest, unexpectedKeywordRaises2001AtTheCallersSeverity) {
  std::istringstream in("HEADER 2.0 extra");
  EXPECT_EQ(1, QRXBuffer::checkToken(in, "HEADER", QRX_SEV_ERROR));
  // Unlike the optional check, a required check consumes the token even when it differs. The
  // message carries the token found first and the expected one second.
  EXPECT_EQ(0, QRXBuffer::checkToken(in, "3.0", QRX_SEV_WARNING));
  expectLastMessage(2001, QRX_SEV_WARNING, "2.0", "3.0");
  // The mismatching token was used up.
  EXPECT_EQ(1, QRXBuffer::checkToken(in, "extra", QRX_SEV_ERROR));
}

TEST_F(BufferTest, keywordFromAListGivesItsValueOrRaises2002) {
  const char* names[] = {"alpha", "beta", "gamma"};
  const int32_t values[] = {10, 20, 30};
  std::istringstream in("beta delta");
  int32_t value = -1;
  // The two arrays run in parallel: "beta" is at index 1 and gives 20. On a mismatch the value is
  // left untouched, so it still holds 20 after "delta", and the message lists all the names
  // allowed.
  EXPECT_EQ(1, QRXBuffer::checkTokens(in, 3, names, values, value, QRX_SEV_ERROR));
  EXPECT_EQ(20, value);
  EXPECT_EQ(0, QRXBuffer::checkTokens(in, 3, names, values, value, QRX_SEV_ERROR));
  EXPECT_EQ(20, value);
  expectLastMessage(2002, QRX_SEV_ERROR, "delta", "alpha, beta, gamma");
}

TEST_F(BufferTest, optionalKeywordFromAListGivesItsIndexOrWaits) {
  const char* names[] = {"alpha", "beta", "gamma"};
  std::istringstream in("gamma delta");
  // This variant returns the index itself, 2 for "gamma", so 0 is a match and -1 means none. The
  // token that did not match waits for the next read.
  EXPECT_EQ(2, QRXBuffer::checkOptionalTokens(in, 3, names));
  EXPECT_EQ(-1, QRXBuffer::checkOptionalTokens(in, 3, names));
  char* out = nullptr;
  QRXBuffer::readToken(in, out);
  EXPECT_EQ("delta", take(out));
}

TEST_F(BufferTest, tokensOfAnyLengthSurviveWhole) {
  // A token of 300 characters has to survive both as the pending token and when it is joined with
  // the rest of its line.
  const std::string longToken(300, 'k');
  std::istringstream in(longToken + " tail\n");
  EXPECT_EQ(0, QRXBuffer::checkOptionalToken(in, "short"));
  EXPECT_EQ(longToken, std::string(QRXBuffer::pcvAuxBuffer()));
  char* out = nullptr;
  QRXBuffer::getLine(in, out, 0, 1);
  EXPECT_EQ(longToken + " tail", take(out));
}

TEST_F(BufferTest, trimmingRemovesBlanksButNotTabs) {
  // With skipEmpty set, a line of blanks counts as empty and is passed over; without it, the line
  // comes back as an empty text. Trimming stops at a tab, so "\tx \t " loses only its last blank.
  // A last line without a newline is still a normal line with status 0.
  struct Case {
    const char* input;
    int skipEmpty;
    const char* expected;
  } cases[] = {
      {"   \n  x  \n", 1, "x"},
      {"   \n  x  \n", 0, ""},
      {"\n\nx\n", 1, "x"},
      {"\tx \t \n", 0, "\tx \t"},
      {"last line without end", 0, "last line without end"},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.input);
    char* out = nullptr;
    EXPECT_EQ(0, QRXBuffer::getLine(in, out, c.skipEmpty, 0)) << c.input;
    EXPECT_EQ(c.expected, take(out)) << c.input;
  }
}

TEST_F(BufferTest, endOfInputGivesAnEmptyTextAndWarning2006) {
  std::istringstream in("only\n");
  char* out = nullptr;
  EXPECT_EQ(0, QRXBuffer::getLine(in, out, 0, 0));
  EXPECT_EQ("only", take(out));
  // The end is reported only by the read that finds nothing more, not by the one that returned the
  // last line. The text is then empty and not null.
  EXPECT_EQ(1, QRXBuffer::getLine(in, out, 0, 0));
  EXPECT_EQ("", take(out));
  EXPECT_EQ(2006, QRXMsg::getLastMessageNumber());
  EXPECT_EQ(QRX_SEV_WARNING, QRXMsg::worstExceptionCode());
  // Clears the first warning, so the 2006 found below must come from getWholeLine.
  QRXMsg::resetMessage();
  EXPECT_EQ(1, QRXBuffer::getWholeLine(in, out, 1));
  EXPECT_EQ("", take(out));
  EXPECT_EQ(2006, QRXMsg::getLastMessageNumber());
}

TEST_F(BufferTest, endOfInputWithoutMessageInstanceIsStillAWarning) {
  dropMessageInstance();
  std::istringstream in("");
  char* out = nullptr;
  // The return value alone must signal the end here, as there is no instance to take the message.
  EXPECT_EQ(1, QRXBuffer::getLine(in, out, 1, 1));
  EXPECT_EQ("", take(out));
}

TEST_F(BufferTest, wholeLinesKeepLeadingBlanks) {
  std::istringstream in("  lead and trail   \n  lead and trail   \nabcdef\n");
  char* out = nullptr;
  QRXBuffer::getWholeLine(in, out, 0);
  EXPECT_EQ("  lead and trail   ", take(out));
  // The last argument 1 trims trailing blanks only; leading ones stay in both modes.
  QRXBuffer::getWholeLine(in, out, 1);
  EXPECT_EQ("  lead and trail", take(out));
  // The 2 skips that many leading characters, so "abcdef" gives "cdef".
  EXPECT_EQ(0, QRXBuffer::getWholeLineTail(in, out, 2, 0));
  EXPECT_EQ("cdef", take(out));
}

TEST_F(BufferTest, countedBlocksOfText) {
  // The count is the index of the last line, so n asks for n + 1 lines: 1 reads two, 0 reads one
  // and -1 reads none and gives no text. Empty lines are skipped before the count but kept inside
  // the block. A count of 3 asks for four lines; with only two there, the status is 1 and the text
  // read so far is still returned.
  struct Case {
    const char* input;
    short status;
    const char* expected;
  } cases[] = {
      {"\n 1 \nfirst\n  second  \nthird\n", 0, "first\nsecond"},
      {"0\nonly\nnot read\n", 0, "only"},
      {"2\na\n\nc\n", 0, "a\n\nc"},
      {"-1\nnot read\n", 0, "<null>"},
      {"3\na\nb\n", 1, "a\nb"},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.input);
    char* out = nullptr;
    EXPECT_EQ(c.status, QRXBuffer::getText(in, out)) << c.input;
    EXPECT_EQ(c.expected, take(out)) << c.input;
  }
}

TEST_F(BufferTest, countedBlockWithAHugeCountEndsAtTheEndOfInput) {
  std::istringstream in("2000000000\na\n");
  char* out = nullptr;
  EXPECT_EQ(1, QRXBuffer::getText(in, out));
  EXPECT_EQ("a", take(out));
}

TEST_F(BufferTest, eachThreadHasItsOwnPendingToken) {
  std::istringstream in("mine");
  QRXBuffer::checkOptionalToken(in, "other");
  int32_t pendingElsewhere = -1;
  onFreshThread([&] { pendingElsewhere = QRXBuffer::cvTokenInAuxBuffer(); });
  EXPECT_EQ(0, pendingElsewhere);
  EXPECT_EQ(1, QRXBuffer::cvTokenInAuxBuffer());
}

// Gives its text, then fails the next read: as a buffer that finds no memory
// for more (errno ENOMEM and the allocation's exception) or as a file that
// cannot be read (errno EIO). The stream turns either into its bad bit.
class FailingReadBuf : public std::streambuf {
 public:
  FailingReadBuf(std::string text, bool memory) : mvText(std::move(text)), mvMemory(memory) {
    // The read area points into the member and not into the parameter, which has been moved from
    // by now. The pointers stay valid as long as mvText is not changed.
    setg(mvText.data(), mvText.data(), mvText.data() + mvText.size());
  }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    // Once the stream has turned the exception into its bad bit, errno is what still tells the two
    // causes apart.
    errno = mvMemory ? ENOMEM : EIO;
    if (mvMemory) throw std::bad_alloc();
    throw std::runtime_error("read error");
  }

 private:
  std::string mvText;
  bool mvMemory;
};

// A read that ran out of memory is no end of the input and no unexpected
// token: it goes on as the kernel's exception. A failed read of a file still
// ends the input as before. (The read error runs first: the exhaustion
// leaves message 1003 behind.)
TEST_F(BufferTest, aReadWithoutMemoryIsNoEndOfInputNorAWrongToken) {
  for (bool memory : {false, true}) {
    SCOPED_TRACE(memory ? "memory" : "read error");
    FailingReadBuf lines("first\n", memory);
    std::istream linesIn(&lines);
    char* out = nullptr;
    EXPECT_EQ(0, QRXBuffer::getLine(linesIn, out, 0, 0));
    EXPECT_EQ("first", take(out));
    // The blank after KEY ends the token inside the text given. Without it the first check would
    // already run into the failing read.
    FailingReadBuf tokens("KEY ", memory);
    std::istream tokensIn(&tokens);
    EXPECT_EQ(1, QRXBuffer::checkToken(tokensIn, "KEY", QRX_SEV_ERROR));
    if (memory) {
      EXPECT_THROW(QRXBuffer::getLine(linesIn, out, 0, 0), QRXMemoryException);
      EXPECT_THROW(QRXBuffer::checkToken(tokensIn, "VALUE", QRX_SEV_ERROR), QRXMemoryException);
    } else {
      EXPECT_EQ(1, QRXBuffer::getLine(linesIn, out, 0, 0));
      EXPECT_EQ("", take(out));
      EXPECT_EQ(2006, QRXMsg::getLastMessageNumber());
      // After a read error the missing token counts as a mismatch, so 2001 replaces 2006 as the
      // last message.
      EXPECT_EQ(0, QRXBuffer::checkToken(tokensIn, "VALUE", QRX_SEV_ERROR));
      EXPECT_EQ(2001, QRXMsg::getLastMessageNumber());
    }
  }
}

}  // namespace
