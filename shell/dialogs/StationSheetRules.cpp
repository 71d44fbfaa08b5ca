/*
 * Supplies the station sheets' choice lists and converts between what they show and what is
 * stored, for serial settings, KVR7000 addresses and device defaults. Serial settings hold
 * positions in the lists, not the values themselves, so the order of those lists is part of the
 * stored meaning. Devices are the exception: they are identified by their code, and
 * DeviceIndexOfCode finds the position. The functions keep no changeable state and can be called
 * in any order.
 */
#include "shell/dialogs/StationSheetRules.h"

namespace {

constexpr int Kvr7000Countries_Count = 32;

}  // namespace

QStringList SerialBaudRates()
{
    return {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};
}

QStringList CommunicationTypes()
{
    return {"RS232C / V.24",  "Analog - Hayes", "ISDN Terminal",       "Analog - V.23",
            "Parallel-Modem", "IrDA",           "ZUV Radio Modem RQ5", "SAT Modem"};
}

QStringList ProtocolTypes()
{
    return {"ZUV Protocol  (Pellacor, ...)",        "ZUV Protocol 2 (selective)",
            "ZUV Protocol 2 (total)",               "Zuv FileTransfer Protocol (Kopra,...)",
            "DVWK-Prot. (via Kostrel Zentrale)",    "KVR7000"};
}

QStringList Kvr7000Countries()
{
    // The position is the country index that CheckKvrAddress tests, for example 15 for Germany.
    // The "---" entries keep the later positions in place, so they must not be removed.
    const QStringList countries = {"---",     "Vatican (City)", "Portugal", "Czechoslovakia", "Cyprus",
                                   "Switzerland", "---",        "Greece",   "Denmark",        "United Kingdom",
                                   "Italy",   "Finland",        "Belgium",  "Norway",         "Andorra",
                                   "Germany", "France",         "Netherlands", "Sweden",      "---",
                                   "Yugoslavia", "Poland",      "San Marino", "Spain",        "Iceland",
                                   "Austria", "Liechtenstein",  "Luxembourg", "Turkey",       "Malta",
                                   "Ireland", "Monaco"};
    Q_ASSERT(countries.size() == Kvr7000Countries_Count);
    return countries;
}

const std::vector<TDeviceEntry>& OfferedDevices()
{
    static const std::vector<TDeviceEntry> devices = {
        {"ZUV (Morven)", 0},    {"ZUV Deltair", 920},  {"Telvo/Morsil", 900},     {"TelvoS", 400},
        {"Kerbis", 1},          {"ZUV Tallimar", 25},  {"ZUV Ombrix", 85},        {"ZUV Cirrel", 82},
        {"ZUV Lyrant", 20},     {"ZUV Lyrant Mini", 26}, {"ZUV Brontal", 80},     {"Tolvex", 40},
        {"Selvar", 22},         {"KVR7000", 2000},     {"ZUV Sorvik", 21},        {"ZUV Quintarra", 81}};
    return devices;
}

int DeviceIndexOfCode(int code)
{
    const auto& devices = OfferedDevices();
    for (size_t i = 0; i < devices.size(); ++i)
        if (devices[i].Code == code)
            return int(i);
    return -1;
}

// The cell has 9 places: six for the baud rate, then data bits, parity and stop bits. " 192008N1"
// gives Baud 4, DataBits 1, Parity 0 and StopBits 0. Padding lets a short or empty cell be read at
// fixed places; unknown parts become -1, except parity, which becomes 0.
TSerialLine ParseSerialSettings(const QString& cell)
{
    const QString padded = cell.leftJustified(9, QLatin1Char(' '));
    TSerialLine line;
    line.Baud = int(SerialBaudRates().indexOf(padded.left(6).trimmed()));
    const QChar parity = padded.at(7).toUpper();
    line.Parity = parity == QLatin1Char('E') ? 1 : parity == QLatin1Char('O') ? 2 : 0;
    const int dataBits = padded.at(6).digitValue() - 7;
    line.DataBits = dataBits == 0 || dataBits == 1 ? dataBits : -1;
    const int stopBits = padded.at(8).digitValue() - 1;
    line.StopBits = stopBits == 0 || stopBits == 1 ? stopBits : -1;
    return line;
}

QString FormatSerialSettings(const TSerialLine& line)
{
    const QStringList rates = SerialBaudRates();
    QString cell = (line.Baud >= 0 && line.Baud < rates.size() ? rates[line.Baud] : QString()).rightJustified(6);
    if (line.DataBits >= 0)
        cell += line.DataBits == 0 ? QLatin1Char('7') : QLatin1Char('8');
    // The letters stand in the order of the parity index, 0 to 2; a higher index is written as
    // "O".
    if (line.Parity >= 0)
        cell += QStringLiteral("NEO").at(qMin(line.Parity, 2));
    if (line.StopBits >= 0)
        cell += line.StopBits == 0 ? QLatin1Char('1') : QLatin1Char('2');
    return cell;
}

// The three switches are independent, so a new device may need an entry in each. Code 2000 gets
// protocol 5, communication type 1 and 19200 baud, while code 920 is in none and keeps every
// default.
TDeviceDefaults DefaultsForDevice(int code)
{
    TDeviceDefaults d;
    switch (code) {
    case 1000: d.ProtocolType = 3; break;
    case 2000: d.ProtocolType = 5; break;
    case 81:
    case 82: d.ProtocolType = 1; break;
    case 80: d.ProtocolType = 2; break;
    case 900: d.ProtocolType = 4; break;
    default: d.ProtocolType = 0; break;
    }
    switch (code) {
    case 22: case 25: case 26: case 40: case 82: case 2000: d.CommType = 1; break;
    case 80: case 81: d.CommType = 5; break;
    case 400: d.CommType = 3; break;
    case 900: d.CommType = 4; break;
    default: d.CommType = 0; break;
    }
    const QStringList rates = SerialBaudRates();
    d.Line = {int(rates.indexOf("19200")), 1, 0, 0};
    switch (code) {
    case 0: case 1: case 20: case 21: case 400: case 9999: d.Line = {int(rates.indexOf("4800")), 0, 0, 1}; break;
    // Only the baud rate differs here; the other line settings stay as set above.
    case 26: d.Line.Baud = int(rates.indexOf("57600")); break;
    case 900: d.Line = {int(rates.indexOf("9600")), 0, 1, 0}; break;
    default: break;
    }
    return d;
}

namespace {

// "$1F" and "31" both give 31, while "1F" without the "$" gives none. CheckKvrAddress needs none
// to differ from a real 0, whereas Kvr7000AddressValue turns both into 0.
std::optional<int> ParsedKvr7000Address(const QString& text)
{
    const QString t = text.trimmed();
    bool ok = false;
    int value = 0;
    if (t.startsWith(QLatin1Char('$')))
        value = t.mid(1).toInt(&ok, 16);
    else
        value = t.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

}  // namespace

int Kvr7000AddressValue(const QString& text)
{
    return ParsedKvr7000Address(text).value_or(0);
}

// 31 becomes "31" or "$01F"; a hex value longer than three digits is not cut.
QString FormatKvr7000Address(int value, bool decimal)
{
    return decimal ? QString::number(value)
                   : QLatin1Char('$') + QString::number(value, 16).toUpper().rightJustified(3, QLatin1Char('0'));
}

// Unreadable text and negative values both end up as 0.
QString ClampKvr7000Address(const QString& text, bool decimal)
{
    return FormatKvr7000Address(qBound(0, Kvr7000AddressValue(text), Kvr7000AddressMax), decimal);
}

bool CheckKvrAddress(int countryIndex, const QString& commune, const QString& receiver)
{
    if (countryIndex < 0 || countryIndex >= Kvr7000Countries_Count)
        return false;
    for (const QString& text : {commune, receiver}) {
        const std::optional<int> value = ParsedKvr7000Address(text);
        if (!value || *value < 0 || *value > Kvr7000AddressMax)
            return false;
    }
    return true;
}

QStringList TimeZoneEntries()
{
    QStringList entries;
    // Half-hour steps from "-12:00" to "+12:00", 49 entries with "+00:00" at index 24. The sign is
    // taken from i because the hours alone would lose it: i = -1 gives 30 minutes and "-00:30".
    for (int i = -24; i <= 24; ++i) {
        const int minutes = qAbs(i) * 30;
        entries << QStringLiteral("%1%2:%3")
                       .arg(i < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                       .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                       .arg(minutes % 60, 2, 10, QLatin1Char('0'));
    }
    return entries;
}

bool GaugeSheetVisible(int usageType, int languageOffset)
{
    return usageType == 1 && languageOffset == 0;
}
