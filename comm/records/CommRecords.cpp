/*
 * Holds the constant name tables and the small conversions the communication records need. Lists
 * are built on first use and never change, and callers refer to their rows by index, so the order
 * of rows is part of their meaning. The number parsing of serial settings and times shares
 * NumberAt, which replaces unreadable parts by a fallback instead of failing.
 */
#include "comm/records/CommRecords.h"

#include "core/base/DateHelpers.h"
#include "core/base/TextHelpers.h"

#include <algorithm>
#include <array>

namespace {

const std::array<TMsTyp, StationTypeCount>& StationTypeTable()
{
    // The array size is StationTypeCount: a row too many does not compile, while a missing one
    // would leave an empty row with code 0 at the end.
    static const std::array<TMsTyp, StationTypeCount> table = {{
        {QStringLiteral("ZUV (Morven)"), 0},
        {QStringLiteral("ZUV Deltair"), 920},
        {QStringLiteral("Telvo/Morsil"), 900},
        {QStringLiteral("TelvoS"), 400},
        {QStringLiteral("Kerbis"), 1},
        {QStringLiteral("ZUV Tallimar"), 25},
        {QStringLiteral("ZUV Ombrix"), 85},
        {QStringLiteral("ZUV Cirrel"), 82},
        {QStringLiteral("ZUV Lyrant"), 20},
        {QStringLiteral("ZUV Lyrant Mini"), 26},
        {QStringLiteral("ZUV Brontal"), 80},
        {QStringLiteral("Tolvex"), 40},
        {QStringLiteral("Selvar"), 22},
        {QStringLiteral("KVR7000"), 2000},
        {QStringLiteral("ZUV Sorvik"), 21},
        {QStringLiteral("ZUV Quintarra"), 81},
        {QStringLiteral("Kopra / PC"), 1000},
        {QStringLiteral("PDA (Pocket PC)"), 1100},
        {QStringLiteral("- ??? -"), 9999},
    }};
    return table;
}

// A number of the text's characters from..from+count-1 (1-based), or fallback.
int NumberAt(const QString& text, int from, int count, int fallback)
{
    // A range beyond the end of the text gives an empty string and so the fallback. Trimming lets
    // padded numbers such as " 19200" be read.
    int value = 0;
    return TryStrToInt(text.mid(from - 1, count).trimmed(), value) ? value : fallback;
}

} // namespace

std::span<const TMsTyp> StationTypes()
{
    return StationTypeTable();
}

int StationTypeIndex(std::int32_t code)
{
    const auto& table = StationTypeTable();
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].Code == code)
            return int(i);
    return -1;
}

const QStringList& CommPathKindNames()
{
    static const QStringList names = {
        QStringLiteral("RS232C / V.24 / IrDA"),     QStringLiteral("Analog Modem (Hayes)"),
        QStringLiteral("ISDN Terminal"),            QStringLiteral("ISDN + Analog (Hybrid)"),
        QStringLiteral("Analog Modem V.23"),        QStringLiteral("V.24 - ZFTP"),
        QStringLiteral("V.24 - Kostrel Zentrale"),  QStringLiteral("IrDA - Zuv Bivex"),
        QStringLiteral("IrDA - Brisko Adapter"),    QStringLiteral("IrDA - Built-in"),
        QStringLiteral("ZUV Radio Modem"),          QStringLiteral("Multi-Point (RS485,...)"),
        QStringLiteral("Multi-Point (fixed)"),      QStringLiteral("ISDN CAPI 2.0"),
        QStringLiteral("PDA (ActiveSync)"),
    };
    return names;
}

const QStringList& ProtocolFamilyNames()
{
    static const QStringList names = {
        QStringLiteral("ZUV Protocol  (Pellacor, ...)"),
        QStringLiteral("ZUV Protocol 2 (selective)"),
        QStringLiteral("ZUV Protocol 2 (total)"),
        QStringLiteral("Zuv FileTransfer Protocol (Kopra,...)"),
        QStringLiteral("DVWK-Prot. (via Kostrel Zentrale)"),
        QStringLiteral("KVR7000"),
    };
    return names;
}

TSerialSettings ParseStationSerial(const QString& text)
{
    // " 192008N1" gives speed 19200 from the first six characters, then 8, N and 1. Parity is
    // taken as it stands; a text shorter than eight characters keeps the preset N.
    TSerialSettings s;
    s.Speed = NumberAt(text, 1, 6, 19200);
    s.DataBits = NumberAt(text, 7, 1, 8);
    if (text.size() >= 8)
        s.Parity = text.at(7);
    s.StopBits = NumberAt(text, 9, 1, 1);
    return s;
}

void SetStationSerial(TKomParameter& p, const QString& text)
{
    // The text is cut first and the cut text is parsed, so the four values agree with what is
    // stored.
    p.StationSerial = LeftChars(text, StationSerialLength);
    const TSerialSettings s = ParseStationSerial(p.StationSerial);
    p.StationSpeed = s.Speed;
    p.StationDataBits = s.DataBits;
    p.StationParity = s.Parity;
    p.StationStopBits = s.StopBits;
}

std::uint16_t CalcCrc16Bytes(std::span<const std::uint8_t> bytes, int start, int count)
{
    std::uint16_t crc = 0;
    if (start < 0 || count <= 0 || size_t(start) >= bytes.size())
        return crc;
    // Added as size_t, so a large count cannot overflow int before it is clamped.
    const size_t end = std::min(bytes.size(), size_t(start) + size_t(count));
    for (size_t i = size_t(start); i < end; ++i) {
        // Each byte enters at the top and is shifted out highest bit first. The single byte 0x01
        // gives 0x0100, reaches 0x8000 after seven shifts, and the eighth drops that bit and
        // leaves 0x1021.
        crc ^= std::uint16_t(bytes[i]) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? std::uint16_t((crc << 1) ^ 0x1021) : std::uint16_t(crc << 1);
    }
    return crc;
}

std::uint16_t CalcCrc16Text(const QByteArray& text, int length)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(text.constData());
    return CalcCrc16Bytes(std::span<const std::uint8_t>(data, size_t(text.size())), 0, length);
}

QString MinutesToHHMM(int minutes)
{
    // 75 gives "01:15" and 1799 gives "29:59".
    return QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

int HHMMToMinutes(const QString& text)
{
    // The separator is not looked at and the numbers are not limited to a day: "07:30" gives 450,
    // "99:99" gives 6039.
    return NumberAt(text, 1, 2, 29) * 60 + NumberAt(text, 4, 2, 59);
}
