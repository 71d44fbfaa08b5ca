// The graph window's export items served by the writers: default names, the lock-time question,
// replace, append or cancel for an existing file, and a writer's error shown to the user.

#include "export/ui/GraphExportPlan.h"
#include "export/ui/GraphExports.h"

#include "core/base/DisplayDates.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramOptions.h"
#include "core/stations/StationRecords.h"
#include "core/stations/StationTree.h"
#include "graph/window/GraphExportService.h"
#include "shell/admin/MainWindowState.h"
#include "tests/support/MessageIconCapture.h"
#include "tests/support/TestSensorStore.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UrlRecorder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace seriestest;

TEST(GraphExportPlan, NamesOfTheTargets)
{
    // Of ten characters the sixth and the tenth are dropped; a name of eight is kept whole.
    EXPECT_EQ(OaExportName("ABCDEFGHIJ"), "ABCDEGHI");
    EXPECT_EQ(OaExportName("ABCDEFGH"), "ABCDEFGH");
    EXPECT_EQ(OaExportFileName("ABCDEFGHIJ", At(2005, 3, 1)), "ABCD2005.DST");
    // The year digits come from the end of the period: it starts in 2004, yet the name has 05.
    // Fourteen months give J000, seven months Q030 and a single month M030.
    EXPECT_EQ(HzbExportFileName("Nordpegel", At(2004, 1, 1), At(2005, 3, 1), "dat"), "No05J000.dat");
    EXPECT_EQ(HzbExportFileName("Nordpegel", At(2005, 1, 1), At(2005, 8, 1), "dat"), "No05Q030.dat");
    EXPECT_EQ(HzbExportFileName("Nordpegel", At(2005, 2, 1), At(2005, 3, 1), "dat"), "No05M030.dat");
    // The last eight digits of the station number make the file name.
    EXPECT_EQ(GraphExportDefaultTarget(etLgd, "0000001234").FileName, "00001234.lgd");
    EXPECT_EQ(GraphExportDefaultTarget(etUvf, "0000001234").Extension, "uvf");
    EXPECT_EQ(GraphExportDefaultTarget(etDvwk123, "0000001234").Extension, "");
}

TEST(GraphExportPlan, OracleTextNamesAreNumberedUntilOneIsFree)
{
    QTemporaryDir folder;
    const QString first = folder.path() + "/00001234200503021200.txt";
    EXPECT_EQ(FreeOracleTextPath(folder.path(), "0000001234", At(2005, 3, 2, 12)), first);
    // Opening for writing creates the empty file, and the temporary QFile closes it at the end of
    // the statement. The name is now taken, so the next call puts a 1 before the extension.
    QFile(first).open(QIODevice::WriteOnly);
    EXPECT_EQ(FreeOracleTextPath(folder.path(), "0000001234", At(2005, 3, 2, 12)),
              folder.path() + "/000012342005030212001.txt");
}

// Varies one condition at a time. The lock must lie strictly before the end, as equal times give
// false; a lock time of zero means none is set, and RedundantMode 0 switches the check off.
TEST(GraphExportPlan, LockTimeOnlyForAWatchedSensorLockedBeforeTheEnd)
{
    TSsParameter p;
    p.RedundantMode = 1;
    p.RedLockTime = At(2005, 3, 1);
    EXPECT_TRUE(ExportReachesLockTime(p, At(2005, 3, 2)));
    EXPECT_FALSE(ExportReachesLockTime(p, At(2005, 3, 1)));
    p.RedLockTime = 0;
    EXPECT_FALSE(ExportReachesLockTime(p, At(2005, 3, 2)));
    p.RedLockTime = At(2005, 3, 1);
    p.RedundantMode = 0;
    EXPECT_FALSE(ExportReachesLockTime(p, At(2005, 3, 2)));
}

namespace {

// Runs the exports through the registered service, as the graph window does, with the dialogs
// replaced by functions. The save dialog returns target, the questions consume answers from the
// front, and both record what they were given.
class GraphExportsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetLanguageOffset(10000);
        // Installs the service that Export fetches with GraphExportService::Get(); TearDown
        // removes it again.
        RegisterGraphExports(true);
        // Half the hour as value: 0.5 at 01:00 up to 12 at midnight, where the series ends twelve
        // hours before the period does.
        store.Write(HourlyDay(At(2005, 3, 1), [](int h) { return h * 0.5; }));
        InitSensorParams(TTestStore::Sensor, p);
        p.Decimals = 2;
        context.StationDir = store.Folder();
        context.Station = "0000001234";
        context.StationName = "Nordpegel";
        context.Sensor = TTestStore::Sensor;
        context.Params = &p;
        context.Start = At(2005, 3, 1);
        context.End = At(2005, 3, 2, 12);
        context.Curves = {{store.Folder(), TTestStore::Sensor, &p}};
        saved = SetGraphExportDialogs({[this](QWidget*, const QString& initial, const QString&) {
                                           initialPaths << initial;
                                           // Read when the dialog is called, so a test can change
                                           // target between two exports.
                                           return target;
                                       },
                                       {},
                                       [this](QWidget*, const QString& text) {
                                           questions << text;
                                           // With no answer left the result is Cancel, so an
                                           // unexpected question stops the export instead of
                                           // getting a yes.
                                           return answers.isEmpty() ? int(QMessageBox::Cancel) : answers.takeFirst();
                                       },
                                       {}});
    }
    void TearDown() override
    {
        // The replacement functions capture this fixture and must not stay installed after it is
        // gone.
        SetGraphExportDialogs(saved);
        RegisterGraphExports(false);
        ProgramOptions = savedOptions;
        SetLanguageOffset(0);
    }
    void Export(int code) { GraphExportService::Get()->Export(code, context); }
    QByteArray Written() const
    {
        QFile file(target);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    void WriteOld() const
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old\r\n");
    }
    // What the next question box shows, read while it waits, and the button pressed in it.
    struct TBoxSeen {
        QString Text, Caption;
        QMessageBox::StandardButtons Buttons;
        QMessageBox::StandardButton Default = QMessageBox::NoButton;
    };
    // Lets the real message box appear and presses answer in it. Call it before Export, which does
    // not return while the box is open. The result is filled in only then, so read it after the
    // export.
    std::shared_ptr<TBoxSeen> AnswerTheRealBox(QMessageBox::StandardButton answer)
    {
        // Setting returns the functions installed until now. The empty set is only a way to fetch
        // them; they go back in below with the question function removed, which brings up the real
        // box.
        TGraphExportDialogs dialogs = SetGraphExportDialogs({});
        dialogs.AskYesNoCancel = nullptr;
        SetGraphExportDialogs(dialogs);
        // Shared between the caller and the timer's function, which runs after this helper has
        // returned.
        auto seen = std::make_shared<TBoxSeen>();
        // A zero timer fires as soon as events are processed again, here inside the box's own
        // modal loop.
        QTimer::singleShot(0, [seen, answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            *seen = {box->text(), box->windowTitle(), box->standardButtons(), box->standardButton(box->defaultButton())};
            // The contents are copied before the click, because the click ends the box.
            box->button(answer)->click();
        });
        return seen;
    }

    TTestStore store;
    TSsParameter p;
    TGraphExportContext context;
    QTemporaryDir out;
    // The initialiser uses out, so out has to be declared above it.
    QString target = out.path() + "/export.lgd";
    QStringList initialPaths, questions;
    QList<int> answers;
    TGraphExportDialogs saved;
    // Taken when the fixture is constructed, before SetUp or a test body can change the options.
    TProgramOptions savedOptions = ProgramOptions;
    TMessageCapture messages;
    TGermanFormats formats;
};

} // namespace

TEST_F(GraphExportsTest, AnExistingFileIsReplacedAppendedOrLeftAsAnswered)
{
    WriteOld();
    answers = {QMessageBox::Cancel};
    Export(etLgd);
    EXPECT_EQ(Written(), "old\r\n");
    EXPECT_EQ(questions, QStringList({LangText(430)}));
    // The dialog is offered the default name, made from the last eight digits of the station
    // number.
    EXPECT_TRUE(initialPaths.last().endsWith("/00001234.lgd")) << initialPaths.last().toStdString();

    answers = {QMessageBox::No};
    Export(etLgd);
    const QByteArray appended = Written();
    EXPECT_TRUE(appended.startsWith("old\r\n000001234")) << appended.toStdString();

    answers = {QMessageBox::Yes};
    Export(etLgd);
    // Both modes write the same bytes: the replaced file equals the part appended after "old".
    EXPECT_EQ("old\r\n" + Written(), appended);
    EXPECT_TRUE(initialPaths.last().startsWith(out.path())); // the last export folder
    EXPECT_TRUE(messages.Messages().isEmpty()) << messages.Messages().join("\n").toStdString();
}

// Enter on the question about an existing file must not replace it: No (append) is the default.
// The question carries the program's caption, as its other boxes do.
TEST_F(GraphExportsTest, TheReplaceQuestionDefaultsToNoUnderTheProgramsCaption)
{
    WriteOld();
    // Prepared first, since Export blocks in the box until the timer has answered it.
    const auto seen = AnswerTheRealBox(QMessageBox::Cancel);
    Export(etLgd);
    EXPECT_EQ(seen->Text, LangText(430));
    EXPECT_EQ(seen->Caption, QString::fromLatin1(ProgramTitle));
    EXPECT_EQ(seen->Default, QMessageBox::No);
    EXPECT_EQ(Written(), "old\r\n");
}

// The well-number question has Yes (six digits) and No (five) alone: a Cancel would still export.
TEST_F(GraphExportsTest, TheWellNumberQuestionOffersYesAndNoOnlyUnderTheProgramsCaption)
{
    target = out.path() + "/wells.txt";
    // Station 0000001234 shortened to five digits gives "01234", which shows that the answer No
    // reached the writer.
    const auto seen = AnswerTheRealBox(QMessageBox::No);
    Export(gxCityOfficeWells);
    EXPECT_EQ(seen->Text, "Brunnennummer 6-stellig?");
    EXPECT_EQ(seen->Caption, QString::fromLatin1(ProgramTitle));
    EXPECT_EQ(seen->Buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_TRUE(Written().startsWith("01234;")) << Written().toStdString(); // No: five digits
}

// A target that cannot be opened is a failure, shown as an error.
TEST_F(GraphExportsTest, AnExportThatCannotOpenItsFileShowsAnErrorBox)
{
    QFile blocker(out.path() + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    // The folder part of this path is an ordinary file, so opening the target must fail.
    target = out.path() + "/blocker/export.zrx";
    TMessageIconCapture shown;
    Export(etZrxp);
    EXPECT_EQ(shown.Icons(), QList<TMessageIcon>{TMessageIcon::Error});
    ASSERT_EQ(shown.Texts().size(), 1);
    EXPECT_TRUE(shown.Texts()[0].contains("export.zrx")) << shown.Texts()[0].toStdString();
}

// An amount above 99.99 alone between two gaps is written "****": the file is written, so the
// day is named in a warning, not shown as a failed export.
TEST_F(GraphExportsTest, ADvwkDayWrittenStarredIsAWarningNotAnError)
{
    std::vector<TValueRow> rows;
    for (int minute = 0; minute < 3; ++minute)
        rows.push_back({RoundToMilliseconds(At(2005, 3, 1, 10, minute)), minute == 1 ? 150.0 : 0.0,
                        minute == 1 ? 0 : 0x2000});
    // 600 tenths of a second make one-minute values. The 150 at 10:01 stands between two flagged
    // rows at 10:00 and 10:02.
    store.Write(rows, 600);
    target = out.path() + "/dvwk.txt";
    TMessageIconCapture shown;
    Export(etDvwk123);
    EXPECT_TRUE(Written().contains("****")) << Written().toStdString();
    EXPECT_EQ(shown.Icons(), QList<TMessageIcon>{TMessageIcon::Warning});
    EXPECT_EQ(shown.Texts(), QStringList{LangText1(9301, DisplayDateText(At(2005, 3, 1)))});
}

TEST_F(GraphExportsTest, TheLockTimeQuestionEndsTheExportUnlessAnsweredYes)
{
    p.RedundantMode = 1;
    // Lies before the end of the period, 2 March 12:00, so the question is due.
    p.RedLockTime = At(2005, 3, 1, 12);
    answers = {QMessageBox::No};
    Export(etDvwk123);
    EXPECT_EQ(questions, QStringList({LangText(778) + "\n" + LangText(779)}));
    // No path was requested: the lock-time question comes before the save dialog, and No ends the
    // export there.
    EXPECT_TRUE(initialPaths.isEmpty());
    EXPECT_FALSE(QFile::exists(target));

    // One answer is enough, as the target does not exist yet and no replace question follows.
    answers = {QMessageBox::Yes};
    Export(etDvwk123);
    EXPECT_TRUE(Written().startsWith(" 0   000001234 1")) << Written().toStdString();
}

TEST_F(GraphExportsTest, WritersWithoutATypeCodeAndAWritersErrorShown)
{
    target = out.path() + "/md.txt";
    Export(gxMdPrecipitation);
    EXPECT_TRUE(Written().startsWith("1234  0 0   0 1 0 0 Nordpegel")) << Written().toStdString();

    // The prefix becomes the first field of the lines checked below.
    ProgramOptions.Prefix = "CQT";
    target = out.path() + "/sandre.txt";
    // Fetches the installed functions in order to add a list chooser; the save dialog and the
    // question of SetUp stay in use.
    auto chooser = SetGraphExportDialogs({});
    chooser.ChooseFromList = [](QWidget*, const QString&, const QString& label, const QStringList& items,
                                const QString& current) {
        EXPECT_EQ(label, "Type de mesures");
        EXPECT_EQ(items.size(), 7);
        // Returning the offered entry keeps the preselected measurement type.
        return current;
    };
    SetGraphExportDialogs(chooser);
    Export(gxSandre);
    EXPECT_TRUE(Written().contains("\r\nCQT|0000001234|01032005|01:00|0.50|2|9|\r\n")) << Written().toStdString();

    // A file takes the place of the folder, so the export fails. The message count covers the
    // whole test, so the two exports before must have shown none.
    target = out.path() + "/export.lgd/below";
    QFile blocker(out.path() + "/export.lgd");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    Export(etLgd);
    EXPECT_EQ(messages.Messages().size(), 1);
}

TEST_F(GraphExportsTest, OracleTextNeedsTheEditRightAndAConfirmationExcelAWorkbook)
{
    // The Oracle text is written to the program folder, which is pointed at the temporary folder
    // for this test.
    TProgramDirScope programDir(out.path());
    const TAccessRights rights = CurrentRights;
    // The rights are global, so the copy taken above is put back after the last Oracle export.
    CurrentRights.Edit = false;
    Export(gxOracleText);
    EXPECT_EQ(messages.Messages(), QStringList({LangText(629)}));
    CurrentRights.Edit = true;
    // With the right granted the confirmation comes next, and No ends the export.
    answers = {QMessageBox::No};
    Export(gxOracleText);
    EXPECT_EQ(questions, QStringList({LangText(1150)}));
    answers = {QMessageBox::Yes};
    Export(gxOracleText);
    CurrentRights = rights;
    // Set only to read the file: its name comes from the station and the end of the period, 2
    // March 12:00, not from the save dialog.
    target = out.path() + "/00001234200503021200.txt";
    EXPECT_TRUE(Written().startsWith("00001234,0001,01032005,010000,0.50\r\n")) << Written().toStdString();

    target = out.path() + "/values.xlsx";
    TUrlRecorder desktop;
    // Catches the request to open the workbook, so no spreadsheet program starts. The handler is
    // removed right after the export because the recorder is a local object.
    QDesktopServices::setUrlHandler("file", &desktop, "Open");
    Export(gxExcel);
    QDesktopServices::unsetUrlHandler("file");
    EXPECT_TRUE(QFile::exists(target));
    // Still the one message about the missing right, so the workbook export added none.
    EXPECT_EQ(messages.Messages().size(), 1);
    ASSERT_EQ(desktop.Opened.size(), 1); // the written workbook opens
    EXPECT_EQ(desktop.Opened[0].toLocalFile(), target);
}

// The tide file's window names the area that holds the station in the station tree.
TEST_F(GraphExportsTest, TheTideFileWindowShowsTheStationsArea)
{
    TStationTree tree;
    TStationTree* previousTree = MainStationTree();
    // The global pointer now refers to a local tree and has to be reset before the test returns.
    SetMainStationTree(&tree);
    auto workspace = std::make_shared<TWS>();
    workspace->Number = "1";
    TTreeNode* workspaceNode = tree.AddChild(nullptr, "WS");
    workspaceNode->SetData(workspace);
    auto region = std::make_shared<TGebiet>();
    region->Number = "000000000007";
    region->Name = "Nord";
    TTreeNode* regionNode = tree.AddChild(workspaceNode, "Nord");
    regionNode->SetData(region);
    auto station = std::make_shared<TMS>();
    station->Number = context.Station;
    station->Name = context.StationName;
    tree.AddChild(regionNode, context.StationName)->SetData(station);
    // Matches the workspace number "1" in the tree, under which the region and the station hang.
    context.Workspace = 1;

    QString shownRegion;
    // Scheduled before Export because the window is modal. The function reads the label while the
    // window is open and then rejects it, which lets Export return.
    QTimer::singleShot(0, [&] {
        if (auto* form = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            if (auto* label = form->findChild<QLabel*>("RegionLabel"))
                shownRegion = label->text();
            form->reject();
        }
    });
    Export(gxTideFile);
    SetMainStationTree(previousTree);
    EXPECT_EQ(shownRegion, "000000000007 / Nord");
}

TEST_F(GraphExportsTest, TheFreeTextWritesTheEditorsCopyTheOthersTheStoredSeries)
{
    TTestStore edited;
    edited.Write({{At(2005, 3, 1, 5), 77, 0}});
    auto copy = edited.Open();
    // A raw pointer: copy has to live until the last export here is done.
    context.EditedSeries = copy.get();
    target = out.path() + "/free.txt";
    Export(etFreeText);
    EXPECT_TRUE(Written().contains("77")) << Written().toStdString();
    // "0,5" would be the first stored value and would show that the saved series was written
    // instead of the edited one.
    EXPECT_FALSE(Written().contains("0,5")) << Written().toStdString();

    target = out.path() + "/out.uvf";
    // The edited copy is still set, yet this writer has to leave 77 out.
    Export(etUvf);
    EXPECT_FALSE(Written().contains("77")) << Written().toStdString();
    EXPECT_TRUE(messages.Messages().isEmpty()) << messages.Messages().join("\n").toStdString();
}

// The graph window's caption shows the day the CODEAU export writes and is given back at the end.
TEST_F(GraphExportsTest, CodeauShowsTheDayItWritesInTheWindowsCaption)
{
    QWidget window;
    window.setWindowTitle("Graph 0000001234");
    QStringList captions;
    // Connected after the first title was set, so only changes made during the export are
    // recorded.
    QObject::connect(&window, &QWidget::windowTitleChanged, [&captions](const QString& title) { captions << title; });
    context.Parent = &window;
    target = out.path() + "/codeau.txt";
    Export(etCodeau);
    EXPECT_TRUE(Written().contains("2005.03.01-05:00:00")) << Written().toStdString();
    // The last value of 1 March is stamped midnight, 2 March, which brings up the second day. The
    // original caption follows as the third change.
    EXPECT_EQ(captions, (QStringList{"01.03.2005", "02.03.2005", "Graph 0000001234"}));
    EXPECT_EQ(window.windowTitle(), "Graph 0000001234");
}

// The save dialog takes an existing file without a question of its own: the one question after it
// offers appending.
TEST_F(GraphExportsTest, AnExistingFileChosenInTheSaveDialogIsAskedAboutOnce)
{
    WriteOld();
    TGraphExportDialogs dialogs = SetGraphExportDialogs({});
    // Without a replacement function the real file dialog opens, while the question after it still
    // goes to the fixture's function.
    dialogs.SaveFile = nullptr;
    SetGraphExportDialogs(dialogs);
    answers = {QMessageBox::No};
    QStringList boxes;
    bool chosen = false;
    // Repeats, unlike the single shots above, because a box opened by the file dialog has to be
    // handled as well.
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            // A box seen here would be an extra question. It is noted and closed so that the test
            // fails on the list below and does not hang.
            boxes << box->text();
            box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes)->click() : box->reject();
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal); dialog && !chosen) {
            // The dialog may still be open at the next tick; this keeps it from being filled in
            // and accepted twice.
            chosen = true;
            // Typed, as the user does: the folder's listing is read in the background meanwhile.
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_TRUE(name);
            name->setText(target);
            // The file dialog's own accept, as its Save button, after this handler has returned: a
            // question it asks runs a loop of its own, in which the timer must come again.
            QMetaObject::invokeMethod(
                dialog, [dialog] { static_cast<QDialog*>(dialog)->accept(); }, Qt::QueuedConnection);
        }
    });
    answerer.start(20);
    Export(etLgd);
    // Stopped before the checks, as its function refers to local variables of this test.
    answerer.stop();
    EXPECT_TRUE(chosen);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
    EXPECT_EQ(questions, QStringList({LangText(430)}));
    // The fixture's answer No means append, so the old line stays in front.
    EXPECT_TRUE(Written().startsWith("old\r\n000001234")) << Written().toStdString();
}
