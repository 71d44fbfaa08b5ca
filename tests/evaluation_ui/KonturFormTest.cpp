/*
 * Tests the isolines window by finding its controls by object name, filling them in and pressing
 * its buttons, menu actions and keys. The usual path runs from test points or sensors through
 * CreateGrid, which works in the background, to a list of levels and then to drawn or exported
 * contours. Tests that need a grid therefore process events until GridReady before they go on.
 * Further groups save and reload named configurations in a workspace fixture and check the export
 * pages. The question sink and the language offset are shared by the whole program, so tests that
 * change them put the earlier value back.
 */
#include "core/base/LangTexts.h"
#include "core/base/Services.h"
#include "evaluation/ui/KonturForm.h"
#include "core/series/SensorDataStore.h"
#include "core/stations/StationRecords.h"
#include "platform/dbase/DbfFile.h"
#include "tests/core/WorkspaceFixture.h"
#include "tests/support/TestSensorStore.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TypedKeys.h"
#include "tests/support/WindowPlacement.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QAction>
#include <QTimeEdit>
#include <gtest/gtest.h>

namespace {

template <class T>
T* Child(QWidget* form, const char* name)
{
    // A missing control is reported by name here. The null pointer is still handed back, because a
    // fatal assertion cannot be used in a function that returns a value.
    T* child = form->findChild<T*>(QLatin1String(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

void SetText(QWidget* form, const char* name, const QString& text)
{
    // setText emits textChanged but not textEdited, so the window sees a change made by the
    // program, not by the user's typing. The test with real coordinates depends on this
    // difference.
    Child<QLineEdit>(form, name)->setText(text);
}

// Ctrl+D typed with the focus in the given control (the window's first control without one).
void PressCtrlD(QWidget* form, QWidget* focus = nullptr)
{
    form->show();
    // A control gets the keyboard focus only in the active window, so this has to come before
    // setFocus.
    QApplication::setActiveWindow(form);
    if (focus)
        focus->setFocus();
    TypeKey(form, Qt::Key_D, Qt::ControlModifier);
}

// Pixels that are neither grey shading nor white: drawn lines.
int ColouredPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The comparison adds 0 or 1. A grey of 200, 200, 200 adds nothing, a red of 255, 0, 0
            // adds one. Black and white have equal channels too, so a black line would not be
            // counted.
            count += c.red() != c.green() || c.green() != c.blue();
        }
    return count;
}

TEST(KonturForm, ValueTypeCyclesThroughAllKindsAndEnablesTheTimeOnlyForSingleValues)
{
    TKonturForm form(nullptr, {});
    auto* label = Child<QPushButton>(&form, "ValueTypeLabel");
    auto* time = Child<QTimeEdit>(&form, "TimePicker");
    EXPECT_EQ(form.ValueType(), 1);
    EXPECT_EQ(form.SourceType(), 0);
    EXPECT_EQ(label->text(), LangText(17));
    EXPECT_FALSE(time->isEnabled());
    // The window starts at type 1 with text 17; eight clicks lead to text 25, the ninth wraps
    // round to type 0, the single value, and the tenth is back at text 17. The time can be set at
    // type 0 and is locked again after that.
    for (int i = 0; i < 8; ++i)
        label->click();
    EXPECT_EQ(label->text(), LangText(25));
    label->click();
    EXPECT_EQ(form.ValueType(), 0);
    EXPECT_TRUE(time->isEnabled());
    label->click();
    EXPECT_EQ(label->text(), LangText(17));
    EXPECT_FALSE(form.Modified());
}

TEST(KonturForm, DateShowsAndReadsAFourDigitYear)
{
    // A two-digit year would be read as 19xx: "12/1/26" asked for 1926.
    TKonturForm form(nullptr, {});
    auto* date = Child<QDateEdit>(&form, "DatePicker");
    EXPECT_TRUE(date->displayFormat().contains(QStringLiteral("yyyy")));
    date->setDate(QDate(2026, 12, 1));
    EXPECT_TRUE(date->text().contains(QStringLiteral("2026")));
}

TEST(KonturForm, LevelRangeAndItsRules)
{
    TMessageCapture messages;
    TKonturForm form(nullptr, {});
    SetText(&form, "StartEdit", QStringLiteral("2"));
    SetText(&form, "EndEdit", QStringLiteral("4"));
    SetText(&form, "StepEdit", QStringLiteral("0.2"));
    form.AddLevels();
    // 2 to 4 in steps of 0.2 gives 2.0, 2.2 and so on up to 3.8, ten levels without the 4.
    // Whole-number ranges do include their end, as the test of the list's bound relies on. This
    // fits adding the step in single precision, where ten steps of 0.2 come out slightly above 4.
    ASSERT_EQ(form.Levels().Items().size(), 10u);
    EXPECT_EQ(form.Levels().Items().back().Text, QStringLiteral("3.8"));
    // An accepted range empties its fields. A refused one leaves them as typed, so the user can
    // correct the entry.
    EXPECT_TRUE(Child<QLineEdit>(&form, "StartEdit")->text().isEmpty());

    // A single value already listed skips the range typed with it.
    SetText(&form, "ValueEdit", QStringLiteral("2.0"));
    SetText(&form, "StartEdit", QStringLiteral("5"));
    SetText(&form, "EndEdit", QStringLiteral("6"));
    SetText(&form, "StepEdit", QStringLiteral("1"));
    form.AddLevels();
    EXPECT_EQ(form.Levels().Items().size(), 10u);

    // A step of 0 is refused.
    SetText(&form, "ValueEdit", QString());
    // The single value has to be cleared first, or it would skip the range again before its step
    // is looked at.
    SetText(&form, "StepEdit", QStringLiteral("0"));
    form.AddLevels();
    EXPECT_EQ(form.Levels().Items().size(), 10u);
    ASSERT_FALSE(messages.Messages().isEmpty());
    EXPECT_EQ(messages.Messages().back(), LangText(9791));

    // Text that is no number in the single value's field gets a message of its own, different from
    // the one for a bad step.
    SetText(&form, "ValueEdit", QStringLiteral("x"));
    form.AddLevels();
    EXPECT_EQ(messages.Messages().back(), QStringLiteral("Eingabe ist ungültig"));
}

// A range whose step no longer changes a single, or that gives more levels than a map can show,
// is refused with a message and adds nothing, instead of looping in the window for ever.
TEST(KonturForm, LevelRangeWhoseStepChangesNothingIsRefused)
{
    // Singles near 100000000 lie 8 apart, so adding 1 rounds back to the same number. Near 40000
    // they lie about 0.004 apart, and 0.001 is less than half of that. The third range does
    // advance, but it would give 100001 levels where the message allows 1000.
    const struct {
        const char* Start;
        const char* End;
        const char* Step;
        QString Message;
    } cases[] = {
        {"100000000", "100000001", "1", LangText(9797)},
        {"40000", "40001", "0.001", LangText(9797)},
        {"0", "100000", "1", LangText1(9798, "1000")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Start);
        TMessageCapture messages;
        TKonturForm form(nullptr, {});
        SetText(&form, "StartEdit", c.Start);
        SetText(&form, "EndEdit", c.End);
        SetText(&form, "StepEdit", c.Step);
        form.AddLevels();
        EXPECT_TRUE(form.Levels().Empty());
        ASSERT_EQ(messages.Messages().size(), 1);
        EXPECT_EQ(messages.Messages().back(), c.Message);
        // The refused entry stays in the window for correction.
        EXPECT_EQ(Child<QLineEdit>(&form, "StepEdit")->text(), c.Step);
    }
}

// Ranges fill the level list up to its bound, each "<<" quickly; a further one is refused with its
// own message and adds nothing.
TEST(KonturForm, LevelsAreAddedUpToTheListsBoundAndNoFurther)
{
    TMessageCapture messages;
    TKonturForm form(nullptr, {});
    // Both ends belong to the range, hence the minus one: from 0 it runs to MaxRangeLevels - 1 and
    // gives exactly MaxRangeLevels levels. Starting the next range at MaxRangeLevels leaves
    // neither a gap nor a duplicate.
    const auto addRange = [&](int from) {
        SetText(&form, "StartEdit", QString::number(from));
        SetText(&form, "EndEdit", QString::number(from + TContourLevels::MaxRangeLevels - 1));
        SetText(&form, "StepEdit", QStringLiteral("1"));
        form.AddLevels();
    };
    for (int from = 0; from < TContourLevels::MaxLevels; from += TContourLevels::MaxRangeLevels)
        addRange(from);
    EXPECT_TRUE(messages.Messages().isEmpty());
    ASSERT_EQ(int(form.Levels().Items().size()), TContourLevels::MaxLevels);
    EXPECT_EQ(Child<QListWidget>(&form, "LevelListBox")->count(), TContourLevels::MaxLevels);

    const QString full = LangText1(9799, QString::number(TContourLevels::MaxLevels));
    // Lies wholly below the listed levels, so the refusal can only come from the full list and not
    // from duplicates.
    addRange(-TContourLevels::MaxRangeLevels);
    ASSERT_EQ(messages.Messages().size(), 1);
    EXPECT_EQ(messages.Messages().back(), full);
    SetText(&form, "ValueEdit", QStringLiteral("-1"));
    form.AddLevels();
    EXPECT_EQ(messages.Messages().size(), 2);
    EXPECT_EQ(int(form.Levels().Items().size()), TContourLevels::MaxLevels);
    // The list is sorted, so any negative level that had slipped in would stand in front of 0.0.
    EXPECT_EQ(form.Levels().Items().front().Text, QStringLiteral("0.0"));
}

// Isolines opens over the window it was opened from and whole on the screen, also when that
// window sits at the screen's bottom edge.
TEST(KonturForm, IsolinesOpensOverItsWindowAndWholeOnTheScreen)
{
    // Opening goes through the shell's window registry, so the contour window must be registered
    // first. The empty registration at the end takes it out again for later tests.
    RegisterContourWindow({});
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // One owner sits in the middle of the screen. The other is 100 pixels high at the bottom left,
    // where a window simply centred on it could reach past the edge.
    for (const QRect& place : {QRect(area.center() - QPoint(250, 150), QSize(500, 300)),
                               QRect(area.left() + 2, area.bottom() - 100, 300, 100)}) {
        TActiveOwner owner(place);
        ASSERT_TRUE(OpenShellWindow(TShellWindow::Isolines, {}));
        // The opened form is a child of the owner window, which is how it is found. It is deleted
        // before the next pass so that the second owner gets a form of its own.
        auto* form = owner.Window().findChild<TKonturForm*>();
        ASSERT_TRUE(form);
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(PlacedOverOwner(*form, owner.Window()));
        delete form;
    }
    RegisterShellWindow(TShellWindow::Isolines, {});
}

TEST(KonturForm, LevelListSortsByValue)
{
    TKonturForm form(nullptr, {});
    // Entered out of order and with different numbers of digits: sorted as text, 100.0 would come
    // before 80.0, and sorted by value it comes after.
    for (const char* value : {"100", "180", "80", "-5", "9.5"}) {
        SetText(&form, "ValueEdit", QString::fromLatin1(value));
        form.AddLevels();
    }
    auto* list = Child<QListWidget>(&form, "LevelListBox");
    QStringList shown;
    for (int row = 0; row < list->count(); ++row)
        shown << list->item(row)->text();
    EXPECT_EQ(shown, (QStringList{"-5.0", "9.5", "80.0", "100.0", "180.0"}));
}

TEST(KonturForm, TestPointsGiveAGridInTheBackgroundThenContours)
{
    TKonturForm form(nullptr, {});
    auto* gridButton = Child<QPushButton>(&form, "GridButton");
    auto* konturButton = Child<QPushButton>(&form, "KonturButton");
    EXPECT_FALSE(gridButton->isEnabled());
    // Shows the test-point bar. Its points can take the place of sensors, which is why the grid
    // button becomes available without any station in the list.
    PressCtrlD(&form);
    Child<QScrollBar>(&form, "countScrollBar")->setValue(18);
    EXPECT_TRUE(gridButton->isEnabled());
    Child<QScrollBar>(&form, "ResScrollBar")->setValue(80);
    ASSERT_TRUE(form.CreateGrid());
    // The button is locked while the calculation runs. No events are processed between the start
    // and this check, so the end of the run cannot have reached the window yet.
    EXPECT_FALSE(gridButton->isEnabled());
    // The window learns of the finished grid through the event loop, so waiting without
    // processEvents would not see it become ready.
    ASSERT_TRUE(WaitUntil([&] {
        QCoreApplication::processEvents();
        return form.GridReady();
    }));
    EXPECT_TRUE(gridButton->isEnabled());
    // A grid alone is not enough to draw contours; the button stays locked until a level has been
    // added.
    EXPECT_FALSE(konturButton->isEnabled());
    EXPECT_EQ(form.Grid()->Size(), 80);
    // The middle of the 80 by 80 grid. The test points carry values from 2 to 4, and the level of
    // 3 added below is meant to cut through them.
    const float value = form.Grid()->Value(40, 40);
    EXPECT_TRUE(value >= 2 && value <= 4);
    // The grid is shaded in grey, so coloured pixels can only come from contour lines, and the
    // count rises above 0 once they are drawn.
    EXPECT_EQ(ColouredPixels(form.Picture()), 0);

    SetText(&form, "ValueEdit", QStringLiteral("3"));
    form.AddLevels();
    EXPECT_TRUE(konturButton->isEnabled());
    konturButton->click();
    EXPECT_GT(ColouredPixels(form.Picture()), 0);

    // Ctrl+D twice hides the test points again.
    PressCtrlD(&form);
    EXPECT_FALSE(form.TestPointBarShown());
}

// The test-point key is the window's: it works with the focus in an edit, a list, a combo box or
// on a button alike.
TEST(KonturForm, CtrlDTogglesTheTestPointsWhicheverControlHasTheFocus)
{
    TKonturForm form(nullptr, {});
    for (const char* name : {"ValueEdit", "DatePicker", "SensorListBox", "MethodListBox", "AddLevelButton"}) {
        auto* control = Child<QWidget>(&form, name);
        // The key toggles, and the window is the same throughout, so each control is compared with
        // the state just before its own key press instead of with a fixed one.
        const bool before = form.TestPointBarShown();
        PressCtrlD(&form, control);
        const QWidget* focus = QApplication::focusWidget();
        // A compound control such as a date edit may pass the focus to a part inside it, so a
        // child with the focus counts as well.
        EXPECT_TRUE(focus == control || control->isAncestorOf(focus)) << name << " has the focus";
        EXPECT_NE(form.TestPointBarShown(), before) << name;
    }
}

TEST(KonturForm, NoSensorValueLeavesTheGridNotReady)
{
    TMessageCapture messages;
    TKonturForm form(nullptr, {});
    EXPECT_FALSE(form.CreateGrid());
    EXPECT_FALSE(form.GridReady());
    EXPECT_EQ(messages.Messages(), QStringList{LangText(9790)});
}

} // namespace

namespace {

class KonturFormConfig : public ::testing::Test {
protected:
    TWorkspaceFixture ws;
    int questions = 0;
    bool answer = false;
    // Replaces the program's yes/no question for the life of the fixture. It counts the questions
    // and replies with the answer member, which a test may change at any time before the question
    // comes. The initialiser also keeps the earlier sink, which the destructor puts back.
    TQuestionSink previous = SetQuestionSink([this](const QString&) {
        ++questions;
        return answer;
    });
    ~KonturFormConfig() override { SetQuestionSink(previous); }

    void StoreMonthConfig(const QString& name)
    {
        TContourConfig c;
        c.Name = name;
        c.ValueType = 2;
        // The added 0.5 is noon. Value type 2 is not a single value, so the time has no meaning
        // for it: after loading, the window shows 0:00 and saves the plain date.
        c.DateTime = EncodeDate(2024, 5, 17) + 0.5;
        c.GridSize = 70;
        c.Before = 1;
        c.After = 2;
        c.Sensors = {QStringLiteral("0000000001/0010")};
        c.Levels = {{2.5f, true, 0xFF}, {10, false, 0}};
        ASSERT_EQ(SaveContourConfig(ws.WorkspaceFolder(), TWorkspaceFixture::Workspace, c),
                  TContourConfigResult::Done);
    }
};

TEST_F(KonturFormConfig, LoadFillsTheWindowAndClosingAsksOnlyAfterAChange)
{
    StoreMonthConfig(QStringLiteral("May"));
    auto* form = new TKonturForm(nullptr, {});
    // Stored as "May" and found as "MAY": the search ignores case, and the title shows the name as
    // it was asked for.
    ASSERT_TRUE(form->LoadNamedConfiguration(QStringLiteral("MAY")));
    EXPECT_EQ(form->windowTitle(), LangText(87) + QStringLiteral(" - MAY"));
    EXPECT_EQ(form->ValueType(), 2);
    EXPECT_EQ(Child<QTimeEdit>(form, "TimePicker")->time(), QTime(0, 0));
    EXPECT_FALSE(Child<QTimeEdit>(form, "TimePicker")->isEnabled());
    // The stored configuration sets no picture resolution, so this is the default of 300, whereas
    // the grid size of 70 was stored.
    EXPECT_EQ(Child<QScrollBar>(form, "ImageResScrollBar")->value(), 300);
    EXPECT_EQ(Child<QScrollBar>(form, "ResScrollBar")->value(), 70);
    EXPECT_EQ(form->SensorEntries(), QStringList{QStringLiteral("0000000001/0010")});
    ASSERT_EQ(form->Levels().Items().size(), 2u);
    EXPECT_EQ(form->Levels().Items()[0].Text, QStringLiteral("2.50"));
    EXPECT_FALSE(form->Modified());
    // Loading fills many controls, but that does not count as a change, so closing asks nothing.
    // The pointer is not used after this; the second half makes a new window.
    form->close();
    EXPECT_EQ(questions, 0);

    form = new TKonturForm(nullptr, {});
    ASSERT_TRUE(form->LoadNamedConfiguration(QStringLiteral("May")));
    Child<QScrollBar>(form, "ResScrollBar")->setValue(90);
    Child<QLineEdit>(form, "GridExponentEdit")->setText(QStringLiteral("2"));
    Child<QCheckBox>(form, "IsoLabelCheckBox")->setChecked(true);
    EXPECT_TRUE(form->Modified());
    // Answers the closing question with yes, which saves under the loaded name. The values are
    // then read back from the workspace to prove it.
    answer = true;
    form->close();
    EXPECT_EQ(questions, 1);
    TContourConfig stored;
    ASSERT_EQ(LoadContourConfig(ws.WorkspaceFolder(), TWorkspaceFixture::Workspace, QStringLiteral("May"), stored),
              TContourConfigResult::Done);
    EXPECT_EQ(stored.GridSize, 90);
    EXPECT_EQ(stored.Exponent, 2);
    EXPECT_TRUE(stored.Label);
    EXPECT_EQ(stored.DateTime, EncodeDate(2024, 5, 17));
}

// A level is stored as the number its listed text shows, not as that number's nearest single.
TEST_F(KonturFormConfig, LevelTypedAs226IsListedAndStoredAs23)
{
    StoreMonthConfig(QStringLiteral("May"));
    TKonturForm form(nullptr, {});
    ASSERT_TRUE(form.LoadNamedConfiguration(QStringLiteral("May")));
    // With one decimal place, 2.26 is listed as 2.3, and that rounded number is the level from
    // here on.
    Child<QSpinBox>(&form, "NachkommaUpDown")->setValue(1);
    SetText(&form, "ValueEdit", QStringLiteral("2.26"));
    form.AddLevels();
    auto* list = Child<QListWidget>(&form, "LevelListBox");
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("2.3"));
    form.findChild<QAction*>(QStringLiteral("KonfigspeichernMenuItem"))->trigger();
    EXPECT_FALSE(form.Modified());

    TContourConfig stored;
    ASSERT_EQ(LoadContourConfig(ws.WorkspaceFolder(), TWorkspaceFixture::Workspace, QStringLiteral("May"), stored),
              TContourConfigResult::Done);
    ASSERT_EQ(stored.Levels.size(), 3u);
    std::vector<double> levels;
    for (const TContourLevelRow& row : stored.Levels)
        levels.push_back(row.Level);
    // Compared exactly as doubles. The single nearest to 2.3 is about 2.29999995, so a level that
    // passed through a single on its way to the file would fail here.
    EXPECT_EQ(levels, (std::vector<double>{2.3, 2.5, 10}));
}

// Gauss-Krueger coordinates have seven digits before the point: a single would cut their decimals.
TEST_F(KonturFormConfig, ARangeInRealCoordinatesIsStoredAndShownAsTyped)
{
    StoreMonthConfig(QStringLiteral("May"));
    TKonturForm form(nullptr, {});
    ASSERT_TRUE(form.LoadNamedConfiguration(QStringLiteral("May")));
    SetText(&form, "XMinEdit", QStringLiteral("3512345.67"));
    SetText(&form, "XMaxEdit", QStringLiteral("3523456.78"));
    SetText(&form, "YMinEdit", QStringLiteral("1.1"));
    form.findChild<QAction*>(QStringLiteral("KonfigspeichernMenuItem"))->trigger();

    TContourConfig stored;
    ASSERT_EQ(LoadContourConfig(ws.WorkspaceFolder(), TWorkspaceFixture::Workspace, QStringLiteral("May"), stored),
              TContourConfigResult::Done);
    // Singles of this size lie 0.25 apart, so 3512345.67 would come back as 3512345.75. The small
    // 1.1 would also change, to about 1.10000002.
    EXPECT_EQ(stored.XMin, 3512345.67);
    EXPECT_EQ(stored.XMax, 3523456.78);
    EXPECT_EQ(stored.YMin, 1.1);
    TKonturForm reopened(nullptr, {});
    ASSERT_TRUE(reopened.LoadNamedConfiguration(QStringLiteral("May")));
    EXPECT_EQ(Child<QLineEdit>(&reopened, "YMinEdit")->text(), QStringLiteral("1.1"));
}

TEST_F(KonturFormConfig, UnknownNameIsReportedAndChangesNothing)
{
    StoreMonthConfig(QStringLiteral("May"));
    TMessageCapture messages;
    TKonturForm form(nullptr, {});
    EXPECT_FALSE(form.LoadNamedConfiguration(QStringLiteral("June")));
    EXPECT_EQ(messages.Messages(), QStringList{LangText1(9792, QStringLiteral("June"))});
    // A failed load must not leave the unknown name behind, or a later save would go to it.
    EXPECT_TRUE(form.ConfigName().isEmpty());
    EXPECT_TRUE(form.SensorEntries().isEmpty());
}

// Stations in real coordinates lie far outside the window's starting range 1..500: the first grid
// spans their extent instead; a range of the user's that holds none of them is pointed out.
TEST_F(KonturFormConfig, GridOfStationsInRealCoordinatesStartsFromTheirExtent)
{
    const QString station = QStringLiteral("0000000001");
    const struct {
        const char* Sensor;
        // The wells cover 2000 in X and 3000 in Y, a taller than wide extent, so a square range
        // around them has to be widened in X.
        float X, Y;
    } wells[] = {{"0010", 3500000, 5400000}, {"0020", 3502000, 5400500}, {"0030", 3501000, 5403000}};
    TKonturForm form(nullptr, {});
    for (const auto& well : wells) {
        TSsParameter p;
        p.Nr = QString::fromLatin1(well.Sensor);
        p.Name = QStringLiteral("Well ") + p.Nr;
        p.Easting = well.X;
        p.Northing = well.Y;
        ws.AddSensor(station, p);
        ASSERT_TRUE(CreateSensorDataStore(ws.StationFolder(station), p.Nr, TWorkspaceFixture::Workspace));
        // Every well gets a day of hourly values on the date picked below, constant per well: 3.5,
        // 3.502 and 3.501. Without data on that date the grid would have no values to work with.
        seriestest::WriteStoreRows(ws.StationFolder(station), p.Nr,
                                   seriestest::HourlyDay(seriestest::At(2024, 5, 17), [&](int) { return well.X / 1e6f; }));
        Child<QListWidget>(&form, "SensorListBox")->addItem(station + QLatin1Char('/') + p.Nr);
    }
    Child<QDateEdit>(&form, "DatePicker")->setDate(QDate(2024, 5, 17));
    TMessageCapture messages;
    ASSERT_TRUE(form.CreateGrid());
    ASSERT_TRUE(WaitUntil([&] {
        QCoreApplication::processEvents();
        return form.GridReady();
    }));
    const TCoordinateRange range = form.Grid()->Range();
    for (const auto& well : wells) {
        // Strictly inside on all four sides, so the range needs a margin around the outermost
        // wells.
        EXPECT_TRUE(well.X > range.XMin && well.X < range.XMax) << well.Sensor;
        EXPECT_TRUE(well.Y > range.YMin && well.Y < range.YMax) << well.Sensor;
    }
    EXPECT_LT(range.XRange(), 5000);
    EXPECT_NEAR(range.XRange(), range.YRange(), 1) << "a square map, as the picture is";
    // The range that was worked out is also written into the edits, so the user sees the limits
    // the grid really has.
    EXPECT_EQ(ParseLevelNumber(Child<QLineEdit>(&form, "XMinEdit")->text()), double(range.XMin));
    EXPECT_TRUE(messages.Messages().isEmpty());

    // The user's own range is kept, with a word that no station lies in it.
    auto* xMax = Child<QLineEdit>(&form, "XMaxEdit");
    xMax->setText(QStringLiteral("3400000"));
    // setText alone does not count as typing, so the signal is sent by hand. It marks the range as
    // the user's own, which the next grid must keep instead of fitting the range to the stations
    // again.
    emit xMax->textEdited(xMax->text());
    SetText(&form, "XMinEdit", QStringLiteral("3300000"));
    // The range 3300000 to 3400000 ends west of the wells, which start at 3500000. The grid is
    // still made, with one message to say so.
    ASSERT_TRUE(form.CreateGrid());
    ASSERT_TRUE(WaitUntil([&] {
        QCoreApplication::processEvents();
        return form.GridReady();
    }));
    EXPECT_EQ(form.Grid()->Range().XMax, 3400000);
    EXPECT_EQ(messages.Messages(), QStringList{LangText(9856)});
}

TEST_F(KonturFormConfig, UnnamedWindowNeverAsks)
{
    auto* form = new TKonturForm(nullptr, {});
    Child<QLineEdit>(form, "StartEdit")->setText(QStringLiteral("1"));
    // There are changes, but no configuration was loaded or saved, so there is no name to store
    // them under and no reason to ask.
    Child<QCheckBox>(form, "IsoLabelCheckBox")->setChecked(true);
    form->close();
    EXPECT_EQ(questions, 0);
}

} // namespace

namespace {

// A form with a grid of 18 test points and the levels 2 to 4.
void PrepareTestGrid(TKonturForm& form)
{
    PressCtrlD(&form);
    Child<QScrollBar>(&form, "countScrollBar")->setValue(18);
    // A failed assertion leaves only this helper and not the calling test, which would then go on
    // without a grid.
    ASSERT_TRUE(form.CreateGrid());
    ASSERT_TRUE(WaitUntil([&] {
        QCoreApplication::processEvents();
        return form.GridReady();
    }));
    SetText(&form, "StartEdit", QStringLiteral("2"));
    SetText(&form, "EndEdit", QStringLiteral("4"));
    SetText(&form, "StepEdit", QStringLiteral("0.5"));
    // Adds 2, 2.5, 3, 3.5 and 4, chosen to lie within the values of the test points so that there
    // are lines to draw and export.
    form.AddLevels();
}

// Counts the paint events of a widget.
class TPaintCounter : public QObject {
public:
    explicit TPaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        Paints += event->type() == QEvent::Paint;
        // Lets the event pass on, so the widget is still painted as usual while it is counted.
        return false;
    }
    int Paints = 0;
};

// A run that makes no grid leaves the blank picture on the screen, not the last grid's.
TEST(KonturForm, ARunWithoutAGridShowsTheBlankPicture)
{
    TMessageCapture messages;
    TKonturForm form(nullptr, {});
    PrepareTestGrid(form);
    auto* box = Child<QWidget>(&form, "PictureBox");
    QCoreApplication::processEvents();
    // Makes sure there is something to wipe: the centre is shaded and a value range is shown
    // before the run without a grid.
    ASSERT_NE(form.Picture().pixelColor(form.Picture().rect().center()), QColor(Qt::white));
    ASSERT_FALSE(Child<QLabel>(&form, "ValuePanel")->text().isEmpty());
    PressCtrlD(&form); // no test points: the empty sensor list gives no value
    // Installed after the first picture was painted, so the paints it counts come from the failed
    // run.
    TPaintCounter counter(box);
    EXPECT_FALSE(form.CreateGrid());
    EXPECT_EQ(messages.Messages().back(), LangText(9790));
    EXPECT_FALSE(Child<QPushButton>(&form, "KonturButton")->isEnabled());
    // A repaint is delivered through the event loop. Checking the picture alone would not show
    // whether the box on the screen was drawn again.
    EXPECT_TRUE(WaitUntil([&] {
        QCoreApplication::processEvents();
        return counter.Paints > 0;
    }));
    EXPECT_EQ(form.Picture().pixelColor(form.Picture().rect().center()), QColor(Qt::white));
    EXPECT_TRUE(Child<QLabel>(&form, "ValuePanel")->text().isEmpty()); // nor its value range
}

TEST(KonturFormExport, ContourLinesAndPictureGoToTheExportFolder)
{
    QTemporaryDir dir;
    TKonturForm form(nullptr, {});
    PrepareTestGrid(form);
    SetText(&form, "ExportPathEdit", dir.path());
    SetText(&form, "ExportFileEdit", QStringLiteral("iso"));
    Child<QCheckBox>(&form, "ExportKonturCheckBox")->setChecked(true);
    // With the export box ticked, drawing the contours also writes the shapefile, so the table can
    // be opened right after this call.
    form.DrawContours();
    const TDbfFile table(dir.filePath("iso.dbf"));
    QFile shx(dir.filePath("iso.shx"));
    ASSERT_TRUE(shx.exists());
    EXPECT_GT(table.RecordCount(), 0);
    // A shapefile index has a header of 100 bytes and then 8 bytes per shape: 140 bytes mean (140
    // - 100) / 8 = 5 lines. The count must match the table, since a shape and its row belong
    // together by position.
    EXPECT_EQ((shx.size() - 100) / 8, table.RecordCount());
    EXPECT_TRUE(form.SaveImage());
    EXPECT_EQ(QImage(dir.filePath("iso.bmp")).size(), form.Picture().size());
}

TEST(KonturFormExport, MissingFolderOrNameStopsTheRun)
{
    TMessageCapture messages;
    TKonturForm form(nullptr, {});
    PrepareTestGrid(form);
    Child<QCheckBox>(&form, "ExportKonturCheckBox")->setChecked(true);
    SetText(&form, "ExportPathEdit", QStringLiteral("/no/such/folder"));
    // Stops at the missing folder with text 155. The second run has a folder that exists but an
    // empty file name, and gives text 290. One message per run means that the checks end at the
    // first failure.
    form.DrawContours();
    SetText(&form, "ExportPathEdit", QDir::tempPath());
    SetText(&form, "ExportFileEdit", QString());
    form.DrawContours();
    EXPECT_EQ(messages.Messages(), (QStringList{LangText(155), LangText(290)}));
}

TEST(KonturFormExport, VisorSheetOnlyInTheGermanInterface)
{
    // The offset belongs to the whole program, so it is kept here and set back at the end for the
    // tests that follow.
    const int language = LanguageOffset();
    TKonturForm form(nullptr, {});
    auto* pages = Child<QTabWidget>(&form, "PageControl");
    auto* visor = Child<QWidget>(&form, "VisorSheet");
    auto* kml = Child<QWidget>(&form, "KmlSheet");
    // A page that is not shown is taken out of the tab widget, for which indexOf gives -1; the
    // sheet itself still exists and can be found by name.
    EXPECT_LT(pages->indexOf(visor), 0);
    Child<QCheckBox>(&form, "ExportKonturCheckBox")->setChecked(true);
    auto* format = Child<QComboBox>(&form, "ContourFormatBox");
    SetLanguageOffset(0);
    format->setCurrentIndex(1);
    EXPECT_GE(pages->indexOf(visor), 0);
    format->setCurrentIndex(2);
    EXPECT_LT(pages->indexOf(visor), 0);
    EXPECT_GE(pages->indexOf(kml), 0);
    SetLanguageOffset(1);
    // Going from 2 back to 1 is a real change of the index, which makes the window choose its
    // pages again, now under the other language. The same format that showed the Visor sheet under
    // offset 0 shows neither sheet here.
    format->setCurrentIndex(1);
    EXPECT_LT(pages->indexOf(visor), 0);
    EXPECT_LT(pages->indexOf(kml), 0);
    SetLanguageOffset(language);
}

TEST(KonturFormExport, VisorSheetFollowsALanguageSwitchWhileTheWindowIsOpen)
{
    const int language = LanguageOffset();
    TKonturForm form(nullptr, {});
    auto* pages = Child<QTabWidget>(&form, "PageControl");
    auto* visor = Child<QWidget>(&form, "VisorSheet");
    SetLanguageOffset(GermanOffset);
    Child<QCheckBox>(&form, "ExportKonturCheckBox")->setChecked(true);
    Child<QComboBox>(&form, "ContourFormatBox")->setCurrentIndex(1);
    ASSERT_GE(pages->indexOf(visor), 0);
    SetLanguageOffset(EnglishOffset);
    // The export format stays as it is this time, so the sheet must go and come back through
    // ApplyLanguage alone.
    form.ApplyLanguage();
    EXPECT_LT(pages->indexOf(visor), 0);
    SetLanguageOffset(GermanOffset);
    form.ApplyLanguage();
    EXPECT_GE(pages->indexOf(visor), 0);
    SetLanguageOffset(language);
}

} // namespace
