/*
 * Builds the small dialogs, drives them through their child widgets and checks the state they
 * leave behind. Most steps run synchronously, since a programmatic click or key event finishes its
 * handler before it returns. Calls that run a modal loop block the test, so a zero-delay timer is
 * queued before them and its callback acts inside that loop. Where translated captions are
 * compared with fixed words, a scope object sets the language before the dialog is built. Files
 * and folders live in temporary directories that vanish with the test.
 */
#include "core/base/LangTexts.h"
#include "core/base/ProgramFolder.h"
#include "core/ui/BrowserForm.h"
#include "core/ui/DateTimeDialog.h"
#include "core/ui/FilePathDlg.h"
#include "core/ui/InputMemoForm.h"
#include "core/ui/ProtocolForm.h"
#include "core/ui/SelectionListForm.h"
#include "core/ui/TimerMessageForm.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFile>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextLayout>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// Runs the test in one language and restores the previous one.
class TLanguageScope {
public:
    // The initializer runs before the body, so the old offset is read before the new one replaces
    // it.
    explicit TLanguageScope(int offset) : previous(LanguageOffset()) { SetLanguageOffset(offset); }
    // Runs on an early return from a failed ASSERT too, so a later test does not inherit this
    // language.
    ~TLanguageScope() { SetLanguageOffset(previous); }

private:
    int previous;
};

// Searches the whole tree below parent for an object of type T with this object name. A miss is
// reported with EXPECT, because ASSERT cannot be used in a function that returns a value; the
// caller then gets null.
template <class T> T* Child(QObject* parent, const char* name)
{
    T* child = parent->findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Clicks OK of whatever modal dialog comes up next, once the event loop runs.
void ClickOkOfNextModal()
{
    // The callback waits for the next pass of an event loop. Queue it directly before the blocking
    // call: if no modal window is up when it fires, nothing is clicked and the call would keep
    // waiting.
    QTimer::singleShot(0, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->findChild<QPushButton*>("OKButton")->click();
        }
    });
}

} // namespace

// The first form is prepared but never shown, which makes the effect of OK on the timer checkable
// without waiting. The second one goes through the real modal loop.
TEST(TimerMessageForm, OkStopsTheTimerAndTheTimerClosesWithOk)
{
    TLanguageScope english(EnglishOffset);
    TTimerMessageForm form;
    form.Prepare("Caption", "Line one", 5);
    auto* timer = Child<QTimer>(&form, "Timer");
    // Prepare takes seconds and the timer counts milliseconds: 5 becomes 5000.
    EXPECT_EQ(timer->interval(), 5000);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(form.windowTitle(), "Caption");
    EXPECT_EQ(Child<QPlainTextEdit>(&form, "Memo")->toPlainText(), "Line one");
    EXPECT_EQ(Child<QPushButton>(&form, "OKButton")->text(), "OK");
    Child<QPushButton>(&form, "OKButton")->click();
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(form.result(), QDialog::Accepted);

    // Shown modally, the window closes by itself when its time is up (shortened here).
    TTimerMessageForm timed;
    // Fires inside the loop of ShowFor. Starting the running timer again with 10 replaces its
    // interval, so the test waits about 10 ms instead of 5 seconds.
    QTimer::singleShot(0, [&] { Child<QTimer>(&timed, "Timer")->start(10); });
    EXPECT_EQ(timed.ShowFor("Caption", "Text", 5), QDialog::Accepted);
}

// "OK" reads the same in both languages, so "Abbrechen" is what proves the translation. The title
// belongs to the caller and must survive it.
TEST(InputMemoForm, TranslatesOnlyItsButtonsAndGivesTheTextBack)
{
    TLanguageScope german(GermanOffset);
    TInputMemoForm form;
    form.setWindowTitle("Bemerkung");
    form.SetText("first\nsecond");
    EXPECT_EQ(Child<QPushButton>(&form, "CancelButton")->text(), "Abbrechen");
    EXPECT_EQ(Child<QPushButton>(&form, "OKButton")->text(), "OK");
    Child<QPushButton>(&form, "OKButton")->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.Text(), "first\nsecond");
    EXPECT_EQ(form.windowTitle(), "Bemerkung");
}

TEST(FilePathDlg, FollowsThePresetPathAndTheSelection)
{
    TLanguageScope english(EnglishOffset);
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("one/deep"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("two"));
    // Built with QDir, the paths use forward slashes like QFileSystemModel::filePath, so they can
    // be compared as plain strings.
    const QString one = QDir(dir.path()).filePath("one");
    const QString two = QDir(dir.path()).filePath("two");

    TFilePathDlg dlg;
    // The preset has to be in place before show; the checks below expect the opened dialog to have
    // selected it.
    dlg.Path = one;
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    QApplication::processEvents();
    auto* list = Child<QTreeView>(&dlg, "FolderList");
    auto* model = qobject_cast<QFileSystemModel*>(list->model());
    EXPECT_EQ(dlg.Path, one);
    EXPECT_EQ(model->filePath(list->currentIndex()), one);
    EXPECT_TRUE(one.startsWith(Child<QComboBox>(&dlg, "DriveBox")->currentText()));
    EXPECT_EQ(Child<QLabel>(&dlg, "PathLabel")->text(), "Path:");
    EXPECT_EQ(Child<QLabel>(&dlg, "DriveLabel")->text(), "Drive:");
    EXPECT_EQ(Child<QPushButton>(&dlg, "CancelButton")->text(), "Cancel");

    // No events are processed before the check, so Path has to follow the selection within this
    // call.
    list->setCurrentIndex(model->index(two));
    EXPECT_EQ(dlg.Path, two);
    // Without a current folder the path becomes empty; it does not keep the last folder.
    list->setCurrentIndex(QModelIndex());
    EXPECT_EQ(dlg.Path, "");
    dlg.close();
}

// Sixty siblings make the list long enough to need scrolling, and the preset sits below the last
// of them. Selecting it is not enough: it must still be in view after the rows have moved.
TEST(FilePathDlg, PresetFolderStaysInViewWhileTheFoldersLoad)
{
    QTemporaryDir dir;
    for (int i = 0; i < 60; ++i) {
        // Two padded digits give f00 to f59, so the order by name is also the order by number.
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0'))));
    }
    ASSERT_TRUE(QDir(dir.path()).mkpath("f59/deep"));
    TFilePathDlg dlg;
    dlg.Path = QDir(dir.path()).filePath("f59/deep");
    dlg.show();
    auto* list = Child<QTreeView>(&dlg, "FolderList");
    // The folders arrive from a background thread and are sorted afterwards, f59 last of all.
    ASSERT_TRUE(WaitUntil([&] {
        // Results of the loading thread reach the model through this thread's events; without this
        // call the wait would see no change.
        QApplication::processEvents();
        // The current folder is "deep" and its parent is f59. Rows count from 0, so f59 stands at
        // 59 once all its siblings are listed and sorted.
        return list->currentIndex().isValid() && list->currentIndex().parent().row() == 59;
    }));
    EXPECT_TRUE(WaitUntil([&] {
        QApplication::processEvents();
        // visualRect is in viewport coordinates, so a row scrolled away lies outside the
        // viewport's rectangle. A partly visible row is enough.
        return list->viewport()->rect().intersects(list->visualRect(list->currentIndex()));
    }));
    dlg.close();
}

TEST(DateTimeDialog, OkNeedsANumberOnlyWhileTheValueFieldIsVisible)
{
    TDateTimeDialog dlg;
    dlg.show();
    // Point and comma both count as the decimal sign: "1.5" and "1,5" give 1.5. The last case
    // repeats "abc" with the field hidden, and there OK closes the dialog.
    const struct {
        const char* text;
        bool visible;
        bool closes;
        double value;
    } cases[] = {
        {"1.5", true, true, 1.5}, {"1,5", true, true, 1.5}, {"-0,25", true, true, -0.25},
        {"abc", true, false, 0},  {"", true, false, 0},     {"abc", false, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Clears the outcome of the previous case. Otherwise "abc" would still read as Accepted,
        // left over from "-0,25".
        dlg.setResult(QDialog::Rejected);
        // An accepted case has closed the dialog. It must be up again before the field is set,
        // since a child of a hidden window does not count as visible.
        dlg.show();
        dlg.ValueEdit->setVisible(c.visible);
        dlg.ValueEdit->setText(c.text);
        dlg.OKButton->click();
        EXPECT_EQ(dlg.result() == QDialog::Accepted, c.closes);
        EXPECT_EQ(dlg.isVisible(), !c.closes);
        // A refused or hidden text has no number to compare.
        if (c.closes && c.visible) {
            EXPECT_DOUBLE_EQ(dlg.Value(), c.value);
        }
    }
}

// Enter must act as a move through the fields and not press a default button, which is why the
// dialog must still be visible at the end.
TEST(DateTimeDialog, EnterMovesToTheNextControl)
{
    TDateTimeDialog dlg;
    dlg.show();
    // Keyboard focus is given only within the active window, so without this the ASSERT on the
    // focus widget could fail.
    QApplication::setActiveWindow(&dlg);
    dlg.TimePicker->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), dlg.TimePicker);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(dlg.TimePicker, &enter);
    EXPECT_EQ(QApplication::focusWidget(), dlg.ValueEdit);
    EXPECT_TRUE(dlg.isVisible());
}

// One form serves all the cases, so each Prepare must replace the previous items; the count check
// would notice entries that were added to the old ones.
TEST(SelectionListForm, PreselectsAndReturnsTheChosenIndex)
{
    TSelectionListForm form;
    auto* combo = Child<QComboBox>(&form, "ComboBox");
    const QStringList three{"a", "b", "c"};
    // For three entries 1 and 2 are kept, while 7 and -3 lie outside 0 to 2 and fall back to 0. An
    // empty list has nothing to select and gives -1.
    const struct {
        QStringList list;
        int preselected;
        int expected;
    } cases[] = {{three, 1, 1}, {three, 7, 0}, {three, -3, 0}, {three, 2, 2}, {{}, 0, -1}};
    for (const auto& c : cases) {
        form.Prepare(c.list, "Caption", "Choose:", c.preselected);
        EXPECT_EQ(combo->currentIndex(), c.expected);
        EXPECT_EQ(combo->count(), c.list.size());
        Child<QPushButton>(&form, "OKButton")->click();
        EXPECT_EQ(form.ChosenIndex(), c.expected);
    }
    EXPECT_EQ(Child<QLabel>(&form, "Label")->text(), "Choose:");
    EXPECT_EQ(form.windowTitle(), "Caption");

    // Closed by its window button after an earlier choice: -1.
    form.Prepare(three, "Caption", "Choose:", 2);
    form.show();
    // Index 2 is still selected in the combo box here, but a window closed without OK must not
    // report it.
    form.close();
    EXPECT_EQ(form.ChosenIndex(), -1);

    // Has to be queued first, because ChooseFromList returns only after its dialog has closed. OK
    // then confirms the preselected index 1.
    ClickOkOfNextModal();
    EXPECT_EQ(ChooseFromList(nullptr, three, "Caption", "Label", 1), 1);
}

TEST(BrowserForm, PreviewLoadsOnlyItsOwnPageAndNothingRemote)
{
    QTemporaryDir home;
    // Makes the temporary folder the program folder, where the preview page is looked up. It must
    // be in force before the first Navigate.
    const TProgramDirScope programDir(home.path());
    // The file is closed when f goes out of scope, so the page is complete on disk before a form
    // loads it. A failed ASSERT leaves just this lambda.
    auto write = [&](const QString& name, const QByteArray& html) {
        QFile f(QDir(home.path()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(html);
    };
    write("empty.htm", "<html><body></body></html>");
    write("other.htm", "<html><body>other</body></html>");
    write("empty.htm.other.htm", "<html><body>look-alike</body></html>");
    const QUrl other = QUrl::fromLocalFile(QDir(home.path()).filePath("other.htm"));

    TMessageCapture messages;
    // The form lives on the heap because it deletes itself on close; QPointer turns null at that
    // moment, which makes the deletion visible to the test.
    QPointer<TBrowserForm> preview = new TBrowserForm;
    EXPECT_EQ(preview->windowTitle(), "VANTOR3 HTML Preview");
    EXPECT_TRUE(preview->Navigate(TBrowserForm::PreviewPageUrl()));
    EXPECT_FALSE(preview->Busy);
    // The look-alike file begins with the preview page's name and the last address ends with it,
    // so comparing only the start or the end of an address would let one through.
    const QUrl refused[] = {
        other,
        QUrl::fromLocalFile(QDir(home.path()).filePath("empty.htm.other.htm")),
        QUrl("http://example.com/empty.htm"),
        QUrl("https://example.com/x?empty.htm"),
    };
    for (const QUrl& url : refused) {
        EXPECT_FALSE(preview->Navigate(url)) << url.toString().toStdString();
    }
    // One message for each of the four refusals and none for the page that loaded. ASSERT stops
    // the test before the list is indexed.
    ASSERT_EQ(messages.Messages().size(), 4);
    EXPECT_EQ(messages.Messages()[0], "URL: " + other.toString());
    EXPECT_EQ(preview->Browser()->source(), TBrowserForm::PreviewPageUrl());

    // A link in the page goes through the same check.
    preview->SetBodyHtml("<a href=\"other.htm\">x</a><img src=\"http://example.com/p.png\">");
    // The relative address is resolved against the current page, giving other.htm in the same
    // folder. Its refusal is the fifth message.
    preview->Browser()->setSource(QUrl("other.htm"));
    EXPECT_EQ(messages.Messages().size(), 5);
    // The browser asks this function for the pictures of a page. An invalid variant means that no
    // data was fetched.
    EXPECT_FALSE(preview->Browser()
                     ->loadResource(QTextDocument::ImageResource, QUrl("http://example.com/p.png"))
                     .isValid());

    // Help use goes anywhere local, still nothing remote.
    TBrowserForm help;
    help.AllowNavigation = true;
    EXPECT_TRUE(help.Navigate(other));
    EXPECT_TRUE(help.Browser()->toPlainText().contains("other"));
    EXPECT_FALSE(help.Navigate(QUrl("http://example.com/")));
    // A page that is not there says so instead of a blank window.
    const QUrl missing = QUrl::fromLocalFile(QDir(home.path()).filePath("ProDoc/ScriptReference/Foo.htm"));
    EXPECT_FALSE(help.Navigate(missing));
    // The expected text comes from the same table with the same path, so the check holds in
    // whichever language is set.
    EXPECT_EQ(help.Browser()->toPlainText(), LangText1(9995, missing.toLocalFile()));

    // The window frees itself on close; the opener's pointer clears.
    preview->show();
    preview->close();
    // Closing merely schedules the deletion. No event loop runs here, so the pending delete events
    // are sent by hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(preview.isNull());

    // A preview page copied from a case-insensitive file system is the page in any case.
    QFile::rename(QDir(home.path()).filePath("empty.htm"), QDir(home.path()).filePath("EMPTY.HTM"));
    TBrowserForm copied;
    EXPECT_TRUE(copied.Navigate(TBrowserForm::PreviewPageUrl()));
    // The address asked for is spelled empty.htm, but the source must show the name the file
    // really has on disk.
    EXPECT_EQ(copied.Browser()->source(), QUrl::fromLocalFile(QDir(home.path()).filePath("EMPTY.HTM")));
}

TEST(ProtocolForm, ShowsLoadsSavesAndHighlightsLines)
{
    TLanguageScope english(EnglishOffset);
    QTemporaryDir dir;
    TProtocolForm form;
    EXPECT_EQ(form.windowTitle(), "Log");
    EXPECT_EQ(form.menuBar()->findChild<QMenu*>("Datei1")->title(), "&File");

    form.SetText("ok line\n- failed line");
    form.AddLine("last");
    EXPECT_EQ(form.Text(), "ok line\n- failed line\nlast");
    // Start and length, not start and end: in "ok line" position 3 is the "l", and four characters
    // give "line".
    form.SelectRange(3, 4);
    EXPECT_EQ(form.Memo()->textCursor().selectedText(), "line");

    const QString saved = dir.filePath("log.txt");
    ASSERT_TRUE(form.SaveLines(saved));
    TProtocolForm other;
    other.LoadFile(dir.filePath("missing.txt"));
    EXPECT_EQ(other.Text(), "");
    other.LoadFile(saved);
    EXPECT_EQ(other.Text(), form.Text());
    // Files from elsewhere: a byte-order mark, old Mac line ends, Windows-1252.
    const std::pair<QByteArray, QString> foreign[] = {{"\xEF\xBB\xBF" "eins\r\nzwei\r\n", "eins\nzwei"},
                                                      {"a\rb\r", "a\nb"},
                                                      {"Ma\xDF\r\n", QString::fromUtf8("Ma\xC3\x9F")}};
    // The byte DF alone is not valid UTF-8; as Windows-1252 it is the sharp s, which UTF-8 writes
    // as C3 9F. The line end after the last line must not produce an empty extra line.
    for (const auto& [bytes, text] : foreign) {
        QFile file(dir.filePath("foreign.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        // Writes the buffered bytes out before LoadFile opens the same file by name.
        file.close();
        other.LoadFile(file.fileName());
        EXPECT_EQ(other.Text(), text);
    }

    // Collects the lines with a white-on-red range. The colours are read from the block layouts,
    // where a syntax highlighter puts them, so the text's own character formats are not consulted.
    auto redLines = [&] {
        QStringList lines;
        for (QTextBlock b = form.Memo()->document()->begin(); b.isValid(); b = b.next()) {
            for (const QTextLayout::FormatRange& r : b.layout()->formats()) {
                if (r.format.background().color() == Qt::red && r.format.foreground().color() == Qt::white) {
                    lines << b.text();
                }
            }
        }
        return lines;
    };
    EXPECT_TRUE(redLines().isEmpty());
    // Highlighting is off at first; switching it on must colour the text already there, without
    // setting it again.
    form.SetHighlightErrors(true);
    EXPECT_EQ(redLines(), QStringList{"- failed line"});
}

TEST(ProtocolForm, ALogThatCannotBeSavedSaysSoInTheUsersLanguage)
{
    TLanguageScope german(GermanOffset);
    QTemporaryDir dir;
    // The parent folder is never created, so the file cannot be opened for writing.
    const QString target = dir.filePath("missing-folder/log.txt");
    TProtocolForm form;
    form.SetText("line");
    TMessageCapture messages;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->setDirectory(dir.path());
        dialog->selectFile("missing-folder/log.txt");
        // done ends the dialog at once, whereas accept would first check the chosen path. The call
        // goes through QDialog because QFileDialog declares done as protected.
        static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
    });
    form.Speichernunter1Click();
    EXPECT_FALSE(QFile::exists(target));
    // Joining all messages also catches a surplus one, since it would lengthen the text.
    EXPECT_EQ(messages.Messages().join('|').toStdString(),
              LangText1(9402, QDir::toNativeSeparators(target)).toStdString());
}
