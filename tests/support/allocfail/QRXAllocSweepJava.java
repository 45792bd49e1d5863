import java.nio.file.Files;
import java.nio.file.Path;
import velmora.QRXScoringInterface;

/**
 * The Java road of the allocation-failure sweep: the scoring class loads the
 * sample tree from its file and the sample regression from a buffer and
 * scores three records with each; one line per step. The injector is armed
 * for this thread and the scoring library only (QRX_ALLOCFAIL_WITHIN), before
 * the class loads the library. A run that fails prints its failure, then
 * "qrx_alloc_sweep: again" and the same work once more, unarmed, in the same
 * virtual machine.
 */
public final class QRXAllocSweepJava {
  static {
    System.loadLibrary("qrxallocfail_jni");
  }

  private static native void armThread();

  private static native void disarm();

  private static final String[] RECORDS = {
    "<row><column name=\"age\">25</column><column name=\"income\">20000</column></row>",
    "<row><column name=\"age\" null=\"true\"/><column name=\"income\">90000</column></row>",
    "<row><column name=\"age\">61</column><column name=\"income\">45000</column></row>",
  };

  /** A step that did not succeed. */
  private static final class Failure extends Exception {
    Failure(String text) {
      super(text);
    }
  }

  public static void main(String[] args) throws Exception {
    Path samples = Path.of(args[0]);
    String tree = samples.resolve("risk_tree.pmml").toString();
    byte[] regression = Files.readAllBytes(samples.resolve("spend_regression.pmml"));
    armThread();
    String first;
    boolean failed = false;
    try {
      first = work(tree, regression);
    } catch (Failure | OutOfMemoryError e) {
      first = e.toString();
      failed = true;
    }
    disarm();
    if (!failed) {
      System.out.print(first);
      return;
    }
    System.out.println(first);
    System.out.println("qrx_alloc_sweep: again");
    try {
      System.out.print(work(tree, regression));
    } catch (Failure | OutOfMemoryError e) {
      System.out.println(e.toString());
    }
    System.exit(2);
  }

  private static String work(String tree, byte[] regression) throws Failure {
    StringBuilder out = new StringBuilder();
    try (QRXScoringInterface s = new QRXScoringInterface("sweep")) {
      step(out, s, "init", s.init("en", "US"));
      step(out, s, "loadModel", s.loadModel(tree, 0));
      score(out, s);
      step(out, s, "loadModelFromBuffer", s.loadModelFromBuffer(regression, regression.length));
      score(out, s);
    }
    return out.toString();
  }

  private static void score(StringBuilder out, QRXScoringInterface s) throws Failure {
    for (String r : RECORDS) {
      step(out, s, "scoreRecord", s.scoreRecord(r));
      out.append(s.lastResult).append('\n');
    }
  }

  private static void step(StringBuilder out, QRXScoringInterface s, String name, short status)
      throws Failure {
    if (status < 0) throw new Failure(name + " " + status + " " + s.sqlState() + " " + s.message());
    out.append(name).append(' ').append(status);
    if (status != 0) out.append(' ').append(s.sqlState()).append(' ').append(s.message());
    out.append('\n');
  }
}
