/*
 * Converts the parameter block of a small logger into values and back into the telegram that sets
 * them, and holds the unit conversion and input limits for editing those values. The firmware
 * version decides the block length, the fields present and their signs, so it travels inside the
 * values from decoding to building. Bytes in Kept are not interpreted; they return to the logger
 * as they were read. Scale factors appear once in the decoders and once in the writers, and both
 * sides must change together.
 */
#include "comm/smalllogger/SmallLoggerParameters.h"

#include "comm/smalllogger/SmallLoggerMemory.h"
#include "core/base/TextHelpers.h"

#include <algorithm>
#include <cmath>

// The order matters, as the first test also takes versions beginning with "X". By number, 100
// gives generation 1, 101 to 140 give 2 and 141 gives 3.
int BrontalGeneration(const QString& version) {
    if (BrontalVersionFlags(version)) return 1;
    return FirmwareNumber(version) <= 140 ? 2 : 3;
}

// The lengths count 3 bytes more than DecodeParameterBlock asks for: 61 for the Cirrel means a
// block of at least 58. 0x1234 and 0x1235 equal the 4660 and 4661 the telegram sums start from.
TParameterRead ParameterReadOf(int stationType, const QString& version) {
    switch (stationType) {
    case SmallLoggerQuintarra: return {47, 0x1235};
    case SmallLoggerCirrel: return {61, 0x1235};
    default: return BrontalVersionFlags(version) ? TParameterRead{33, 0x1234} : TParameterRead{36, 0x1235};
    }
}

// The top 16 raw values are error codes 0 to 15, for unsigned and signed readings alike: 65531
// gives 11, and so does -32757. The result -1 means a real measurement, as 0 is itself a code.
int MeasuredErrorCode(int raw) {
    if (raw > 65519) return raw - 65520;
    if (raw < -32752) return raw + 32768;
    return -1;
}

namespace {

// High byte first: 0x01 0x90 is 400. The casts keep a char above 0x7F from being extended as a
// negative number.
int Unsigned16(const QByteArray& b, int at) { return (std::uint8_t(b[at]) << 8) | std::uint8_t(b[at + 1]); }
// The 16 bits are read as two's complement, so 0xFF9C is -100.
int Signed16(const QByteArray& b, int at) { return std::int16_t(Unsigned16(b, at)); }
int Byte(const QByteArray& b, int at) { return std::uint8_t(b[at]); }

TLoggerUnit UnitOfFlags(int flags) {
    // The foot bit wins when both unit bits are set; with neither set the unit is the metre.
    if (flags & 0x20) return TLoggerUnit::Foot;
    if (flags & 0x10) return TLoggerUnit::Small;
    return TLoggerUnit::Metre;
}

// The reverse of UnitOfFlags plus the mode bit: water level in mm gives 0x11. Bits of the read
// flags byte other than these three are sent as 0.
int FlagsOf(const TParameterBlock& v) {
    int flags = v.WaterLevel ? 0x01 : 0;
    if (v.Unit == TLoggerUnit::Small) flags |= 0x10;
    if (v.Unit == TLoggerUnit::Foot) flags |= 0x20;
    return flags;
}

// The measured value in the unit's measure; an error code counts 0.
void TakeValue(TParameterBlock& v, int raw, double divisor) {
    // The code is taken from the raw number before scaling, since a divided value would no longer
    // fall into the code range.
    v.ErrorCode = MeasuredErrorCode(raw);
    v.Value = v.ErrorCode >= 0 ? 0 : raw / divisor;
}

// Six bytes: year within the century, month, day, hour, minute, second. A date that cannot be
// encoded gives 0 without its time; 06:00:00 adds 21600 / 86400 = 0.25 day.
TDateTime LoggerTimeAt(const QByteArray& b, int at, int century) {
    TDateTime date = 0;
    if (!TryEncodeDate(century + Byte(b, at), Byte(b, at + 1), Byte(b, at + 2), date)) return 0;
    return date + (Byte(b, at + 3) * 3600 + Byte(b, at + 4) * 60 + Byte(b, at + 5)) / 86400.0;
}

// The Quintarra and the Cirrel keep this group at the same offsets, 25 to 34, and WriteDtr sends
// it in the same order.
void DecodeDtr(const QByteArray& b, TParameterBlock& v) {
    for (int i = 0; i < 4; ++i) v.DtrMinutes[std::size_t(i)] = Unsigned16(b, 26 + 2 * i);
    v.SdiAddress = QChar(Byte(b, 25));
    v.DtrDuration = Byte(b, 34);
}

void DecodeBrontal(const QByteArray& b, int century, TParameterBlock& v) {
    v.Kept = {std::uint8_t(b[18]), std::uint8_t(b[19])};
    const int generation = BrontalGeneration(v.Version);
    // The generation 1 block is shorter and has its clock where later ones have the value, so it
    // must return before the flags are read; mode, unit and value keep their defaults.
    if (generation == 1) {
        v.SystemLength = Unsigned16(b, 16) / 100.0;
        v.LoggerTime = LoggerTimeAt(b, 22, century);
        v.BatteryTenths = Byte(b, 28);
        return;
    }
    const int flags = Byte(b, 20);
    v.WaterLevel = flags & 0x01;
    // Generation 2 counts as metres whatever its unit bits say.
    v.Unit = generation == 2 ? TLoggerUnit::Metre : UnitOfFlags(flags);
    const bool millimetres = v.Unit == TLoggerUnit::Small;
    // Only a length in mm in "Depth" mode is stored whole: raw 1234 is 1234 mm there and 12.34
    // otherwise.
    v.SystemLength = Unsigned16(b, 16) / (millimetres && !v.WaterLevel ? 1.0 : 100.0);
    TakeValue(v, Unsigned16(b, 21), millimetres ? 1.0 : 100.0);
    v.LoggerTime = LoggerTimeAt(b, 25, century);
    v.BatteryTenths = Byte(b, 31);
}

void DecodeQuintarra(const QByteArray& b, int century, TParameterBlock& v) {
    v.BaudIndex = Byte(b, 21);
    // The unit indexes the factor tables below, so a byte above 2 is limited to 2 rather than
    // reading past them.
    v.Unit = TLoggerUnit(std::clamp(Byte(b, 24), 0, 2));
    // Both tables follow the unit order metre, small, foot. Raw 1570 is a circumference of 157.0
    // mm, or 1.570 ft.
    static constexpr double circumference[] = {10, 10, 1000};
    static constexpr double deltaAndValue[] = {1000, 1, 100};
    const auto unit = std::size_t(v.Unit);
    v.SystemLength = Unsigned16(b, 16) / circumference[unit];
    v.Delta = Byte(b, 18) / deltaAndValue[unit];
    TakeValue(v, Signed16(b, 19), deltaAndValue[unit]);
    DecodeDtr(b, v);
    // A firmware text that is not a number counts as 0 and so as older than 112.
    v.QueryIndex = FirmwareNumber(v.Version) < 112 ? 0 : Byte(b, 35);
    v.LoggerTime = LoggerTimeAt(b, 36, century);
    v.BatteryTenths = Byte(b, 42);
}

void DecodeCirrel(const QByteArray& b, int century, TParameterBlock& v) {
    const bool old = CirrelVersionFlag(v.Version);
    const int number = FirmwareNumber(v.Version);
    v.Kept = {std::uint8_t(b[19]), std::uint8_t(b[20])};
    const int flags = Byte(b, 21);
    v.WaterLevel = flags & 0x01;
    v.Unit = UnitOfFlags(flags);
    const bool millimetres = v.Unit == TLoggerUnit::Small;
    // Old firmware stores length and value unsigned, newer firmware the value signed and the
    // length signed in "Depth" mode only. Raw 65000 as a value in metres is 650.00 when old and
    // -5.36 when new.
    const int length = !v.WaterLevel && !old ? Signed16(b, 16) : Unsigned16(b, 16);
    v.SystemLength = length / (millimetres && !v.WaterLevel ? 1.0 : 100.0);
    v.Delta = Byte(b, 18) / (millimetres ? 1.0 : 100.0);
    TakeValue(v, old ? Unsigned16(b, 22) : Signed16(b, 22), millimetres ? 1.0 : 100.0);
    v.BaudIndex = Byte(b, 24);
    DecodeDtr(b, v);
    v.Correction = Unsigned16(b, 35) / 10000.0;
    // A factor outside 0.5 to 2 is replaced by the neutral 1, so a block holding 0 does not bring
    // in a zero factor.
    if (v.Correction < 0.5 || v.Correction > 2) v.Correction = 1;
    // Below these firmware numbers the bytes are not taken as settings and the fields read 0.
    v.QueryIndex = number < 204 ? 0 : Byte(b, 37);
    v.PurgeInterval = number < 211 ? 0 : Byte(b, 38);
    v.PurgeDuration = number < 211 ? 0 : Byte(b, 39);
    v.LoggerTime = LoggerTimeAt(b, 50, century);
    // 999 is more than a byte can hold, so the marker 255 stays apart from every other battery
    // reading.
    v.BatteryTenths = Byte(b, 56) == 255 ? 999 : Byte(b, 56);
}

}  // namespace

bool DecodeParameterBlock(const QByteArray& block, int stationType, const QString& version, int century,
                          TParameterBlock& values) {
    // Checked before anything is written, so a short block leaves the caller's values untouched.
    // The limit also covers each index the decoders read: the Cirrel's last is 56 in 58 bytes, the
    // Quintarra's 42 in 44.
    if (block.size() < ParameterReadOf(stationType, version).Length - 3) return false;
    // The reset gives fields a model does not have their defaults instead of values from an
    // earlier read.
    values = TParameterBlock{};
    values.StationType = stationType;
    // Must be set before the model decoders run, as they take generation and firmware limits from
    // it.
    values.Version = version;
    values.Station = QString::fromLatin1(block.left(10));
    values.Sensor = QString::fromLatin1(block.mid(10, 4));
    values.StorageIndex = Byte(block, 14);
    values.Tenths = std::uint8_t(block[15]);
    switch (stationType) {
    case SmallLoggerQuintarra: DecodeQuintarra(block, century, values); break;
    case SmallLoggerCirrel: DecodeCirrel(block, century, values); break;
    default: DecodeBrontal(block, century, values); break;
    }
    return true;
}

QByteArray ClockBytes(TDateTime now) {
    int year = 0, month = 0, day = 0;
    DecodeDate(now, year, month, day);
    // Rounding comes before the split, as a day fraction may lie just below a whole second. The
    // time sent is one second ahead: 12:00:00 goes out as 12, 0, 1.
    const int seconds = int(std::nearbyint((now - std::floor(now)) * 86400)) + 1;
    QByteArray bytes;
    for (int part : {year % 100, month, day, seconds / 3600, seconds / 60 % 60, seconds % 60}) bytes += char(part);
    return bytes;
}

namespace {

// Scaled values go out rounded, halves to even, as their low bits.
class TTelegram {
public:
    void Byte(int value) { Bytes += char(value & 0xFF); }
    void Word(int value) {
        Byte(value >> 8);
        Byte(value);
    }
    void ScaledByte(double value) { Byte(int(std::nearbyint(value))); }
    // Rounding guards against products just below a whole number: 0.29 * 100 would be cut to 28. A
    // negative value goes out as two's complement, -5.36 m as -536 or 0xFDE8, which Signed16 reads
    // back.
    void ScaledWord(double value) { Word(int(std::nearbyint(value))); }
    // Pads with blanks and cuts longer text, so the field has exactly width bytes and the
    // following fields keep their places.
    void Text(const QString& text, int width) { Bytes += text.leftJustified(width, u' ', true).toLatin1(); }
    void Raw(const QByteArray& bytes) { Bytes += bytes; }
    // Call it once and last: the sum covers all bytes so far, including the leading "F1003", and
    // is complete before its own two bytes are added. Only the low 16 bits are sent.
    QByteArray Finish(int sumStart) {
        int sum = sumStart;
        for (char c : std::as_const(Bytes)) sum += std::uint8_t(c);
        Word(sum);
        Bytes += '\r';
        return Bytes;
    }

private:
    QByteArray Bytes;
};

void WriteDtr(TTelegram& t, const TParameterBlock& v) {
    t.Raw(QByteArray(1, v.SdiAddress.toLatin1()));
    for (int minutes : v.DtrMinutes) t.Word(minutes);
    t.Byte(v.DtrDuration);
}

int CommandFlags(const TTelegramCommands& c) {
    return (c.Erase ? 0x01 : 0) | (c.SetValue ? 0x02 : 0) | (c.Turn ? 0x08 : 0) | (c.English ? 0x80 : 0);
}

// Length and value factor of the Brontal and Cirrel: hundredths, or millimetres as they are
// (the length only in "Depth" mode).
double LengthFactor(const TParameterBlock& v) {
    return v.Unit == TLoggerUnit::Small && !v.WaterLevel ? 1 : 100;
}
double ValueFactor(const TParameterBlock& v) { return v.Unit == TLoggerUnit::Small ? 1 : 100; }

// The bytes the Brontal (generations 2 and 3) and the Cirrel share, in this order.
void WriteKeptModeAndValue(TTelegram& t, const TParameterBlock& v) {
    t.Byte(v.Kept[0]);
    t.Byte(v.Kept[1]);
    t.Byte(FlagsOf(v));
    // A block read with an error code holds the value 0, so 0 is what goes out unless a new value
    // was set.
    t.ScaledWord(v.Value * ValueFactor(v));
}

void WriteQuintarra(TTelegram& t, const TParameterBlock& v, int baud) {
    static constexpr double circumference[] = {10, 10, 1000};
    static constexpr double deltaAndValue[] = {1000, 1, 100};
    static constexpr int decimals[] = {3, 0, 2};
    const auto unit = std::size_t(v.Unit);
    t.ScaledWord(v.SystemLength * circumference[unit]);
    t.ScaledByte(v.Delta * deltaAndValue[unit]);
    t.ScaledWord(v.Value * deltaAndValue[unit]);
    t.Byte(baud);
    // The same decimals as the display uses for the value: 3 for m, 0 for cm, 2 for ft. The
    // decoder skips this byte and the next one.
    t.Byte(decimals[unit]);
    t.Byte(v.Unit == TLoggerUnit::Small ? 2 : 1);
    t.Byte(int(v.Unit));
    WriteDtr(t, v);
    t.Byte(v.QueryIndex);
}

void WriteCirrel(TTelegram& t, const TParameterBlock& v, int baud) {
    double length = v.SystemLength;
    const double longest = v.Unit == TLoggerUnit::Foot ? 655 : 250;
    // In "Water level" mode a length that is not positive or too large becomes the longest
    // allowed. In hundredths even 655 ft is 65500 and fits the 16-bit word.
    if (v.WaterLevel && (length <= 0 || length > longest)) length = longest;
    t.ScaledWord(length * LengthFactor(v));
    t.ScaledByte(v.Delta * ValueFactor(v));
    WriteKeptModeAndValue(t, v);
    t.Byte(baud);
    WriteDtr(t, v);
    t.ScaledWord(v.Correction * 10000);
    t.Byte(v.QueryIndex);
    // Firmware below 211 decodes to 0 here, which is raised to 1; the upper limit keeps the number
    // within its byte.
    t.Byte(std::clamp(v.PurgeInterval, 1, 255));
    t.Byte(std::clamp(v.PurgeDuration, 1, 255));
}

}  // namespace

// The order of the calls is the layout of the telegram: the common head, the model's fields,
// clock, flags, then the sum. Station to Tenths match block bytes 0 to 15.
QByteArray BuildParameterTelegram(const TParameterBlock& v, const TTelegramCommands& c) {
    TTelegram t;
    t.Raw("F1003");
    t.Text(v.Station, 10);
    t.Text(v.Sensor, 4);
    t.Byte(v.StorageIndex);
    t.Byte(v.Tenths);
    // Without a clock command six zero bytes hold the place, so the flags byte does not move.
    const QByteArray clock = c.SetClock ? ClockBytes(c.Clock) : QByteArray(6, '\0');
    // An index of 0 or more from the commands takes the place of the block's own; a negative one
    // leaves it. The Brontal branches send no baud index.
    const int baud = c.ReadBaudIndex >= 0 ? c.ReadBaudIndex : v.BaudIndex;
    int flags = CommandFlags(c);
    int sumStart = 4661;
    if (v.StationType == SmallLoggerQuintarra) {
        WriteQuintarra(t, v, baud);
    } else if (v.StationType == SmallLoggerCirrel) {
        WriteCirrel(t, v, baud);
    } else if (BrontalGeneration(v.Version) == 1) {
        t.ScaledWord(v.SystemLength * 100);
        t.Byte(v.Kept[0]);
        t.Byte(v.Kept[1]);
        flags &= 0x01;  // knows only the erase command
        sumStart = 4660;
    } else {
        t.ScaledWord(v.SystemLength * LengthFactor(v));
        WriteKeptModeAndValue(t, v);
        // The turn command is withheld from Brontal generations 2 and 3; erase, set value and
        // English pass.
        flags &= ~0x08;
    }
    t.Raw(clock);
    t.Byte(flags);
    return t.Finish(sumStart);
}

namespace {

// Metres in one shown unit of a quantity.
double MetresPerUnit(TLoggerUnit unit, double small) {
    switch (unit) {
    case TLoggerUnit::Metre: return 1;
    case TLoggerUnit::Small: return small;
    case TLoggerUnit::Foot: return 0.3048;
    }
    return 1;
}

// Goes through metres: 1 ft to mm is 1 * 0.3048 / 0.001 = 304.8. The caller's small is the size of
// the small unit for this one quantity.
double Convert(double x, TLoggerUnit from, TLoggerUnit to, double small) {
    return x * MetresPerUnit(from, small) / MetresPerUnit(to, small);
}

}  // namespace

TUnitValues ConvertUnit(int stationType, bool waterLevel, TLoggerUnit from, TLoggerUnit to, TUnitValues values) {
    if (stationType == SmallLoggerQuintarra) {
        // The circumference is shown in mm for m and cm, in ft for ft.
        auto circumferenceUnit = [](TLoggerUnit unit) { return unit == TLoggerUnit::Foot ? unit : TLoggerUnit::Small; };
        // Between m and cm both sides map to mm, so the circumference keeps its number while delta
        // and value change by 100.
        values.SystemLength =
            Convert(values.SystemLength, circumferenceUnit(from), circumferenceUnit(to), 0.001);
        values.Delta = Convert(values.Delta, from, to, 0.01);
        values.Value = Convert(values.Value, from, to, 0.01);
        return values;
    }
    // With 1 as the small unit, a change between m and mm leaves the length alone, and feet still
    // convert properly.
    const double smallLength = waterLevel ? 1 : 0.001;  // "Water level" mode keeps the length in m
    values.SystemLength = Convert(values.SystemLength, from, to, smallLength);
    values.Delta = Convert(values.Delta, from, to, 0.001);
    values.Value = Convert(values.Value, from, to, 0.001);
    return values;
}

namespace {

// One input limit. Low and High are float because CheckEditValue compares in float; Text is the
// range as shown to the user.
struct TRangeRow {
    int StationType;
    TParameterEdit Edit;
    int Unit;  // -1 any unit
    int Old;   // -1 either, 0 new, 1 old
    const char* Text;
    float Low, High;
    double Default;
    int MessageId;
};

constexpr int AnyUnit = -1;
constexpr int Either = -1;
// These must equal the numbers of TLoggerUnit, as EditRangeOf compares a row's unit with
// int(unit).
constexpr int M = 0, Small = 1, Ft = 2;

// First matching row wins.
constexpr TRangeRow Ranges[] = {
    {SmallLoggerBrontal, TParameterEdit::SystemLength, AnyUnit, 1, "0.01 - 250.00 m", 0.01f, 250, 0, 5183},
    {SmallLoggerBrontal, TParameterEdit::SystemLength, Ft, Either, "0.01 - 655 ft", 0.01f, 655, 0, 5184},
    {SmallLoggerBrontal, TParameterEdit::SystemLength, AnyUnit, Either, "0.01 - 250 m", 0.01f, 250, 0, 5184},
    {SmallLoggerBrontal, TParameterEdit::Value, M, Either, "0 - +199.99 m", 0, 199.99f, -1, 5185},
    {SmallLoggerBrontal, TParameterEdit::Value, Small, Either, "0 - +19999 mm", 0, 19999, -1, 5185},
    {SmallLoggerBrontal, TParameterEdit::Value, Ft, Either, "0 - +299.99 ft", 0, 299.99f, -1, 5185},
    {SmallLoggerQuintarra, TParameterEdit::Delta, M, Either, "0 - 0.255 m", 0, 0.255f, -1, 5186},
    {SmallLoggerQuintarra, TParameterEdit::Delta, Small, Either, "0 - 255 cm", 0, 255, -1, 5186},
    {SmallLoggerQuintarra, TParameterEdit::Delta, Ft, Either, "0 - 2.55 ft", 0, 2.55f, -1, 5186},
    {SmallLoggerQuintarra, TParameterEdit::Circumference, Ft, Either, "0.01 - 9.999 ft", 0.01f, 9.999f, 0, 5187},
    {SmallLoggerQuintarra, TParameterEdit::Circumference, AnyUnit, Either, "1.0 - 999.9 mm", 1, 999.9f, 0, 5187},
    {SmallLoggerQuintarra, TParameterEdit::Value, M, Either, "-19.999 - +19.999 m", -19.999f, 19.999f, -99999, 5185},
    {SmallLoggerQuintarra, TParameterEdit::Value, Small, Either, "-19999 - +19999 cm", -19999, 19999, -99999, 5185},
    {SmallLoggerQuintarra, TParameterEdit::Value, Ft, Either, "-299.99 - +299.99 ft", -299.99f, 299.99f, -99999, 5185},
    {SmallLoggerCirrel, TParameterEdit::Delta, M, Either, "0 - 2.55 m", 0, 2.55f, -1, 5186},
    {SmallLoggerCirrel, TParameterEdit::Delta, Small, Either, "0 - 255 mm", 0, 255, -1, 5186},
    {SmallLoggerCirrel, TParameterEdit::Delta, Ft, Either, "0 - 2.55 ft", 0, 2.55f, -1, 5186},
    {SmallLoggerCirrel, TParameterEdit::SystemLength, Ft, Either, "0.01 - 655 ft", 0.01f, 655, 0, 5184},
    {SmallLoggerCirrel, TParameterEdit::SystemLength, AnyUnit, Either, "0.01 - 250 m", 0.01f, 250, 0, 5184},
    {SmallLoggerCirrel, TParameterEdit::Value, M, 1, "0 - +299.99 m", 0, 299.99f, -1, 5185},
    {SmallLoggerCirrel, TParameterEdit::Value, Small, 1, "0 - +29999 mm", 0, 29999, -1, 5185},
    {SmallLoggerCirrel, TParameterEdit::Value, Ft, 1, "0 - +299.99 ft", 0, 299.99f, -1, 5185},
    {SmallLoggerCirrel, TParameterEdit::Value, M, 0, "-299.99 - +299.99 m", -299.99f, 299.99f, -1, 5185},
    {SmallLoggerCirrel, TParameterEdit::Value, Small, 0, "-29999 - +29999 mm", -29999, 29999, -1, 5185},
    {SmallLoggerCirrel, TParameterEdit::Value, Ft, 0, "-299.99 - +299.99 ft", -299.99f, 299.99f, -1, 5185},
};

}  // namespace

// Rows with a special case must stand before their general row: an old Brontal gets its length
// limit in metres before the foot row is tried. A combination without a row, such as the Brontal's
// delta, returns a default range.
TEditRange EditRangeOf(int stationType, TParameterEdit edit, TLoggerUnit unit, bool old) {
    for (const TRangeRow& row : Ranges) {
        if (row.StationType != stationType || row.Edit != edit) continue;
        if (row.Unit != AnyUnit && row.Unit != int(unit)) continue;
        if (row.Old != Either && row.Old != int(old)) continue;
        return {QString::fromLatin1(row.Text), row.Low, row.High, row.Default, row.MessageId};
    }
    return {};
}

bool CheckEditValue(const TEditRange& range, const QString& text, double& value) {
    // The value is written even when the check fails, so use it only after true. The row's default
    // goes through the same test: the 0 for a length is below 0.01 and is refused.
    value = StrToFloatTolerant(text, range.Default);
    // Without this step a limit could refuse its own text: 2.55 as a double is slightly above
    // 2.55f, but as a float both are equal.
    const float number = float(value);
    return number >= range.Low && number <= range.High;
}
