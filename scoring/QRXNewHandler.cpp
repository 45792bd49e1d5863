#include "QRXNewHandler.h"

#include <cstring>
#include <atomic>
#include <thread>

#include "QRXMsg.h"
#include "QRXString.h"

namespace {

// A guard is taken and dropped on every scored row, so the common path must
// stay a few instructions: a spin lock (held only around the count and the
// handler swap, never across a call that could block) instead of a mutex.
struct HandlerState {
  std::atomic<bool> locked{false};
  int32_t guards = 0;
  std::new_handler previous = nullptr;

  void lock() {
    while (locked.exchange(true, std::memory_order_acquire)) {
      while (locked.load(std::memory_order_relaxed)) std::this_thread::yield();
    }
  }
  void unlock() { locked.store(false, std::memory_order_release); }
};

// Static storage: the first guard of a call must not need memory.
HandlerState& state() {
  static HandlerState s;
  return s;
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
  s.lock();
  if (s.guards++ == 0) s.previous = std::set_new_handler(&QRXNewHandler::baseNewHandler);
  s.unlock();
}

QRXNewHandler::~QRXNewHandler() {
  HandlerState& s = state();
  s.lock();
  if (--s.guards == 0) {
    std::set_new_handler(s.previous);
    s.previous = nullptr;
  }
  s.unlock();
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
