#include "core/base/DateHelpers.h"
#include "core/base/ProgramState.h"
#include "evaluation/ui/JahrbuchForm.h"
#include "shell/ExampleWorkspace.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QImage>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const double EndDay = EncodeDate(2024, 5, 1);

class JahrbuchFormTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        ASSERT_TRUE(CreateExampleWorkspace(dir->path(), EndDay));
        WorkspacePaths[ExampleWorkspaceNumber] = ExampleWorkspaceFolder(dir->path());
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    void SetUp() override
    {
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

    static QTemporaryDir* dir;
    QWidget graph;
    TMessageCapture messages;
    TJahrbuchForm form;
    QStringList answers;
    QStringList asked;
};

QTemporaryDir* JahrbuchFormTest::dir = nullptr;

} // namespace

TEST_F(JahrbuchFormTest, YearbookPageAsksTheYearAndSavesItsPicture)
{
    graph.setWindowTitle(QStringLiteral("Graph"));
    answers = {QStringLiteral("abc"), QStringLiteral("1990"), QStringLiteral("2024")};
    ASSERT_TRUE(form.ShowYearbookPage(Context(), ylYearbook)) << messages.Messages().join(QLatin1Char('|')).toStdString() << asked.join(QLatin1Char(';')).toStdString();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(asked.first().left(14), QStringLiteral("Jahrbuchseite|"));
    EXPECT_EQ(messages.Messages().size(), 2); // "Invalid input!", then "End year before begin of data"
    EXPECT_EQ(graph.windowTitle(), QStringLiteral("Graph"));
    QTemporaryDir out;
    EXPECT_EQ(form.SavePicture(out.filePath(QStringLiteral("page"))), QString());
    const QImage picture(out.filePath(QStringLiteral("page.png")));
    EXPECT_EQ(picture.size(), QSize(2100, 2960));
    if (qEnvironmentVariableIsSet("YEARBOOK_SHOTS"))
        picture.save(qEnvironmentVariable("YEARBOOK_SHOTS") + QStringLiteral("/layout0.png"));
    form.close();
    EXPECT_FALSE(form.Ready());
    EXPECT_FALSE(form.Content().Yearbook.has_value());
}

TEST_F(JahrbuchFormTest, LongTermReportAsksTheStartYearAndEditsItsTexts)
{
    answers = {QStringLiteral("2024"), QStringLiteral("2030"), QStringLiteral("2000")};
    ASSERT_TRUE(form.ShowYearbookPage(Context(), ylLongTerm));
    EXPECT_EQ(messages.Messages(), QStringList{QStringLiteral("Ungültige Eingabe!")});
    EXPECT_EQ(form.Content().FirstYear, 2024); // raised to the data start
    EXPECT_EQ(form.Content().Texts[1], QStringLiteral("Text 1"));
    QTemporaryDir out;
    EXPECT_EQ(form.SavePicture(out.filePath(QStringLiteral("report.png"))), QString());
    if (qEnvironmentVariableIsSet("YEARBOOK_SHOTS"))
        QImage(out.filePath(QStringLiteral("report.png"))).save(qEnvironmentVariable("YEARBOOK_SHOTS") + QStringLiteral("/layout10.png"));
}

TEST_F(JahrbuchFormTest, CustomerPageKeepsItsSettingsPerSensorAndYear)
{
    TGermanFormats formats;
    answers = {QStringLiteral("2024"), QStringLiteral("2024")};
    ASSERT_TRUE(form.ShowYearbookPage(Context(), ylCustomer));
    EXPECT_EQ(form.Content().Separator, QLatin1Char('.'));
    EXPECT_EQ(FormatSettings().DecimalSeparator, QLatin1Char(',')); // the program's separator stays
    form.Dialogs.EditNote = [](QString& note) {
        note = QStringLiteral("Zeile eins\r\nZeile zwei");
        return true;
    };
    form.findChild<QAction*>(QStringLiteral("NotizDornelMenuItem"))->trigger();
    form.findChild<QAction*>(QStringLiteral("DornelSymbolSorvik"))->trigger();
    EXPECT_EQ(form.Content().Symbol, QStringLiteral("Sorvik"));
    form.Content().YMax2 = 81.5;
    form.findChild<QAction*>(QStringLiteral("DornelSaveSettingsMenuItem"))->trigger();
    EXPECT_TRUE(messages.Messages().isEmpty());
    QTemporaryDir out;
    EXPECT_EQ(form.SavePicture(out.filePath(QStringLiteral("kunde.png"))), QString());
    if (qEnvironmentVariableIsSet("YEARBOOK_SHOTS"))
        QImage(out.filePath(QStringLiteral("kunde.png"))).save(qEnvironmentVariable("YEARBOOK_SHOTS") + QStringLiteral("/layout11.png"));
    form.close();

    answers = {QStringLiteral("2024"), QStringLiteral("2024")};
    ASSERT_TRUE(form.ShowYearbookPage(Context(), ylCustomer));
    EXPECT_EQ(form.Content().Note, QStringLiteral("Zeile eins\r\nZeile zwei"));
    EXPECT_EQ(form.Content().YMax2, 81.5f);
    EXPECT_EQ(form.Content().Symbol, QStringLiteral("Sorvik"));
    form.findChild<QAction*>(QStringLiteral("KeinSymbolMenuItem"))->trigger();
    EXPECT_EQ(form.Content().Symbol, QString());
}
