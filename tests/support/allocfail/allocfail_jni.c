// The injector's arming for the Java driver (QRXAllocSweepJava): the
// injector is preloaded, so its entry points are looked up; a run without
// it arms nothing.
#include <dlfcn.h>
#include <jni.h>
#include <stdint.h>

static void* entry(const char* name) { return dlsym(RTLD_DEFAULT, name); }

JNIEXPORT void JNICALL Java_QRXAllocSweepJava_armThread(JNIEnv* env, jclass cls) {
  void (*arm)(void);
  *(void**)&arm = entry("qrxAllocFailArmThread");
  if (arm != NULL) arm();
}

JNIEXPORT void JNICALL Java_QRXAllocSweepJava_disarm(JNIEnv* env, jclass cls) {
  int64_t (*disarm)(void);
  *(void**)&disarm = entry("qrxAllocFailDisarm");
  if (disarm != NULL) disarm();
}
