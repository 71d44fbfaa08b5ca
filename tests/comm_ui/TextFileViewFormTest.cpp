/*
 * Drives the protocol text form as a user would, against files in a temporary folder: an append
 * must reach the view of that file and no other, Delete1 must empty file and view together, and
 * Exit1 must destroy the form. The view is found by its object name and the actions are triggered
 * directly. The last test lays a file out in both font sizes and measures that columns line up and
 * long lines stay whole.
 */
#include "comm/ui/TextFileViewForm.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <gtest/gtest.h>

TEST(TextFileViewForm, ShowsDeletesAndFollowsItsFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("KAZAL000.TXT");
    // Allocated on the heap because Exit1 deletes the form; the QPointer turns null when that
    // happens.
    auto* form = new TTextFileViewForm(path, true);
    QPointer<TTextFileViewForm> guard(form);
    auto* view = form->findChild<QTextEdit*>("RichEdit1");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->toPlainText(), "- " + LangText(5004) + " -");
    EXPECT_EQ(form->windowTitle(), LangText(5500));
    EXPECT_EQ(view->font().pointSize(), 9);
    form->show();

    RegisterProtocolFileViews();
    auto* other = new TTextFileViewForm(dir.filePath("other.txt"));
    AppendProtocolFile(path, 0, "first line\n");
    // Events run before the check, so a refresh that arrives through the event queue counts as
    // well as an immediate one.
    QCoreApplication::processEvents();
    EXPECT_EQ(view->toPlainText(), "first line\n");
    EXPECT_EQ(other->findChild<QTextEdit*>("RichEdit1")->toPlainText(), "- " + LangText(5004) + " -");

    form->findChild<QAction*>("Delete1")->trigger();
    EXPECT_EQ(view->toPlainText(), "");
    EXPECT_EQ(QFile(path).size(), 0);
    form->findChild<QAction*>("Exit1")->trigger();
    // processEvents does not carry out a deferred delete from this level, so these events are sent
    // explicitly before the guard is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    delete other;
    // Clears the service for the tests that follow in the same process.
    TService<IProtocolFileViewService>::Register(nullptr);
}

// A protocol file whose name a folder has taken cannot be emptied: the user is told, and the view
// keeps the text it showed instead of looking deleted.
TEST(TextFileViewForm, ADeleteThatCannotEmptyTheFileKeepsTheViewAndSaysSo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("KAZAL000.TXT");
    AppendProtocolFile(path, 0, "first line\n");
    TTextFileViewForm form(path);
    auto* view = form.findChild<QTextEdit*>("RichEdit1");
    ASSERT_EQ(view->toPlainText(), "first line\n");
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkdir(path));
    QStringList messages;
    auto previous = SetMessageSink([&](const QString& text) { messages << text; });
    form.findChild<QAction*>("Delete1")->trigger();
    SetMessageSink(previous);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(path));
    EXPECT_EQ(view->toPlainText(), "first line\n");
}

// A polling protocol lines its values up in columns of characters, some lines wider than the window.
TEST(TextFileViewForm, ProtocolColumnsStayAlignedOnUnwrappedLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("KAZAL001.TXT");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 20 characters of time stamp plus 300 of filler make 320, far more than a window 400 pixels
    // wide can show.
    const QByteArray wide = "01.03.2024 10:00:00 " + QByteArray(300, 'x');
    file.write("iiii|1\nMMMM|2\n" + wide + "\n");
    file.close();
    for (const bool smallFont : {false, true}) {
        SCOPED_TRACE(smallFont);
        TTextFileViewForm form(path, smallFont);
        form.resize(400, 300);
        form.show();
        QCoreApplication::processEvents();
        ShowForALook(form);
        auto* view = form.findChild<QTextEdit*>("RichEdit1");
        ASSERT_NE(view, nullptr);
        const QFontMetrics metrics(view->font());
        // The narrowest and widest letters advance equally only in a fixed-pitch font, which is
        // what puts both bars in one column.
        EXPECT_EQ(metrics.horizontalAdvance("iiii"), metrics.horizontalAdvance("MMMM"));
        const QTextBlock longLine = view->document()->findBlockByNumber(2);
        ASSERT_EQ(longLine.text().size(), wide.size());
        // A wrapped block would have more than one layout line.
        EXPECT_EQ(longLine.layout()->lineCount(), 1);
    }
}
