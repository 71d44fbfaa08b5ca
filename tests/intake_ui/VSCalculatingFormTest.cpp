/*
 * Checks the progress window of a virtual sensor calculation, both used directly and through the
 * view that opens it for running work. The direct tests cover its texts, cancelling and language
 * switches. Through the view, ShowProgress hands out an interface that a worker thread may call
 * while the main thread processes events, and ReleaseProgress later disposes of the window. The
 * last test runs a real event loop to show that an open progress window does not keep the program
 * alive.
 */
#include "intake/ui/VSCalculatingForm.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/ui/FormTranslation.h"
#include "core/ui/ProgramEnd.h"
#include "intake/ui/VSUpdateView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class VSCalculatingFormTest : public testing::Test {
protected:
    void SetUp() override { SetLanguageOffset(EnglishOffset); }
    void TearDown() override { SetLanguageOffset(GermanOffset); }
};

// A missing label gives a marker text, so the comparison fails with a readable message instead of
// a crash and is not mistaken for an empty label.
QString LabelText(const QWidget& form, const char* name)
{
    auto* label = form.findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<missing>");
}

TEST_F(VSCalculatingFormTest, ShowsItsTextsAndCancelsOnEscape)
{
    TVSCalculatingForm form;
    EXPECT_EQ(form.windowTitle(), "Virtual sensor");
    EXPECT_EQ(LabelText(form, "Label1"), "Sensor");
    EXPECT_EQ(LabelText(form, "FktLabel"), "Calculation in process");
    EXPECT_EQ(LabelText(form, "Label3"), "From");
    EXPECT_EQ(LabelText(form, "Label4"), "To");
    form.SetSensor("0000000002", "0001");
    EXPECT_EQ(LabelText(form, "NrLabel"), "0000000002/0001");
    EXPECT_FALSE(form.CancelRequested());
    form.show();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&form, &press);
    QApplication::sendEvent(&form, &release);
    // Escape only sets a request that the calculation can ask for; the window stays until its
    // owner takes it down.
    EXPECT_TRUE(form.CancelRequested());
    EXPECT_TRUE(form.isVisible()); // Escape does not close it
}

TEST_F(VSCalculatingFormTest, LanguageSwitchWhileOpenTranslatesItsDesignTextsOnly)
{
    TVSCalculatingForm form;
    form.show();
    SetLanguageOffset(GermanOffset);
    RetranslateOpenForms();
    EXPECT_EQ(LabelText(form, "Label3"), "Von");
    EXPECT_EQ(form.windowTitle(), "Virtueller Sensor");
    // A caller's own caption and action text survive the next switch.
    form.SetTitle("Import");
    // Title and action text now come from the caller, so the next switch may translate Label3 but
    // must leave these two alone.
    form.SetFunctionText("Saving");
    SetLanguageOffset(EnglishOffset);
    RetranslateOpenForms();
    EXPECT_EQ(LabelText(form, "Label3"), "From");
    EXPECT_EQ(form.windowTitle(), "Import");
    EXPECT_EQ(LabelText(form, "FktLabel"), "Saving");
}

TEST_F(VSCalculatingFormTest, WorkerThreadSettersReachTheWindow)
{
    TVSUpdateView view;
    IVSProgress* progress = nullptr;
    const double day = EncodeDate(2024, 3, 10);
    std::unique_ptr<QThread> worker(QThread::create([&] {
        progress = view.ShowProgress("0000000002", "0001");
        progress->SetPeriod(day, day + 2);
        progress->SetProgress(40, day + 1);
    }));
    worker->start();
    // The window lives in the main thread, so the worker's calls need that thread to process
    // events. One long wait here could block both sides; waits of 10 ms alternate with processing
    // instead.
    while (!worker->wait(QDeadlineTimer(10)))
        QCoreApplication::processEvents();
    // Handles calls that were still queued when the worker ended.
    QCoreApplication::processEvents();
    auto* form = dynamic_cast<TVSCalculatingForm*>(progress);
    ASSERT_NE(form, nullptr);
    // The window belongs to the main thread although the worker asked for it, as Qt requires of
    // widgets.
    EXPECT_EQ(form->thread(), QCoreApplication::instance()->thread());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->findChild<QProgressBar*>("ProgressBar")->value(), 40);
    // Dates are day numbers, so day + 2 is 12.03.2024 and the progress date day + 1 is 11.03.2024.
    EXPECT_EQ(LabelText(*form, "VonLabel"), FormatDatePattern(day, FormatSettings().ShortDateFormat));
    EXPECT_EQ(LabelText(*form, "ProgressLabel"),
              FormatDatePattern(day + 1, FormatSettings().ShortDateFormat));
    QPointer<QObject> guard(form);
    view.ReleaseProgress(progress);
    // The release only schedules the deletion; without a running event loop it has to be carried
    // out here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

// The main window closes while a peer's conversion shows its progress: the event loop ends, so
// the program's closing starts and gives the work its bound.
TEST_F(VSCalculatingFormTest, AWorksProgressWindowLetsTheProgramCloseWithItsMainWindow)
{
    const QMetaObject::Connection ending = EndEventLoopWithLastWindow(*qApp); // as the program does
    TVSUpdateView view;
    QWidget mainWindow;
    mainWindow.show();
    IVSProgress* progress = view.ShowProgress("0000000002", "0001");
    // Runs once exec() has started, so the close happens inside the event loop.
    QTimer::singleShot(0, &mainWindow, &QWidget::close);
    QTimer stillRunning; // the event loop did not end with the main window
    stillRunning.setSingleShot(true);
    // If the loop is still running after five seconds, exit code 1 ends it and the test fails
    // instead of hanging.
    QObject::connect(&stillRunning, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    stillRunning.start(5000);
    EXPECT_EQ(QApplication::exec(), 0);
    QObject::disconnect(ending);
    // The application object is shared by the tests, so the connection is removed and Qt's default
    // behaviour set again.
    QGuiApplication::setQuitOnLastWindowClosed(true);
    view.ReleaseProgress(progress);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
