/*
 * Gives the library tests a fixed environment and two helpers that run tables of scripts. SetUp
 * swaps in the test settings and a frozen clock and keeps what they replace; TearDown puts both
 * back and clears the formats service, so a test may change settings or formats without undoing
 * it.
 */
#include "tests/script_engine_library/LibraryScripts.h"

#include "script/engine/runtime/ScriptFormats.h"

#include "script/engine/library/EngineLibraries.h"

namespace {

// British English: points for decimals, dd.MM.yyyy dates, 24-hour times.
TFormatSettings TestSettings()
{
    TFormatSettings settings;
    settings.Locale = QLocale(QLocale::English, QLocale::UnitedKingdom);
    settings.ShortDateFormat = QStringLiteral("dd.MM.yyyy");
    settings.DateSeparator = u'.';
    settings.TimeSeparator = u':';
    settings.DecimalSeparator = u'.';
    return settings;
}

} // namespace

void LibraryScriptTest::SetUpTestSuite()
{
    RegisterEngineLibraries();
}

void LibraryScriptTest::SetUp()
{
    PreviousSettings = SetFormatSettings(TestSettings());
    // 5 May 2021 13:45:30
    PreviousClock = SetNowSource([] { return EncodeDate(2021, 5, 5) + EncodeTime(13, 45, 30); });
}

namespace {

// Answers for whichever run asks with the initial formats, less their value format.
class TPlainFloatFormats : public IScriptFormatsService {
public:
    TScriptFormats FormatsOf(const TProgramRun&) override
    {
        TScriptFormats formats = TScriptFormats::Initial();
        formats.ValueFormat.clear();
        return formats;
    }
};

} // namespace

void LibraryScriptTest::PrintPlainFloats()
{
    // Static because the service is given a pointer: the object has to live on after this method
    // returns, until TearDown registers nullptr.
    static TPlainFloatFormats plain;
    TScriptFormatsService::Register(&plain);
}

void LibraryScriptTest::TearDown()
{
    TScriptFormatsService::Register(nullptr);
    SetFormatSettings(PreviousSettings);
    SetNowSource(PreviousClock);
}

void LibraryScriptTest::UseDecimalComma()
{
    TFormatSettings settings = TestSettings();
    settings.Locale = QLocale(QLocale::German, QLocale::Germany);
    settings.DecimalSeparator = u',';
    // The settings returned here are dropped on purpose. PreviousSettings must keep what was in
    // force before the test, or TearDown would restore the test's own settings.
    SetFormatSettings(settings);
}

void LibraryScriptTest::RunPlainTable(const std::vector<TScriptCase>& cases)
{
    for (const TScriptCase& item : cases) {
        EXPECT_EQ(RunScript(QString::fromUtf8(item.Script)), item.Expected) << item.Script;
    }
}

void LibraryScriptTest::RunCaughtTable(const std::vector<TCallCase>& calls)
{
    for (const TCallCase& item : calls) {
        // The call takes the place of %1, so Ln(0) runs as Print(Ln(0)) inside the try. A call
        // that succeeds just prints its value, which lets one table mix values and errors.
        const QString script = QStringLiteral("try Print(%1) except on E: Exception do Print(E.Message) end")
                                   .arg(QString::fromUtf8(item.Call));
        EXPECT_EQ(RunScript(script), item.Expected) << item.Call;
    }
}
