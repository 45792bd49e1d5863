// Task elements and the DataMining root: content models, references to the
// mining data, bare documents, and a root that is emptied before every parse
// (a failed parse leaves nothing behind for the next one).
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "test_dm_support.h"

using namespace qrxgDataMining;
using namespace dmtest;

namespace {

// Checks the task elements and the root that holds them, mostly by parsing small documents and
// comparing verdicts, written text and the addresses of reference targets. References resolve by
// name across the whole tree, but only when tracking was switched on before they were recorded, so
// tests that follow references call track() first. A dangling reference is reported separately and
// never fails the compliance check. The later tests cover bare child documents and the reuse of
// one root for several parses.
class TasksTest : public DataMiningTest {};

// The smallest settings that comply: one specification and one kind of function settings.
const char* const kSettings =
    "<MiningSettings><LogicalDataSpec><MiningField name=\"A\" type=\"numerical\"/></LogicalDataSpec>"
    "<RegSettings/></MiningSettings>";
// Carries no name, since id, idCol, modelCol and tableName are enough for a locator to comply.
const char* const kLocator = "<ModelLocator id=\"1\" idCol=\"I\" modelCol=\"M\" tableName=\"T\"/>";
const char* const kSpec = "<LogicalDataSpec><MiningField name=\"A\" type=\"numerical\"/></LogicalDataSpec>";

std::string doc(const std::string& body) { return "<DataMining>" + body + "</DataMining>"; }

// Id 1 stands for the root, 28 for a mining task, 30 and 31 for the two test tasks; 3 and 29 are
// the mining data and the locator inside them.
TEST_F(TasksTest, contentModelsOfTheTasksAndTheRoot) {
  const std::string data = "<MiningData name=\"d\" tableName=\"T\"/>";
  // trainData names the data held by the task itself.
  const std::string task = "<MiningTask trainData=\"d\">" + data + kSettings + "</MiningTask>";
  struct Case {
    const char* what;
    std::string document;
    Verdict expected;
  };
  // The root takes one kind of child, and of these only the task is shown to repeat. Where a task
  // lacks both its settings and trainData, the content model failure (1) is reported ahead of the
  // missing attribute (3). Two mining data in a task are allowed, so that case fails with 3 alone.
  const Case cases[] = {
      {"empty root", doc(""), fails(1, 1)},
      {"one task", doc(task), passes()},
      {"three tasks", doc(task + task + task), passes()},
      {"mining data and specification", doc(data + kSpec), fails(1, 1)},
      {"task and test task",
       doc(task + "<TestTask>" + data + kSpec + kLocator + "</TestTask>"), fails(1, 1)},
      {"two mining data", doc(data + data), fails(1, 1)},
      {"task with two data and no trainData",
       doc("<MiningTask>" + data + data + kSettings + "</MiningTask>"), fails(3, 28)},
      {"task without settings nor trainData", doc("<MiningTask>" + data + "</MiningTask>"), fails(1, 28)},
      {"task without data", doc(std::string("<MiningTask trainData=\"d\">") + kSettings + "</MiningTask>"),
       fails(1, 28)},
      {"task with two TaskControls",
       doc("<MiningTask trainData=\"d\">" + data + kSettings + "<TaskControl/><TaskControl/></MiningTask>"),
       fails(1, 28)},
      {"task with failing data",
       doc("<MiningTask trainData=\"d\"><MiningData/>" + std::string(kSettings) + "</MiningTask>"), fails(3, 3)},
      {"locator with name and table only",
       doc("<ClasTestTask>" + data + kSpec + "<ModelLocator name=\"n\" tableName=\"T\"/></ClasTestTask>"),
       fails(3, 29)},
      {"clas test task", doc("<ClasTestTask>" + data + kSpec + kLocator + "<TaskControl/></ClasTestTask>"), passes()},
      {"test task without locator", doc("<TestTask>" + data + kSpec + "</TestTask>"), fails(1, 31)},
      {"clas test task with two locators",
       doc("<ClasTestTask>" + data + kSpec + kLocator + kLocator + "</ClasTestTask>"), fails(1, 30)},
  };
  for (const Case& c : cases) {
    QRXGDataMining root;
    track(root);
    ASSERT_EQ(root.parseString(QRXString(c.document.c_str())), 0) << c.what;
    EXPECT_EQ(verdict(root), c.expected) << c.what;
  }
}

// An unresolved name gives a null target and sets the dangling answer, but the document still
// parses and complies.
TEST_F(TasksTest, danglingTrainDataIsReportedNeverFollowed) {
  QRXGDataMining root;
  track(root);
  // trainData names nothing in the document, while validData names the task's own data, so exactly
  // one of the two resolves.
  ASSERT_EQ(root.parseString(QRXString(
                ("<DataMining><MiningTask trainData=\"nothing\" validData=\"d\"><MiningData name=\"d\" tableName=\"T\">"
                 "<Column alias=\"A\" name=\"a\"/></MiningData>" +
                 std::string(kSettings) + "</MiningTask></DataMining>")
                    .c_str())),
            0);
  // Compliance asks whether trainData is there, not whether its target exists.
  EXPECT_EQ(verdict(root), passes());
  EXPECT_EQ(root.hasDanglingReferences(), 1);
  short rc = 0;
  const QRXGMiningTask& task = root.getMiningTask(0, rc);
  EXPECT_EQ(task.getPtrToTargetOfTrainData(), nullptr);
  EXPECT_EQ(task.getPtrToTargetOfValidData(), &task.getMiningData(0, rc));
  EXPECT_EQ(rc, 0);
  QRXGMiningTask& open = root.openMiningTasks()[0];
  // Changing the name records the reference anew, so it resolves without another parse.
  open.setTrainData(QRXString("d"));
  EXPECT_EQ(root.hasDanglingReferences(), 0);
  EXPECT_EQ(task.getPtrToTargetOfTrainData(), &task.getMiningData(0, rc));
  // Removing the data leaves both references dangling.
  EXPECT_EQ(open.removeMiningDataWithKey(QRXString("d")), 0);
  EXPECT_EQ(open.getNbOfMiningData(), 0u);
  // Two references dangle now and the answer is still 1: it is a yes or no, not a count.
  EXPECT_EQ(root.hasDanglingReferences(), 1);
  EXPECT_EQ(task.getPtrToTargetOfTrainData(), nullptr);
  // Without tracking nothing is recorded, so nothing dangles.
  QRXGDataMining untracked;
  untracked.addMiningTask();
  untracked.openMiningTasks()[0].setTrainData(QRXString("nothing"));
  EXPECT_EQ(untracked.hasDanglingReferences(), 0);
  EXPECT_EQ(untracked.getMiningTask(0, rc).getPtrToTargetOfTrainData(), nullptr);
}

// Setting an optional attribute keeps the remembered verdict, while taking away a required one
// must turn a pass into code 3.
TEST_F(TasksTest, requiredAttributesOfTasksAndLocators) {
  QRXGMiningTask task;
  task.addMiningData();
  task.openMiningData()[0].setTableName(QRXString("T"));
  // The result of the parse is not looked at here. If it failed, the missing settings would show
  // as code 1 in the check below.
  task.openMiningSettings() = [] {
    QRXGMiningSettings s;
    s.parseString(QRXString(kSettings));
    return s;
  }();
  EXPECT_EQ(verdict(task), fails(3, 28));
  // The mining data has no name, so "d" has no target; the task complies all the same.
  task.setTrainData(QRXString("d"));
  EXPECT_EQ(verdict(task), passes());
  task.setValidData(QRXString("v"));
  // The pass from the check before is still remembered after an optional attribute was set.
  EXPECT_EQ(task.getFlags().complianceChecked(), 1);
  task.resetTrainData();
  EXPECT_EQ(verdict(task), fails(3, 28));
  task.resetValidData();
  EXPECT_EQ(task.containsValidData(), 0);

  QRXGModelLocator locator;
  locator.setName(QRXString("n"));
  locator.setTableName(QRXString("T"));
  // A name and a table are not enough; id, idCol and modelCol are still missing.
  EXPECT_EQ(verdict(locator), fails(3, 29));
  locator.setId(QRXString("1"));
  locator.setIdCol(QRXString("I"));
  locator.setModelCol(QRXString("M"));
  EXPECT_EQ(verdict(locator), passes());
  locator.resetIdCol();
  // The flag stays at 1 although a required attribute is gone, and the verdict still turns to code
  // 3. The flag alone does not say that an earlier pass still holds.
  EXPECT_EQ(locator.getFlags().complianceChecked(), 1);
  EXPECT_EQ(verdict(locator), fails(3, 29));
}

// Looking up mining data by key reaches beyond the task once it holds data of its own, while
// removing by key stays within the task.
TEST_F(TasksTest, miningDataOfATask) {
  QRXGDataMining root;
  track(root);
  root.openMiningData().setName(QRXString("elsewhere"));
  root.addMiningTask();
  QRXGMiningTask& task = root.openMiningTasks()[0];
  short rc = 0;
  // A task without data finds nothing, even a name the document holds.
  task.getMiningDataWithKey(QRXString("elsewhere"), rc);
  EXPECT_EQ(rc, -2);
  // Neither of the two gets a name, so the key below cannot match inside the task.
  task.addMiningData();
  task.addMiningData();
  rc = 0;
  // The address shows that the data found is the root's and not one of the task's.
  EXPECT_EQ(&task.getMiningDataWithKey(QRXString("elsewhere"), rc), &root.getMiningData(rc));
  EXPECT_EQ(rc, 0);
  // The lookup finds this name, but the element belongs to the root, so the task refuses to remove
  // it.
  EXPECT_EQ(task.removeMiningDataWithKey(QRXString("elsewhere")), -2);
  QRXGMiningData source;
  source.setTableName(QRXString("S"));
  // With two elements the valid indexes are 0 and 1. Index 2 is refused and does not append.
  EXPECT_EQ(task.setMiningData(2, source), -2);
  EXPECT_EQ(task.setMiningData(1, source), 0);
  EXPECT_STREQ(task.getMiningData(1, rc).getTableName(rc).c_str(), "S");
  // The stored copy must point to its new owner; source itself has no parent.
  EXPECT_EQ(task.getMiningData(1, rc).getParentElement(), &task);
  task.getMiningData(2, rc);
  EXPECT_EQ(rc, -2);
  EXPECT_EQ(task.removeMiningData(2), -2);
  EXPECT_EQ(task.removeMiningData(0), 0);
  EXPECT_EQ(task.getNbOfMiningData(), 1u);
  // Single children are set by copy.
  QRXGTaskControl control;
  control.setErrorTable(QRXString("E"));
  EXPECT_EQ(task.setTaskControl(control), 0);
  control.setErrorTable(QRXString("F"));
  // A second set replaces the first control, so "F" is read back and not "E".
  EXPECT_EQ(task.setTaskControl(control), 0);
  rc = 0;
  EXPECT_STREQ(task.getTaskControl(rc).getErrorTable(rc).c_str(), "F");
  EXPECT_EQ(task.getTaskControl(rc).getParentElement(), &task);
  EXPECT_EQ(rc, 0);
  // A copy of the task records its references in the copy's tree.
  task.setTrainData(QRXString("elsewhere"));
  // The reset takes the name away, and with it the target of trainData. Naming the data again
  // below resolves the reference.
  root.openMiningData().reset();
  EXPECT_EQ(root.hasDanglingReferences(), 1);
  root.openMiningData().setName(QRXString("elsewhere"));
  EXPECT_EQ(root.hasDanglingReferences(), 0);
  QRXGDataMining other;
  track(other);
  other.openMiningData().setName(QRXString("elsewhere"));
  other.addMiningTask(task);
  // Both trees hold data named "elsewhere". The copied task must find the one in its new tree, not
  // the one in the tree it came from.
  EXPECT_EQ(other.getMiningTask(0, rc).getPtrToTargetOfTrainData(), &other.getMiningData(rc));
  EXPECT_EQ(rc, 0);
  // The copy of a root is a tree of its own, which starts without tracking.
  QRXGDataMining copy(root);
  EXPECT_EQ(written(copy), written(root));
  // The text is the same, but without tracking the copy has no recorded reference to follow.
  EXPECT_EQ(copy.getMiningTask(0, rc).getPtrToTargetOfTrainData(), nullptr);
}

// A child element that arrives without the root is placed under one. Only the reading is tested
// here, so the documents need not comply.
TEST_F(TasksTest, bareChildDocumentsReadAsIfWrapped) {
  struct Case {
    const char* what;
    std::string document;
    const char* writtenForm;
  };
  // For a foreign root element the parse still returns 0, but nothing inside it is taken over, not
  // even a MiningData.
  const Case cases[] = {
      {"mining data", "<MiningData tableName=\"T\"/>", "<DataMining><MiningData tableName=\"T\"/></DataMining>"},
      {"specification", kSpec,
       "<DataMining><LogicalDataSpec><MiningField name=\"A\" type=\"numerical\"/></LogicalDataSpec></DataMining>"},
      {"test task", std::string("<TestTask name=\"t\">") + kLocator + "</TestTask>",
       "<DataMining><TestTask name=\"t\"><ModelLocator id=\"1\" idCol=\"I\" modelCol=\"M\" tableName=\"T\"/>"
       "</TestTask></DataMining>"},
      {"another vocabulary", "<PMML version=\"2.0\"><MiningData tableName=\"T\"/></PMML>", "<DataMining/>"},
      {"empty root", "<DataMining></DataMining>", "<DataMining/>"},
  };
  for (const Case& c : cases) {
    QRXGDataMining root;
    ASSERT_EQ(root.parseString(QRXString(c.document.c_str())), 0) << c.what;
    EXPECT_EQ(written(root), c.writtenForm) << c.what;
  }
}

TEST_F(TasksTest, theRootIsEmptiedBeforeEveryParse) {
  const std::string good =
      "<DataMining><MiningData name=\"d\" tableName=\"T\"><Column alias=\"A\" name=\"a\"/></MiningData></DataMining>";
  QRXGDataMining root;
  track(root);
  ASSERT_EQ(root.parseString(QRXString(good.c_str())), 0);
  // The reference text for the parse that follows the failed one.
  const std::string first = written(root);
  // A parse that fails half-way leaves what it read so far...
  EXPECT_NE(root.parseString(QRXString("<DataMining><LogicalDataSpec><MiningField name=\"x\"")), 0);
  // ...and the next parse starts from nothing: no second MiningData, no
  // stale specification, one key registration.
  ASSERT_EQ(root.parseString(QRXString(good.c_str())), 0);
  EXPECT_EQ(written(root), first);
  // A leftover MiningData or specification would break the root's content model, so the pass also
  // shows that the root was emptied.
  EXPECT_EQ(verdict(root), passes());
  // A bare document into a used root, twice.
  ASSERT_EQ(root.parseString(QRXString("<MiningData tableName=\"U\"/>")), 0);
  ASSERT_EQ(root.parseString(QRXString("<MiningData tableName=\"U\"/>")), 0);
  // Neither the "d" document nor the first of the two bare ones has left anything behind.
  EXPECT_EQ(written(root), "<DataMining><MiningData tableName=\"U\"/></DataMining>");
  EXPECT_EQ(verdict(root), passes());
  // Tracking and hidden ids outlive the reset.
  root.openMiningData().setName(QRXString("n"));
  root.addMiningTask();
  root.openMiningTasks()[0].setTrainData(QRXString("n"));
  // An untracked root would answer 0 as well, so this line alone does not show that tracking
  // survived.
  EXPECT_EQ(root.hasDanglingReferences(), 0);
  root.openMiningData().resetName();
  // This is the proof: only a root that still tracks can report the reference whose target has
  // just lost its name.
  EXPECT_EQ(root.hasDanglingReferences(), 1);
}

// An unknown attribute is noted with the id of its element, here 1 for the root, but it is neither
// a parse error nor a failure.
TEST_F(TasksTest, unknownRootAttributeIsVisibleUntilTheCheck) {
  QRXGDataMining root;
  ASSERT_EQ(root.parseString(QRXString("<DataMining colour=\"x\"><MiningData tableName=\"T\"/></DataMining>")), 0);
  EXPECT_EQ(root.getFlags().getFirstElemIDWithUnknownContent(), 1u);
  EXPECT_EQ(verdict(root), passes());
  // The check cleared the note, so whoever needs it must read it before checking.
  EXPECT_EQ(root.getFlags().getFirstElemIDWithUnknownContent(), 0u);
  // The unknown attribute is not kept: it is missing from the written text, while a version set on
  // the root is written.
  EXPECT_EQ(written(root), "<DataMining><MiningData tableName=\"T\"/></DataMining>");
  root.setVersion(QRXString("8.2"));
  EXPECT_EQ(written(root), "<DataMining version=\"8.2\"><MiningData tableName=\"T\"/></DataMining>");
}

}  // namespace
