#include "QRXNewHandler.h"

#include <cstring>
#include <mutex>

#include "QRXMsg.h"
#include "QRXString.h"

namespace {

struct HandlerState {
  std::mutex lock;
  int32_t guards = 0;
  std::new_handler previous = nullptr;
};

HandlerState& state() {
  static HandlerState* s = new HandlerState;
  return *s;
}

char* copyText(const char* text) {
  if (text == nullptr) return nullptr;
  const size_t n = std::strlen(text);
  char* copy = new char[n + 1];
  std::memcpy(copy, text, n + 1);
  return copy;
}

}  // namespace

QRXNewHandler::QRXNewHandler() {
  HandlerState& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.guards++ == 0) s.previous = std::set_new_handler(&QRXNewHandler::baseNewHandler);
}

QRXNewHandler::~QRXNewHandler() {
  HandlerState& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (--s.guards == 0) {
    std::set_new_handler(s.previous);
    s.previous = nullptr;
  }
}

void QRXNewHandler::baseNewHandler() {
  if (QRXMsg::instanceExists()) QRXMsg::newHandlerExtended();
  throw QRXMemoryException();
}

QRXQRXException::QRXQRXException(int32_t messageNumber, short status, const char* text)
    : mvNumber(messageNumber), mvStatus(status), mvText(copyText(text)) {}

QRXQRXException::QRXQRXException(const QRXQRXException& other)
    : mvNumber(other.mvNumber), mvStatus(other.mvStatus), mvText(copyText(other.mvText)) {}

QRXQRXException& QRXQRXException::operator=(const QRXQRXException& other) {
  if (this == &other) return *this;
  char* copy = copyText(other.mvText);
  delete[] mvText;
  mvText = copy;
  mvNumber = other.mvNumber;
  mvStatus = other.mvStatus;
  return *this;
}
