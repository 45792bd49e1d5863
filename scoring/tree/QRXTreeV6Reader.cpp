/*
 * Turns one labelled section of a text result into a header object and a binary tree, line by
 * line. qrxReadV6Tree rewinds to the label, reads the field descriptions and only then starts the
 * recursive node reading, because the descriptions decide whether node lines carry class counts or
 * error sums. Scan moves a pointer over one line in the caller's buffer, which the next line
 * overwrites, so values are copied out before reading on. A failure returns false or null and
 * leaves lineNumber at the line last tried.
 */
#include "QRXTreeV6Reader.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "QRXMsg.h"
#include "QRXTreeKernelTexts.h"

namespace qrxv6tree {

namespace {
bool isBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

void Scan::skipBlanks() {
  while (isBlank(*p)) ++p;
}

// Matches a prefix and asks for no blank behind it: "points12" passes for "points" and leaves p at
// the 1. On a mismatch only the leading blanks are consumed, so another literal can be tried at
// the same place.
bool Scan::word(const char* literal) {
  skipBlanks();
  const size_t n = std::strlen(literal);
  if (std::strncmp(p, literal, n) != 0) return false;
  p += n;
  return true;
}

// from_chars accepts neither blanks nor a plus sign in front, so both are stepped over first. A
// value outside int32_t, such as 3000000000, is an error and leaves p before the digits. Reading
// stops at the first character that is no digit: "12.5" gives 12 with p at the point.
bool Scan::readInt(int32_t& value) {
  skipBlanks();
  if (*p == '+') ++p;
  const std::from_chars_result r = std::from_chars(p, p + std::strlen(p), value);
  if (r.ec != std::errc()) return false;
  p = r.ptr;
  return true;
}

bool Scan::readReal(double& value) {
  skipBlanks();
  if (*p == '+') ++p;
  const std::from_chars_result r = std::from_chars(p, p + std::strlen(p), value);
  // from_chars also accepts the texts inf and nan, hence the extra test.
  if (r.ec != std::errc() || !std::isfinite(value)) return false;
  p = r.ptr;
  return true;
}

bool Scan::skipToken() {
  skipBlanks();
  if (*p == '\0') return false;
  while (*p != '\0' && !isBlank(*p)) ++p;
  return true;
}

}  // namespace qrxv6tree

using qrxv6tree::Scan;

void qrxStripLineEnd(char* text) {
  if (text == nullptr) return;
  // Without a CR or LF, strcspn gives the full length and the write lands on the existing
  // terminator.
  text[std::strcspn(text, "\r\n")] = '\0';
}

// The count goes up before the read, so a failing read reports the number of the line it wanted. A
// last line without a line end still succeeds; the call after it returns false.
bool qrxReadV6TreeLine(char* buffer, std::istream& in, int32_t& lineNumber) {
  ++lineNumber;
  buffer[0] = '\0';
  in.getline(buffer, kV6TreeLineSize);
  if (in.bad()) return false;
  if (in.fail()) {
    // A full buffer without a line end: the line is still one line, kept up
    // to the buffer, its rest (a CR of a CRLF end too) passed over.
    if (in.eof() || in.gcount() != kV6TreeLineSize - 1) return false;
    // Filling the buffer puts the stream in the fail state, in which ignore and later reads do
    // nothing, so the state is cleared first.
    in.clear();
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return true;
}

bool qrxFindV6TreeLabel(std::istream& in, const char* label, int report, int32_t& lineNumber) {
  // An earlier search may have run to the end of the file, and seekg does nothing on a stream
  // still in the fail state.
  in.clear();
  in.seekg(0);
  lineNumber = 0;
  const size_t n = std::strlen(label);
  std::unique_ptr<char[]> buffer(new char[kV6TreeLineSize]);
  while (in.good() && qrxReadV6TreeLine(buffer.get(), in, lineNumber)) {
    if (std::strncmp(buffer.get(), label, n) == 0) return true;
  }
  if (report) QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, treekernel::msgLabelMissing, " ", label);
  return false;
}

namespace {

// One line with its line end cut.
bool nextLine(char* buffer, std::istream& in, int32_t& lineNumber) {
  if (!qrxReadV6TreeLine(buffer, in, lineNumber)) return false;
  qrxStripLineEnd(buffer);
  return true;
}

bool startsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool readFloat(Scan& s, float& value) {
  double d = 0.0;
  if (!s.readReal(d)) return false;
  // A double beyond the float range, such as 1e39, becomes infinite here and is refused by the
  // test below.
  value = static_cast<float>(d);
  return std::isfinite(value);
}

}  // namespace

// One buffer serves the whole subtree, so the recursion does not allocate 5000 bytes per level.
bool V6TreeNode::read(std::istream& in, const V6TreeHeader& header, int32_t& lineNumber) {
  std::unique_ptr<char[]> buffer(new char[kV6TreeLineSize]);
  return readAt(in, header, lineNumber, buffer.get(), 1);
}

// Reads in preorder: score line, "points" line, then for an inner node the split field, the split
// test with its value lines, the left subtree and the right subtree. No line marks the end of a
// subtree; the children counts alone tell where it stops, so a wrong count shifts the meaning of
// the lines after it.
bool V6TreeNode::readAt(std::istream& in, const V6TreeHeader& header, int32_t& lineNumber,
                        char* buffer, int depth) {
  if (depth > kV6TreeMaxDepth) return false;
  if (!nextLine(buffer, in, lineNumber)) return false;
  score = buffer;
  if (!nextLine(buffer, in, lineNumber)) return false;
  Scan s(buffer);
  if (!s.word("points") || !s.readInt(recordCount)) return false;
  if (header.function == 1) {
    const char* d = std::strstr(s.p, "distribution");
    if (d == nullptr) return false;
    s.p = d + std::strlen("distribution");
    // The node's records are counted as a whole too: their sum is a count.
    int64_t records = 0;
    for (int32_t j = 0; j < header.numberOfClasses; ++j) {
      int32_t count = 0;
      if (!s.readInt(count)) return false;
      records += count;
      if (records > INT32_MAX || records < INT32_MIN) return false;
      // Moves to the blank behind the count, passing over the rest of its token: "12.0" counts as
      // 12. A blank must follow even the last count, since "children" is still to come.
      const char* blank = std::strpbrk(s.p, " \t");
      if (blank == nullptr) return false;
      s.p = blank;
      classCounts.push_back(count);
    }
    const char* c = std::strstr(s.p, "children");
    if (c == nullptr) return false;
    s.p = c;
    if (!s.word("children") || !s.readInt(numberOfChildren)) return false;
  } else {
    // The three reals must be present and finite, but their values are not kept.
    double unused = 0.0;
    if (!s.word("error") || !s.readReal(unused) || !s.word("sum") || !s.readReal(unused) ||
        !s.word("sqSum") || !s.readReal(unused) || !s.word("children") ||
        !s.readInt(numberOfChildren)) {
      return false;
    }
  }
  // With any count other than 2 the node ends here as a leaf, and the next line belongs to another
  // node or section.
  if (numberOfChildren != 2) return true;

  if (!nextLine(buffer, in, lineNumber)) return false;
  splitField = buffer;
  if (!nextLine(buffer, in, lineNumber)) return false;
  if (startsWith(buffer, " in ")) {
    splitKind = 1;
    Scan v(buffer + 4);
    // A set split without a value has no predicate to write.
    if (!v.readInt(numberOfSplitValues) || numberOfSplitValues < 1) return false;
    for (int32_t i = 0; i < numberOfSplitValues; ++i) {
      if (!nextLine(buffer, in, lineNumber)) return false;
      splitValues.emplace_back(buffer);
    }
  } else if (startsWith(buffer, " <")) {
    splitKind = 2;
    // The threshold begins after " <" and one more character (" <=" or " < ").
    if (std::strlen(buffer) < 3) return false;
    Scan t(buffer + 3);
    if (!t.readReal(threshold)) return false;
  } else {
    return false;
  }
  // The child is attached before it is read, so a failure further down leaves the partial subtree
  // owned and freed with the root.
  left.reset(new V6TreeNode());
  if (!left->readAt(in, header, lineNumber, buffer, depth + 1)) return false;
  right.reset(new V6TreeNode());
  return right->readAt(in, header, lineNumber, buffer, depth + 1);
}

std::unique_ptr<V6TreeHeader> qrxReadV6Tree(std::istream& in, const char* label,
                                            int32_t& lineNumber) {
  std::unique_ptr<V6TreeHeader> header(new V6TreeHeader());
  lineNumber = 0;
  if (!qrxFindV6TreeLabel(in, label, 1, lineNumber)) return nullptr;
  std::unique_ptr<char[]> owned(new char[kV6TreeLineSize]);
  char* buffer = owned.get();
  // Four lines behind the label are passed over unread, but they must exist.
  for (int i = 0; i < 4; ++i) {
    if (!nextLine(buffer, in, lineNumber)) return nullptr;
  }
  if (!nextLine(buffer, in, lineNumber)) return nullptr;
  Scan m(buffer);
  if (!m.word("mode") || !m.readInt(header->mode)) return nullptr;
  if (!nextLine(buffer, in, lineNumber)) return nullptr;
  Scan cf(buffer);
  if (!cf.word("classes") || !cf.readInt(header->numberOfClasses) || !cf.word("features") ||
      !cf.readInt(header->numberOfFields)) {
    return nullptr;
  }
  // Every count below sizes what is written per node and per field.
  if (header->numberOfClasses < 0 || header->numberOfFields < 1) return nullptr;

  // A field takes a name line, then a line with its code and numbers; codes 1 and 2 add one line
  // per value.
  for (int32_t i = 0; i < header->numberOfFields; ++i) {
    if (!nextLine(buffer, in, lineNumber)) return nullptr;
    header->fieldNames.emplace_back(buffer);
    if (!nextLine(buffer, in, lineNumber)) return nullptr;
    Scan c(buffer);
    int32_t code = -1;
    if (!c.readInt(code)) return nullptr;
    float upper = -1.0f;
    float lower = -1.0f;
    float third = -1.0f;
    int32_t values = -1;
    int32_t kind = 0;
    switch (code) {
      case 0:
      case 3:
        if (!readFloat(c, upper) || !readFloat(c, lower) || !readFloat(c, third)) return nullptr;
        kind = V6TreeHeader::continuous;
        // The target field's code sets the function: 3 means regression, 2 means classification.
        // With neither, function stays 0 and the nodes are read in the error-sum form.
        if (code == 3) header->function = 2;
        break;
      case 1:
      case 2:
        if (!c.readInt(values) || values < 0) return nullptr;
        kind = code == 1 ? V6TreeHeader::categoricalInput : V6TreeHeader::categoricalTarget;
        if (code == 2) {
          header->function = 1;
          header->classLabels.clear();
        }
        // The values of an input field are read only to move past them; those of the target become
        // the class labels.
        for (int32_t v = 0; v < values; ++v) {
          if (!nextLine(buffer, in, lineNumber)) return nullptr;
          if (code == 2) header->classLabels.emplace_back(buffer);
        }
        break;
      default:
        return nullptr;
    }
    // These vectors run parallel to fieldNames, so one entry is added per field whatever its code;
    // -1 fills the numbers the code does not have.
    header->kinds.push_back(kind);
    header->used.push_back(0);
    header->valueCounts.push_back(values);
    header->lowerEnds.push_back(lower);
    header->upperEnds.push_back(upper);
    header->thirdReals.push_back(third);
  }
  // The per-node class counts are read by the class count, the labels by
  // the target's value count: they must agree.
  if (header->function == 1 &&
      static_cast<int64_t>(header->classLabels.size()) != header->numberOfClasses) {
    return nullptr;
  }
  if (!nextLine(buffer, in, lineNumber)) return nullptr;
  // The node reading uses function and numberOfClasses, so it cannot start before the field loop
  // and the check above are done.
  header->root.reset(new V6TreeNode());
  if (!header->root->read(in, *header, lineNumber)) return nullptr;
  return header;
}

std::unique_ptr<V6TreeHeader> qrxReadV6PrunedTree(std::istream& in, int32_t& lineNumber) {
  return qrxReadV6Tree(in, treekernel::labelPrunedTree, lineNumber);
}

std::unique_ptr<V6TreeHeader> qrxReadV6UnprunedTree(std::istream& in, int32_t& lineNumber) {
  return qrxReadV6Tree(in, treekernel::labelUnprunedTree, lineNumber);
}
