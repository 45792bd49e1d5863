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

}  // namespace

extern "C" {

JNIEXPORT jlong JNICALL Java_velmora_QRXScoringInterface_create(JNIEnv* env, jclass, jbyteArray name) {
  const std::string n = bytesOf(env, name);
  return reinterpret_cast<jlong>(new (std::nothrow) QRXScoringInterface(n.c_str()));
}

JNIEXPORT void JNICALL Java_velmora_QRXScoringInterface_destroy(JNIEnv*, jclass, jlong handle) {
  delete objectOf(handle);
}

JNIEXPORT jshort JNICALL Java_velmora_QRXScoringInterface_init(JNIEnv* env, jclass, jlong handle,
                                                                 jbyteArray language, jbyteArray country) {
  if (handle == 0) return kClosed;
  const std::string l = bytesOf(env, language);
  const std::string c = bytesOf(env, country);
  return objectOf(handle)->init(l.c_str(), c.c_str());
}

JNIEXPORT jshort JNICALL Java_velmora_QRXScoringInterface_loadModel(JNIEnv* env, jclass, jlong handle,
                                                                      jbyteArray file, jlong unused) {
  if (handle == 0) return kClosed;
  const std::string f = bytesOf(env, file);
  return objectOf(handle)->loadModel(f.c_str(), static_cast<long>(unused));
}

JNIEXPORT jshort JNICALL Java_velmora_QRXScoringInterface_loadModelFromBuffer(JNIEnv* env, jclass,
                                                                                jlong handle,
                                                                                jbyteArray data,
                                                                                jint length) {
  if (handle == 0) return kClosed;
  const std::string d = bytesOf(env, data);
  const int n = length < 0 ? 0 : (static_cast<size_t>(length) > d.size() ? static_cast<int>(d.size()) : length);
  return objectOf(handle)->loadModelFromBuffer(d.data(), n);
}

JNIEXPORT jshort JNICALL Java_velmora_QRXScoringInterface_scoreRecord(JNIEnv* env, jclass, jlong handle,
                                                                        jbyteArray record) {
  if (handle == 0) return kClosed;
  const std::string r = bytesOf(env, record);
  return objectOf(handle)->scoreRecord(r.c_str());
}

JNIEXPORT jbyteArray JNICALL Java_velmora_QRXScoringInterface_lastResult(JNIEnv* env, jclass,
                                                                           jlong handle) {
  return handle == 0 ? nullptr : arrayOf(env, objectOf(handle)->lastResult);
}

JNIEXPORT jbyteArray JNICALL Java_velmora_QRXScoringInterface_sqlState(JNIEnv* env, jclass, jlong handle) {
  return arrayOf(env, handle == 0 ? "" : objectOf(handle)->sqlState());
}

JNIEXPORT jbyteArray JNICALL Java_velmora_QRXScoringInterface_message(JNIEnv* env, jclass, jlong handle) {
  return arrayOf(env, handle == 0 ? "" : objectOf(handle)->message());
}

}  // extern "C"
