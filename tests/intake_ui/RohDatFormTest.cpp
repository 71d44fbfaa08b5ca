/*
 * Exercises the raw data pool window against real files in a temporary workspace: listing,
 * converting, deleting, copying, previewing and reporting. Tests put files into the pool before
 * they build the form, then press its buttons or send it keys and compare grid, folder and sensor
 * store. Conversions run in a worker and need the event loop pumped until their end is reported.
 * Folder and file choices go through replaceable callbacks, and questions are answered by the
 * fixture. Services and windows registered by a test are shared by the program, so that test
 * removes them again.
 */
#include "intake/ui/RohDatForm.h"
#include "intake/ui/RawPreviewForms.h"

#include "core/base/LangTexts.h"
#include "core/base/Services.h"
#include "intake/pool/RawConversionWindow.h"
#include "intake/raw/RawFileIndex.h"
#include "platform/dbase/DbfFile.h"
#include "tests/intake_raw/RawTransferTestUtil.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace rawtest;

namespace {

class RohDatFormTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetLanguageOffset(EnglishOffset);
        AddTransferStation(ws);
        // Answers every question with yes and records its text, so deletions go ahead without a
        // dialog. The lambda holds this fixture, hence TearDown must put the previous sink back
        // before the fixture dies.
        previousQuestion = SetQuestionSink([this](const QString& text) {
            questions << text;
            return true;
        });
    }
    void TearDown() override
    {
        SetQuestionSink(previousQuestion);
        SetLanguageOffset(GermanOffset);
    }

    // The folder ends with a separator: tests append a file name to it directly.
    QString Pool() const { return DefaultRawFolder(ws.WorkspaceFolder()); }
    // Returns the name of the stored file, not its path. The content is the same for every sensor;
    // only the sensor number and the mark differ, and the mark decides which unattended run picks
    // the file up.
    QString Store(const QString& sensor, TRawFileMark mark = TRawFileMark::None)
    {
        return StoreRawDataFile(Pool(), {Station, sensor, EncodeDate(2026, 12, 13), EncodeDate(2026, 12, 14),
                                         RawFixture("periodic15.raw"), QString(), mark});
    }
    // Belongs to sensor 0003, so the preview test finds it in grid row 1, behind the file of 0001.
    QString StoredEmpty()
    {
        return StoreRawDataFile(Pool(), {Station, "0003", EncodeDate(2026, 12, 13), EncodeDate(2026, 12, 13),
                                          "K01100000012K06 12340003K30 13.12.26", QString(), TRawFileMark::None});
    }
    static QTableWidget* Grid(TRohDatForm& form) { return form.findChild<QTableWidget*>("RohDatGrid"); }
    static QPushButton* Button(TRohDatForm& form, const char* name) { return form.findChild<QPushButton*>(name); }

    TWorkspaceFixture ws;
    TMessageCapture messages;
    TQuestionSink previousQuestion;
    QStringList questions;
};

// Counts the mouse presses that really arrive at the object it is installed on.
class TPressCounter : public QObject {
public:
    int Presses = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The comparison adds 1 for a press and 0 for other events. Returning false lets the event
        // go on to its target unchanged.
        Presses += event->type() == QEvent::MouseButtonPress;
        return false;
    }
};

} // namespace

TEST_F(RohDatFormTest, ListsThePoolAndConvertsAllRowsAwayWithDeleteAfter)
{
    const QString stored = Store("0001", TRawFileMark::Job);
    Store("0042"); // no such sensor: the file stays with its problem
    TRohDatForm form(TWorkspaceFixture::Workspace, ws.WorkspaceFolder(), {});
    EXPECT_EQ(form.windowTitle(), "Rawdata management");
    EXPECT_EQ(form.findChild<QLineEdit*>("PathEdit")->text(), Pool());
    QTableWidget* grid = Grid(form);
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->horizontalHeaderItem(2)->text(), "Station (No.)");
    // The grid columns used in these tests are 2 station, 3 sensor, 4 mark, 5 problem text and 6
    // file name.
    EXPECT_EQ(grid->item(0, 2)->text(), Station);
    EXPECT_EQ(grid->item(0, 4)->text(), "A");
    EXPECT_EQ(grid->item(0, 6)->text(), stored);
    EXPECT_TRUE(Button(form, "AllButton")->isEnabled());

    form.findChild<QCheckBox*>("DeleteAfterCheckBox")->setChecked(true);
    bool finished = false;
    // Connected before the click, so the end of the run cannot slip past.
    QObject::connect(&form, &TRohDatForm::ConversionFinished, [&] { finished = true; });
    Button(form, "AllButton")->click();
    // The run goes on in a worker; the window is locked meanwhile.
    EXPECT_FALSE(Button(form, "ExitButton")->isEnabled());
    ASSERT_TRUE(PumpUntil([&] { return finished; }));
    // Of the two rows the 0001 file is converted and deleted, so the 0042 file moves up to row 0.
    // Its mark turns to "/" and column 5 gives the reason, while its file is kept despite "delete
    // after".
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, 3)->text(), "0042");
    EXPECT_EQ(grid->item(0, 4)->text(), "/");
    EXPECT_FALSE(grid->item(0, 5)->text().isEmpty());
    EXPECT_FALSE(QFile::exists(Pool() + stored));
    EXPECT_EQ(ReadStore(ws, "0001").size(), 2u);
    EXPECT_TRUE(Button(form, "ExitButton")->isEnabled()); // the window is usable again
}

TEST_F(RohDatFormTest, UnattendedRunsShowThePoolLockedAndConvertOnlyTheirRows)
{
    const QString job = Store("0001", TRawFileMark::Job);
    const QString manual = Store("0001", TRawFileMark::Manual);
    // Registers both the conversion service and the pool's shell window; the end of the test takes
    // both out again.
    RegisterRohDatForm({});
    IRawConversionWindow* windows = TRawConversionWindowService::Get();
    ASSERT_TRUE(windows);
    // ConvertInWindow does not hand out its form, so it is looked up among the application's
    // visible top-level windows.
    auto shown = [] {
        TRohDatForm* found = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* form = qobject_cast<TRohDatForm*>(widget); form && form->isVisible())
                found = form;
        return found;
    };

    // After a polling job: the pool is shown locked with "delete after" ticked; its "A" row goes.
    bool done = false;
    // The call returns while the run is still going on, which lets the lines below see the locked
    // window. The callback refers to a local flag, so the test has to wait for it before leaving.
    windows->ConvertInWindow(TWorkspaceFixture::Workspace, TRawRunRows::Job, [&done] { done = true; });
    QPointer<TRohDatForm> form = shown();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->Mode(), TRohDatMode::Auto);
    // Both files are listed although only the job's file will be converted: the kind of run limits
    // the work, not the view.
    EXPECT_EQ(Grid(*form)->rowCount(), 2);
    EXPECT_FALSE(Grid(*form)->isEnabled());
    EXPECT_FALSE(Button(*form, "ExitButton")->isEnabled());
    EXPECT_TRUE(form->findChild<QCheckBox*>("DeleteAfterCheckBox")->isChecked());
    EXPECT_TRUE(windows->Busy());
    ASSERT_TRUE(PumpUntil([&] { return done; }));
    EXPECT_FALSE(windows->Busy());
    // Either state is a closed window: it may only be hidden yet, or already deleted, in which
    // case the QPointer is null.
    EXPECT_TRUE(!form || !form->isVisible()) << "closed at the end";
    EXPECT_FALSE(QFile::exists(Pool() + job));
    EXPECT_TRUE(QFile::exists(Pool() + manual));

    // After a manual read: on top of the communication window; its "M" row goes.
    done = false;
    windows->ConvertInWindow(TWorkspaceFixture::Workspace, TRawRunRows::ManualRead, [&done] { done = true; });
    // Looked up afresh, because the first run's window has closed.
    form = shown();
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    ASSERT_TRUE(PumpUntil([&] { return done; }));
    EXPECT_FALSE(QFile::exists(Pool() + manual));
    // Both files hold the same readings, so converting the second one leaves the store at 2
    // entries instead of adding up to 4.
    EXPECT_EQ(ReadStore(ws, "0001").size(), 2u);

    RegisterShellWindow(TShellWindow::RawDataPool, {});
    TRawConversionWindowService::Register(nullptr);
}

TEST_F(RohDatFormTest, DeletesAndCopiesTheSelectedRows)
{
    const QString first = Store("0001");
    const QString second = Store("0003");
    TRohDatForm form(TWorkspaceFixture::Workspace, ws.WorkspaceFolder(), {});
    QTableWidget* grid = Grid(form);
    grid->selectAll();

    QTemporaryDir other;
    QStringList asked;
    // Takes the place of the folder dialog and records each caption, which also shows later
    // whether the form asked at all.
    form.AskFolder = [&](const QString& caption, const QString&) {
        asked << caption;
        return other.path();
    };
    Button(form, "CopyButton")->click();
    EXPECT_EQ(asked, QStringList{"Copy - Raw data"});
    // The copies form a readable pool of their own. The separator is added because
    // QTemporaryDir::path() has none at its end.
    EXPECT_EQ(ReadRawPoolEntries(other.path() + "/").size(), 2u);

    // This replaces the selection of all rows, so exactly one question follows and only the first
    // file goes.
    grid->selectRow(0);
    Button(form, "DeleteButton")->click();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], "Do you really want to delete " + first + " (" + Station + "/0001)?");
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, 6)->text(), second);
    EXPECT_FALSE(QFile::exists(Pool() + first));

    // A row whose file is gone is reported and copies nothing.
    QFile::remove(Pool() + second);
    grid->selectRow(0);
    asked.clear();
    Button(form, "CopyButton")->click();
    // The missing file is noticed before a target folder is asked for, so the user does not choose
    // one for nothing.
    EXPECT_TRUE(asked.isEmpty());
    ASSERT_FALSE(messages.Messages().isEmpty());
    EXPECT_TRUE(messages.Messages().last().startsWith("File " + second));

    // Deleting the last row leaves no row buttons to press.
    grid->selectRow(0);
    Button(form, "DeleteButton")->click();
    // The row goes even though its file was already gone from the disk; otherwise a stale entry
    // could not be removed from the list.
    EXPECT_EQ(grid->rowCount(), 0);
    EXPECT_FALSE(Button(form, "AllButton")->isEnabled());
}

TEST_F(RohDatFormTest, CtrlAltCCopiesOutsideFilesIn)
{
    QTemporaryDir outside;
    const QString path = outside.filePath("logger.raw");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(RawFixture("periodic15.raw"));
    // Closing writes the buffered bytes to disk before the form copies the file.
    file.close();
    // The folder must exist before its index is opened. The pool starts empty, so the one row
    // found later can only come from the copy.
    QDir().mkpath(Pool());
    OpenRawIndex(Pool());
    TRohDatForm form(TWorkspaceFixture::Workspace, ws.WorkspaceFolder(), {});
    form.AskFiles = [&](const QString&, const QString&) { return QStringList{path}; };
    QKeyEvent key(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    QApplication::sendEvent(&form, &key);
    ASSERT_EQ(Grid(form)->rowCount(), 1);
    // The outside name logger.raw says nothing about a station, so the number has to come from the
    // file's content.
    EXPECT_EQ(Grid(form)->item(0, 2)->text(), Station);
    EXPECT_EQ(form.windowTitle(), "Rawdata management");
}

TEST_F(RohDatFormTest, PreviewsShowTheFileAsTextAndAsACurve)
{
    const QString file = Store("0001");
    // A file without values: the curve's range becomes 0..1.
    const QString empty = StoredEmpty();
    // The previews become children of this owner and not of the pool window. That is why they can
    // be found here and outlive the form.
    QWidget owner;
    auto* form = new TRohDatForm(TWorkspaceFixture::Workspace, ws.WorkspaceFolder(), {}, &owner);
    QTableWidget* grid = Grid(*form);
    grid->setCurrentCell(0, 0);
    Button(*form, "TableButton")->click();
    // Searched by type alone, which is enough because only one text preview is open under the
    // owner.
    auto* text = owner.findChild<TUV3RohNumFrm*>();
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->windowTitle().endsWith("(" + file + ")"));
    EXPECT_TRUE(text->findChild<QTextEdit*>("RichEdit")->toPlainText().startsWith("K01100000012"));
    EXPECT_EQ(Button(*form, "TableButton")->text(), "Table");

    grid->setCurrentCell(1, 0);
    Button(*form, "GraphicButton")->click();
    auto* graph = owner.findChild<TUV3RohGrafFrm*>();
    ASSERT_TRUE(graph);
    // Painting into a pixmap runs the drawing code without showing the window, here with no values
    // at all.
    graph->grab();
    EXPECT_EQ(graph->Min(), 0.f);
    EXPECT_EQ(graph->Max(), 1.f);
    // Closing the pool window leaves the previews open.
    delete form;
    EXPECT_TRUE(owner.findChild<TUV3RohGrafFrm*>());

    // A row whose file is gone opens nothing.
    TRohDatForm again(TWorkspaceFixture::Workspace, ws.WorkspaceFolder(), {}, &owner);
    // Removed only after the second form was built, so its grid still lists the file.
    QFile::remove(Pool() + empty);
    Grid(again)->setCurrentCell(1, 0);
    Button(again, "GraphicButton")->click();
    // The one curve window is the earlier preview; the failed attempt added none.
    EXPECT_EQ(owner.findChildren<TUV3RohGrafFrm*>().size(), 1);
    ASSERT_FALSE(messages.Messages().isEmpty());
    EXPECT_TRUE(messages.Messages().last().startsWith("File " + empty));
}

TEST_F(RohDatFormTest, PreviewsTakeTheMouseWhileThePoolWindowIsModal)
{
    Store("0001");
    RegisterRohDatForm({});
    QPointer<TUV3RohNumFrm> preview;
    // Stays -1 if no preview was found, which differs from 0, a press that was sent but did not
    // arrive.
    int presses = -1;
    // Runs inside the modal pool window's own loop, as the user's clicks do.
    QTimer::singleShot(0, [&] {
        auto* form = qobject_cast<TRohDatForm*>(QApplication::activeModalWidget());
        if (!form)
            return;
        Grid(*form)->setCurrentCell(0, 0);
        Button(*form, "TableButton")->click();
        // No owner was given this time, so the preview is a top-level window and is found there.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* text = qobject_cast<TUV3RohNumFrm*>(widget))
                preview = text;
        if (preview) {
            QWidget* target = preview->findChild<QTextEdit*>("RichEdit")->viewport();
            TPressCounter counter;
            target->installEventFilter(&counter);
            // The event is addressed to the window, so the point inside the text view is converted
            // to the preview's coordinates.
            const QPointF at = target->mapTo(preview, QPoint(5, 5));
            QMouseEvent press(QEvent::MouseButtonPress, at, preview->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            // Sent to the window handle, so Qt finds the widget under the point as with a real
            // click. Sent straight to the viewport, the press would be counted whatever the
            // window's state.
            QApplication::sendEvent(preview->windowHandle(), &press);
            presses = counter.Presses;
        }
        // Ends the modal loop, and with it the waiting OpenShellWindow call.
        form->close();
    });
    TShellWindowRequest request;
    request.Workspace = TWorkspaceFixture::Workspace;
    EXPECT_TRUE(OpenShellWindow(TShellWindow::RawDataPool, request));
    RegisterShellWindow(TShellWindow::RawDataPool, {});
    ASSERT_TRUE(preview);
    EXPECT_EQ(presses, 1);
    // The pool window is gone; its preview stays open.
    EXPECT_TRUE(preview->isVisible());
    // The preview has no owner that would delete it.
    delete preview;
}

TEST_F(RohDatFormTest, CtrlEWritesAWafisReportOfEachSelectedFile)
{
    // Stands in for the report service: it writes no file but notes what it was asked for, one
    // entry per selected row.
    struct TReports : IWafisReportService {
        QStringList written;
        QString ExportWafisReport(TSensorData&, const QString& station, const QString& sensor, const QString& path,
                                  const QString& unit) override
        {
            written << QStringLiteral("%1/%2 %3 %4").arg(station, sensor, QFileInfo(path).fileName(), unit);
            return QString();
        }
    } reports;
    // The service keeps a pointer to a local object, so it is unregistered at the end, before that
    // object goes out of scope.
    TService<IWafisReportService>::Register(&reports);
    Store("0001");
    Store("0002");
    TRohDatForm form(TWorkspaceFixture::Workspace, ws.WorkspaceFolder(), {});
    QTemporaryDir target;
    form.AskFolder = [&](const QString&, const QString&) { return target.path(); };
    Grid(form)->selectAll();
    QKeyEvent ctrlE(QEvent::KeyPress, Qt::Key_E, Qt::ControlModifier);
    QApplication::sendEvent(&form, &ctrlE);
    // Characters 7 to 10 of the station number plus today's date: station 0000001234 on 13.12.2026
    // would give 1234261213.zuv. The sensor is not part of the name, so both reports get the same
    // one.
    const QString name = Station.mid(6, 4) + QDate::currentDate().toString("yyMMdd") + ".zuv";
    EXPECT_EQ(reports.written, (QStringList{Station + "/0001 " + name + " m", Station + "/0002 " + name + " m"}));
    EXPECT_TRUE(Button(form, "SelectedButton")->isEnabled());
    TService<IWafisReportService>::Register(nullptr);
}
