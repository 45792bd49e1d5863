package velmora;

import java.nio.charset.StandardCharsets;

/**
 * Scores records with one model outside any database: load a model from a
 * file or a buffer, then score XML row texts against it. Every method returns
 * the scoring library's status: 0 success, 1 warning, negative an error,
 * whose code and text {@link #sqlState()} and {@link #message()} give.
 *
 * <p>The native library qrxxjif is found on java.library.path. An object may
 * be used from any thread; calls into the library are serialised.
 */
public final class QRXScoringInterface implements AutoCloseable {
  static {
    System.loadLibrary("qrxxjif");
  }

  /** The caller's name for this scorer, shown in its messages. */
  public final String name;

  /** The result text of the last successful scoreRecord, else null. */
  public String lastResult;

  private long handle;

  public QRXScoringInterface(String name) {
    this.name = name;
    this.handle = create(utf8(name));
    if (handle == 0) throw new OutOfMemoryError("QRXScoringInterface");
  }

  public synchronized short init(String language, String country) {
    return init(handle, utf8(language), utf8(country));
  }

  public synchronized short loadModel(String fileName, long unused) {
    lastResult = null;
    return loadModel(handle, utf8(fileName), unused);
  }

  public synchronized short loadModelFromBuffer(byte[] data, int length) {
    lastResult = null;
    return loadModelFromBuffer(handle, data, length);
  }

  public synchronized short scoreRecord(String record) {
    short status = scoreRecord(handle, utf8(record));
    lastResult = text(lastResult(handle));
    return status;
  }

  /** The external code of the last report ("" when none). */
  public synchronized String sqlState() {
    return text(sqlState(handle));
  }

  /** The text of the last report ("" when none). */
  public synchronized String message() {
    return text(message(handle));
  }

  /** Releases the model and the scoring state; later calls return -2. */
  @Override
  public synchronized void close() {
    if (handle != 0) destroy(handle);
    handle = 0;
    lastResult = null;
  }

  private static byte[] utf8(String s) {
    return s == null ? new byte[0] : s.getBytes(StandardCharsets.UTF_8);
  }

  private static String text(byte[] b) {
    return b == null ? null : new String(b, StandardCharsets.UTF_8);
  }

  private static native long create(byte[] name);
  private static native void destroy(long handle);
  private static native short init(long handle, byte[] language, byte[] country);
  private static native short loadModel(long handle, byte[] fileName, long unused);
  private static native short loadModelFromBuffer(long handle, byte[] data, int length);
  private static native short scoreRecord(long handle, byte[] record);
  private static native byte[] lastResult(long handle);
  private static native byte[] sqlState(long handle);
  private static native byte[] message(long handle);
}
