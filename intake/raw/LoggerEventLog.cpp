/*
 * Reads a logger's event log item by item and files the events it knows as dated notes in the
 * station's information tables. Run steps the reader and Handle chooses by item code; an event
 * spread over several items makes its handler read on, so the reader's position is shared and a
 * handler must take exactly the items that belong to it. Times that come ahead of their events
 * wait in observerTime and alarmTime. All entries end in AddEntry, which creates a missing table
 * and leaves out a time already stored.
 */
#include "intake/raw/LoggerEventLog.h"

#include "core/db/DatabaseUtils.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/StationNumbers.h"
#include "core/stations/StationParams.h"
#include "core/stations/StationTree.h"
#include "core/base/TextHelpers.h"
#include "core/db/WorkspaceRows.h"
#include "core/db/WorkspaceTables.h"
#include "intake/raw/DateTimeText.h"
#include "intake/raw/RohDatReader.h"
#include "platform/table/Table.h"

#include <cmath>

namespace {

// Stands in observerTime and alarmTime until an item sets them; an alarm time that cannot be read
// puts it back.
constexpr double NoTime = -1;

// Communication error texts by number modulo 100; empty: no entry.
QString CommErrorText(int number)
{
    switch (number) {
    case 0:
        return QStringLiteral("Communication error: No modem found");
    case 1:
        return QStringLiteral("Communication error: No GSM modem available");
    case 2:
        return QStringLiteral("Communication error: No connection");
    case 3:
        return QStringLiteral("Communication error: No SMS modem found");
    case 4:
        return QStringLiteral("Communication error - Container: No response");
    case 5:
        return QStringLiteral("Communication error - Container: NOT ACKNOWLEDGE received");
    case 6:
        return QStringLiteral("Communication error - Container: \"Noise\" received");
    case 7:
        return QStringLiteral("Communication error - Container: Transmission time missed");
    case 10:
        return QStringLiteral("Communication error: No communication unit found");
    default:
        return QString();
    }
}

QString ConfigurationEventText(int subType)
{
    switch (subType) {
    case 80:
        return QStringLiteral("Communication started");
    case 81:
        return QStringLiteral("New configuration programmed / database erased");
    case 82:
        return QStringLiteral("New configuration programmed (in Service Mode)");
    case 83:
        return QStringLiteral("New configuration programmed (only parameters; no database erase)");
    default:
        return QString();
    }
}

// Seconds of "hh", "mm", "ss" at the given payload positions; -1 when no valid time.
int PayloadTime(const QByteArray& payload, int at)
{
    // The position counts from 1. With 1, the payload "134502" is read as 13:45:02 and gives
    // 49502.
    const QString text = QString::fromLatin1(payload.mid(at - 1, 2)) + QLatin1Char(':') +
                         QString::fromLatin1(payload.mid(at + 1, 2)) + QLatin1Char(':') +
                         QString::fromLatin1(payload.mid(at + 3, 2));
    return IsValidTimeText(text) ? TimeTextToSeconds(text) : -1;
}

class TEventLogImport {
public:
    // Only the stored folder gets the trailing slash; the workspace number is taken from the path
    // as the caller gave it.
    TEventLogImport(const QString& workspaceFolder, const std::function<void(double)>& showDate)
        : workspaceFolder(WithTrailingSlash(workspaceFolder)), workspace(GetWorkspaceOfPath(workspaceFolder)),
          showDate(showDate)
    {
    }

    int Run(TRohDatReader& reader);

private:
    void Handle();
    void HandleK13();
    void HandleK52();
    bool Next() { return reader->ReadNext(TRohDatReader::KItem); }
    // Characters 7 to 9 of the payload, right behind the six that hold a time or a value.
    QString SubType() const { return QString::fromLatin1(reader->Payload.mid(6, 3)); }
    double EventTime() const;
    double RawToValue(const QByteArray& digits) const;
    double ScaledNumber(const QByteArray& digits) const;
    void AddStationInfoEntry(const QString& note, double time);
    void AddSensorInfoEntry(const QString& note, double value, double value2, double time);
    void AddEntry(const QString& tableName, const QString& note, double value, double value2, double time);

    QString workspaceFolder;
    int workspace;
    std::function<void(double)> showDate;
    TRohDatReader* reader = nullptr;
    // Worked out at the first entry and kept for the rest of the log.
    QString station;
    // Set by item 32 and used by the value pairs of item 36 that follow it.
    double observerTime = NoTime;
    // Set by item 13 with subtype 71 or by a receipt in HandleK52, and used for the sensor entries
    // written there.
    double alarmTime = NoTime;
    int added = 0;
};

int TEventLogImport::Run(TRohDatReader& r)
{
    reader = &r;
    bool more = Next();
    while (more) {
        // The error is only logged; the item is still handled.
        if (!reader->ItemError.isEmpty())
            LogProgramLine(QStringLiteral("Logger event log: ") + reader->ItemError);
        Handle();
        // AtEnd is asked after Handle, because a handler may itself have read on to the last item.
        more = !reader->AtEnd && Next();
    }
    return added;
}

double TEventLogImport::EventTime() const
{
    const int seconds = PayloadTime(reader->Payload, 1);
    // A time that cannot be read gives midnight of the reader's current date, so the event is
    // still filed.
    return reader->Date + (seconds >= 0 ? seconds / 86400.0 : 0);
}

double TEventLogImport::RawToValue(const QByteArray& digits) const
{
    int raw = 0;
    // Error codes are whole raw numbers, so they have to be recognised before scaling.
    if (CharsNumber(digits.constData(), int(digits.size()), raw) && IsLoggerError(raw))
        return MissingValue;
    return ScaledNumber(digits);
}

// An observer's value is typed in, not measured: every number is a value, none a logger error.
double TEventLogImport::ScaledNumber(const QByteArray& digits) const
{
    int number = 0;
    if (!CharsNumber(digits.constData(), int(digits.size()), number))
        return MissingValue;
    // "001234" with a scale factor of 100 gives 12.34.
    return number / double(reader->ScaleFactor);
}

void TEventLogImport::Handle()
{
    switch (reader->KCode) {
    case 13:
        HandleK13();
        break;
    case 32: {
        // The date is in this item and the time in the next, both in characters 2 to 9. If the log
        // ends between them, no entry is written; a time that is not valid leaves midnight.
        observerTime = ParseDotDate(QString::fromLatin1(reader->Payload.mid(1, 8)));
        if (!Next())
            return;
        const QString time = QString::fromLatin1(reader->Payload.mid(1, 8));
        if (IsValidTimeText(time))
            observerTime += TimeTextToSeconds(time) / 86400.0;
        AddStationInfoEntry(LangText(5363), observerTime);
        break;
    }
    case 36: {
        if (SubType() != QLatin1String("001"))
            return;
        // Has to be read before Next(), which replaces the payload. The pair is stored the other
        // way round: the second item's number as VALUE, this one as VALUE2.
        const double first = ScaledNumber(reader->Payload.left(6));
        if (!Next())
            return;
        // The second item's subtype chooses the text. With another subtype both items are used up
        // without an entry.
        const QString kind = SubType();
        const double second = ScaledNumber(reader->Payload.left(6));
        if (kind == QLatin1String("001"))
            AddSensorInfoEntry(LangText(5364), second, first, observerTime);
        else if (kind == QLatin1String("101"))
            AddSensorInfoEntry(LangText(5365), second, first, observerTime);
        break;
    }
    case 52:
        HandleK52();
        break;
    default:
        break;
    }
}

void TEventLogImport::HandleK13()
{
    int subType = 0;
    // A subtype that is not a number is passed over.
    if (!TryStrToInt(SubType(), subType))
        return;
    if (subType == 2 || subType == 3) {
        AddStationInfoEntry(LangText(5362) + QLatin1Char(' ') + LangText(subType == 2 ? 51 : 52),
                            EventTime());
    } else if (subType == 50 || subType == 60) {
        // Taken first, because the two Next() calls below move the reader on to the end's date and
        // then its time.
        const double start = EventTime();
        if (!Next())
            return;
        const QByteArray p = reader->Payload;
        // The date comes as six bare digits and needs dots for ParseDotDate: "311299" becomes
        // "31.12.99".
        double end = ParseDotDate(QString::fromLatin1(p.mid(0, 2) + '.' + p.mid(2, 2) + '.' + p.mid(4, 2)));
        if (!Next())
            return;
        const int seconds = PayloadTime(reader->Payload, 1);
        if (seconds >= 0)
            end += seconds / 86400.0;
        const QString what = LangText(subType == 50 ? 5360 : 5361);
        // The entry is dated with the start; the end appears in the text alone.
        AddStationInfoEntry(what + QStringLiteral(": ") + DateTimeToStr(start) + QStringLiteral(" -> ") +
                                DateTimeToStr(end),
                            start);
    } else if (subType == 71) {
        const int seconds = PayloadTime(reader->Payload, 1);
        // Writes no entry: the time waits for the limit event that HandleK52 reads later.
        alarmTime = seconds >= 0 ? reader->Date + seconds / 86400.0 : NoTime;
    } else if (subType >= 80 && subType <= 83) {
        AddStationInfoEntry(ConfigurationEventText(subType), EventTime());
    } else if ((subType >= 100 && subType <= 107) || (subType >= 200 && subType <= 210)) {
        // Both ports share the texts: 105 and 205 give text 5 with "COM1" and "COM2". Numbers 208
        // and 209 have no text and are passed over.
        const QString error = CommErrorText(subType % 100);
        if (!error.isEmpty())
            AddStationInfoEntry(QStringLiteral("COM%1 - ").arg(subType < 200 ? 1 : 2) + error, EventTime());
    }
}

// Needs three items in a row: the limit, the decimals and the event itself. If the log ends early,
// no entry is written.
void TEventLogImport::HandleK52()
{
    // Copied now because the text is built two items later, when the reader holds another item.
    const QByteArray limitItem = reader->ItemText;
    if (!Next())
        return;
    // Set on the reader, since RawToValue scales with it, and before the value is read: 2 decimals
    // give a factor of 100. A negative result leaves the present scaling in force.
    if (const int d = PayloadDecimals(TPayload(reader->Payload.constData(), PayloadLength)); d >= 0) {
        reader->Decimals = d;
        reader->ScaleFactor = float(std::pow(10.0, d));
    }
    if (!Next())
        return;
    const QString kind = SubType();
    if (kind == QLatin1String("072")) {
        // The limit goes into the text and the measured number into VALUE; the date is the alarm
        // time remembered earlier, not one from these items.
        AddSensorInfoEntry(LimitEventText(limitItem, reader->Decimals), RawToValue(reader->Payload.left(6)),
                           MissingValue, alarmTime);
    } else if (kind == QLatin1String("075")) {
        const int seconds = PayloadTime(reader->Payload, 1);
        // Replaces the remembered alarm time, so the entry below carries the time of the receipt.
        alarmTime = seconds >= 0 ? reader->Date + seconds / 86400.0 : NoTime;
        if (!Next())
            return;
        const QByteArray c = reader->Payload;
        const QString note = LangText(5006) + QStringLiteral(" transmission receipt ( ") +
                             QString::fromLatin1(c.left(2)) + QStringLiteral(" / ") +
                             QString::fromLatin1(c.left(5)) + QStringLiteral(" / ") +
                             QString::fromLatin1(c.left(6)) + QStringLiteral(" )");
        AddSensorInfoEntry(note, MissingValue, MissingValue, alarmTime);
    }
}

void TEventLogImport::AddStationInfoEntry(const QString& note, double time)
{
    AddEntry(QStringLiteral("MSINFO"), note, MissingValue, MissingValue, time);
}

void TEventLogImport::AddSensorInfoEntry(const QString& note, double value, double value2, double time)
{
    QString sensor;
    // A number that is no sensor number names no table, so the entry is dropped.
    if (!TrySensorNumber(MakeIdentifierText(reader->SensorNumber, SensorNumberLength), sensor))
        return;
    AddEntry(QStringLiteral("INFO") + sensor, note, value, value2, time);
}

void TEventLogImport::AddEntry(const QString& tableName, const QString& note, double value, double value2,
                               double time)
{
    if (station.isEmpty()) {
        QString number = reader->StationNumber;
        // Eight characters are filled up to ten, as for files from outside: "12345678" becomes
        // "0012345678".
        if (number.size() == 8)
            number = QStringLiteral("00") + number;
        station = MakeIdentifierText(number, StationNumberLength);
    }
    // Called before the checks, so progress moves on for entries that are then left out too.
    if (showDate)
        showDate(time);
    const QString folder = BuildStationDir(workspaceFolder, station);
    const bool tableThere = StoredFileExists(folder, tableName + QStringLiteral(".DB"));
    if (!tableThere) {
        // A table is created only where the station already has its SS_DATEI.DB; elsewhere the
        // entry is dropped and nothing is created.
        if (!StoredFileExists(folder, QStringLiteral("SS_DATEI.DB")))
            return;
        CreateInfoDataTable(folder, tableName);
    }
    auto table = OpenWorkspaceTable(folder, tableName, workspace, TOpenMode::Shared, false);
    if (!table)
        return;
    // The key is the time alone. Importing a log again therefore adds no second copy, and of two
    // events with the same time in one table the first is kept.
    if (table->FindKey({QVariant(time)}))
        return;
    table->Append();
    table->FieldByName(QStringLiteral("DATETIME")).SetAsDateTime(time);
    table->FieldByName(QStringLiteral("INFOTYPE")).SetAsInteger(0);
    table->FieldByName(QStringLiteral("VALUE")).SetAsFloat(value);
    table->FieldByName(QStringLiteral("VALUE2")).SetAsFloat(value2);
    table->FieldByName(QStringLiteral("NEWVALUE")).SetAsFloat(MissingValue);
    table->FieldByName(QStringLiteral("NOTE")).SetAsString(note.trimmed());
    table->Post();
    ++added;
}

} // namespace

// Builds the text from single characters of the item: 4 for the device, 5 for the kind, 6 for the
// detail and 8 onwards for the limit.
QString LimitEventText(const QByteArray& item, int decimals)
{
    // Positions count from 1, and one past the end of a short item reads as a blank.
    const auto at = [&](int position) { return position <= item.size() ? item.at(position - 1) : ' '; };
    int raw = 0;
    if (!CharsNumber(item.constData() + 7, std::max(0, int(item.size()) - 7), raw))
        raw = 0;
    // A raw 1250 with 2 decimals is shown as "12.50"; digits that cannot be read are shown as
    // zero.
    const QString value =
        QString::number(raw / std::pow(10.0, decimals), 'f', decimals).rightJustified(10).trimmed();
    QString text = LangText(5006) + QStringLiteral("! ") + LangText(5005) + QLatin1Char(' ');
    const char kind = at(5);
    const char detail = at(6);
    if (kind == '8') {
        // The gradient's number is the digit of character 6 plus one.
        const int number = (detail >= '0' && detail <= '9') ? detail - '0' + 1 : detail + 1;
        return text + LangText(373) + QLatin1Char(' ') + QString::number(number) +
               QStringLiteral(" (Gavrel)");
    }
    if (kind == '9')
        return text + LangText(5353) + QLatin1Char(' ') + LangText(detail == '0' ? 51 : 52);
    if (detail >= '4' && detail <= '8')
        text += QStringLiteral("(Gavrel) ");
    else if (detail > '8')
        text += QStringLiteral("(Tolvex repetitive) ");
    const char device = at(4);
    if (device > ' ')
        text +=
            QStringLiteral("(Tallimar ") + QChar(device > '6' ? device - 10 : device) + QStringLiteral(") ");
    // The low bits of an ASCII digit equal those of its number: '5' has bit 0 set and bit 1 clear,
    // which gives ">= " and text 51, while '6' gives "<= " and text 52.
    text += (detail & 1) ? QStringLiteral(">= ") : QStringLiteral("<= ");
    text += value;
    if (detail < '8')
        text += QLatin1Char(' ') + LangText((detail & 2) ? 52 : 51);
    return text;
}

int ImportLoggerEventLog(const QString& workspaceFolder, const QString& rawFolder, const QString& fileName,
                         const std::optional<QByteArray>& text,
                         const std::function<void(double date)>& showDate)
{
    if (workspaceFolder.isEmpty())
        return 0;
    TRohDatReader reader;
    reader.Reset();
    // A text handed over takes the place of the file, and the file name is then not looked at.
    if (text) {
        reader.SetText(*text);
    } else {
        const QString name = fileName.trimmed();
        // The name is joined to the folder below, so one that is not a plain file name imports
        // nothing and returns 0.
        if (!PathNameProblem(name, 255).isEmpty())
            return 0;
        reader.LoadFromFile(WithTrailingSlash(rawFolder) + name);
    }
    return TEventLogImport(workspaceFolder, showDate).Run(reader);
}
