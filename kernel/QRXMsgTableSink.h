// QRXMsgTableSink: where the message service writes its messages and task
// progress as rows of database tables.
//
// The kernel knows no database. A program with a connection installs a
// factory (QRXMsg::setTableSinkFactory, once, before its first init); an
// init that is given a database descriptor and an error-table name then
// gets a sink from it, and the message instance hands every reported
// message, the progress status and the task frame to the sink. Without a
// factory or a descriptor nothing of this is called.
//
// Ownership: the message instance owns its sink and deletes it with itself
// (a renewed instance takes it over). Thread safety: a sink serves one
// message instance, under that instance's lock.
#ifndef QRX_MSG_TABLE_SINK_H
#define QRX_MSG_TABLE_SINK_H

#include <cstdint>

#include "QRXMsg.h"

// The progress status of a report.
struct QRXMsgStatus {
  int32_t phase;
  int32_t iteration;
  double progress;
  int32_t qualityIndex;
  double qualityValue;
  int32_t statusMessage;
  const char* const* texts;  // nine, null where absent
};

class QRX_EXPORT QRXMsgTableSink {
 public:
  virtual ~QRXMsgTableSink() {}

  // Start-up with the error table: checks it and clears the rows of the call
  // id. 0, or the number of the message that the instance reports (with the
  // arguments tableName and columns) once its start-up is complete.
  virtual int32_t startErrorTable(QRXMsg& msg, const char* errorTable, QRXString& tableName,
                                  QRXString& columns) = 0;
  // Writes one message row; 0, or -2 when it could not be written (the
  // instance then reports message 2756 with errorTableName()).
  virtual short writeError(QRXMsg& msg, short severity, QRX_Component component, int32_t number,
                           const QRXString& fullMessage, const char* const args[6]) = 0;
  virtual QRXString errorTableName() const = 0;

  // Starts progress rows in the table for the call id; task 1 records the
  // task's start now and its end at the sink's destruction. The status of
  // iinitStatus: 0, or that of the message reported.
  virtual short startProgress(QRXMsg& msg, const QRXString& progressTable, const QRXCallId& callId,
                              int32_t task) = 0;
  // A status row; the cancel state it found.
  virtual QRXCancelState writeStatus(QRXMsg& msg, const QRXMsgStatus& status) = 0;
  // A kernel-information row; 0 or the status of the message reported.
  virtual short writeKernelInfo(QRXMsg& msg, const QRXKernelInfo& info) = 0;
  // A cancel request for the call id; 0 or -2.
  virtual short writeCancelRequest(QRXMsg& msg) = 0;
  // 1 while the task of the call id is running, else 0.
  virtual int taskIsRunning(QRXMsg& msg) = 0;
  // Whether progress goes to the table.
  virtual int progressInUse() const = 0;
};

// Makes the sink for a database descriptor.
typedef QRXMsgTableSink* (*QRXMsgTableSinkFactory)(void* dbDescriptor);

#endif
