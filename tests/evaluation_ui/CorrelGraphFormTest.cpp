#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/ProgramState.h"
#include "core/base/Services.h"
#include "evaluation/ui/CorrelGraphForm.h"
#include "graph/window/GraphSensor.h"
#include "shell/ExampleWorkspace.h"
#include "tests/support/TestSupport.h"
#include "tests/evaluation_ui/ExampleWorkspaceTest.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <gtest/gtest.h>

namespace {

const double EndDay = ExampleEndDay;

class CorrelGraphFormTest : public TExampleWorkspaceTest {
protected:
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
        context.Parent = &graph;
        return context;
    }
    TCorrelGraphForm* Open(const QStringList& sensors, int valueType = 0)
    {
        TCorrelGraphForm* form = OpenCorrelationWindow(Context(sensors, valueType));
        if (form) {
            form->resize(617, 454);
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
    emit typeBox->activated(0);
    EXPECT_EQ(form->DiagramType(), ctAutoCorrelogram);
    EXPECT_EQ(typeBox->currentIndex(), ctAutoCorrelogram);
    // The storage interval of 15 minutes; six days of values on its grid.
    EXPECT_EQ(Child<QTimeEdit>(form, "IntervalPicker")->time(), QTime(0, 15));
    EXPECT_EQ(Child<QLineEdit>(form, "SpanDaysEdit")->text(), "6");
    EXPECT_TRUE(Child<QLineEdit>(form, "SpanDaysEdit")->isEnabled());
    EXPECT_EQ(form->Values().Count(), 6 * 96);
    EXPECT_NEAR(form->Statistics().Coefficient, 1, 1e-9);
    form->grab();
    EXPECT_TRUE(form->HasPicture());
    // Opening again brings the open window to the front.
    EXPECT_EQ(Open({"0001"}), form);
    EXPECT_TRUE(messages.Messages().isEmpty());
}

TEST_F(CorrelGraphFormTest, TwoSensorsScatterDifferencesAndScales)
{
    TCorrelGraphForm* form = Open({"0001", "0002"});
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->DiagramType(), ctScatter);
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
    const QPoint top = CorrelationScreenMapping(box.width(), box.height()).ToDevice({-250, 6000});
    answer = "12,5";
    form->PressAt(top);
    EXPECT_EQ(asked, QStringList{LangText(56)});
    EXPECT_DOUBLE_EQ(form->Diagram().Second.Max, 12.5);
    EXPECT_FALSE(form->HasPicture());
    // The minimum's own value is refused, and so is a text that is no number.
    answer = "0";
    form->PressAt(top);
    answer = "viel";
    form->PressAt(top);
    EXPECT_DOUBLE_EQ(form->Diagram().Second.Max, 12.5);

    answer = "Pegel und Temperatur";
    form->EditHeader();
    EXPECT_EQ(form->Diagram().Header, answer);
}

TEST_F(CorrelGraphFormTest, ZeroSpanIsReportedOnceAndDrawsNothing)
{
    TCorrelGraphForm* form = Open({"0001", "0002"});
    ASSERT_NE(form, nullptr);
    auto* typeBox = Child<QComboBox>(form, "TypeBox");
    typeBox->setCurrentIndex(1);
    emit typeBox->activated(1);
    auto* days = Child<QLineEdit>(form, "SpanDaysEdit");
    days->setText("0");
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
    days->setText("2");
    emit days->editingFinished();
    Child<QTimeEdit>(form, "IntervalPicker")->setTime(QTime(0, 0));
    Child<QPushButton>(form, "RedrawButton")->click();
    EXPECT_EQ(messages.Messages(), QStringList{LangText(164)});
}

TEST_F(CorrelGraphFormTest, DailyValuesTakenOverNeedNoInterval)
{
    TCorrelGraphForm* form = Open({"0001", "0002"});
    ASSERT_NE(form, nullptr);
    // The graph switches to daily values and is evaluated again.
    form->TakeOver(Context({"0001", "0002"}, 1));
    auto* interval = Child<QTimeEdit>(form, "IntervalPicker");
    EXPECT_FALSE(interval->isEnabled());
    EXPECT_EQ(interval->time(), QTime(0, 0));
    // Six days from the day before the start; a redraw asks for no interval.
    EXPECT_EQ(form->Values().Count(), 6);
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
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    EXPECT_GT(pdf.size(), 2000);
}

// F5 and F6 go to the main window as in the graph window, whichever control has the focus.
TEST_F(CorrelGraphFormTest, WindowKeysReachTheMainWindow)
{
    TCorrelGraphForm* form = Open({"0001", "0002"});
    ASSERT_NE(form, nullptr);
    QStringList heard;
    RegisterShellWindow(TShellWindow::ArrangeWindows, [&heard](const TShellWindowRequest&) {
        heard << "arrange";
        return true;
    });
    RegisterShellWindow(TShellWindow::NextWindow, [&heard](const TShellWindowRequest& request) {
        heard << (request.Shift ? "main" : "next");
        return true;
    });
    auto press = [](QWidget* target, int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(target, &event);
    };
    press(Child<QLineEdit>(form, "SpanDaysEdit"), Qt::Key_F5, Qt::NoModifier);
    press(Child<QTimeEdit>(form, "IntervalPicker"), Qt::Key_F6, Qt::NoModifier);
    press(Child<QComboBox>(form, "TypeBox"), Qt::Key_F6, Qt::ShiftModifier);
    press(form, Qt::Key_F7, Qt::NoModifier);
    EXPECT_EQ(heard, QStringList({"arrange", "next", "main"}));
    RegisterShellWindow(TShellWindow::ArrangeWindows, {});
    RegisterShellWindow(TShellWindow::NextWindow, {});
}

} // namespace
