// Normalised fields as PMML DerivedFields: the center fields of neural
// clustering and the normalised inputs and outputs of neural models.
#include <cstring>
#include <memory>

#include "QRXDBasicDescrStatsResult.h"
#include "QRXDNormalizedField.h"
#include "QRXField.h"
#include "QRXUXMLostream.h"

namespace {

// Deleter for the list from getAllStringValues: frees each text, then the list.
void freeTexts(QRXArray<char*>* list) {
  if (list == nullptr) return;
  for (int32_t i = 0; i < list->size(); ++i) delete[] (*list)[i];
  delete list;
}

// Picks the result types whose categories are written as a MapValues table; the others get
// NormDiscrete.
bool isNeuralType(int32_t t) { return (t >= 7 && t <= 9) || (t >= 13 && t <= 15) || t == 18 || t == 19; }

void writeNormDiscrete(QRXUXMLostream& out, const QRXDNormalizedField* field) {
  out.startElem("NormDiscrete");
  out.writeAttr("field", field->getField()->getName(), 1);
  out.writeAttr("value", field->getCategory(), 1);
  out.endElem("NormDiscrete");
}

// The element names From and To must match the column and outputColumn attributes that
// writeNormalizedField sets on the table.
void writeRow(QRXUXMLostream& out, const char* from, const char* to) {
  out.startElem("row");
  out.startElem("From");
  out.writePCDATA(from, 1);
  out.endElem("From");
  out.startElem("To");
  out.writePCDATA(to, 1);
  out.endElem("To");
  out.endElem("row");
}

}  // namespace

// Returns 1 with nothing written when there is no source field, otherwise 0. A null category
// selects the piecewise linear form, any other an indicator for that category.
short QRXDBasicDescrStatsResult::writeNormalizedField(QRXUXMLostream& out, const QRXDNormalizedField* field,
                                                      int32_t) const {
  if (field == nullptr || field->getField() == nullptr) return 1;
  const QRXField* source = field->getField();
  out.startElem("DerivedField");
  const char* category = field->getCategory();
  if (category == nullptr) {
    out.startElem("NormContinuous");
    out.writeAttr("field", source->getName(), 1);
    for (int32_t i = 0; i < field->getNbPoints(); ++i) {
      out.startElem("LinearNorm");
      out.writeAttr("orig", field->getInput(i));
      out.writeAttr("norm", field->getNormalised(i));
      out.endElem("LinearNorm");
    }
    out.endElem("NormContinuous");
  } else if (isNeuralType(resultType)) {
    // This attribute belongs to DerivedField, so it has to come before the first child element is
    // opened.
    out.writeAttr("optype", "continuous", 1);
    // The rows below use these texts directly, so the list must live until the table is written.
    std::unique_ptr<QRXArray<char*>, void (*)(QRXArray<char*>*)> values(source->getAllStringValues(), freeTexts);
    const int32_t n = values != nullptr ? values->size() : 0;
    // One or two values: the other value is the indicator's 0, anything
    // unknown sits half way.
    const char* fallback = n == 1 || n == 2 ? "0.5" : "0";
    out.startElem("MapValues");
    out.writeAttr("outputColumn", "To", 1);
    out.writeAttr("defaultValue", fallback, 1);
    out.writeAttr("mapMissingTo", fallback, 1);
    out.startElem("FieldColumnPair");
    out.writeAttr("field", source->getName(), 1);
    out.writeAttr("column", "From", 1);
    out.endElem("FieldColumnPair");
    out.startElem("InlineTable");
    // A field with a single value maps it to 0, and anything else gets 0.5.
    if (n == 1) {
      writeRow(out, (*values)[0], "0");
    } else if (n == 2) {
      // For the values F and M with category M, the rows are M to 1 and F to 0; unknown or missing
      // input gives 0.5.
      writeRow(out, category, "1");
      const char* other = std::strcmp((*values)[1], category) == 0 ? (*values)[0] : (*values)[1];
      writeRow(out, other, "0");
    } else {
      // With red, green and blue and category red, one row is enough: green and blue are not
      // listed and take the default 0.
      writeRow(out, category, "1");
    }
    out.endElem("InlineTable");
    out.endElem("MapValues");
  } else {
    writeNormDiscrete(out, field);
  }
  out.endElem("DerivedField");
  return 0;
}

// Writes NormDiscrete whatever the result type, unlike writeNormalizedField, which uses a table
// for some types.
short QRXDBasicDescrStatsResult::writeNormalizedDiscrOutputField(QRXUXMLostream& out,
                                                                 const QRXDNormalizedField* field, int32_t) const {
  if (field == nullptr || field->getField() == nullptr) return 1;
  out.startElem("DerivedField");
  writeNormDiscrete(out, field);
  out.endElem("DerivedField");
  return 0;
}
