// QRXUXMLostream: the one XML writer of the system.
//
// Every PMML document, DataMining document, stored-model PMML and XML
// fragment is written through it. It writes straight onto a narrow-character
// output stream that the caller owns, breaks lines and indents nested
// elements (indent step > 0; 0 gives one element per line without blanks; a
// negative step writes everything on one line), escapes attribute values and
// character data on request, and holds back the closing ">" or "/>" of a
// start tag until it knows whether content follows. It neither buffers nor
// converts code pages: the caller's bytes go out as they are, and the
// declaration names the calling thread's default converter.
//
// Whatever the escape flag, bytes that XML 1.0 does not allow (the C0
// control characters other than tab, line feed and carriage return) are
// written as "?". Tabs, line feeds and carriage returns in attribute values,
// and line feeds and carriage returns in escaped character data, are written
// as character references, which a reader keeps as they are (it would turn
// the bytes into blanks and line feeds). With escaping, "]]>" inside
// character data is written as "]]&gt;". Text written through ostrm() while a CDATA section is open is
// watched, and a "]]>" in it splits the section ("]]]]><![CDATA[>"), so the
// document stays well formed.
//
// Ownership: the stream is not owned. Element names are kept by address:
// Requires: a name stays valid until its element is ended (string literals or
// texts that outlive the element). Names, values and texts are never null.
//
// Calling order: an optional writeXMLdecl first, then properly nested start
// and end calls; attributes right after startElem; character data only while
// the start tag is open or right after other character data of the same
// element. A caller that reads the underlying string stream before the
// writer is destroyed calls ostrm() or flushPendingStuff(0) first, since the
// closing of the last start tag may still be owed.
//
// Thread safety: one thread at a time; a writer is not shared. No heap memory
// is held; a stream that turns bad for want of memory throws
// QRXMemoryException, other failures are not reported (ask good()).
#ifndef QRX_UXML_OSTREAM_H
#define QRX_UXML_OSTREAM_H

#include <cstddef>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <streambuf>

#include "qrxexport.h"

class QRX_EXPORT QRXUXMLostream {
 public:
  // Deeper elements are written but their names are not recorded.
  static constexpr int kMaxNesting = 1000;
  // The byte offset in the UTF-8 text[0..n) of the first character that
  // XML 1.0 cannot carry, with its code point, or -1 when there is none: a
  // control character other than tab, line feed and carriage return (the
  // writer puts "?" in its place), U+FFFE or U+FFFF (no parser reads
  // them back).
  static int64_t firstUnwritable(const char* text, size_t n, uint32_t& codePoint);

  QRXUXMLostream(std::ostream& out, int indentStep);
  // Writes what is still owed.
  ~QRXUXMLostream();
  QRXUXMLostream(const QRXUXMLostream&) = delete;
  QRXUXMLostream& operator=(const QRXUXMLostream&) = delete;

  void startElem(const char* name);
  // The same as startElem: the only compact form is the one-line mode.
  void startElemCompact(const char* name);
  void startElemPrettyCompact(const char* name);

  // ` name="value"`; with escape non-zero '"', '&' and '<' become entities.
  void writeAttr(const char* name, const char* value, int escape);
  // Integers in decimal, reals with 15 significant digits, both in neutral
  // notation whatever the stream's locale.
  void writeAttr(const char* name, int32_t value);
  void writeAttr(const char* name, uint32_t value);
  void writeAttr(const char* name, int64_t value);
  void writeAttr(const char* name, uint64_t value);
  void writeAttr(const char* name, double value);

  // Character data right behind the start tag; with escape non-zero '&' and
  // '<' become entities.
  void writePCDATA(const char* text, int escape);
  void writePCDATA(int32_t value);
  void writePCDATA(uint32_t value);
  void writePCDATA(int64_t value);
  void writePCDATA(uint64_t value);
  void writePCDATA(double value);

  // Ends the current element as "/>"; its start tag is still open.
  void closeElemEmpty(const char* name);
  // "/>" when the element has no content, else its end tag.
  void endElem(const char* name);

  // "<![CDATA["; the content is written through ostrm().
  void startCDATAsect();
  // "]]>"; the holding element's end tag follows on the same line.
  void endCDATAsect();

  // <?xml version="1.0" encoding="<default converter>" ?>
  void writeXMLdecl();
  // <?qrx name="value" ?>
  void writePIqrx(const char* name, int value);
  // Start and end tags named outer.inner; nothing for a null or empty inner.
  void beginAggregation(const char* outer, const char* inner);
  void endAggregation(const char* outer, const char* inner);

  // Writes an owed closing, then the line break and the indentation of the
  // current depth plus delta (pretty output). Call before writing raw text.
  void flushPendingStuff(int delta);
  // flushPendingStuff(0), then the stream for raw text.
  std::ostream& ostrm();
  // Non-zero when the stream has no bad, fail or end-of-file bit.
  int good() const;

 private:
  // Forwards to the caller's stream buffer while a CDATA section is open and
  // splits every "]]>" of the content.
  class CdataBuf : public std::streambuf {
   public:
    CdataBuf() : mvTarget(nullptr), mvBrackets(0) {}
    void attach(std::streambuf* target) {
      mvTarget = target;
      mvBrackets = 0;
    }

   protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

   private:
    std::streambuf* mvTarget;
    int mvBrackets;  // ']' just written, at most 2 counted
  };

  void decideStartTag();
  void oweClose(int empty);
  void push(const char* name);
  void endNesting(const char* name);
  void newLineWithFlush();
  void put(const char* text, size_t n);
  void markup(const char* text);
  void markup(const char* text, size_t n);
  void writeEscaped(const char* text, const unsigned char* table);
  void writeDecimal(int64_t value);
  void writeDecimal(uint64_t value);
  void writeReal(double value);
  void attrStart(const char* name);
  void pcdataStart();
  void leaveCdata();

  std::ostream& mvOut;
  int mvStartTagOpen;
  int mvOneLine;  // -1 pretty output, 0 one line
  int mvCloseOwed;
  int mvCloseEmpty;
  int mvIndent;
  int mvLineStart;
  const char* mvNesting[kMaxNesting];
  int mvDepth;
  int mvPcdataBrackets;  // ']' ending the character data just written
  std::streambuf* mvSavedBuf;  // the caller's buffer while a CDATA section is open
  CdataBuf mvCdata;
};

#endif
