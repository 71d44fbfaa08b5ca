/*
 * Exercises TTable and its bulk helpers TTableScan, TTableScanSlice and TTableAppender on real
 * SQLite files in a temporary directory made anew for each test. The usual path is to fill
 * FieldDefs and IndexDefs, call CreateTable, Open the table, write rows through Append or Edit,
 * field setters and Post, then walk them with First and Next and compare the result with a list
 * worked out by hand. Where concurrency or damage matters, a second TTable, a thread, a child
 * process or a bare sqlite3 connection works on the same file. A setter needs a preceding Append
 * or Edit, and definitions must be in place before CreateTable.
 */
#include "platform/table/Table.h"

#include "platform/table/TableImpl.h"
#include "platform/table/TableScanSlice.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <array>
#include <memory>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// Size is given a real value only for String columns in these tests; the other types pass 0 or
// leave it out.
TFieldDef F(const QString& name, TFieldType type, int size = 0, bool required = false)
{
    TFieldDef def;
    def.Name = name;
    def.Type = type;
    def.Size = size;
    def.Required = required;
    return def;
}

// The options are ix flags joined with bitwise or. The primary index goes by the empty name
// throughout, which is also the name that SetIndexName takes to return to key order.
TIndexDef Ix(const QString& name, const QStringList& fields, int options = 0)
{
    TIndexDef def;
    def.Name = name;
    def.Fields = fields;
    def.Options = options;
    return def;
}

// The test framework builds a new fixture object for each test, so dir is a fresh folder and table
// names can repeat between tests. Tables declared in a test body are destroyed before the fixture,
// hence before the folder is removed.
class TableTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    // Sets two properties and touches no file, so it has to come before Open, CreateTable or
    // Exists. It only reads dir, which lets worker threads call it for tables of their own.
    void Address(TTable& t, const QString& name = QStringLiteral("T1"))
    {
        t.DatabaseName = dir.path();
        t.TableName = name;
    }

    // NR integer key, NAME string(10) with a case-insensitive secondary index, VAL float.
    void CreateSimple(const QString& name = QStringLiteral("T1"))
    {
        // The creating object goes out of scope here and leaves just the file behind; callers open
        // it with their own TTable, shared or exclusive as they need.
        TTable t;
        Address(t, name);
        t.FieldDefs = {F("NR", TFieldType::Integer, 0, true), F("NAME", TFieldType::String, 10),
                       F("VAL", TFieldType::Float)};
        // The third index runs VAL from high to low. Since VAL is neither unique nor required, it
        // also holds ties and empty values, and the tests on sort order lean on both.
        t.IndexDefs = {Ix("", {"NR"}, ixPrimary | ixUnique), Ix("BYNAME", {"NAME"}, ixCaseInsensitive),
                       Ix("BYVALDESC", {"VAL"}, ixDescending)};
        t.CreateTable();
    }

    // Commits made to a table file so far: SQLite's file change counter (header bytes 24 to 27).
    static quint32 CommitCount(const QString& file)
    {
        // The file is read directly, without going through SQLite. A file that cannot be opened or
        // is too short gives 0, so two failed readings compare as "no commit in between".
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly) || !f.seek(24))
            return 0;
        // SQLite stores header numbers with the high byte first, so the bytes 00 00 01 02 mean 258
        // whatever the byte order of the machine.
        const QByteArray counter = f.read(4);
        return counter.size() == 4 ? qFromBigEndian<quint32>(counter.constData()) : 0;
    }

    // After a successful Post the new row is the current one. When Post throws, the table stays in
    // the Insert state and the caller has to correct the row or Cancel it.
    static void AddRow(TTable& t, int nr, const QString& name, double val)
    {
        t.Append();
        t.FieldByName("NR").SetAsInteger(nr);
        t.FieldByName("name").SetAsString(name);  // field names are case-insensitive
        t.FieldByName("VAL").SetAsFloat(val);
        t.Post();
    }

    // Collects the NR values in the order of the index in force, limited by any range and filter.
    // It moves the cursor, which ends on the last row with Eof set; on an empty table the loop
    // body does not run and the list is empty.
    static QList<int> Scan(TTable& t)
    {
        QList<int> result;
        for (t.First(); !t.Eof(); t.Next())
            result << t.FieldByName("NR").AsInteger();
        return result;
    }

    // Walks from Last to Bof, so for the same index, range and filter the result must be the exact
    // reverse of Scan, ties included.
    static QList<int> ScanBackward(TTable& t)
    {
        QList<int> result;
        for (t.Last(); !t.Bof(); t.Prior())
            result << t.FieldByName("NR").AsInteger();
        return result;
    }
};

// Writes one column of each type used here, reopens the file and compares definitions and values,
// so that nothing can be answered from memory alone.
TEST_F(TableTest, SchemaAndEveryFieldTypeSurviveReopen)
{
    TTable t;
    Address(t);
    // INDEX is a keyword in SQL, so a column of that name works only if the statements quote it.
    t.FieldDefs = {F("S", TFieldType::String, 5),    F("SI", TFieldType::Smallint), F("I", TFieldType::Integer),
                   F("W", TFieldType::Word),          F("FL", TFieldType::Float),    F("CU", TFieldType::Currency),
                   F("D", TFieldType::Date),          F("TI", TFieldType::Time),     F("DT", TFieldType::DateTime),
                   F("B", TFieldType::Boolean),       F("M", TFieldType::Memo),      F("BL", TFieldType::Blob),
                   F("ID", TFieldType::AutoInc),      F("INDEX", TFieldType::Integer, 0, true)};
    t.IndexDefs = {Ix("", {"INDEX"}, ixPrimary), Ix("BYS", {"S", "I"}, ixCaseInsensitive | ixDescending),
                   Ix("UNI", {"W"}, ixUnique)};
    t.CreateTable();
    // Keeps a copy, because the next lines clear the table's own list and Open fills it again from
    // the file.
    const std::vector<TFieldDef> fieldDefs = t.FieldDefs;

    t.FieldDefs.clear();
    t.IndexDefs.clear();
    t.Open();
    // This must be an ASSERT: the loop below indexes both vectors by the same counter and would
    // run past the end if the sizes differed.
    ASSERT_EQ(t.FieldDefs.size(), fieldDefs.size());
    for (size_t i = 0; i < fieldDefs.size(); ++i) {
        EXPECT_EQ(t.FieldDefs[i].Name, fieldDefs[i].Name);
        EXPECT_EQ(t.FieldDefs[i].Type, fieldDefs[i].Type);
        EXPECT_EQ(t.FieldDefs[i].Size, fieldDefs[i].Size);
        EXPECT_EQ(t.FieldDefs[i].Required, fieldDefs[i].Required);
    }
    ASSERT_EQ(t.IndexDefs.size(), 3u);
    EXPECT_EQ(t.IndexDefs[0].Fields, QStringList{"INDEX"});
    // The index was created with ixPrimary alone, yet it reads back with ixUnique set too, since a
    // primary key cannot repeat.
    EXPECT_TRUE(t.IndexDefs[0].Options & ixPrimary);
    EXPECT_TRUE(t.IndexDefs[0].Options & ixUnique);
    EXPECT_EQ(t.IndexDefs[1].Name, "BYS");
    EXPECT_EQ(t.IndexDefs[1].Fields, (QStringList{"S", "I"}));
    EXPECT_EQ(t.IndexDefs[1].Options, ixCaseInsensitive | ixDescending);
    EXPECT_EQ(t.IndexDefs[2].Options, ixUnique);
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_EQ(t.FieldCount(), 14);

    // The explicit length is needed because the first byte is zero; without it the array would be
    // taken as a C string and come out empty.
    QByteArray bytes("\x00\x01\xff", 3);
    for (int n = 1; n <= 2; ++n) {
        t.Append();
        t.FieldByName("INDEX").SetAsInteger(n);
        t.FieldByName("S").SetAsString("abcdefgh");  // cut to 5 characters
        t.FieldByName("SI").SetAsInteger(-32768);
        t.FieldByName("I").SetAsLargeInt(2147483647);
        // Subtracting n keeps the two rows apart in the unique index UNI: the first stores 65534,
        // the second 65533.
        t.FieldByName("W").SetAsInteger(65535 - n);
        t.FieldByName("FL").SetAsFloat(3.25);
        t.FieldByName("CU").SetAsFloat(12.34);
        // A date-time is a count of days with the time of day as the fraction: 45000.75 is 18:00
        // on day 45000. The Date column keeps 45000.0, and the Time column, given 45000.25, keeps
        // 0.25, which is 06:00.
        t.FieldByName("D").SetAsDateTime(45000.75);  // date part only
        t.FieldByName("TI").SetAsDateTime(45000.25); // time part only
        t.FieldByName("DT").SetAsDateTime(45000.5);
        t.FieldByName("B").SetAsBoolean(true);
        // A long text of a letter outside ASCII shows that a memo is neither cut like a String
        // column nor damaged by its encoding.
        t.FieldByName("M").SetAsString(QString(5000, QChar(0xe4)));
        t.FieldByName("BL").SetAsBytes(bytes);
        t.Post();
    }
    t.Close();

    t.Open();
    t.First();
    EXPECT_EQ(t.FieldByName("S").AsString(), "abcde");
    EXPECT_EQ(t.FieldByName("SI").AsInteger(), -32768);
    EXPECT_EQ(t.FieldByName("I").AsLargeInt(), 2147483647);
    EXPECT_EQ(t.FieldByName("W").AsInteger(), 65534);
    EXPECT_DOUBLE_EQ(t.FieldByName("FL").AsFloat(), 3.25);
    EXPECT_DOUBLE_EQ(t.FieldByName("CU").AsFloat(), 12.34);
    EXPECT_DOUBLE_EQ(t.FieldByName("D").AsDateTime(), 45000.0);
    EXPECT_DOUBLE_EQ(t.FieldByName("TI").AsDateTime(), 0.25);
    EXPECT_DOUBLE_EQ(t.FieldByName("DT").AsDateTime(), 45000.5);
    EXPECT_TRUE(t.FieldByName("B").AsBoolean());
    EXPECT_EQ(t.FieldByName("B").Value(), QVariant(true));
    EXPECT_EQ(t.FieldByName("M").AsString(), QString(5000, QChar(0xe4)));
    EXPECT_EQ(t.FieldByName("BL").AsBytes(), bytes);
    EXPECT_EQ(t.FieldByName("ID").AsInteger(), 1);
    t.Next();
    EXPECT_EQ(t.FieldByName("ID").AsInteger(), 2);

    // Automatic numbers are never given twice, even after the highest row is deleted.
    t.Delete();
    // Row 2 is gone and the highest number left is 1, so a numbering that took the highest plus
    // one would give 2 again. The expected 3 shows that the last number given is remembered.
    t.Append();
    t.FieldByName("INDEX").SetAsInteger(3);
    t.FieldByName("W").SetAsInteger(1);
    t.Post();
    EXPECT_EQ(t.FieldByName("ID").AsInteger(), 3);

    // Empty values read as the type's zero.
    EXPECT_TRUE(t.FieldByName("S").IsNull());
    // FL was not set in this row. The typed getters turn an empty field into 0.0 or an empty text,
    // so only IsNull or an invalid QVariant from Value tells it from a stored zero.
    EXPECT_TRUE(t.FieldByName("FL").IsNull());
    EXPECT_EQ(t.FieldByName("FL").AsFloat(), 0.0);
    EXPECT_EQ(t.FieldByName("S").AsString(), "");
    EXPECT_FALSE(t.FieldByName("FL").Value().isValid());
}

// Covers what setters accept, convert or refuse. The refused calls come first, and the same row is
// then filled and posted, so a setter that throws must leave the row editable.
TEST_F(TableTest, ValueConversionsAndRangeChecks)
{
    TTable t;
    Address(t);
    t.FieldDefs = {F("S", TFieldType::String, 20), F("SI", TFieldType::Smallint), F("W", TFieldType::Word),
                   F("FL", TFieldType::Float), F("B", TFieldType::Boolean)};
    t.CreateTable();
    t.Open();
    t.Append();
    // A Smallint ends at 32767 and a Word runs from 0 to 65535, so 40000 and -1 must be refused at
    // the setter instead of being wrapped or stored.
    EXPECT_THROW(t.FieldByName("SI").SetAsInteger(40000), ETableError);
    EXPECT_THROW(t.FieldByName("W").SetAsInteger(-1), ETableError);
    EXPECT_THROW(t.FieldByName("SI").SetAsString("abc"), ETableError);
    // Spaces around a number are ignored, and a comma counts as the decimal separator: "2,5" is
    // stored as 2.5 and reads back as text with a point.
    t.FieldByName("SI").SetAsString(" 17 ");
    t.FieldByName("FL").SetAsString("2,5");
    // This value is overwritten two lines below, so the later setter must win and leave the field
    // empty, not holding "1.5".
    t.FieldByName("S").SetAsFloat(1.5);
    t.FieldByName("B").SetAsString("True");
    t.FieldByName("S").SetAsString("");  // an empty string is an empty field
    t.Post();
    EXPECT_EQ(t.FieldByName("SI").AsInteger(), 17);
    EXPECT_EQ(t.FieldByName("SI").AsString(), "17");
    EXPECT_DOUBLE_EQ(t.FieldByName("FL").AsFloat(), 2.5);
    EXPECT_EQ(t.FieldByName("FL").AsString(), "2.5");
    EXPECT_TRUE(t.FieldByName("S").IsNull());
    EXPECT_EQ(t.FieldByName("B").AsString(), "True");
    // Post has ended the Insert state, and a setter outside Insert and Edit throws even for a
    // value that would fit.
    EXPECT_THROW(t.FieldByName("SI").SetAsInteger(1), ETableError);  // not editing
}

// Callers keep texts within their columns; one that still arrives too long is cut to the width,
// by every way of setting a field, and the log names the table, the field and both lengths.
TEST_F(TableTest, ATextCutToItsColumnWidthIsLogged)
{
    // The sink below holds this list by reference, so it must be removed before the list goes out
    // of scope.
    QStringList lines;
    SetTableLogSink([&lines](const QString& line) { lines << line; });
    TTable t;
    Address(t, QStringLiteral("MODEMS"));
    t.FieldDefs = {F("ANSWER", TFieldType::String, 10)};
    t.CreateTable();
    t.Open();
    // Pairs each setter with a name for the failure messages. The lambdas have different types,
    // and std::function lets them share one array.
    const struct {
        const char* name;
        std::function<void(TField&, const QString&)> set;
    } roads[] = {
        {"SetAsString", [](TField& f, const QString& text) { f.SetAsString(text); }},
        {"SetValue", [](TField& f, const QString& text) { f.SetValue(text); }},
    };
    for (const auto& road : roads)
        for (const QString& text : {QStringLiteral("CONNECT 12"), QStringLiteral("CONNECT 123")}) {
            // "CONNECT 12" has exactly 10 characters and must pass without a log line; "CONNECT
            // 123" has 11, so it is cut to the same stored text and logged once. Clearing here
            // keeps lines of an earlier round out of the comparison.
            lines.clear();
            t.Append();
            road.set(t.FieldByName("ANSWER"), text);
            t.Post();
            EXPECT_EQ(t.FieldByName("ANSWER").AsString(), "CONNECT 12") << road.name;
            if (text.size() <= 10)
                EXPECT_TRUE(lines.isEmpty()) << road.name;
            else
                EXPECT_EQ(lines, QStringList{"Table MODEMS: a text of 11 characters was cut to the 10 of field ANSWER"})
                    << road.name;
        }
    // The sink does not belong to the table and outlives it. Left installed, it would write to the
    // destroyed list as soon as a later test cut a text.
    SetTableLogSink(nullptr);
}

// CreateTable refuses an existing table unless its argument is true. The refusal must leave the
// old columns and row untouched, while a permitted replacement removes both.
TEST_F(TableTest, CreateReplacesOnlyWhenAsked)
{
    CreateSimple();
    TTable t;
    Address(t);
    t.Open();
    AddRow(t, 1, "a", 1);
    t.Close();
    t.FieldDefs = {F("OTHER", TFieldType::String, 5)};
    t.IndexDefs.clear();
    // Done by hand instead of with EXPECT_THROW because the kind of the error is checked as well.
    try {
        t.CreateTable();
        FAIL() << "existing table replaced";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Kind(), EDatabaseError::TKind::Other);
    }
    // Open replaces the definition typed in above by those of the file, so three fields here prove
    // that the old table survived.
    t.Open();
    EXPECT_EQ(t.FieldDefs.size(), 3u);
    EXPECT_EQ(t.RecordCount(), 1);
    t.Close();
    // The Open above overwrote both lists with the stored schema, so the new definition has to be
    // entered a second time.
    t.FieldDefs = {F("OTHER", TFieldType::String, 5)};
    t.IndexDefs.clear();
    t.CreateTable(true);
    t.Open();
    ASSERT_EQ(t.FieldDefs.size(), 1u);
    EXPECT_EQ(t.FieldDefs[0].Name, "OTHER");
    EXPECT_TRUE(t.IsEmpty());
    t.Close();
    t.DeleteTable();
    EXPECT_FALSE(t.Exists());
}

TEST_F(TableTest, NavigatesInIndexOrderAcrossBatches)
{
    CreateSimple();
    TTable t;
    Address(t);
    t.Open();
    EXPECT_TRUE(t.Eof());
    EXPECT_TRUE(t.Bof());
    // One transaction around the loop makes a single commit of 5000 rows instead of one commit per
    // row, which would be far slower.
    t.StartTransaction();
    const int n = 5000;  // several fetch batches
    for (int i = 0; i < n; ++i) {
        // 7919 and 5000 have no common factor, so each number from 0 to 4999 comes up exactly
        // once: i = 1 gives 2919, i = 2 gives 838.
        const int nr = (i * 7919) % n;  // appended out of order
        AddRow(t, nr, QStringLiteral("N%1").arg(nr % 100), nr % 10);
    }
    t.Commit();
    QList<int> expected;
    for (int i = 0; i < n; ++i)
        expected << i;
    EXPECT_EQ(Scan(t), expected);
    QList<int> reversed(expected.rbegin(), expected.rend());
    EXPECT_EQ(ScanBackward(t), reversed);
    EXPECT_EQ(t.RecordCount(), n);

    // Eof and Bof as the engine set them: First sets Bof, moving past the end sets Eof and
    // keeps the last row.
    t.First();
    EXPECT_TRUE(t.Bof());
    EXPECT_FALSE(t.Eof());
    t.Next();
    EXPECT_FALSE(t.Bof());
    t.Last();
    EXPECT_TRUE(t.Eof());
    // Already at the end, Next changes nothing: Eof stays set and row 4999 stays current.
    t.Next();
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(t.FieldByName("NR").AsInteger(), n - 1);
    // Because the cursor still stands on the last row at Eof, one step back leads to 4998, not to
    // 4999 again.
    t.Prior();
    EXPECT_FALSE(t.Eof());
    EXPECT_EQ(t.FieldByName("NR").AsInteger(), n - 2);

    // Back and forth over a batch border.
    t.First();
    // 40 steps forward and 30 back leave the cursor on row 10.
    for (int i = 0; i < 40; ++i)
        t.Next();
    for (int i = 0; i < 30; ++i)
        t.Prior();
    EXPECT_EQ(t.FieldByName("NR").AsInteger(), 10);
}

// Rows edited while the cursor walks over them: the walk goes on in the order as stored now,
// rows a change moves or takes out of the filter are found where they now belong, and the
// current row reads as it reads back from the file (a REAL column keeps no -0.0).
TEST_F(TableTest, RowsEditedWhileWalkingReadAsStored)
{
    // Both ends are included, and a negative step counts down: numbers(98, 0, -1) gives 98 to 0.
    // The step must not be 0.
    auto numbers = [](int from, int to, int step) {
        QList<int> result;
        for (int i = from; step > 0 ? i <= to : i >= to; i += step)
            result << i;
        return result;
    };
    // The forward list holds the rows met while each is edited in turn; the backward list holds
    // those met on the way back from where the first walk ended.
    struct TCase {
        QString index;  // VAL descending: the edit moves the row
        bool filter;    // NAME = "a": the edit takes the row out
        QList<int> forward, backward;
    };
    // In key order all 100 rows are met, and the way back starts before row 99. With the filter,
    // each edited row drops out, so nothing is left behind the cursor. By descending VAL, row 99
    // comes first and turns into -99, which is last, so the walk ends after one row and the way
    // back meets 0 to 98. With both, row 98 leaves the filter and 0, 2 and so on up to 96 remain.
    const TCase cases[] = {
        {"", false, numbers(0, 99, 1), numbers(98, 0, -1)},
        {"", true, numbers(0, 98, 2), {}},
        {"BYVALDESC", false, {99}, numbers(0, 98, 1)},
        {"BYVALDESC", true, {98}, numbers(0, 96, 2)},
    };
    int run = 0;
    for (const TCase& c : cases) {
        // Each case runs shared and exclusive, with and without a surrounding transaction. That
        // makes 16 runs, each on a table of its own, W0 to W15.
        for (const bool exclusive : {false, true}) {
            for (const bool transaction : {false, true}) {
                const QString name = QStringLiteral("W%1").arg(run++);
                SCOPED_TRACE(name.toStdString());
                CreateSimple(name);
                TTable t;
                Address(t, name);
                t.Exclusive = exclusive;
                t.Open();
                t.StartTransaction();
                // Row i has VAL i and is named "a" when i is even and "b" when it is odd, so the
                // filter starts with 50 rows.
                for (int i = 0; i < 100; ++i)
                    AddRow(t, i, i % 2 ? "b" : "a", i);
                t.Commit();
                t.SetIndexName(c.index);
                if (c.filter)
                    t.SetFilter({"NAME"}, {"a"});
                if (transaction)
                    t.StartTransaction();
                QList<int> forward;
                // Holds what the current row shows right after Post, by row number, for the
                // comparison with the file further down.
                QHash<int, std::pair<double, QString>> read;
                for (t.First(); !t.Eof(); t.Next()) {
                    const int nr = t.FieldByName("NR").AsInteger();
                    forward << nr;
                    t.Edit();
                    // For row 0 this sets -0.0, the value that a REAL column does not give back as
                    // it was written.
                    t.FieldByName("VAL").SetAsFloat(-t.FieldByName("VAL").AsFloat());
                    t.FieldByName("NAME").SetAsString(t.FieldByName("NAME").AsString() == "a" ? "b" : "a");
                    t.Post();
                    read[nr] = {t.FieldByName("VAL").Value().toDouble(), t.FieldByName("NAME").AsString()};
                }
                QList<int> backward;
                // Starts with Prior and not with Last, so the walk turns round at the place where
                // the forward loop left the cursor after its edits.
                for (t.Prior(); !t.Bof(); t.Prior())
                    backward << t.FieldByName("NR").AsInteger();
                if (transaction)
                    t.Commit();
                EXPECT_EQ(forward, c.forward);
                EXPECT_EQ(backward, c.backward);
                // Must come before the check below: while an exclusive table is open, no other
                // object can open the file.
                t.Close();

                TTable check;
                Address(check, name);
                check.Open();
                for (auto it = read.cbegin(); it != read.cend(); ++it) {
                    ASSERT_TRUE(check.FindKey({it.key()}));
                    const double stored = check.FieldByName("VAL").Value().toDouble();
                    EXPECT_EQ(stored, it.value().first) << it.key();
                    // -0.0 and 0.0 compare as equal, so the comparison above cannot tell them
                    // apart; only the sign bit can.
                    EXPECT_EQ(std::signbit(stored), std::signbit(it.value().first)) << it.key();
                    EXPECT_EQ(check.FieldByName("NAME").AsString(), it.value().second) << it.key();
                }
            }
        }
    }
}

// An exclusive table walks rows appended in key order straight by their row ids; whatever breaks
// that order (a lower key appended, a key edited, rows of unknown order at open) must bring the
// walk back to the index.
TEST_F(TableTest, ExclusiveWalkFollowsTheKeyWhateverOrderRowsWereAdded)
{
    const int n = 5000;  // several fetch batches
    auto numbers = [](int from, int to) {
        QList<int> result;
        for (int i = from; i <= to; ++i)
            result << i;
        return result;
    };
    // The change is applied after n rows were appended in rising key order; the expected list is
    // what a walk must then give.
    struct TCase {
        const char* name;
        std::function<void(TTable&)> change;
        QList<int> expected;
    };
    const TCase cases[] = {
        {"appended in order", [](TTable&) {}, numbers(0, n - 1)},
        {"lower key appended", [](TTable& t) { AddRow(t, -1, "x", 0); }, numbers(-1, n - 1)},
        {"key edited upward",
         [](TTable& t) {
             // An ASSERT inside a lambda leaves only the lambda, not the test. Key 3 becomes 5005,
             // so the walk has to jump from 2 to 4 and end with 5005.
             ASSERT_TRUE(t.FindKey({3}));
             t.Edit();
             t.FieldByName("NR").SetAsInteger(n + 5);
             t.Post();
         },
         numbers(0, 2) + numbers(4, n - 1) + QList<int>{n + 5}},
        {"emptied and refilled downward",
         [](TTable& t) {
             // The rows come back from 4999 down to 0, the reverse of key order, so a walk in the
             // order of storing would give them upside down.
             t.EmptyTable();
             t.StartTransaction();
             for (int i = n - 1; i >= 0; --i)
                 AddRow(t, i, "y", i);
             t.Commit();
         },
         numbers(0, n - 1)},
        {"reopened, then a lower key appended",
         [](TTable& t) {
             // Reopening drops whatever the object knew about the order of its rows, and the lower
             // key must still come out first.
             t.Close();
             t.Open();
             AddRow(t, -2, "z", 0);
         },
         numbers(-2, -2) + numbers(0, n - 1)},
    };
    int run = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("K%1").arg(run++);
        CreateSimple(name);
        TTable t;
        Address(t, name);
        t.Exclusive = true;
        t.Open();
        t.StartTransaction();
        for (int i = 0; i < n; ++i)
            AddRow(t, i, "a", i);
        t.Commit();
        c.change(t);
        EXPECT_EQ(Scan(t), c.expected);
        EXPECT_EQ(ScanBackward(t), QList<int>(c.expected.rbegin(), c.expected.rend()));
        const int middle = int(c.expected.size()) / 2;
        // Enters the walk in the middle through a key search, since First and Last alone would not
        // show a wrong order there. For the first case the middle is 2500, and 2500 to 4999 must
        // follow.
        t.FindNearest({c.expected[middle]});
        QList<int> rest;
        for (; !t.Eof(); t.Next())
            rest << t.FieldByName("NR").AsInteger();
        EXPECT_EQ(rest, c.expected.mid(middle));
    }
}

TEST_F(TableTest, SecondaryIndexesDescendingAndCaseInsensitive)
{
    CreateSimple();
    TTable t;
    Address(t);
    t.Open();
    AddRow(t, 1, "beta", 2.5);
    AddRow(t, 2, "Alpha", -1);
    AddRow(t, 3, "alpha", 7);
    // The empty NAME leads BYNAME. Its VAL of 0 is a real value, unlike the empty VAL of row 6,
    // and so sorts between 2.5 and -1 in BYVALDESC.
    AddRow(t, 4, "", 0);  // empty: first in ascending order, last in descending order
    AddRow(t, 5, "Gamma", 7);
    t.Append();
    t.FieldByName("NR").SetAsInteger(6);
    t.FieldByName("NAME").SetAsString("Delta");
    t.Post();  // VAL empty

    t.SetIndexName("BYNAME");
    EXPECT_EQ(t.IndexName(), "BYNAME");
    // "Alpha" and "alpha" are equal in this index and come out as 2, then 3. Walking back must
    // turn such ties round too, or steps forward and back would not cancel out.
    EXPECT_EQ(Scan(t), (QList<int>{4, 2, 3, 1, 6, 5}));
    EXPECT_EQ(ScanBackward(t), (QList<int>{5, 6, 1, 3, 2, 4}));
    // Among equal keys FindKey stops at the first in index order, so row 2 is found and Next
    // reaches row 3.
    EXPECT_TRUE(t.FindKey({"ALPHA"}));
    EXPECT_EQ(t.FieldByName("NR").AsInteger(), 2);
    t.Next();
    EXPECT_EQ(t.FieldByName("NR").AsInteger(), 3);

    // Changing the index keeps the current row.
    t.SetIndexName("BYVALDESC");
    EXPECT_EQ(t.FieldByName("NR").AsInteger(), 3);
    // Rows 3 and 5 tie at VAL 7, so the step from 3 leads to 5 before the lower values begin.
    t.Next();
    EXPECT_EQ(t.FieldByName("NR").AsInteger(), 5);
    EXPECT_EQ(Scan(t), (QList<int>{3, 5, 1, 4, 2, 6}));
    EXPECT_EQ(ScanBackward(t), (QList<int>{6, 2, 4, 1, 5, 3}));

    // No index was defined on these two fields together, and the order must hold all the same. It
    // is ascending, so the empty VAL of row 6 comes first, followed by -1, 0, 2.5 and the two
    // sevens in NR order.
    t.SetIndexFieldNames({"VAL", "NR"});
    EXPECT_EQ(Scan(t), (QList<int>{6, 2, 4, 1, 3, 5}));
    t.SetIndexName("");
    EXPECT_EQ(Scan(t), (QList<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_THROW(t.SetIndexName("NOSUCH"), ETableError);
}

TEST_F(TableTest, FindKeyNearestAndLocate)
{
    CreateSimple();
    TTable t;
    Address(t);
    t.Open();
    // Gives keys 10 to 40, names "Müller10" to "Müller40" and VAL 1 to 4.
    for (int nr : {10, 20, 30, 40})
        AddRow(t, nr, QStringLiteral("Müller%1").arg(nr), nr / 10);
    EXPECT_TRUE(t.FindKey({30}));
    EXPECT_EQ(t.FieldByName("NAME").AsString(), "Müller30");
    EXPECT_FALSE(t.FindKey({35}));
    EXPECT_EQ(t.FieldByName("NR").AsInteger(), 30);  // unchanged after a miss
    // Without an exact match FindNearest goes to the first row at or after the key, so 35 leads to
    // 40.
    t.FindNearest({35});
    EXPECT_EQ(t.FieldByName("NR").AsInteger(), 40);
    t.Next();
    EXPECT_TRUE(t.Eof());
    // No row lies at or after 99, so Eof is set while the last row stays current.
    t.FindNearest({99});
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(t.FieldByName("NR").AsInteger(), 40);

    // Locate looks in any field, whatever the order in use, and takes values for several fields at
    // once.
    EXPECT_TRUE(t.Locate({"VAL"}, {2.0}));
    EXPECT_EQ(t.FieldByName("NR").AsInteger(), 20);
    // Case counts by default. With loCaseInsensitive the umlaut has to match as well, which a
    // comparison that folds only ASCII letters would miss.
    EXPECT_FALSE(t.Locate({"NAME"}, {"MÜLLER10"}));
    EXPECT_TRUE(t.Locate({"NAME"}, {"MÜLLER10"}, loCaseInsensitive));
    EXPECT_EQ(t.FieldByName("NR").AsInteger(), 10);
    // With loPartialKey the text needs to match only at its start, while VAL must still equal 4.
    EXPECT_TRUE(t.Locate({"name", "VAL"}, {"Müller4", 4}, loPartialKey));
    EXPECT_EQ(t.FieldByName("NR").AsInteger(), 40);
    EXPECT_TRUE(t.Locate({"NAME"}, {"müller3"}, loPartialKey | loCaseInsensitive));
    EXPECT_EQ(t.FieldByName("NR").AsInteger(), 30);
    // After a Locate the walk goes on in key order from the row found, so 40 follows 30.
    t.Next();
    EXPECT_EQ(t.FieldByName("NR").AsInteger(), 40);
    EXPECT_THROW(t.Locate({"NOSUCH"}, {1}), ETableError);
}

// Works on 12 rows, A1 to C4, to show how ranges and filters act alone, act together and are taken
// off separately.
TEST_F(TableTest, RangesAndFilters)
{
    TTable t;
    Address(t);
    t.FieldDefs = {F("ST", TFieldType::String, 10), F("NR", TFieldType::Integer), F("V", TFieldType::Float)};
    t.IndexDefs = {Ix("", {"ST", "NR"}, ixPrimary)};
    t.CreateTable();
    t.Open();
    for (const char* st : {"A", "B", "C"}) {
        for (int nr = 1; nr <= 4; ++nr) {
            t.Append();
            t.FieldByName("ST").SetAsString(st);
            t.FieldByName("NR").SetAsInteger(nr);
            // V is 1 for odd numbers and 0 for even ones, so a filter on V = 1 takes half the
            // rows.
            t.FieldByName("V").SetAsFloat(nr % 2);
            t.Post();
        }
    }
    auto collect = [&] {
        QStringList keys;
        for (t.First(); !t.Eof(); t.Next())
            keys << t.FieldByName("ST").AsString() + t.FieldByName("NR").AsString();
        return keys;
    };
    // A bound may name fewer fields than the key. With ST alone, the range covers all rows with
    // that value.
    t.SetRange({"B"}, {"B"});
    EXPECT_EQ(collect(), (QStringList{"B1", "B2", "B3", "B4"}));
    EXPECT_EQ(t.RecordCount(), 4);
    // Bounds are compared as whole keys, not field by field, so A3 to B2 takes A4 although 4 is
    // greater than 2. Both ends belong to the range.
    t.SetRange({"A", 3}, {"B", 2});
    EXPECT_EQ(collect(), (QStringList{"A3", "A4", "B1", "B2"}));
    t.Last();
    EXPECT_EQ(t.FieldByName("NR").AsInteger(), 2);
    EXPECT_FALSE(t.FindKey({"C", 1}));  // outside the range
    // The filter acts inside the range still in force: of A3, A4, B1 and B2 only A3 and B1 have V
    // = 1.
    t.SetFilter({"V"}, {1});
    EXPECT_EQ(collect(), (QStringList{"A3", "B1"}));
    EXPECT_EQ(t.RecordCount(), 2);
    // Taking off the range leaves the filter in place, so the odd rows of all three groups appear.
    t.CancelRange();
    EXPECT_EQ(collect(), (QStringList{"A1", "A3", "B1", "B3", "C1", "C3"}));
    // A new filter replaces the old one instead of adding to it: all 4 rows of B count, not just
    // the 2 with V = 1.
    t.SetFilter({"st"}, {"b"}, loCaseInsensitive);
    EXPECT_EQ(t.RecordCount(), 4);
    t.CancelFilter();
    EXPECT_EQ(t.RecordCount(), 12);
}

TEST_F(TableTest, RangeOnDescendingIndexAndOrderChosenBeforeOpen)
{
    CreateSimple();
    {
        // The inner block closes the writing object, so the table below starts with its own index
        // choice and not from an open cursor.
        TTable t;
        Address(t);
        t.Open();
        for (int nr = 1; nr <= 6; ++nr)
            AddRow(t, nr, QStringLiteral("n%1").arg(nr), nr * 10);
    }
    TTable t;
    Address(t);
    // The index is chosen on a closed table and has to be applied by Open, which then stands on
    // row 6 with the highest VAL, 60.
    t.SetIndexName("byvaldesc");  // index names are case-insensitive
    t.Open();
    EXPECT_EQ(t.FieldByName("NR").AsInteger(), 6);
    t.SetRange({50}, {20});  // bounds in index order
    EXPECT_EQ(Scan(t), (QList<int>{5, 4, 3, 2}));
    EXPECT_EQ(ScanBackward(t), (QList<int>{2, 3, 4, 5}));
    // "Nearest" follows the index direction: going down from 50, the first value at or past 35 is
    // 30, which is row 3.
    t.FindNearest({35});
    EXPECT_EQ(t.FieldByName("NR").AsInteger(), 3);
    t.Close();
    // Choosing by field NAME also brings case-insensitive order, so the bounds "N2" and "n3" match
    // the stored "n2" and "n3".
    t.SetIndexFieldNames({"NAME"});
    t.Open();
    t.SetRange({"N2"}, {"n3"});
    EXPECT_EQ(Scan(t), (QList<int>{2, 3}));
}

TEST_F(TableTest, EditDeleteCancelAndPosition)
{
    CreateSimple();
    TTable t;
    Address(t);
    t.Open();
    for (int nr = 1; nr <= 5; ++nr)
        AddRow(t, nr, QStringLiteral("n%1").arg(nr), nr);
    EXPECT_EQ(t.FieldByName("NR").AsInteger(), 5);  // the posted row is current

    ASSERT_TRUE(t.FindKey({2}));
    t.Edit();
    EXPECT_EQ(t.State(), TTableState::Edit);
    // Changing the key of row 2 to 9 moves it behind row 5. The cursor goes with it, so Prior
    // leads to 5 and not to 1.
    t.FieldByName("NR").SetAsInteger(9);
    t.FieldByName("NAME").Clear();
    t.Post();
    EXPECT_EQ(t.FieldByName("NR").AsInteger(), 9);
    EXPECT_TRUE(t.FieldByName("NAME").IsNull());
    t.Prior();
    EXPECT_EQ(t.FieldByName("NR").AsInteger(), 5);  // the edited row moved to its new place

    t.Edit();
    t.FieldByName("NAME").SetAsString("changed");
    t.Cancel();
    EXPECT_EQ(t.FieldByName("NAME").AsString(), "n5");
    t.Append();
    // Cancelling an Append goes back to the row that was current before it.
    t.Cancel();
    EXPECT_EQ(t.FieldByName("NR").AsInteger(), 5);

    // Moving away stores a pending change.
    t.Edit();
    t.FieldByName("NAME").SetAsString("stored");
    // First posts the open edit before it moves; without that, the new name would be lost
    // silently.
    t.First();
    ASSERT_TRUE(t.FindKey({5}));
    EXPECT_EQ(t.FieldByName("NAME").AsString(), "stored");

    ASSERT_TRUE(t.FindKey({3}));
    // The rows are now 1, 3, 4, 5 and 9. Deleting 3 makes 4 current, and deleting 9, the last one,
    // leaves the cursor on 5 with Eof set.
    t.Delete();
    EXPECT_EQ(t.FieldByName("NR").AsInteger(), 4);  // the next row
    t.Last();
    t.Delete();  // deleting the last row leaves Eof set on the new last row
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(Scan(t), (QList<int>{1, 4, 5}));

    // The usual delete loop terminates.
    t.First();
    // There is no Next in the loop because Delete already brings up the following row; a Next as
    // well would skip every second row.
    while (!t.Eof())
        t.Delete();
    EXPECT_TRUE(t.IsEmpty());
    t.Edit();  // on an empty table Edit appends
    EXPECT_EQ(t.State(), TTableState::Insert);
    t.Cancel();
    AddRow(t, 1, "x", 1);
    t.EmptyTable();
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_EQ(t.RecordCount(), 0);
}

// A refused Post must leave nothing in the file but keep the typed values, so that the user can
// correct the key and post again.
TEST_F(TableTest, KeyViolationStoresNothingAndKeepsTheRowEditable)
{
    CreateSimple();
    TTable t;
    Address(t);
    t.Open();
    AddRow(t, 1, "a", 1);
    // The second round runs inside a transaction, which the failed Post must not end: the Commit
    // below throws when none is open.
    for (bool inTransaction : {false, true}) {
        if (inTransaction)
            t.StartTransaction();
        t.Append();
        t.FieldByName("NR").SetAsInteger(1);
        t.FieldByName("NAME").SetAsString("dup");
        try {
            t.Post();
            FAIL() << "duplicate key stored";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Kind(), EDatabaseError::TKind::KeyViolation);
        }
        EXPECT_EQ(t.State(), TTableState::Insert);
        EXPECT_EQ(t.FieldByName("NAME").AsString(), "dup");
        // Only the key is corrected, and the rest of the row is posted as it was typed. The rounds
        // store 2 and then 3.
        t.FieldByName("NR").SetAsInteger(inTransaction ? 3 : 2);
        t.Post();
        if (inTransaction)
            t.Commit();
    }
    EXPECT_EQ(Scan(t), (QList<int>{1, 2, 3}));
    t.Locate({"NAME"}, {"a"});
    EXPECT_EQ(t.FieldByName("NR").AsInteger(), 1);

    t.Append();  // a required field left empty
    t.FieldByName("NAME").SetAsString("no key");
    try {
        t.Post();
        FAIL() << "row without required value stored";
    } catch (const EDatabaseError& e) {
        // Callers try again when the kind is Locked, and a row without its key would fail in the
        // same way each time.
        EXPECT_NE(e.Kind(), EDatabaseError::TKind::Locked);
    }
    EXPECT_EQ(t.State(), TTableState::Insert);
    t.Cancel();
    EXPECT_EQ(t.RecordCount(), 3);
}

// A number drawn for a row that is then refused must be given back, or gaps would appear and the
// unposted row would show a number that it does not own.
TEST_F(TableTest, FailedPostTakesBackItsAutomaticNumber)
{
    TTable t;
    Address(t);
    t.FieldDefs = {F("ID", TFieldType::AutoInc), F("KEY", TFieldType::String, 10, true)};
    t.IndexDefs = {Ix("", {"KEY"}, ixPrimary)};
    t.CreateTable();
    t.Open();
    for (bool inTransaction : {false, true}) {
        if (inTransaction)
            t.StartTransaction();
        t.Append();
        t.FieldByName("KEY").SetAsString(inTransaction ? "b" : "a");
        t.Post();
        t.Append();
        t.FieldByName("KEY").SetAsString(inTransaction ? "b" : "a");
        EXPECT_THROW(t.Post(), EDatabaseError);
        // The field has to be empty again after the failure, because the row may be corrected and
        // posted later with a newly drawn number.
        EXPECT_TRUE(t.FieldByName("ID").IsNull());
        t.Cancel();
        if (inTransaction)
            t.Commit();
    }
    t.Append();
    t.FieldByName("KEY").SetAsString("c");
    t.Post();
    // Rows "a" and "b" took 1 and 2; the two refused posts in between used up nothing, so "c" gets
    // 3.
    EXPECT_EQ(t.FieldByName("ID").AsInteger(), 3);
    EXPECT_EQ(t.RecordCount(), 3);
}

// Column B holds the number in A as text, and both change in one Post. A reader that finds them
// different has seen half a change.
TEST_F(TableTest, ReaderNeverSeesAHalfWrittenRow)
{
    TTable t;
    Address(t);
    t.FieldDefs = {F("NR", TFieldType::Integer), F("A", TFieldType::Integer), F("B", TFieldType::String, 20)};
    t.IndexDefs = {Ix("", {"NR"}, ixPrimary)};
    t.CreateTable();
    t.Open();
    for (int nr = 0; nr < 20; ++nr) {
        t.Append();
        t.FieldByName("NR").SetAsInteger(nr);
        t.FieldByName("A").SetAsInteger(0);
        t.FieldByName("B").SetAsString("0");
        t.Post();
    }
    std::atomic<bool> done{false};
    std::atomic<int> torn{0}, reads{0};
    // The reader uses its own TTable, so the two threads meet in the file and not in one shared
    // cursor.
    std::thread reader([&] {
        TTable r;
        Address(r);
        while (!done) {
            try {
                // Open can fail while the writer commits, so it is repeated on each pass until the
                // table is active.
                if (!r.Active())
                    r.Open();
                for (r.First(); !r.Eof(); r.Next()) {
                    if (r.FieldByName("A").AsString() != r.FieldByName("B").AsString())
                        ++torn;
                }
                ++reads;
            } catch (const EDatabaseError& e) {
                // Being locked out for a moment is normal here; any other database error counts as
                // a failure just like a torn row.
                if (e.Kind() != EDatabaseError::TKind::Locked)
                    ++torn;
            }
        }
    });
    // Each round rewrites all 20 rows in one transaction, so the reader is up against 30 larger
    // commits.
    for (int round = 1; round <= 30; ++round) {
        t.StartTransaction();
        for (t.First(); !t.Eof(); t.Next()) {
            t.Edit();
            t.FieldByName("A").SetAsInteger(round);
            t.FieldByName("B").SetAsString(QString::number(round));
            t.Post();
        }
        t.Commit();
    }
    // Must be set before join, because the reader loops until it sees the flag.
    done = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    // Without one complete pass of the reader, the zero above would prove nothing.
    EXPECT_GT(reads.load(), 0);
}

TEST_F(TableTest, TransactionsCommitAndRollBack)
{
    CreateSimple();
    TTable t, other;
    Address(t);
    Address(other);
    t.Open();
    other.Open();
    t.StartTransaction();
    AddRow(t, 1, "a", 1);
    AddRow(t, 2, "b", 2);
    EXPECT_EQ(other.RecordCount(), 0);  // another connection never sees uncommitted rows
    // Rollback has to take back the file and the cursor of this object, which stood on a row that
    // no longer exists.
    t.Rollback();
    EXPECT_TRUE(t.IsEmpty());
    t.StartTransaction();
    AddRow(t, 3, "c", 3);
    t.Commit();
    EXPECT_EQ(other.RecordCount(), 1);
    // Commit has already closed the transaction, so a second one is misuse and not a database
    // failure.
    EXPECT_THROW(t.Commit(), ETableError);
}

TEST_F(TableTest, LockedBusyAndMissingAreDatabaseErrors)
{
    CreateSimple();
    // Turns the error kind into an int so that -1 can stand for "nothing was thrown". Other
    // exception types pass through and fail the test.
    auto kindOf = [](auto&& action) {
        try {
            action();
        } catch (const EDatabaseError& e) {
            return int(e.Kind());
        }
        return -1;
    };
    TTable missing;
    Address(missing, "NOSUCH");
    EXPECT_EQ(kindOf([&] { missing.Open(); }), int(EDatabaseError::TKind::Missing));
    // A failed Open must leave the object closed, so that the caller can try again.
    EXPECT_FALSE(missing.Active());

    {
        TTable holder, writer;
        Address(holder);
        Address(writer);
        holder.Open();
        writer.Open();
        // The posted row keeps the file locked for writing until Commit, so the other object's
        // Post gives up with Locked.
        holder.StartTransaction();
        AddRow(holder, 1, "a", 1);
        writer.Append();
        writer.FieldByName("NR").SetAsInteger(2);
        EXPECT_EQ(kindOf([&] { writer.Post(); }), int(EDatabaseError::TKind::Locked));
        // The refused row is still in the Insert state with its values, which is why Post can
        // simply be called again further down.
        EXPECT_EQ(writer.State(), TTableState::Insert);
        holder.Commit();
        writer.Post();  // the same row goes in once the lock is gone
        EXPECT_EQ(writer.RecordCount(), 2);
    }
    {
        TTable exclusive, other;
        Address(exclusive);
        // Exclusive is set before Open. From then on even opening the file elsewhere fails with
        // Locked, until Close.
        exclusive.Exclusive = true;
        exclusive.Open();
        AddRow(exclusive, 3, "c", 3);
        Address(other);
        EXPECT_EQ(kindOf([&] { other.Open(); }), int(EDatabaseError::TKind::Locked));
        EXPECT_FALSE(other.Active());
        exclusive.Close();
        other.Open();
        EXPECT_EQ(other.RecordCount(), 3);
    }
    {
        TTable reader;
        Address(reader);
        // The refusal comes at Append, before any value is typed in, and is misuse of the object
        // and not a database error.
        reader.ReadOnly = true;
        reader.Open();
        EXPECT_THROW(reader.Append(), ETableError);
    }
    {
        // A table deleted while another object has it open: its next write says so.
        TTable open, deleter;
        Address(open, "GONE");
        Address(deleter, "GONE");
        deleter.FieldDefs = {F("NR", TFieldType::Integer)};
        deleter.CreateTable();
        // Opened before the deletion, so the object still holds the old file when it posts.
        open.Open();
        deleter.DeleteTable();
        open.Append();
        open.Fields(0).SetAsInteger(1);
        EXPECT_EQ(kindOf([&] { open.Post(); }), int(EDatabaseError::TKind::Missing));
        open.Cancel();
    }
    // A file of plain letters under the table's name exists but is no database, so it must be
    // reported as Corrupt and not as Missing.
    QFile junk(dir.filePath("JUNK.DB"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    TTable damaged;
    Address(damaged, "JUNK");
    EXPECT_EQ(kindOf([&] { damaged.Open(); }), int(EDatabaseError::TKind::Corrupt));
}

TEST_F(TableTest, MisuseIsATableError)
{
    CreateSimple();
    TTable t;
    Address(t);
    EXPECT_THROW(t.First(), ETableError);
    t.Open();
    EXPECT_THROW(t.FieldByName("NOSUCH"), ETableError);
    // FindField answers an unknown name with null where FieldByName throws; both ignore case in
    // names.
    EXPECT_EQ(t.FindField("nosuch"), nullptr);
    // The table has three fields, numbered 0 to 2, so 3 is the first index out of range.
    EXPECT_THROW(t.Fields(3), ETableError);
    EXPECT_THROW(t.Post(), ETableError);
    EXPECT_THROW(t.Delete(), ETableError);  // empty
    // The primary key has one field, and a search value too many is refused, not ignored.
    EXPECT_THROW(t.FindKey({1, 2}), ETableError);
    EXPECT_THROW(t.CreateTable(true), ETableError);  // open
    t.Close();
    // The two names differ only in case, and since fields are found without regard to case, the
    // second could not be reached.
    t.FieldDefs = {F("A", TFieldType::String, 5), F("a", TFieldType::Integer)};
    EXPECT_THROW(t.CreateTable(true), ETableError);
}

TEST_F(TableTest, FindsFilesCaseInsensitively)
{
    CreateSimple("ms_datei");
    EXPECT_TRUE(QFile::exists(dir.filePath("ms_datei.DB")));
    // Renames the ending to lower case, so that neither the name nor the ending matches what the
    // table object asks for on a file system that minds case.
    ASSERT_TRUE(QFile::rename(dir.filePath("ms_datei.DB"), dir.filePath("ms_datei.db")));
    TTable t;
    Address(t, "MS_DATEI");
    EXPECT_TRUE(t.Exists());
    // When a file is found, the path keeps the spelling on disk; a path built from TableName would
    // point to nothing.
    EXPECT_EQ(t.FilePath(), dir.filePath("ms_datei.db"));
    t.Open();
    EXPECT_EQ(t.FieldCount(), 3);
    EXPECT_EQ(FindFileCaseInsensitive(dir.path(), "MS_DATEI.DB"), dir.filePath("ms_datei.db"));
    // No match gives an empty string, not a guess at a path.
    EXPECT_EQ(FindFileCaseInsensitive(dir.path(), "OTHER.DB"), QString());
    TTable fresh;
    Address(fresh, "NEW");
    // With no file to go by, the path is the name as given plus ".DB".
    EXPECT_EQ(fresh.FilePath(), dir.filePath("NEW.DB"));
}

TEST_F(TableTest, ValuesAreBoundLiterally)
{
    CreateSimple();
    TTable t;
    Address(t);
    t.Open();
    const QString hostile = "x'; DROP TABLE t; --";
    t.Append();
    t.FieldByName("NR").SetAsInteger(1);
    // NAME holds 10 characters, so the text is shortened beforehand. The part kept still contains
    // the quote, which would break a statement put together from text.
    t.FieldByName("NAME").SetAsString(hostile.left(10));
    t.Post();
    TTable memo;
    Address(memo, "M");
    // The double quote inside the field name would end a quoted SQL name unless it is escaped in
    // each statement that mentions it, Locate included.
    memo.FieldDefs = {F("TXT\"; --", TFieldType::Memo)};  // names are quoted too
    memo.CreateTable();
    memo.Open();
    memo.Append();
    memo.Fields(0).SetAsString(hostile);
    memo.Post();
    memo.Close();
    memo.Open();
    EXPECT_EQ(memo.Fields(0).AsString(), hostile);
    EXPECT_TRUE(memo.Locate({"TXT\"; --"}, {hostile}));
    t.Close();
    t.Open();
    EXPECT_EQ(t.FieldByName("NAME").AsString(), hostile.left(10));
    EXPECT_TRUE(t.Locate({"NAME"}, {hostile.left(10)}));
}

// Two writers share the file without any lock between them, and the retry on Locked alone has to
// bring in all 400 rows.
TEST_F(TableTest, TwoThreadsAppendWithoutLoss)
{
    CreateSimple();
    const int perThread = 200;
    std::atomic<int> failures{0};
    // Each thread has its own TTable. The offsets 0 and 10000 keep the keys apart, so a key
    // violation cannot occur and each failure is a real one.
    auto worker = [&](int offset) {
        TTable t;
        Address(t);
        for (int attempt = 0; !t.Active(); ++attempt) {
            try {
                t.Open();
            } catch (const EDatabaseError& e) {  // the other thread is committing
                // Only Locked is worth waiting for. With pauses of 5 ms the limit of about 1000
                // attempts is at least five seconds, after which the thread gives up instead of
                // hanging.
                if (e.Kind() != EDatabaseError::TKind::Locked || attempt > 1000) {
                    ADD_FAILURE() << "open: " << e.what();
                    ++failures;
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        for (int i = 0; i < perThread; ++i) {
            t.Append();
            t.FieldByName("NR").SetAsInteger(offset + i);
            t.FieldByName("NAME").SetAsString(QString::number(offset));
            // A Post refused with Locked keeps the row, so only Post is repeated, not Append and
            // the setters.
            for (int attempt = 0;; ++attempt) {
                try {
                    t.Post();
                    break;
                } catch (const EDatabaseError& e) {
                    if (e.Kind() != EDatabaseError::TKind::Locked || attempt > 50) {
                        ADD_FAILURE() << "post: " << e.what();
                        ++failures;
                        // Leaves the Insert state, so that the next Append does not try to post
                        // the failed row again.
                        t.Cancel();
                        break;
                    }
                }
            }
        }
    };
    std::thread a(worker, 0), b(worker, 10000);
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    TTable t;
    Address(t);
    t.Open();
    EXPECT_EQ(t.RecordCount(), 2 * perThread);
    // The range takes in the second thread's keys, 10000 to 10199, and none of the first's, so the
    // count shows that neither thread lost rows at the other's expense.
    t.SetRange({10000}, {20000});
    EXPECT_EQ(t.RecordCount(), perThread);
}

TEST_F(TableTest, CommittedChangesOfOtherConnectionsAreSeenOnTheNextMove)
{
    CreateSimple();
    TTable a, b;
    Address(a);
    Address(b);
    a.Open();
    for (int nr = 1; nr <= 6; ++nr)
        AddRow(a, nr, QStringLiteral("n%1").arg(nr), nr);
    b.Open();
    a.First();  // the first rows are now read ahead
    ASSERT_TRUE(b.FindKey({2}));
    b.Edit();
    b.FieldByName("NAME").SetAsString("by b");
    b.Post();
    ASSERT_TRUE(b.FindKey({3}));
    b.Delete();
    // The first rows were read ahead before b wrote. Row 2 must show the new name and row 3 must
    // be passed over, so a has to notice the commit and drop what it had read.
    a.Next();
    EXPECT_EQ(a.FieldByName("NAME").AsString(), "by b");
    a.Next();
    EXPECT_EQ(a.FieldByName("NR").AsInteger(), 4);

    // A writer outside this process (here a bare connection) is seen within a moment.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(a.FilePath()).constData(), &raw), SQLITE_OK);
    // This connection bypasses TTable altogether, so a can learn of the change only from the file.
    const QByteArray sql = QStringLiteral("UPDATE %1 SET \"NAME\" = 'outside' WHERE \"NR\" = 5")
                               .arg(TableInternal::kRowsTable)
                               .toUtf8();
    EXPECT_EQ(sqlite3_exec(raw, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
    a.Next();
    // Stepping back and forth makes a read row 5 again on each try; staying on the row would show
    // the old name for ever.
    EXPECT_TRUE(WaitUntil([&] {
        if (a.FieldByName("NAME").AsString() == "outside")
            return true;
        a.Prior();
        a.Next();
        return false;
    }));
    // The steps during the wait must have ended on the same row.
    EXPECT_EQ(a.FieldByName("NR").AsInteger(), 5);
}

TEST_F(TableTest, EditStartsFromTheStoredRowAndNeverTouchesAnotherRow)
{
    CreateSimple();
    TTable a, b;
    Address(a);
    Address(b);
    a.Open();
    for (int nr = 1; nr <= 5; ++nr)
        AddRow(a, nr, QStringLiteral("n%1").arg(nr), nr);
    b.Open();

    // A field changed by another connection after this one read the row survives its edit.
    ASSERT_TRUE(a.FindKey({2}));
    ASSERT_TRUE(b.FindKey({2}));
    b.Edit();
    b.FieldByName("VAL").SetAsFloat(22);
    b.Post();
    // Edit reads the row afresh, so VAL shows the 22 that b stored and the Post below does not
    // write the old 5th-hand value over it.
    a.Edit();
    EXPECT_DOUBLE_EQ(a.FieldByName("VAL").AsFloat(), 22);
    a.FieldByName("NAME").SetAsString("by a");
    a.Post();
    ASSERT_TRUE(b.FindKey({2}));
    EXPECT_DOUBLE_EQ(b.FieldByName("VAL").AsFloat(), 22);
    EXPECT_EQ(b.FieldByName("NAME").AsString(), "by a");

    // The last row is deleted elsewhere and a new row stored in its place: editing or deleting
    // the old row must not hit the new one.
    a.Last();
    ASSERT_TRUE(b.FindKey({5}));
    b.Delete();
    AddRow(b, 6, "new", 6);
    try {
        a.Edit();
        FAIL() << "a deleted row was edited";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Kind(), EDatabaseError::TKind::Other);
    }
    // The failed Edit must not leave the object in the Edit state, where a later move would try to
    // post.
    EXPECT_EQ(a.State(), TTableState::Browse);
    // Deleting a row that is already gone is no error, as the result is the same, but it must not
    // take row 6 in its place.
    a.Delete();
    ASSERT_TRUE(b.FindKey({6}));
    EXPECT_EQ(b.FieldByName("NAME").AsString(), "new");

    // Between Edit and Post as well.
    ASSERT_TRUE(a.FindKey({6}));
    a.Edit();
    a.FieldByName("NAME").SetAsString("lost");
    ASSERT_TRUE(b.FindKey({6}));
    b.Delete();
    AddRow(b, 7, "newer", 7);
    // The row vanished after Edit had succeeded, so Post has to check again; the row added in its
    // place must keep its own values.
    EXPECT_THROW(a.Post(), EDatabaseError);
    a.Cancel();
    ASSERT_TRUE(b.FindKey({7}));
    EXPECT_EQ(b.FieldByName("NAME").AsString(), "newer");
}

// Lets eight threads create the same table at once. Looking first whether the file exists would
// not be enough, as several could find it missing together.
TEST_F(TableTest, OnlyOneOfSeveralSimultaneousCreatorsMakesTheTable)
{
    const int threads = 8;
    std::atomic<int> ready{0}, created{0}, refused{0};
    std::vector<std::thread> creators;
    for (int i = 0; i < threads; ++i) {
        creators.emplace_back([&] {
            TTable t;
            Address(t);
            t.FieldDefs = {F("NR", TFieldType::Integer)};
            // Each thread reports in and spins until all eight have done so, which brings the
            // CreateTable calls as close together as possible.
            ++ready;
            while (ready < threads)
                std::this_thread::yield();
            try {
                t.CreateTable();
                ++created;
            } catch (const EDatabaseError& e) {
                // Only a refusal of kind Other is counted. Any other failure raises neither
                // counter, and the totals of 1 and 7 below would not be met.
                if (e.Kind() == EDatabaseError::TKind::Other)
                    ++refused;
            }
        });
    }
    for (std::thread& creator : creators)
        creator.join();
    EXPECT_EQ(created.load(), 1);
    EXPECT_EQ(refused.load(), threads - 1);
    // The losers must clear up after themselves as well, so no temporary file may be left in the
    // folder.
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.tmp*"}, QDir::Files).isEmpty());
}

TEST_F(TableTest, DateTimeTextIsNotShiftedByTheLocalTimeZone)
{
    // Changes the time zone of the whole process and puts it back in the destructor, also when the
    // test ends early. It is declared before the table and so outlives it.
    struct TZoneGuard {
        // Runs before the constructor body and so holds the earlier value. A null array means that
        // TZ was not set, which the destructor tells apart from set but empty.
        QByteArray old = qgetenv("TZ");
        TZoneGuard()
        {
            qputenv("TZ", "Europe/Berlin");
            // The C library takes over a changed TZ only after this call.
            tzset();
        }
        ~TZoneGuard()
        {
            if (old.isNull())
                qunsetenv("TZ");
            else
                qputenv("TZ", old);
            tzset();
        }
    } zone;
    TTable t;
    Address(t);
    t.FieldDefs = {F("DT", TFieldType::DateTime), F("D", TFieldType::Date)};
    t.CreateTable();
    t.Open();
    t.Append();
    // 02:30 on the day summer time starts does not exist on the local clock.
    EXPECT_NO_THROW(t.FieldByName("DT").SetAsString("2024-03-31 02:30:00"));
    // The day-first form is accepted too, and a Date column drops the time.
    t.FieldByName("D").SetAsString("31.03.2024 02:30");
    t.Post();
    // Day 0 is 30 December 1899, which makes this day 45382; 02:30 adds 2.5 / 24. A route through
    // local time would move the result by an hour.
    const double day = QDate(1899, 12, 30).daysTo(QDate(2024, 3, 31));
    EXPECT_DOUBLE_EQ(t.FieldByName("DT").AsDateTime(), day + 2.5 / 24);
    EXPECT_EQ(t.FieldByName("DT").AsString(), "2024-03-31 02:30:00");
    EXPECT_DOUBLE_EQ(t.FieldByName("D").AsDateTime(), day);
}

// Opens a table read-only while a journal of an unfinished write lies beside it. The old state
// must be restored first, although the table object itself may not write.
TEST_F(TableTest, ReadOnlyOpenAfterAnInterruptedWrite)
{
    CreateSimple();
    TTable t;
    Address(t);
    t.Open();
    t.StartTransaction();
    for (int nr = 1; nr <= 3000; ++nr)  // enough pages that the change spills into the file
        AddRow(t, nr, QString(10, QLatin1Char('x')), nr);
    t.Commit();
    t.Close();
    // The journal of a write that never ended, as a crash leaves it.
    const QString path = t.FilePath(), journal = path + "-journal";
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &raw), SQLITE_OK);
    // With a cache of one page SQLite cannot keep the changed pages in memory. It has to save the
    // originals to the journal and write to the file before any commit.
    const QByteArray sql = QStringLiteral("PRAGMA cache_size = 1; BEGIN; UPDATE %1 SET \"VAL\" = -1")
                               .arg(TableInternal::kRowsTable)
                               .toUtf8();
    EXPECT_EQ(sqlite3_exec(raw, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    // Must happen while the transaction is open, since the rollback that follows removes the
    // journal.
    ASSERT_TRUE(QFile::copy(journal, path + ".saved"));
    sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    // Works only because the journal is gone by now: QFile::rename does not overwrite. Put back
    // after the connection closed, it belongs to no live writer, and SQLite plays it back on the
    // next access.
    ASSERT_TRUE(QFile::rename(path + ".saved", journal));

    TTable reader;
    Address(reader);
    reader.ReadOnly = true;
    reader.Open();
    EXPECT_EQ(reader.RecordCount(), 3000);
    ASSERT_TRUE(reader.FindKey({50}));
    // Row 50 must show its committed value, not the -1 of the unfinished update.
    EXPECT_DOUBLE_EQ(reader.FieldByName("VAL").AsFloat(), 50);
    // The journal is removed once it has been played back, so its absence shows that the recovery
    // was completed.
    EXPECT_FALSE(QFile::exists(journal));
}

TEST_F(TableTest, PostOfAFieldChangedMeanwhileFailsAndKeepsTheEdit)
{
    CreateSimple();
    TTable a, b;
    Address(a);
    Address(b);
    a.Open();
    AddRow(a, 1, "one", 1);
    b.Open();
    ASSERT_TRUE(a.FindKey({1}));
    ASSERT_TRUE(b.FindKey({1}));
    // Both objects read 1 and set 2. If b's Post simply went through, the field would end at 2 and
    // one of the two increments would be lost.
    a.Edit();
    a.FieldByName("VAL").SetAsFloat(a.FieldByName("VAL").AsFloat() + 1);
    b.Edit();
    b.FieldByName("VAL").SetAsFloat(b.FieldByName("VAL").AsFloat() + 1);
    a.Post();
    try {
        b.Post();
        FAIL() << "a change of another user was overwritten";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Kind(), EDatabaseError::TKind::RecordChanged);
        EXPECT_TRUE(e.Message().startsWith("Record changed by another user"));
    }
    EXPECT_EQ(b.State(), TTableState::Edit);
    EXPECT_DOUBLE_EQ(b.FieldByName("VAL").AsFloat(), 2);  // the edit is kept
    // EditWithRetry starts an edit of its own, so the refused one is dropped first.
    b.Cancel();
    // The change is passed as a function because it has to be worked out again from the value now
    // stored: 2 becomes 3. A finished number would carry the old reading along.
    EditWithRetry(b, [](TTable& t) { t.FieldByName("VAL").SetAsFloat(t.FieldByName("VAL").AsFloat() + 1); });
    ASSERT_TRUE(a.FindKey({1}));
    EXPECT_DOUBLE_EQ(a.FieldByName("VAL").AsFloat(), 3);
}

// Another writer that holds the table longer than one statement waits does not make a counter
// lose its increment: the busy table is tried again until the writer is done.
TEST_F(TableTest, EditWithRetryWaitsOutAWriterThatHoldsTheTable)
{
    CreateSimple();
    {
        TTable t;
        Address(t);
        t.Open();
        AddRow(t, 1, "start", 0);
    }
    // Tells the main thread that the writer has its lock; without it the edit could run before
    // there is anything to wait for.
    std::atomic<bool> holding = false;
    std::thread writer([&] {
        TTable w;
        Address(w);
        w.Open();
        w.StartTransaction();
        AddRow(w, 2, "held", 0);
        // Set only after a row has been posted, since by then the transaction holds the table for
        // writing.
        holding = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(800));  // past one statement's wait
        w.Commit();
    });
    while (!holding)
        std::this_thread::yield();
    TTable t;
    Address(t);
    t.Open();
    ASSERT_TRUE(t.FindKey({1}));
    // The writer works on row 2, yet this edit of row 1 has to wait, because the lock covers the
    // whole table.
    EXPECT_NO_THROW(EditWithRetry(t, [](TTable& r) { r.FieldByName("VAL").SetAsFloat(r.FieldByName("VAL").AsFloat() + 1); }));
    writer.join();
    ASSERT_TRUE(t.FindKey({1}));
    EXPECT_DOUBLE_EQ(t.FieldByName("VAL").AsFloat(), 1);
}

// Two processes count one field up a thousand times each; a third change, to another field of
// the same row, is made while they run and must survive them.
TEST_F(TableTest, TwoProcessesIncrementingOneFieldLoseNothing)
{
    // Two thousand commits: in memory where there is a memory file system, to keep the test quick.
    QTemporaryDir memory(QStringLiteral("/dev/shm/vantor-table-XXXXXX"));
    // After the swap the fixture owns the folder in memory, and the first one is removed with the
    // local object. It must come before CreateSimple, which puts its file into dir.
    if (memory.isValid())
        dir.swap(memory);
    CreateSimple();
    {
        TTable t;
        Address(t);
        t.Open();
        AddRow(t, 1, "start", 0);
    }
    const int perProcess = 1000;
    // Runs in the child with a TTable of its own. The return value is the exit code: 0 for
    // success, 3 when the row is not found and 4 for an exception, which must not leave the
    // function.
    auto counter = [&] {
        try {
            TTable t;
            Address(t);
            t.Open();
            for (int i = 0; i < perProcess; ++i) {
                if (!t.FindKey({1}))
                    return 3;
                EditWithRetry(t, [](TTable& r) {
                    r.FieldByName("VAL").SetAsFloat(r.FieldByName("VAL").AsFloat() + 1);
                });
            }
            return 0;
        } catch (const std::exception& e) {
            fprintf(stderr, "counting process: %s\n", e.what());
            return 4;
        }
    };
    // No table is open here when the children start; this process opens its own afterwards.
    const int first = StartChildProcess(counter), second = StartChildProcess(counter);
    TTable t;
    Address(t);
    t.Open();
    QElapsedTimer wait;
    wait.start();
    // Waits until 100 increments are stored, so that the renaming falls among the 2000 and not
    // before them. The limit of 20 seconds keeps the loop from running for ever if the children
    // fail.
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(t.FindKey({1}));
    } while (t.FieldByName("VAL").AsFloat() < 100 && wait.elapsed() < 20000);
    EditWithRetry(t, [](TTable& r) { r.FieldByName("NAME").SetAsString("renamed"); });
    EXPECT_EQ(WaitChildProcess(first), 0);
    EXPECT_EQ(WaitChildProcess(second), 0);
    ASSERT_TRUE(t.FindKey({1}));
    // Each lost increment would leave the sum below 2000, and an edit that wrote back the whole
    // row could undo the new name.
    EXPECT_DOUBLE_EQ(t.FieldByName("VAL").AsFloat(), 2 * perProcess);
    EXPECT_EQ(t.FieldByName("NAME").AsString(), "renamed");
}

TEST_F(TableTest, TableBeingPostedToInALoopOpensAtOnceInAnotherProcess)
{
    CreateSimple();
    // A file serves as the signal because a variable set here would not reach the other process.
    const QString stop = dir.filePath("stop");
    const int writer = StartChildProcess([&] {
        try {
            TTable t;
            Address(t);
            t.Open();
            for (int nr = 0; !QFile::exists(stop); ++nr)
                AddRow(t, nr, "w", nr);
            return 0;
        } catch (const std::exception&) {
            return 3;
        }
    });
    const QString file = dir.filePath("T1.DB");
    // A new QFileInfo on each pass reads the size afresh; a single object could go on giving its
    // first answer.
    while (!QFileInfo(file).exists() || QFileInfo(file).size() < 8192)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Open waits through the short gaps between the writer's commits. Only a writer that made no
    // commit at all while Open waited (stopped by the system with its lock held) may make it give
    // up; such an open is tried again, as the database layer's opener does.
    int failures = 0, stalls = 0;
    for (int attempt = 0; attempt < 20; ++attempt) {
        for (;;) {
            // Taken before Open, so that a failure can be set against the commits made while Open
            // waited.
            const quint32 before = CommitCount(file);
            TTable t;
            Address(t);
            try {
                t.Open();
                t.Last();
            } catch (const EDatabaseError& e) {
                // The stall is counted last, and only if the error is Locked and no commit was
                // made. Five stalls are allowed over all 20 attempts together; with commits going
                // on, a Locked error is a failure at once.
                if (e.Kind() == EDatabaseError::TKind::Locked && CommitCount(file) == before && ++stalls <= 5)
                    continue;
                ++failures;
                // Records the failure without leaving the test, because the stop file below still
                // has to be written or the child would go on for ever.
                ADD_FAILURE() << e.what();
            }
            // Ends the inner loop after a success as well as after a counted failure; only a stall
            // goes round again.
            break;
        }
    }
    // Creating the file is enough; the temporary QFile closes it at once and nothing is written to
    // it.
    QFile(stop).open(QIODevice::WriteOnly);
    EXPECT_EQ(WaitChildProcess(writer), 0);
    EXPECT_EQ(failures, 0);
}

TEST_F(TableTest, TextInANumericIndexColumnIsDamagedData)
{
    CreateSimple();
    TTable t;
    Address(t);
    t.Open();
    AddRow(t, 1, "one", 1);
    AddRow(t, 2, "two", 2);
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(t.FilePath()).constData(), &raw), SQLITE_OK);
    // SQLite keeps text that is no number as text even in a numeric column, so this leaves a row
    // that TTable's own setters would have refused.
    const QByteArray sql = QStringLiteral("UPDATE %1 SET \"NR\" = 'x7', \"VAL\" = 'junk' WHERE \"NR\" = 2")
                               .arg(TableInternal::kRowsTable)
                               .toUtf8();
    EXPECT_EQ(sqlite3_exec(raw, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
    t.Close();
    t.Open();
    EXPECT_THROW(Scan(t), EDatabaseError);  // numbers sort before text: row 1, then the damaged row
    // Text sorts after numbers, so Last lands on the damaged row.
    t.Last();
    // Both the key column and an ordinary one must report damage; reading such a value as 0 would
    // hide it.
    for (const char* field : {"NR", "VAL"}) {
        try {
            t.FieldByName(field).AsInteger();
            FAIL() << field << " read without error";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Kind(), EDatabaseError::TKind::Corrupt) << field;
        }
    }
    EXPECT_THROW(t.FieldByName("VAL").AsFloat(), EDatabaseError);
    // As text the value can still be read, which allows a damaged row to be looked at.
    EXPECT_EQ(t.FieldByName("NR").AsString(), "x7");
    // Text the caller gives a numeric field is still the caller's fault.
    t.Append();
    EXPECT_THROW(t.FieldByName("NR").SetAsString("abc"), ETableError);
    t.Cancel();
    t.SetIndexName("BYNAME");
    ASSERT_TRUE(t.FindKey({"one"}));
    // NAME is a text column and "one" is a proper value there, so asking for a number is the
    // caller's mistake and not damage.
    EXPECT_THROW(t.FieldByName("NAME").AsInteger(), ETableError);
}

// Compares four ways of reading the same rows with a plain cursor walk: value by value, in bulk,
// in slices taken in turn and in slices picked in any order.
TEST_F(TableTest, ScanReadsWhatTheCursorWalksAndLeavesItInPlace)
{
    const int n = 12000;  // several runs of rows
    struct TCase {
        const char* name;
        bool exclusive;
        std::function<void(TTable&)> change;
        bool inSlices;  // readers on other threads can read it
    };
    const TCase cases[] = {
        {"exclusive, appended in key order", true, [](TTable&) {}, true},
        {"exclusive, a long stretch deleted and a value emptied", true,
         [](TTable& t) {
             t.FindKey({100});
             t.StartTransaction();
             // Each Delete brings up the next row, so keys 100 to 9099 go and 3000 rows remain,
             // with a gap that the readers have to cross.
             for (int i = 0; i < 9000; ++i)  // at least one whole run without rows
                 t.Delete();
             t.Commit();
             ASSERT_TRUE(t.FindKey({50}));
             t.Edit();
             // AsFloat gives 0.0 for an empty value, and the scans must give the same.
             t.FieldByName("VAL").Clear();
             t.Post();
         },
         true},
        {"exclusive, a lower key appended", true, [](TTable& t) { AddRow(t, -1, "x", 0.5); }, false},
        {"shared, by a descending index within a range", false,
         [](TTable& t) {
             t.SetIndexName("BYVALDESC");
             // The bounds follow the falling index and match stored values exactly, so rows 7000
             // down to 1500 remain, 5501 in all.
             t.SetRange({7000.25}, {1500.25});
         },
         false},
        {"shared, filtered", false, [](TTable& t) { t.SetFilter({"NAME"}, {"b"}); }, false},
        {"exclusive, emptied", true, [](TTable& t) { t.EmptyTable(); }, true},
    };
    int run = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("S%1").arg(run++);
        CreateSimple(name);
        TTable t;
        Address(t, name);
        t.Exclusive = c.exclusive;
        t.Open();
        t.StartTransaction();
        // Each third row is named "b". The added 0.25 can be held exactly in binary, so the lists
        // can be compared without a tolerance.
        for (int i = 0; i < n; ++i)
            AddRow(t, i, i % 3 ? "a" : "b", i + 0.25);
        t.Commit();
        c.change(t);
        QList<QPair<qint64, double>> walked;
        for (t.First(); !t.Eof(); t.Next())
            walked << qMakePair(t.FieldByName("NR").AsLargeInt(), t.FieldByName("VAL").AsFloat());
        // Puts the cursor on the second row, a place where a scan that used the table's own cursor
        // would hardly leave it.
        t.First();
        t.Next();
        const QVariant second = t.FieldByName("NR").Value();

        QList<QPair<qint64, double>> scanned;
        // The columns are numbered as listed here, so 0 is NR and 1 is VAL, whatever their order
        // in the table.
        TTableScan scan(t, {"nr", "VAL"});
        while (scan.Next())
            scanned << qMakePair(scan.Integer(0), scan.Float(1));
        EXPECT_FALSE(scan.Next());
        EXPECT_EQ(scanned, walked);
        EXPECT_EQ(t.FieldByName("NR").Value(), second);

        // In bulk, in pieces that end inside runs and across them.
        QList<QPair<qint64, double>> bulk;
        TTableScan bulkScan(t, {"nr", "VAL"});
        // The values lie row by row, two to a row: row r has NR at 2r and VAL at 2r + 1.
        // ReadFloats takes the limit in rows, not in values, and returns 0 at the end.
        double values[2 * 1000];
        while (const int read = bulkScan.ReadFloats(values, 1000))
            for (int r = 0; r < read; ++r)
                bulk << qMakePair(qint64(values[2 * r]), values[2 * r + 1]);
        EXPECT_EQ(bulk, walked);

        // In slices, run j from slice j mod 3.
        ASSERT_EQ(TTableScanSlice::Possible(t), c.inSlices);
        if (!c.inSlices)
            continue;
        constexpr int slices = 3;
        std::vector<std::unique_ptr<TTableScanSlice>> parts;
        for (int slice = 0; slice < slices; ++slice)
            parts.push_back(std::make_unique<TTableScanSlice>(t, QStringList{"nr", "VAL"}));
        QList<QPair<qint64, double>> sliced;
        // Sized for a run in which each row id is taken, the most that one call can deliver.
        std::vector<double> runValues(2 * TTableScanSlice::RunRowIds);
        int count = 0;
        // Runs 0, 3, 6 and so on go to the first slice, as they would with three threads. A run
        // without rows returns true with a count of 0; false means the end, so the loop gets
        // across the deleted stretch.
        for (int run = 0; parts[run % slices]->ReadRunAt(run, runValues.data(), count); ++run)
            for (int r = 0; r < count; ++r)
                sliced << qMakePair(qint64(runValues[2 * r]), runValues[2 * r + 1]);
        EXPECT_EQ(sliced, walked);

        // Any run through any slice, from the last back: the same rows; none past the end.
        TTableScanSlice any(t, QStringList{"nr", "VAL"});
        int runs = 0;
        while (any.ReadRunAt(runs, runValues.data(), count))
            ++runs;
        QList<QPair<qint64, double>> direct;
        // Goes from the last run to the first and puts each in front of the rows gathered so far,
        // so the result is in key order again.
        for (int run = runs - 1; run >= 0; --run) {
            ASSERT_TRUE(any.ReadRunAt(run, runValues.data(), count));
            QList<QPair<qint64, double>> rows;
            for (int r = 0; r < count; ++r)
                rows << qMakePair(qint64(runValues[2 * r]), runValues[2 * r + 1]);
            direct = rows + direct;
        }
        EXPECT_EQ(direct, walked);
        EXPECT_FALSE(any.ReadRunAt(-1, runValues.data(), count));
    }
}

TEST_F(TableTest, SlicesNeedAnExclusiveTableWithNothingUncommitted)
{
    CreateSimple();
    TTable t;
    Address(t);
    t.Exclusive = true;
    t.Open();
    AddRow(t, 1, "one", 1);
    EXPECT_TRUE(TTableScanSlice::Possible(t));
    // Slices deliver numbers only, so a text field is refused by the constructor and not at the
    // first read.
    EXPECT_THROW(TTableScanSlice(t, {"NR", "NAME"}), ETableError);
    t.StartTransaction();
    AddRow(t, 2, "two", 2);  // not in the file yet: another connection would miss it
    EXPECT_FALSE(TTableScanSlice::Possible(t));
    // The constructor applies the same condition as Possible, so a caller that does not ask first
    // gets an error instead of missing rows.
    EXPECT_THROW(TTableScanSlice(t, {"NR"}), ETableError);
    t.Commit();
    t.Close();
    t.Exclusive = false;
    t.Open();
    // Nothing is uncommitted here, so the shared mode alone rules the slices out.
    EXPECT_FALSE(TTableScanSlice::Possible(t));
}

TEST_F(TableTest, ScanRefusesTextFieldsAndReportsDamagedValues)
{
    CreateSimple();
    TTable t;
    Address(t);
    t.Open();
    EXPECT_THROW(TTableScan(t, {"NR", "NAME"}), ETableError);
    EXPECT_THROW(TTableScan(t, {"NONE"}), ETableError);
    AddRow(t, 1, "one", 1);
    AddRow(t, 2, "two", 2);
    t.Close();
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(t.FilePath()).constData(), &raw), SQLITE_OK);
    const QByteArray sql =
        QStringLiteral("UPDATE %1 SET \"VAL\" = 'junk' WHERE \"NR\" = 2").arg(TableInternal::kRowsTable).toUtf8();
    EXPECT_EQ(sqlite3_exec(raw, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
    for (const bool exclusive : {false, true}) {
        SCOPED_TRACE(exclusive ? "exclusive" : "shared");
        t.Exclusive = exclusive;
        t.Open();
        TTableScan scan(t, {"VAL"});
        ASSERT_TRUE(scan.Next());
        EXPECT_EQ(scan.Float(0), 1.0);
        // Moving to the damaged row succeeds; the error comes only when the value is read.
        ASSERT_TRUE(scan.Next());
        try {
            scan.Float(0);
            FAIL() << "damaged value read without error";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Kind(), EDatabaseError::TKind::Corrupt);
        }
        // In bulk the row before the damaged one comes first, the error with the next call.
        TTableScan bulk(t, {"VAL"});
        double values[4];
        EXPECT_EQ(bulk.ReadFloats(values, 4), 1);
        EXPECT_EQ(values[0], 1.0);
        EXPECT_THROW(bulk.ReadFloats(values, 4), EDatabaseError);
        // Needed before the next round, which sets Exclusive for the following Open.
        t.Close();
    }
}

// Compares RecordCount with the rows actually walked after each kind of change, so that a kept
// count that drifts from the table is noticed.
TEST_F(TableTest, ExclusiveCountFollowsEveryChange)
{
    CreateSimple();
    {
        TTable shared;
        Address(shared);
        shared.Open();
        AddRow(shared, 100, "before", 0);  // found at open: counted once, then kept up
    }
    TTable t;
    Address(t);
    t.Exclusive = true;
    t.Open();
    auto walked = [&t] {
        int rows = 0;
        for (t.First(); !t.Eof(); t.Next())
            ++rows;
        return rows;
    };
    // The steps run in order on one table, each building on the one before. The rows after them
    // number 1, 3, 3, 2, 2, 2, 0, 50 and 10.
    struct TStep {
        const char* name;
        std::function<void()> change;
    };
    const TStep steps[] = {
        {"opened", [] {}},
        {"appended", [&] { AddRow(t, 1, "a", 1); AddRow(t, 2, "b", 2); }},
        {"key violation", [&] { EXPECT_THROW(AddRow(t, 1, "dup", 0), EDatabaseError); t.Cancel(); }},
        {"deleted", [&] { ASSERT_TRUE(t.FindKey({2})); t.Delete(); }},
        {"appended and rolled back",
         [&] {
             t.StartTransaction();
             AddRow(t, 3, "c", 3);
             t.Rollback();
         }},
        {"emptied and rolled back",
         [&] {
             t.StartTransaction();
             t.EmptyTable();
             // The count has to be 0 inside the transaction and return to the old number with the
             // rollback.
             EXPECT_EQ(t.RecordCount(), 0);
             t.Rollback();
         }},
        {"emptied", [&] { t.EmptyTable(); }},
        {"refilled in a transaction",
         [&] {
             t.StartTransaction();
             for (int i = 0; i < 50; ++i)
                 AddRow(t, i, "r", i);
             t.Commit();
         }},
        {"range set", [&] { t.SetRange({10}, {19}); }},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        EXPECT_EQ(t.RecordCount(), walked());
    }
}

}  // namespace

// Which kind of failure a change raised: "table", "database", or empty when it went through.
static QString FailureOf(const std::function<void()>& change)
{
    // Exceptions of other types are not caught and reach the caller.
    try {
        change();
    } catch (const ETableError&) {
        return QStringLiteral("table");
    } catch (const EDatabaseError&) {
        return QStringLiteral("database");
    }
    return {};
}

// Gives the same rows to Append and Post and to TTableAppender, and expects the same content and,
// for each refused row, the same class of error.
TEST_F(TableTest, AppenderStoresWhatAppendAndPostStore)
{
    auto open = [this](TTable& t, const QString& name) {
        Address(t, name);
        t.FieldDefs = {F("DT", TFieldType::DateTime), F("VAL", TFieldType::Float), F("FL", TFieldType::Word),
                       F("NOTE", TFieldType::String, 5)};
        t.IndexDefs = {Ix("", {"DT"}, ixPrimary | ixUnique)};
        t.CreateTable();
        t.Exclusive = true;
        t.Open();
    };
    // Infinity appears both as a value and, negative, as a key. The other awkward rows have -0.0,
    // fractions in the Word column, 70000 and -1 outside its range, and the key 45292.5 a second
    // time.
    const double inf = std::numeric_limits<double>::infinity();
    // Rows as the cursor would post them, some out of key order, some refused.
    const std::vector<std::array<double, 3>> rows = {
        {45292.5, 1.25, 7},       {45292.25, -0.0, 0}, {45293, 3e10, 65535}, {45294, 2, 2.5},
        {45295, 2, -0.5},          {45296, inf, 1},     {45297, 1, 70000},   {45292.5, 9, 9},
        {-inf, 1, 1},              {45298, 1, -1},
    };
    TTable posted, bulk;
    open(posted, "POSTED");
    open(bulk, "BULK");
    {
        TTableAppender appender(bulk, {"DT", "VAL", "FL"});
        for (const auto& row : rows) {
            const QString postedError = FailureOf([&] {
                // Cancel clears the refused row before the next Append, and the rethrow passes the
                // original error on to FailureOf.
                try {
                    posted.Append();
                    posted.FieldByName("DT").SetAsFloat(row[0]);
                    posted.FieldByName("VAL").SetAsFloat(row[1]);
                    posted.FieldByName("FL").SetAsFloat(row[2]);
                    posted.Post();
                } catch (...) {
                    posted.Cancel();
                    throw;
                }
            });
            // The values are matched to the fields by their place in the constructor's list.
            const QString bulkError = FailureOf([&] { appender.Add(row.data()); });
            EXPECT_EQ(bulkError, postedError) << row[0] << " " << row[1] << " " << row[2];
        }
    }
    auto content = [](TTable& t) {
        QVariantList values;
        for (t.First(); !t.Eof(); t.Next()) {
            for (int f = 0; f < t.FieldCount(); ++f)
                values << t.Fields(f).Value();
        }
        return values;
    };
    const QVariantList expected = content(posted);
    // At least four rows of four fields must have been stored, or two empty tables would pass as
    // equal.
    EXPECT_GE(expected.size(), 4 * 4);
    EXPECT_EQ(content(bulk), expected);
    EXPECT_EQ(bulk.RecordCount(), posted.RecordCount());

    // A cursor that stood on a row reads rows added behind it when it moves.
    bulk.Last();
    {
        // The fields are listed in another order than in the table: 5 goes to VAL and 45400 to DT.
        // FL and NOTE are not listed and stay empty.
        TTableAppender appender(bulk, {"VAL", "DT"});
        const double later[] = {5, 45400};
        appender.Add(later);
    }
    // 45400 is the highest key, so the new row lies behind the one on which Last had set Eof, and
    // Next has to look again instead of trusting the flag.
    bulk.Next();
    ASSERT_FALSE(bulk.Eof());
    EXPECT_EQ(bulk.FieldByName("DT").AsFloat(), 45400);
    EXPECT_TRUE(bulk.FieldByName("FL").IsNull());

    EXPECT_THROW(TTableAppender(bulk, {"DT", "NOTE"}), ETableError);
    EXPECT_THROW(TTableAppender(bulk, {"NONE"}), ETableError);
}

TEST_F(TableTest, AppenderRefusesNumberedTablesAndMissingRequiredFields)
{
    CreateSimple();  // NR is required
    TTable t;
    Address(t);
    t.Open();
    // Without NR no row could ever be stored, so the constructor refuses the list before any Add.
    EXPECT_THROW(TTableAppender(t, {"VAL"}), ETableError);
    TTableAppender appender(t, {"NR", "VAL"});
    const double row[] = {1, 2};
    appender.Add(row);
    EXPECT_THROW(appender.Add(row), EDatabaseError);  // a key violation stores nothing
    EXPECT_EQ(t.RecordCount(), 1);

    TTable numbered;
    Address(numbered, "NUMBERED");
    numbered.FieldDefs = {F("ID", TFieldType::AutoInc), F("VAL", TFieldType::Float)};
    numbered.CreateTable();
    numbered.Open();
    // The appender does not take tables with an AutoInc field, even when that field is left out of
    // the list.
    EXPECT_THROW(TTableAppender(numbered, {"VAL"}), ETableError);
}

// The diagnostics see what is open: each open table a client, the folders they lie in as
// databases, and the live sessions; a failed open and a closed table leave nothing behind.
TEST_F(TableTest, TheEngineCountsOpenTablesTheirDatabasesAndSessions)
{
    QTemporaryDir other;
    CreateSimple("T1");
    CreateSimple("T2");
    // The counts belong to the whole process, so the checks below compare differences with this
    // starting point.
    const TTableEngineInfo before = TableEngineInfo();
    EXPECT_EQ(before.Drivers, 1);
    {
        TTable a, b, c, missing;
        Address(a, "T1");
        Address(b, "T2");
        Address(c, "T1");
        a.Open();
        b.Open();
        // a and c open the same table and still count as two clients, while all three tables lie
        // in one folder and make one database.
        c.Open();
        Address(missing, "NONE");
        EXPECT_THROW(missing.Open(), EDatabaseError);
        auto session = std::make_unique<TSession>(QStringLiteral("S1"));
        TTableEngineInfo open = TableEngineInfo();
        EXPECT_EQ(open.Clients - before.Clients, 3);
        EXPECT_EQ(open.Databases - before.Databases, 1);
        EXPECT_EQ(open.Sessions - before.Sessions, 1);

        // A table of another folder adds a database.
        TTable elsewhere;
        elsewhere.DatabaseName = other.path();
        elsewhere.TableName = "T3";
        elsewhere.FieldDefs = {F("NR", TFieldType::Integer)};
        elsewhere.CreateTable();
        elsewhere.Open();
        open = TableEngineInfo();
        EXPECT_EQ(open.Clients - before.Clients, 4);
        EXPECT_EQ(open.Databases - before.Databases, 2);
        c.Close();
        // Closing a closed table must not count down a second time; the difference has to be 3,
        // not 2.
        c.Close();
        EXPECT_EQ(TableEngineInfo().Clients - before.Clients, 3);
    }
    // The block has destroyed the tables still open and the session, so their destructors must
    // have taken them off the counts.
    const TTableEngineInfo after = TableEngineInfo();
    EXPECT_EQ(after.Clients, before.Clients);
    EXPECT_EQ(after.Databases, before.Databases);
    EXPECT_EQ(after.Sessions, before.Sessions);
}
