// QRXDXMLInputSource: a parser input source that reads a file.
//
// The source keeps its own copy of the file name, which is also the system
// id of the text in diagnostics. Each makeStream opens the file anew; the
// parser owns and deletes the stream it gets (null when the file cannot be
// opened). The bytes are passed on unchanged.
//
// Requires: the parser library is initialised (a parse or newDocument of
// QRXDOMDocument does it). Thread safety: one thread at a time.
#ifndef QRX_DXML_INPUT_SOURCE_H
#define QRX_DXML_INPUT_SOURCE_H

#include <fstream>
#include <string>
#include <xercesc/sax/InputSource.hpp>
#include <xercesc/util/BinInputStream.hpp>

#include "qrxexport.h"

class QRX_EXPORT QRXDBinInputStream : public xercesc::BinInputStream {
 public:
  explicit QRXDBinInputStream(const char* fileName);
  ~QRXDBinInputStream() override;
  QRXDBinInputStream(const QRXDBinInputStream&) = delete;
  QRXDBinInputStream& operator=(const QRXDBinInputStream&) = delete;

  int isOpen() const { return mvIn.is_open() ? 1 : 0; }
  // Bytes read so far.
  XMLFilePos curPos() const override { return mvCount; }
  XMLSize_t readBytes(XMLByte* toFill, XMLSize_t maxToRead) override;
  // Unknown: the parser goes by the text's own declaration.
  const XMLCh* getContentType() const override { return nullptr; }

 private:
  std::ifstream mvIn;
  XMLFilePos mvCount;
};

class QRX_EXPORT QRXDXMLInputSource : public xercesc::InputSource {
 public:
  explicit QRXDXMLInputSource(const char* fileName);
  ~QRXDXMLInputSource() override;
  QRXDXMLInputSource(const QRXDXMLInputSource&) = delete;
  QRXDXMLInputSource& operator=(const QRXDXMLInputSource&) = delete;

  xercesc::BinInputStream* makeStream() const override;

 private:
  std::string mvFileName;
};

#endif
