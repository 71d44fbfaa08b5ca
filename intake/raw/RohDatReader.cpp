/*
 * Steps through the raw text one item at a time: an item starting with K changes the decoding
 * state, and other printable text is decoded as a value under that state. The order of items
 * therefore matters, as a value's time, scale and layout come from the K items before it. ReadNext
 * drives the work and leaves its results in the public fields. A text must be set first, and Reset
 * should precede reading, because a blank reader has a scale factor of 0.
 */
#include "intake/raw/RohDatReader.h"

#include "core/base/LangTexts.h"
#include "core/base/TextHelpers.h"

#include <QFile>
#include <cmath>

namespace {

QString JoinTexts(std::initializer_list<int> ids)
{
    QStringList parts;
    for (int id : ids)
        parts << LangText(id);
    return parts.join(QStringLiteral(" - "));
}

TPayload PayloadOf(const QByteArray& payload)
{
    return TPayload(payload.constData(), size_t(payload.size()));
}

} // namespace

void TRohDatReader::Reset()
{
    TimeOfDay = 0;
    Format.Status = false;
    StorageInterval = -1;
    SampleInterval = 1;
    Multiplier = 1;
    Decimals = 0;
    ScaleFactor = 1.0f;
}

// Only text and position start afresh; the decoding state of an earlier text stays.
void TRohDatReader::SetText(const QByteArray& text)
{
    Text = text;
    AtEnd = text.isEmpty();
    Position = 1;
    TextLength = int(text.size());
}

void TRohDatReader::LoadFromFile(const QString& fileName)
{
    QFile file(fileName);
    if (file.exists() && file.open(QIODevice::ReadOnly)) {
        Text.clear();
        ReadStreamToString(file, Text, file.size());
        AtEnd = Text.isEmpty();
    } else {
        AtEnd = true;
    }
    Position = 1;
    TextLength = int(Text.size());
}

// Items of other kinds are still carried out on the way, so asking for values alone keeps date,
// interval and format up to date.
bool TRohDatReader::ReadNext(int kind)
{
    KItemRead = ValueItemRead = false;
    while (!AtEnd && Position <= TextLength) {
        KItemRead = ValueItemRead = false;
        const char c = Text.at(Position - 1);
        // Line breaks and other control characters between items are skipped. A space is 32 and is
        // not, so it would start a value item.
        if (static_cast<unsigned char>(c) < 32) {
            ++Position;
            continue;
        }
        if (c == 'K') {
            if (!ReadKItem())
                return false;
            KItemRead = true;
            Description.clear();
            ItemError.clear();
            HandleKItem();
        } else {
            // The step is worked out only when a value follows, so interval and multiplier items
            // may come in any order. A sample interval of 60 and multiplier 10 give 600 unless a
            // storage interval is set.
            if (IntervalChanged) {
                IntervalChanged = false;
                Step = StorageInterval != -1 ? StorageInterval : SampleInterval * Multiplier;
            }
            // The time moves on before decoding: after a date item and with a step of 600, the
            // first periodic value lies at 00:10:00.
            TimeOfDay += Step;
            if (!DecodeValueItem())
                return false;
            ValueItemRead = true;
        }
        if ((kind == AnyItem && (KItemRead || ValueItemRead)) || (kind == ValueItem && ValueItemRead) ||
            (kind == KItem && KItemRead))
            return true;
    }
    return false;
}

bool TRohDatReader::ReadKItem()
{
    // A cut-off item at the end of the text is not decoded; it ends the reading.
    if (TextLength - Position + 1 < KItemLength) {
        AtEnd = true;
        return false;
    }
    ItemText = Text.mid(Position - 1, KItemLength);
    KCode = KItemCode(ItemText.constData());
    Payload = ItemText.mid(3);
    Position += KItemLength;
    return true;
}

void TRohDatReader::ReportUnreadable(const char* what)
{
    // Position has already moved past the item, so its length is taken off to name the item's
    // first character.
    ItemError = QStringLiteral("%1 \"%2\" at position %3 is not a number.")
                    .arg(QLatin1String(what), QString::fromLatin1(ItemText))
                    .arg(Position - KItemLength);
}

void TRohDatReader::HandleKItem()
{
    const TPayload p = PayloadOf(Payload);
    int number = 0;
    int seconds = 0;
    switch (KCode) {
    case kiStationNumber:
        AddStationNumberPart(StationNumber, p);
        Description = LangText(531);
        break;
    case kiSensorNumber:
        // Sensor numbers count only inside blocks whose kind item was 1 or 12; elsewhere the
        // earlier number stays.
        if (SensorItemsEnabled)
            SensorNumber = PayloadSensorNumber(p);
        Description = LangText(532);
        break;
    case kiMultiplier:
        // A multiplier that is unreadable or out of range leaves the old one in force.
        if (PayloadNumber(p, 5, 5, number) && number >= 1 && number <= 32767)
            Multiplier = number;
        IntervalChanged = true;
        break;
    case kiFormat:
        ApplyFormatItem(Format, p);
        break;
    case kiMomentaryMin:
        Description = JoinTexts({1, 57});
        break;
    case kiMomentaryMinTime:
        Description = JoinTexts({1, 57, 144});
        break;
    case kiMomentaryMax:
        Description = JoinTexts({1, 56});
        break;
    case kiMomentaryMaxTime:
        Description = JoinTexts({1, 56, 144});
        break;
    case kiStorageInterval:
    case kiSampleInterval:
        if (PayloadTimeSeconds(p, seconds)) {
            // A readable but invalid interval is not taken over, yet the step is still recomputed
            // from the values in force.
            if (IsValidStorageInterval(seconds))
                (KCode == kiStorageInterval ? StorageInterval : SampleInterval) = seconds;
            IntervalChanged = true;
        }
        Description = LangText(KCode == kiStorageInterval ? 5159 : 5158);
        break;
    case kiDecimals:
        // Negative means unreadable. Decimals and scale factor change together: 2 decimals give a
        // factor of 100.
        if (const int d = PayloadDecimals(p); d >= 0) {
            Decimals = d;
            ScaleFactor = float(std::pow(10.0, d));
        }
        Description = LangText(336);
        break;
    case kiBlockMarker:
        // Spaces after a marker that is not final are skipped, since ReadNext would otherwise
        // decode them as values.
        if (!IsFinalBlockMarker(p))
            while (Position <= TextLength && Text.at(Position - 1) == ' ')
                ++Position;
        KItemRead = false; // a block marker is never reported
        break;
    case kiTimeOfDay:
        if (PayloadTimeSeconds(p, seconds)) {
            TimeOfDay = seconds;
            IntervalChanged = true;
        }
        break;
    case kiDate:
        // The date is taken from the second to ninth payload characters. It also sets the time
        // back to 0, so a time item has to follow its date to have effect.
        Date = ParseDotDate(QString::fromLatin1(p.data() + 1, 8));
        DateKnown = true;
        TimeOfDay = 0;
        Description = LangText(143);
        break;
    case kiStorageDelta:
        if (!PayloadNumber(p, 5, 5, number))
            ReportUnreadable("Storage delta");
        else if (StationType != QLatin1String("400") && StationType != QLatin1String("900"))
            StorageDelta = number != 0;
        Description = LangText(5160);
        break;
    case kiStationType:
        StationType = QString::fromLatin1(p.data(), 3);
        break;
    case kiBlockKind:
        if (!PayloadNumber(p, 2, 4, number)) {
            ReportUnreadable("Block kind");
            // An unreadable block kind also shuts out the sensor numbers that follow, until a
            // readable kind allows them.
            SensorItemsEnabled = false;
        } else {
            SensorItemsEnabled = number == 1 || number == 12;
        }
        break;
    default:
        break;
    }
}

// The item's length depends on the current format, so a format item must have been handled before
// the values it describes.
bool TRohDatReader::DecodeValueItem()
{
    TimeText.clear();
    const int length = ValueItemLength(Format);
    if (TextLength - Position + 1 < length) {
        AtEnd = true;
        return false;
    }
    TValueFields f;
    DecodeValueFields(Text.constData() + Position - 1, Format, TDecimalTimeForm::Six, f);
    Position += length;
    Status = static_cast<unsigned char>(f.Status);
    RawValue = f.Raw;
    // For a logger error Value is left unchanged; RawValue and ValueText show the error.
    if (!IsLoggerError(RawValue)) {
        Value = float(RawValue) / ScaleFactor;
        ValueText = QStringLiteral("%1").arg(double(Value), 7, 'f', Decimals);
    } else {
        ValueText = QStringLiteral("Err.%1").arg(LoggerErrorNumber(RawValue), 2, 10, QLatin1Char('0'));
    }
    if (f.HasTime) {
        TimeText = TimeTextOf(f.Hours, f.Minutes, f.TimeSeconds);
        // A time in the item replaces the running one, but an invalid time leaves Time as it was.
        if (f.TimeValid)
            Time = Date + f.Seconds() / 86400.0;
    } else {
        TimeText = SecondsToTimeText(TimeOfDay);
        // Times are days with a fraction: 43200 seconds add 0.5 to the date.
        Time = Date + TimeOfDay / 86400.0;
    }
    // Midnight is shown as the end of a day; only the text changes, not Time.
    if (TimeText == QLatin1String("00:00:00"))
        TimeText = QStringLiteral("24:00:00");
    return true;
}
