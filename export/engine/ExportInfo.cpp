/*
 * Moves the settings of an export between TExportInfo, the program options and a database row.
 * WriteToTable and ReadFromTable handle the row; what belongs to one export type is packed into
 * the fixed-width PARAMS text by EncodeExportParams and unpacked by DecodeExportParams. The same
 * column means different things for different types, so the type must be known before decoding.
 * Both directions share the position constants and the flag table, which keeps them in step;
 * moving a position would misread rows already stored.
 */
#include "export/engine/ExportInfo.h"

#include "core/base/DateHelpers.h"
#include "core/base/ProgramOptionsLock.h"
#include "core/stations/CellColumns.h"
#include "core/stations/StationParams.h"
#include "core/base/TextHelpers.h"
#include "platform/table/Table.h"

#include <array>

namespace {

// 1-based PARAMS positions of the free-text flags.
struct TFlagPosition {
    int Position;
    // A pointer to member lets one loop write the flags and another read them from the same table.
    bool TExportInfo::*Field;
};

// Positions 9 to 12 are left out because they hold characters and digits instead of flags. The
// array size has to grow with each new entry.
constexpr std::array<TFlagPosition, 22> FreeTextFlags = {{
    {1, &TExportInfo::WithHeader},
    {2, &TExportInfo::WithStationNr},
    {3, &TExportInfo::WithSensorNr},
    {4, &TExportInfo::WithDate},
    {5, &TExportInfo::WithTime},
    {6, &TExportInfo::WithDays},
    {7, &TExportInfo::WithInfo},
    {8, &TExportInfo::WithUnit},
    {13, &TExportInfo::DateTimeDelimited},
    {14, &TExportInfo::NumbersDelimited},
    {15, &TExportInfo::WithValue},
    {16, &TExportInfo::DayWithStationNr},
    {17, &TExportInfo::DayWithSensorNr},
    {18, &TExportInfo::DayWithDate},
    {19, &TExportInfo::DayWithMean},
    {20, &TExportInfo::DayWithSum},
    {21, &TExportInfo::DayWithExtremes},
    {22, &TExportInfo::DayWithMomExtremes},
    {23, &TExportInfo::DayWithExtremeTimes},
    {24, &TExportInfo::DayWithMomExtremeTimes},
    {25, &TExportInfo::DayWithUnit},
    {30, &TExportInfo::MidnightAs24},
}};

constexpr int SeparatorPosition = 9;
constexpr int DelimiterPosition = 10;
constexpr int DecimalChoicePosition = 11;
constexpr int TimeChoicePosition = 12;
// Must equal the position of WithValue in the flag table, since decoding looks at the raw column
// again.
constexpr int WithValuePosition = 15;

QString FirstCharacter(const QString& text)
{
    return text.left(1);
}

// Empty text is stored as a blank so the columns after it keep their places; longer text loses all
// but its first character.
void PutCharacter(QString& params, int position, const QString& text)
{
    PutTextColumn(params, position, 1, text.isEmpty() ? QStringLiteral(" ") : text.left(1));
}

// A blank or a letter counts as 0, so a row without a stored choice gets choice 0. The text must
// reach the position, which DecodeExportParams ensures by padding.
int DigitAt(const QString& params, int position)
{
    const QChar c = params.at(position - 1);
    return c.isDigit() ? c.digitValue() : 0;
}

// ReadFromTable cuts this key at fixed places, so the station number has to be ten characters
// long: "0000001234/0010" splits into "0000001234" and "0010".
QString SensorKey(const TExportInfo& info)
{
    return info.StationNumber + "/" + info.SensorNumber;
}

// EXTRA as "yyyymmdd" with an optional time; empty or unreadable parts count 0.
double ParseExportedUntil(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    try {
        return ParseYYYYMMDDHHNNSS(trimmed);
    } catch (const EConvertError&) {
        // When the full form cannot be read, the first eight characters are tried as a date, so
        // the time part is dropped and the day is kept.
        return ParseYYYYMMDD(trimmed.left(8));
    }
}

} // namespace

// Leaves the station, sensor, region, path, file name, exported-until mark, ZRXP flag and Sandre
// prefix as they are; a reused object keeps its old ones.
void TExportInfo::SetDefaults()
{
    // A local copy, so the settings below all come from one state of the options.
    const TProgramOptions o = CurrentProgramOptions();
    ValueType = evSingleValues;
    SourceType = esMean;
    Overwrite = false;
    ExportType = etFreeText;
    WithHeader = o.With_Header;
    WithStationNr = o.With_MS_Nr;
    WithSensorNr = o.With_SS_Nr;
    WithDate = o.With_Date;
    WithTime = o.With_Time;
    WithDays = o.With_Days;
    WithValue = o.With_Value;
    WithInfo = o.With_Info;
    WithUnit = o.With_Dim;
    DayWithStationNr = o.Day_With_MS_Nr;
    DayWithSensorNr = o.Day_With_SS_Nr;
    DayWithDate = o.Day_With_Date;
    DayWithMean = o.Day_With_Mean;
    DayWithSum = o.Day_With_Sum;
    DayWithExtremes = o.Day_With_Extreme;
    DayWithMomExtremes = o.Day_With_Mom_Extreme;
    DayWithExtremeTimes = o.Day_With_Extreme_Time;
    DayWithMomExtremeTimes = o.Day_With_Mom_Extreme_Time;
    DayWithUnit = o.Day_With_Dim;
    Separator = FirstCharacter(o.Separator);
    Delimiter = FirstCharacter(o.Delimiter);
    DecimalSeparatorChoice = o.Dec_Separator;
    TimeFormatChoice = o.TimeFormat;
    DateTimeDelimited = o.DT_With_Delimiter;
    NumbersDelimited = o.Nr_With_Delimiter;
    MidnightAs24 = o._00_As_24;
    RawWithIndexFile = o.With_ED_Datei;
}

QString EncodeExportParams(const TExportInfo& info)
{
    // Starting from blanks gives a text of full length whatever the type writes; types without
    // parameters of their own store it blank.
    QString params = Blanks(ExportParamsLength);
    switch (info.ExportType) {
    case etFreeText:
        for (const TFlagPosition& flag : FreeTextFlags)
            PutTextColumn(params, flag.Position, 1, QString(BoolToTF(info.*flag.Field)));
        PutCharacter(params, SeparatorPosition, info.Separator);
        PutCharacter(params, DelimiterPosition, info.Delimiter);
        // One column wide, so the choice has to be a single digit to be read back by DigitAt.
        PutIntColumn(params, DecimalChoicePosition, 1, info.DecimalSeparatorChoice);
        PutIntColumn(params, TimeChoicePosition, 1, info.TimeFormatChoice);
        break;
    // Column 1 is the index-file flag here, the unedited flag for ZRXP, the header flag for free
    // text and the start of the prefix for Sandre.
    case etRawRecords:
        PutTextColumn(params, 1, 1, QString(BoolToTF(info.RawWithIndexFile)));
        break;
    case etZrxp:
        PutTextColumn(params, 1, 1, QString(BoolToTF(info.ZrxpUnedited)));
        break;
    case etSandre:
        PutTextColumn(params, 1, 3, info.SandrePrefix);
        break;
    default:
        break;
    }
    return params;
}

void DecodeExportParams(const QString& stored, TExportInfo& info)
{
    // Short or empty stored text is padded, so the character accesses below stay in range.
    const QString params = stored.leftJustified(ExportParamsLength, u' ');
    switch (info.ExportType) {
    case etFreeText:
        for (const TFlagPosition& flag : FreeTextFlags)
            info.*flag.Field = GetFlagColumn(params, flag.Position);
        // Rows written before the value flag existed export the value.
        info.WithValue = info.WithValue || params.at(WithValuePosition - 1) == u' ';
        // A blank is kept as a real separator, whereas a blank delimiter means none. An empty
        // separator therefore comes back from storage as a space.
        info.Separator = params.mid(SeparatorPosition - 1, 1);
        info.Delimiter = params.at(DelimiterPosition - 1) == u' ' ? QString() : params.mid(DelimiterPosition - 1, 1);
        info.DecimalSeparatorChoice = DigitAt(params, DecimalChoicePosition);
        info.TimeFormatChoice = DigitAt(params, TimeChoicePosition);
        break;
    case etRawRecords:
        info.RawWithIndexFile = GetFlagColumn(params, 1);
        break;
    case etZrxp:
        info.ZrxpUnedited = GetFlagColumn(params, 1);
        break;
    case etSandre:
        // Always three characters: a stored "AB" comes back with a trailing blank.
        info.SandrePrefix = params.left(3);
        break;
    default:
        break;
    }
}

// Adds a new row and never changes an existing one. On a database error it returns false with the
// message in errorText.
bool TExportInfo::WriteToTable(TTable& table, bool withExportedUntil, QString& errorText) const
{
    errorText.clear();
    try {
        table.Append();
        table.FieldByName("SENSOR").SetAsString(SensorKey(*this));
        table.FieldByName("REGION").SetAsString(RegionNumber);
        table.FieldByName("PATH").SetAsString(ExportPath);
        table.FieldByName("FILENAME").SetAsString(FileName);
        table.FieldByName("VALTYPE").SetAsInteger(ValueType);
        table.FieldByName("SRCTYPE").SetAsInteger(SourceType);
        table.FieldByName("REPLACE").SetAsBoolean(Overwrite);
        // Skipped on request, and the EXTRA field is then not touched at all.
        if (withExportedUntil)
            table.FieldByName("EXTRA").SetAsString(FormatYYYYMMDDHHNNSS(ExportedUntil));
        table.FieldByName("EXPOTYPE").SetAsInteger(ExportType);
        table.FieldByName("PARAMS").SetAsString(EncodeExportParams(*this));
        table.Post();
        return true;
    } catch (const EDatabaseError& e) {
        errorText = e.Message();
        // Drops the half-filled row if the error came after Append; a table still in Browse has
        // nothing to cancel.
        if (table.State() != TTableState::Browse)
            table.Cancel();
        return false;
    }
}

// Reads the table's current row. After a database error the fields assigned before it keep their
// new values, so the object may be a mixture and should not be used.
bool TExportInfo::ReadFromTable(TTable& table, QString& errorText)
{
    errorText.clear();
    try {
        const QString sensor = table.FieldByName("SENSOR").AsString();
        StationNumber = sensor.left(10);
        SensorNumber = sensor.mid(11, 4);
        RegionNumber = table.FieldByName("REGION").AsString();
        ExportPath = table.FieldByName("PATH").AsString();
        FileName = table.FieldByName("FILENAME").AsString();
        ValueType = table.FieldByName("VALTYPE").AsInteger();
        SourceType = table.FieldByName("SRCTYPE").AsInteger();
        Overwrite = table.FieldByName("REPLACE").AsBoolean();
        // Has to be set before DecodeExportParams runs, because the type selects how PARAMS is
        // read.
        ExportType = table.FieldByName("EXPOTYPE").AsInteger();
        ExportedUntil = ParseExportedUntil(table.FieldByName("EXTRA").AsString());
        DecodeExportParams(table.FieldByName("PARAMS").AsString(), *this);
        return true;
    } catch (const EDatabaseError& e) {
        errorText = e.Message();
        return false;
    }
}
