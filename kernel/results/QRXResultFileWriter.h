// A result's XML document written into its file whole or not at all
// (QRXAtomicFile), with every way the writing can fail reported.
//
// A writer stops at a stream that went bad (a full disk) with a bare
// negative status; that is the file's failure, not the writer's, and it is
// reported here with the file's name. A writer that fails with the stream
// intact has raised its own message and its status stands.
//
// Thread safety: any thread; messages go through the calling thread's
// message instance.
#ifndef QRX_RESULT_FILE_WRITER_H
#define QRX_RESULT_FILE_WRITER_H

#include <functional>

#include "qrxexport.h"

class QRXUXMLostream;

// The writer's status; -2 with 2023 (the path) when the file cannot be
// made, a write fails or the finished file cannot replace the old one.
// Numbers written through the stream itself use the classic locale and
// the precision given.
QRX_EXPORT short qrxWriteResultFile(const char* path, int precision,
                                    const std::function<short(QRXUXMLostream&)>& write);

#endif
