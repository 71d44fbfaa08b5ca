#include "comm/ui/TextFileViewForm.h"

#include "core/base/LangTexts.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextEdit>
#include <gtest/gtest.h>

TEST(TextFileViewForm, ShowsDeletesAndFollowsItsFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("KAZAL000.TXT");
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
    QCoreApplication::processEvents();
    EXPECT_EQ(view->toPlainText(), "first line\n");
    EXPECT_EQ(other->findChild<QTextEdit*>("RichEdit1")->toPlainText(), "- " + LangText(5004) + " -");

    form->findChild<QAction*>("Delete1")->trigger();
    EXPECT_EQ(view->toPlainText(), "");
    EXPECT_EQ(QFile(path).size(), 0);
    form->findChild<QAction*>("Exit1")->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    delete other;
    TService<IProtocolFileViewService>::Register(nullptr);
}
