/*
 * Drives the yearbook window through its three page layouts on the example workspace. No modal box
 * opens for the years: the window asks through replaceable hooks in its Dialogs member, and the
 * fixture answers them from a list while recording the questions. A test fills the list, shows a
 * page, then works the window through its menu actions, keys and clicks and reads the result from
 * Content(), the messages or the written files. The list is shared state, so it is set anew before
 * a step that asks something.
 */
#include "core/base/DateHelpers.h"
#include "core/base/ProgramState.h"
#include "evaluation/ui/JahrbuchForm.h"
#include "shell/ExampleWorkspace.h"
#include "tests/support/TestSupport.h"
#include "tests/evaluation_ui/ExampleWorkspaceTest.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QImage>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const double EndDay = ExampleEndDay;

class JahrbuchFormTest : public TExampleWorkspaceTest {
protected:
    void SetUp() override
    {
        // Stands in for the input box. The text parameter is both the offered value and the
        // result, so it is recorded before it is overwritten; returning false on an empty list is
        // the same as the user cancelling.
        form.Dialogs.AskText = [this](const QString& caption, const QString& prompt, QString& text) {
            asked << caption + QLatin1Char('|') + prompt + QLatin1Char('|') + text;
            if (answers.isEmpty())
                return false;
            text = answers.takeFirst();
            return true;
        };
    }
    TEvaluationContext Context()
    {
        TEvaluationContext context;
        context.Workspace = ExampleWorkspaceNumber;
        context.Station = QStringLiteral("0000001001");
        context.Sensor = QStringLiteral("0001");
        context.Parent = &graph;
        return context;
    }

    QWidget graph;
    TMessageCapture messages;
    TJahrbuchForm form;
    QStringList answers;
    QStringList asked;
};

} // namespace

TEST_F(JahrbuchFormTest, YearbookPageAsksTheYearAndSavesItsPicture)
{
    graph.setWindowTitle(QStringLiteral("Graph"));
    // Three rounds of the same question: "abc" is no number, 1990 lies before the data, 2024 is
    // accepted. The first two account for the two messages checked below.
    answers = {QStringLiteral("abc"), QStringLiteral("1990"), QStringLiteral("2024")};
    // On failure the output lists the messages and the questions asked, which shows at which
    // answer the run stopped.
    ASSERT_TRUE(form.ShowYearbookPage(Context(), ylYearbook)) << messages.Messages().join(QLatin1Char('|')).toStdString() << asked.join(QLatin1Char(';')).toStdString();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(asked.first().left(14), QStringLiteral("Jahrbuchseite|"));
    EXPECT_EQ(messages.Messages().size(), 2); // "Invalid input!", then "End year before begin of data"
    EXPECT_EQ(graph.windowTitle(), QStringLiteral("Graph"));
    QTemporaryDir out;
    // An empty string means success. The name is given without an extension and the file is read
    // back as page.png, so saving adds the ending; a name that already ends in .png is kept, as
    // the long-term test shows.
    EXPECT_EQ(form.SavePicture(out.filePath(QStringLiteral("page"))), QString());
    const QImage picture(out.filePath(QStringLiteral("page.png")));
    EXPECT_EQ(picture.size(), QSize(2100, 2960));
    // Set YEARBOOK_SHOTS to an existing folder to keep the pictures for viewing; without it the
    // temporary folder takes them along at the end of the test.
    if (qEnvironmentVariableIsSet("YEARBOOK_SHOTS")) {
        picture.save(qEnvironmentVariable("YEARBOOK_SHOTS") + QStringLiteral("/layout0.png"));
        form.grab().save(qEnvironmentVariable("YEARBOOK_SHOTS") + QStringLiteral("/window.png"));
    }
    // Closing has to drop the page, not just hide the window, so that the next showing starts
    // without the old year's content.
    form.close();
    EXPECT_FALSE(form.Ready());
    EXPECT_FALSE(form.Content().Yearbook.has_value());
}

TEST_F(JahrbuchFormTest, LongTermReportAsksTheStartYearAndEditsItsTexts)
{
    // The end year comes first. 2030 as the start year lies after the end year 2024 and is refused
    // with the one message; 2000 is accepted, although it lies before the data.
    answers = {QStringLiteral("2024"), QStringLiteral("2030"), QStringLiteral("2000")};
    ASSERT_TRUE(form.ShowYearbookPage(Context(), ylLongTerm));
    EXPECT_EQ(messages.Messages(), QStringList{QStringLiteral("Ungültige Eingabe!")});
    EXPECT_EQ(form.Content().FirstYear, 2024); // raised to the data start
    EXPECT_EQ(form.Content().Texts[1], QStringLiteral("Text 1"));
    QTemporaryDir out;
    EXPECT_EQ(form.SavePicture(out.filePath(QStringLiteral("report.png"))), QString());
    if (qEnvironmentVariableIsSet("YEARBOOK_SHOTS"))
        QImage(out.filePath(QStringLiteral("report.png"))).save(qEnvironmentVariable("YEARBOOK_SHOTS") + QStringLiteral("/layout10.png"));
    // An empty list cancels the first question. The checks below make sure that a new page
    // replaces the shown one only after its years have been answered.
    answers = {};
    EXPECT_FALSE(form.ShowYearbookPage(Context(), ylYearbook)); // cancelled: the report stays on show
    EXPECT_TRUE(form.Ready());
    EXPECT_EQ(form.Content().Layout, ylLongTerm);
    EXPECT_TRUE(form.Content().LongTerm);
}

TEST_F(JahrbuchFormTest, CustomerPageKeepsItsSettingsPerSensorAndYear)
{
    // Puts the program on the decimal comma for this test, so that the page's own point and the
    // program's separator can be told apart.
    TGermanFormats formats;
    answers = {QStringLiteral("2024"), QStringLiteral("2024")};
    ASSERT_TRUE(form.ShowYearbookPage(Context(), ylCustomer));
    EXPECT_EQ(form.Content().Separator, QLatin1Char('.'));
    EXPECT_EQ(FormatSettings().DecimalSeparator, QLatin1Char(',')); // the program's separator stays
    // Replaces the note editor. The text holds a CR LF pair on purpose: the note must come back
    // from the saved settings with its line break unchanged.
    form.Dialogs.EditNote = [](QString& note) {
        note = QStringLiteral("Zeile eins\r\nZeile zwei");
        return true;
    };
    form.findChild<QAction*>(QStringLiteral("NotizDornelMenuItem"))->trigger();
    form.findChild<QAction*>(QStringLiteral("DornelSymbolSorvik"))->trigger();
    EXPECT_EQ(form.Content().Symbol, QStringLiteral("Sorvik"));
    // Set directly instead of by a click. 81.5 can be held exactly in a single, so the comparison
    // after reloading needs no tolerance.
    form.Content().YMax2 = 81.5;
    form.findChild<QAction*>(QStringLiteral("DornelSaveSettingsMenuItem"))->trigger();
    EXPECT_TRUE(messages.Messages().isEmpty());
    QTemporaryDir out;
    EXPECT_EQ(form.SavePicture(out.filePath(QStringLiteral("kunde.png"))), QString());
    if (qEnvironmentVariableIsSet("YEARBOOK_SHOTS"))
        QImage(out.filePath(QStringLiteral("kunde.png"))).save(qEnvironmentVariable("YEARBOOK_SHOTS") + QStringLiteral("/layout11.png"));
    form.close();

    // The window was closed in between, so note, limit and symbol must come from the saved
    // settings of the same sensor and years, not from what the window still held.
    answers = {QStringLiteral("2024"), QStringLiteral("2024")};
    ASSERT_TRUE(form.ShowYearbookPage(Context(), ylCustomer));
    EXPECT_EQ(form.Content().Note, QStringLiteral("Zeile eins\r\nZeile zwei"));
    EXPECT_EQ(form.Content().YMax2, 81.5f);
    EXPECT_EQ(form.Content().Symbol, QStringLiteral("Sorvik"));
    form.findChild<QAction*>(QStringLiteral("KeinSymbolMenuItem"))->trigger();
    EXPECT_EQ(form.Content().Symbol, QString());
}

namespace {

// The device point of a logical point on the window's page image.
QPoint DeviceOf(TJahrbuchForm& form, QPoint logical)
{
    QWidget* image = form.findChild<QWidget*>(QStringLiteral("Paintbox1"));
    const TPageMapping mapping = form.Content().Mapping(image->size());
    return {int((logical.x() - mapping.Window.left()) * mapping.ScaleX()),
            int((logical.y() - mapping.Window.top()) * mapping.ScaleY())};
}

// Hands the key straight to the window, so neither focus nor an active window is needed, and the
// effect can be checked as soon as the call returns.
void Press(QWidget& window, int key)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&window, &event);
}

} // namespace

TEST_F(JahrbuchFormTest, KeysScrollAndClicksEditTextsAndLimits)
{
    TGermanFormats formats;
    answers = {QStringLiteral("2024"), QStringLiteral("2024")};
    ASSERT_TRUE(form.ShowYearbookPage(Context(), ylLongTerm));
    // Eleven steps right end at 100 and one step up leaves 40. Escape then takes X back to 50 and
    // must not close the window.
    for (int i = 0; i < 11; ++i)
        Press(form, Qt::Key_Right);
    Press(form, Qt::Key_Up);
    EXPECT_EQ(form.Content().Scroll.X, 100);
    EXPECT_EQ(form.Content().Scroll.Y, 40);
    Press(form, Qt::Key_Escape);
    EXPECT_EQ(form.Content().Scroll.X, 50);
    EXPECT_TRUE(form.isVisible());

    form.findChild<QWidget*>(QStringLiteral("Paintbox1"))->grab(); // draws the page and its text boxes
    // The boxes are known only after the page was drawn, hence the grab before this line. Box 1
    // belongs to Texts[1].
    const QRect header = form.Content().Boxes[1];
    answers = {QStringLiteral("Pegelbericht")};
    form.PressPageAt(DeviceOf(form, header.center()));
    EXPECT_EQ(form.Content().Texts[1], QStringLiteral("Pegelbericht"));
    answers = {};
    form.PressPageAt(DeviceOf(form, form.Content().Boxes[1].center())); // cancelled: the text stays
    EXPECT_EQ(form.Content().Texts[1], QStringLiteral("Pegelbericht"));

    // Forgets the year questions, so that the comparison below sees the limit's question alone.
    asked.clear();
    answers = {QStringLiteral("12,5")};
    // A click beside the upper end of the axis asks for YMax. The recorded question has an empty
    // caption and prompt and offers "300,0" with the German comma; the answer "12,5" is read by
    // the same rule as 12.5.
    form.PressPageAt(DeviceOf(form, {1500, 14400}));
    EXPECT_EQ(form.Content().YMax, 12.5f);
    EXPECT_EQ(asked, QStringList{QStringLiteral("||300,0")});
    answers = {QStringLiteral("viel")};
    // The same at the lower end: "viel" is no number, and YMin is 0 afterwards.
    form.PressPageAt(DeviceOf(form, {1500, 17400}));
    EXPECT_EQ(form.Content().YMin, 0.0f);
    form.findChild<QWidget*>(QStringLiteral("Paintbox1"))->grab(); // an inverted range draws without curves

    form.findChild<QAction*>(QStringLiteral("FullSizeMenuItem"))->trigger();
    EXPECT_EQ(form.ZoomMode(), 1);
    EXPECT_GE(form.findChild<QWidget*>(QStringLiteral("Paintbox1"))->width(), 1280);
    EXPECT_GE(form.findChild<QWidget*>(QStringLiteral("Paintbox1"))->height(), 1600);
    form.findChild<QAction*>(QStringLiteral("WinSizeMenuItem"))->trigger();
    EXPECT_EQ(form.ZoomMode(), 0);
}

TEST_F(JahrbuchFormTest, AYearAfterTheDataGivesOneMessageAndNoPage)
{
    // One answer is enough, because this year ends the run instead of being asked again. The
    // window must stay hidden and without content.
    answers = {QStringLiteral("2030")};
    EXPECT_FALSE(form.ShowYearbookPage(Context(), ylYearbook));
    EXPECT_EQ(messages.Messages(),
              QStringList{QStringLiteral("Das Auswertejahr ist ausserhalb des vorhandenen Datenzeitraums!")});
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.Content().Yearbook.has_value());
}

// A year whose page reaches past the dates the program holds is asked again, like one that is no
// number.
TEST_F(JahrbuchFormTest, AYearBeyondTheCalendarIsAskedAgain)
{
    for (int layout : {ylYearbook, ylLongTerm}) {
        // The capture lives for the whole test, so the first layout's two messages have to go
        // before the second is counted.
        messages.Clear();
        // 99999 and 9999 are both refused. The first 2024 answers the repeated question and the
        // second is the long-term report's start year; the yearbook page asks for one year and
        // leaves it over.
        answers = {QStringLiteral("99999"), QStringLiteral("9999"), QStringLiteral("2024"), QStringLiteral("2024")};
        ASSERT_TRUE(form.ShowYearbookPage(Context(), layout)) << layout;
        const QString invalid = QStringLiteral("Ungültige Eingabe!");
        EXPECT_EQ(messages.Messages(), (QStringList{invalid, invalid})) << layout;
        EXPECT_EQ(form.Content().Year, 2024);
        form.close();
    }
}

TEST_F(JahrbuchFormTest, EachLayoutPrintsToPdf)
{
    QTemporaryDir out;
    for (int layout : {ylYearbook, ylLongTerm, ylCustomer}) {
        // Assigned afresh for each layout, so an answer left over by the yearbook page does not
        // shift those of the next one.
        answers = {QStringLiteral("2024"), QStringLiteral("2024")};
        ASSERT_TRUE(form.ShowYearbookPage(Context(), layout));
        const QString name = out.filePath(QStringLiteral("page%1.pdf").arg(layout));
        // Replaces the printer dialog and sends the output to a file. The name is captured by
        // reference and lives for this pass of the loop, so printing must be triggered before the
        // pass ends.
        form.Dialogs.SetUpPrinter = [&name](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(name);
            return true;
        };
        form.findChild<QAction*>(QStringLiteral("Drucken1"))->trigger();
        // Looks at the size alone: a missing or nearly empty file fails, while what is drawn on
        // the page is not compared.
        EXPECT_GT(QFileInfo(name).size(), 1000) << layout;
        if (qEnvironmentVariableIsSet("YEARBOOK_SHOTS"))
            QFile::copy(name, qEnvironmentVariable("YEARBOOK_SHOTS") + QStringLiteral("/page%1.pdf").arg(layout));
    }
}
