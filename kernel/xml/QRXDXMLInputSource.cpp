/*
 * Streams a file to the XML parser block by block, each stream keeping its own position.
 */
#include "QRXDXMLInputSource.h"

QRXDBinInputStream::QRXDBinInputStream(const char* fileName) : mvIn(fileName), mvCount(0) {}

QRXDBinInputStream::~QRXDBinInputStream() {}

XMLSize_t QRXDBinInputStream::readBytes(XMLByte* toFill, XMLSize_t maxToRead) {
  if (!mvIn.is_open() || maxToRead == 0) return 0;
  mvIn.read(reinterpret_cast<char*>(toFill), static_cast<std::streamsize>(maxToRead));
  // A short last read sets failbit, yet gcount still holds what arrived: with 10 bytes left,
  // asking for 4096 returns 10, then 0 as end of input.
  const XMLSize_t n = static_cast<XMLSize_t>(mvIn.gcount());
  mvCount += n;
  return n;
}

QRXDXMLInputSource::QRXDXMLInputSource(const char* fileName)
    : xercesc::InputSource(fileName), mvFileName(fileName) {}

QRXDXMLInputSource::~QRXDXMLInputSource() {}

xercesc::BinInputStream* QRXDXMLInputSource::makeStream() const {
  QRXDBinInputStream* stream = new QRXDBinInputStream(mvFileName.c_str());
  // A failed open does not throw, so it is tested here while the stream is still ours to delete.
  if (!stream->isOpen()) {
    delete stream;
    return nullptr;
  }
  return stream;
}
