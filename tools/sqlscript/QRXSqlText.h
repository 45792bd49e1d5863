// SQL texts built from names and values: delimited identifiers, character
// literals and the split of a qualified table name. Every name that goes
// into a statement of the script generator or of the database adapters goes
// through qrxDelimitIdentifier, every value through qrxQuoteLiteral, so that
// no name or value can change what a statement does.
//
// Pure functions; any thread.
#ifndef QRX_SQL_TEXT_H
#define QRX_SQL_TEXT_H

#include "QRXString.h"

// The text without its trailing blanks, each double quote doubled, in
// double quotes.
QRXString qrxDelimitIdentifier(const char* name);
// The text without its trailing blanks, each single quote doubled, in
// single quotes.
QRXString qrxQuoteLiteral(const char* value);
// Splits name at its first ".": the schema before it, the table after it (a
// name ending in the dot leaves table as it was); without a dot the schema is
// empty and the table the whole name.
void qrxSplitQualifiedName(const char* name, QRXString& schema, QRXString& table);

#endif
