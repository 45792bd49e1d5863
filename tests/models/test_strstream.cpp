/*
 * Checks how the string stream's buffer grows, freezes and seeks. Calling str() freezes the
 * buffer, and writes then fail until freeze(false).
 */
#include <string>

#include <gtest/gtest.h>

#include "QRXStrStream.h"

namespace {

TEST(OStrStream, growsByTheMinimumThenDoubles) {
  QRXOStrStream out;
  EXPECT_EQ(out.pcount(), 0);
  EXPECT_EQ(out.rdbuf()->allocated(), 0u);
  out << std::string(1, 'x');
  EXPECT_EQ(out.rdbuf()->allocated(), 512u);
  // 600 characters do not fit in 512, so the buffer grows to 2 * 512 + 1 = 1025.
  out << std::string(599, 'y');
  EXPECT_EQ(out.rdbuf()->allocated(), 1025u);
  EXPECT_EQ(out.pcount(), 600);
  const char* text = out.str();
  EXPECT_EQ(std::string(text, 600), "x" + std::string(599, 'y'));
  out.freeze(false);
}

TEST(OStrStream, frozenBufferRefusesWritesUntilUnfrozen) {
  QRXOStrStream out;
  out << "abc";
  out.str();
  out << "d";
  EXPECT_TRUE(out.fail());
  EXPECT_EQ(out.pcount(), 3);
  // The failed write left the stream in a failed state, so unfreezing alone would not let the next
  // write through.
  out.clear();
  out.freeze(false);
  out << "d";
  EXPECT_TRUE(out.good());
  EXPECT_EQ(std::string(out.str(), out.pcount()), "abcd");
  out.freeze(false);
}

TEST(OStrStream, smallMinimumBecomes512AndTextCanBeReadBack) {
  QRXStrStreamBuf buf(8);
  std::iostream io(&buf);
  io << "hello world";
  EXPECT_EQ(buf.allocated(), 512u);
  std::string word;
  io >> word;
  EXPECT_EQ(word, "hello");
  io.seekg(6);
  io >> word;
  EXPECT_EQ(word, "world");
  // Reading the last word set the end-of-file state, which would block the write.
  io.clear();
  io.seekp(0);
  io << "J";
  io.seekg(0);
  io >> word;
  EXPECT_EQ(word, "Jello");
  EXPECT_EQ(buf.pubseekoff(1, std::ios_base::end, std::ios_base::in), std::streampos(-1));
}

}  // namespace
