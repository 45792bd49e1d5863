// Writing one value into a column of a table function's row, with its
// indicator: NULL for an empty text or a negative number.
//
// Text columns have room for bound bytes and a terminator. qrxPutCutText
// cuts a longer text at bound; qrxPutDottedText cuts it to bound - 4 bytes
// followed by "...". utf8: the text is UTF-8 and is never cut inside a
// character.
//
// Thread safety: no state.
#ifndef QRX_TABLE_ROWS_H
#define QRX_TABLE_ROWS_H

#include <cstdint>
#include <vector>

#include "QRXString.h"

void qrxPutCutText(char* column, int16_t* indicator, const QRXString& text, uint32_t bound,
                   bool utf8);
void qrxPutDottedText(char* column, int16_t* indicator, const QRXString& text, uint32_t bound,
                      bool utf8);
// The last text of list, removed from it, as qrxPutDottedText writes it; an
// empty list gives NULL.
void qrxPutLastItem(char* column, int16_t* indicator, std::vector<QRXString>& list,
                    uint32_t bound, bool utf8);
// REAL from a double; NULL when isNull.
void qrxPutReal(float* column, int16_t* indicator, double value, bool isNull);
void qrxPutInteger(int32_t* column, int16_t* indicator, int32_t value);
// BIGINT by sign extension.
void qrxPutBigint(int64_t* column, int16_t* indicator, int32_t value);
// SMALLINT: the low 16 bits.
void qrxPutSmallint(int16_t* column, int16_t* indicator, int32_t value);

#endif
