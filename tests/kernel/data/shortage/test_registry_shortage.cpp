// The built-in functions and predicates declared with each allocation made
// to fail in turn (the injector is linked into this executable): what a
// declaration made for an entry it could not register is freed, its
// signature and name among it (the leak checker of the sanitizer build sees
// to that), no entry is registered that was then freed, and the next look-up
// declares the rest, each entry whole.
#include <cstdint>
#include <cstring>
#include <new>

#include <gtest/gtest.h>

#include "QRXField.h"
#include "QRXFunction.h"
#include "QRXPredicate.h"
#include "qrx_alloc_fail.h"
#include "qrx_alloc_fail_lsan.h"

namespace {

struct Declared {
  const char* name;
  const char* kinds;  // per signature entry: r real, s text, e either
};

// The first, a middle and the last built-in of each registry.
const Declared kReal[] = {{"ref", "r"}, {"ifr", "rrr"}, {"stringEqual", "ss"}};
const Declared kText[] = {{"ref", "s"}, {"SAS-FORMAT-WD", "rre"}, {"subString", "srr"}};
const Declared kPredicates[] = {{"equal", "r"}, {"<>", "e"}, {">=", "e"}};

// Looks the last of declared up in a registry emptied first, with each
// allocation failing in turn; after each failure every entry of declared
// is found whole.
template <class Entry, class Cleanup, size_t N>
void declareWithEachAllocationFailing(const Declared (&declared)[N]) {
  int64_t failures = 0;
  for (int64_t nth = 1;; ++nth) {
    // The registry as before its first look-up.
    { Cleanup cleared; }
    bool thrown = false;
    const Entry* found = nullptr;
    qrxAllocFailArm(nth);
    try {
      found = Entry::get(declared[N - 1].name);
    } catch (const std::bad_alloc&) {
      thrown = true;
    }
    const bool fired = qrxAllocFailFired() != 0;
    qrxAllocFailDisarm();
    if (!fired) {
      EXPECT_NE(found, nullptr);
      break;
    }
    if (thrown) ++failures;
    for (const Declared& d : declared) {
      const Entry* e = Entry::get(d.name);
      ASSERT_NE(e, nullptr) << d.name << " after allocation " << nth;
      EXPECT_STREQ(e->getName(), d.name);
      ASSERT_NE(e->getSignature(), nullptr) << d.name << " after allocation " << nth;
      EXPECT_EQ(e->getSignature()->size(), static_cast<int32_t>(std::strlen(d.kinds)))
          << d.name << " after allocation " << nth;
    }
  }
  EXPECT_GT(failures, 0);
}

TEST(RegistryShortage, realFunctionsAreDeclaredWholeOrFreedWhateverFails) {
  declareWithEachAllocationFailing<QRXFunction<double>, QRXFunction<double>::RegistryCleanup>(kReal);
}

TEST(RegistryShortage, textFunctionsAreDeclaredWholeOrFreedWhateverFails) {
  declareWithEachAllocationFailing<QRXFunction<char*>, QRXFunction<char*>::RegistryCleanup>(kText);
}

TEST(RegistryShortage, predicatesAreDeclaredWholeOrFreedWhateverFails) {
  declareWithEachAllocationFailing<QRXPredicate, QRXPredicate::RegistryCleanup>(kPredicates);
}

}  // namespace
