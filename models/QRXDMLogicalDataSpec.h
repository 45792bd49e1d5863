// QRXDMLogicalDataSpec: the logical data specification document: the mining
// fields with their types, per field a name mapping, a taxonomy or outlier
// limits, and the name mappings and taxonomies the fields refer to.
//
// Fields, name mappings, taxonomies and the maps of a taxonomy keep their
// insertion order; indexes count from 1 in that order. Changing operations
// create the LogicalDataSpec when it is absent; reading operations read an
// absent one as empty. Every check comes before the change.
//
// Statuses: 0, or -2 with a message (component 12). Null indicators: inputs
// negative = null; outputs -1 null, 0 value.
// Thread safety: one thread at a time.
#ifndef QRX_DMLOGICALDATASPEC_H
#define QRX_DMLOGICALDATASPEC_H

#include <cstdint>

#include "QRXDMTaskBase.h"
#include "qrxexport.h"

class QRX_EXPORT QRXDMLogicalDataSpec : public QRXDMTaskBase {
 public:
  QRXDMLogicalDataSpec(short& rc, QRXCallType callType, const QRXString& callName,
                       const QRXLocale& locale, const QRXString& codePage, const QRXString& text);

  // A build task handed in yields the logical data of its settings.
  short parse() const override;
  // compatible = 1 when every field of this logical data is in the other
  // with the same type.
  short isCompatible(const QRXString& other, int32_t& compatible, short& null) const;

  // Fields.
  short addDataSpecFld(const QRXString& field);
  short remDataSpecFld(const QRXString& field);
  // 0 categorical, 1 numerical; a null type counts as 0.
  short setFldType(const QRXString& field, int32_t type, short typeNull);
  short getFldType(const QRXString& field, int32_t& type, short& null) const;
  short getNumFields(int32_t& count, short& null) const;
  short getFldName(int32_t index, QRXString& field, short& null) const;

  // Field properties: name mapping and taxonomy of a categorical field,
  // outlier limits of a numerical one.
  short setFldNmp(const QRXString& field, const QRXString& mapping, short mappingNull);
  short getFldNmp(const QRXString& field, QRXString& mapping, short& null) const;
  short setFldTax(const QRXString& field, const QRXString& taxonomy, short taxonomyNull);
  short getFldTax(const QRXString& field, QRXString& taxonomy, short& null) const;
  short setFldOutlLim(const QRXString& field, double lower, short lowerNull, double upper,
                      short upperNull);
  short getFldOutlLimLo(const QRXString& field, double& lower, short& null) const;
  short getFldOutlLimUp(const QRXString& field, double& upper, short& null) const;

  // Name mappings.
  short addNmp(const QRXString& name, short nameNull, const QRXString& table, short tableNull,
               const QRXString& valueCol, short valueColNull, const QRXString& mappedValueCol,
               short mappedValueColNull);
  short remNmp(const QRXString& name);
  short getNumNmp(int32_t& count, short& null) const;
  short getNmpName(int32_t index, QRXString& name, short& null) const;
  short getNmpTabName(const QRXString& name, QRXString& table, short& null) const;
  short getNmpValCol(const QRXString& name, QRXString& column, short& null) const;
  short getNmpMapValCol(const QRXString& name, QRXString& column, short& null) const;

  // Taxonomies. Only the parent name mapping may be null; map types are 0
  // non-recursive, 1 recursive.
  short addTax(const QRXString& taxonomy, short taxonomyNull, const QRXString& table,
               short tableNull, const QRXString& childCol, short childColNull,
               const QRXString& parentCol, short parentColNull, const QRXString& parentMapping,
               short parentMappingNull, int32_t mapType, short mapTypeNull);
  short addTaxMap(const QRXString& taxonomy, short taxonomyNull, const QRXString& table,
                  short tableNull, const QRXString& childCol, short childColNull,
                  const QRXString& parentCol, short parentColNull, const QRXString& parentMapping,
                  short parentMappingNull, int32_t mapType, short mapTypeNull);
  short remTax(const QRXString& taxonomy);
  short remTaxMap(const QRXString& taxonomy, int32_t index);
  short getNumTax(int32_t& count, short& null) const;
  short getTaxName(int32_t index, QRXString& taxonomy, short& null) const;
  short getNumTaxMap(const QRXString& taxonomy, int32_t& count, short& null) const;
  short getTaxTabName(const QRXString& taxonomy, int32_t index, QRXString& table,
                      short& null) const;
  short getTaxChildCol(const QRXString& taxonomy, int32_t index, QRXString& column,
                       short& null) const;
  short getTaxParentCol(const QRXString& taxonomy, int32_t index, QRXString& column,
                        short& null) const;
  short getTaxParentNmp(const QRXString& taxonomy, int32_t index, QRXString& mapping,
                        short& null) const;
  short getTaxMapType(const QRXString& taxonomy, int32_t index, int32_t& mapType,
                      short& null) const;

 private:
  const qrxgDataMining::QRXGLogicalDataSpec& getLogicalDataSpec(short& rc) const;
  // The number of children that countOf(logical data specification) gives.
  template <class Count>
  short childCount(int32_t& count, short& null, Count countOf) const;
  // The name of the child at index (from 1) that nameOf(lds, i, rc) gives
  // (i from 0), or message `message` for an index outside or an unnamed one.
  template <class Count, class NameOf>
  short childName(int32_t index, int32_t message, QRXString& name, short& null, Count countOf,
                  NameOf nameOf) const;
  qrxgDataMining::QRXGLogicalDataSpec& openLogicalDataSpec();
  // The field of that name, or null with message 1201.
  const qrxgDataMining::QRXGMiningField* findField(const QRXString& field) const;
  qrxgDataMining::QRXGMiningField* openField(const QRXString& field);
  short setFldReference(const QRXString& field, const QRXString& name, short nameNull,
                        bool taxonomy);
  short getFldReference(const QRXString& field, QRXString& name, short& null,
                        bool taxonomy) const;
  short getFldLimit(const QRXString& field, double& limit, short& null, bool upper) const;
  short getNmpText(const QRXString& name, QRXString& text, short& null, int which) const;
  short checkTaxArguments(short taxonomyNull, short tableNull, short childColNull,
                          short parentColNull, const QRXString& parentMapping,
                          short parentMappingNull, int32_t mapType, short mapTypeNull);
  // The map at the 1-based index of the taxonomy, or null with message 1217
  // or 1219.
  const qrxgDataMining::QRXGCategoryMap* findTaxMap(const QRXString& taxonomy,
                                                    int32_t index) const;
  short getTaxText(const QRXString& taxonomy, int32_t index, QRXString& text, short& null,
                   int which) const;
};

#endif
