// The baseline of the parsing benchmarks: a Xerces SAX2 parse of a text in
// memory with a handler that does nothing (no validation, no namespaces).
#ifndef QRX_BENCH_SAX_H
#define QRX_BENCH_SAX_H

#include <memory>
#include <string>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/XMLUni.hpp>

// Requires: the parser library is initialised.
inline void bareSaxParse(const std::string& text) {
  using namespace XERCES_CPP_NAMESPACE;
  DefaultHandler handler;
  std::unique_ptr<SAX2XMLReader> reader(XMLReaderFactory::createXMLReader());
  reader->setFeature(XMLUni::fgSAX2CoreValidation, false);
  reader->setFeature(XMLUni::fgSAX2CoreNameSpaces, false);
  reader->setContentHandler(&handler);
  reader->setErrorHandler(&handler);
  MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.data()), text.size(), "bench", false);
  reader->parse(source);
}

#endif
