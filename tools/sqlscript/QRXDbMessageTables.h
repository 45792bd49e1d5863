// QRXDbMessageTables: the message service's error and progress tables in a
// connected database (QRXMsgTableSink). Every reported message becomes a row
// of the error table; a task's progress becomes rows of the progress table,
// framed by a start row and an end row, and each status row answers whether
// another process has written a cancel request for the task's call id.
//
// The rows are written and committed on a connection of their own, opened
// with the caller's parameters, so that a report never commits the caller's
// half-done work; a caller whose connection is not its to open (connection
// flag non-zero) shares it, committing as the message tables always do.
// Table names are delimited identifiers; the call id is bound as 19 binary
// bytes (or NULL for the null call id), never written into a statement.
//
// Install with QRXDbMessageTables::install() before the error object's init;
// the message instance then owns one sink per connection descriptor it is
// given. Thread safety: one message instance, under its lock.
#ifndef QRX_DB_MESSAGE_TABLES_H
#define QRX_DB_MESSAGE_TABLES_H

#include <memory>
#include <string>
#include <vector>

#include "QRXMsgTableSink.h"
#include "QRXTarnexTableDescr.h"

class QRXDbMessageTables : public QRXMsgTableSink {
 public:
  // One column of a message table.
  struct ColumnDefinition {
    const char* name;
    const char* typeName;
    int32_t length;
    short bufferType;
    short sqlType;
  };
  static const ColumnDefinition cvEmtColumnDef[8];
  static const ColumnDefinition cvOptEmtColumnDef[6];
  static const ColumnDefinition cvPitColumnDef[14];
  static const ColumnDefinition cvOptPitColumnDef[9];

  // Progress record kinds.
  enum QRXStatusType { QRX_ST_STATUS = 0, QRX_ST_TASK_START = 1, QRX_ST_TASK_END = 2,
                       QRX_ST_KERNEL_INFO = 3, QRX_ST_CANCEL_REQUEST = 4 };

  // Over the caller's connected descriptor (not owned).
  explicit QRXDbMessageTables(QRXTarnexDatabaseDescrCS* caller);
  ~QRXDbMessageTables() override;
  QRXDbMessageTables(const QRXDbMessageTables&) = delete;
  QRXDbMessageTables& operator=(const QRXDbMessageTables&) = delete;

  // Makes the kernel's message service write its tables through this class.
  static void install();
  static QRXMsgTableSink* create(void* dbDescriptor);

  // The names of definitions missing from names (count slots of 129
  // bytes), each after one blank; empty when all are there.
  static std::string checkColumns(const char* names, int count, const ColumnDefinition* defs,
                                  int defCount);

  int32_t startErrorTable(QRXMsg& msg, const char* errorTable, QRXString& tableName,
                          QRXString& columns) override;
  short writeError(QRXMsg& msg, short severity, QRX_Component component, int32_t number,
                   const QRXString& fullMessage, const char* const args[6]) override;
  QRXString errorTableName() const override;
  short startProgress(QRXMsg& msg, const QRXString& progressTable, const QRXCallId& callId,
                      int32_t task) override;
  QRXCancelState writeStatus(QRXMsg& msg, const QRXMsgStatus& status) override;
  short writeKernelInfo(QRXMsg& msg, const QRXKernelInfo& info) override;
  short writeCancelRequest(QRXMsg& msg) override;
  int taskIsRunning(QRXMsg& msg) override;
  int progressInUse() const override { return mvProgress.descr ? 1 : 0; }

  // The INSERT text of a table (public for tests).
  std::string constructInsert(bool errorTable) const;

 private:
  struct Table {
    std::unique_ptr<QRXTarnexTableDescrCS> descr;
    bool optional = false;
    std::string name;
  };
  struct Value;

  bool connect();
  int32_t checkTable(bool errorTable, const char* name, QRXString& tableName, QRXString& columns);
  int32_t deleteOldRecords(bool errorTable);
  short insertRow(bool errorTable, std::vector<Value>& values);
  short writeProgressRow(QRXMsg& msg, int kind, QRXCancelState& cancel,
                         const QRXMsgStatus* status, const QRXKernelInfo* info);
  QRXCancelState checkAndResetCancelRequest();
  // "CALLID = ?" (the call id's 19 bytes go as parameter 1), or
  // "CALLID IS NULL" for the null call id.
  std::string callIdCondition(const QRXCallId& id) const;
  // Prepares text on stmt, binds the call id when it is not null, executes;
  // step names the step that ran last for the failure trace of kind.
  SQLRETURN executeForCallId(SQLHSTMT stmt, const std::string& text, const QRXCallId& id,
                             const char* kind, std::string& step);

  QRXTarnexDatabaseDescrCS* mvCaller;
  std::unique_ptr<QRXTarnexDatabaseDescrCS> mvOwn;
  QRXTarnexDatabaseDescrCS* mvConnection = nullptr;
  Table mvError;
  Table mvProgress;
  QRXCallId mvErrorCallId;
  QRXCallId mvProgressCallId;
  QRXString mvCallName;
  int32_t mvTask = 0;
};

#endif
