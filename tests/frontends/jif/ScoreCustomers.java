import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import velmora.QRXScoringInterface;

/**
 * Scores the sample customers with both sample models through the scoring
 * class and prints what the sample SQL job prints in list form: customer,
 * class, confidence rounded to 3 places, spending rounded to 2. With
 * "--threads" two threads score the rows at once and must agree with one.
 * First a record after a failed load must fail with the load's cause.
 */
public final class ScoreCustomers {
  private static final Pattern ROW =
      Pattern.compile("INSERT INTO customers VALUES \\((\\d+), (\\S+), (\\S+)\\);");

  public static void main(String[] args) throws Exception {
    Path samples = Path.of(args[0]);
    List<String[]> rows = new ArrayList<>();
    for (String line : Files.readAllLines(samples.resolve("customers.sql"))) {
      Matcher m = ROW.matcher(line);
      if (m.matches()) rows.add(new String[] {m.group(1), m.group(2), m.group(3)});
    }
    failedLoadIsTold(samples);
    List<String> alone = score(samples, rows);
    if (args.length > 1 && args[1].equals("--threads")) {
      List<List<String>> each = new ArrayList<>();
      List<Thread> threads = new ArrayList<>();
      for (int t = 0; t < 2; ++t) {
        List<String> out = new ArrayList<>();
        each.add(out);
        threads.add(new Thread(() -> {
          for (int round = 0; round < 20; ++round) out.addAll(score(samples, rows));
        }));
      }
      for (Thread t : threads) t.start();
      for (Thread t : threads) t.join();
      List<String> expected = new ArrayList<>();
      for (int round = 0; round < 20; ++round) expected.addAll(alone);
      for (List<String> out : each) {
        if (!out.equals(expected)) throw new AssertionError("threads disagree: " + out);
      }
      System.out.println("threads agree");
      return;
    }
    for (String line : alone) System.out.println(line);
  }

  private static List<String> score(Path samples, List<String[]> rows) {
    List<String> out = new ArrayList<>();
    try (QRXScoringInterface tree = open(samples.resolve("risk_tree.pmml"));
        QRXScoringInterface regression = open(samples.resolve("spend_regression.pmml"))) {
      for (String[] r : rows) {
        String record = "<row>"
            + (r[1].equals("NULL") ? "<column name=\"age\" null=\"true\"/>"
                                   : "<column name=\"age\">" + r[1] + "</column>")
            + "<column name=\"income\">" + r[2] + "</column></row>";
        check(tree, tree.scoreRecord(record));
        String risk = element(tree.lastResult, "ClassId");
        double confidence = Double.parseDouble(element(tree.lastResult, "Confidence"));
        check(regression, regression.scoreRecord(record));
        double spend = Double.parseDouble(element(regression.lastResult, "predVal"));
        out.add(r[0] + "|" + risk + "|" + round(confidence, 3) + "|" + round(spend, 2));
      }
    }
    return out;
  }

  // A record after a failed load fails with the load's own state and text.
  private static void failedLoadIsTold(Path samples) {
    try (QRXScoringInterface s = new QRXScoringInterface("ScoreCustomers")) {
      check(s, s.init("en", "US"));
      String missing = samples.resolve("no-such-model.pmml").toString();
      if (s.loadModel(missing, 0) >= 0) throw new AssertionError("a missing model file was loaded");
      String state = s.sqlState();
      String message = s.message();
      if (state.isEmpty() || !message.startsWith("E 1801: ") || !message.contains(missing)) {
        throw new AssertionError("the failed load says: " + state + " " + message);
      }
      short status = s.scoreRecord("<row><column name=\"age\">25</column></row>");
      if (status != -2 || !state.equals(s.sqlState()) || !message.equals(s.message()) || s.lastResult != null) {
        throw new AssertionError("a record after the failed load: " + status + " " + s.sqlState() + " "
            + s.message());
      }
    }
  }

  private static QRXScoringInterface open(Path model) {
    QRXScoringInterface s = new QRXScoringInterface("ScoreCustomers");
    check(s, s.init("en", "US"));
    check(s, s.loadModel(model.toString(), 0));
    return s;
  }

  private static void check(QRXScoringInterface s, short status) {
    if (status != 0) throw new IllegalStateException(s.sqlState() + " " + s.message());
  }

  private static String element(String text, String name) {
    int from = text.indexOf("<" + name + ">");
    int to = text.indexOf("</" + name + ">");
    if (from < 0 || to < from) throw new IllegalStateException("no " + name + " in " + text);
    return text.substring(from + name.length() + 2, to);
  }

  // As SQL's ROUND prints a real: 0.75, 830.0.
  private static String round(double v, int places) {
    double scale = Math.pow(10, places);
    return Double.toString(Math.round(v * scale) / scale);
  }
}
