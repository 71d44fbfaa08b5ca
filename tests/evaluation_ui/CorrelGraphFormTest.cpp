/*
 * Drives the correlation window over the example workspace as a user would, through its child
 * controls, clicks on the diagram and keys. The fixture builds an evaluation context, opens the
 * window with OpenCorrelationWindow and replaces its input boxes with scripted answers, while
 * messages are captured for comparison. Tests then read the series values, statistics and diagram
 * back from the form. Correlograms are calculated by a worker, so tests that need one wait for it
 * while events keep running.
 */
#include "evaluation/ui/CorrelGraphForm.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/ProgramState.h"
#include "core/base/Services.h"
#include "graph/ui/GraphForm.h"
#include "graph/window/GraphSensor.h"
#include "shell/ExampleWorkspace.h"
#include "tests/evaluation_ui/ExampleWorkspaceTest.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <gtest/gtest.h>

namespace {

const double EndDay = ExampleEndDay;

class CorrelGraphFormTest : public TExampleWorkspaceTest {
protected:
    // Builds what a graph window would hand over: the last six days of the example data, with the
    // first sensor as the leading one and each sensor scaled from 0 to 100.
    TGraphEvaluationContext Context(const QStringList& sensors, int valueType)
    {
        TGraphEvaluationContext context;
        context.Workspace = ExampleWorkspaceNumber;
        context.Station = QStringLiteral("0000001001");
        context.Sensor = sensors.front();
        context.ValueType = valueType;
        context.RangeStart = EndDay - 6;
        context.RangeEnd = EndDay;
        for (const QString& s : sensors)
            context.Sensors.push_back({{}, context.Station, s, 0, 100, 0});
        // A plain widget stands in for the graph window, so these tests need no real one.
        context.Parent = &graph;
        return context;
    }
    TCorrelGraphForm* Open(const QStringList& sensors, int valueType = 0)
    {
        return Scripted(OpenCorrelationWindow(Context(sensors, valueType)));
    }
    // The form with its input boxes answered by answer.
    TCorrelGraphForm* Scripted(TCorrelGraphForm* form)
    {
        if (form) {
            form->resize(617, 454);
            // The hook reads answer when a box is asked, not when it is installed, so a test
            // changes answer between two clicks. It returns true as if the box had been confirmed
            // and notes each prompt.
            form->Dialogs.AskText = [this](const QString&, const QString& prompt, QString& text) {
                asked << prompt;
                text = answer;
                return true;
            };
        }
        return form;
    }
    template <class T>
    static T* Child(QWidget* form, const char* name)
    {
        return form->findChild<T*>(QString::fromLatin1(name));
    }

    TMessageCapture messages;
    QWidget graph;
    QStringList asked;
    QString answer;
};

TEST_F(CorrelGraphFormTest, OneSensorShowsTheAutocorrelogramOnly)
{
    TCorrelGraphForm* form = Open({"0001"});
    ASSERT_NE(form, nullptr) << messages.Messages().join('|').toStdString();
    EXPECT_EQ(form->DiagramType(), ctAutoCorrelogram);
    auto* typeBox = Child<QComboBox>(form, "TypeBox");
    typeBox->setCurrentIndex(0);
    // Setting the index in code does not emit activated, which Qt sends for a user's choice, so
    // the test emits it by hand.
    emit typeBox->activated(0);
    EXPECT_EQ(form->DiagramType(), ctAutoCorrelogram);
    // With a single sensor there is nothing to scatter, so the form refuses type 0 and puts the
    // box back.
    EXPECT_EQ(typeBox->currentIndex(), ctAutoCorrelogram);
    // The storage interval of 15 minutes; six days of values on its grid.
    EXPECT_EQ(Child<QTimeEdit>(form, "IntervalPicker")->time(), QTime(0, 15));
    EXPECT_EQ(Child<QLineEdit>(form, "SpanDaysEdit")->text(), "6");
    EXPECT_TRUE(Child<QLineEdit>(form, "SpanDaysEdit")->isEnabled());
    // 96 quarter hours a day over six days, 576 places on the grid.
    EXPECT_EQ(form->Values().Count(), 6 * 96);
    // A series correlated with itself has the coefficient 1.
    EXPECT_NEAR(form->Statistics().Coefficient, 1, 1e-9);
    // Grabbing renders the window, which makes it paint and so build the picture without being
    // shown on a screen.
    form->grab();
    EXPECT_TRUE(form->HasPicture());
    // Opening again brings the open window to the front.
    EXPECT_EQ(Open({"0001"}), form);
    EXPECT_TRUE(messages.Messages().isEmpty());
}

// The diagram's texts come from the language table: a switch draws them anew.
TEST_F(CorrelGraphFormTest, ALanguageSwitchDrawsTheDiagramAnew)
{
    TCorrelGraphForm* form = Open({"0001"});
    ASSERT_NE(form, nullptr) << messages.Messages().join('|').toStdString();
    form->grab();
    ASSERT_TRUE(form->HasPicture());
    form->ApplyLanguage();
    // The switch only drops the picture; a later paint builds it with the new texts.
    EXPECT_FALSE(form->HasPicture());
    form->close();
}

TEST_F(CorrelGraphFormTest, OpensCentredOnTheScreen)
{
    // Opened without Scripted, whose resize would keep the top left corner and so shift the
    // centre.
    TCorrelGraphForm* form = OpenCorrelationWindow(Context({"0001", "0002"}, 0));
    ASSERT_NE(form, nullptr) << messages.Messages().join('|').toStdString();
    const QPoint centre = form->screen()->availableGeometry().center();
    // Two pixels of tolerance cover the rounding of halves in odd sizes.
    EXPECT_NEAR(form->geometry().center().x(), centre.x(), 2);
    EXPECT_NEAR(form->geometry().center().y(), centre.y(), 2);
    form->close();
}

TEST_F(CorrelGraphFormTest, TwoSensorsScatterDifferencesAndScales)
{
    TCorrelGraphForm* form = Open({"0001", "0002"});
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->DiagramType(), ctScatter);
    // The span belongs to the correlograms, so its field is locked for a scatter diagram.
    EXPECT_FALSE(Child<QLineEdit>(form, "SpanDaysEdit")->isEnabled());
    EXPECT_GT(form->Values().Pairs, 100);
    EXPECT_FALSE(form->Values().WithDifferences);

    // Switching the differences on recomputes with them.
    Child<QAction>(form, "DifferenzenMenuItem")->setChecked(true);
    EXPECT_TRUE(form->Values().WithDifferences);
    EXPECT_EQ(form->Values().Differences.Count(), 10);

    // A click left of the top of the value axis edits the second sensor's maximum.
    form->grab();
    const QSize box = Child<QWidget>(form, "PaintBox1")->size();
    // The click is given in the diagram's logical units and mapped to pixels for the current size
    // of the paint box, so it hits the axis whatever size the box has.
    const QPoint top = CorrelationScreenMapping(box.width(), box.height()).ToDevice({-250, 6000});
    // A decimal comma is understood: the text becomes 12.5.
    answer = "12,5";
    form->PressAt(top);
    EXPECT_EQ(asked, QStringList{LangText(56)});
    EXPECT_DOUBLE_EQ(form->Diagram().Second.Max, 12.5);
    // A changed scale makes the picture stale, so it is dropped until the next paint.
    EXPECT_FALSE(form->HasPicture());
    // The minimum's own value is refused, and so is a text that is no number.
    answer = "0";
    form->PressAt(top);
    answer = "viel";
    form->PressAt(top);
    EXPECT_DOUBLE_EQ(form->Diagram().Second.Max, 12.5);

    answer = "Pegel und Temperatur";
    // The header is asked for through the same input hook, so it takes the scripted answer as
    // well.
    form->EditHeader();
    EXPECT_EQ(form->Diagram().Header, answer);
}

TEST_F(CorrelGraphFormTest, ScaleEditsLeaveTheGraphWindowsRangesAlone)
{
    QString error;
    auto level = OpenGraphSensor(ExampleWorkspaceNumber, QStringLiteral("0000001001"), QStringLiteral("0001"),
                                 true, error);
    ASSERT_TRUE(level) << error.toStdString();
    // A real graph window is used here, because the test is about what the correlation window
    // might write back to it.
    TGraphForm graphForm(std::move(level), EndDay - 3, EndDay);
    ASSERT_TRUE(graphForm.AddSensor(OpenGraphSensor(ExampleWorkspaceNumber, QStringLiteral("0000001001"),
                                                    QStringLiteral("0002"), true, error)));
    graphForm.resize(800, 600);
    graphForm.show();
    // Taken before any edit, as the reference for both the unchanged ranges and the later reset.
    const TGraphEvaluationContext before = graphForm.EvaluationContext();
    ASSERT_EQ(before.Sensors.size(), 2u);
    TCorrelGraphForm* form = Scripted(OpenCorrelationWindow(before));
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->DiagramType(), ctScatter);
    form->grab();
    const QSize box = Child<QWidget>(form, "PaintBox1")->size();
    // One mapping serves both clicks because the box keeps its size between them.
    const TLogicalMapping mapping = CorrelationScreenMapping(box.width(), box.height());
    answer = "1234";
    form->PressAt(mapping.ToDevice({-250, 6000})); // the second sensor's maximum
    answer = "-3";
    form->PressAt(mapping.ToDevice({0, -500})); // the first sensor's minimum
    EXPECT_DOUBLE_EQ(form->Diagram().Second.Max, 1234);
    EXPECT_DOUBLE_EQ(form->Diagram().First.Min, -3);

    const TGraphEvaluationContext after = graphForm.EvaluationContext();
    EXPECT_EQ(after.RangeStart, before.RangeStart);
    EXPECT_EQ(after.RangeEnd, before.RangeEnd);
    // The edits changed the diagram's own copy of the scales; both sensors of the graph must still
    // have theirs.
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(after.Sensors[i].YMin, before.Sensors[i].YMin) << i;
        EXPECT_EQ(after.Sensors[i].YMax, before.Sensors[i].YMax) << i;
    }
    // Taking the graph over again brings back the graph's own ranges.
    for (QPushButton* button : graphForm.findChildren<QPushButton*>(QStringLiteral("RedrawButton")))
        if (button->window() == &graphForm)
            button->click();
    // The edited 1234 and -3 give way to the ranges the graph holds.
    EXPECT_DOUBLE_EQ(form->Diagram().Second.Max, before.Sensors[1].YMax);
    EXPECT_DOUBLE_EQ(form->Diagram().First.Min, before.Sensors[0].YMin);
    form->close();
}

TEST_F(CorrelGraphFormTest, ZeroSpanIsReportedOnceAndDrawsNothing)
{
    TCorrelGraphForm* form = Open({"0001", "0002"});
    ASSERT_NE(form, nullptr);
    auto* typeBox = Child<QComboBox>(form, "TypeBox");
    // Index 1 is a correlogram, the type for which the span field is open for input.
    typeBox->setCurrentIndex(1);
    emit typeBox->activated(1);
    auto* days = Child<QLineEdit>(form, "SpanDaysEdit");
    days->setText("0");
    // Like activated, editingFinished does not follow from setText and has to be emitted by hand.
    emit days->editingFinished();
    EXPECT_EQ(messages.Messages(), QStringList{LangText(457)});
    // Painting again and again asks nothing.
    form->grab();
    form->grab();
    EXPECT_EQ(messages.Messages().size(), 1);
    days->setText("x");
    emit days->editingFinished();
    EXPECT_EQ(messages.Messages().last(), LangText(565));

    // An interval of 0 is refused on redraw.
    messages.Clear();
    // A valid span first, so that the interval is the one thing left to refuse.
    days->setText("2");
    emit days->editingFinished();
    Child<QTimeEdit>(form, "IntervalPicker")->setTime(QTime(0, 0));
    Child<QPushButton>(form, "RedrawButton")->click();
    EXPECT_EQ(messages.Messages(), QStringList{LangText(164)});
}

TEST_F(CorrelGraphFormTest, CorrelogramArrivesFromTheWorkerWithTheSameValues)
{
    TCorrelGraphForm* form = Open({"0001", "0002"});
    ASSERT_NE(form, nullptr);
    auto* typeBox = Child<QComboBox>(form, "TypeBox");
    typeBox->setCurrentIndex(1);
    emit typeBox->activated(1);
    // The paint asks for the correlogram, which is then calculated in the background.
    form->grab();
    // The wait has to keep events running; blocking the main thread would hold up the delivery of
    // the result.
    ASSERT_TRUE(PumpUntil([form] { return !form->CalculatingCorrelogram(); }));
    form->grab();
    ASSERT_NE(form->Diagram().Correlogram, nullptr);
    // Calculated here directly from the form's own values, start and span. The comparison is
    // exact, without tolerance, because worker and test run the same function on the same input.
    const TCorrelogram direct =
        CalcCorrelogram(form->Values(), form->Statistics(), false, cvSingle, form->Diagram().Start, form->Diagram().Span);
    EXPECT_GT(direct.Values.size(), 100u);
    EXPECT_EQ(form->Diagram().Correlogram->Values, direct.Values);
    EXPECT_EQ(form->Diagram().Correlogram->LagTimes, direct.LagTimes);
    form->close();
}

TEST_F(CorrelGraphFormTest, SecondIntervalLeavesTheWindowAnsweringAndClosingEndsTheWork)
{
    // A QPointer turns null when the form is deleted, which is how the end of the test notices
    // that the window is really gone.
    QPointer<TCorrelGraphForm> form = Open({"0001"});
    ASSERT_NE(form, nullptr);
    // Six days on a one-second grid: hours of lag sums for the autocorrelogram.
    Child<QTimeEdit>(form, "IntervalPicker")->setTime(QTime(0, 0, 1));
    Child<QPushButton>(form, "RedrawButton")->click();
    // Six days of 86400 seconds make 518400 values, enough to keep the worker busy for the whole
    // test.
    ASSERT_EQ(form->Values().Count(), 6 * 86400);
    form->show();
    bool answered = false;
    // A queued call runs only when the main thread gets back to its events, so it proves that the
    // window still responds during the calculation.
    QMetaObject::invokeMethod(qApp, [&answered] { answered = true; }, Qt::QueuedConnection);
    EXPECT_TRUE(PumpUntil([&answered] { return answered; }, 5000));
    // The picture is there although the correlogram is still being worked on, so painting does not
    // wait for it.
    EXPECT_TRUE(form->HasPicture());
    EXPECT_TRUE(form->CalculatingCorrelogram());
    // A redraw starts it anew; closing the window ends it (the window waits for its thread).
    Child<QPushButton>(form, "RedrawButton")->click();
    form->close();
    EXPECT_TRUE(PumpUntil([&form] {
        // A deferred delete is not carried out by ordinary event processing at this level, so it
        // is sent explicitly; without it the pointer would stay set.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return form.isNull();
    }, 5000));
}

TEST_F(CorrelGraphFormTest, DailyValuesTakenOverNeedNoInterval)
{
    TCorrelGraphForm* form = Open({"0001", "0002"});
    ASSERT_NE(form, nullptr);
    // The graph switches to daily values and is evaluated again.
    form->TakeOver(Context({"0001", "0002"}, 1));
    auto* interval = Child<QTimeEdit>(form, "IntervalPicker");
    EXPECT_FALSE(interval->isEnabled());
    // The picker stands at 0:00, which the form refuses for interval values; with daily values the
    // redraw below must pass without that message.
    EXPECT_EQ(interval->time(), QTime(0, 0));
    // Six days from the day before the start; a redraw asks for no interval.
    EXPECT_EQ(form->Values().Count(), 6);
    // Each of the six days has a value from both sensors, so no place on the grid is without a
    // partner.
    EXPECT_EQ(form->Values().Pairs, 6);
    Child<QPushButton>(form, "RedrawButton")->click();
    EXPECT_TRUE(messages.Messages().isEmpty());
}

TEST_F(CorrelGraphFormTest, PrintsToPdf)
{
    TCorrelGraphForm* form = Open({"0001", "0002"});
    ASSERT_NE(form, nullptr);
    QTemporaryDir out;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(out.filePath("correlation.pdf"));
    form->Print(printer);
    QFile pdf(out.filePath("correlation.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // Every PDF file begins with these five characters, so a missing or empty output fails here.
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    EXPECT_GT(pdf.size(), 2000);
    // No word is set below 6 pt: Liberation Sans's boxes are 1.12 times the size high.
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // The tool is optional: without it the test ends after the checks on the file itself.
    if (pdftotext.isEmpty())
        return;
    QProcess process;
    // With -bbox pdftotext lists every word with the corners of its box in points, and the dash
    // sends the list to standard output.
    process.start(pdftotext, {QStringLiteral("-bbox"), out.filePath("correlation.pdf"), QStringLiteral("-")});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString boxes = QString::fromUtf8(process.readAllStandardOutput());
    const QRegularExpression word(QStringLiteral("yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\""));
    int words = 0;
    for (auto match = word.globalMatch(boxes); match.hasNext(); ++words) {
        const QRegularExpressionMatch m = match.next();
        // At 6 pt a box is 6.72 high; asking for 6.6 leaves a little room for rounding.
        EXPECT_GE(m.captured(2).toDouble() - m.captured(1).toDouble(), 6 * 1.1);
    }
    // Guards the loop above, which would pass without checking anything if the pattern matched no
    // word.
    EXPECT_GT(words, 20);
}

// F5 and F6 go to the main window as in the graph window, whichever control has the focus.
TEST_F(CorrelGraphFormTest, WindowKeysReachTheMainWindow)
{
    TCorrelGraphForm* form = Open({"0001", "0002"});
    ASSERT_NE(form, nullptr);
    QStringList heard;
    // The handlers stand in for the main window and only note what reaches them; both hold a
    // reference to heard, a local of this test.
    RegisterShellWindow(TShellWindow::ArrangeWindows, [&heard](const TShellWindowRequest&) {
        heard << "arrange";
        return true;
    });
    RegisterShellWindow(TShellWindow::NextWindow, [&heard](const TShellWindowRequest& request) {
        heard << (request.Shift ? "main" : "next");
        return true;
    });
    // Sends the key straight to the given control, so the test does not depend on which window has
    // the real focus.
    auto press = [](QWidget* target, int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(target, &event);
    };
    press(Child<QLineEdit>(form, "SpanDaysEdit"), Qt::Key_F5, Qt::NoModifier);
    press(Child<QTimeEdit>(form, "IntervalPicker"), Qt::Key_F6, Qt::NoModifier);
    press(Child<QComboBox>(form, "TypeBox"), Qt::Key_F6, Qt::ShiftModifier);
    // F7 is no window key and must leave no entry in the list.
    press(form, Qt::Key_F7, Qt::NoModifier);
    EXPECT_EQ(heard, QStringList({"arrange", "next", "main"}));
    // Empty handlers replace the two from above, which would otherwise refer to heard after it is
    // gone.
    RegisterShellWindow(TShellWindow::ArrangeWindows, {});
    RegisterShellWindow(TShellWindow::NextWindow, {});
}

} // namespace
