#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXHashTable.h"
#include "QRXNumberText.h"

namespace {

std::string displayed(const QRXHashTable& table) {
  testing::internal::CaptureStdout();
  table.display();
  return testing::internal::GetCapturedStdout();
}

TEST(HashTableTest, indicesInOrderOfFirstAppearance) {
  QRXHashTable table;
  EXPECT_EQ(table.convert("a"), 0);
  EXPECT_EQ(table.convert("b"), 1);
  EXPECT_EQ(table.convert("a"), 0);
  EXPECT_EQ(table.size(), 2);
  EXPECT_STREQ(table.original(1), "b");
  EXPECT_STREQ(table.originalSafe(0), "a");
  EXPECT_EQ(table.original(-1), nullptr);
  EXPECT_EQ(table.original(2), nullptr);
  EXPECT_EQ(table.lookup("c"), -1);
  EXPECT_EQ(table.size(), 2);  // lookup inserts nothing
  EXPECT_EQ(table.lookup("b"), 1);
  const char* out = "unchanged";
  table.originalValue(5, out);
  EXPECT_EQ(out, nullptr);
  // A null text is no value.
  EXPECT_EQ(table.convert(static_cast<const char*>(nullptr)), -1);
  EXPECT_EQ(table.lookup(static_cast<const char*>(nullptr)), -1);
  EXPECT_EQ(table.size(), 2);
}

TEST(HashTableTest, slotsFollowTheTextHash) {
  // "ab" hashes to 97*2 + 98*20 = 2154, slot 4 of 10; "b" to 196, slot 6;
  // the byte E4 counts as -28: -56 wraps to 4294967240, slot 0.
  QRXHashTable table(10, 0.6);
  table.convert("b");
  table.convert("ab");
  table.convert("\xE4");
  EXPECT_EQ(displayed(table), "3 items. \n(\xE4 -> 2)\t(ab -> 1)\t(b -> 0)\t\n");
  // "a" also hashes to slot 4 and probes on to slot 5.
  table.convert("a");
  EXPECT_EQ(displayed(table), "4 items. \n(\xE4 -> 2)\t(ab -> 1)\t(a -> 3)\t(b -> 0)\t\n");
  EXPECT_EQ(table.lookup("a"), 3);
  // Longer texts and a slot count that is no power of ten: "abcde" hashes to
  // 2241954, slot 1 of 7; E4 "pfel1" to 12184584, slot 6; "category9" to
  // 1187585450, slot 2; "xyz12345678" to 729776516, slot 0.
  QRXHashTable seven(7, 0.6);
  for (const char* t : {"abcde", "\xE4pfel1", "category9", "xyz12345678"}) seven.convert(t);
  EXPECT_EQ(displayed(seven),
            "4 items. \n(xyz12345678 -> 3)\t(abcde -> 0)\t(category9 -> 2)\t(\xE4pfel1 -> 1)\t\n");
}

TEST(HashTableTest, growsBeforeTheEighthConvertOfTenSlots) {
  const int32_t before = QRXHashTable::mem_used;
  {
    QRXHashTable table(10, 0.6);
    EXPECT_EQ(QRXHashTable::mem_used - before, 120);  // three arrays of 4 bytes a slot
    int32_t texts = 0;
    for (int i = 0; i < 7; ++i) {
      const std::string v = "v" + std::to_string(i);
      EXPECT_EQ(table.convert(v.c_str()), i);
      texts += 5 + static_cast<int32_t>(v.size());
    }
    EXPECT_EQ(QRXHashTable::mem_used - before, 120 + texts);  // seven fit: no growth
    // 7 / 10 is above 0.6: the next convert doubles first, even for a known value.
    EXPECT_EQ(table.convert("v3"), 3);
    EXPECT_EQ(QRXHashTable::mem_used - before, 240 + texts);
    for (int i = 0; i < 7; ++i) {
      const std::string v = "v" + std::to_string(i);
      EXPECT_EQ(table.lookup(v.c_str()), i);
      EXPECT_EQ(table.original(i), v);
    }
  }
  EXPECT_EQ(QRXHashTable::mem_used, before);
}

TEST(HashTableTest, manyValuesKeepDenseIndicesThroughGrowth) {
  QRXHashTable texts(1, 0.6);
  QRXHashTable reals(nullptr, 3, 0.75);
  for (int i = 0; i < 3000; ++i) {
    ASSERT_EQ(texts.convert(("key" + std::to_string(i * 7919)).c_str()), i);
    ASSERT_EQ(reals.convert(i * 0.37 - 500.0), i);
  }
  for (int i = 0; i < 3000; ++i) {
    ASSERT_EQ(texts.lookup(("key" + std::to_string(i * 7919)).c_str()), i);
    ASSERT_EQ(reals.lookup(i * 0.37 - 500.0), i);
    ASSERT_EQ(*reals.originalReal(i), i * 0.37 - 500.0);
  }
  EXPECT_EQ(texts.size(), 3000);
}

TEST(HashTableTest, aTextOfKnownLengthIsFoundAsItsTerminatedText) {
  // Tables of many slot counts (the remainder by each of them), texts of
  // odd and even lengths, bytes from 0x80 on.
  for (int32_t slots : {1, 3, 7, 10, 97, 100, 1000}) {
    QRXHashTable table(slots, 0.6);
    std::vector<std::string> texts;
    for (int i = 0; i < 300; ++i) {
      texts.push_back(std::string(static_cast<size_t>(i % 9), static_cast<char>(0x80 + i % 120)) +
                      std::to_string(i * 31));
      table.convert(texts.back().c_str());
    }
    for (const std::string& t : texts) {
      ASSERT_EQ(table.lookup(t.c_str()), table.lookup(t.c_str(), t.size())) << slots;
      ASSERT_GE(table.lookup(t.c_str(), t.size()), 0) << slots;
    }
    EXPECT_EQ(-1, table.lookup("absent", 6));
    EXPECT_EQ(-1, table.lookup(nullptr, 0));
  }
  QRXHashTable reals(nullptr, 10, 0.6);
  reals.convert(2.5);
  EXPECT_EQ(0, reals.lookup("2.5", 3));
}

// Texts that begin alike, are prefixes of one another or differ only in
// their last byte, shorter and longer than 16 bytes, are told apart.
TEST(HashTableTest, textsThatBeginAlikeAreToldApart) {
  const char* const texts[] = {"r",
                               "rg",
                               "rgb",
                               "r ",
                               "abcdefghijklmno",     // 15 bytes
                               "abcdefghijklmnop",    // 16
                               "abcdefghijklmnopq",   // 17
                               "abcdefghijklmnopr"};  // 17, another last byte
  const char* const absent[] = {"rgba", "g", "abcdefghijklmn", "abcdefghijklmnopqr",
                                "abcdefghijklmnoq"};
  for (int32_t slots : {3, 100}) {
    QRXHashTable table(slots, 0.6);
    for (int32_t i = 0; i < 8; ++i) ASSERT_EQ(i, table.convert(texts[i])) << texts[i];
    for (int32_t i = 0; i < 8; ++i) {
      EXPECT_EQ(i, table.lookup(texts[i], std::strlen(texts[i]))) << texts[i] << " " << slots;
      EXPECT_EQ(i, table.lookup(texts[i])) << texts[i] << " " << slots;
    }
    for (const char* t : absent) EXPECT_EQ(-1, table.lookup(t, std::strlen(t))) << t;
  }
}

TEST(HashTableTest, fullTableStillTerminates) {
  // A load factor of 1 lets the table fill every slot; it grows then.
  QRXHashTable table(4, 1.0);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(table.convert(i), i);
  EXPECT_EQ(table.lookup(99), -1);
  QRXHashTable reals(nullptr, 2, 5.0);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(reals.convert(i + 0.5), i);
  EXPECT_EQ(reals.lookup(99.5), -1);
}

TEST(HashTableTest, realTables) {
  QRXHashTable table(nullptr, 10, 0.6);
  EXPECT_EQ(table.convert(0.0), 0);
  EXPECT_EQ(table.convert(-0.0), 0);  // hash 0 and equal: one index
  EXPECT_EQ(table.convert(2.5), 1);
  EXPECT_EQ(table.convert("2.5"), 1);  // read in neutral notation
  EXPECT_EQ(table.convert("  -1e3 "), 2);
  EXPECT_EQ(table.convert(7), 3);      // integers as their text
  EXPECT_EQ(table.lookup(7.0), 3);
  EXPECT_EQ(table.lookup("-1000"), 2);
  EXPECT_EQ(table.lookup(3.5), -1);
  // The missing-real marker fills empty slots: it cannot be stored.
  EXPECT_EQ(table.convert(QRX_MISSING_REAL), -1);
  EXPECT_EQ(table.lookup(QRX_MISSING_REAL), -1);
  EXPECT_EQ(table.size(), 4);

  ASSERT_NE(table.originalReal(1), nullptr);
  EXPECT_EQ(*table.originalReal(1), 2.5);
  EXPECT_EQ(table.originalReal(4), nullptr);
  EXPECT_EQ(table.original(0), nullptr);  // no texts in a real table
  double out = 9.0;
  table.originalValue(2, out);
  EXPECT_EQ(out, -1000.0);
  table.originalValue(-1, out);
  EXPECT_EQ(out, -1000.0);  // unchanged outside
  EXPECT_EQ(table.gen_map(), nullptr);
}

TEST(HashTableTest, numbersInTextTables) {
  QRXHashTable table;
  EXPECT_EQ(table.convert(1.5), 0);
  EXPECT_STREQ(table.original(0), "1.5");
  // lookup writes fixed notation with 15 decimals.
  EXPECT_EQ(table.lookup(1.5), -1);
  EXPECT_EQ(table.lookup("1.5"), 0);
  EXPECT_EQ(table.convert("1.500000000000000"), 1);
  EXPECT_EQ(table.lookup(1.5), 1);
  EXPECT_EQ(table.convert(1.0 / 3.0), 2);
  EXPECT_STREQ(table.original(2), "0.333333333333333");
  EXPECT_EQ(table.convert(1e300), 3);
  EXPECT_STREQ(table.original(3), "1e+300");
  EXPECT_EQ(table.lookup(-1e300), -1);  // 301 digits and 15 decimals fit the buffer

  EXPECT_EQ(table.convert(-42), 4);
  EXPECT_EQ(table.convert(-42L), 4);
  EXPECT_STREQ(table.original(4), "-42");
  EXPECT_EQ(table.lookup(-42), 4);
  EXPECT_EQ(table.lookup(42L), -1);
  double out = 0;
  table.originalValue(4, out);
  EXPECT_EQ(out, -42.0);
  table.originalValue(0, out);
  EXPECT_EQ(out, 1.5);
}

TEST(HashTableTest, copiesAreDeepAndMapsAreNewTexts) {
  const int32_t before = QRXHashTable::mem_used;
  {
    QRXHashTable table(2, 0.6);
    table.convert("x");
    table.convert("yy");
    table.convert("zzz");
    QRXHashTable copy(table);
    EXPECT_EQ(displayed(copy), displayed(table));  // same slots and indices
    EXPECT_NE(copy.original(0), table.original(0));
    EXPECT_EQ(copy.convert("new"), 3);
    EXPECT_EQ(table.lookup("new"), -1);
    EXPECT_EQ(table.size(), 3);

    char** map = table.gen_map();
    ASSERT_NE(map, nullptr);
    EXPECT_STREQ(map[0], "x");
    EXPECT_STREQ(map[1], "yy");
    EXPECT_STREQ(map[2], "zzz");
    EXPECT_EQ(map[3], nullptr);
    EXPECT_NE(map[0], table.original(0));
    for (int i = 0; map[i] != nullptr; ++i) delete[] map[i];
    delete[] map;

    QRXHashTable reals(nullptr, 4, 0.6);
    reals.convert(1.0);
    reals.convert(2.0);
    QRXHashTable realCopy(reals);
    EXPECT_EQ(realCopy.lookup(2.0), 1);
    EXPECT_NE(realCopy.originalReal(1), reals.originalReal(1));
    EXPECT_EQ(realCopy.convert(3.0), 2);
    EXPECT_EQ(reals.size(), 2);
  }
  EXPECT_EQ(QRXHashTable::mem_used, before);
}

// A table that never received a value, of either kind, and copies of it.
TEST(HashTableTest, aTableWithoutValuesAnswersEveryQuestion) {
  const int32_t before = QRXHashTable::mem_used;
  {
    QRXHashTable texts(10, 0.6);
    QRXHashTable reals(nullptr, 10, 0.6);
    EXPECT_EQ(QRXHashTable::mem_used - before, 120 + 160);  // 4 + 4 + 4 and 8 + 4 + 4 bytes a slot
    for (QRXHashTable* t : {&texts, &reals}) {
      EXPECT_EQ(t->size(), 0);
      EXPECT_EQ(t->lookup("a"), -1);
      EXPECT_EQ(t->lookup("a", 1), -1);
      EXPECT_EQ(t->lookup(1.5), -1);
      EXPECT_EQ(t->lookup(7), -1);
      EXPECT_EQ(t->original(0), nullptr);
      EXPECT_EQ(t->originalReal(0), nullptr);
      double out = 3.0;
      t->originalValue(0, out);
      EXPECT_EQ(out, 3.0);
    }
    EXPECT_EQ(displayed(texts), "0 items. \n\n");
    char** map = texts.gen_map();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map[0], nullptr);
    delete[] map;

    QRXHashTable textCopy(texts);
    QRXHashTable realCopy(reals);
    EXPECT_EQ(QRXHashTable::mem_used - before, 2 * (120 + 160));
    EXPECT_EQ(textCopy.lookup("a"), -1);
    EXPECT_EQ(textCopy.convert("a"), 0);
    EXPECT_EQ(textCopy.convert("b"), 1);
    EXPECT_EQ(textCopy.lookup("a"), 0);
    EXPECT_EQ(realCopy.convert(2.5), 0);
    EXPECT_EQ(realCopy.lookup("2.5"), 0);
    EXPECT_EQ(QRXHashTable::mem_used - before, 2 * (120 + 160) + 6 + 6);  // two one-letter texts
    EXPECT_EQ(texts.size(), 0);  // the copies have their own slots
    EXPECT_EQ(texts.lookup("a"), -1);
    EXPECT_EQ(reals.lookup(2.5), -1);
    // The missing-real marker and null texts are refused before any slot is needed.
    QRXHashTable other(nullptr, 1, 0.6);
    EXPECT_EQ(other.convert(QRX_MISSING_REAL), -1);
    QRXHashTable third(1, 0.6);
    EXPECT_EQ(third.convert(static_cast<const char*>(nullptr)), -1);
    EXPECT_EQ(third.convert("only"), 0);
    EXPECT_EQ(third.convert("next"), 1);  // one slot: grows first
    EXPECT_EQ(third.lookup("only"), 0);
  }
  EXPECT_EQ(QRXHashTable::mem_used, before);
}

}  // namespace
