// The Oracle external procedures of qrxoall: apply, result getters, model
// import, model queries and export, the process environment and the cache.
// Arguments as Oracle passes them: the external-procedure context, then per
// SQL argument its value, its int length (character strings) and its short
// indicator (-1 NULL), then the result's indicator and length. A NULL
// argument a procedure needs gives a NULL result without an error; every
// error is raised as Oracle error 29400 and the procedure returns normally
// with a NULL result.
//
// Thread safety: Oracle calls the procedures of one session one at a time;
// the model cache they share between sessions locks itself.
#ifndef QRX_ORACLE_PROCEDURES_H
#define QRX_ORACLE_PROCEDURES_H

#include "QRXOracleFrame.h"
#include "QRXScoringTypes.h"
#include "qrxexport.h"

class QRXScoringTask;

// The common body of the apply procedures; recordLocator null for the
// string forms.
QRX_EXPORT char* qrxApplyAnyModel(OCIExtProcContext* context, OCILobLocator* model,
                                  short indModel, OCILobLocator* recordLocator,
                                  const char* recordText, int recordLength, short indRecord,
                                  short* indResult, int* lengthResult, const char* sqlName,
                                  QRX_MiningFunction function);
// The first task of the statement whose opened model keeps a locator equal
// to this one; null when none does.
QRX_EXPORT QRXScoringTask* getScoringTaskByLocator(QRXContextObject* object,
                                                   OCILobLocator* locator, ocictx* handles);

// The import bodies: a temporary BLOB holding the stored model, or null.
QRX_EXPORT OCILobLocator* qrxOracleImportModelFromFile(OCIExtProcContext* context,
                                                       const char* sqlName,
                                                       QRX_MiningFunction function, char* file,
                                                       int lengthFile, short indFile,
                                                       char* encoding, int lengthEncoding,
                                                       short indEncoding, short* indResult);
QRX_EXPORT OCILobLocator* qrxOracleImportModelFromClob(OCIExtProcContext* context,
                                                       const char* sqlName,
                                                       QRX_MiningFunction function,
                                                       OCILobLocator* pmml, short indPmml,
                                                       short* indResult);

// The Oracle number 7 in call memory. A C++ name only: no SQL procedure
// reaches it under a plain one.
QRX_EXPORT OCINumber* apply(OCIExtProcContext* context);

// The settings passEnvironment may set and readEnvironment lists.
QRX_EXPORT bool qrxOracleEnvironmentAllowed(const char* name, size_t length);

extern "C" {

#define QRX_ORA_APPLY_DECL(name)                                                                 \
  QRX_EXPORT char* name(OCIExtProcContext* context, OCILobLocator* model, short indModel,      \
                        OCILobLocator* record, short indRecord, short* indResult,              \
                        int* lengthResult);                                                    \
  QRX_EXPORT char* name##AppAsChar(OCIExtProcContext* context, OCILobLocator* model,           \
                                   short indModel, char* record, int lengthRecord,             \
                                   short indRecord, short* indResult, int* lengthResult);
QRX_ORA_APPLY_DECL(applyClusModel)
QRX_ORA_APPLY_DECL(applyClasModel)
QRX_ORA_APPLY_DECL(applyRegModel)
#undef QRX_ORA_APPLY_DECL

#define QRX_ORA_GETTER_DECL(name)                                                         \
  QRX_EXPORT OCINumber* name(OCIExtProcContext* context, char* result, int lengthResult, \
                             short indResult, short* indOut);
QRX_ORA_GETTER_DECL(getClusterID)
QRX_ORA_GETTER_DECL(getClusScore)
QRX_ORA_GETTER_DECL(getClusQuality)
QRX_ORA_GETTER_DECL(getClusterID2)
QRX_ORA_GETTER_DECL(getClusScore2)
QRX_ORA_GETTER_DECL(getClusConf)
QRX_ORA_GETTER_DECL(getConfidence)
QRX_ORA_GETTER_DECL(getPredValue)
QRX_ORA_GETTER_DECL(getRBFRegionID)
QRX_ORA_GETTER_DECL(getUpperQuant)
QRX_ORA_GETTER_DECL(getLowerQuant)
#undef QRX_ORA_GETTER_DECL
QRX_EXPORT OCINumber* getClusQualityn(OCIExtProcContext* context, char* result, int lengthResult,
                                      short indResult, OCINumber* cluster, short indCluster,
                                      short* indOut);
QRX_EXPORT char* getPredClass(OCIExtProcContext* context, char* result, int lengthResult,
                              short indResult, short* indOut, int* lengthOut);

#define QRX_ORA_FILE_IMPORT_DECL(name)                                                        \
  QRX_EXPORT OCILobLocator* name(OCIExtProcContext* context, char* file, int lengthFile,     \
                                 short indFile, char* encoding, int lengthEncoding,          \
                                 short indEncoding, short* indResult);
#define QRX_ORA_CLOB_IMPORT_DECL(name)                                                         \
  QRX_EXPORT OCILobLocator* name(OCIExtProcContext* context, OCILobLocator* pmml, short indPmml, \
                                 short* indResult);
QRX_ORA_FILE_IMPORT_DECL(impClusFileE)
QRX_ORA_FILE_IMPORT_DECL(impClasFileE)
QRX_ORA_FILE_IMPORT_DECL(impRegFileE)
QRX_ORA_FILE_IMPORT_DECL(impRuleFileE)
QRX_ORA_CLOB_IMPORT_DECL(impClusModel)
QRX_ORA_CLOB_IMPORT_DECL(impClasModel)
QRX_ORA_CLOB_IMPORT_DECL(impRegModel)
QRX_ORA_CLOB_IMPORT_DECL(impRuleModel)
#undef QRX_ORA_FILE_IMPORT_DECL
#undef QRX_ORA_CLOB_IMPORT_DECL

#define QRX_ORA_TEXT_QUERY_DECL(name)                                                           \
  QRX_EXPORT char* name(OCIExtProcContext* context, OCILobLocator* model, short indModel,      \
                        short* indResult, int* lengthResult);
#define QRX_ORA_NUMBER_QUERY_DECL(name)                                                         \
  QRX_EXPORT OCINumber* name(OCIExtProcContext* context, OCILobLocator* model, short indModel, \
                             short* indResult);
#define QRX_ORA_EXPORT_DECL(name)                                                            \
  QRX_EXPORT void name(OCIExtProcContext* context, OCILobLocator* model, short indModel,    \
                       OCILobLocator* out, short* indOut);
QRX_ORA_TEXT_QUERY_DECL(getClusMdlName)
QRX_ORA_TEXT_QUERY_DECL(getClusterModelType)
QRX_ORA_NUMBER_QUERY_DECL(getNOClusters)
QRX_EXPORT char* getClusterName(OCIExtProcContext* context, OCILobLocator* model, short indModel,
                                OCINumber* cluster, short indCluster, short* indResult,
                                int* lengthResult);
QRX_ORA_EXPORT_DECL(expClusModel)
QRX_ORA_EXPORT_DECL(clusMdlDataSpec)
QRX_ORA_TEXT_QUERY_DECL(getClasMdlName)
QRX_ORA_TEXT_QUERY_DECL(getClasTarget)
QRX_ORA_NUMBER_QUERY_DECL(clasCostRate)
QRX_ORA_EXPORT_DECL(expClasModel)
QRX_ORA_EXPORT_DECL(clasMdlDataSpec)
QRX_ORA_TEXT_QUERY_DECL(getRegMdlName)
QRX_ORA_TEXT_QUERY_DECL(getRegTarget)
QRX_ORA_EXPORT_DECL(expRegModel)
QRX_ORA_EXPORT_DECL(regMdlDataSpec)
QRX_ORA_TEXT_QUERY_DECL(getRuleMdlName)
#undef QRX_ORA_TEXT_QUERY_DECL
#undef QRX_ORA_NUMBER_QUERY_DECL
#undef QRX_ORA_EXPORT_DECL

QRX_EXPORT void passEnvironment(OCIExtProcContext* context, char* name, int lengthName,
                                short indName, char* value, int lengthValue, short indValue);
QRX_EXPORT char* readEnvironment(OCIExtProcContext* context, short* indResult, int* lengthResult);
QRX_EXPORT char* getCacheInfo(OCIExtProcContext* context, OCINumber* position, short indPosition,
                              short* indResult, int* lengthResult);

}  // extern "C"

#endif
