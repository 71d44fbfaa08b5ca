/*
 * Checks the windows that deal with alarms: the archive with its filters and deletion, the browser
 * of sensor levels, and the pop-ups with their blinking, sound and shared timer. A small station
 * tree and a fresh archive stand in for the program's global ones and are taken out again when
 * their helper objects go. The archive table has to exist before a window reads it. Pop-ups are
 * ticked by hand where the exact tick matters and by the real timer where its rhythm is tested;
 * closed ones are deleted at the end of a test by handling the deferred deletions.
 */
#include "shell/AlarmArchive.h"
#include "automation/ui/AlarmArchivForm.h"
#include "automation/ui/AlarmLevelBrowserForm.h"
#include "automation/ui/AlarmMessageForm.h"
#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/ui/FormTranslation.h"
#include "core/base/Services.h"
#include "core/base/StationNumbers.h"
#include "core/db/WorkspaceTables.h"
#include "core/stations/StationTree.h"
#include "platform/table/Table.h"
#include "shell/AlarmList.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowPlacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QAccessible>
#include <gtest/gtest.h>

namespace {

// Reports a missing child by name and returns null, since a fatal assertion cannot be used in a
// function with a result.
template <typename T>
T* Child(QWidget* form, const char* name)
{
    T* child = form->findChild<T*>(QLatin1String(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Returns the texts from top to bottom, so one comparison checks both which rows are shown and
// their order.
QStringList Column(QTreeWidget* list, int column)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(column);
    return texts;
}

// One loaded workspace "Net" (1) in the main tree: station 0000000001 with sensors at levels.
// An alarm list over a fresh archive in a folder of its own; the program's alarm list while it lives.
class TArchiveInUse {
public:
    // Members are initialised in the order they are declared: the folder, then the table in it,
    // then the list that works on it. `previous` takes the old global before the body overwrites
    // it.
    TArchiveInUse() : created(CreateAlarmArchiveTable(false, folder.path())), list(folder.path()), previous(AlarmList)
    {
        AlarmList = &list;
    }
    // Runs before the members are destroyed, so the global no longer points to `list` when that
    // goes.
    ~TArchiveInUse() { AlarmList = previous; }
    // The constructor cannot assert, so it keeps the result and the tests check it before going
    // on.
    bool Created() const { return created; }
    QString Folder() const { return folder.path(); }

private:
    QTemporaryDir folder;
    bool created;
    TAlarmList list;
    TAlarmList* previous;
};

// Sets up workspace 1 with one station and the sensors Level, Flow and Rain at levels 2, 1 and 4,
// and makes this the program's main tree for as long as the object lives.
class MainTreeFixture {
public:
    MainTreeFixture()
    {
        previous = MainStationTree();
        SetMainStationTree(&tree);
        // The flag is an entry in a global array, indexed by the same number the workspace node is
        // given below.
        saved = WorkspaceLoaded[1];
        WorkspaceLoaded[1] = true;
        TTreeNode* workspace = Add(nullptr, std::make_shared<TWS>(), "Net", "1");
        auto all = std::make_shared<TGebiet>();
        all->SortIndex = 999;
        TTreeNode* region = Add(workspace, all, "All", AllStationsRegionNumber);
        station = Add(region, std::make_shared<TMS>(), "Alpha", "0000000001");
        // Keeps the node of "Level", which the tests drop on a form or change; the other two
        // sensors are there to be filtered.
        sensor = AddSensor("0001", "Level", 2);
        AddSensor("0002", "Flow", 1);
        AddSensor("0003", "Rain", 4);
    }
    ~MainTreeFixture()
    {
        // Both globals are put back in the destructor body, while `tree` still exists, so the main
        // tree pointer is not left on a destroyed object.
        WorkspaceLoaded[1] = saved;
        SetMainStationTree(previous);
    }

    // Fills in name and number before the object is handed to the node; after the move the node
    // holds it.
    TTreeNode* Add(TTreeNode* parent, std::shared_ptr<TNamedObject> object, const QString& name, const QString& number)
    {
        object->Name = name;
        object->Number = number;
        TTreeNode* node = tree.AddChild(parent, name);
        node->SetData(std::move(object));
        return node;
    }
    // Hangs the sensor under `station`, so the station has to be added first.
    TTreeNode* AddSensor(const QString& number, const QString& name, int level)
    {
        auto object = std::make_shared<TSensor>();
        object->AlarmLevel = level;
        return Add(station, object, name, number);
    }

    TStationTree tree;
    TTreeNode* station = nullptr;
    TTreeNode* sensor = nullptr;
    TStationTree* previous = nullptr;
    bool saved = false;
};

class AlarmArchivFormTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(CreateAlarmArchiveTable(false, folder.path())); }

    // Writes a row straight into OLDALARM, always for workspace 1, the one in the tree. The table
    // object is local and gone before a form is opened on the folder.
    void Add(double time, int type, const QString& station, const QString& sensor, const QString& message)
    {
        TTable table;
        table.DatabaseName = folder.path();
        table.TableName = QStringLiteral("OLDALARM");
        table.Open();
        table.Append();
        table.FieldByName("DATETIME").SetAsDateTime(time);
        table.FieldByName("TYPE").SetAsInteger(type);
        table.FieldByName("WS_NR").SetAsInteger(1);
        table.FieldByName("STATION").SetAsString(station);
        table.FieldByName("SENSOR").SetAsString(sensor);
        table.FieldByName("MESSAGE").SetAsString(message);
        table.Post();
    }

    QTemporaryDir folder;
    MainTreeFixture main;
    const double today = TodayDate();
};

TEST_F(AlarmArchivFormTest, OpensOnTheLastWeekAndFiltersByDroppedSensorAndType)
{
    // Times count days, so this is ten days back and 0.25 is six in the morning. The rows are
    // added oldest first, the reverse of the order in which the form shows them.
    Add(today - 10, 0, "0000000001", "0001", "too old");
    Add(today - 1, 200, "0000000001", "0001", "level yesterday");
    Add(today + 0.25, 0, "0000000001", "0002", "other sensor");
    Add(today + 0.5, 100, "0000000001", "0001", "station call");
    TAlarmArchivForm form(folder.path(), nullptr);
    auto* list = Child<QTreeWidget>(&form, "ListBox");
    // Column 4 holds the message. The newest entry comes first, and the one ten days old falls
    // outside the week shown at opening.
    EXPECT_EQ(Column(list, 4), QStringList({"station call", "other sensor", "level yesterday"}));
    EXPECT_FALSE(Child<QWidget>(&form, "StationEdit")->isEnabled());

    // A sensor dropped from the tree selects its workspace, station and sensor.
    form.TakeNode(main.sensor);
    EXPECT_TRUE(Child<QCheckBox>(&form, "StationSensorCheckBox")->isChecked());
    EXPECT_EQ(Child<QComboBox>(&form, "WorkspaceComboBox")->currentText(), "Net");
    EXPECT_EQ(Child<QLineEdit>(&form, "StationEdit")->text(), "0000000001");
    EXPECT_EQ(Child<QLineEdit>(&form, "SensorEdit")->text(), "0001");
    // Dropping the node refilters at once, without Refresh. "other sensor" belongs to 0002 and
    // goes, while the type plays no part yet.
    EXPECT_EQ(Column(list, 4), QStringList({"station call", "level yesterday"}));

    // Only "Others" ticked: entries of type 0 only.
    Child<QCheckBox>(&form, "AlarmTypeCheckBox")->setChecked(true);
    // Takes the sensor filter off again, so that the type alone decides within the week.
    Child<QCheckBox>(&form, "StationSensorCheckBox")->setChecked(false);
    Child<QListWidget>(&form, "TypeCheckListBox")->item(4)->setCheckState(Qt::Checked);
    Child<QPushButton>(&form, "RefreshButton")->click();
    // The types 100 and 200 are left out. "too old" has type 0 as well but stays outside the time
    // range.
    EXPECT_EQ(Column(list, 4), QStringList({"other sensor"}));
}

TEST_F(AlarmArchivFormTest, TheFiveAlarmTypeBoxesLieApartAndWhole)
{
    TAlarmArchivForm form(folder.path(), nullptr);
    // The rectangles below are measured from the laid-out list, so the form is shown and its
    // pending events are handled first.
    form.show();
    QCoreApplication::processEvents();
    ShowForALook(form);
    auto* types = Child<QListWidget>(&form, "TypeCheckListBox");
    ASSERT_EQ(types->count(), 5);
    // Each box whole in view, with a line of space above it.
    const QRect shown = types->viewport()->rect();
    int lastLine = -1;
    for (int i = 0; i < types->count(); ++i) {
        SCOPED_TRACE(i);
        QStyleOptionViewItem option;
        option.initFrom(types);
        option.rect = types->visualItemRect(types->item(i));
        // The style works out the place of a check box from this option, so the option has to say
        // that the item has both a box and a text.
        option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        option.text = types->item(i)->text();
        const QRect box = types->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, types);
        EXPECT_TRUE(shown.contains(box));
        EXPECT_GT(box.top(), lastLine + 1);
        lastLine = box.bottom();
    }
}

TEST_F(AlarmArchivFormTest, DeleteKeyRemovesTheSelectedEntriesFromArchiveAndList)
{
    Add(today + 0.1, 0, "", "", "first");
    Add(today + 0.2, 0, "", "", "second");
    Add(today + 0.3, 0, "", "", "third");
    TAlarmArchivForm form(folder.path(), nullptr);
    auto* list = Child<QTreeWidget>(&form, "ListBox");
    // The newest entry is on top, so rows 0 and 2 are "third" and "first", and "second" between
    // them has to survive.
    list->topLevelItem(0)->setSelected(true);
    list->topLevelItem(2)->setSelected(true);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // Sent directly to the list and handled before the call returns, so neither focus nor a
    // running event loop is needed.
    QApplication::sendEvent(list, &key);
    EXPECT_EQ(Column(list, 4), QStringList({"second"}));
    // Reads the archive again from the folder, which shows that the entries are gone from the
    // table and not just from the view.
    std::vector<TAlarmArchiveRow> rows;
    ASSERT_TRUE(ReadAlarmArchive(folder.path(), {}, rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Message, "second");
}

TEST_F(AlarmArchivFormTest, AStationTypedShortIsFilledWhenLeft)
{
    TAlarmArchivForm form(folder.path(), nullptr);
    auto* station = Child<QLineEdit>(&form, "StationEdit");
    station->setText("123");
    // setText does not emit this signal, so leaving the field is imitated by hand. The three
    // digits are then filled with leading zeros to ten.
    emit station->editingFinished();
    EXPECT_EQ(station->text(), "0000000123");
}

TEST_F(AlarmArchivFormTest, TextsFollowALanguageSwitchWhileItIsOpen)
{
    const int saved = LanguageOffset();
    // Set before the form is built, so that it starts in English whatever language was in force
    // and the switch to French is a real change.
    SetLanguageOffset(EnglishOffset);
    TAlarmArchivForm form(folder.path(), nullptr);
    SetLanguageOffset(FrenchOffset);
    RetranslateOpenForms();
    EXPECT_EQ(form.windowTitle(), LangText(769));
    // Without this, the comparison above would also pass if the French text were the same as the
    // English one.
    EXPECT_NE(form.windowTitle(), QStringLiteral("Alarm archive"));
    EXPECT_EQ(Child<QCheckBox>(&form, "TimeRangeCheckBox")->text(), LangText(775));
    EXPECT_EQ(Child<QLabel>(&form, "StationLabel")->text(), LangText(131));
    EXPECT_EQ(Child<QPushButton>(&form, "RefreshButton")->text(), LangText(649));
    EXPECT_EQ(Child<QListWidget>(&form, "TypeCheckListBox")->item(4)->text(), LangText(822));
    EXPECT_EQ(Child<QTreeWidget>(&form, "ListBox")->headerItem()->text(4), LangText(670));
    // The checks above are not fatal, so a wrong text does not keep the language from being
    // restored.
    SetLanguageOffset(saved);
}

TEST(AlarmLevelBrowserFormTest, TheOperatorFilterRefillsTheList)
{
    MainTreeFixture main;
    TAlarmLevelBrowserForm form(nullptr);
    auto* list = Child<QTreeWidget>(&form, "ListView");
    // The sensors were added as Level, Flow, Rain, so the list puts them in an order of its own.
    EXPECT_EQ(Column(list, 2), QStringList({"Flow", "Level", "Rain"}));
    // While the operator stands at "All" there is no level to compare with, so the level box is
    // disabled.
    EXPECT_FALSE(Child<QComboBox>(&form, "LevelComboBox")->isEnabled());
    Child<QComboBox>(&form, "OperatorComboBox")->setCurrentIndex(2);  // <=
    Child<QComboBox>(&form, "LevelComboBox")->setCurrentIndex(1);     // 2
    // Flow with 1 and Level with 2 meet "<= 2"; Rain with 4 does not. Changing the boxes refills
    // the list without a further call.
    EXPECT_EQ(Column(list, 2), QStringList({"Flow", "Level"}));
    // Zero would also meet "<= 2", yet the sensor disappears: level 0 is not listed. The change is
    // made in the tree object, so the list is read again explicitly.
    main.sensor->DataAs<TSensor>()->AlarmLevel = 0;
    form.RefreshList();
    EXPECT_EQ(Column(list, 2), QStringList({"Flow"}));
}

// The language switched while the browser is open: its caption, "All", label and columns follow.
TEST(AlarmLevelBrowserFormTest, TextsFollowALanguageSwitchWhileItIsOpen)
{
    MainTreeFixture main;
    const int saved = LanguageOffset();
    SetLanguageOffset(EnglishOffset);
    TAlarmLevelBrowserForm form(nullptr);
    SetLanguageOffset(FrenchOffset);
    RetranslateOpenForms();
    EXPECT_EQ(form.windowTitle(), LangText(873));
    EXPECT_EQ(Child<QComboBox>(&form, "OperatorComboBox")->itemText(0), LangText(347));
    EXPECT_EQ(Child<QLabel>(&form, "ShowLevelLabel")->text(), LangText(1032));
    EXPECT_EQ(Child<QTreeWidget>(&form, "ListView")->headerItem()->text(4), LangText(1033));
    EXPECT_NE(form.windowTitle(), QStringLiteral("Alarm levels"));
    SetLanguageOffset(saved);
}

// The archive and the level browser open over the window they were opened from and whole on the
// screen, also when that window sits at the screen's bottom edge.
TEST(AlarmListWindowsTest, ArchiveAndLevelBrowserOpenOverTheirWindowAndWholeOnTheScreen)
{
    TArchiveInUse archive;
    ASSERT_TRUE(archive.Created());
    MainTreeFixture main;
    RegisterAlarmArchivForm();
    RegisterAlarmLevelBrowserForm();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Ends 11 pixels from the right edge and one above the bottom of the usable area, so a window
    // opened over it would run off the screen if it were not moved.
    const QRect bottomRight(area.right() - 310, area.bottom() - 80, 300, 80);
    for (const auto& [kind, name] : {std::pair{TShellWindow::AlarmArchive, "AlarmArchivForm"},
                                     std::pair{TShellWindow::AlarmLevelBrowser, "AlarmLevelBrowserForm"}}) {
        TActiveOwner owner(bottomRight);
        ASSERT_TRUE(OpenShellWindow(kind, {}));
        QWidget* opened = nullptr;
        // OpenShellWindow returns just success, so the new window is looked up by its object name
        // among the visible ones.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->objectName() == QLatin1String(name) && window->isVisible())
                opened = window;
        ASSERT_TRUE(opened) << name;
        EXPECT_TRUE(PlacedOverOwner(*opened, owner.Window())) << name;
        // Deleted while its owner still exists, before the next kind is opened.
        delete opened;
    }
    // Leaves empty openers behind, so the windows registered here do not reach later tests.
    RegisterShellWindow(TShellWindow::AlarmArchive, {});
    RegisterShellWindow(TShellWindow::AlarmLevelBrowser, {});
}

TEST(AlarmMessageFormTest, TicksBlinkSoundCloseAndTheLastPopupStopsTheTimer)
{
    QStringList played;
    auto player = [&played](const QString& file) { played << file; };
    TAlarmMessageRequest blinking;
    blinking.Text = "Level high";
    blinking.Flash = true;
    blinking.SoundFile = "alarm.wav";
    // With an interval of 5 the sounds fall on ticks 5 and 10, and the display time of 10 closes
    // the pop-up on tick 10. The close comes first, so the file is played once although two sounds
    // are asked for.
    blinking.SoundInterval = 5;
    blinking.RepeatSound = 2;
    blinking.DisplayTime = 10;
    TAlarmMessageForm* first = ShowAlarmMessageForm(blinking, player);
    TAlarmMessageForm* second = ShowAlarmMessageForm(TAlarmMessageRequest{}, player);
    // A pop-up opened while another is showing is shifted right and down, so it does not cover the
    // first.
    EXPECT_EQ(second->pos() - first->pos(), QPoint(30, 30));
    EXPECT_EQ(Child<QLabel>(first, "Label1")->text(), "Level high");
    EXPECT_EQ(first->windowTitle(), "VANTOR3");
    EXPECT_TRUE(AlarmMessageTimerActive());
    // The ticks are given by hand. No events are handled in this loop, so the running timer cannot
    // add ticks between them. Odd ticks show the alarm colour, even ones take it away.
    for (int tick = 1; tick <= 9; ++tick) {
        first->Tick();
        EXPECT_EQ(first->ShowsAlarmColour(), tick % 2 == 1) << tick;
    }
    EXPECT_EQ(played, QStringList({"alarm.wav"}));  // the second sound's tick closes the pop-up
    first->Tick();
    EXPECT_FALSE(first->isVisible());
    // The second pop-up is still open, so the timer has to go on; closing that one stops it.
    EXPECT_TRUE(AlarmMessageTimerActive());
    second->close();
    EXPECT_FALSE(AlarmMessageTimerActive());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(AlarmMessageFormTest, AMessageHoldingMarkupIsShownAsItStands)
{
    TAlarmMessageRequest request;
    // A label left to detect the format itself would take this for rich text and draw it without
    // the tags.
    request.Text = "<b>Gauge 3</b> above <i>4.9 m</i>";
    TAlarmMessageForm* form = ShowAlarmMessageForm(request, [](const QString&) {});
    // What a reader of the screen gets is what is drawn: markup taken as formatting would go.
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(Child<QLabel>(form, "Label1"));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(QAccessible::Name), request.Text);
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(AlarmMessageFormTest, AcknowledgingWithLoggingArchivesTheShownText)
{
    // The acknowledgement is written through the global alarm list, so a fresh one is put in place
    // before the pop-up opens.
    TArchiveInUse archive;
    ASSERT_TRUE(archive.Created());
    TAlarmMessageRequest request;
    request.Text = "Pump failed";
    request.Workspace = 3;
    request.LogAck = true;
    TAlarmMessageForm* form = ShowAlarmMessageForm(request, [](const QString&) {});
    Child<QPushButton>(form, "AckButton")->click();
    EXPECT_FALSE(form->isVisible());
    std::vector<TAlarmArchiveRow> rows;
    ASSERT_TRUE(ReadAlarmArchive(archive.Folder(), {}, rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Message, "Pump failed");
    EXPECT_EQ(rows[0].Workspace, 3);
    // The request names no station, and the field is stored empty instead of keeping the entry out
    // of the archive.
    EXPECT_EQ(rows[0].Station, "");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Pop-ups opened less than a second apart share one timer: each new one must not put off the
// ticks of those already open (blinking, sound and closing).
TEST(AlarmMessageFormTest, PopupsOpenedWithinASecondKeepTheFirstOnesRhythm)
{
    TAlarmMessageRequest closing;
    closing.Text = "Closes after two ticks";
    closing.Flash = true;
    closing.DisplayTime = 2;
    QElapsedTimer since;
    since.start();
    // The pointer turns null when the pop-up is deleted. That can happen while events are handled,
    // so the waiting condition below tests it before use.
    const QPointer<TAlarmMessageForm> first = ShowAlarmMessageForm(closing, [](const QString&) {});
    std::vector<QPointer<TAlarmMessageForm>> later;
    // Both times lie between ticks. If each opening restarted the second, the first tick would
    // move from 1000 to 1700 and then to 2400 ms, and the closing one to 3400.
    for (const int at : {700, 1400}) {
        // Handles events until the moment is reached, which lets the real timer tick; the second
        // argument is the time limit for the wait.
        PumpUntil([&] { return since.elapsed() >= at; }, at + 1000);
        later.emplace_back(ShowAlarmMessageForm(TAlarmMessageRequest{}, [](const QString&) {}));
    }
    ASSERT_TRUE(PumpUntil([&] { return !first || !first->isVisible(); }, 6000));
    // Two one-second ticks after opening; restarted by each new pop-up it would take 3.4 s.
    EXPECT_LT(since.elapsed(), 2700);
    // These have no display time set and are closed by hand; the timer check below needs every
    // pop-up gone.
    for (const QPointer<TAlarmMessageForm>& popup : later)
        if (popup)
            popup->close();
    EXPECT_FALSE(AlarmMessageTimerActive());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
