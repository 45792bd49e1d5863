// Shared pieces of the tree kernel tests: PMML tree models written as text,
// a fixture with a message instance whose last message the test reads
// back, and a kernel opened on a model with fields the test fills.
#ifndef QRX_TREE_KERNEL_SUPPORT_H
#define QRX_TREE_KERNEL_SUPPORT_H

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "QRXCategoricalField.h"
#include "QRXField.h"
#include "QRXModelCache.h"
#include "QRXMsg.h"
#include "QRXNumericField.h"
#include "QRXResultTexts.h"
#include "QRXScoringResult.h"
#include "QRXString.h"
#include "QRXTreeScoringKernel.h"

// One DataField: name, optype and the category texts of a categorical one.
struct TreeField {
  std::string name;
  bool categorical;
  std::vector<std::string> values;
};

// A whole PMML document around the nodes; the last field is the target.
inline std::string treeModel(const std::string& version, bool own, const std::vector<TreeField>& fields,
                             const std::string& nodes, const char* function = "classification",
                             const std::string& extension = "") {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PMML version=\"" + version +
                     "\"><Header copyright=\"" + (own ? QRX_PMML_COPYRIGHT : "Another Producer") +
                     "\"/><DataDictionary numberOfFields=\"" + std::to_string(fields.size()) + "\">";
  for (const TreeField& f : fields) {
    text += "<DataField name=\"" + f.name + "\" optype=\"" + (f.categorical ? "categorical" : "continuous") + "\"";
    if (f.values.empty()) {
      text += "/>";
      continue;
    }
    text += ">";
    for (const std::string& v : f.values) text += "<Value value=\"" + v + "\"/>";
    text += "</DataField>";
  }
  text += std::string("</DataDictionary><TreeModel modelName=\"t\" functionName=\"") + function + "\">" +
          extension + "<MiningSchema>";
  for (size_t i = 0; i < fields.size(); ++i) {
    text += "<MiningField name=\"" + fields[i].name + "\"" +
            (i + 1 == fields.size() ? " usageType=\"predicted\"" : "") + "/>";
  }
  return text + "</MiningSchema>" + nodes + "</TreeModel></PMML>";
}

// The same as UTF-16BE bytes, as kernels get a model's PMML.
inline std::string utf16BE(const std::string& ascii) {
  std::string out;
  for (char c : ascii) {
    out.push_back('\0');
    out.push_back(c);
  }
  return out;
}

class TreeKernelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QRXString::setDefaultConverter("UTF-8");
    while (QRXMsg::instanceExists()) QRXMsg::exit();
    UConverter* conv = QRXString::createConverter("UTF-8");
    ASSERT_EQ(0, QRXMsg::init(QRX_CALL_PROGRAM, "test", QRXCallId(), nullptr, "NONE", nullptr,
                              nullptr, conv, nullptr));
    QRXString::deleteConverter(conv);
    ctx.converter = QRXString::getDefaultConverter();
    ctx.utf16BE = 1;
  }
  void TearDown() override {
    while (QRXMsg::instanceExists()) QRXMsg::exit();
  }

  // Opens kernel on the document text; its status.
  template <class Kernel>
  short open(Kernel& kernel, const std::string& pmml) {
    bytes = utf16BE(pmml);
    return kernel.open(QRXDMemData(reinterpret_cast<const unsigned char*>(bytes.data()),
                                   static_cast<uint32_t>(bytes.size()), "pmml"),
                       &ctx);
  }
  // The kernel's field of that name, or null.
  static QRXField* field(QRXScoringKernel& kernel, const char* name) {
    QRXArray<QRXField*>* fields = kernel.getFields();
    for (int32_t i = 0; fields != nullptr && i < fields->numberOfElements(); ++i) {
      QRXField* f = (*fields)[i];
      if (f != nullptr && f->getName() != nullptr && std::string(f->getName()) == name) return f;
    }
    return nullptr;
  }
  // Every field of the kernel missing, then the given values set.
  static void record(QRXScoringKernel& kernel,
                     const std::vector<std::pair<const char*, const char*>>& values) {
    QRXArray<QRXField*>* fields = kernel.getFields();
    for (int32_t i = 0; fields != nullptr && i < fields->numberOfElements(); ++i) {
      QRXField* f = (*fields)[i];
      if (f == nullptr) continue;
      f->allValuesAreValid(0);
      f->setValidity(0);
    }
    for (const auto& v : values) {
      QRXField* f = field(kernel, v.first);
      ASSERT_NE(nullptr, f) << v.first;
      if (QRXNumericField* n = dynamic_cast<QRXNumericField*>(f)) {
        int ok = 0;
        n->setValue(QRXString(v.second).asRealC(ok));
        n->setValidity(1);
      } else if (QRXCategoricalField* c = dynamic_cast<QRXCategoricalField*>(f)) {
        // As the record feeders set a text: the field widens to hold it.
        c->setValueN(v.second, static_cast<int32_t>(std::strlen(v.second)), 0);
      }
    }
  }
  static std::string text(const QRXScoringResult& r) { return std::string(r.getResult(), r.getLength()); }
  static int32_t lastNumber() { return QRXMsg::getLastMessageNumber(); }
  static std::string arg(int i) {
    const QRXString a = i == 1 ? QRXMsg::getLastMessageArg1() : QRXMsg::getLastMessageArg2();
    return std::string(a.c_str(), a.length());
  }

  QRXLangContext ctx;
  std::string bytes;
};

#endif
