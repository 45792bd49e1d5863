/*
 * Checks the binary form of a stored model: a header of two blocks, followed by the PMML text in
 * UTF-16BE, normally as a gzip member. encode() builds such a value with the writer functions and
 * decode() takes it apart with the reader functions, so a test can change bytes between the two.
 * Fixed bytes and zlib's own output pin the format as well, since a writer and a reader that were
 * wrong in the same way would still agree. With a name of at most one unit, block 2 starts at
 * offset 36 and the stored part at 58.
 */
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXModelTexts.h"
#include "QRXStoredModelFormat.h"
#include "model_test_support.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A whole stored model: header and part, as the writer lays them out.
Bytes encode(const std::string& pmml, const std::u16string& name, int16_t type, double version,
             uint32_t created = 0x12345678) {
  const Bytes text = utf16be(pmml);
  const Bytes nameBE = utf16be(name);
  // The name length comes first because the header length, and with it the place of the stored
  // part, depends on it. It can be below name.size(), as long names are cut.
  const int16_t n = qrxModelNameUnits(nameBE.data(), static_cast<uint32_t>(name.size()));
  const uint32_t h = qrxModelHeaderLength(n);
  Bytes value(h + qrxStoredPartBound(static_cast<uint32_t>(text.size())));
  // The header goes in before the compressed length and the Adler-32 exist; qrxUpdateModelHeader()
  // fills in both once the part has been compressed. The buffer has room for the worst case until
  // the final resize cuts it to h + s.
  qrxWriteModelHeader(value.data(), type, version, nameBE.data(), n,
                      static_cast<uint32_t>(text.size()), created);
  uint32_t s = 0;
  unsigned char adler[4];
  int zcode = 0;
  EXPECT_EQ(qrxCompressStoredPart(text.data(), static_cast<uint32_t>(text.size()), value.data() + h,
                                  value.size() - h, s, adler, zcode),
            0);
  qrxUpdateModelHeader(value.data(), s, adler);
  value.resize(h + s);
  return value;
}

struct Decoded {
  int32_t message = -1;
  int isStored = 0;
  QRXModelHeaderInfo info;
  Bytes text;
};

// A message of 0 with isStored 0 means that the value is no stored model, which is not an error;
// text is then empty. Tests have to look at both fields.
Decoded decode(const Bytes& value) {
  Decoded d;
  d.message = qrxReadModelHeader(value.data(), value.size(), d.isStored, d.info);
  if (d.message != 0 || !d.isStored) return d;
  const unsigned char* part = value.data() + d.info.headerLength;
  // Method 0 is plain text, so its extent is the announced text length and storedLength is not
  // used.
  if (d.info.method == 0) {
    d.text.assign(part, part + d.info.pmmlLength);
    return d;
  }
  // The room is exactly the announced length. A text that proves shorter is cut to the bytes
  // really produced, which is why an announced length that is too large can still decode.
  d.text.resize(d.info.pmmlLength);
  uint32_t got = 0;
  int zcode = 0;
  d.message = qrxInflateStoredPart(part, d.info.storedLength, d.info.adler, d.text.data(),
                                   d.info.pmmlLength, got, zcode);
  d.text.resize(got);
  return d;
}

// What a gzip reader makes of the stored part (checks CRC-32 and length).
Bytes gunzip(const unsigned char* part, size_t n) {
  // Adding 16 to the window bits makes zlib expect a gzip wrapper. Z_STREAM_END then comes only if
  // the trailer matches the data; otherwise the result is empty, as it is for a text over the
  // 65536 bytes of room.
  z_stream zs{};
  EXPECT_EQ(inflateInit2(&zs, 16 + MAX_WBITS), Z_OK);
  Bytes out(1 << 16);
  zs.next_in = const_cast<unsigned char*>(part);
  zs.avail_in = static_cast<uInt>(n);
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  const int rc = inflate(&zs, Z_FINISH);
  out.resize(rc == Z_STREAM_END ? zs.total_out : 0);
  inflateEnd(&zs);
  return out;
}

const std::string kSmall = "<PMML version=\"2.0\"><Header/></PMML>";

// The text has 36 characters, so its UTF-16BE length is 72, or 0x48. The stored part takes 75
// bytes, or 0x4B: 10 of gzip header, 57 of deflate data and 8 of trailer. Version 2.0 shows as
// code 3 at offset 10, and 0x24 at offset 12 is the offset of block 2.
TEST(StoredModelFormat, workedExampleIsReproducedByteForByte) {
  const Bytes value = encode(kSmall, u"M", 4, 2.0, 0xA1B2C3D4);
  const Bytes expected = hex(
      "51525800 0001 0001 0004 0003 0024 000000000000 A1B2C3D4 0000000000000000 0001 004D"
      "71727800 00000010 00000048 0000004B 0001 8C990AB9");
  ASSERT_GE(value.size(), 58u);
  EXPECT_EQ(Bytes(value.begin(), value.begin() + 58), expected);
  ASSERT_EQ(value.size(), 58u + 75u);
  EXPECT_EQ(Bytes(value.begin() + 58, value.begin() + 68), hex("1F8B 0800 0000 0000 000B"));
  EXPECT_EQ(gunzip(value.data() + 58, 75), utf16be(kSmall));
  // Two values for the same model differ only in the creation time.
  Bytes again = encode(kSmall, u"M", 4, 2.0, 7);
  // Offsets 20 to 23 hold the creation time, A1B2C3D4 in the expected bytes above.
  for (int i = 20; i < 24; ++i) again[i] = value[i];
  EXPECT_EQ(again, value);
}

// Block 1 is 34 bytes plus two for each name unit, but at least 36; block 2 adds 22. Five units
// give 34 + 10 = 44 and 66, while an empty name takes as much room as a name of one unit.
TEST(StoredModelFormat, headerLengthFollowsTheNameLength) {
  const struct {
    std::u16string name;
    uint32_t b, h;
  } cases[] = {{u"", 36, 58}, {u"ABCDE", 44, 66}, {u"M", 36, 58}};
  for (const auto& c : cases) {
    const Bytes value = encode(kSmall, c.name, 4, 2.0);
    const Decoded d = decode(value);
    ASSERT_EQ(d.message, 0);
    EXPECT_EQ(d.info.blockOffset, c.b);
    EXPECT_EQ(d.info.headerLength, c.h);
    EXPECT_EQ(d.info.nameUnits, static_cast<int16_t>(c.name.size()));
    if (c.name.empty()) {
      EXPECT_EQ(value[32] | value[33] | value[34] | value[35], 0);
      EXPECT_EQ(d.info.name, nullptr);
    }
    EXPECT_EQ(d.text, utf16be(kSmall));
  }
}

TEST(StoredModelFormat, versionCodes) {
  EXPECT_EQ(QRXREALtoPMML(1.1), QRX_MV_PMML11);
  EXPECT_EQ(QRXREALtoPMML(2.0), QRX_MV_PMML20);
  EXPECT_EQ(QRXREALtoPMML(2.1), QRX_MV_PMML21);
  EXPECT_EQ(QRXREALtoPMML(3.0), QRX_MV_OTHER);
  EXPECT_EQ(QRXREALtoPMML(std::nan("")), QRX_MV_OTHER);
  EXPECT_EQ(PMMLtoQRXREAL(2), 1.1);
  EXPECT_EQ(PMMLtoQRXREAL(3), 2.0);
  EXPECT_EQ(PMMLtoQRXREAL(4), 2.1);
  // Codes outside 2 to 4 give the smallest normalized double, not 0.
  for (int16_t code : {0, 1, -1, 5})
    EXPECT_EQ(PMMLtoQRXREAL(code), 2.2250738585072014e-308) << code;
  // The swapped values expected here are those of a little-endian host.
  EXPECT_EQ(qrxSwapBE16(0x1234), 0x3412);
  EXPECT_EQ(static_cast<uint32_t>(qrxSwapBE32(0x12345678)), 0x78563412u);
  EXPECT_EQ(QRXBigEndian16(qrxSwapBE16(-2)), -2);
}

TEST(StoredModelFormat, versionFlagDecidesWhereTheVersionComesFrom) {
  Bytes value = encode(kSmall, u"M", 4, 2.1);
  Decoded d = decode(value);
  EXPECT_EQ(d.info.versionCode, 4);
  EXPECT_EQ(d.info.version(), 0.0);  // flag 1: the PMML text knows
  // These are the low bytes of the version flag and the version code. With the flag at 0 the
  // version is taken from the code, and code 0 has no version of its own.
  value[7] = 0;
  value[11] = 0;
  d = decode(value);
  EXPECT_EQ(d.info.version(), 2.2250738585072014e-308);
}

TEST(StoredModelFormat, keyIsTheHeaderReadFromThePrefix) {
  const Bytes value = encode(kSmall, u"ABCDE", 4, 2.0);
  // The key is the whole header, 66 bytes for a name of five units. A prefix one byte short of
  // that gives 0, as does a value that is no stored model.
  EXPECT_EQ(qrxStoredModelKeyLength(value.data(), 160 < value.size() ? 160 : value.size()), 66u);
  EXPECT_EQ(qrxStoredModelKeyLength(value.data(), 65), 0u);
  EXPECT_EQ(qrxStoredModelKeyLength(utf16be(kSmall).data(), 72), 0u);
}

TEST(StoredModelFormat, plainTextIsNotAStoredModel) {
  Bytes value = encode(kSmall, u"M", 4, 2.0);
  Bytes noData = value;
  noData[36] = 'X';  // "qrx\0" gone
  // The cuts fall inside the first marker (3 bytes) and inside the marker of block 2 (39 bytes,
  // three past offset 36). Both count as plain text, not as damage.
  const Bytes cases[] = {utf16be(kSmall), Bytes(value.begin(), value.begin() + 3), noData,
                         Bytes(value.begin(), value.begin() + 39), Bytes()};
  for (const Bytes& c : cases) {
    int isStored = 1;
    QRXModelHeaderInfo info;
    EXPECT_EQ(qrxReadModelHeader(c.data(), c.size(), isStored, info), 0);
    EXPECT_EQ(isStored, 0);
  }
}

TEST(StoredModelFormat, damageGivesItsMessage) {
  const Bytes good = encode(kSmall, u"M", 4, 2.0);
  const uint32_t h = 58;
  const size_t s = good.size() - h;
  auto with = [&](size_t at, unsigned char xorBits) {
    Bytes v = good;
    v[at] ^= xorBits;
    return v;
  };
  // The text length is at offset 8 of block 2. 70 is two bytes too few for the 72-byte text, which
  // shows only while inflating. Deflate expands at most 1032 to 1, so 75 stored bytes cannot yield
  // 1032 * 75 + 1 = 77401.
  auto withLength = [&](uint32_t pmmlLength) {
    Bytes v = good;
    qrxPutBE32(v.data() + 36 + 8, pmmlLength);
    return v;
  };
  Bytes method = good;
  qrxPutBE16(method.data() + 36 + 16, 7);
  Bytes pastEnd = good;
  qrxPutBE32(pastEnd.data() + 36 + 12, static_cast<uint32_t>(s + 1));
  // Three units need 34 + 6 = 40 bytes, but block 1 ends at 36.
  Bytes nameTooLong = good;
  qrxPutBE16(nameTooLong.data() + 32, 3);
  const struct {
    const char* what;
    Bytes value;
    int32_t message;
  } cases[] = {
      {"deflate byte", with(h + 12, 0xFF), qrxm::kMsgCorrupt},
      {"Adler-32 in block 2", with(36 + 19, 0x01), qrxm::kMsgCorrupt},
      {"announced length too short", withLength(70), qrxm::kMsgPMMLTooLong},
      {"announced length beyond the cap", withLength(qrxm::kMaxPMMLLength + 1), qrxm::kMsgCorrupt},
      {"announced length beyond deflate's reach", withLength(1032 * 75 + 1), qrxm::kMsgCorrupt},
      {"stored part past the end", pastEnd, qrxm::kMsgCorrupt},
      {"name longer than block 1", nameTooLong, qrxm::kMsgCorrupt},
      {"storage method 7", method, qrxm::kMsgStorageMethod},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(decode(c.value).message, c.message);
  }
}

TEST(StoredModelFormat, gzipTrailerAndLongerLengthAreNotChecked) {
  const Bytes good = encode(kSmall, u"M", 4, 2.0);
  const size_t end = good.size();
  // The first and last byte of the trailer's CRC-32 and of its length, then a byte of the time
  // field in the gzip header. The text is vouched for by the Adler-32 in block 2, so these changes
  // leave the result alone.
  for (size_t at : {end - 8, end - 5, end - 4, end - 1, size_t(58 + 4)}) {
    Bytes v = good;
    v[at] ^= 0x5A;
    const Decoded d = decode(v);
    EXPECT_EQ(d.message, 0) << at;
    EXPECT_EQ(d.text, utf16be(kSmall)) << at;
  }
  Bytes longer = good;
  qrxPutBE32(longer.data() + 36 + 8, 200);
  const Decoded d = decode(longer);
  EXPECT_EQ(d.message, 0);
  EXPECT_EQ(d.text, utf16be(kSmall));
}

TEST(StoredModelFormat, everyTruncationAndEveryFlippedByteIsSafe) {
  Bytes value = encode(kSmall + "<!-- trailing words -->", u"Model", 4, 2.0);
  value.push_back(0xEE);  // a trailing byte
  const Decoded whole = decode(value);
  ASSERT_EQ(whole.message, 0);
  EXPECT_EQ(whole.info.trailing, 1u);
  // The loop stops short of the cut that removes only the trailing byte, since that value is still
  // complete. Each cut made here loses at least the last byte of the stored part.
  for (size_t n = 0; n + 1 < value.size(); ++n) {
    // An exact-size copy, so that the sanitizer sees any read beyond it.
    const Bytes cut(value.begin(), value.begin() + static_cast<long>(n));
    const Decoded d = decode(cut);
    if (d.isStored) {
      EXPECT_NE(d.message, 0) << "cut at " << n;
    }
  }
  // A flip may go unnoticed, in the name for instance, but then the text must be unchanged.
  for (size_t at = 0; at < value.size(); ++at) {
    Bytes v = value;
    v[at] ^= 0x20;
    const Decoded d = decode(v);
    if (d.message == 0 && d.isStored) {
      EXPECT_EQ(d.text, whole.text) << "flip at " << at;
    }
  }
}

TEST(StoredModelFormat, storedUncompressedTextIsTaken) {
  Bytes value(58);
  const Bytes text = utf16be(kSmall);
  // The 58 bytes suit an empty name. The writer's header is turned into method 0 by hand, and the
  // two bytes added after the text must be reported as trailing.
  qrxWriteModelHeader(value.data(), 10, 2.0, nullptr, 0, static_cast<uint32_t>(text.size()), 0);
  qrxPutBE16(value.data() + 36 + 16, 0);
  value.insert(value.end(), text.begin(), text.end());
  value.push_back(1);
  value.push_back(2);
  const Decoded d = decode(value);
  ASSERT_EQ(d.message, 0);
  EXPECT_EQ(d.info.modelType, 10);
  EXPECT_EQ(d.text, text);
  EXPECT_EQ(d.info.trailing, 2u);
  // 72 + 3 = 75 bytes are announced, but only 72 + 2 = 74 follow the header.
  qrxPutBE32(value.data() + 36 + 8, static_cast<uint32_t>(text.size() + 3));
  EXPECT_EQ(decode(value).message, qrxm::kMsgCorrupt);
}

TEST(StoredModelFormat, incompressibleTextFitsTheBound) {
  std::string noise;
  uint32_t x = 12345;
  for (int i = 0; i < 5000; ++i) {
    // A fixed generator gives the same noise on each run; unsigned arithmetic wraps by definition.
    // The characters run from 0x21 to 0x7A.
    x = x * 1103515245u + 12345u;
    noise += static_cast<char>(0x21 + (x >> 16) % 90);
  }
  for (const std::string& pmml : {noise, std::string("<PMML/>"), std::string()}) {
    const Bytes value = encode(pmml, u"N", 4, 2.0);
    const Decoded d = decode(value);
    EXPECT_EQ(d.message, 0);
    EXPECT_EQ(d.text, utf16be(pmml));
  }
}

// The stored part as zlib's compress() and crc32() make it on their own:
// the stream's data between the gzip header and trailer, its Adler-32 in
// block 2.
struct ZlibPart {
  Bytes part;
  Bytes adler;
};
ZlibPart zlibPart(const Bytes& text) {
  Bytes stream(compressBound(static_cast<uLong>(text.size())));
  uLongf n = static_cast<uLongf>(stream.size());
  EXPECT_EQ(compress(stream.data(), &n, text.data(), static_cast<uLong>(text.size())), Z_OK);
  ZlibPart z;
  z.part = hex("1F8B0800 00000000 000B");
  // A zlib stream has a 2-byte header and ends with a 4-byte Adler-32. What lies between is raw
  // deflate data, the same as in a gzip member.
  z.part.insert(z.part.end(), stream.begin() + 2, stream.begin() + static_cast<long>(n) - 4);
  const uint32_t crc = static_cast<uint32_t>(crc32(0, text.data(), static_cast<uInt>(text.size())));
  const uint32_t length = static_cast<uint32_t>(text.size());
  // The gzip trailer is little-endian, unlike the model header: a length of 72 is written as 48 00
  // 00 00.
  for (uint32_t v : {crc, length})
    for (int k = 0; k < 4; ++k) z.part.push_back(static_cast<unsigned char>(v >> (8 * k)));
  z.adler.assign(stream.begin() + static_cast<long>(n) - 4, stream.begin() + static_cast<long>(n));
  return z;
}

Bytes fileBytes(const std::string& name) {
  std::ifstream in(std::string(qrxTestDataDir()) + "/" + name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(StoredModelFormat, storedPartHasZlibsBytes) {
  std::vector<Bytes> texts = {Bytes(), utf16be(kSmall), fileBytes("pmml/all_models.pmml"),
                              fileBytes("datamining/every_element.xml")};
  // A text long enough for many windows, in pieces the size of neither.
  std::string indented;
  for (int i = 0; indented.size() < 900000; ++i)
    indented += std::string(static_cast<size_t>(4 + i % 13), ' ') + "<Node id=\"" + std::to_string(i * 7919 % 10007) + "\"/>";
  texts.push_back(utf16be(indented));
  for (const Bytes& text : texts) {
    ASSERT_TRUE(text.size() > 1000 || text.size() < 100) << "fixture missing";
    const ZlibPart z = zlibPart(text);
    const uint32_t length = static_cast<uint32_t>(text.size());
    Bytes part(qrxStoredPartBound(length));
    uint32_t s = 0;
    unsigned char adler[4];
    int zcode = -1;
    ASSERT_EQ(qrxCompressStoredPart(text.data(), length, part.data(), part.size(), s, adler, zcode), 0);
    EXPECT_EQ(zcode, Z_OK);
    part.resize(s);
    EXPECT_EQ(part, z.part) << text.size();
    EXPECT_EQ(Bytes(adler, adler + 4), z.adler) << text.size();

    // Exactly the room it needs is enough; a byte less is too little.
    Bytes exact(s);
    // Both calls may write s, so the sizes are taken from the vector.
    EXPECT_EQ(qrxCompressStoredPart(text.data(), length, exact.data(), exact.size(), s, adler, zcode), 0);
    EXPECT_EQ(exact, z.part);
    EXPECT_EQ(qrxCompressStoredPart(text.data(), length, exact.data(), exact.size() - 1, s, adler, zcode),
              qrxm::kMsgCompressRoom);
    EXPECT_EQ(zcode, Z_BUF_ERROR);
  }
}

TEST(StoredModelFormat, longNamesAreCutAtACharacterBoundary) {
  std::u16string name(40000, u'a');
  Bytes be = utf16be(name);
  EXPECT_EQ(qrxModelNameUnits(be.data(), 40000), 32767);
  // The limit is 32767 units, the largest int16_t. Cutting there would keep index 32766, half a
  // pair, so the name loses one unit more.
  name[32766] = 0xD83D;  // first half of a pair at the cut
  name[32767] = 0xDE00;
  be = utf16be(name);
  EXPECT_EQ(qrxModelNameUnits(be.data(), 40000), 32766);
  // The explicit length keeps the zero inside the string; the name ends before it, after two
  // units.
  const Bytes withZero = utf16be(std::u16string(u"ab\0cd", 5));
  EXPECT_EQ(qrxModelNameUnits(withZero.data(), 5), 2);
}

}  // namespace
