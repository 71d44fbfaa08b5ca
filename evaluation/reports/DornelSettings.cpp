/*
 * Keeps the customer page's settings of a sensor in an INI file and holds the fixed list of device
 * symbols. Reading takes the graph limits and the note from the section of sensor and year, with
 * the sensor's own limits as fallback. The symbol sits in a section of the sensor alone, so one
 * choice holds for all its years. Writing loads the stored file first and then replaces its own
 * keys. On reading and for picture paths, a symbol name counts only if the list has it.
 */
#include "evaluation/reports/DornelSettings.h"

#include "core/base/SingleDecimal.h"
#include "core/base/TextHelpers.h"
#include "core/db/DatabaseUtils.h"
#include "core/stations/StationRecords.h"
#include "intake/import/IniText.h"

#include <QRegularExpression>

const QString DornelSettingsFileName = QStringLiteral("DornelJBS.ini");
const QString NoDornelSymbol = QStringLiteral("[Kein Symbol]");

namespace {

// The number is trimmed so that a padded "0010 " and a plain "0010" lead to the same section,
// "0010/2003" for 2003.
QString YearSection(const QString& sensorNr, int year)
{
    return sensorNr.trimmed() + QLatin1Char('/') + QString::number(year);
}

float ReadNumber(const TIniText& ini, const QString& section, const QString& key, float defaultValue)
{
    float value = 0;
    // The parsed value counts only when the conversion reports success; any other text gives the
    // caller's default.
    return TryStrToSingleLocal(ini.ReadString(section, key, {}), value) ? value : defaultValue;
}

QString NumberText(float value)
{
    // QString::number writes "." whatever the system locale, as the file format asks.
    return QString::number(SingleAsDecimal(value), 'g', 15);
}

} // namespace

QString EncodeDornelNote(const QString& note)
{
    // Every line break is stored as the carriage return and line feed the file's readers expect,
    // whichever break the editor gave.
    QString text = note;
    // The pair stands first in the pattern. Otherwise a carriage return with its line feed would
    // match as two breaks and be stored as "~$~$".
    text.replace(QRegularExpression(QStringLiteral("\r\n|\r|\n")), QStringLiteral("~$"));
    return text;
}

QString DecodeDornelNote(const QString& text)
{
    // The two marks are replaced independently, so a "~" without "$" comes back as a single
    // carriage return.
    QString note = text;
    note.replace(QLatin1Char('~'), QLatin1Char('\r'));
    note.replace(QLatin1Char('$'), QLatin1Char('\n'));
    return note;
}

TDornelSettings ReadDornelSettings(const QString& workspaceFolder, const TSsParameter& sensor, int year)
{
    TIniText ini;
    ini.LoadFromFile(StoredFilePath(workspaceFolder, DornelSettingsFileName));
    const QString section = YearSection(sensor.Nr, year);
    TDornelSettings s;
    s.YMin = ReadNumber(ini, section, QStringLiteral("YMin"), sensor.YMin);
    s.YMax = ReadNumber(ini, section, QStringLiteral("YMax"), sensor.YMax);
    // Both pairs of limits start from the same sensor values until the file holds their own.
    s.YMin2 = ReadNumber(ini, section, QStringLiteral("YMin2"), sensor.YMin);
    s.YMax2 = ReadNumber(ini, section, QStringLiteral("YMax2"), sensor.YMax);
    s.Note = DecodeDornelNote(ini.ReadString(section, QStringLiteral("Notiz"), {}));
    // Only a symbol of the menu: the name becomes part of a picture path.
    const QString symbol = ini.ReadString(sensor.Nr.trimmed(), QStringLiteral("Symbol"), {}).trimmed();
    s.Symbol = FindDornelSymbol(symbol) ? symbol : QString();
    return s;
}

QString WriteDornelSettings(const QString& workspaceFolder, const QString& sensorNr, int year,
                            const TDornelSettings& settings)
{
    const QString path = StoredFilePath(workspaceFolder, DornelSettingsFileName);
    TIniText ini;
    // Loaded before the keys are set, so that the sections of other sensors and years are still
    // there when the text is saved.
    ini.LoadFromFile(path);
    const QString section = YearSection(sensorNr, year);
    ini.WriteString(section, QStringLiteral("YMin"), NumberText(settings.YMin));
    ini.WriteString(section, QStringLiteral("YMax"), NumberText(settings.YMax));
    ini.WriteString(section, QStringLiteral("YMin2"), NumberText(settings.YMin2));
    ini.WriteString(section, QStringLiteral("YMax2"), NumberText(settings.YMax2));
    ini.WriteString(section, QStringLiteral("Notiz"), EncodeDornelNote(settings.Note));
    ini.WriteString(sensorNr.trimmed(), QStringLiteral("Symbol"), settings.Symbol);
    return ini.SaveToFile(path);
}

const std::vector<TDornelSymbol>& DornelSymbols()
{
    // Built on the first call and kept until the program ends, so the pointers from
    // FindDornelSymbol stay valid.
    static const std::vector<TDornelSymbol> symbols = {
        {"DornelSymbolLyrant", "Lyrant", "Drucksonde"},
        {"DornelSymbolSorvik", "Sorvik", "Schwimmer"},
        {"DornelSymbolQuintarra", "Quintarra", "Schwimmer"},
        {"DornelSymbolBrontal", "Brontal", "Ausperlverfahren"},
        {"DornelSymbolTallimar", "Tallimar", ""},
        {"DornelSymbolMarvek", "Marvek", "Temperaturlogger"},
        {"DornelSymbolT38", "T38", "Trommelschreiber"},
        {"PT1001", "PT100", "Temperatursonde"},
        {"DrucksondeMenuItem", "Drucksonde", ""},
        {"SchwimmerMenuItem", "Schwimmer", ""},
        {"HandmessungMenuItem", "Handmessung", ""},
    };
    return symbols;
}

QString DornelSymbolOfCaption(const QString& caption)
{
    const QString name = QString(caption).remove(QLatin1Char('&'));
    return name == NoDornelSymbol ? QString() : name;
}

const TDornelSymbol* FindDornelSymbol(const QString& name)
{
    // The comparison is exact, including upper and lower case.
    for (const TDornelSymbol& symbol : DornelSymbols())
        if (name == QLatin1String(symbol.Name))
            return &symbol;
    return nullptr;
}

QString DornelSymbolPicturePath(const QString& programDir, const QString& name)
{
    if (!FindDornelSymbol(name))
        return {};
    return StoredFilePath(programDir, QLatin1Char('_') + name + QStringLiteral(".bmp"));
}
