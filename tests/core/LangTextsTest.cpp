/*
 * Checks the table of translated texts: parsing tab-separated rows, looking texts up by id plus
 * language offset, filling "~" placeholders and treating "&" accelerators. The fixture tests run
 * on a small table installed for the whole process, so both the table and the language offset are
 * put back afterwards. Other tests parse faulty rows directly, check the day and month format, and
 * inspect the compiled-in table, including lookups from several threads at once.
 */
#include "core/base/LangTexts.h"

#include "core/base/DateHelpers.h"

#include <QFile>
#include <thread>
#include <gtest/gtest.h>

namespace {

// Installs a small table and German for one test; restores the previous state after it.
class LangTextsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Row 2 has German only, for the fallback. In row 6 the parser sees a backslash followed
        // by n, a double backslash and the unknown escape \q; these become a line break, one
        // backslash and an unchanged \q.
        TLangTable table = TLangTable::Parse(
            "id\tGerman\tEnglish\tFrench\tSpanish\n"
            "1\tDatei\tFile\tFichier\tArchivo\n"
            "2\tNur deutsch\t\t\t\n"
            "3\t&Öffnen\t&Open\t&Ouvrir\t&Abrir\n"
            "4\tA&b&c\tA&b&c\t\t\n"
            "5\t~ und ~\t~ and ~\t~ et ~\t~ y ~\n"
            "6\tZeile\\nzwei\\\\x\\q\tLine\tLigne\tLínea\r\n");
        // Installing returns the table it replaces, which TearDown() needs to put back.
        previous = InstallLangTable(table);
        previousOffset = LanguageOffset();
        SetLanguageOffset(GermanOffset);
    }
    void TearDown() override
    {
        InstallLangTable(previous);
        SetLanguageOffset(previousOffset);
    }
    TLangTable previous;
    int previousOffset = 0;
};

} // namespace

TEST_F(LangTextsTest, LooksUpByOffsetAndFallsBackToGerman)
{
    struct {
        int offset;
        int id;
        const char* expected;
    } const cases[] = {
        {GermanOffset, 0, ""},        {EnglishOffset, 0, ""},
        {GermanOffset, 1, "Datei"},   {EnglishOffset, 1, "File"},
        {FrenchOffset, 1, "Fichier"}, {SpanishOffset, 1, "Archivo"},
        {EnglishOffset, 2, "Nur deutsch"}, {SpanishOffset, 2, "Nur deutsch"},
        {EnglishOffset, 99, ""},      {GermanOffset, 6, "Zeile\nzwei\\x\\q"},
    };
    for (const auto& c : cases) {
        SetLanguageOffset(c.offset);
        EXPECT_EQ(LangText(c.id), QString::fromUtf8(c.expected)) << c.offset << " " << c.id;
    }
}

TEST_F(LangTextsTest, AcceleratorRemovedOnlyOnceAndKeptForMenus)
{
    SetLanguageOffset(EnglishOffset);
    EXPECT_EQ(LangText(3), "Open");
    EXPECT_EQ(LangMenuText(3), "&Open");
    // Only the first "&" goes, so "A&b&c" becomes "Ab&c".
    EXPECT_EQ(LangText(4), "Ab&c");
    EXPECT_EQ(LangMenuText(4), "A&b&c");
    SetLanguageOffset(GermanOffset);
    EXPECT_EQ(LangText(3), QString::fromUtf8("Öffnen"));
}

TEST_F(LangTextsTest, PlaceholdersFilledFromTheStartEachTime)
{
    SetLanguageOffset(EnglishOffset);
    EXPECT_EQ(LangText2(5, "1", "2"), "1 and 2");
    // The "~" inside the first argument takes the second one; the text's own second "~" stays.
    EXPECT_EQ(LangText2(5, "a~b", "2"), "a2b and ~");
    // A placeholder without an argument stays visible, and surplus arguments are dropped without
    // an error.
    EXPECT_EQ(LangText1(5, "x"), "x and ~");
    EXPECT_EQ(LangText3(5, "x", "y", "z"), "x and y");
    EXPECT_EQ(LangText1(1, "x"), "File");
    SetLanguageOffset(FrenchOffset);
    EXPECT_EQ(LangText2(5, "1", "2"), "1 et 2");
}

TEST_F(LangTextsTest, TranslateItemsKeepsLengthAndUntranslatedItems)
{
    SetLanguageOffset(EnglishOffset);
    QStringList items{"a", "b", "c"};
    // A first id of 0 means there is nothing to translate, so the list stays as it is.
    TranslateItems(items, 0);
    EXPECT_EQ(items, QStringList({"a", "b", "c"}));
    TranslateItems(items, 1); // ids 1, 2, 3
    EXPECT_EQ(items, QStringList({"File", "Nur deutsch", "Open"}));
    QStringList beyond{"x", "y"};
    TranslateItems(beyond, 6); // id 7 has no text
    EXPECT_EQ(beyond, QStringList({"Line", "y"}));
}

TEST(LangTableParse, ReportsFaultyRows)
{
    QStringList errors;
    const TLangTable table = TLangTable::Parse("id\tGerman\tEnglish\tFrench\tSpanish\n"
                                               "1\ta\tb\tc\td\n"
                                               "1\tx\ty\tz\tw\n"
                                               "2\ta\tb\n"
                                               "x\ta\tb\tc\td\n"
                                               "10001\ta\tb\tc\td\n"
                                               "\n",
                                               &errors);
    // The four faults are the repeated id 1, the row with too few columns, the id that is no
    // number and the id 10001. The blank line is not a fault.
    EXPECT_EQ(errors.size(), 4) << errors.join('\n').toStdString();
    EXPECT_EQ(table.Ids(), QList<int>{1});
    // 10001 addresses the English text of id 1, which is why a row may not use that number as its
    // own id.
    EXPECT_EQ(table.Text(10001), "b"); // the first row of a duplicated id holds
}

TEST(DayMonthText, FollowsTheShortDateFormat)
{
    const double dec13 = 45273.75; // 2023-12-13 18:00
    EXPECT_EQ(DayMonthText(dec13, "dd.MM.yyyy"), "13.12");
    EXPECT_EQ(DayMonthText(dec13, "M/d/yy"), "12/13");
    EXPECT_EQ(DayMonthText(dec13, "yyyy-MM-dd"), "12-13");
    // With neither day nor month in the format, the result falls back to day/month with a slash.
    EXPECT_EQ(DayMonthText(dec13, "yyyy"), "13/12");
    // Day 2 of this count is 1 January 1900; both parts keep their leading zero.
    EXPECT_EQ(DayMonthText(2.0, "dd.MM.yyyy"), "01.01");

    // Without a format given, the program's format settings decide.
    for (const char* format : {"dd.MM.yyyy", "MM/dd/yyyy"}) {
        // Work on a copy and put the former settings back within the same pass, so later tests see
        // the format they expect.
        TFormatSettings settings = FormatSettings();
        settings.ShortDateFormat = format;
        const TFormatSettings previous = SetFormatSettings(settings);
        EXPECT_EQ(DayMonthText(dec13), DayMonthText(dec13, format));
        SetFormatSettings(previous);
    }
}

// The compiled-in table: every row well-formed, ids unique, German present, every translation keeps
// the placeholders of the English text, and no text has more than one accelerator.
TEST(BuiltInLangTable, IsWellFormed)
{
    QFile file(":/lang/texts.tsv");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList errors;
    const TLangTable table = TLangTable::Parse(file.readAll(), &errors);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // An empty table would pass the loop below without a single check.
    EXPECT_FALSE(table.Ids().isEmpty());
    for (int id : table.Ids()) {
        // A few texts exist in German only; the lookup shows the German one in every language.
        const QString german = table.Text(id);
        EXPECT_FALSE(german.isEmpty()) << "id " << id << " has no German text";
        const QString english = table.Text(id + EnglishOffset);
        // A text without English is measured against its German placeholders instead.
        const auto tildes = (english.isEmpty() ? german : english).count(QLatin1Char('~'));
        for (int offset : {GermanOffset, EnglishOffset, FrenchOffset, SpanishOffset}) {
            const QString text = table.Text(id + offset);
            if (text.isEmpty())
                continue;
            EXPECT_EQ(text.count(QLatin1Char('~')), tildes) << "id " << id + offset << ": " << text.toStdString();
            EXPECT_LE(text.count(QLatin1Char('&')), 1) << "id " << id + offset << ": " << text.toStdString();
            if (english.contains(QLatin1Char('&'))) {
                EXPECT_TRUE(text.contains(QLatin1Char('&'))) << "id " << id + offset << " lost its accelerator";
            }
        }
    }
}

TEST(BuiltInLangTable, ServesLookupsFromAnyThread)
{
    InstallLangTable(BuiltInLangTable());
    const int previous = LanguageOffset();
    SetLanguageOffset(EnglishOffset);
    QString results[4];
    std::thread threads[4];
    // Each thread writes only its own slot, and the slots are read after all threads have been
    // joined, so the results need no lock.
    for (int i = 0; i < 4; ++i)
        threads[i] = std::thread([&results, i] {
            for (int n = 0; n < 1000; ++n)
                results[i] = LangText1(145, "x");
        });
    for (auto& t : threads)
        t.join();
    SetLanguageOffset(previous);
    for (const QString& r : results)
        EXPECT_EQ(r, "File x not found");
}
