#include "intake/import/ImportLineFormats.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/NumericHelpers.h"
#include "core/base/ProgramOptionsLock.h"
#include "core/base/Services.h"
#include "core/base/TextHelpers.h"
#include "core/db/DatabaseUtils.h"
#include "core/series/StagingSeries.h"
#include "core/stations/StationTree.h"
#include "core/stations/WorkspaceLoader.h"
#include "intake/import/ImportInfo.h"
#include "intake/import/ImportRun.h"
#include "intake/import/ImportValueText.h"
#include "platform/table/Table.h"

#include <algorithm>
#include <cmath>

bool IsKnownImportType(int type)
{
    return type == 0 || type == 1 || type == 2 || type == 7 || type == 11 || type == 12;
}

namespace {

// Splits a trimmed line at the definition's separator, guessed from the line when the definition
// allows. Appends the spans of its fields, each trimmed, and returns the text they lie in: the
// line itself, or a copy with its quotes blanked when it has any.
QString SplitFreeTextLine(const QString& line, TImportInfo& d, std::vector<TFieldSpan>& spans)
{
    if (!line.contains(d.Separator) && !d.FixedSeparator && !d.IsValuesOnly()) {
        for (const char* guess : {";", "\t", " "})
            if (line.contains(QLatin1String(guess))) {
                d.Separator = QLatin1String(guess);
                break;
            }
    }
    const size_t first = spans.size();
    const bool oneCharacter = d.Separator.size() == 1; // found faster as a character
    QStringView rest(line);
    while (!rest.isEmpty()) {
        const qsizetype at = oneCharacter            ? rest.indexOf(d.Separator[0])
                             : d.Separator.isEmpty() ? -1
                                                     : rest.indexOf(d.Separator);
        spans.push_back({qint32(rest.data() - line.data()), qint32(at < 0 ? rest.size() : at)});
        rest = at < 0 ? QStringView() : rest.mid(at + d.Separator.size()).trimmed();
    }
    QString text = line;
    if (line.contains(u'"') || line.contains(u'\'')) {
        text.replace(u'"', u' ');
        text.replace(u'\'', u' ');
    }
    for (size_t i = first; i < spans.size(); ++i) {
        const QStringView field = QStringView(text).mid(spans[i].Start, spans[i].Length);
        const QStringView trimmed = field.trimmed();
        spans[i] = {spans[i].Start + qint32(trimmed.data() - field.data()), qint32(trimmed.size())};
    }
    return text;
}

// A free-text header line: one of the tags that name station, sensor or the definition.
bool IsFreeTextHeader(const QString& line)
{
    static const char* tags[] = {"<STATION>", "<SENSOR>", "<SETTING>", "<DATEFORMAT>", "<SEPARATOR>"};
    return std::any_of(std::begin(tags), std::end(tags),
                       [&](const char* t) { return line.contains(QLatin1String(t), Qt::CaseInsensitive); });
}

// SplitFreeTextLine of the line trimmed; a blank line has no fields.
QString SplitTrimmedLine(const QString& rawLine, TImportInfo& d, std::vector<TFieldSpan>& spans)
{
    const QString line = rawLine.trimmed();
    return line.isEmpty() ? QString() : SplitFreeTextLine(line, d, spans);
}

// The fields of the line a reader looks at now, when the lines are not shared.
class TOwnLineFields {
public:
    TLineFields Split(const QString& rawLine, TImportInfo& d)
    {
        Spans.clear();
        Text = SplitTrimmedLine(rawLine, d, Spans);
        return {Text, Spans.data(), qsizetype(Spans.size())};
    }

private:
    QString Text;
    std::vector<TFieldSpan> Spans;
};

// The date text read last and what it read as: the lines of a log share their date for a day.
class TDateTextReader {
public:
    double Read(QStringView text, int order)
    {
        if (Known && text == Text)
            return Date;
        Text = text.toString();
        Known = true;
        try {
            Date = ParseDateText(Text, order);
        } catch (const EConvertError&) {
            Date = 0;
        }
        return Date;
    }

private:
    QString Text;
    double Date = 0;
    bool Known = false;
};

QString FormatHashes(double value)
{
    QString text = QString::number(value, 'f', 2);
    while (text.contains('.') && (text.endsWith('0') || text.endsWith('.')))
        text.chop(1);
    return text.replace('.', FormatSettings().DecimalSeparator);
}

// The raw test of a free-text value: scaling and the sensor's limits; one message per run.
void ApplyRawTest(TImportRun& run, double& value, std::uint16_t& flags)
{
    const TSsParameter& p = run.Params;
    value = p.RawFactorA * value + p.RawOffsetB;
    QString message;
    const QString when = FormatDateUser(run.T) + ' ' + FormatTimeUser(run.T);
    if (p.Plausibility) {
        // The limits are the floats of their typed texts and the value is stored as a float: it
        // is tested at that width, so a value equal to a limit stays within it.
        const float single = float(value);
        if (single > p.PlausiMax) {
            flags = 0x200B;
            message = LangText3(1227, FormatHashes(value), FormatHashes(p.PlausiMax), when);
        } else if (single < p.PlausiMin) {
            flags = 0x200B;
            message = LangText3(1228, FormatHashes(value), FormatHashes(p.PlausiMin), when);
        }
        if (run.HaveGoodValue && float(std::fabs(value - run.LastGoodValue)) > p.PlausiGradient) {
            flags |= 0x000B;
            if (message.isEmpty())
                message = LangText3(1229, FormatHashes(std::fabs(value - run.LastGoodValue)),
                                    FormatHashes(p.PlausiGradient), when);
        }
    }
    if (message.isEmpty() || run.PlausibilityPosted)
        return;
    run.PlausibilityPosted = true;
    if (IAlarmListService* alarms = TService<IAlarmListService>::Get()) {
        std::lock_guard lock(AlarmListLock);
        alarms->AddAlarmListEntry(300, 0, NowDateTime(), run.Workspace, run.Station, run.Sensor, message, 0,
                                  p.OutOfRangeNotify, 1);
    }
}

void ReportProgress(TImportRun& run, int index, int count)
{
    if (run.Progress && count > 0)
        run.Progress(int(qint64(index) * 100 / count), run.T);
}

// The date and time fields of a line, as far as the definition has them.
TLineStamp ReadLineStamp(const TLineFields& fields, const TImportInfo& d, TDateTextReader& dates)
{
    TLineStamp stamp;
    if (d.WithDate && fields.Has(d.DateColumn))
        stamp.Date = dates.Read(fields.At(d.DateColumn), d.DateOrder);
    if (d.WithTime && fields.Has(d.TimeColumn))
        stamp.Read = ReadImportTime(fields.At(d.TimeColumn), stamp.Fraction, stamp.NextDay);
    return stamp;
}

// Room for the spans of all lines with as many fields as the first line with any, but never more
// than the lines have characters (a field takes at least its separator), whatever that line holds.
size_t SpanRoom(const QStringList& lines, size_t firstFields)
{
    size_t characters = 0;
    for (const QString& line : lines)
        characters += size_t(line.size()) + 1;
    return std::min(characters, firstFields * size_t(lines.size()));
}

// The lines' shared fields and stamps, read now when they were not yet for this reading; none
// when the lines are not shared.
const TSharedFreeTextLines* SharedLines(const QStringList& lines, TImportRun& run)
{
    TImportInfo& d = *run.Definition;
    TSharedFreeTextLines* shared = run.SharedLines;
    if (shared == nullptr || !d.FixedSeparator)
        return nullptr;
    const TSharedFreeTextLines::TReading reading{d.Separator, d.DateColumn, d.TimeColumn, d.DateOrder, d.WithDate,
                                                 d.WithTime};
    if (shared->Reading == reading && shared->LineCount() == size_t(lines.size()))
        return shared;
    shared->Reading = reading;
    shared->Texts.clear();
    shared->FirstSpan.assign(1, 0);
    shared->Spans.clear();
    shared->Stamps.clear();
    shared->Texts.reserve(size_t(lines.size()));
    shared->FirstSpan.reserve(size_t(lines.size()) + 1);
    shared->Stamps.reserve(size_t(lines.size()));
    TDateTextReader dates;
    bool reserved = false;
    for (const QString& rawLine : lines) {
        shared->Texts.push_back(SplitTrimmedLine(rawLine, d, shared->Spans));
        shared->FirstSpan.push_back(qsizetype(shared->Spans.size()));
        if (!reserved && !shared->Spans.empty()) {
            shared->Spans.reserve(SpanRoom(lines, shared->Spans.size()));
            reserved = true;
        }
        shared->Stamps.push_back(ReadLineStamp(shared->Fields(shared->LineCount() - 1), d, dates));
    }
    return shared;
}

// Reads the value field of a line with its markers into value and marks; false when the line is
// skipped (its problem noted). A plain number is read straight from the field.
bool ReadValueField(QStringView field, const TImportInfo& d, int lineNumber, TImportRun& run, double& value,
                    TValueFlags& marks)
{
    if (ReadPlainNumber(field, value))
        return true;
    QString valueText = NormalizeDecimalSeparator(field.toString());
    if (d.SondeFlags)
        ReadSondeMarkers(valueText, marks);
    else
        ReadPlainMarkers(valueText, marks);
    switch (ReadValueNumber(valueText, value)) {
    case TValueTextKind::Missing:
        marks.Flags |= 0x3000;
        break;
    case TValueTextKind::Hex:
        marks = {};
        break;
    case TValueTextKind::BadHex:
        run.Problem(TextValueUnreadable, lineNumber, field.toString());
        return false;
    case TValueTextKind::Unreadable:
        // Stored as missing rather than as the previous line's value.
        run.Problem(TextValueStoredAsMissing, lineNumber, field.toString());
        value = 0;
        marks.Flags |= 0x1000;
        break;
    case TValueTextKind::Number:
        break;
    }
    return true;
}

void ReadFreeTextLines(const QStringList& lines, int first, TImportRun& run)
{
    TImportInfo& d = *run.Definition;
    double runningDate = d.UseDate;
    run.T = run.ValuesStart;
    const TSharedFreeTextLines* shared = SharedLines(lines, run);
    TOwnLineFields own;
    TDateTextReader dates;
    for (int i = first; i < lines.size() && !run.OffInterval; ++i) {
        const TLineFields fields = shared ? shared->Fields(size_t(i)) : own.Split(lines[i], d);
        if (fields.IsEmpty())
            continue; // a blank line
        ++run.LinesRead;
        const bool stampMissing = !d.IsValuesOnly() && ((d.WithDate && !fields.Has(d.DateColumn)) ||
                                                        (d.WithTime && !fields.Has(d.TimeColumn)));
        if (!fields.Has(d.ValueColumn) || stampMissing) {
            // A file's header line is no value line, also where the caller named the sensor.
            if (i != 0 || !IsFreeTextHeader(lines[i]))
                run.Problem(TextTooFewFields, i + 1, lines[i].trimmed());
            continue;
        }
        run.PreviousTime = run.T;
        if (!d.IsValuesOnly()) {
            const TLineStamp stamp = shared ? shared->Stamps[size_t(i)] : ReadLineStamp(fields, d, dates);
            double t = runningDate;
            if (d.WithDate) {
                t = stamp.Date;
                if (t == 0) {
                    run.Problem(TextDateUnreadable, i + 1, fields.At(d.DateColumn).toString());
                    continue;
                }
            }
            if (!d.WithTime) {
                t = WholePart(t) + FractionPart(d.UseTime);
            } else {
                if (!stamp.Read) {
                    run.Problem(TextTimeUnreadable, i + 1, fields.At(d.TimeColumn).toString());
                    continue;
                }
                t = stamp.NextDay ? WholePart(t) + 1 : WholePart(t) + stamp.Fraction;
                if (!d.WithDate && t < run.PreviousTime) {
                    t += 1;
                    runningDate += 1;
                }
            }
            run.T = t;
        }
        double value = 0;
        TValueFlags marks;
        if (!ReadValueField(fields.At(d.ValueColumn), d, i + 1, run, value, marks))
            continue;
        if (d.SeparateFlags && fields.Has(d.FlagColumn)) {
            QString flagText = fields.At(d.FlagColumn).toString();
            if (d.SondeFlags)
                ReadSondeMarkers(flagText, marks);
            else
                ReadPlainMarkers(flagText, marks);
        }
        std::uint16_t flags = d.SondeFlags ? FinishSondeFlags(marks) : FinishPlainFlags(marks);
        if (DayNumber(run.T) != DayNumber(run.PreviousTime) ||
            (d.IsValuesOnly() && run.ValuesStep <= 1.0 / 1440 && run.ValuesStored % 1000 == 1))
            ReportProgress(run, i, lines.size());
        if (d.RawTest)
            ApplyRawTest(run, value, flags);
        if (run.MarkEdited)
            flags |= 0x8000;
        const double rounded = RoundToMilliseconds(run.T);
        bool stored = false;
        if (d.IsValuesOnly()) {
            stored = run.Table->AppendValue(flags, rounded, value);
            run.T = RoundToMilliseconds(run.T + run.ValuesStep);
        } else {
            stored = run.Table->AddValue(flags, false, rounded, value);
        }
        if (stored) {
            if (flags == 0) {
                run.HaveGoodValue = true;
                run.LastGoodValue = value;
            }
            run.NoteStored(flags, rounded, value);
        }
        run.CheckInterval(run.T);
    }
}

// The century of a UVF file's value lines: that of its first line, raised by one where the two-
// digit years run back (a file from 1999 into 2000), but never past the century the header gives
// for the file's end, so a damaged line cannot move the rest of the file into another century.
class TUvfCentury {
public:
    explicit TUvfCentury(const QString& headerLine)
    {
        const QString first = headerLine.mid(30, 4).trimmed();
        current = first.size() < 4 ? 2000 : first.left(2).toInt() * 100;
        bool ok = false;
        const int end = headerLine.mid(35, 4).trimmed().toInt(&ok);
        last = ok && end % 100 == 0 && end >= current ? end : -1;
    }
    // The year of the two-digit year yy read after lastYy (-1 before the first line).
    int YearOf(int yy, int lastYy) const { return CenturyFor(yy, lastYy) + yy; }
    // Takes the century of a line that was read whole.
    void Take(int yy, int lastYy) { current = CenturyFor(yy, lastYy); }

private:
    int CenturyFor(int yy, int lastYy) const
    {
        const bool runsBack = lastYy >= 0 && yy < lastYy;
        return runsBack && (last < 0 || current < last) ? current + 100 : current;
    }
    int current = 2000;
    int last = -1; // the end's century from the header; -1 when it gives none
};

void ReadUvfLines(const QStringList& lines, TImportRun& run)
{
    int i = 0;
    while (i < lines.size() && !lines[i].startsWith(QLatin1String("*Z")))
        ++i;
    if (++i >= lines.size())
        return;
    TUvfCentury century(lines[i]);
    i += 3;
    int lastYy = -1; // of the last line read whole
    bool haveLast = false;
    // A gap mark of the writer lay between the last stored value and the next line.
    bool gapMarked = false;
    for (; i < lines.size() && !run.OffInterval; ++i) {
        const QString& line = lines[i];
        if (line.startsWith('*'))
            break;
        if (line.trimmed().isEmpty())
            continue;
        ++run.LinesRead;
        QString stamp = line.left(10);
        stamp.replace(' ', '0');
        bool ok = false;
        const int yy = stamp.left(2).toInt(&ok);
        if (!ok || yy < 0) {
            run.Problem(TextTimeUnreadable, i + 1, stamp);
            continue;
        }
        double t = 0;
        try {
            // An hour or minute out of its range would move the value onto another time.
            auto part = [&](int at, int highest) {
                bool partOk = false;
                const int v = stamp.mid(at, 2).toInt(&partOk);
                if (!partOk || v < 0 || v > highest)
                    throw EConvertError("'" + stamp.mid(at, 2) + "' is not a valid value");
                return v;
            };
            t = EncodeDate(century.YearOf(yy, lastYy), part(2, 12), part(4, 31));
            const int length = std::min<int>(line.size(), 10);
            if (length >= 8)
                t += part(6, 23) / 24.0;
            if (length >= 10)
                t += part(8, 59) / 1440.0;
        } catch (const EConvertError&) {
            run.Problem(TextTimeUnreadable, i + 1, stamp);
            continue;
        }
        const QString valueText = line.mid(10, 20).trimmed();
        double value = 0;
        const bool missing = valueText == QLatin1String("-777");
        if (!missing && !ReadStorableNumber(NormalizeDecimalSeparator(valueText), value)) {
            run.Problem(TextValueUnreadable, i + 1, valueText);
            continue;
        }
        const std::uint16_t flags = missing ? 0x3000 : 0;
        century.Take(yy, lastYy);
        lastYy = yy;
        // The writer marks a gap of more than a day by missing values one minute inside its
        // borders; off the sensor's grid such a mark is the gap itself, not a value.
        if (missing && !run.OnGrid(t)) {
            gapMarked = true;
            continue;
        }
        run.T = t;
        if (CurrentProgramOptions().UVF_Interpolate_Missing_Days && haveLast && !gapMarked &&
            DayNumber(t) - DayNumber(run.LastStoredTime) > 1 && (run.LastStoredFlags & 0x1000) == 0 &&
            (flags & 0x1000) == 0) {
            for (int day = DayNumber(run.LastStoredTime) + 1; day < DayNumber(t); ++day) {
                const double noon = day + 0.5;
                run.Table->AddValue(0, false, RoundToMilliseconds(noon),
                                    InterpolateLinear(run.LastStoredValue, value, run.LastStoredTime, t, noon));
            }
        }
        if (DayNumber(t) != DayNumber(run.LastStoredTime))
            ReportProgress(run, i, lines.size());
        if (run.AddValue(flags, t, value)) {
            haveLast = true;
            gapMarked = false;
        }
    }
}

void ReadTagLines(const QStringList& lines, TImportRun& run)
{
    QString pointId;
    for (int i = 0; i < lines.size() && !run.OffInterval; ++i) {
        QString line = lines[i].toUpper().trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1String("<MSTID"))) {
            const QString id = line.mid(6, 20).trimmed();
            if (pointId.isEmpty())
                pointId = id;
            else if (id != pointId)
                break;
            continue;
        }
        const int tag = line.indexOf(QLatin1String("<SMESSWERTX"));
        if (tag < 0)
            continue;
        line.remove(tag, 11);
        ++run.LinesRead;
        QStringList fields = line.split(';');
        for (QString& f : fields) {
            f.replace('"', ' ').replace('\'', ' ').replace('>', ' ');
            f = f.trimmed();
        }
        double value = 0, fraction = 0;
        const bool complete = fields.size() >= 6 && !fields[0].isEmpty() && !fields[4].isEmpty() && !fields[5].isEmpty();
        const double date = complete ? ParseDateText(fields[4], 0) : 0;
        if (date == 0 || !ReadTimeOfDay(fields[5], fraction) ||
            !ReadStorableNumber(NormalizeDecimalSeparator(fields[0]), value)) {
            run.Problem(TextLineUnreadable, i + 1, line);
            continue;
        }
        run.T = WholePart(date) + fraction;
        if (DayNumber(run.T) != DayNumber(run.LastStoredTime))
            ReportProgress(run, i, lines.size());
        run.AddValue(0, run.T, value);
    }
}

void ReadDayBlockLines(const QStringList& lines, TImportRun& run)
{
    bool firstOfBlock = false;
    for (int i = 0; i < lines.size() && !run.OffInterval; ++i) {
        const QString& line = lines[i];
        if (line.trimmed().isEmpty())
            continue;
        const QString kind = line.mid(14, 2);
        if (kind == QLatin1String(" 1") || kind == QLatin1String("01")) {
            firstOfBlock = true;
            ReportProgress(run, i, lines.size());
            continue;
        }
        const double date = ParseYYYYMMDD(line.mid(16, 8));
        if (date == 0) {
            run.Problem(TextDateUnreadable, i + 1, line.mid(16, 8));
            continue;
        }
        const QString groups = line.mid(24);
        int at = 0;
        for (; at + 8 <= groups.size() && !run.OffInterval; at += 8) {
            bool okHour = false, okMinute = false, okValue = false;
            const int hour = groups.mid(at, 2).toInt(&okHour);
            const int minute = groups.mid(at + 2, 2).toInt(&okMinute);
            const QString digits = groups.mid(at + 4, 4);
            const int hundredths = digits.toInt(&okValue);
            if (!okHour || !okMinute || !okValue) {
                run.Problem(TextValueUnreadable, i + 1, groups.mid(at, 8));
                continue;
            }
            if (firstOfBlock && !(hour == 7 && minute == 31))
                run.Table->AddValue(0, false, RoundToMilliseconds(date + 7 / 24.0 + 31 / 1440.0), 0);
            firstOfBlock = false;
            if (hour == 0 && minute == 0 && hundredths == 0)
                continue;
            const std::uint16_t flags = digits == QLatin1String("8888") || digits == QLatin1String("9999") ? 0x3000 : 0;
            run.T = date + hour / 24.0 + minute / 1440.0;
            run.AddValue(flags, run.T, hundredths / 100.0);
        }
        // A cut last group cannot be read either; trailing blanks are no group.
        if (!run.OffInterval && !groups.mid(at).trimmed().isEmpty())
            run.Problem(TextValueUnreadable, i + 1, groups.mid(at));
    }
}

// Day, month, two-digit year, hour, minute and second in fields 2 to 7 and two decimal numbers in
// fields 8 and 9. A line that does not read ends the reading: the format has no line to skip.
void ReadBlankSeparatedLines(const QStringList& lines, int valueField, TImportRun& run)
{
    for (int i = 0; i < lines.size() && !run.OffInterval; ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        ++run.LinesRead;
        int parts[6] = {};
        bool ok = true;
        for (int f = 0; f < 6 && ok; ++f)
            parts[f] = GetSeparatedField(line, ' ', f + 2).toInt(&ok);
        double numbers[2] = {};
        for (int f = 0; f < 2 && ok; ++f)
            ok = ReadStorableNumber(NormalizeDecimalSeparator(GetSeparatedField(line, ' ', f + 8)), numbers[f]);
        double t = 0;
        ok = ok && TryEncodeDate(2000 + parts[2], parts[1], parts[0], t);
        if (!ok || parts[3] < 0 || parts[3] > 23 || parts[4] < 0 || parts[4] > 59 || parts[5] < 0 || parts[5] > 59) {
            run.Problem(TextLineUnreadable, i + 1, line);
            run.ReadingFailed = true;
            return;
        }
        run.T = t + (parts[3] * 3600 + parts[4] * 60 + parts[5]) / 86400.0;
        if (DayNumber(run.T) != DayNumber(run.LastStoredTime))
            ReportProgress(run, i, lines.size());
        run.AddValue(0, run.T, numbers[valueField - 8]);
    }
}

// Filled with "0" in front up to width; a longer number stays as it is, so the checking helper
// refuses it instead of a cut number naming another station.
QString ZeroPadded(const QString& text, int width)
{
    return text.size() >= width ? text : QString(width - text.size(), '0') + text;
}

QString PaddedTagText(const QString& line, const QString& tag, int width)
{
    const QString text = GetTagValue(tag, line, true).trimmed();
    return text.isEmpty() ? text : ZeroPadded(text, width);
}

} // namespace

void ReadFreeTextHeader(const QString& rawLine, TImportInfo* definition, QString& station, QString& sensor)
{
    const QString line = rawLine.trimmed().toUpper();
    if (IsFreeTextHeader(line)) {
        station = PaddedTagText(line, "STATION", 10);
        sensor = PaddedTagText(line, "SENSOR", 4);
        if (definition != nullptr) {
            const QString original = rawLine.trimmed();
            const QString format = GetTagValue("DATEFORMAT", line, true);
            if (!format.isEmpty())
                definition->DateOrder = DateOrderOfFormat(format);
            const QString separator = GetTagValue("SEPARATOR", original, true);
            if (!separator.isEmpty())
                definition->Separator = separator;
            const QString setting = GetTagValue("SETTING", original, true);
            if (!setting.isEmpty())
                definition->LoadFromMappings(setting);
        }
        return;
    }
    TImportInfo guess;
    if (definition != nullptr)
        definition->Assign(guess);
    if (guess.Separator.isEmpty())
        guess.Separator = ";";
    TOwnLineFields own;
    const TLineFields fields = own.Split(line, guess);
    station = fields.At(6).toString();
    sensor = fields.At(8).toString();
    if (!station.isEmpty())
        station = ZeroPadded(station, 10);
    if (!sensor.isEmpty())
        sensor = ZeroPadded(sensor, 4);
}

QString UvfStationNumber(const QStringList& lines)
{
    int i = 0;
    while (i < lines.size() && !lines[i].startsWith(QLatin1String("*Z")))
        ++i;
    return i + 2 < lines.size() ? lines[i + 2].left(15).trimmed() : QString();
}

void ReadUvfHeader(const QStringList& lines, const QString& workspaceFolder, QString& station, QString& sensor)
{
    int i = 0;
    while (i < lines.size() && !lines[i].startsWith(QLatin1String("*Z")))
        ++i;
    if (i + 2 >= lines.size())
        return;
    const QString name = lines[i + 1].left(15).trimmed();
    station = GetStationOfUvfNumber(workspaceFolder, lines[i + 2].left(15).trimmed());
    sensor = name;
    if (station.size() != 10)
        return;
    QString folder;
    try {
        folder = StationFolderPath(workspaceFolder, station);
    } catch (const std::exception&) {
        return;
    }
    try {
        TTable table;
        table.DatabaseName = WithoutTrailingSlash(folder);
        table.TableName = QStringLiteral("SS_Datei");
        table.ReadOnly = true;
        table.Open();
        for (table.First(); !table.Eof(); table.Next())
            if (table.FieldByName("NAME").AsString().startsWith(name, Qt::CaseInsensitive)) {
                sensor = table.FieldByName("NR").AsString().trimmed();
                return;
            }
    } catch (const std::exception&) {
        // No sensor table: the name stays the sensor text, and the engine reports the header.
    }
}

void ReadTagLineHeader(const QStringList& lines, QString& station, QString& sensor)
{
    auto after = [](const QString& line) {
        const int slash = line.indexOf('/');
        if (slash < 0)
            return QString();
        const int quote = line.indexOf('"', slash + 1);
        return line.mid(slash + 1, quote < 0 ? -1 : quote - slash - 1).trimmed();
    };
    for (const QString& raw : lines) {
        const QString line = raw.toUpper();
        // One line may hold both tags; each takes the text after the line's first "/".
        if (line.contains(QLatin1String("<VON")))
            station = ZeroPadded(after(line), 10);
        if (line.contains(QLatin1String("<AN")))
            sensor = ZeroPadded(after(line), 4);
        if (!station.isEmpty() && !sensor.isEmpty())
            return;
    }
}

void ReadImportLines(int type, const QStringList& lines, int first, TImportRun& run)
{
    switch (type) {
    case 0:
        ReadFreeTextLines(lines, first, run);
        break;
    case 1:
        ReadUvfLines(lines, run);
        break;
    case 2:
        ReadTagLines(lines, run);
        break;
    case 7:
        ReadDayBlockLines(lines, run);
        break;
    case 11:
        ReadBlankSeparatedLines(lines, 9, run);
        break;
    case 12:
        ReadBlankSeparatedLines(lines, 8, run);
        break;
    default:
        break;
    }
}
