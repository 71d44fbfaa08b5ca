#include "comm/smalllogger/SmallLoggerMemory.h"

#include "core/base/TextHelpers.h"

#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

TSmallLoggerRing SmallLoggerRingOf(int stationType) {
    if (stationType == SmallLoggerQuintarra) return {0x8000, 468};
    return {0x4000, 68};
}

int FirmwareNumber(const QString& version) {
    bool ok = false;
    const int number = version.mid(1, 3).toInt(&ok);
    return ok ? number : 0;
}

bool BrontalVersionFlags(const QString& version) {
    return version.startsWith(u'X') || FirmwareNumber(version) <= 100;
}

bool CirrelVersionFlag(const QString& version) { return FirmwareNumber(version) < 207; }

namespace {

// Clamps start and count to the bytes; false when nothing is left.
bool ClampRange(std::size_t size, int& start, int& count) {
    if (start < 0) {
        count += start;
        start = 0;
    }
    count = std::min<qint64>(count, qint64(size) - start);
    return count > 0;
}

}  // namespace

QString BytesToText(std::span<const std::uint8_t> bytes, int start, int count) {
    if (!ClampRange(bytes.size(), start, count)) return {};
    return QString::fromLatin1(reinterpret_cast<const char*>(bytes.data()) + start, count);
}

std::uint16_t Sum16Bytes(std::span<const std::uint8_t> bytes, int start, int count) {
    std::uint16_t sum = 0;
    if (!ClampRange(bytes.size(), start, count)) return 0;
    for (int i = start; i < start + count; ++i) sum = std::uint16_t(sum + bytes[std::size_t(i)]);
    return sum;
}

QString SmallLoggerIntervalText(int stationType, int index) {
    static const QStringList brontal = {"00 05 00", "00 15 00", "00 20 00", "00 30 00", "01 00 00", "02 00 00",
                                        "03 00 00", "04 00 00", "06 00 00", "08 00 00", "12 00 00", "24 00 00"};
    static const QStringList others = {"00 00 00", "00 01 00", "00 02 00", "00 03 00", "00 04 00",
                                       "00 05 00", "00 06 00", "00 10 00", "00 12 00", "00 15 00",
                                       "00 20 00", "00 30 00", "01 00 00", "02 00 00", "03 00 00",
                                       "04 00 00", "06 00 00", "08 00 00", "12 00 00", "24 00 00"};
    const QStringList& list = stationType == SmallLoggerBrontal ? brontal : others;
    return index >= 0 && index < list.size() ? list[index] : QString();
}

namespace {

int Word(const QByteArray& bytes, int index) {
    return (std::uint8_t(bytes[index]) << 8) | std::uint8_t(bytes[index + 1]);
}

// Addresses of the memory stand for themselves; the memory size stands for the ring start.
bool NormaliseRingAddress(const TSmallLoggerRing& ring, int& address) {
    if (address < ring.RingStart || address > ring.Size) return false;
    if (address == ring.Size) address = ring.RingStart;
    return true;
}

}  // namespace

bool ReadMemoryAddresses(const QByteArray& image, int stationType, TMemoryAddresses& addresses) {
    const TSmallLoggerRing ring = SmallLoggerRingOf(stationType);
    if (image.size() < ring.Size + 2) return false;
    addresses.Write = Word(image, 0);
    addresses.Newest = Word(image, ring.RingStart - 4 + 2);
    addresses.Oldest = Word(image, ring.RingStart - 2 + 2);
    return NormaliseRingAddress(ring, addresses.Write) && NormaliseRingAddress(ring, addresses.Newest) &&
           NormaliseRingAddress(ring, addresses.Oldest);
}

namespace {

constexpr int EndOfDay = 255;
constexpr int AbsoluteFollows = 254;
constexpr int MinutesPerDay = 1440;
constexpr int SecondsPerDay = MinutesPerDay * 60;
const QString MissingValue = QStringLiteral("800A");

struct TDayHeader {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0;
    int Next = 0;
    int Interval = 0;
    int Status = 0;
    int Decimals = 0;
};

QString Hex(int value, int digits) {
    return QString::number(value & ((1 << (4 * digits)) - 1), 16).rightJustified(digits, u'0').toUpper();
}

int IntervalMinutes(const QString& text) {
    if (text.isEmpty()) return 0;
    return text.mid(0, 2).toInt() * 60 + text.mid(3, 2).toInt();
}

// The dates of the days in the text.
struct TDayRange {
    TDateTime From = 0, To = 0;
    bool Any = false;
    void Widen(TDateTime date) {
        From = Any ? std::min(From, date) : date;
        To = Any ? std::max(To, date) : date;
        Any = true;
    }
};

// Walks the day records once, in the order they were recorded. In memory mode every byte knows
// its address, so each end of day is checked against the address its header announced.
class TDayDecoder {
public:
    TDayDecoder(const TSmallLoggerSource& source, std::vector<std::uint8_t> bytes, std::vector<int> addresses,
                int newest, int type80Decimals)
        : Source(source), Ring(SmallLoggerRingOf(source.StationType)), Bytes(std::move(bytes)),
          Addresses(std::move(addresses)), Newest(newest), Type80Decimals(type80Decimals)
    {
    }

    TDecodedMemory Run();

private:
    bool MemoryMode() const { return !Addresses.empty(); }
    bool AtEnd() const { return Position >= Bytes.size(); }
    bool Take(int& byte) {
        if (AtEnd()) return false;
        byte = Bytes[Position++];
        return true;
    }
    bool TakeWord(int& word) {
        int high = 0, low = 0;
        if (!Take(high) || !Take(low)) return false;
        word = (high << 8) | low;
        return true;
    }
    bool ReadHeader(TDayHeader& header);
    bool ReadValue(int first);
    bool TimesOf(const TDayHeader& header) const {
        return Source.StationType != SmallLoggerBrontal && header.Status != 0;
    }
    int DecimalsOf(const TDayHeader& header) const {
        return Source.StationType == SmallLoggerBrontal ? Type80Decimals : header.Decimals;
    }
    // Timed values carry their seconds: rounded to minutes, two values of one minute would
    // collide and the transfer would refuse the rest of their day.
    QString FormatItem(const TDayHeader& header) const {
        return TimesOf(header) ? QStringLiteral("K100111 1 00") : QStringLiteral("K100110 0 00");
    }
    QString IntervalItem(const TDayHeader& header) const;
    // The items that switch the text from the format of from to that of to.
    QString FormatChangeItems(const TDayHeader& from, const TDayHeader& to) const;
    bool SameFormat(const TDayHeader& a, const TDayHeader& b) const {
        return TimesOf(a) == TimesOf(b) && DecimalsOf(a) == DecimalsOf(b);
    }
    // Appends the items that switch the text to the format of to, with storage delta on or off.
    // The logger sends every value it recorded, so values are never delta-stored; only a day made
    // of a lone midnight value is (see WriteMidnightValue).
    void SwitchFormat(const TDayHeader& to, bool delta = false);
    void WriteHead(const TDayHeader& first);
    bool StartDay(const TDayHeader& header);
    void WriteMidnightValue();
    void FillToEndOfDay();
    void EndDay();
    void FillLastTimedDay();
    TDecodedMemory Finish();

    const TSmallLoggerSource& Source;
    const TSmallLoggerRing Ring;
    const std::vector<std::uint8_t> Bytes;
    const std::vector<int> Addresses;
    const int Newest;
    const int Type80Decimals;
    std::size_t Position = 0;
    QString Items;
    TDayRange Dates;
    int Value = 0;
    int GridStep = 0;     // minutes between values; 0 without a grid
    int GridMinute = 0;
    bool Times = false;
    // What the text's items have set at its end: the format of the values, and storage delta as
    // the last K53 item did.
    struct TTextState {
        TDayHeader Format;
        bool DeltaItem = false;
    };
    TTextState Text;
    // The last day written before the day being read, if any.
    struct TTextDay {
        TDateTime Date = 0;
        bool EndsAtMidnight = false;   // a value of its own lies at 24:00
        bool FilledToMidnight = false; // its grid was filled as missing up to 24:00
        bool TimedMidnight = false;    // its value at 24:00 is a timed one, the text's last item
        int TimedStep = 0;             // seconds between timed values; 0 without times or a grid
        int LastSeconds = 0;           // the time of its last timed value
    };
    std::optional<TTextDay> DayBefore;
    // The day being read: where its items begin and where its values begin, and what the text was
    // like before it, so that a day left without values can be taken out again.
    TDayHeader Day;
    TDateTime DayDate = 0;
    qsizetype DayItemsAt = 0;
    qsizetype DayValuesAt = 0;
    bool FirstValueOfDay = true;
    bool DayEndsAtMidnight = false;
    bool DayFilledToMidnight = false;
    int DayLastSeconds = 0;
    TTextState TextBefore;
    TDayRange DatesBefore;
};

bool TDayDecoder::ReadHeader(TDayHeader& header) {
    const int extraBytes = Source.StationType == SmallLoggerBrontal ? 1 : 2;
    int extra[2] = {0, 0};
    if (!Take(header.Year) || !Take(header.Month) || !Take(header.Day) || !Take(header.Hour) ||
        !Take(header.Minute) || !TakeWord(header.Next) || !Take(header.Interval))
        return false;
    for (int i = 0; i < extraBytes; ++i)
        if (!Take(extra[i])) return false;
    if (extraBytes == 2) {
        header.Status = extra[0];
        header.Decimals = extra[1] & 0x0F;
    }
    if (header.Hour > 23 || header.Minute > 59) return false;
    // A next-day address outside the ring would send the walk anywhere.
    return !MemoryMode() || header.Next == 0 || NormaliseRingAddress(Ring, header.Next);
}

QString TDayDecoder::IntervalItem(const TDayHeader& header) const {
    QString text = SmallLoggerIntervalText(Source.StationType, header.Interval);
    if (text.isEmpty() || text == QLatin1String("00 00 00")) text = QStringLiteral("00 00 01");
    return QStringLiteral("K18 ") + text;
}

void TDayDecoder::WriteHead(const TDayHeader& first) {
    Items += QStringLiteral("K85 0001") + Source.Sensor;
    Items += QStringLiteral("K800%1  ").arg(Source.StationType) + Source.FirmwareVersion.leftJustified(4, u' ', true);
    Items += QStringLiteral("K011") + Source.Station.mid(2, 8);
    Items += QStringLiteral("K012      ") + Source.Station.left(2);
    Items += QStringLiteral("K0600000") + Source.Sensor;
    Items += IntervalItem(first);
    Items += FormatItem(first);
    Items += QStringLiteral("K20        ") + QString::number(DecimalsOf(first));
    Text = TTextState{first};
}

QString StorageDeltaItem(int status)
{
    return QStringLiteral("K53    ") + QString::number(status).rightJustified(5, u' ');
}

QString TDayDecoder::FormatChangeItems(const TDayHeader& from, const TDayHeader& to) const {
    QString items;
    if (from.Interval != to.Interval) items += IntervalItem(to);
    if (SameFormat(from, to)) return items;
    return items + FormatItem(to) + QStringLiteral("K20        ") + QString::number(DecimalsOf(to));
}

// A format change leaves storage delta off: left on, a periodic sensor would fill every later day
// up to 24:00 with its last value, today's included, with values the logger never sent.
void TDayDecoder::SwitchFormat(const TDayHeader& to, bool delta)
{
    Items += FormatChangeItems(Text.Format, to);
    if (Text.DeltaItem != delta) {
        Items += StorageDeltaItem(delta ? qMax(to.Status, 1) : 0);
        Text.DeltaItem = delta;
    }
    Text.Format = to;
}

// A timed value item: the value's 4 digits, then hours, minutes and seconds.
QString TimedItem(const QString& value, int seconds) {
    return value + Hex(seconds / 3600, 2) + Hex(seconds / 60 % 60, 2) + Hex(seconds % 60, 2);
}
constexpr int TimedItemLength = 10;

QString DayItem(TDateTime date) {
    int year = 0, month = 0, day = 0;
    DecodeDate(date, year, month, day);
    return QStringLiteral("\rK30 %1.%2.%3")
        .arg(day, 2, 10, QChar(u'0'))
        .arg(month, 2, 10, QChar(u'0'))
        .arg(year % 100, 2, 10, QChar(u'0'));
}

bool TDayDecoder::StartDay(const TDayHeader& header) {
    TDateTime date = 0;
    if (!TryEncodeDate(2000 + header.Year, header.Month, header.Day, date)) return false;
    TextBefore = Text;
    DatesBefore = Dates;
    Dates.Widen(date);
    Day = header;
    DayDate = date;
    DayItemsAt = Items.size();
    FirstValueOfDay = true;
    DayEndsAtMidnight = false;
    DayFilledToMidnight = false;
    DayLastSeconds = 0;

    Items += DayItem(date);
    SwitchFormat(header);
    DayValuesAt = Items.size();

    Times = TimesOf(header);
    GridStep = Times ? 0 : IntervalMinutes(SmallLoggerIntervalText(Source.StationType, header.Interval));
    const int start = header.Hour * 60 + header.Minute;
    if (GridStep > 0)
        for (int minute = 0; minute + GridStep <= start; minute += GridStep) Items += MissingValue;
    GridMinute = start;
    return true;
}

void TDayDecoder::FillToEndOfDay() {
    if (GridStep <= 0 || GridMinute >= MinutesPerDay)
        return;
    for (; GridMinute < MinutesPerDay; GridMinute += GridStep) Items += MissingValue;
    DayFilledToMidnight = GridMinute == MinutesPerDay;
}

bool TDayDecoder::ReadValue(int first) {
    if (first == AbsoluteFollows) {
        int absolute = 0;
        if (!TakeWord(absolute)) return false;
        const bool wideValues = Source.StationType == SmallLoggerQuintarra ||
                                (Source.StationType == SmallLoggerCirrel && !CirrelVersionFlag(Source.FirmwareVersion));
        if (wideValues)
            Value = absolute + 0x10000;  // keeps later differences clear of the 16-bit wrap
        else if (absolute > 0x7FFF)
            Value = absolute >= 0xFFF1 ? absolute - 0x7FF0 : 0x8003;  // error codes of the old firmware
        else
            Value = absolute;
    } else {
        Value += first < 128 ? first : 128 - first;
    }
    const bool firstOfDay = std::exchange(FirstValueOfDay, false);
    if (!Times) {
        Items += Hex(Value, 4);
        GridMinute += GridStep;
        DayEndsAtMidnight = GridStep > 0 && GridMinute == MinutesPerDay; // the grid's last place is 24:00
        return true;
    }
    int time = 0;
    if (!TakeWord(time)) return false;
    const int seconds = 2 * time;  // the logger counts in steps of 2 seconds
    if (firstOfDay && seconds == 0) {
        WriteMidnightValue();
    } else {
        Items += TimedItem(Hex(Value, 4), seconds);
        DayEndsAtMidnight = seconds == SecondsPerDay;
        DayLastSeconds = seconds;
    }
    return true;
}

// A day's value at 00:00:00 is the store's 24:00 of the day before (a store's day runs from just
// after midnight to midnight), so it ends that day's values in the text, in that day's own block,
// even where the format changes at midnight; the new format's items go before it and the new
// interval begins with the day. When that day holds 24:00 already with a grid value of its own,
// that one is kept and the instant is stored once; a timed value of its own at 24:00:00 gives way
// to this one, as it does when a later read begins with this day and its 00:00:00 value replaces
// the stored one: which value is kept never depends on where the reads split. A grid filled as
// missing up to 24:00 gives its last place to the value. A day before that the text does not hold
// gets a day of its own, written as storage delta, so that a periodic sensor takes the value with
// the rest of that day missing and a stored day keeps its values.
void TDayDecoder::WriteMidnightValue()
{
    const TDateTime before = DayDate - 1;
    const bool follows = DayBefore && DayBefore->Date == before;
    if (follows && DayBefore->EndsAtMidnight && !DayBefore->TimedMidnight)
        return;
    // The day's opening items are written again after the value.
    Items.truncate(DayItemsAt);
    Text = TextBefore;
    if (follows && DayBefore->FilledToMidnight)
        Items.chop(MissingValue.size());
    if (follows && DayBefore->TimedMidnight)
        Items.chop(TimedItemLength);
    if (!follows) {
        Items += DayItem(before);
        Dates.Widen(before);
        DatesBefore.Widen(before);
    }
    TDayHeader valueFormat = Day;
    valueFormat.Interval = Text.Format.Interval;
    SwitchFormat(valueFormat, !follows);
    Items += TimedItem(Hex(Value, 4), SecondsPerDay);
    DayBefore = TTextDay{before, true, false, true};
    TextBefore = Text;
    DayItemsAt = Items.size();
    Items += DayItem(DayDate);
    SwitchFormat(Day);
    DayValuesAt = Items.size();
}

// A day left without a value (its only one went to the day before, or it has just begun) is taken
// out of the text: an empty day is never stored, and its raw file would wait for it for good.
void TDayDecoder::EndDay() {
    FillToEndOfDay();
    if (Items.size() == DayValuesAt) {
        Items.truncate(DayItemsAt);
        Text = TextBefore;
        Dates = DatesBefore;
        return;
    }
    const int timedStep = Times ? 60 * IntervalMinutes(SmallLoggerIntervalText(Source.StationType, Day.Interval)) : 0;
    DayBefore = TTextDay{DayDate, DayEndsAtMidnight, DayFilledToMidnight, Times && DayEndsAtMidnight, timedStep,
                         DayLastSeconds};
}

// The last day of the text, timed, is one the logger is still recording, or closed with its 24:00
// value still to come: it is filled as missing at every place the logger's interval gives after
// its last value, up to 24:00:00, so that it is stored now and later reads replace each place with
// the value the logger records there. The places follow the logger's own times, not the interval's
// grid: a logger started at 00:05, or timing 2 s after the quarter hour, would otherwise leave a
// missing value between every two of its values. Nothing is stored for a moment after the last
// value the logger sent. An aperiodic sensor stores a day as it is: it gets no place the logger
// did not send.
void TDayDecoder::FillLastTimedDay() {
    if (Source.AperiodicSensor || !DayBefore || DayBefore->EndsAtMidnight || DayBefore->TimedStep <= 0)
        return;
    const int step = DayBefore->TimedStep;
    for (int seconds = DayBefore->LastSeconds + step; seconds <= SecondsPerDay; seconds += step)
        Items += TimedItem(MissingValue, seconds);
}

TDecodedMemory TDayDecoder::Finish() {
    FillLastTimedDay();
    Items += QStringLiteral("K23        1\r");
    return {Items, Dates.From, Dates.To, Dates.Any};
}

TDecodedMemory TDayDecoder::Run() {
    TDayHeader first;
    if (!ReadHeader(first) || first.Interval > 19) return {};
    WriteHead(first);
    if (!StartDay(first)) return {};
    bool lastDay = first.Next == 0;
    for (;;) {
        int byte = 0;
        if (!Take(byte)) {
            // Memory ends at the write address, and a logger sends its newest day while it is
            // still recording it (its next-day address may be set already): reading ends inside
            // the last day.
            EndDay();
            return Finish();
        }
        if (byte != EndOfDay) {
            if (!ReadValue(byte)) return {};
            continue;
        }
        EndDay();
        if (lastDay) return AtEnd() ? Finish() : TDecodedMemory{};
        bool nextIsLast = false;
        if (MemoryMode()) {
            const int address = Addresses[Position - 1];
            if (address != Day.Next) return {};
            nextIsLast = address == Newest;
        }
        // A closed day announces the next one at its end byte, whether it has begun or not: in
        // memory the write address lies there, a block stream ended there with the logger's EOT
        // (today not yet begun, or the days asked for end in a gap of the memory).
        if (AtEnd())
            return Finish();
        TDayHeader next;
        if (!ReadHeader(next) || !StartDay(next)) return {};
        lastDay = nextIsLast || next.Next == 0;
    }
}

}  // namespace

TSmallLoggerSource MemorySource(const QByteArray& image, int stationType, const QString& firmwareVersion) {
    return {stationType, firmwareVersion, MakeIdentifierText(QString::fromLatin1(image.mid(2, 10)), 10),
            MakeIdentifierText(QString::fromLatin1(image.mid(12, 4)), 4)};
}

TDecodedMemory DecodeMemoryImage(const QByteArray& image, const TSmallLoggerSource& source) {
    TMemoryAddresses addresses;
    if (!ReadMemoryAddresses(image, source.StationType, addresses)) return {};
    const TSmallLoggerRing ring = SmallLoggerRingOf(source.StationType);
    auto following = [&](int address) { return address + 1 >= ring.Size ? ring.RingStart : address + 1; };

    // The ring between the oldest day and the write address, at most once round.
    std::vector<std::uint8_t> bytes;
    std::vector<int> order;
    for (int address = following(addresses.Oldest); address != addresses.Write; address = following(address)) {
        if (int(order.size()) >= ring.Size - ring.RingStart) return {};
        bytes.push_back(std::uint8_t(image[address + 2]));
        order.push_back(address);
    }
    if (order.empty()) return {};

    int type80Decimals = 2;
    const int flags = std::uint8_t(image[25 + 2]);
    if (FirmwareNumber(source.FirmwareVersion) > 140 && (flags & 0x01) && !(flags & 0x02)) type80Decimals = 3;
    return TDayDecoder(source, std::move(bytes), std::move(order), addresses.Newest, type80Decimals).Run();
}

TDecodedMemory DecodeBlockStream(const QByteArray& stream, const TSmallLoggerSource& source)
{
    if (stream.size() < 2) return {};
    std::vector<std::uint8_t> bytes(stream.begin() + 1, stream.end());
    return TDayDecoder(source, std::move(bytes), {}, -1, 2).Run();
}
