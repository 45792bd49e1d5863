// Large objects read whole into memory, temporary large objects for results,
// locator comparison and number results in call memory.
#include <cstring>
#include <memory>
#include <sstream>

#include "QRXOracleFrame.h"
#include "QRXScoringTrace.h"

namespace {

// Component 11 at level 2, written from trace level MOST.
void traceLob(const std::string& line) {
  if (qrxScoringTraceOn(QRXTRC_MOST)) qrxScoringTrace(QRXTRC_MOST, line.c_str());
}

// Room for one OCINumber in call memory; it must not be smaller than that type, since OCI writes a
// whole number there.
constexpr size_t kNumberBytes = 22;

// Shared by both number creators. status works both ways: negative on entry skips the conversion
// and returns zero, and a failed conversion sets it to -2. The caller gets a number in either
// case; only failed allocation throws.
OCINumber* numberResult(OCIExtProcContext* context, OCIError* err, short& status,
                        sword (*convert)(OCIError*, const void*, OCINumber*), const void* value) {
  // Memory from ociepacm belongs to the external procedure call and is released by Oracle when it
  // ends, so nobody frees it.
  OCINumber* number = static_cast<OCINumber*>(ociepacm(context, kNumberBytes));
  if (number == nullptr) throw std::bad_alloc();
  OCINumberSetZero(err, number);
  if (status < 0) return number;
  const sword converted = convert(err, value, number);
  if (converted != OCI_SUCCESS) {
    // The full handles are fetched only on this path, because isError needs them and the function
    // was given just the error handle.
    ocictx h;
    getOCIHandles(context, &h);
    if (isError(context, &h, converted, nullptr)) status = -2;
  }
  return number;
}

}  // namespace

// Returns the OCI status without raising it; callers pass it to isError. On failure *buffer stays
// null.
int qrxGetLob(ocictx* h, OCILobLocator* locator, char** buffer, long* length, int kind) {
  *buffer = nullptr;
  ub4 objectLength = 0;
  int status = OCILobGetLength(h->svchp, h->errhp, locator, &objectLength);
  if (status != OCI_SUCCESS) {
    traceLob("Could not determine LOB length");
    *length = 0;
    return status;
  }
  ub4 amount = objectLength;
  // Caps the read at the amount wanted. For a LOB of length 10, a *length of 4 reads 4, while 20
  // or 0 reads all 10.
  if (*length > 0 && objectLength >= static_cast<ub4>(*length)) amount = static_cast<ub4>(*length);
  const bool binary = kind == 1;
  // A character may take four bytes in the client's character set.
  const size_t size = (binary ? static_cast<size_t>(amount) : 4 * static_cast<size_t>(amount)) + 2;
  std::unique_ptr<char[]> bytes(new char[size]);
  // An empty LOB skips the read, since OCI takes an amount of 0 as a request to stream to the end.
  // The result is then just the two zero bytes and length 0.
  if (amount > 0) {
    // Offsets in a LOB start at 1. The size passed leaves out the last two bytes, which keeps room
    // for the terminators. amount comes back as what was read and then places them.
    status = OCILobRead(h->svchp, h->errhp, locator, &amount, 1, bytes.get(),
                        static_cast<ub4>(size - 2), nullptr, nullptr, 0, SQLCS_IMPLICIT);
    if (status != OCI_SUCCESS) {
      std::ostringstream line;
      line << "Could not read LOB (lobLength = " << objectLength << " amtp = " << amount << ")";
      traceLob(line.str());
      *length = amount;
      return status;
    }
  }
  // Two zero bytes end narrow and UTF-16 text alike.
  bytes[amount] = '\0';
  bytes[amount + 1] = '\0';
  *buffer = bytes.release();
  *length = amount;
  return 0;
}

int qrxCreateLob(ocictx* h, OCILobLocator** locator, int type) {
  int status = OCIDescriptorAlloc(h->envhp, reinterpret_cast<void**>(locator), OCI_DTYPE_LOB, 0,
                                  nullptr);
  if (status != OCI_SUCCESS) {
    traceLob("Could not allocate descriptor for creating LOB");
    return status;
  }
  // Session duration lets the temporary object outlive this call, as a locator returned to the
  // caller requires.
  status = OCILobCreateTemporary(h->svchp, h->errhp, *locator, 0, SQLCS_IMPLICIT,
                                 static_cast<ub1>(type), 1, OCI_DURATION_SESSION);
  if (status != OCI_SUCCESS) traceLob("Error creating temporary Lob");
  return status;
}

int qrxWriteLob(ocictx* h, OCILobLocator* locator, char* data, long length) {
  ub4 amount = static_cast<ub4>(length);
  const int status = OCILobWrite(h->svchp, h->errhp, locator, &amount, 1, data,
                                 static_cast<ub4>(length), OCI_ONE_PIECE, nullptr, nullptr, 0,
                                 SQLCS_IMPLICIT);
  if (status != OCI_SUCCESS) {
    std::ostringstream line;
    line << "Error writing temporary Lob (buffer_length = " << length << ")";
    traceLob(line.str());
  }
  return status;
}

// A null locator or a failed comparison counts as different, so 0 does not prove that the objects
// differ.
int isEqualLocator(ocictx* h, OCILobLocator* x, OCILobLocator* y) {
  if (x == nullptr || y == nullptr) return 0;
  boolean equal = 0;
  if (OCILobIsEqual(h->envhp, x, y, &equal) != OCI_SUCCESS) {
    traceLob("Locator comparison: Status Error");
    return 0;
  }
  return equal ? 1 : 0;
}

OCINumber* createOCINumberFromInt(OCIExtProcContext* context, OCIError* err, short& status,
                                  int value) {
  // The copy fixes the width, so that it agrees with the sizeof(int32_t) given to OCI.
  const int32_t v = value;
  return numberResult(
      context, err, status,
      [](OCIError* e, const void* p, OCINumber* n) {
        return OCINumberFromInt(e, p, sizeof(int32_t), OCI_NUMBER_SIGNED, n);
      },
      &v);
}

OCINumber* createOCINumberFromDouble(OCIExtProcContext* context, OCIError* err, short& status,
                                     double value) {
  return numberResult(
      context, err, status,
      [](OCIError* e, const void* p, OCINumber* n) { return OCINumberFromReal(e, p, sizeof(double), n); },
      &value);
}
