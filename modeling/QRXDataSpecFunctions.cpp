// The logical-data-specification functions: the fields and their types,
// the name mappings and taxonomies of categorical fields, and the outlier
// limits of numerical ones. Table and column names stay document data.
#include "QRXDMLogicalDataSpec.h"
#include "QRXModelingRows.h"

// Publishes the operations on a logical data specification as one constant table, in which a row
// ties a DM_ name and its udf_ entry point to a parameter list, a result and a call of a
// QRXDMLogicalDataSpec method. The parameter lists come first, then macros that shorten the rows,
// then the table, which qrxxDataSpecRows hands out. A new function needs an entry line and a row
// whose names agree, because the row macro pastes udf_ and DM_ in front of the same word. The old
// entries pair a second name with a current function and have no rows of their own. The work on
// the specification itself is left to the methods the rows call.
QRXX_ENTRY(udf_getNumFields, 10)
QRXX_ENTRY(udf_getFldName, 12)
QRXX_ENTRY(udf_getFldType, 12)
QRXX_ENTRY(udf_addDataSpecFld, 13)
QRXX_ENTRY(udf_remDataSpecFld, 13)
QRXX_ENTRY(udf_setFldType, 15)
QRXX_ENTRY(udf_getFldNmp, 12)
QRXX_ENTRY(udf_setFldNmp, 15)
QRXX_ENTRY(udf_getFldTax, 12)
QRXX_ENTRY(udf_setFldTax, 15)
QRXX_ENTRY(udf_setFldOutlLim, 17)
QRXX_ENTRY(udf_getFldOutlLimLo, 12)
QRXX_ENTRY(udf_getFldOutlLimUp, 12)
QRXX_ENTRY(udf_isCompatible, 13)
QRXX_ENTRY(udf_getNumNmp, 10)
QRXX_ENTRY(udf_getNmpName, 12)
QRXX_ENTRY(udf_addNmp, 19)
QRXX_ENTRY(udf_remNmp, 13)
QRXX_ENTRY(udf_getNmpTabName, 12)
QRXX_ENTRY(udf_getNmpValCol, 12)
QRXX_ENTRY(udf_getNmpMapValCol, 12)
QRXX_ENTRY(udf_getNumTax, 10)
QRXX_ENTRY(udf_getTaxName, 12)
QRXX_ENTRY(udf_addTax, 23)
QRXX_ENTRY(udf_remTax, 13)
QRXX_ENTRY(udf_getNumTaxMap, 12)
QRXX_ENTRY(udf_getTaxTabName, 14)
QRXX_ENTRY(udf_getTaxChildCol, 14)
QRXX_ENTRY(udf_getTaxParentCol, 14)
QRXX_ENTRY(udf_getTaxParentNmp, 14)
QRXX_ENTRY(udf_getTaxMapType, 14)
QRXX_ENTRY(udf_addTaxMap, 23)
QRXX_ENTRY(udf_remTaxMap, 15)

QRXX_OLD_ENTRY(udf_getNOFields, udf_getNumFields, 10)
QRXX_OLD_ENTRY(udf_getNONmp, udf_getNumNmp, 10)
QRXX_OLD_ENTRY(udf_getNOTax, udf_getNumTax, 10)
QRXX_OLD_ENTRY(udf_getNOTaxMap, udf_getNumTaxMap, 12)
QRXX_OLD_ENTRY(udf_compatibleData, udf_isCompatible, 13)
QRXX_OLD_ENTRY(udf_getFieldName, udf_getFldName, 12)
QRXX_OLD_ENTRY(udf_getFieldType, udf_getFldType, 12)
QRXX_OLD_ENTRY(udf_setFieldType, udf_setFldType, 15)

namespace {

using namespace qrxxrows;
using LDS = QRXDMLogicalDataSpec;

// Opens every parameter list below, so the document holds index 0 and the function's own
// parameters count from 1. The rows rely on this: c.text(1) reads the parameter written directly
// after this macro.
#define QRXX_SPEC_SELF {"DATASPEC", T::DOCUMENT, kDoc}

constexpr QRXUdfParam kSpec[] = {QRXX_SPEC_SELF};
// Shared by the getters that find a field, a name mapping or a taxonomy by its position. The
// number goes to the method as it came, with no range test in the row.
constexpr QRXUdfParam kSpecPosition[] = {QRXX_SPEC_SELF, {"POSITION", T::INTEGER, 0}};
constexpr QRXUdfParam kSpecField[] = {QRXX_SPEC_SELF, {"FIELDNAME", T::VARCHAR, kName}};
// The type is read with c.integer(2) and its indicator c.ind(2) goes along, so setFldType can tell
// a NULL type from a number.
constexpr QRXUdfParam kSpecFieldType[] = {QRXX_SPEC_SELF, {"FIELDNAME", T::VARCHAR, kName},
                                          {"FIELDTYPE", T::INTEGER, 0}};
constexpr QRXUdfParam kSpecFieldMapping[] = {QRXX_SPEC_SELF, {"FIELDNAME", T::VARCHAR, kName},
                                             {"NAMEMAPPING", T::VARCHAR, kName}};
constexpr QRXUdfParam kSpecFieldTaxonomy[] = {QRXX_SPEC_SELF, {"FIELDNAME", T::VARCHAR, kName},
                                              {"TAXONOMY", T::VARCHAR, kName}};
// Each limit travels with its own indicator, so one may be NULL while the other has a value. Both
// are DOUBLE: exchanging the two lines here without exchanging indexes 2 and 3 in the
// setFldOutlLim row would still compile, but swap the limits.
constexpr QRXUdfParam kSpecFieldLimits[] = {QRXX_SPEC_SELF, {"FIELDNAME", T::VARCHAR, kName},
                                            {"LOWERLIMIT", T::DOUBLE, 0},
                                            {"UPPERLIMIT", T::DOUBLE, 0}};
// The second specification is declared as a document, yet the isCompatible row reads it through
// c.text(1), just as other rows read a name.
constexpr QRXUdfParam kSpecOther[] = {QRXX_SPEC_SELF, {"OTHER", T::DOCUMENT, kDoc}};
constexpr QRXUdfParam kSpecMapping[] = {QRXX_SPEC_SELF, {"NAME", T::VARCHAR, kName}};
// The addNmp row reads these four as texts 1 to 4 in this order. All are VARCHAR, so the compiler
// would not notice a changed order. The table name takes the bound kTable, the columns kName.
constexpr QRXUdfParam kSpecNewMapping[] = {QRXX_SPEC_SELF,
                                           {"NAME", T::VARCHAR, kName},
                                           {"TABLENAME", T::VARCHAR, kTable},
                                           {"VALUECOLUMN", T::VARCHAR, kName},
                                           {"DISPLAYVALUECOLUMN", T::VARCHAR, kName}};
constexpr QRXUdfParam kSpecTaxonomy[] = {QRXX_SPEC_SELF, {"TAXONOMY", T::VARCHAR, kName}};
// Here the position is parameter 2, after the taxonomy name, whereas in kSpecPosition it is
// parameter 1. It picks one map within the named taxonomy.
constexpr QRXUdfParam kSpecTaxonomyMap[] = {QRXX_SPEC_SELF, {"TAXONOMY", T::VARCHAR, kName},
                                            {"POSITION", T::INTEGER, 0}};
// Serves both addTax and addTaxMap. QRXX_MAP_ARGS reads 1 to 5 as text and 6, MAPTYPE, as an
// integer, so a change of order or type here must be made there too.
constexpr QRXUdfParam kSpecNewMap[] = {QRXX_SPEC_SELF,
                                       {"TAXONOMY", T::VARCHAR, kName},
                                       {"TABLENAME", T::VARCHAR, kTable},
                                       {"CHILDCOLUMN", T::VARCHAR, kName},
                                       {"PARENTCOLUMN", T::VARCHAR, kName},
                                       {"NAMEMAPPING", T::VARCHAR, kName},
                                       {"MAPTYPE", T::INTEGER, 0}};

// A row over the data specification.
#define QRXX_SPEC(name, in, out, result, body, ...)                                            \
  QRXX_ROW("DM_" #name, udf_##name, D::DATA_SPEC, 0, in, out, result, QRXX_OP(LDS, body),     \
           __VA_ARGS__)
// A getter of one of a taxonomy's maps.
#define QRXX_TAX_TEXT(name, out)                                                               \
  QRXX_SPEC(name, kSpecTaxonomyMap, out, K::VARCHAR,                                           \
            d.name(c.text(1), c.integer(2), c.outText, c.outNull), R::NULL_RESULT,            \
            R::NULL_RESULT)
// A getter by field or name mapping.
#define QRXX_NAMED(name, in, out, result, value)                                               \
  QRXX_SPEC(name, in, out, result, d.name(c.text(1), value, c.outNull), R::NULL_RESULT)
// The passed-on arguments of a new taxonomy map.
#define QRXX_MAP_ARGS                                                                          \
  c.text(1), c.ind(1), c.text(2), c.ind(2), c.text(3), c.ind(3), c.text(4), c.ind(4),         \
      c.text(5), c.ind(5), c.integer(6), c.ind(6)
// One rule for each of the six parameters that follow the document in kSpecNewMap. They go with
// the six c.ind values in QRXX_MAP_ARGS, by which the method learns which arguments are NULL; a
// seventh parameter would need both macros extended.
#define QRXX_PASSED6 R::PASSED_ON, R::PASSED_ON, R::PASSED_ON, R::PASSED_ON, R::PASSED_ON, \
    R::PASSED_ON

// The rules at the end of a row stand in parameter order and leave out the document: setFldType
// has three parameters and two rules, getNumFields has one and none. Where a rule is PASSED_ON,
// the call also hands over that parameter's indicator, so the two must change together. For
// example, QRXX_NAMED turns getFldType into d.getFldType(c.text(1), c.outInteger, c.outNull) with
// the single rule NULL_RESULT.
const QRXXRow kRows[] = {
    // Fields.
    QRXX_SPEC(getNumFields, kSpec, kIntegerOut, K::INTEGER,
              d.getNumFields(c.outInteger, c.outNull)),
    QRXX_SPEC(getFldName, kSpecPosition, kNameOut, K::VARCHAR,
              d.getFldName(c.integer(1), c.outText, c.outNull), R::NULL_RESULT),
    QRXX_NAMED(getFldType, kSpecField, kIntegerOut, K::INTEGER, c.outInteger),
    QRXX_SPEC(addDataSpecFld, kSpecField, kDocOut, K::SELF, d.addDataSpecFld(c.text(1)),
              R::UNCHANGED),
    QRXX_SPEC(remDataSpecFld, kSpecField, kDocOut, K::SELF, d.remDataSpecFld(c.text(1)),
              R::UNCHANGED),
    QRXX_SPEC(setFldType, kSpecFieldType, kDocOut, K::SELF,
              d.setFldType(c.text(1), c.integer(2), c.ind(2)), R::UNCHANGED, R::PASSED_ON),
    QRXX_NAMED(getFldNmp, kSpecField, kNameOut, K::VARCHAR, c.outText),
    QRXX_SPEC(setFldNmp, kSpecFieldMapping, kDocOut, K::SELF,
              d.setFldNmp(c.text(1), c.text(2), c.ind(2)), R::UNCHANGED, R::PASSED_ON),
    QRXX_NAMED(getFldTax, kSpecField, kNameOut, K::VARCHAR, c.outText),
    QRXX_SPEC(setFldTax, kSpecFieldTaxonomy, kDocOut, K::SELF,
              d.setFldTax(c.text(1), c.text(2), c.ind(2)), R::UNCHANGED, R::PASSED_ON),
    QRXX_SPEC(setFldOutlLim, kSpecFieldLimits, kDocOut, K::SELF,
              d.setFldOutlLim(c.text(1), c.real(2), c.ind(2), c.real(3), c.ind(3)),
              R::UNCHANGED, R::PASSED_ON, R::PASSED_ON),
    QRXX_NAMED(getFldOutlLimLo, kSpecField, kDoubleOut, K::DOUBLE, c.outReal),
    QRXX_NAMED(getFldOutlLimUp, kSpecField, kDoubleOut, K::DOUBLE, c.outReal),
    QRXX_NAMED(isCompatible, kSpecOther, kIntegerOut, K::INTEGER, c.outInteger),

    // Name mappings.
    QRXX_SPEC(getNumNmp, kSpec, kIntegerOut, K::INTEGER, d.getNumNmp(c.outInteger, c.outNull)),
    QRXX_SPEC(getNmpName, kSpecPosition, kNameOut, K::VARCHAR,
              d.getNmpName(c.integer(1), c.outText, c.outNull), R::NULL_RESULT),
    QRXX_SPEC(addNmp, kSpecNewMapping, kDocOut, K::SELF,
              d.addNmp(c.text(1), c.ind(1), c.text(2), c.ind(2), c.text(3), c.ind(3), c.text(4),
                       c.ind(4)),
              R::PASSED_ON, R::PASSED_ON, R::PASSED_ON, R::PASSED_ON),
    QRXX_SPEC(remNmp, kSpecMapping, kDocOut, K::SELF, d.remNmp(c.text(1)), R::UNCHANGED),
    QRXX_NAMED(getNmpTabName, kSpecMapping, kTableOut, K::VARCHAR, c.outText),
    QRXX_NAMED(getNmpValCol, kSpecMapping, kNameOut, K::VARCHAR, c.outText),
    QRXX_NAMED(getNmpMapValCol, kSpecMapping, kNameOut, K::VARCHAR, c.outText),

    // Taxonomies.
    QRXX_SPEC(getNumTax, kSpec, kIntegerOut, K::INTEGER, d.getNumTax(c.outInteger, c.outNull)),
    QRXX_SPEC(getTaxName, kSpecPosition, kNameOut, K::VARCHAR,
              d.getTaxName(c.integer(1), c.outText, c.outNull), R::NULL_RESULT),
    QRXX_SPEC(addTax, kSpecNewMap, kDocOut, K::SELF, d.addTax(QRXX_MAP_ARGS), QRXX_PASSED6),
    QRXX_SPEC(remTax, kSpecTaxonomy, kDocOut, K::SELF, d.remTax(c.text(1)), R::UNCHANGED),
    QRXX_NAMED(getNumTaxMap, kSpecTaxonomy, kIntegerOut, K::INTEGER, c.outInteger),
    QRXX_TAX_TEXT(getTaxTabName, kTableOut),
    QRXX_TAX_TEXT(getTaxChildCol, kNameOut),
    QRXX_TAX_TEXT(getTaxParentCol, kNameOut),
    QRXX_TAX_TEXT(getTaxParentNmp, kNameOut),
    QRXX_SPEC(getTaxMapType, kSpecTaxonomyMap, kIntegerOut, K::INTEGER,
              d.getTaxMapType(c.text(1), c.integer(2), c.outInteger, c.outNull), R::NULL_RESULT,
              R::NULL_RESULT),
    QRXX_SPEC(addTaxMap, kSpecNewMap, kDocOut, K::SELF, d.addTaxMap(QRXX_MAP_ARGS), QRXX_PASSED6),
    QRXX_SPEC(remTaxMap, kSpecTaxonomyMap, kDocOut, K::SELF, d.remTaxMap(c.text(1), c.integer(2)),
              R::UNCHANGED, R::UNCHANGED),
};

}  // namespace

// The count is taken from the array's size, now 33, so an added row is included without a change
// here. count is written unconditionally and must point to a variable.
const QRXXRow* qrxxDataSpecRows(int32_t* count) {
  *count = static_cast<int32_t>(sizeof kRows / sizeof kRows[0]);
  // The table has static storage: the pointer stays valid while the program runs, and the caller
  // must not free it.
  return kRows;
}
