// One call site of an entry point in the PostgreSQL host: its QRXUdfCall
// (and so its scratchpad), the locators of its arguments and the bytes of
// its locator results.
//
// PostgreSQL reports errors with a long jump, which must never cross a
// frame that holds a C++ object with a destructor. So this side calls no
// PostgreSQL function, every member catches every exception, and what a call
// reports comes back as a plain QRXPgOutcome for the host frame to raise.
//
// Thread safety: one site belongs to one query of one backend.
//
// Include this header before the server's headers, whose macros (ERROR,
// printf) clash with C++ headers.
#ifndef QRX_PG_SITE_H
#define QRX_PG_SITE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QRXUdfEntry.h"

class QRXUdfCall;

enum class QRXPgOutcomeKind : uint8_t { DONE, WARNED, NO_MORE_ROWS, FAILED };

struct QRXPgOutcome {
  QRXPgOutcomeKind kind;
  char sqlState[6];
  char message[512];
};

// One input as the host frame took it (texts in UTF-8). Large objects stay
// where the frame keeps them for the call; terminated: a zero byte follows.
struct QRXPgInput {
  bool isNull;
  bool terminated;
  const char* bytes;
  size_t length;
  int64_t integer;
  double real;
};

class QRXPgSite {
 public:
  // Null when out of memory.
  static QRXPgSite* create(const QRXUdfEntry& entry, const char* dbName,
                           const char* authId) noexcept;
  static void destroy(QRXPgSite* site) noexcept;
  QRXPgSite(const QRXPgSite&) = delete;
  QRXPgSite& operator=(const QRXPgSite&) = delete;

  const QRXUdfEntry& entry() const { return mvEntry; }

  // Scalar functions and procedures: the next row's call (the first call
  // for the site's first row), inputs as the entry's row declares them.
  QRXPgOutcome scalar(const QRXPgInput* inputs) noexcept;
  // Table functions: the first call once per site (when declared), then the
  // open call with the inputs; fetches (NO_MORE_ROWS at the end); close.
  QRXPgOutcome tableStart(const QRXPgInput* inputs) noexcept;
  QRXPgOutcome tableFetch() noexcept;
  QRXPgOutcome tableClose() noexcept;
  // The final call, when one is due: at the end of the site's query.
  QRXPgOutcome finish() noexcept;

  // Result r of the last call. Texts and large objects as bytes (at most
  // the declared capacity), numbers as values.
  bool isNull(int32_t r) const;
  const char* bytes(int32_t r, size_t* length) const;
  int64_t integer(int32_t r) const;
  double real(int32_t r) const;

 private:
  explicit QRXPgSite(const QRXUdfEntry& entry);
  ~QRXPgSite();

  bool setInputs(const QRXPgInput* inputs, QRXPgOutcome* fault);
  bool takeLocatorResults(QRXPgOutcome* fault);
  void releaseLocators();
  QRXPgOutcome run(const QRXPgInput* inputs, int32_t callType) noexcept;

  const QRXUdfEntry& mvEntry;
  // Behind a pointer: its header's names clash with the server's macros.
  const std::unique_ptr<QRXUdfCall> mvCall;
  bool mvTableFirstMade = false;
  bool mvTableOpen = false;
  bool mvLocatorResults = false;
  std::vector<uint32_t> mvLocators;
  std::vector<std::string> mvLobResults;
};

#endif
