#include "comm/ui/KvrStatusWindow.h"

#include "comm/kvr7000/KvrCollection.h"
#include "core/base/Services.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QWindow>
#include <QSlider>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Waits while the user-interface thread takes the queued updates (and deferred deletions).
bool Delivered(const std::function<bool()>& condition)
{
    return WaitUntil([&] {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return condition();
    });
}

class KvrStatusWindowTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterKvrStatusWindow(true); }
    void TearDown() override { RegisterKvrStatusWindow(false); }

    template <class T> T* Find(const char* name)
    {
        TKvrStatusWindow* window = KvrStatusWindow(false);
        return window ? window->findChild<T*>(QLatin1String(name)) : nullptr;
    }
    QList<bool> Lamps()
    {
        QList<bool> set;
        for (int i = 1; i <= TKvrStatusWindow::LampCount; ++i)
            set << Find<QLabel>(QStringLiteral("StatusLamp%1").arg(i).toLatin1().constData())
                       ->property("set")
                       .toBool();
        return set;
    }
};

} // namespace

// A run in a worker thread drives the window through the status display; the window appears on
// the first update and refuses to close while the run holds it.
TEST_F(KvrStatusWindowTest, RunInAWorkerDrivesTheWindow)
{
    EXPECT_EQ(KvrStatusWindow(false), nullptr);
    std::thread run([] {
        const TKvrRunStatus status = KvrStatusDisplay();
        status.Running(true);
        status.Caption(QStringLiteral("Lecture memoire de masse"));
        status.Transfer({QStringLiteral("établissement de la communication"), 0, 2, 0, false});
        status.Transfer({QStringLiteral("3 : 3"), 1000, -1, 0x05, true});
    });
    run.join();
    ASSERT_TRUE(Delivered([&] {
        QProgressBar* bar = Find<QProgressBar>("ProgressBar");
        return bar && bar->value() == 1000;
    }));
    TKvrStatusWindow* window = KvrStatusWindow(false);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Lecture memoire de masse");
    EXPECT_EQ(Find<QLabel>("StatusLabel")->text(), "Status : 3 : 3");
    EXPECT_EQ(Lamps(), (QList<bool>{true, false, true, false, false, false, false}));
    EXPECT_FALSE(Find<QGroupBox>("InfoGroup")->isVisible());

    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());

    std::thread end([] {
        const TKvrRunStatus status = KvrStatusDisplay();
        status.Information(QStringLiteral("Collecte de données terminée avec succès"));
        status.Running(false);
    });
    end.join();
    ASSERT_TRUE(Delivered([&] { return !window->Running(); }));
    EXPECT_FALSE(Find<QGroupBox>("TransferGroup")->isVisible());
    EXPECT_EQ(Find<QPlainTextEdit>("InfoMemo")->toPlainText(), "Collecte de données terminée avec succès");
    // The next transfer takes the information's place again; lamps without the last message stay.
    window->ShowTransfer({QStringLiteral("ready"), 0, -1, 0x7F, false});
    EXPECT_TRUE(Find<QGroupBox>("TransferGroup")->isVisible());
    EXPECT_FALSE(Find<QGroupBox>("InfoGroup")->isVisible());
    EXPECT_EQ(Lamps(), (QList<bool>{true, false, true, false, false, false, false}));

    EXPECT_TRUE(window->close());
    ASSERT_TRUE(Delivered([] { return KvrStatusWindow(false) == nullptr; }));
}

TEST_F(KvrStatusWindowTest, MenuOpensTheOneWindow)
{
    ASSERT_TRUE(OpenShellWindow(TShellWindow::KvrStatus, {}));
    TKvrStatusWindow* window = KvrStatusWindow(false);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(Find<QGroupBox>("ClockGroup")->isVisible());
    ASSERT_TRUE(OpenShellWindow(TShellWindow::KvrStatus, {}));
    EXPECT_EQ(KvrStatusWindow(false), window);
}

// The communication window that starts a run stays on top; the status window must come up over
// it while the run lasts, also when the user had put it out of sight after an earlier run, and
// must not cover other windows once the run is over.
TEST_F(KvrStatusWindowTest, RunBringsTheWindowOverTheStayOnTopCommunicationWindow)
{
    TKvrStatusWindow* window = KvrStatusWindow(true);
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    window->hide();
    std::thread run([] { KvrStatusDisplay().Running(true); });
    run.join();
    ASSERT_TRUE(Delivered([&] { return window->Running(); }));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    window->SetRunning(false);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

// The run's closing information is shown in the status window: as long as the stay-on-top
// communication window that started the run is open, the status window stays over it, and drops
// back among the other windows once that window closes.
TEST_F(KvrStatusWindowTest, RunsInformationStaysOverTheCommunicationWindowThatStartedIt)
{
    QWidget communication(nullptr, Qt::Dialog);
    communication.setWindowFlag(Qt::WindowStaysOnTopHint);
    communication.show();
    communication.activateWindow();
    ASSERT_TRUE(Delivered([&] { return QApplication::activeWindow() == &communication; }));

    TKvrStatusWindow* window = KvrStatusWindow(true);
    window->SetRunning(true);
    window->ShowInfo(QStringLiteral("Collecte de données terminée avec succès"));
    window->SetRunning(false);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(window->windowHandle()->transientParent(), communication.windowHandle());

    communication.close();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(window->windowHandle()->transientParent(), nullptr);
}
