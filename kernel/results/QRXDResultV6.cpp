// The V6 result file pieces every result shares: the three-line header with
// its data-sample offsets, the text carried behind the section, the appended
// data samples and the statistics lines.
#include <cstdio>
#include <cstring>
#include <istream>
#include <limits>
#include <ostream>
#include <string>

#include "QRXBuffer.h"
#include "QRXContinuousStatistics.h"
#include "QRXDResTypeCheck.h"
#include "QRXDResult.h"
#include "QRXDiscreteStatistics.h"
#include "QRXMsg.h"
#include "QRXResultTexts.h"
#include "QRXUFile.h"
#include "QRXV6Text.h"

using qrxv6::skipRest;

namespace {

const int32_t cvOffsetBaseField = 31;
const int32_t cvOffsetsPadding = 200;

const char* nameOrEmptyText(const char* text) { return text != nullptr ? text : ""; }

// Line 3 from the offsets: keyword, " o1 o2 ... 0", blanks to its width.
// Empty when the list does not fit.
std::string offsetsLine(const QRXArray<int32_t>* offsets) {
  // Offsets 120 and 340 give the keyword followed by " 120 340 0" and blanks; a null list gives
  // just " 0". The closing 0 is what makes readCommonHeader stop.
  std::string line = QRX_V6_OFFSETS;
  if (offsets != nullptr) {
    for (int32_t i = 0; i < offsets->size(); ++i) line += " " + std::to_string((*offsets)[i]);
  }
  line += " 0";
  if (line.size() > static_cast<size_t>(QRXDResult::cvOffsetsLineLength)) return std::string();
  line.append(static_cast<size_t>(QRXDResult::cvOffsetsLineLength) - line.size(), ' ');
  return line;
}

std::string typeLine(QRX_ResultType type) {
  return std::string(QRX_V6_RESULT_TYPE) + "       " + std::to_string(static_cast<int>(type));
}

// Null means that no line could be read; a blank line gives an empty string. The copy belongs to
// the caller, and the header members that take it are freed with delete[].
char* readWholeLine(std::istream& in) {
  std::string line;
  if (!std::getline(in, line)) return nullptr;
  return qrxNewStr(line.c_str());
}

}  // namespace

// Starts with base 0 and no offsets. saveEmbeddedData and addDataSampleOffset overwrite these
// lines later, so their lengths must not depend on the values in them.
void QRXDResult::writeCommonHeader(std::ostream& out) {
  out << typeLine(resultType) << '\n';
  writeOffsetBase(out, 0);
  out << QRX_V6_OFFSETS << " 0" << std::string(cvOffsetsPadding, ' ') << '\n';
  hasOffsetBaseLine = 1;
}

void QRXDResult::writeOffsetBase(std::ostream& out, int32_t base) {
  char field[cvOffsetBaseField + 1];
  std::memset(field, ' ', cvOffsetBaseField);
  field[cvOffsetBaseField] = '\0';
  char digits[16];
  // A 32-bit number needs at most 11 characters with its sign, which fits both digits and the
  // field. Copying n bytes leaves out the terminating zero, so the blanks behind the number stay
  // part of the line.
  const int n = std::snprintf(digits, sizeof digits, "%d", static_cast<int>(base));
  std::memcpy(field, digits, static_cast<size_t>(n));
  out << QRX_V6_OFFSET_BASE << ' ' << field << '\n';
}

// Parses the header into the caller's variables. An offsets list is created if there is none,
// otherwise emptied and reused, and it belongs to the caller. On an error some of the outputs can
// already have been changed.
short QRXDResult::readCommonHeader(std::istream& in, QRX_ResultType& type, int32_t& base,
                                   int32_t& hasBase, QRXArray<int32_t>*& offsets) {
  if (!QRXBuffer::checkToken(in, QRX_V6_RESULT_TYPE, QRX_SEV_ERROR)) return QRX_SEV_ERROR;
  int32_t value = 0;
  in >> value;
  type = static_cast<QRX_ResultType>(value);
  skipRest(in, 100);
  if (QRXBuffer::checkOptionalToken(in, QRX_V6_OFFSET_BASE)) {
    int32_t b = 0;
    in >> b;
    base = b;
    skipRest(in, 100);
    hasBase = 1;
  } else {
    base = 0;
    hasBase = 0;
  }
  if (!QRXBuffer::checkToken(in, QRX_V6_OFFSETS, QRX_SEV_ERROR)) return QRX_SEV_ERROR;
  if (offsets == nullptr) {
    offsets = new QRXArray<int32_t>(0, 4);
  } else {
    offsets->removeAll();
  }
  for (;;) {
    int32_t offset = 0;
    // Ends at the closing 0, at a negative number or at text that is no number: " 120 340 0" gives
    // 120 and 340.
    if (!(in >> offset) || offset <= 0) break;
    offsets->addAsLast(offset);
  }
  // A failed number read sets failbit, which would block skipRest. Only that bit is removed; the
  // end-of-file and bad states stay visible.
  in.clear(in.rdstate() & ~std::ios::failbit);
  skipRest(in, 300);
  return 0;
}

short QRXDResult::readCommonHeader(std::istream& in) {
  // A local copy, so resultType keeps its value when the header turns out to be unreadable.
  QRX_ResultType type = resultType;
  const short rc = readCommonHeader(in, type, offsetBase, hasOffsetBaseLine, dataSampleOffsets);
  if (rc < 0) return rc;
  resultType = type;
  delete[] headerTypeLine;
  delete[] headerBaseLine;
  delete[] headerOffsetsLine;
  headerTypeLine = headerBaseLine = headerOffsetsLine = nullptr;
  QRXBuffer::clearAuxBuffer();
  in.clear();
  in.seekg(0);
  headerTypeLine = readWholeLine(in);
  if (hasOffsetBaseLine) headerBaseLine = readWholeLine(in);
  headerOffsetsLine = readWholeLine(in);
  return 0;
}

// Walks over the same tokens as readCommonHeader but stores nothing, so the result's members stay
// as they are.
short QRXDResult::checkCommonHeader(std::istream& in) {
  QRXBuffer::clearAuxBuffer();
  if (!QRXBuffer::checkToken(in, QRX_V6_RESULT_TYPE, QRX_SEV_ERROR)) return QRX_SEV_ERROR;
  skipRest(in, 100);
  if (QRXBuffer::checkOptionalToken(in, QRX_V6_OFFSET_BASE)) skipRest(in, 100);
  if (!QRXBuffer::checkToken(in, QRX_V6_OFFSETS, QRX_SEV_ERROR)) return QRX_SEV_ERROR;
  skipRest(in, 300);
  return 0;
}

QRX_ResultType QRXDResult::getResultType(std::istream& in) {
  if (QRXBuffer::checkOptionalToken(in, QRX_V6_RESULT_TYPE)) {
    int32_t value = 0;
    in >> value;
    return static_cast<QRX_ResultType>(value);
  }
  // Without the type keyword the stream is rewound and the content itself is examined; anything
  // not recognised there is reported as not set.
  QRXBuffer::clearAuxBuffer();
  in.clear();
  in.seekg(0);
  const QRXDResTypeCheck check(in);
  return check.isLinPolyReg() ? QRX_RT_LINPOLY_REGRESSION : QRX_RT_NOT_SET;
}

void QRXDResult::loadResultRest(std::istream& in) {
  delete[] restText;
  restText = nullptr;
  if (dataSampleOffsets != nullptr && dataSampleOffsets->size() > 0 &&
      int64_t{(*dataSampleOffsets)[0]} + offsetBase != 0) {
    const int64_t first = int64_t{(*dataSampleOffsets)[0]} + offsetBase;
    const int64_t here = QRXUFile::tellgLine(in);
    if (first > here) restText = QRXUFile::getnewLines(in, first - here);
    return;
  }
  restText = QRXUFile::getnewUntilEOF(in);
}

void QRXDResult::saveResultRest(std::ostream& out) const {
  if (restText != nullptr) out << restText;
}

void QRXDResult::loadAfterSection(std::istream& in) {
  if (in.good() && in.peek() != '\n') in.ignore(1, '\n');
  // peek() at the end of the stream sets eofbit, which is removed before the rest is read. The
  // rest must come before the embedded data, because loadEmbeddedData moves the stream to the
  // first sample.
  in.clear(in.rdstate() & ~std::ios::eofbit);
  loadResultRest(in);
  in.clear();
  loadEmbeddedData(in);
}

void QRXDResult::loadEmbeddedData(std::istream& in) {
  delete[] embeddedData;
  embeddedData = nullptr;
  if (dataSampleOffsets == nullptr || dataSampleOffsets->size() == 0) return;
  const int64_t line = int64_t{(*dataSampleOffsets)[0]} + offsetBase;
  // When the line cannot be reached or is below 1, the result simply has no embedded data; no
  // message is given.
  if (QRXUFile::seekgLine(in, line) != 0 || line < 1) return;
  embeddedData = QRXUFile::getnewUntilEOF(in);
  if (!in.eof() && in.peek() != std::char_traits<char>::eof()) {
    QRXMsg::exception(QRX_SEV_WARNING, QRX_DACC, 2214);
  }
  // Leaves exactly eofbit set, so the caller sees a stream at its end rather than a failed one.
  in.clear();
  in.setstate(std::ios::eofbit);
}

// The rewrite of the header is in place: lines 1 and 3 are made again with
// the writer's widths, so they match what writeCommonHeader put there.
short QRXDResult::saveEmbeddedData(std::fstream& file) {
  // Appends the samples at the end of the file and adjusts only the base, not the offsets. With 60
  // lines written and a first offset of 40 the base becomes 20, so the first sample is found at 60
  // and one with offset 55 at 75.
  if (embeddedData == nullptr) return 0;
  if (dataSampleOffsets != nullptr) {
    const std::string line3 = offsetsLine(dataSampleOffsets);
    // Tested before anything is overwritten, so a list that is too long leaves the file's header
    // as it was.
    if (line3.empty()) {
      return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2181, nameOrEmptyText(name),
                               nameOrEmptyText(resultFile));
    }
    file.flush();
    // The end position and the line count must be taken before the jump to the start; the samples
    // are then written from the saved position.
    const std::streampos end = file.tellp();
    const int64_t lines = QRXUFile::tellpLine(file);
    const int32_t first = dataSampleOffsets->size() > 0 ? (*dataSampleOffsets)[0] : 0;
    file.seekp(0);
    file << typeLine(resultType) << '\n';
    writeOffsetBase(file, static_cast<int32_t>(lines - first));
    file << line3 << '\n';
    file.seekp(end);
    offsetBase = static_cast<int32_t>(lines - first);
  }
  file << embeddedData;
  return file.good() ? 0 : QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2023, nameOrEmptyText(resultFile));
}

short QRXDResult::addDataSampleOffset(std::fstream& file, const char* sampleName) {
  file.clear();
  file.seekg(0, std::ios::end);
  // An empty file gets a fresh header and an empty list; otherwise the list and the base are taken
  // from the header already there.
  if (file.tellg() <= 0) {
    file.clear();
    file.seekp(0);
    writeCommonHeader(file);
    file.flush();
    delete dataSampleOffsets;
    dataSampleOffsets = new QRXArray<int32_t>(0, 4);
    offsetBase = 0;
  } else {
    file.seekg(0);
    QRXBuffer::clearAuxBuffer();
    const short rc = readCommonHeader(file);
    if (rc < 0) return rc;
  }
  file.clear();
  file.seekg(0);
  int64_t lineEnds = 0;
  char buffer[8192];
  // The last block is usually shorter than the buffer: read() then reports failure but gcount() is
  // above 0, so it is still counted. The next read delivers 0 bytes and ends the loop.
  while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
    for (std::streamsize i = 0; i < file.gcount(); ++i) lineEnds += buffer[i] == '\n';
  }
  // Stored relative to the base, the reverse of the sum in loadResultRest: 60 line ends with base
  // 20 give 40.
  const int64_t offset = lineEnds - offsetBase;
  file.clear();
  file.seekg(0);
  std::string line1, line2, line3;
  std::getline(file, line1);
  if (hasOffsetBaseLine) std::getline(file, line2);
  std::getline(file, line3);
  const size_t last = line3.find_last_not_of(' ');
  const std::string digits = std::to_string(offset);
  // last is the position of the closing 0. From there the line must hold the new digits, a blank
  // and a new 0: offset 40 needs four characters for "40 0".
  if (last == std::string::npos || line3.size() - last < digits.size() + 2 || offset <= 0) {
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2181, nameOrEmptyText(sampleName),
                             nameOrEmptyText(resultFile));
  }
  // Replaces as many characters as it inserts, so the line keeps its length. The blank between the
  // digits and the new 0 is left over from the padding.
  line3.replace(last, digits.size(), digits);
  line3[last + digits.size() + 1] = '0';
  file.clear();
  file.seekp(0);
  file << line1 << '\n';
  if (hasOffsetBaseLine) file << line2 << '\n';
  file << line3 << '\n';
  // The file is left at its end, where the caller can append the sample this offset refers to.
  file.seekp(0, std::ios::end);
  if (dataSampleOffsets == nullptr) dataSampleOffsets = new QRXArray<int32_t>(0, 4);
  dataSampleOffsets->addAsLast(static_cast<int32_t>(offset));
  delete[] headerOffsetsLine;
  headerOffsetsLine = qrxNewStr(line3.c_str());
  if (!file.good()) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2023, nameOrEmptyText(resultFile));
  return 0;
}

// --- statistics lines ------------------------------------------------------------

void QRXDResult::saveFrequencies(std::ostream& out, const QRXArray<int64_t>* counts) {
  // Each count is followed by a blank and no line end is written; that is left to the caller.
  if (counts == nullptr) return;
  for (int32_t i = 0; i < counts->size(); ++i) out << (*counts)[i] << ' ';
}

void QRXDResult::saveDiscrField(std::ostream& out, int32_t n,
                                const QRXArray<QRXDiscreteStatistics*>* list) {
  if (list == nullptr) return;
  for (int32_t k = 0; k < list->size(); ++k) {
    const QRXDiscreteStatistics* s = (*list)[k];
    // Missing statistics take up no line at all, so the number of lines can be smaller than the
    // size of the list.
    if (s == nullptr) continue;
    out << s->getTotalFrequency() << ' ' << s->getOutOfRangeFrequency() << ' ';
    const QRXArray<int64_t>* f = s->getFrequencies();
    for (int32_t i = 0; i < n; ++i) out << (f != nullptr ? (*f)[i] : 0) << ' ';
    out << '\n';
  }
}

// Writes two lines per field: the extremes and sums, then the total with the values per bucket. n
// counts the inner buckets only; the loops run to n + 2 to include the two outer ones.
void QRXDResult::saveContField(std::ostream& out, int32_t n,
                               const QRXArray<QRXContinuousStatistics*>* list) {
  if (list == nullptr) return;
  for (int32_t k = 0; k < list->size(); ++k) {
    const QRXContinuousStatistics* s = (*list)[k];
    if (s == nullptr) continue;
    out << s->getMin() << ' ' << s->getMax() << ' ' << s->getValuesSum() << ' ' << s->getSquaresSum()
        << '\n';
    out << s->getTotalFrequency() << ' ';
    int allZero = 1;
    for (int32_t j = 0; j < n + 2; ++j) allZero = allZero && s->getFrequency(j) == 0;
    // Valid values are known but no bucket has counted them yet. Instead of n + 2 zeros the line
    // then carries -1 and the number of valid values, such as "-1 50".
    if (!s->isComplete() && s->getNbValidValues() > 0 && allZero) {
      out << "-1 " << s->getNbValidValues() << ' ';
    } else {
      for (int32_t j = 0; j < n + 2; ++j) out << s->getFrequency(j) << ' ';
    }
    // The sign tells a reader whether n + 2 values follow: "+ " announces them, "- " stands alone.
    // The squares below use the same scheme.
    if (s->getValuesSums() != nullptr) {
      out << "+ ";
      for (int32_t j = 0; j < n + 2; ++j) out << s->getValuesSum(j) << ' ';
    } else {
      out << "- ";
    }
    if (s->getSquaresSums() != nullptr) {
      out << "+ ";
      for (int32_t j = 0; j < n + 2; ++j) out << s->getSquaresSum(j) << ' ';
    } else {
      out << "- ";
    }
    out << '\n';
  }
}
