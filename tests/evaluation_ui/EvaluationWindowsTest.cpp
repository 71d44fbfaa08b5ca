/*
 * Runs evaluation reports on the example workspace and checks what a user would meet on the way:
 * input boxes, print preview and messages. A report blocks while a modal box is up, so a
 * timer-driven helper is set up before the opening call, answers from inside the box's event loop
 * and notes what it saw. The fixture supplies the context, with a plain widget as the graph
 * window. Once the call returns, the test compares the notes and captured messages.
 */
#include "core/base/DateHelpers.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramState.h"
#include "evaluation/ui/EvaluationWindows.h"
#include "shell/ExampleWorkspace.h"
#include "tests/support/TestSupport.h"
#include "tests/evaluation_ui/ExampleWorkspaceTest.h"

#include <QApplication>
#include <QFontMetrics>
#include <QInputDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

const double EndDay = ExampleEndDay;

// Answers the modal boxes a report run opens: input boxes from a list, the preview is closed
// after its pages were laid out.
class TModalAnswers {
public:
    // Must exist before the report is opened, since the opening call does not return while a box
    // is up. The timer ticks at 5 ms intervals, and a tick that finds neither kind of box changes
    // nothing.
    explicit TModalAnswers(QStringList answers) : answers(std::move(answers))
    {
        // The connection has no receiver object, so it lasts as long as the timer; as a member the
        // timer ends with this object, and no tick can reach a dead one.
        QObject::connect(&timer, &QTimer::timeout, [this] { Answer(); });
        timer.start(5);
    }
    QStringList Prompts;
    QList<QWidget*> Owners; // the window each input box opened over
    QList<int> RoomForCaption; // each input box's width less its caption's
    int Previews = 0;
    int PreviewPages = 0;

private:
    void Answer()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QInputDialog*>(modal)) {
            // Noted before the answer is put in, so the last part is the text the box itself
            // offered.
            Prompts << box->windowTitle() + QLatin1Char('|') + box->labelText() + QLatin1Char('|') + box->textValue();
            Owners << (box->parentWidget() ? box->parentWidget()->window() : nullptr);
            RoomForCaption << box->width() - QFontMetrics(QApplication::font()).horizontalAdvance(box->windowTitle());
            // A used-up list means cancel, so a helper built with {} rejects the first input box
            // it meets.
            if (answers.isEmpty()) {
                box->reject();
                return;
            }
            box->setTextValue(answers.takeFirst());
            box->accept();
        } else if (auto* preview = qobject_cast<QPrintPreviewDialog*>(modal)) {
            auto* widget = preview->findChild<QPrintPreviewWidget*>();
            if (!widget)
                return;
            // Lays the pages out now, so that the page count read below belongs to a finished
            // preview.
            widget->updatePreview();
            ++Previews;
            PreviewPages = widget->pageCount();
            preview->reject();
        }
    }

    QStringList answers;
    QTimer timer;
};

class EvaluationWindowsTest : public TExampleWorkspaceTest {
protected:
    TEvaluationContext Context(const char* station, const char* sensor)
    {
        TEvaluationContext context;
        context.Workspace = ExampleWorkspaceNumber;
        context.Station = QString::fromLatin1(station);
        context.Sensor = QString::fromLatin1(sensor);
        context.Parent = &graph;
        return context;
    }

    QWidget graph;
    TMessageCapture messages;
};

} // namespace

TEST_F(EvaluationWindowsTest, MainTableAsksTheYearsAndPreviewsOnePage)
{
    graph.setWindowTitle(QStringLiteral("Graph"));
    const TQuestionSink previous = SetQuestionSink([](const QString&) { return true; });
    // Taken in order: 2024 is the end year; 2023 as the start year lies before the data and draws
    // the message; the box then comes again, still holding 2023, and 2024 is accepted.
    TModalAnswers answers({QStringLiteral("2024"), QStringLiteral("2023"), QStringLiteral("2024")});
    EXPECT_TRUE(OpenEvaluationWindow(TEvaluationWindow::MainTableReport, Context("0000001001", "0001")));
    SetQuestionSink(previous);
    ASSERT_EQ(answers.Prompts.size(), 3);
    EXPECT_EQ(answers.Prompts[0], QStringLiteral("Haupttabelle|Auswerten bis Jahr: |2024"));
    EXPECT_EQ(answers.Prompts[2], QStringLiteral("Haupttabelle|Auswerten ab Jahr: |2023")); // the text last entered
    EXPECT_EQ(answers.Previews, 1);
    EXPECT_EQ(answers.PreviewPages, 1);
    EXPECT_EQ(graph.windowTitle(), QStringLiteral("Graph"));
    EXPECT_EQ(messages.Messages(), QStringList({QStringLiteral("Start-Jahr kleiner Datenbeginn")}));
}

TEST_F(EvaluationWindowsTest, DurationTablePreviewsAndACancelledBoxEndsQuietly)
{
    TModalAnswers answers({QStringLiteral("2024")});
    EXPECT_TRUE(OpenEvaluationWindow(TEvaluationWindow::DurationTable, Context("0000001001", "0001")));
    EXPECT_EQ(answers.Previews, 1);
    // With no answer to give, the year box is cancelled. The report still returns true, with
    // neither preview nor message.
    TModalAnswers cancelled({});
    EXPECT_TRUE(OpenDurationTableReport(Context("0000001001", "0001")));
    EXPECT_EQ(cancelled.Previews, 0);
    EXPECT_TRUE(messages.Messages().isEmpty());
}

// The page window is hidden until its page is computed; its year is asked over the graph window,
// in a box wide enough for its caption ("Year/Longterm report") beside the title bar's buttons.
TEST_F(EvaluationWindowsTest, AYearbookPagesYearIsAskedOverTheGraphWindow)
{
    graph.show();
    QApplication::setActiveWindow(&graph);
    for (const TEvaluationWindow page : {TEvaluationWindow::YearbookPage, TEvaluationWindow::LongTermReport}) {
        TModalAnswers cancelled({});
        OpenEvaluationWindow(page, Context("0000001001", "0001"));
        ASSERT_EQ(cancelled.Owners.size(), 1);
        EXPECT_EQ(cancelled.Owners[0], &graph);
        EXPECT_GE(cancelled.RoomForCaption[0], 120);
    }
}

TEST_F(EvaluationWindowsTest, UnknownSensorGivesAMessage)
{
    // Nothing answers boxes in this test, so the message has to come without a modal box, which
    // would keep the call from returning.
    EXPECT_FALSE(OpenMainTableReport(Context("0000009999", "0001")));
    EXPECT_EQ(messages.Messages().size(), 1);
}
