#include "XkitInitializer.h"

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "QRXMutex.h"

XERCES_CPP_NAMESPACE_USE

// The owning pointer XkitInitializer::cvInit is defined at its place in the
// start-up order (QRXStartup.cpp).

namespace {

// Never destroyed: a parse started by another library's exit action still
// finds it.
QRXMutexResource& initMutexResource() {
  static QRXMutexResource* resource = new QRXMutexResource;
  return *resource;
}

}  // namespace

XkitInitializer::~XkitInitializer() { XMLPlatformUtils::Terminate(); }

XkitInitializer& XkitInitializer::initialize() {
  QRXMutex lock(initMutexResource());
  if (cvInit.get() == nullptr) {
    // Initialise before keeping an object, so that a failure keeps nothing
    // (a kept object would terminate a library that never started).
    XMLPlatformUtils::Initialize(XMLUni::fgXercescDefaultLocale, nullptr);
    XkitInitializer* created;
    try {
      created = new XkitInitializer;
    } catch (...) {
      XMLPlatformUtils::Terminate();
      throw;
    }
    cvInit.reset(created);
  }
  return *cvInit;
}
