/*
 * Appends a row element to the caller's string piece by piece, holding no state between calls. The
 * caller keeps the order of begin, columns and end, and passes the same row tag to both ends.
 */
#include "QRXRec2Xml.h"

namespace {

// One pass over the input, so an ampersand written here is not escaped again: a<b becomes a&lt;b.
void escaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '"': out += "&quot;"; break;
      case '&': out += "&amp;"; break;
      case '\'': out += "&apos;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
}

std::string_view tagOf(std::string_view rowTag) { return rowTag.empty() ? std::string_view("row") : rowTag; }

// Leaves the start tag open, so the caller can close it or add the null attribute.
void columnStart(std::string& out, std::string_view name) {
  out += "<column name=\"";
  escaped(out, name);
  out += '"';
}

}  // namespace

bool qrxRec2XmlBegin(std::string& out, std::string_view format, std::string_view rowTag) {
  if (format != kQRXRec2XmlFormat) return false;
  out += '<';
  escaped(out, tagOf(rowTag));
  out += '>';
  return true;
}

void qrxRec2XmlColumn(std::string& out, std::string_view name, const char* value, size_t length) {
  columnStart(out, name);
  out += '>';
  escaped(out, std::string_view(value, length));
  out += "</column>";
}

void qrxRec2XmlNullColumn(std::string& out, std::string_view name) {
  columnStart(out, name);
  out += " null=\"true\"/>";
}

void qrxRec2XmlEnd(std::string& out, std::string_view rowTag) {
  out += "</";
  escaped(out, tagOf(rowTag));
  out += '>';
}
