// The Java class velmora.QRXScoringInterface over the C++ class: texts cross
// as UTF-8 bytes (Java's own modified UTF-8 would change a NUL or a
// character outside the BMP), the object lives behind a handle.
#include <jni.h>

#include <new>
#include <string>

#include "QRXScoringInterface.h"

namespace {

std::string bytesOf(JNIEnv* env, jbyteArray bytes) {
  if (bytes == nullptr) return std::string();
  const jsize n = env->GetArrayLength(bytes);
  std::string out(static_cast<size_t>(n), '\0');
  if (n > 0) env->GetByteArrayRegion(bytes, 0, n, reinterpret_cast<jbyte*>(&out[0]));
  return out;
}

jbyteArray arrayOf(JNIEnv* env, const char* text) {
  if (text == nullptr) return nullptr;
  const jsize n = static_cast<jsize>(std::char_traits<char>::length(text));
  jbyteArray out = env->NewByteArray(n);
  if (out != nullptr && n > 0) env->SetByteArrayRegion(out, 0, n, reinterpret_cast<const jbyte*>(text));
  return out;
}

QRXScoringInterface* objectOf(jlong handle) { return reinterpret_cast<QRXScoringInterface*>(handle); }

// A closed object answers like a member called before init.
constexpr jshort kClosed = -2;

// The frame of a member's entry point: the copies of its arguments need
// memory too, and no exception may reach the virtual machine.
template <class Body>
jshort memberFrame(jlong handle, Body&& body) {
  if (handle == 0) return kClosed;
  try {
    return body(*objectOf(handle));
  } catch (const std::bad_alloc&) {
    return objectOf(handle)->outOfMemory();
  } catch (...) {
    return -2;
  }
}

// The same for an entry point that answers a text: null without memory.
template <class Body>
jbyteArray textFrame(Body&& body) {
  try {
    return body();
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

extern "C" {

// 0 when memory runs out: the class throws OutOfMemoryError.
JNIEXPORT jlong JNICALL Java_velmora_QRXScoringInterface_create(JNIEnv* env, jclass, jbyteArray name) {
  try {
    const std::string n = bytesOf(env, name);
    return reinterpret_cast<jlong>(new QRXScoringInterface(n.c_str()));
  } catch (...) {
    return 0;
  }
}

JNIEXPORT void JNICALL Java_velmora_QRXScoringInterface_destroy(JNIEnv*, jclass, jlong handle) {
  delete objectOf(handle);
}

JNIEXPORT jshort JNICALL Java_velmora_QRXScoringInterface_init(JNIEnv* env, jclass, jlong handle,
                                                                 jbyteArray language, jbyteArray country) {
  return memberFrame(handle, [&](QRXScoringInterface& s) {
    const std::string l = bytesOf(env, language);
    const std::string c = bytesOf(env, country);
    return s.init(l.c_str(), c.c_str());
  });
}

JNIEXPORT jshort JNICALL Java_velmora_QRXScoringInterface_loadModel(JNIEnv* env, jclass, jlong handle,
                                                                      jbyteArray file, jlong unused) {
  return memberFrame(handle, [&](QRXScoringInterface& s) {
    const std::string f = bytesOf(env, file);
    return s.loadModel(f.c_str(), static_cast<long>(unused));
  });
}

JNIEXPORT jshort JNICALL Java_velmora_QRXScoringInterface_loadModelFromBuffer(JNIEnv* env, jclass,
                                                                                jlong handle,
                                                                                jbyteArray data,
                                                                                jint length) {
  return memberFrame(handle, [&](QRXScoringInterface& s) {
    const std::string d = bytesOf(env, data);
    const int n =
        length < 0 ? 0 : (static_cast<size_t>(length) > d.size() ? static_cast<int>(d.size()) : length);
    return s.loadModelFromBuffer(d.data(), n);
  });
}

JNIEXPORT jshort JNICALL Java_velmora_QRXScoringInterface_scoreRecord(JNIEnv* env, jclass, jlong handle,
                                                                        jbyteArray record) {
  return memberFrame(handle, [&](QRXScoringInterface& s) {
    const std::string r = bytesOf(env, record);
    return s.scoreRecord(r.c_str());
  });
}

JNIEXPORT jbyteArray JNICALL Java_velmora_QRXScoringInterface_lastResult(JNIEnv* env, jclass,
                                                                           jlong handle) {
  return handle == 0 ? nullptr : arrayOf(env, objectOf(handle)->lastResult);
}

JNIEXPORT jbyteArray JNICALL Java_velmora_QRXScoringInterface_sqlState(JNIEnv* env, jclass, jlong handle) {
  return textFrame([&] { return arrayOf(env, handle == 0 ? "" : objectOf(handle)->sqlState()); });
}

JNIEXPORT jbyteArray JNICALL Java_velmora_QRXScoringInterface_message(JNIEnv* env, jclass, jlong handle) {
  return textFrame([&] { return arrayOf(env, handle == 0 ? "" : objectOf(handle)->message()); });
}

}  // extern "C"
