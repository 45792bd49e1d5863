// QRXRec2Xml: the database's row-to-XML function REC2XML as the scoring
// scripts call it, REC2XML(1, 'COLATTVAL', '', column, ...): the row element
// around one column element per column, named after the column, in the
// record text that DM_impApplData reads:
//   <row><column name="age">35</column><column name="risk" null="true"/></row>
// Names and values are escaped (" & ' < >); an empty row tag is "row". The
// hosts give the column names (a function sees only values) and each value
// as text.
//
// Thread safety: pure functions.
#ifndef QRX_REC2XML_H
#define QRX_REC2XML_H

#include <string>
#include <string_view>

#ifndef QRX_PLATFORM_EXPORT
#define QRX_PLATFORM_EXPORT __attribute__((visibility("default")))
#endif

// The one format the scripts use.
constexpr const char* kQRXRec2XmlFormat = "COLATTVAL";

// Why a call is refused, as the hosts report it.
constexpr const char* kQRXRec2XmlBadFormat = "REC2XML: the format must be 'COLATTVAL'";
constexpr const char* kQRXRec2XmlBadArguments =
    "REC2XML: the arguments are an expansion factor, the format, the row tag and then columns";

// The text of a row: start with qrxRec2XmlBegin, add each column, end with
// qrxRec2XmlEnd. Begin returns false (and writes nothing) for a format
// other than COLATTVAL.
QRX_PLATFORM_EXPORT bool qrxRec2XmlBegin(std::string& out, std::string_view format, std::string_view rowTag);
QRX_PLATFORM_EXPORT void qrxRec2XmlColumn(std::string& out, std::string_view name, const char* value, size_t length);
QRX_PLATFORM_EXPORT void qrxRec2XmlNullColumn(std::string& out, std::string_view name);
QRX_PLATFORM_EXPORT void qrxRec2XmlEnd(std::string& out, std::string_view rowTag);

#endif
