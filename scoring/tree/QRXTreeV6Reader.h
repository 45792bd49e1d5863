// The reader of the tree sections of a V6 tree classification or regression
// result: label search, line reading and the pruned (or unpruned) tree as a
// V6TreeHeader with its tree of V6TreeNode objects.
//
// Lines are read into a buffer of kV6TreeLineSize bytes (a longer line is
// one line all the same, kept up to 4999 characters) and counted from 1; a line ends at its first CR or
// LF, so LF and CRLF files read alike. Numbers are read without the process
// locale. The header owns its nodes; nodes own their children.
//
// Thread safety: one thread at a time per file; a missing label reports
// through the calling thread's message instance.
#ifndef QRX_TREE_V6_READER_H
#define QRX_TREE_V6_READER_H

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "qrxexport.h"

constexpr int kV6TreeLineSize = 5000;
// Deeper trees are refused: the walk recurses, and the PMML written from a
// tree is nested about one element per level.
constexpr int kV6TreeMaxDepth = 900;

class V6TreeHeader;

class QRX_EXPORT V6TreeNode {
 public:
  V6TreeNode() = default;
  V6TreeNode(const V6TreeNode&) = delete;
  V6TreeNode& operator=(const V6TreeNode&) = delete;

  // Reads this node and its subtree from the next line on; true on success.
  bool read(std::istream& in, const V6TreeHeader& header, int32_t& lineNumber);
  bool isInner() const { return numberOfChildren == 2 && left != nullptr && right != nullptr; }

  std::string score;
  std::string splitField;
  int32_t splitKind = 0;  // 1 categorical values, 2 numeric threshold
  double threshold = 0.0;
  int32_t numberOfSplitValues = 0;
  std::vector<std::string> splitValues;
  int32_t recordCount = 0;
  int32_t numberOfChildren = 0;
  std::unique_ptr<V6TreeNode> left;
  std::unique_ptr<V6TreeNode> right;
  std::vector<int32_t> classCounts;

 private:
  bool readAt(std::istream& in, const V6TreeHeader& header, int32_t& lineNumber, char* buffer,
              int depth);
};

class QRX_EXPORT V6TreeHeader {
 public:
  enum Kind : int32_t { categoricalInput = 1, continuous = 2, categoricalTarget = 3 };

  V6TreeHeader() = default;
  V6TreeHeader(const V6TreeHeader&) = delete;
  V6TreeHeader& operator=(const V6TreeHeader&) = delete;

  int32_t function = 0;  // 0 none, 1 classification, 2 regression
  int32_t mode = 0;
  int32_t numberOfClasses = 0;
  std::vector<std::string> classLabels;
  int32_t numberOfFields = 0;
  std::vector<std::string> fieldNames;
  std::vector<int32_t> kinds;
  std::vector<int32_t> used;
  std::vector<int32_t> valueCounts;
  std::vector<float> lowerEnds;
  std::vector<float> upperEnds;
  std::vector<float> thirdReals;
  std::unique_ptr<V6TreeNode> root;
  std::string modelName;
};

// Rewinds the file and reads up to the first line that starts with the
// label; true with that line's number and the file behind it. At the end
// false, and with report message 2002 with " " and the label.
QRX_EXPORT bool qrxFindV6TreeLabel(std::istream& in, const char* label, int report,
                                   int32_t& lineNumber);
// The line number + 1, then one line (line end cut); false at the end.
QRX_EXPORT bool qrxReadV6TreeLine(char* buffer, std::istream& in, int32_t& lineNumber);
QRX_EXPORT void qrxStripLineEnd(char* text);

// The tree section under the label; none on any failure (the caller reports
// 8641 with the line number).
QRX_EXPORT std::unique_ptr<V6TreeHeader> qrxReadV6Tree(std::istream& in, const char* label,
                                                       int32_t& lineNumber);
QRX_EXPORT std::unique_ptr<V6TreeHeader> qrxReadV6PrunedTree(std::istream& in,
                                                             int32_t& lineNumber);
QRX_EXPORT std::unique_ptr<V6TreeHeader> qrxReadV6UnprunedTree(std::istream& in,
                                                               int32_t& lineNumber);

// Locale-free scanning of a line's numbers, shared with the converter.
namespace qrxv6tree {

struct Scan {
  const char* p;
  explicit Scan(const char* text) : p(text) {}
  void skipBlanks();
  // The literal after optional blanks.
  bool word(const char* literal);
  bool readInt(int32_t& value);
  // Finite reals only.
  bool readReal(double& value);
  // Skips one blank-separated token; false when there is none.
  bool skipToken();
};

}  // namespace qrxv6tree

#endif
