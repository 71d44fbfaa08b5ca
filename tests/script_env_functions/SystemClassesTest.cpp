// The system's script classes: statistics of the fixture sensor through TYearStatistic and
// TLongTermStatistic with their flags, and the errors of sensors that do not exist.

#include "tests/script_env_functions/FunctionScripts.h"

#include "script/env/ScriptCompletion.h"
#include "script/env/functions/SystemClasses.h"
#include "script/env/functions/YearTable.h"
#include "evaluation/statistics/StatisticTypes.h"
#include "evaluation/statistics/YearStatistic.h"
#include "core/base/ColumnFit.h"
#include "core/base/DateHelpers.h"
#include "platform/dbase/DbfFile.h"
#include "platform/table/Table.h"

#include <QImage>
#include <QTemporaryDir>

namespace {

TEST(ScriptStatisticFlagTest, StatusBitsBecomeTheScriptsFlag)
{
    const std::pair<std::uint16_t, int> cases[] = {{0, 0}, {0x8000, 2}, {0x4000, 1}, {0xC000, 3}, {0x0001, 0}};
    for (const auto& [status, flag] : cases) {
        EXPECT_EQ(ScriptStatisticFlag(status), flag) << status;
    }
}

TEST_F(FunctionScriptTest, YearStatisticAnswersDaysMonthsAndTheYear)
{
    RunTable({
        // An impossible date, a complete day, a day without data, the month with its extreme.
        {"var s: TYearStatistic; var f: Integer; var v: Float; var d: DateTime; begin "
         "s := TYearStatistic.Create('1', '1', 2024, False); "
         "v := s.GetMeanOfDay(2, 30, f); Print(FloatToStr(v) + ' ' + IntToStr(f) + ';'); "
         "v := s.GetSumOfDay(1, 11, f); Print(IntToStr(f) + ';'); "
         "v := s.GetMaxOfMonth(1, d, f); Print(FloatToStr(v) + ' ' + FormatDateTime('dd.mm. hh:nn', d) + "
         "';'); "
         "v := s.GetMeanOfMonth(3, f); Print(IntToStr(f)); s.Destroy; end",
         "0,00 1;3;23,00 10.01. 23:00;1"},
        // Without instantaneous values the stored extremes stand in; a year outside has no data.
        {"var s: TLongTermStatistic; var f: Integer; var d: DateTime; begin "
         "s := TLongTermStatistic.Create('1', '1', 2023, 2024, False); "
         "Print(FloatToStr(s.maximum) + ' ' + FloatToStr(s.GetLongTermInstMax(d)) + ' ' + "
         "FormatDateTime('dd.mm.yyyy hh:nn', d)); s.GetMeanOfYear(2022, f); Print(' ' + IntToStr(f)); "
         "s.Destroy; end",
         "23,00 23,00 10.01.2024 23:00 1"},
        {"var s: TLongTermStatistic; begin s := TLongTermStatistic.Create('1', '99', 2023, 2024); "
         "Print('on'); end",
         "|Runtime Error: Failed to create TLongTermStatistic. Unknown Sensor: 0000000001/0099 [line: 1, "
         "column: 58, pos: 58]"},
    });
}

// A call on a statistic already freed is an error the script's try/except catches.
TEST_F(FunctionScriptTest, ACallOnAFreedStatisticIsCaughtByTheScript)
{
    RunTable({
        {"var s: TYearStatistic; var f: Integer; begin s := TYearStatistic.Create('1', '1', 2024, False); "
         "s.Destroy; try s.GetMeanOfYear(f); Print('read'); except Print('caught'); end; Print(' on'); end",
         "caught on"},
    });
}

// A tidal statistic over sensors that do not exist is built without their values, unreported:
// its getters answer as for a year without data, and a sensor that exists still counts.
TEST_F(FunctionScriptTest, TidalStatisticOverAMissingSensorAnswersAsWithoutData)
{
    RunTable({
        {"var s: TTidalStatistic; var d: DateTime; begin s := TTidalStatistic.Create('1', '98', '99', 2024); "
         "Print(FloatToStr(s.GetValue('M', 'N', 'JAN', 'JAHR', d)) + ' ' + FloatToStr(d) + ' '); "
         "Print(FloatToStr(s.GetDurationValue('H', 'JAN', 45)) + ' '); "
         "Print(FloatToStr(s.GetExtremeValue('H', 'H', 'GESAMT', 1, d)) + ' ' + FloatToStr(d)); s.Destroy; end",
         "0,00 0,00 0,00 -10000000000,00 0,00"},
        {"var s: TTidalStatistic; var d: DateTime; begin s := TTidalStatistic.Create('1', '1', '99', 2024); "
         "Print(FloatToStr(s.GetExtremeValue('N', 'N', 'GESAMT', 1, d)) + ' ' + FormatDateTime('dd.mm. hh:nn', d)); "
         "Print(' ' + FloatToStr(s.GetDurationValue('N', 'JAN', 45)) + ' ' + "
         "FloatToStr(s.GetDurationValue('H', 'JAN', 45))); s.Destroy; end",
         "1,00 10.01. 01:00 23,00 0,00"},
    });
}

// The statistics hand their times out as dates, in fields and var parameters alike, so that
// printing shows a date and not a day count.
TEST_F(FunctionScriptTest, StatisticTimesPrintAsDates)
{
    EXPECT_EQ(Run("var s: TLongTermStatistic; var d: DateTime; begin "
                  "s := TLongTermStatistic.Create('1', '1', 2023, 2024, False); s.GetLongTermMax(d); "
                  "Print(d); Print(' '); Print(s.maximumtime); s.Destroy; end"),
              "10.01.2024 23:00:00 10.01.2024 23:00:00");
}

} // namespace

namespace {

TEST_F(FunctionScriptTest, SplineKeepsItsControlPointsAndInterpolatesBetweenThem)
{
    RunTable({
        // A repeated x changes nothing; points outside 1..Count read as 0, 0; outside the points the
        // value is 0.
        {"var s: TSpline; var x, y: Float; begin s := TSpline.Create; s.AddControlPoint(0, 0); "
         "s.AddControlPoint(1, 1); s.AddControlPoint(2, 0); s.AddControlPoint(1, 5); Print(s.Count); "
         "s.GetControlPoint(2, x, y); Print(' ' + FloatToStr(x) + '/' + FloatToStr(y)); "
         "x := 7; s.GetControlPoint(0, x, y); Print(' ' + FloatToStr(x) + '/' + FloatToStr(y)); "
         "Print(' ' + FloatToStr(s.GetValue(1)) + ' ' + FloatToStr(s.GetValue(3))); "
         "if s.GetValue(0.5) > 0.5 then Print(' True'); "
         "s.DeleteControlPoint(1); s.DeleteControlPoint(9); Print(' ' + IntToStr(s.Count)); s.Destroy; end",
         "3 1,00/1,00 0,00/0,00 1,00 0,00 True 2"},
    });
}

TEST_F(FunctionScriptTest, TableIsCreatedFilledLocatedAndReadBack)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("GAUGES.DB");
    const std::string out = Run(QString(
        "var t: TTable; begin t := TTable.Create; "
        "if not t.Open('%1') then Print('closed '); "
        "t.AddFieldDef('Name', 'String', 20, True); t.AddFieldDef('Level', 'Float', 0, False); "
        "t.AddFieldDef('Note', 'Memo', 30, False); t.AddIndexDef('', 'Name', 'primary;unique'); "
        "t.CreateTable('%1', 'PARADOX', 7); "
        "if t.Open('%1') then Print('open '); "
        "t.Append; t.SetFieldValueByName('Name', 'Rhine'); t.SetFieldValueByName('Level', 2.5); "
        "t.SetFieldValueByName('Note', 'high'); t.Post; "
        "t.Append; t.SetFieldValueByName('Name', 'Main'); t.SetFieldValueByName('Level', 1); t.Post; "
        "if t.Locate('Name', 'rhi', 'caseinsensitive;partialkey') then "
        "Print(t.GetFieldValueByName('Name') + ' ' + FloatToStr(t.GetFieldValueByName('Level')) + ' ' + "
        "t.GetFieldValueByName('Note')); "
        "if not t.Locate('Name', 'rhi', '') then Print(' exact'); "
        "t.First; Print(' ' + t.GetFieldValueByName('Name')); "
        "try t.SetFieldValueByName('Missing', 1); except Print(' refused'); end; "
        "t.Close; t.Destroy; end")
                                    .arg(file));
    EXPECT_EQ(out, "closed open Rhine 2,50 high exact Main refused");
}

// A destroyed table object opens nothing and lets its changes pass without an error; the steps
// to a neighbour still stop the run.
TEST_F(FunctionScriptTest, ADestroyedTableOpensNothingAndIgnoresItsChanges)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("GAUGES.DB");
    const std::string out = Run(QString(
        "var t: TTable; begin t := TTable.Create; t.Destroy; "
        "if not t.Open('%1') then Print('closed'); t.First; t.Last; t.Edit; t.Append; "
        "t.SetFieldValueByName('Name', 'Rhine'); t.Post; t.ClearFieldDefs; t.AddFieldDef('Name', 'String', 20, True); "
        "t.ClearIndexDefs; t.AddIndexDef('', 'Name', 'primary'); t.CreateTable('%1', 'PARADOX', 7); t.Close; "
        "Print(' passed'); t.Next; Print(' never'); end")
                                    .arg(file));
    EXPECT_EQ(out.substr(0, out.find('|')), "closed passed");
    EXPECT_NE(out.find("not created or is destroyed"), std::string::npos);
    EXPECT_FALSE(QFile::exists(file));
}

// Date fields take and give dates: written into a new row and into an edited one, found by
// Locate, and read back as dates.
TEST_F(FunctionScriptTest, TableDateFieldsKeepTheirDates)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("PERIODS.DB");
    const std::string out = Run(QString(
        "var t: TTable; begin t := TTable.Create; "
        "t.AddFieldDef('Name', 'String', 20, True); t.AddFieldDef('Start', 'DateTime', 0, False); "
        "t.AddIndexDef('', 'Name', 'primary'); "
        "t.CreateTable('%1', 'PARADOX', 7); t.Open('%1'); "
        "t.Append; t.SetFieldValueByName('Name', 'A'); "
        "t.SetFieldValueByName('Start', EncodeDate(2026, 12, 1) + 0.6875); "
        "t.Post; "
        "t.Append; t.SetFieldValueByName('Name', 'B'); t.Post; "
        "if t.Locate('Start', EncodeDate(2026, 12, 1) + 0.6875, '') then Print(t.GetFieldValueByName('Name')); "
        "if not t.Locate('Start', EncodeDate(2026, 12, 3), '') then Print(' none'); "
        "t.First; Print(' '); Print(t.GetFieldValueByName('Start')); "
        "t.Edit; t.SetFieldValueByName('Start', EncodeDate(2027, 1, 2)); t.Post; "
        "Print(' ' + FormatDateTime('dd.mm.yyyy hh:nn', t.GetFieldValueByName('Start'))); "
        "t.Close; t.Destroy; end")
                                    .arg(file));
    EXPECT_EQ(out, "A none 01.12.2026 16:30:00 02.01.2027 00:00");

    TTable table;
    table.DatabaseName = dir.path();
    table.TableName = "PERIODS";
    table.Open();
    ASSERT_TRUE(table.Locate({"Name"}, {QVariant("A")}, 0));
    EXPECT_DOUBLE_EQ(table.FieldByName("Start").AsDateTime(), EncodeDate(2027, 1, 2));
}

TEST_F(FunctionScriptTest, DBaseTableIsCreatedFilledEditedAndReadBack)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("gauges.DBF");
    const std::string out = Run(QString(
        "var t: TTable; begin t := TTable.Create; "
        "if not t.Open('%1') then Print('closed '); "
        "t.AddFieldDef('Name', 'String', 12, True); t.AddFieldDef('Level', 'Float', 0, False); "
        "t.AddFieldDef('Count', 'Integer', 0, False); t.AddFieldDef('Ok', 'Boolean', 0, False); "
        "t.AddFieldDef('Day', 'DateTime', 0, False); t.AddIndexDef('', 'Name', 'primary'); "
        "t.CreateTable('%2', 'dbase', 4); "
        "if t.Open('%1') then Print('open '); "
        "t.Append; t.SetFieldValueByName('Name', 'Rhine'); t.SetFieldValueByName('Level', 2.5); "
        "t.SetFieldValueByName('Count', 3); t.SetFieldValueByName('Ok', True); "
        "t.SetFieldValueByName('Day', 45413.75); t.Post; "
        "t.Append; t.SetFieldValueByName('Name', 'Main'); t.SetFieldValueByName('Level', 1); t.Post; "
        "t.First; t.Edit; t.SetFieldValueByName('Level', 4.25); t.Next; "
        "if t.Locate('name', 'rhi', 'CaseInsensitive;PartialKey') then "
        "Print(t.GetFieldValueByName('Name') + ' ' + FloatToStr(t.GetFieldValueByName('Level')) + ' ' + "
        "IntToStr(t.GetFieldValueByName('Count')) + ' ' + FloatToStr(t.GetFieldValueByName('Day'))); "
        "if t.GetFieldValueByName('Ok') then Print(' ok'); "
        "if not t.Locate('Name', 'rhi', '') then Print(' exact'); "
        "t.First; while not t.EOF do begin Print(' ' + t.GetFieldValueByName('Name')); t.Next; end; "
        "try t.SetFieldValueByName('Level', 1); except Print(' browsing'); end; "
        "try t.CreateTable('%2', 'DBASE', 4); except Print(' exists'); end; "
        "t.Close; t.ClearFieldDefs; t.AddFieldDef('MuchTooLongName', 'String', 5, False); "
        "try t.CreateTable('%3', 'DBASE', 4); except Print(' long'); end; t.Destroy; end")
                                    .arg(file, dir.filePath("gauges"), dir.filePath("other.dbf")));
    EXPECT_EQ(out, "closed open Rhine 4,25 3 45413,00 ok exact Rhine Main browsing exists long");

    // The file is a dBase III table other programs read.
    const TDbfFile table(file);
    ASSERT_EQ(table.RecordCount(), 2);
    EXPECT_EQ(table.Text(0, "LEVEL"), "4.250000");
    EXPECT_EQ(table.Text(0, "COUNT"), "3");
    EXPECT_EQ(table.Text(0, "DAY"), "20240501");
    EXPECT_EQ(table.Text(0, "OK"), "T");
    EXPECT_EQ(table.Text(1, "OK"), "");
    EXPECT_FALSE(QFile::exists(dir.filePath("other.dbf")));
}

// A text one character longer than its field is refused with an error the script catches and
// nothing of it is stored; a text of exactly the width is stored whole, in both kinds of table.
// Unhandled, the refusal ends the run and names the field.
TEST_F(FunctionScriptTest, ATextLongerThanItsTableFieldIsRefusedNotStoredCut)
{
    QTemporaryDir dir;
    for (const QString type : {"PARADOX", "DBASE"}) {
        const QString file = dir.filePath(type == "DBASE" ? "width.DBF" : "width.DB");
        const std::string out = Run(QString(
            "var t: TTable; begin t := TTable.Create; "
            "t.AddFieldDef('Name', 'String', 5, True); t.AddFieldDef('Note', 'String', 8, False); "
            "t.CreateTable('%1', '%2', 4); t.Open('%1'); "
            "t.Append; t.SetFieldValueByName('Name', 'A'); "
            "try t.SetFieldValueByName('Note', 'abcdefghi'); except Print('refused'); end; t.Post; "
            "t.Append; t.SetFieldValueByName('Name', 'B'); t.SetFieldValueByName('Note', 'abcdefgh'); t.Post; "
            "t.First; while not t.EOF do begin Print(' ' + t.GetFieldValueByName('Name') + '='); "
            "Print(t.GetFieldValueByName('Note')); t.Next; end; "
            "t.First; t.Edit; t.SetFieldValueByName('Note', 'abcdefghi'); Print('never'); end")
                                        .arg(file, type));
        const QString refusal = ColumnFitRefusal("Note", "abcdefghi", 8);
        EXPECT_EQ(QString::fromStdString(out).section('|', 0, 0), "refused A= B=abcdefgh") << type.toStdString();
        // dBase keeps its field names upper case.
        EXPECT_TRUE(QString::fromStdString(out).section('|', 1).contains(refusal, Qt::CaseInsensitive)) << out;
    }
}

TEST_F(FunctionScriptTest, CompletionListsTheMethodsOfTheClassesWithTheirSignatures)
{
    const TClassMethods methods = ScriptClassMethods();
    EXPECT_EQ(methods.Names("TSTRINGLIST", "AD"), QStringList({"Add", "AddStrings", "AddObject"}));
    EXPECT_EQ(methods.Names("TYEARSTATISTIC", "GETMEANOF"),
              QStringList({"GetMeanOfDay", "GetMeanOfMonth", "GetMeanOfYear"}));
    EXPECT_EQ(methods.Signature("TYEARSTATISTIC", "GetMeanOfDay"),
              "GetMeanOfDay( month Integer, day Integer, flag Integer):Float");
    EXPECT_EQ(methods.Signature("TSTRINGLIST", "Create"), "Create()");
    EXPECT_TRUE(methods.Names("TNOSUCHCLASS", "").isEmpty());
    EXPECT_EQ(methods.Signature("TNOSUCHCLASS", "Create"), "");
}

} // namespace

namespace {

TEST(YearTableTest, RowsLeaveHalfARowAfterEveryFiveDays)
{
    const int header = 50;
    const int body = 950;
    const auto row = [&](int day, bool up) { return YearTableRowY(0, 1000, header, body, day, up); };
    const int step = row(5, false) - row(4, false);
    EXPECT_NEAR(row(6, false) - row(5, false), step * 1.5, 1);
    EXPECT_NEAR(row(11, false) - row(10, false), step * 1.5, 1);
    // With y-up the rows run down from below the header at the top edge.
    EXPECT_EQ(row(1, true), 1000 - row(1, false));
    EXPECT_LT(row(31, false), 1000);
}

TEST_F(FunctionScriptTest, YearTableWritesTheDaysThatHaveValues)
{
    // A 1000 × 1000 page on 600 × 1000 pixels, y down: day 10 of January has values, day 11 none.
    Run("var s: TYearStatistic; begin SetGlobalVar('_YUP', False); "
        "BeginGraphic('PNG', 1000, 1000, 0, 0, 600, 1000); s := TYearStatistic.Create('1', '1', 2024); "
        "s.SetProperty('labelleft', True); s.DrawYearTable(50, 0, 950, 1000); "
        "SetGlobalVar('picture', EndGraphic); s.Destroy; end");
    const QImage image = QImage::fromData(ScriptTextBytes(context->GetVariable("PICTURE").ToString()), "PNG");
    ASSERT_FALSE(image.isNull());
    const auto inkIn = [&](int left, int top, int right, int bottom) {
        return InkIn(image, QRect(QPoint(left, top), QPoint(right, bottom)));
    };
    const int day10 = YearTableRowY(0, 1000, 50, 950, 10, false);
    const int day11 = YearTableRowY(0, 1000, 50, 950, 11, false);
    // The January column runs from x 50 to 129 (30..77 pixels); the day numbers stand before it.
    EXPECT_GT(inkIn(33, day10 + 2, 74, day10 + 14), 0);
    EXPECT_EQ(inkIn(33, day11 + 2, 74, day11 + 14), 0);
    EXPECT_GT(inkIn(0, day11 + 2, 28, day11 + 14), 0);
}

// Rows of the picture that hold ink inside box.
std::vector<int> InkRows(const QImage& image, const QRect& box)
{
    std::vector<int> rows;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        if (InkIn(image, QRect(box.left(), y, box.width(), 1)) > 0) {
            rows.push_back(y);
        }
    }
    return rows;
}

TEST_F(FunctionScriptTest, TheMarksOfAMonthsExtremesStandBesideTheirDay)
{
    // A 1000 × 1000 page on as many pixels, y down: day 10 of January is the month's only value,
    // so it is its maximum and its minimum and gets both marks.
    Run("var s: TYearStatistic; begin SetGlobalVar('_YUP', False); "
        "BeginGraphic('PNG', 1000, 1000, 0, 0, 1000, 1000); s := TYearStatistic.Create('1', '1', 2024); "
        "s.DrawYearTable(0, 0, 1000, 1000); SetGlobalVar('picture', EndGraphic); s.Destroy; end");
    const QImage image = QImage::fromData(ScriptTextBytes(context->GetVariable("PICTURE").ToString()), "PNG");
    ASSERT_FALSE(image.isNull());
    // January's column ends at x 83; the marks stand in its last fifth, right of the values.
    const std::vector<int> marks = InkRows(image, QRect(QPoint(68, 51), QPoint(81, 998)));
    ASSERT_FALSE(marks.empty());
    const int day10 = YearTableRowY(0, 1000, 50, 950, 10, false);
    const int day11 = YearTableRowY(0, 1000, 50, 950, 11, false);
    EXPECT_GE(marks.front(), day10);
    EXPECT_LT(marks.back(), day11);
    // The month names stand inside the header, below the frame's top edge.
    const std::vector<int> names = InkRows(image, QRect(QPoint(10, 2), QPoint(75, 48)));
    ASSERT_FALSE(names.empty());
    EXPECT_GT(names.front(), 10);
}

} // namespace

namespace {

class YearDiagramTest : public FunctionScriptTest {
protected:
    // 2023 with the day means 100 + day number; days 60 to 80 are incomplete.
    std::unique_ptr<TYearStatistic> RisingYear()
    {
        QString error;
        context->SelectSensor("1", "1", -1, error);
        auto year = std::make_unique<TYearStatistic>(*context->CurrentSensorData, 2023, 0, false);
        for (int day = 1; day <= year->DaysInYear; ++day) {
            year->DayMean[size_t(day)] = 100 + day;
            year->DayFlags[size_t(day)] = day >= 60 && day <= 80 ? sfIncomplete : 0;
        }
        return year;
    }

    // The diagram in (100, 100, 800, 800) of a 1000 × 1000 page, y down, on 400 × 400 pixels.
    QImage Draw(const TYearStatistic& year, const TYearDiagramStyle& style)
    {
        TScriptDrawing& drawing = context->Drawing;
        drawing.YUp = false;
        EXPECT_EQ(drawing.BeginPicture("PNG", 400, 400), "");
        range = DrawYearDiagram(drawing, year, area, style);
        const QImage image = *drawing.Picture();
        QString error;
        drawing.EndPicture(error);
        return image;
    }

    // The device pixel of a logical point of the page.
    static QPoint Pixel(int x, int y) { return QPoint(int(x * 0.4), int(y * 0.4)); }
    int DayX(int day) const { return area.x() + int(std::lround((day - 1) * 800.0 / 365)); }
    int ValueY(double v) const { return area.bottom() + 1 - int(std::lround((v - range->Min) / (range->Max - range->Min) * 800)); }
    static QRect Around(QPoint p, int margin) { return QRect(p - QPoint(margin, margin), p + QPoint(margin, margin)); }

    const QRect area{100, 100, 800, 800};
    std::optional<TYearDiagramRange> range;
};

TEST_F(YearDiagramTest, IncompleteDaysBreakTheCurveAndLeaveTheDurationCurve)
{
    const auto year = RisingYear();
    const QImage image = Draw(*year, {});
    ASSERT_TRUE(range);
    EXPECT_LE(range->Min, 101);
    EXPECT_GE(range->Max, 465);
    EXPECT_GT(InkIn(image, Around(Pixel(DayX(40), ValueY(140)), 2)), 0);
    EXPECT_EQ(InkIn(image, Around(Pixel(DayX(70), ValueY(170)), 2)), 0);
    // 344 drawn days: the duration curve ends at x + 344 / 365 of the width with the lowest value.
    const auto durationPoint = [&](int u, double v) { return Pixel(100 + int(std::lround(u * 800.0 / 365)), ValueY(v)); };
    EXPECT_GT(InkIn(image, Around(durationPoint(340, 105), 2)), 0);
    EXPECT_EQ(InkIn(image, Around(durationPoint(360, 101), 3)), 0);
    // December's short name hangs below the frame (its top half a text height below it), between
    // its first day and the year's end.
    const int december = DayX(335);
    EXPECT_GT(InkIn(image, Around(Pixel((december + 900) / 2, 965), 6)), 0);
    // The day count of February's first day stands in the text height above the frame.
    const QRect aboveFrame(Pixel(DayX(32) - 40, 0), Pixel(DayX(32) + 40, 99));
    const std::vector<int> count = InkRows(image, aboveFrame);
    ASSERT_FALSE(count.empty());
    EXPECT_GE(count.front(), Pixel(0, 60).y());
}

TEST_F(YearDiagramTest, VerticalGridMarksTheMonthBoundaries)
{
    const auto year = RisingYear();
    const QRect februaryBoundary(Pixel(DayX(32), 300) - QPoint(1, 0), Pixel(DayX(32), 600) + QPoint(1, 0));
    EXPECT_EQ(InkIn(Draw(*year, {}), februaryBoundary), 0);
    EXPECT_GT(InkIn(Draw(*year, {true, false, 1}), februaryBoundary), 20);
}

TEST_F(YearDiagramTest, LargeValuesWithASmallSpanStillEnd)
{
    // Near 1e10 a single's steps are 1024 apart, wider than the tick step of this range.
    const auto year = RisingYear();
    for (int day = 1; day <= year->DaysInYear; ++day) {
        year->DayMean[size_t(day)] = 1e10 + (day % 2) * 2048;
    }
    Draw(*year, {false, true, 1});
    ASSERT_TRUE(range);
    EXPECT_LE(range->Min, 1e10f);
}

TEST_F(FunctionScriptTest, YearDiagramLeavesItsRangeOnlyWhenItDraws)
{
    const QString script = "var s: TYearStatistic; begin s := TYearStatistic.Create('1', '1', 2024); %1"
                           "s.DrawYearDiagram(100, 100, 800, 800); s.Destroy; end";
    Run(script.arg(""));
    EXPECT_TRUE(context->GetVariable("_YMINAUTO").IsUnassigned());
    EXPECT_EQ(Run(script.arg("BeginGraphic('PNG', 1000, 1000, 0, 0, 100, 100); ")), "");
    // Day 10 of January has the mean 12; the days without data count as 0.
    EXPECT_LE(context->GetVariable("_YMINAUTO").ToFloat(), 0);
    EXPECT_GE(context->GetVariable("_YMAXAUTO").ToFloat(), 12);
}

} // namespace
