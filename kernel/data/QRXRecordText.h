// Record text: the small XML-like text in which one record is handed to a
// model for scoring, its builders and its parser.
//
// A record text is a sequence of column elements, optionally wrapped in a row
// element:
//   <row><column name="A">1</column><column name="B" null="true"/></row>
// The parser is not a general XML parser: it recognises exactly the tokens
// below, finds a value by searching for its end tag, and decodes only the
// five predefined entities (&lt; &gt; &amp; &apos; &quot;). Tag and attribute
// names are compared byte for byte, lower case only; bytes from 0x80 on are
// ordinary bytes everywhere.
//
// Ownership: every text the builders return is a new[] text that the caller
// releases with qrxRecordDataFree; the one-argument-pair form of
// qrxParseEscapedString returns a new[] text the caller deletes with
// delete[]. The parser functions never change the text they are given.
//
// Parser conventions: `text` is the position to read from, `end` the end of
// the whole record text (the position of its terminating NUL); `next`
// receives the position after what was consumed, or `text` itself when the
// function fails. Requires: the text is NUL-terminated at or after `end`.
// Values are decoded into the field cache's buffer and loaded into the
// fields the cache finds for the column's name (QRXFieldCache).
//
// Thread safety: the functions keep no state of their own; a field cache and
// its fields belong to one thread at a time.
#ifndef QRX_RECORD_TEXT_H
#define QRX_RECORD_TEXT_H

#include <cstdint>

#include "qrxexport.h"

class QRXFieldCache;
struct QRXFieldListElt;

// The token codes answered by qrxParseNextID.
enum QRXRecordToken : int32_t {
  QRX_TOK_NONE = -1,         // anything else; nothing is consumed
  QRX_TOK_END = 0,           // the terminating NUL (not consumed)
  QRX_TOK_GT = 1,            // >
  QRX_TOK_QUOTE = 2,         // "
  QRX_TOK_COLUMN = 3,        // <column, ending before its attributes, > or />
  QRX_TOK_NAME = 4,          // name=
  QRX_TOK_NULL = 5,          // null=
  QRX_TOK_EMPTY_END = 6,     // />
  QRX_TOK_COLUMN_END = 7,    // </column>
  QRX_TOK_ROW = 8,           // <row>
  QRX_TOK_ROW_END = 9,       // </row>
  QRX_TOK_EMPTY_ROW = 10     // <row/>
};

// --- builders ----------------------------------------------------------------

// A copy of the text with " & ' < > replaced by their entities; null for null.
QRX_EXPORT char* qrxEscapeString(const char* text);
// One column: <column name="N">V</column> with name and value escaped, or
// <column name="N" null="true"/> for a null value. Null when the text cannot
// be made. Requires: name is not null.
QRX_EXPORT char* qrxRecordDataPair(const char* name, const char* value);
// The pair alone for a null record, else a new text of record followed by the
// pair. The given record text is not released. Requires: name is not null.
QRX_EXPORT char* qrxRecordDataStr(char* record, const char* name, const char* value);
QRX_EXPORT char* qrxRecordData(char* record, const char* name, const char* value);
// The value in neutral notation, 16 significant digits in at most 32
// characters.
QRX_EXPORT char* qrxRecordDataNum(char* record, const char* name, double value);
QRX_EXPORT char* qrxRecordData(char* record, const char* name, double value);
// A null column.
QRX_EXPORT char* qrxRecordDataNum0(char* record, const char* name);
QRX_EXPORT void qrxRecordDataFree(char* text);

// The part of the text inside an optional leading <row> start tag and an
// optional trailing </row> end tag, without the blanks next to them: returns
// its start (a position in text) and sets length to its length. A text
// without <row> comes back unchanged with its full length; a null text gives
// null and length -1.
QRX_EXPORT char* qrxRecordPruneRowTags(char* text, int32_t* length);

// --- tokens and searches -------------------------------------------------------

// The code of the next token (QRXRecordToken); blanks before it are skipped.
QRX_EXPORT int qrxParseNextID(const char* text, char** next);
// 1 with next at the first occurrence of byte in [text, end); else 0.
QRX_EXPORT int qrxParseNextDataUntil1(const char* text, const char* end, char** next, char byte);
// 1 with next at the start of the first token of that code found in
// [text, end); else 0.
QRX_EXPORT int qrxParseNextDataUntil(const char* text, const char* end, char** next, int32_t code);

// The bytes of [from, to) with the five entities decoded, as a new[] text.
QRX_EXPORT char* qrxParseEscapedString(const char* from, const char* to);
// The same into a reusable new[] buffer of size bytes, replaced by a larger
// one when it cannot hold the text and its NUL. Returns the buffer.
QRX_EXPORT char* qrxParseEscapedString(const char* from, const char* to, char** buffer, int& size);

// --- parsing into fields ---------------------------------------------------------

// 1 when the next token is <row/>.
QRX_EXPORT int qrxParseEmptyRow(const char* text, char** next);
// One name or null attribute of the column at `position` (counted from 0 over
// all columns): a name looks up the fields the column feeds (warning 2502
// when there are none and report is set); null="true" sets *isNull. 1 when an
// attribute was read.
QRX_EXPORT int qrxParseAttr(const char* text, const char* end, char** next, QRXFieldCache* cache,
                            int32_t position, QRXFieldListElt** fields, int* isNull, int report);
// Attributes until none follows; always 1.
QRX_EXPORT int qrxParseAttributes(const char* text, const char* end, char** next,
                                  QRXFieldCache* cache, int32_t position,
                                  QRXFieldListElt** fields, int* isNull, int report);
// One column: its value is loaded into every field it feeds, and count grows
// by one per field loaded. 1 when the column was read.
QRX_EXPORT int qrxParseCol(const char* text, const char* end, char** next, QRXFieldCache* cache,
                           int32_t* count, int32_t position, int report);
// Columns until one fails; next is where the failed one starts. Always 1.
QRX_EXPORT int qrxParseColumns(const char* text, const char* end, char** next,
                               QRXFieldCache* cache, int32_t* count, int report);
// <row>, columns, </row>: 1 when all three were read. Values loaded before a
// failure stay loaded.
QRX_EXPORT int qrxParseRow(const char* text, const char* end, char** next, QRXFieldCache* cache,
                           int32_t* count, int report);

#endif
