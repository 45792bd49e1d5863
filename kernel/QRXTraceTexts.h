// The exact texts of the trace file: settings header, notes, warnings and
// component codes. The trace and its tests quote them from here.
#ifndef QRX_TRACE_TEXTS_H
#define QRX_TRACE_TEXTS_H

#include <cstdint>

namespace qrxtrace {

// Standard variable names and default file of a trace created on first use.
constexpr const char* kFileVar = "QRX_TRACEFILE";
constexpr const char* kLevelVar = "QRX_TRACELEVEL";
constexpr const char* kCompVar = "QRX_TRACECOMP";
constexpr const char* kDefaultFile = "qrxTrace.log";

// Raised once, by the first line whose file cannot be opened.
constexpr int32_t kMsgTraceNotStarted = 1602;

// Trace codes of components 0 to 12, padded with blanks to eight characters
// (longer codes stay as they are).
constexpr const char* kComponentCodes[13] = {
    "UTIL    ", "DACC    ", "PPL     ",  "KERNEL  ",  "STAT    ", "EVL     ", "CSAPI   ",
    "BRALTOLIB", "TARNEXCLI", "RESULT  ", "GUI     ", "SCORING ", "MODELING"};

constexpr const char* kLevelNames[5] = {"QRXTRC_NONE", "QRXTRC_MINIMUM", "QRXTRC_BASIC",
                                        "QRXTRC_MOST", "QRXTRC_ALL"};

constexpr const char* kEnabled = "ENABLED";
constexpr const char* kDisabled = "DISABLED";

// Settings header of a new file.
constexpr const char* kNewRun = "/--------------------------- NEW RUN ---------------------------\\";
constexpr const char* kStartedOn = "Tracing started on ";
constexpr const char* kCurrentSettings = "Current Settings";
constexpr const char* kCurrentSettingsRule = "----------------";
constexpr const char* kTraceLevelLabel = "Trace level:                         ";
constexpr const char* kComponentsLabel = "Status of tracing for components:    ";
constexpr const char* kFromEnvironment = " (from environment variable ";
constexpr const char* kFromEnvironmentEnd = ")";
constexpr int32_t kComponentCodeWidth = 33;
constexpr const char* kComponentIs = " is ";
constexpr const char* kAppendLabel = "Append to file if exists:            ";
constexpr const char* kFlushLabel = "Flush after each call to QRXTRACE(): ";
constexpr const char* kSourceLineLabel = "Print sourceline references:         ";
constexpr const char* kTimestampLabel = "Print timestamps:                    ";
constexpr const char* kInitialized = "Tracing component initialized";

// Notes and warnings; numbers and names follow the text.
constexpr const char* kInvalidComponentStatus =
    "WARNING: Attempted to get status of invalid component ";
constexpr const char* kInvalidLevel = "WARNING: Attempted to set invalid tracelevel ";
constexpr const char* kInvalidLevelEnd = ", ignored.";
constexpr const char* kLevelFixed =
    "WARNING: Attempted to change tracelevel, environment variable overrides";
constexpr const char* kLevelChanged = "NOTE: Changed tracelevel to ";
constexpr const char* kInvalidEnable = "WARNING: Attempted to enable invalid component ";
constexpr const char* kInvalidDisable = "WARNING: Attempted to disable invalid component ";
constexpr const char* kComponentsFixed =
    "WARNING: Attempted to change enabled components, environment variable overrides";
constexpr const char* kAllEnabled = "NOTE: All Components are now ENABLED";
constexpr const char* kAllDisabled = "NOTE: All Components are now DISABLED";
constexpr const char* kComponentNote = "NOTE: Component ";
constexpr const char* kNowEnabled = " is now ENABLED";
constexpr const char* kNowDisabled = " is now DISABLED";
constexpr const char* kFlushFixed =
    "WARNING: Attempted to change flushing mode, environment variable overrides";
constexpr const char* kAppendFixed =
    "WARNING: Attempted to change append mode, environment variable overrides";
constexpr const char* kTimestampFixed =
    "WARNING: Attempted to change mode of timestamp printing, environment variable overrides";
constexpr const char* kSourceLineFixed =
    "WARNING: Attempted to change mode of sourceline printing, environment variable overrides";
constexpr const char* kFlushChanged = "NOTE: Status of flushing changed to ";
constexpr const char* kAppendChanged = "NOTE: Append mode was set to ";
constexpr const char* kTimestampChanged = "NOTE: Timestamp printing mode was ";
constexpr const char* kSourceLineChanged = "NOTE: Source line printing mode was ";
constexpr const char* kFileFixed = "WARNING: Attempted to change name of tracefile ";
constexpr const char* kFileTo = "to ";
constexpr const char* kFileFixedEnd = ", environment variable overrides";
constexpr const char* kFileChanging = "NOTE: Attempting to change name of tracefile ";
constexpr const char* kFileFailed = "WARNING: Failed to open new tracefile, continue trace here";
constexpr const char* kPreviousFile = "NOTE: Previous tracefile was";

// Longest text handed to the file in one line, in bytes.
constexpr int32_t kMaxLineBytes = 1024;
// Longest time stamp, in characters.
constexpr int32_t kMaxTimestampChars = 500;

}  // namespace qrxtrace

#endif
