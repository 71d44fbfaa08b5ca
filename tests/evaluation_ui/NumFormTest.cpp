#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/ProgramState.h"
#include "evaluation/statistics/PeriodStatisticService.h"
#include "evaluation/ui/EvaluationWindows.h"
#include "evaluation/ui/NumForm.h"
#include "shell/ExampleWorkspace.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QApplication>
#include <gtest/gtest.h>

namespace {

const double EndDay = EncodeDate(2024, 5, 1);

class NumFormTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        ASSERT_TRUE(CreateExampleWorkspace(dir->path(), EndDay));
        WorkspacePaths[ExampleWorkspaceNumber] = ExampleWorkspaceFolder(dir->path());
        RegisterPeriodStatisticService();
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
        PeriodStatisticService::Register(nullptr);
    }
    void SetUp() override
    {
        previousOffset = LanguageOffset();
        SetLanguageOffset(10000);
    }
    void TearDown() override { SetLanguageOffset(previousOffset); }

    TNumForm* Open(int kind, double start, double end, double ruler)
    {
        TEvaluationContext context;
        context.Workspace = ExampleWorkspaceNumber;
        context.Station = QStringLiteral("0000001001");
        context.Sensor = QStringLiteral("0001");
        context.ValueType = kind;
        context.RangeStart = start;
        context.RangeEnd = end;
        context.RulerTimes = {ruler};
        context.Parent = &graph;
        return OpenNumericTableWindow(context);
    }
    QStringList Row(TNumForm* form, int row)
    {
        auto* grid = form->findChild<QTableWidget*>(QStringLiteral("Grid"));
        QStringList cells;
        for (int c = 0; c < grid->columnCount(); ++c)
            cells << grid->item(row, c)->text();
        return cells;
    }

    static QTemporaryDir* dir;
    TGermanFormats formats;
    int previousOffset = 0;
    QWidget graph;
};

QTemporaryDir* NumFormTest::dir = nullptr;

void PressKey(QWidget* widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

} // namespace

TEST_F(NumFormTest, SingleValuesFollowTheRulerAndItsKeys)
{
    TNumForm* form = Open(0, EndDay - 2, EndDay, EndDay - 1);
    ASSERT_TRUE(form);
    EXPECT_EQ(Open(0, EndDay - 2, EndDay, EndDay - 1), form); // one window per graph window
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Table"));
    auto* grid = form->findChild<QTableWidget*>(QStringLiteral("Grid"));
    EXPECT_EQ(grid->horizontalHeaderItem(2)->text(), QStringLiteral("Value"));
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("AuswLabel"))->text(), QStringLiteral("Meas. values"));
    EXPECT_FALSE(form->findChild<QCheckBox*>(QStringLiteral("PrintMinMaxCheckBox"))->isVisibleTo(form));
    EXPECT_FALSE(form->findChild<QLabel*>(QStringLiteral("MaxLabel"))->text().isEmpty());
    const QString firstTime = Row(form, 0)[1];
    std::vector<double> moves;
    form->OnRulerMoved = [&moves](double t) { moves.push_back(t); };
    grid->setFocus();
    PressKey(grid, Qt::Key_PageDown);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_NE(Row(form, 0)[1], firstTime);
    PressKey(grid, Qt::Key_PageUp);
    EXPECT_EQ(Row(form, 0)[1], firstTime);
    // Choosing a row moves the ruler; a ruler within the rows only moves the selection.
    const double firstRowTime = moves.back();
    grid->selectRow(2);
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_GT(moves.back(), firstRowTime);
    form->UpdateGrid(false, firstRowTime);
    EXPECT_EQ(grid->currentRow(), 0);
    EXPECT_EQ(Row(form, 0)[1], firstTime);
    PressKey(grid, Qt::Key_End);
    EXPECT_EQ(Row(form, 1)[0], QString()); // nothing after the range end
    form->close();
}

TEST_F(NumFormTest, DailyRowsAndTheirTextPage)
{
    TNumForm* form = Open(1, EndDay - 10, EndDay, EndDay - 9);
    ASSERT_TRUE(form);
    auto* grid = form->findChild<QTableWidget*>(QStringLiteral("Grid"));
    EXPECT_EQ(grid->columnCount(), 6);
    EXPECT_EQ(grid->columnWidth(2), 160);
    EXPECT_EQ(grid->horizontalHeaderItem(2)->text(), QStringLiteral("Min. Meas. value"));
    EXPECT_EQ(Row(form, 0)[0], QStringLiteral("21.04.2024"));
    EXPECT_TRUE(Row(form, 0)[2].contains(QStringLiteral("  [")));
    const QStringList page = form->TextPage();
    EXPECT_TRUE(page.first().startsWith(QStringLiteral("     VANTOR 3 - Evaluation: ")));
    EXPECT_TRUE(page.contains(QStringLiteral("     Date          Daily means        Meas. value Max.        Meas. value Min.")));
    // One line per day from 21 to 30 April.
    EXPECT_EQ(page.filter(QRegularExpression(QStringLiteral("^     \\d\\d\\.04\\.2024    "))).size(), 10);
    form->close();
}
