/*
 * Drives the trend of a graph through its dialog much as a user would: the tests find the dialog's
 * widgets by object name, send them key events or values, and read the outcome from TGraphTrend.
 * The degree, the smoothing choice and the on/off state pass between the two this way. A counter
 * behind the constructor's callback shows which steps report a change. Drawing is checked on a
 * recording canvas, and the tests that open the dialog switch the trend off again at their end.
 */
#include "evaluation/ui/TrendDialog.h"
#include "core/base/LangTexts.h"
#include "core/ui/FormTranslation.h"
#include "graph/window/GraphView.h"
#include "tests/graph_draw/RecordingCanvas.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QScreen>
#include <QSpinBox>
#include <QApplication>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

// sendEvent delivers the key synchronously, so the caller can check the degree on the very next
// statement. setText alone would not do, since it is the Return key that makes a QLineEdit report
// its text as entered.
void TypeAndEnter(QLineEdit* edit, const QString& text)
{
    edit->setText(text);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(edit, &press);
}

} // namespace

TEST(TrendDialog, TypedDegreesTakeZeroToNineOnly)
{
    // " 9 " shows that blanks around the digit are accepted, while 10 and -1 are numbers just
    // outside the range and give nullopt like the text x.
    struct {
        const char* Text;
        std::optional<int> Degree;
    } cases[] = {{"0", 0}, {" 9 ", 9}, {"10", std::nullopt}, {"-1", std::nullopt}, {"x", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(TypedTrendDegree(QString::fromLatin1(c.Text)), c.Degree) << c.Text;
}

TEST(TrendDialog, SetsTheDegreeAndClosingSwitchesTheTrendOff)
{
    int changes = 0;
    TGraphTrend trend([&] { ++changes; });
    TTrendDlg& dialog = trend.Dialog();
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("orderEdit"));
    auto* upDown = dialog.findChild<QSpinBox*>(QStringLiteral("orderUpDown"));
    auto* smoothed = dialog.findChild<QCheckBox*>(QStringLiteral("use_avg_for_stat_box"));
    // findChild returns null when no child has that name and type, so a renamed widget stops the
    // test here instead of crashing it below.
    ASSERT_TRUE(edit && upDown && smoothed);

    trend.SetActive(true);
    EXPECT_TRUE(dialog.isVisible());
    // The arrows reach 10; typing 10 keeps the degree; a text that is no number is ignored.
    upDown->setValue(10);
    EXPECT_EQ(trend.Poly().Degree, 10);
    EXPECT_EQ(edit->text(), QStringLiteral("10"));
    TypeAndEnter(edit, QStringLiteral("3"));
    EXPECT_EQ(trend.Poly().Degree, 3);
    EXPECT_EQ(upDown->value(), 3);
    TypeAndEnter(edit, QStringLiteral("10"));
    EXPECT_EQ(trend.Poly().Degree, 3);
    // Counting from here keeps the test independent of how often the degree steps above reported a
    // change; from now on just the differences matter.
    const int before = changes;
    TypeAndEnter(edit, QStringLiteral("abc"));
    EXPECT_EQ(changes, before);
    smoothed->setChecked(true);
    EXPECT_TRUE(trend.FromSmoothedValues());
    EXPECT_EQ(changes, before + 1);

    // close() sends a real close event. The count is before + 2 because the check box reported
    // once and the close once more.
    dialog.close();
    EXPECT_FALSE(trend.Active());
    EXPECT_EQ(changes, before + 2);
    trend.SetActive(true);
    // The degree outlives closing and reopening: it is still the 3 typed above.
    EXPECT_EQ(trend.Poly().Degree, 3);
    trend.SetActive(false);
}

// The window system hides the dialog with the graph window it belongs to when that is minimised;
// only a close switches the trend off, so the trend and its menu check are still on afterwards.
TEST(TrendDialog, AHideThatIsNoCloseLeavesTheTrendOn)
{
    int changes = 0;
    TGraphTrend trend([&] { ++changes; });
    trend.SetActive(true);
    // The event goes straight to the handler without hiding the dialog, which imitates a hide that
    // no close preceded. The count of 0 below also shows that SetActive(true) itself reports no
    // change.
    QHideEvent minimised;
    QApplication::sendEvent(&trend.Dialog(), &minimised);
    EXPECT_TRUE(trend.Active());
    EXPECT_EQ(changes, 0);
    trend.SetActive(false);
}

// A language switch while the dialog is open reaches its caption and texts, as it does the
// graph window's; one hidden meanwhile shows the new language when shown again.
TEST(TrendDialog, ALanguageSwitchReachesTheOpenAndTheHiddenDialog)
{
    // The language offset is global to the process, so it is put back at the end; otherwise later
    // tests would run in the language of the last round.
    const int language = LanguageOffset();
    SetLanguageOffset(EnglishOffset);
    TGraphTrend trend([] {});
    TTrendDlg& dialog = trend.Dialog();
    trend.SetActive(true);
    // Round one checks the open dialog at offset 0, round two the hidden one at EnglishOffset.
    // Since each round changes the offset, texts left over from the round before would not match
    // LangText, which is read at the new offset.
    for (const bool shown : {true, false}) {
        trend.SetActive(shown);
        SetLanguageOffset(shown ? 0 : EnglishOffset);
        RetranslateOpenForms();
        EXPECT_EQ(dialog.windowTitle(), LangText(222)) << shown;
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("Label1"))->text(), LangText(237)) << shown;
        EXPECT_EQ(dialog.findChild<QCheckBox*>(QStringLiteral("use_avg_for_stat_box"))->text(), LangText(238)) << shown;
    }
    SetLanguageOffset(language);
}

TEST(TrendDialog, EscapeLeavesTheTrendOn)
{
    TGraphTrend trend([] {});
    trend.SetActive(true);
    auto* edit = trend.Dialog().findChild<QLineEdit*>(QStringLiteral("orderEdit"));
    // A plain QDialog hides itself on Escape, and a key press that the line edit ignores travels
    // on to its parent. The event is therefore sent to the edit, where the focus would be, to
    // cover that path too.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(edit, &escape);
    EXPECT_TRUE(trend.Dialog().isVisible());
    EXPECT_TRUE(trend.Active());
    trend.SetActive(false);
}

TEST(TrendDialog, ArrowsStepTheDegreeAndHaveRoomForTheirNumber)
{
    TGraphTrend trend([] {});
    auto* upDown = trend.Dialog().findChild<QSpinBox*>(QStringLiteral("orderUpDown"));
    // The starting degree is read, not assumed, so the test holds for another default as long as
    // one step up is possible.
    const int degree = trend.Poly().Degree;
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(upDown, &up);
    EXPECT_EQ(trend.Poly().Degree, degree + 1);
    EXPECT_GE(upDown->minimumWidth(), upDown->sizeHint().width());
}

TEST(TrendDialog, DrawsTheFedValuesInTheCurrentMapping)
{
    TGraphTrend trend([] {});
    // Degree 1 makes the fit a straight line, so points on value = 2 * time are met exactly and
    // the line's end can be worked out by hand.
    trend.Dialog().findChild<QSpinBox*>(QStringLiteral("orderUpDown"))->setValue(1);
    TGraphView view;
    view.StartTime = 0;
    view.EndTime = 10;
    TRecordingCanvas nothing;
    // Without fed points there is nothing to fit, and Draw must leave the canvas empty.
    trend.Draw(view, nothing, 0, 10);
    EXPECT_TRUE(nothing.Lines.empty());
    trend.Clear();
    for (double t : {1.0, 5.0, 9.0})
        trend.AddPoint(2 * t, t);
    TRecordingCanvas canvas;
    trend.Draw(view, canvas, 0, 10);
    // The last line runs from 8 to 10, past the last fed time of 9, so its end is extrapolated to
    // 2 * 10 = 20. The tolerance of 1 allows for rounding to pixels.
    ASSERT_EQ(canvas.Lines.size(), 5u); // two-day steps from 0 to 10
    EXPECT_EQ(canvas.Lines.back().To.x(), view.TimeToX(10));
    EXPECT_NEAR(canvas.Lines.back().To.y(), view.ValueToY(20), 1);
}

TEST(TrendDialog, OpensCentredOnTheScreenAndBelongsToTheGraphWindow)
{
    QWidget graph;
    // A small window in the corner keeps its own centre, near (150, 100), well away from the
    // screen's, so centring on the parent by mistake would show.
    graph.setGeometry(QRect(QPoint(0, 0), QSize(300, 200)));
    graph.show();
    TGraphTrend trend([] {}, &graph);
    trend.SetActive(true);
    QApplication::processEvents();
    TTrendDlg& dialog = trend.Dialog();
    EXPECT_EQ(dialog.parentWidget(), &graph);
    const QPoint screenCentre = dialog.screen()->availableGeometry().center();
    EXPECT_LE((dialog.geometry().center() - screenCentre).manhattanLength(), 4)
        << dialog.geometry().center().x() << "," << dialog.geometry().center().y();
    // Closed and opened again, it stays where it was.
    dialog.move(dialog.pos() + QPoint(40, 30));
    // The position is read back after the move, since the window system may adjust what was asked
    // for.
    const QPoint moved = dialog.pos();
    trend.SetActive(false);
    trend.SetActive(true);
    EXPECT_EQ(dialog.pos(), moved);
    trend.SetActive(false);
}
