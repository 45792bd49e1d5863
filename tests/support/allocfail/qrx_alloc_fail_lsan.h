// For a test executable that links the injector: under LeakSanitizer, what
// the loader and the XML library lose through the injector, as sweep.sh's
// suppressions say. Included by one source file of the executable.
#ifndef QRX_ALLOC_FAIL_LSAN_H
#define QRX_ALLOC_FAIL_LSAN_H

extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:_dl_map_object_deps\nleak:libxerces-c-3.2.so\n";
}

#endif
