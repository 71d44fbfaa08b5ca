/*
 * Fills an import definition from the program options, an ini section or a named block of tagged
 * lines, and writes it back as such a block. Saving reads the whole mappings file, takes out the
 * block of the same name, appends the new one and writes all lines again. The writer and the
 * reader of a block must agree on tags and value forms, and the block search relies on the name
 * standing directly below the opening line. Blocks carry the layout only: whether values overwrite
 * stored days or pass the raw test is not part of them.
 */
#include "intake/import/ImportInfo.h"

#include "core/base/DateHelpers.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramOptionsLock.h"
#include "core/db/DatabaseUtils.h"
#include "intake/import/IniText.h"

#include <QFile>

QString ImportMappingsPath()
{
    return StoredFilePath(ProgramDir(), ImportMappingsFileName);
}

QString AutoImportPath()
{
    return StoredFilePath(ProgramDir(), AutoImportFileName);
}

void TImportInfo::Assign(TImportInfo& target) const
{
    // The assignment below copies the whole object, so the target's own mapping is set aside first
    // and put back afterwards.
    QMap<int, QString> keep = std::move(target.Mapping);
    target = *this;
    target.Mapping = std::move(keep);
}

void TImportInfo::LoadFromOptions()
{
    // One copy of the options serves all fields, so they belong to the same state. Fields without
    // an option, such as HeaderLines, UseDate and Mapping, keep what they had.
    const TProgramOptions o = CurrentProgramOptions();
    Separator = o.ImportSeparator;
    DateOrder = o.Date_Order;
    DateColumn = o.Date_Column;
    TimeColumn = o.Time_Column;
    ValueColumn = o.Value_Column;
    FlagColumn = o.Flags_Column;
    WithTime = o.ImportWith_Time;
    WithDate = o.ImportWith_Date;
    SeparateFlags = o.With_Flags;
    Overwrite = o.Overwrite_Days;
    RawTest = o.Use_Raw_Test;
    TwoDigitYearMode = o.YY_To_YYYY;
    // Lets the free-text reader guess another separator when a line does not contain this one.
    FixedSeparator = false;
}

void TImportInfo::LoadAutoImportSection(int workspace, const TIniText* ini)
{
    TIniText own;
    // A caller that has the file loaded passes it in; otherwise it is read here for this one call.
    if (ini == nullptr) {
        own.LoadFromFile(AutoImportPath());
        ini = &own;
    }
    const QString s = QString::number(workspace);
    if (!ini->SectionExists(s))
        return;
    Number = workspace;
    Separator = ini->ReadString(s, "SEPARATOR", ";");
    // A tab is written as the letter T in the section.
    if (Separator == "T")
        Separator = "\t";
    DateColumn = ini->ReadInteger(s, "DATECOLUMN", 1);
    TimeColumn = ini->ReadInteger(s, "TIMECOLUMN", 2);
    ValueColumn = ini->ReadInteger(s, "VALUECOLUMN", 3);
    TwoDigitYearMode = ini->ReadInteger(s, "YY_TO_YYYY", 0);
    DateOrder = ini->ReadInteger(s, "DATEORDER", 0);
    MoveToDone = ini->ReadBool(s, "MOVETODONE", true);
    FixedSeparator = ini->ReadBool(s, "FIXEDSEPARATOR", false);
    Overwrite = ini->ReadBool(s, "OVERWRITE", false);
    RawTest = ini->ReadBool(s, "RAWTEST", false);
    NotifyAlarmId = ini->ReadInteger(s, "NOTIFYALARMID", 0);
    AllowStationXml = ini->ReadBool(s, "STATIONXML", false);
    // The section has no keys for these, so they are set here: date and time both come from
    // columns, and no separate flag column is read.
    FlagColumn = 0;
    WithTime = true;
    WithDate = true;
    SeparateFlags = false;
}

namespace {

QString BoolText(bool value)
{
    return value ? QStringLiteral("-1") : QStringLiteral("0");
}

QString Tagged(const QString& tag, const QString& value)
{
    return "  <" + tag + '>' + value + "</" + tag + '>';
}

QString HhNnSs(double t)
{
    // Only the part of the day counts: 0.5 gives 43200 seconds and "120000", 1/96 gives 900 and
    // "001500". The last remainder turns a time that rounds up to 86400 seconds into "000000"
    // instead of "240000".
    const qint64 seconds = qRound64(FractionPart(RoundToMilliseconds(t)) * 86400) % 86400;
    return QString::asprintf("%02lld%02lld%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

bool IsBlockStart(const QStringList& lines, int i, const QString& name)
{
    // The opening line must match exactly, without indentation, and the name must be on the very
    // next line. Names compare without regard to case.
    return lines[i] == "<IMPORTSETTING>" && i + 1 < lines.size() &&
           lines[i + 1].trimmed().toUpper() == "<NAME>" + name.toUpper() + "</NAME>";
}

// The block's first and one-past-last line; -1 when absent.
int FindBlock(const QStringList& lines, const QString& name, int& end)
{
    for (int i = 0; i < lines.size(); ++i)
        if (IsBlockStart(lines, i, name)) {
            end = i + 1;
            // Leaves end one past the closing line: a block opening at 4 and closing at 20 gives
            // end 21, so 17 lines belong to it. Without a closing line the block reaches to the
            // end of the list.
            while (end < lines.size() && lines[end] != "</IMPORTSETTING>")
                ++end;
            if (end < lines.size())
                ++end;
            return i;
        }
    return -1;
}

int RequiredInteger(const QString& block, const QString& tag)
{
    bool ok = false;
    // An empty text fails here as well, so the number has no default; the error names the tag.
    const int value = GetTagValue(tag, block, true).trimmed().toInt(&ok);
    if (!ok)
        throw EConvertError(NotAnIntegerText(GetTagValue(tag, block, true)) + " (" + tag + ")");
    return value;
}

bool BoolValue(const QString& text, bool whenEmpty)
{
    // The default stands only for a blank text; a text that is there but does not read raises an
    // error.
    bool value = whenEmpty;
    if (!text.trimmed().isEmpty() && !TryReadBoolText(text, value))
        throw EConvertError("'" + text.trimmed() + "' is not a valid boolean value");
    return value;
}

double TimeOfHhNnSs(const QString& text, double whenEmpty)
{
    return text.trimmed().isEmpty() ? whenEmpty : ParseHHNNSS(text.trimmed());
}

} // namespace

QString TImportInfo::ExtractMappingBlock(const QStringList& lines, const QString& name)
{
    return GetTagBlockLines(lines, QStringLiteral("IMPORTSETTING"), name);
}

QStringList TImportInfo::MappingNames(const QStringList& lines)
{
    QStringList names;
    for (int i = 0; i + 1 < lines.size(); ++i)
        if (lines[i] == "<IMPORTSETTING>" && lines[i + 1].trimmed().startsWith("<NAME>", Qt::CaseInsensitive))
            names << GetTagValue(QStringLiteral("NAME"), lines[i + 1].trimmed(), true);
    return names;
}

void TImportInfo::DeleteMappingBlock(QStringList& lines, const QString& name)
{
    int end = 0;
    // Takes out the first block of that name; when there is none, the lines stay as they are.
    const int start = FindBlock(lines, name, end);
    if (start >= 0)
        lines.remove(start, end - start);
}

void TImportInfo::WriteMappingBlock(QStringList& lines, bool clearFirst) const
{
    if (clearFirst)
        lines.clear();
    // NAME has to stay first, because IsBlockStart looks for it directly below the opening line.
    lines << "<IMPORTSETTING>" << Tagged("NAME", Name) << Tagged("QVFLAGS", BoolText(SondeFlags))
          << Tagged("SEPARATEFLAGS", BoolText(SeparateFlags)) << Tagged("SEPARATOR", Separator)
          << Tagged("FIXEDSEPARATOR", BoolText(FixedSeparator)) << Tagged("HEADERLINES", QString::number(HeaderLines))
          << Tagged("DATEORDER", QString::number(DateOrder))
          << Tagged("YY_TO_YYYY", QString::number(TwoDigitYearMode)) << Tagged("WITHTIME", BoolText(WithTime))
          << Tagged("WITHDATE", BoolText(WithDate)) << Tagged("USEDATE", FormatYYYYMMDD(UseDate))
          << Tagged("USETIME", HhNnSs(UseTime)) << Tagged("USEINTERVAL", HhNnSs(UseInterval))
          << Tagged("MAXCOLUMNS", QString::number(MaxColumns));
    // A definition with a mapping writes its columns as a map, without ValueColumn and FlagColumn;
    // one without writes the four column numbers.
    if (!Mapping.isEmpty()) {
        lines << "  <MAP>";
        for (int n = 1; n <= MaxColumns; ++n) {
            const QString tag = QString::number(n);
            if (n == DateColumn)
                lines << "    <" + tag + ">DATE_</" + tag + '>';
            else if (n == TimeColumn)
                lines << "    <" + tag + ">TIME_</" + tag + '>';
            else if (Mapping.contains(n))
                lines << "    <" + tag + '>' + Mapping.value(n) + "</" + tag + '>';
        }
        lines << "  </MAP>";
    } else {
        lines << Tagged("DATECOL", QString::number(DateColumn)) << Tagged("TIMECOL", QString::number(TimeColumn))
              << Tagged("VALCOL", QString::number(ValueColumn)) << Tagged("FLAGCOL", QString::number(FlagColumn));
    }
    lines << "</IMPORTSETTING>";
}

void TImportInfo::ReadMappingBlock(const QString& block)
{
    // Cleared first, so that no column of an earlier definition survives. Name is not read from
    // the block and keeps its value.
    Mapping.clear();
    SondeFlags = BoolValue(GetTagValue("QVFLAGS", block, true), false);
    SeparateFlags = BoolValue(GetTagValue("SEPARATEFLAGS", block, true), false);
    Separator = GetTagValue("SEPARATOR", block, true);
    FixedSeparator = BoolValue(GetTagValue("FIXEDSEPARATOR", block, true), false);
    HeaderLines = RequiredInteger(block, "HEADERLINES");
    DateOrder = RequiredInteger(block, "DATEORDER");
    TwoDigitYearMode = RequiredInteger(block, "YY_TO_YYYY");
    const QString withTime = GetTagValue("WITHTIME", block, true);
    // Checked here because BoolValue would take a blank text as its default, while WITHTIME must
    // be given.
    if (withTime.trimmed().isEmpty())
        throw EConvertError("'' is not a valid boolean value (WITHTIME)");
    WithTime = BoolValue(withTime, false);
    WithDate = BoolValue(GetTagValue("WITHDATE", block, true), true);
    const QString useDate = GetTagValue("USEDATE", block, true).trimmed();
    UseDate = useDate.isEmpty() ? 0 : ParseYYYYMMDDHHNNSS(useDate);
    // Blank texts fall back to noon (0.5) and to an interval of 15 minutes (1/96 of a day).
    UseTime = TimeOfHhNnSs(GetTagValue("USETIME", block, true), 0.5);
    UseInterval = TimeOfHhNnSs(GetTagValue("USEINTERVAL", block, true), 1.0 / 96);
    bool ok = false;
    // Unlike the other numbers this one may be absent; it then counts as 0, and the map loop below
    // reads no column.
    MaxColumns = GetTagValue("MAXCOLUMNS", block, true).trimmed().toInt(&ok);
    if (!ok)
        MaxColumns = 0;
    const QString map = GetTagValue("MAP", block, true);
    if (!map.isEmpty()) {
        // DATE_ and TIME_ mark the two stamp columns; other text is kept as the column's mapping.
        // A stamp column the map does not name keeps its earlier number.
        for (int n = 1; n <= MaxColumns; ++n) {
            const QString text = GetTagValue(QString::number(n), map, true);
            if (text == "DATE_")
                DateColumn = n;
            else if (text == "TIME_")
                TimeColumn = n;
            else if (!text.isEmpty())
                Mapping.insert(n, text);
        }
    } else {
        DateColumn = RequiredInteger(block, "DATECOL");
        TimeColumn = RequiredInteger(block, "TIMECOL");
        ValueColumn = RequiredInteger(block, "VALCOL");
        FlagColumn = RequiredInteger(block, "FLAGCOL");
    }
}

bool TImportInfo::LoadFromMappings(const QString& name)
{
    // ReadFreeTextHeader calls this last, so the block's date order and separator replace those
    // the same header line gave.
    const QString path = ImportMappingsPath();
    if (!QFile::exists(path))
        return false;
    ReadMappingBlock(ExtractMappingBlock(ReadSystemTextFile(path), name));
    return true;
}

QString TImportInfo::SaveToMappings() const
{
    const QString path = ImportMappingsPath();
    QStringList lines;
    // Ends before anything is written, since going on with unread lines would replace the file's
    // other definitions by this one block.
    if (const QString error = ReadSystemTextFileToChange(path, lines); !error.isEmpty())
        return error;
    DeleteMappingBlock(lines, Name);
    WriteMappingBlock(lines, false);
    return WriteTextLines(lines, path);
}
