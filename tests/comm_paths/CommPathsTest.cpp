/*
 * Checks the table of communication paths in a temporary program folder: saving, numbering,
 * searching, deleting, updating and the list shown in a path box. User paths get numbers from 1
 * upwards and predefined ones have numbers from 10001, and nearly all the rules follow from this
 * split. EnsureDeliveredCommPaths has to come first wherever a test needs the table. Later steps
 * in a test often depend on numbers given out by earlier ones, so their order matters.
 */
#include "comm/paths/CommPaths.h"

#include "core/base/LangTexts.h"
#include "core/base/ProgramFolder.h"
#include "platform/table/Table.h"
#include "shell/ShellState.h"
#include "tests/support/MessageIconCapture.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

class CommPathsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        previousDataDir = ProgramDataDir;
        // The data folder is a global, so the old value is kept and put back; otherwise later
        // tests would work in a folder that is already deleted.
        ProgramDataDir = folder.path();
    }
    void TearDown() override
    {
        ProgramDataDir = previousDataDir;
    }
    // A user path of the kind under the name, saved; its number.
    int SaveUserPath(const QString& name, int kind)
    {
        TKomPortParameter path = DeliveredCommPaths()[kind];
        path.NAME = name;
        // Number -1 asks for a new path. SaveCommPath writes the number it gave into the path, and
        // that is what is returned.
        path.INDEXNR = -1;
        EXPECT_EQ(SaveCommPath(path), TCommPathSaveResult::Saved);
        return path.INDEXNR;
    }
    // Separator lines are included with their mark in place of a number, so the tests can also
    // check where they stand.
    QList<int> ListedNumbers()
    {
        QList<int> numbers;
        for (const TCommPathListEntry& entry : ListCommPaths())
            numbers << entry.Number;
        return numbers;
    }
    QTemporaryDir folder;
    TMessageCapture messages;
    TProgramDirScope programDir{folder.path()};
    QString previousDataDir;
};

}  // namespace

TEST_F(CommPathsTest, MissingTableIsReportedAndLeavesEverythingEmpty)
{
    // Nothing has created the table yet. Searches then answer with -1 or an empty list, and saving
    // reports the missing table as its result.
    EXPECT_TRUE(ListCommPaths().isEmpty());
    EXPECT_EQ(ReadCommPath(10001).INDEXNR, -1);
    EXPECT_EQ(FindCommPathByKind(0, -1), -1);
    TKomPortParameter path;
    EXPECT_EQ(SaveCommPath(path), TCommPathSaveResult::NoTable);
    ASSERT_FALSE(messages.Messages().isEmpty());
    EXPECT_EQ(messages.Messages().first(), LangText(5081));
}

TEST_F(CommPathsTest, SaveNamesNumbersAndRefusals)
{
    ASSERT_TRUE(EnsureDeliveredCommPaths());
    EXPECT_EQ(ListedNumbers().first(), 10001) << "no separator before row 10001 without user rows";

    TKomPortParameter path = DeliveredCommPaths()[1];
    path.INDEXNR = -1;
    // A name of blanks only is replaced by XXX, and the path passed in shows it after saving.
    path.NAME = "  ";
    path.MDMACCEPT = "ATS0=2 and far too long";
    ASSERT_EQ(SaveCommPath(path), TCommPathSaveResult::Saved);
    EXPECT_EQ(path.NAME, "XXX");
    EXPECT_EQ(path.INDEXNR, 1);
    const TKomPortParameter stored = ReadCommPath(1);
    // The field holds 20 characters, and the longer text is cut there without a refusal.
    EXPECT_EQ(stored.MDMACCEPT, "ATS0=2 and far too l");
    EXPECT_EQ(stored.MDMVERBINDUNGERROR, path.MDMVERBINDUNGERROR);
    EXPECT_EQ(stored.PARITY, QChar('N'));

    EXPECT_EQ(SaveUserPath("Second", 0), 2);
    // A name differing only in case from another path's is refused.
    TKomPortParameter clash = ReadCommPath(2);
    clash.NAME = "xxx";
    messages.Clear();
    EXPECT_EQ(SaveCommPath(clash), TCommPathSaveResult::NameTaken);
    EXPECT_TRUE(messages.Messages().value(0).startsWith(LangText(5087)));
    // An edited predefined path must get a new name; under one it becomes the lowest free number.
    TKomPortParameter predefined = ReadCommPath(10005);
    predefined.BAUDRATE = 19200;
    // The name is still the delivered one, so nothing is written, and the stored row keeps its
    // 9600 baud.
    EXPECT_EQ(SaveCommPath(predefined), TCommPathSaveResult::PredefinedKeptName);
    EXPECT_EQ(ReadCommPath(10005).BAUDRATE, 9600);
    TTable table;
    ASSERT_TRUE(OpenCommPathTable(table));
    // Removing row 1 leaves a gap below row 2. The copy must take the free number 1 and not 3.
    ASSERT_TRUE(table.FindKey({1}));
    table.Delete();
    table.Close();
    predefined.NAME = "My copy";
    EXPECT_EQ(SaveCommPath(predefined), TCommPathSaveResult::Saved);
    EXPECT_EQ(predefined.INDEXNR, 1);
    EXPECT_EQ(ReadCommPath(1).BAUDRATE, 19200);
    EXPECT_EQ(ReadCommPath(10005).NAME, DeliveredCommPaths()[4].NAME) << "the predefined row stays";
}

TEST_F(CommPathsTest, CallAcceptFallsBackForRingingModems)
{
    ASSERT_TRUE(EnsureDeliveredCommPaths());
    TKomPortParameter path = DeliveredCommPaths()[1];
    path.INDEXNR = -1;
    path.NAME = "Ringing";
    // An empty accept command becomes ATS0=1 when the path has a ring text. Without a ring text,
    // as in the second save, it stays empty.
    path.MDMACCEPT.clear();
    ASSERT_EQ(SaveCommPath(path), TCommPathSaveResult::Saved);
    EXPECT_EQ(ReadCommPath(path.INDEXNR).MDMACCEPT, "ATS0=1");
    path.NAME = "Silent";
    // The first save filled in a number, so it is set back to -1 to create a second path and not
    // change the first.
    path.INDEXNR = -1;
    path.MDMRING.clear();
    ASSERT_EQ(SaveCommPath(path), TCommPathSaveResult::Saved);
    EXPECT_EQ(ReadCommPath(path.INDEXNR).MDMACCEPT.trimmed(), "");
}

TEST_F(CommPathsTest, FindByKindPrefersUserRows)
{
    ASSERT_TRUE(EnsureDeliveredCommPaths());
    // Both kinds, 1 and 3, are accepted by this call. Without user rows it finds 10002; once a
    // user path of kind 3 exists, that one is preferred. In the next calls -1 stands for no second
    // kind.
    EXPECT_EQ(FindCommPathByKind(1, 3), 10002);
    const int userKind3 = SaveUserPath("Hybrid of mine", 3);
    EXPECT_EQ(FindCommPathByKind(1, 3), userKind3);
    EXPECT_EQ(FindCommPathByKind(3, -1), userKind3);
    EXPECT_EQ(FindCommPathByKind(99, -1), 1) << "no row of the kind: the first row";
}

TEST_F(CommPathsTest, DeleteAsksForUserPathsAndRefusesPredefinedOnes)
{
    ASSERT_TRUE(EnsureDeliveredCommPaths());
    const int first = SaveUserPath("One", 0);
    const int second = SaveUserPath("Two", 0);
    int asked = 0;
    // The result is the path to select afterwards: the same number when the user says no, and the
    // following path, here the second, when the row was deleted.
    EXPECT_EQ(DeleteCommPath(first,
                             [&](const TQuestion& q) {
                                 ++asked;
                                 EXPECT_EQ(q.Text, LangText(5083));
                                 EXPECT_EQ(q.Caption, "Kommunikationsweg");
                                 EXPECT_EQ(q.Icon, TQuestionIcon::Warning);
                                 EXPECT_TRUE(q.NoByDefault);
                                 return false;
                             }),
              first);
    EXPECT_EQ(ReadCommPath(first).INDEXNR, first);
    EXPECT_EQ(DeleteCommPath(first, [&](const TQuestion&) { ++asked; return true; }), second);
    EXPECT_EQ(ReadCommPath(first).INDEXNR, -1);
    EXPECT_EQ(asked, 2);
    messages.Clear();
    // A predefined path is refused before the question, so the count stays at 2 even though this
    // answer would be yes.
    EXPECT_EQ(DeleteCommPath(10001, [&](const TQuestion&) { ++asked; return true; }), 10001);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(messages.Messages().value(0), LangText(5082));
    // A number that is not in the table comes back unchanged.
    EXPECT_EQ(DeleteCommPath(4711, [](const TQuestion&) { return true; }), 4711);
}

TEST_F(CommPathsTest, RefusalsShowAsErrorBoxes)
{
    TMessageIconCapture boxes;
    TKomPortParameter path;
    // The table does not exist yet, which gives the first of the four boxes. Each refusal below
    // adds one, in the order the texts are compared.
    EXPECT_EQ(SaveCommPath(path), TCommPathSaveResult::NoTable);
    ASSERT_TRUE(EnsureDeliveredCommPaths());
    SaveUserPath("One", 0);
    TKomPortParameter clash = ReadCommPath(10001);
    clash.NAME = "ONE";
    // As a new path the row is checked for its name only. With its number 10001 it would be an
    // edit of a predefined path.
    clash.INDEXNR = -1;
    EXPECT_EQ(SaveCommPath(clash), TCommPathSaveResult::NameTaken);
    TKomPortParameter predefined = ReadCommPath(10005);
    EXPECT_EQ(SaveCommPath(predefined), TCommPathSaveResult::PredefinedKeptName);
    EXPECT_EQ(DeleteCommPath(10001, [](const TQuestion&) { return true; }), 10001);
    const QStringList texts = boxes.Texts();
    ASSERT_EQ(texts.size(), 4);
    EXPECT_EQ(texts[0], LangText(5081));
    EXPECT_TRUE(texts[1].startsWith(LangText(5087)));
    EXPECT_TRUE(texts[2].startsWith(LangText(5084)));
    EXPECT_EQ(texts[3], LangText(5082));
    EXPECT_EQ(boxes.Icons(), QList<TMessageIcon>(4, TMessageIcon::Error));
}

namespace {
// Writes KMdmCfgUpd.DB with the given rows in the layout of the path table.
void WriteUpdateTable(const QList<TKomPortParameter>& rows)
{
    TTable source;
    ASSERT_TRUE(OpenCommPathTable(source));
    TTable update;
    update.DatabaseName = CommPathFolder();
    update.TableName = "KMdmCfgUpd";
    update.FieldDefs = std::vector<TFieldDef>();
    for (int i = 0; i < source.FieldCount(); ++i)
        update.FieldDefs.push_back(source.Fields(i).Def());
    // The number is the unique primary key, so the given rows need different numbers.
    update.IndexDefs = {{QString(), {"INDEXNR"}, ixPrimary | ixUnique}};
    source.Close();
    update.CreateTable(true);
    update.Open();
    for (const TKomPortParameter& row : rows) {
        update.Append();
        update.FieldByName("INDEXNR").SetAsInteger(row.INDEXNR);
        update.FieldByName("NAME").SetAsString(row.NAME);
        update.FieldByName("KOMTYP").SetAsInteger(row.KOMTYP);
        update.Post();
    }
}
}  // namespace

TEST_F(CommPathsTest, UpdateReplacesThePredefinedRowsAndKeepsUserRows)
{
    ASSERT_TRUE(EnsureDeliveredCommPaths());
    const int user = SaveUserPath("Mine", 0);
    TKomPortParameter a, b;
    a.INDEXNR = 10001;
    a.NAME = "New direct line";
    b.INDEXNR = 10100;
    b.NAME = "Second group";
    WriteUpdateTable({a, b});
    // The update removes every delivered row, also those it does not contain: 10002 and the
    // following are gone, and only 10001 and 10100 remain beside the user path.
    ApplyCommPathUpdate();
    // The update table is deleted once it was taken over, so it is not applied a second time.
    EXPECT_FALSE(QFile::exists(CommPathFolder() + "/KMdmCfgUpd.DB"));
    // One separator stands between the user rows and the predefined ones, and another between the
    // groups that begin at 10001 and 10100.
    EXPECT_EQ(ListedNumbers(), (QList<int>{user, PathSeparatorMark, 10001, PathSeparatorMark, 10100}));
    EXPECT_EQ(ReadCommPath(10001).NAME, "New direct line");
    EXPECT_EQ(ReadCommPath(user).NAME, "Mine");
}

TEST_F(CommPathsTest, FailedUpdateLosesNothing)
{
    ASSERT_TRUE(EnsureDeliveredCommPaths());
    // An update whose second row cannot be written into the path table (a path kind that is no
    // number) fails after the predefined rows were deleted; the transaction brings them back.
    TTable update;
    update.DatabaseName = CommPathFolder();
    update.TableName = "KMdmCfgUpd";
    // The kind is a text field here, while the path table holds a number. Row 10001 with "1" can
    // be converted, and row 10002 with "abc" cannot.
    update.FieldDefs = {{"INDEXNR", TFieldType::Integer, 0, false}, {"KOMTYP", TFieldType::String, 10, false}};
    update.IndexDefs = {{QString(), {"INDEXNR"}, ixPrimary | ixUnique}};
    update.CreateTable(true);
    update.Open();
    for (const auto& [number, kind] : {std::pair{10001, QString("1")}, std::pair{10002, QString("abc")}}) {
        update.Append();
        update.FieldByName("INDEXNR").SetAsInteger(number);
        update.FieldByName("KOMTYP").SetAsString(kind);
        update.Post();
    }
    update.Close();
    ApplyCommPathUpdate();
    EXPECT_TRUE(QFile::exists(CommPathFolder() + "/KMdmCfgUpd.DB")) << "kept for the next start";
    // Row 10001 had been replaced before the failure, so its delivered name shows the rollback.
    // Row 10015 is not in the update at all, so it can only be there because the deletion was
    // undone.
    EXPECT_EQ(ReadCommPath(10001).NAME, DeliveredCommPaths()[0].NAME);
    EXPECT_EQ(ReadCommPath(10015).INDEXNR, 10015);
}

// A configuration's path box: its own path, else 10101, else the first path, never an empty
// box; a separator line stands for the path below it.
TEST_F(CommPathsTest, ConfigurationPathBoxShowsAPathAndTakesThePathBelowASeparator)
{
    const QList<TCommPathListEntry> list = {
        {"User", 3}, {"----", PathSeparatorMark}, {"Serial", 10001}, {"Modem", 10002}};
    struct Case {
        int number, fallback, row;
    } const cases[] = {
        {10002, ConfigDefaultPath, 3}, {-1, ConfigDefaultPath, 0}, {0, 10001, 2}, {PathSeparatorMark, 10002, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(CommPathListRow(list, c.number, c.fallback), c.row) << c.number;
    EXPECT_EQ(CommPathListRow({}, 3, ConfigDefaultPath), -1);
    // The first row is a separator here, so the first path is in row 1.
    EXPECT_EQ(CommPathListRow({{"----", PathSeparatorMark}, {"Serial", 10001}}, -1, ConfigDefaultPath), 1);

    EXPECT_EQ(CommPathOfListRow(list, 0), 3);
    // Row 1 is the separator, and the path below it, 10001, is returned. A separator with nothing
    // below it gives -1, as does having no row selected.
    EXPECT_EQ(CommPathOfListRow(list, 1), 10001);
    EXPECT_EQ(CommPathOfListRow(list, -1), -1);
    EXPECT_EQ(CommPathOfListRow({{"----", PathSeparatorMark}}, 0), -1);
}
