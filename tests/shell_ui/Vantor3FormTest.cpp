/*
 * Drives the main window through start, alarm entries, splash handling and close in one process,
 * with a temporary program folder and settings folder for each test. The fixture sets the
 * process-wide folders and options first, since the forms are built on that state. A test then
 * shows the form, lets the event loop run, acts through the form or the service registry, and
 * checks widgets and registered services. Stubs stand in for the plugin and message queue services
 * and are taken out of the registry again before they go out of scope.
 */
#include "core/base/LangTexts.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramOptions.h"
#include "core/base/ProgramState.h"
#include "core/base/Services.h"
#include "core/stations/WorkspaceLoader.h"
#include "platform/settings/Registry.h"
#include "shell/AlarmList.h"
#include "shell/Heartbeat.h"
#include "shell/ProgramSettings.h"
#include "shell/ShellState.h"
#include "shell/Startup.h"
#include "shell/ui/SplashForm.h"
#include "shell/ui/Vantor3Form.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

class Vantor3FormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // RunMainBlock comes last, so it runs with this test's folders and default options in
        // place and not with what an earlier test left behind.
        SetProgramDir(home.path());
        SetSettingsFolder(settings.path());
        ProgramOptions = TProgramOptions();
        RunMainBlock();
    }
    void TearDown() override
    {
        // The settings path is withdrawn here because the temporary folder behind it is deleted
        // when the fixture is destroyed, right after TearDown.
        SetSettingsFolder({});
        ProgramOptions = TProgramOptions();
        // The paths are global and are cleared through a reference; clearing copies would leave
        // them filled for the next test.
        for (auto& path : WorkspacePaths)
            path.clear();
    }
    QTemporaryDir home;
    QTemporaryDir settings;
    TMessageCapture messages;
};

}  // namespace

TEST_F(Vantor3FormTest, ProgramStartsShowsItsAlarmListAndShutsDown)
{
    // Created on the heap so that the test can delete the form itself and then check what its
    // destruction leaves behind.
    auto* form = new TVantor3Form;
    int asked = 0;
    // Answers the close question in code, so no dialog waits for a user, and counts how often it
    // is asked.
    form->ConfirmClose = [&] {
        ++asked;
        return true;
    };
    EXPECT_EQ(form->windowTitle(), QStringLiteral("VANTOR 3"));
    form->show();
    QApplication::processEvents();
    ASSERT_TRUE(form->StartSucceeded());
    EXPECT_TRUE(form->Heartbeat().Active());
    EXPECT_TRUE(QFileInfo::exists(home.filePath(QStringLiteral("WS_DATEI.DB"))));
    EXPECT_EQ(TService<IAlarmListService>::Get(), &form->AlarmList());

    auto* list = form->findChild<QTreeWidget*>(QStringLiteral("AlarmListBox"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->headerItem()->text(0), LangText(144));
    EXPECT_EQ(list->headerItem()->text(4), LangText(670));
    // Taken as the baseline before any entry arrives; the growth below is measured against it.
    const int collapsed = form->AlarmListHeight();
    EXPECT_LT(collapsed, 8);  // empty at start: collapsed to its minimum
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);  // the message column fits the view

    // A worker thread reports; the window shows it after the event loop ran.
    std::thread([] {
        // The join makes sure the call has returned before the event loop runs, so a single
        // processEvents must be enough to bring the row into the list.
        TService<IAlarmListService>::Get()->AddAlarmListEntry(0, 0, 45000.5, 2, "0000000007", "0001", "from a worker",
                                                              0, 0, 1);
    }).join();
    QApplication::processEvents();
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(4), QStringLiteral("from a worker"));
    EXPECT_EQ(list->topLevelItem(0)->foreground(0).color(), QColor(Qt::red));
    EXPECT_EQ(form->AlarmListHeight(), collapsed + 60);  // a collapsed list grows

    // The signal is emitted directly, without a mouse event, and the loop is not run before the
    // checks, so the entry must leave both the widget and the list during the emit.
    emit list->itemDoubleClicked(list->topLevelItem(0), 0);  // acknowledge
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_EQ(form->AlarmList().Count(), 0);

    EXPECT_TRUE(form->close());
    EXPECT_EQ(asked, 1);
    delete form;
    // Both the service entry and the global form pointer must be cleared by the destructor;
    // otherwise later code would reach a deleted form through them.
    EXPECT_EQ(TService<IAlarmListService>::Get(), nullptr);
    EXPECT_EQ(Vantor3Form, nullptr);

    // Read back only after the form is gone: a width that has a value shows that the closed window
    // stored its bounds.
    TStoredWindowBounds bounds;
    LoadSettings(&bounds);
    EXPECT_EQ(bounds.Maximized, false);
    EXPECT_TRUE(bounds.Width.has_value());
    // Covers the whole run from start to deletion: no message may have been captured in between.
    EXPECT_TRUE(messages.Messages().isEmpty());
}

// A start-up script that fails reports while the program starts; the empty stored list starts
// collapsed and that one entry grows it by 40 + 20 pixels, not the designed height on top.
TEST_F(Vantor3FormTest, EntryOfAStartUpScriptGrowsTheCollapsedListOnce)
{
    struct TFailingStartupScript : IPluginService {
        void BuildPluginMenus() override {}
        void RunStartupPlugins() override
        {
            TService<IAlarmListService>::Get()->AddAlarmListEntry(0, 0, 45000.5, 0, QString(), QString(),
                                                                  "Startup Script: A.txt error", 0, 0, 0);
        }
    } plugins;
    // The registry holds a pointer to a local object. It is set before the form exists, so the
    // start finds it, and removed before the first ASSERT, which could otherwise leave the test
    // with the pointer still registered.
    TService<IPluginService>::Register(&plugins);
    auto form = std::make_unique<TVantor3Form>();
    form->ConfirmClose = [] { return true; };
    form->show();
    QApplication::processEvents();
    TService<IPluginService>::Register(nullptr);
    ASSERT_TRUE(form->StartSucceeded());
    ASSERT_EQ(form->AlarmList().Count(), 1);
    // A collapsed list is below 8 pixels, so one growth of 60 gives 60 to 67. Growing twice would
    // give at least 120 and fail the upper bound.
    EXPECT_GE(form->AlarmListHeight(), 60);
    EXPECT_LT(form->AlarmListHeight(), 8 + 60);
    EXPECT_TRUE(form->close());
}

TEST_F(Vantor3FormTest, CancelledCloseKeepsTheWindowOpen)
{
    TVantor3Form form;
    form.ConfirmClose = [] { return false; };
    form.show();
    QApplication::processEvents();
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    // ConfirmClose still answers false, so the second close succeeds only because the option skips
    // the question.
    ProgramOptions.Close_Query = false;
    EXPECT_TRUE(form.close());
}

// The splash window goes when the main window shows, before the event loop runs.
TEST_F(Vantor3FormTest, SplashIsGoneOnceTheMainWindowShows)
{
    // A QPointer turns null when its object is destroyed, so the checks below prove that the
    // splash was deleted and not merely hidden. The test never deletes it; that is left to the
    // form.
    QPointer<TSplashForm> splash = new TSplashForm;
    splash->show();
    TVantor3Form form;
    form.SetSplash(splash);
    form.show();
    EXPECT_TRUE(splash.isNull());
    QApplication::processEvents();
    EXPECT_TRUE(splash.isNull());
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(window->isVisible() && window->objectName() == QLatin1String("SplashForm"));
    ProgramOptions.Close_Query = false;
}

TEST_F(Vantor3FormTest, SplashShowsTheLogoOrElseTheProgramsNameAndVersion)
{
    {
        // The first splash is built while the program folder has no logo and is gone before the
        // second is made. Only a new instance, created after logo.jpg is saved, is expected to
        // show the picture.
        TSplashForm splash;
        EXPECT_EQ(splash.findChild<QLabel*>("Image1")->text(), "VANTOR 3");
        EXPECT_TRUE(splash.findChild<QLabel*>("VersionLabel")->text().endsWith(ProgramVersion));
    }
    QImage logo(40, 30, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    ASSERT_TRUE(logo.save(home.filePath("logo.jpg")));
    TSplashForm splash;
    const QLabel* image = splash.findChild<QLabel*>("Image1");
    EXPECT_TRUE(image->text().isEmpty());
    EXPECT_FALSE(image->pixmap().isNull());
}

TEST_F(Vantor3FormTest, MailedAlarmsUseNamesWhenSetTo)
{
    // Keeps just the text of each queued message; the other calls do nothing.
    struct TQueue : IMessageQueueService {
        QStringList texts;
        void ResetMessageProcessFlags(const QString&) override {}
        void CheckPendingMessages(const QString&, bool&, bool&) override {}
        void SendQueuedMessages(const QString&, int) override {}
        void QueueMessageForRecipient(int, const QString&, const QString& text) override { texts << text; }
    } queue;
    TService<IMessageQueueService>::Register(&queue);
    TVantor3Form form;
    ProgramOptions.Use_Names_for_EMail = true;
    const QString previousName = WorkspaceNames[2];
    // Index 2 is the fourth argument of the entry below, so this name must open the mailed text:
    // 2, 0000000007 and 0001 become [Upper Wend/0000000007/0001]. The old name returns right after
    // the call, so the text has to be built during it.
    WorkspaceNames[2] = QStringLiteral("Upper Wend");
    form.AlarmList().AddAlarmListEntry(0, 0, 45000.5, 2, "0000000007", "0001", "high", 0, 1, 0);
    WorkspaceNames[2] = previousName;
    TService<IMessageQueueService>::Register(nullptr);
    EXPECT_EQ(queue.texts, QStringList{QStringLiteral("[Upper Wend/0000000007/0001] high")});
}
