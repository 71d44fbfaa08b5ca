// The measurement side of the parameter set: value records into the ports, and the station
// XML, data lines and parameter report written from them.

#include "KvrParameterSet.h"

namespace {

// Address 0 in a layout part marks an entry that holds a stamp instead of a port's value.
constexpr int TimeStampAddress = 0;
constexpr int StationNameChars = 40;
const QString Masked = QStringLiteral("****");

// Sub-records the report shows, by port type.
constexpr int ShownSubRecords[KvrPortTypes] = {6, 14, 15, 15, 11, 14, 8, 8};
// Port types in the order of the station XML and the data lines, and of the report.
constexpr int OutputOrder[KvrPortTypes] = {0, 1, 2, 3, 4, 5, 6, 7};
// Logic outputs (type 4) come last in the report. ReportHeadings is still indexed by port type,
// not by the place in this order.
constexpr int ReportOrder[KvrPortTypes] = {0, 1, 2, 3, 5, 6, 7, 4};
const char* const ReportHeadings[KvrPortTypes] = {
    "-------- Entrees TOR -------",        "-------- Entrees ANA -------",  "-------- Entrees numeriques -------",
    "-------- Entrees comptage -------",   "-------- Sorties TOR -------",  "-------- Liaisons serie -------",
    "-------- Seuils -------",             "-------- Alarmes -------",
};

// The width is a minimum, so longer numbers are not cut: Hex(10, 3) gives "00A".
QString Hex(int value, int digits) { return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper(); }
QString Dec(int value, int digits) { return QStringLiteral("%1").arg(value, digits, 10, QLatin1Char('0')); }

// Trims blanks and control characters (the logger pads its texts with zero bytes) at both ends.
QString TrimPadding(const QString& text)
{
    // Both indexes close in on the text, so one made of padding only ends with first == last and
    // gives the empty text.
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] <= QLatin1Char(' '))
        ++first;
    while (last > first && text[last - 1] <= QLatin1Char(' '))
        --last;
    return text.mid(first, last - first);
}

// The report tells only whether a secret is set, never its characters or its length.
QString SecretText(const QString& secret) { return TrimPadding(secret).isEmpty() ? QStringLiteral("indisponible") : Masked; }

// A list of secrets: the first line with its own label, further lines with the continuation label.
void AppendSecretList(QStringList& report, const QString& first, const QString& further, const QStringList& secrets)
{
    for (qsizetype i = 0; i < secrets.size(); ++i)
        report.append((i == 0 ? first : further) + SecretText(secrets[i]));
}

// The value record of one collection-file entry, or an empty record for a time-stamp entry.
QByteArray EntryRecord(quint8 address, const QByteArray& stamp, const QByteArray& bytes)
{
    // ProcessMeasurements hands this first byte to ValueLength, so it must fit the entry: 0x60 for
    // 4 bytes, 0x20 for other sizes. The address has to follow directly, as AddToPort reads it
    // from byte 1.
    const char kind = bytes.size() == 4 ? char(0x60) : char(0x20);
    return QByteArray(1, kind) + char(address) + stamp + bytes;
}

// The 4 bytes of the first time-stamp entry of a layout part, read from its data.
QByteArray FirstStamp(const TLayoutPart& part, const QByteArray& data)
{
    // The size of the entry just passed is added before i moves on. With sizes 2, 4, 2 and
    // addresses 5, 0, 6 the stamp is found at offset 2. Without a stamp entry the result is empty.
    int offset = 0;
    for (qsizetype i = 0; i < part.Sizes.size(); offset += part.Sizes[i], ++i)
        if (quint8(part.Addresses[i]) == TimeStampAddress)
            return data.mid(offset, part.Sizes[i]);
    return {};
}

}  // namespace

// ---- TPort

void TPort::AddValue(const QByteArray& record)
{
    // The list is made with the first record, so a port that never got a value has none and
    // BuildOutputs can leave it out.
    if (!Values)
        Values = std::make_unique<TMSMValList>();
    Values->AddValue(record);
}

QStringList TPort::XmlHeader() const
{
    // The SENSOR element is left open here; XmlPart adds the rest and closes it.
    return {QStringLiteral("<SENSOR>"), QStringLiteral("<SENSORID>%1</SENSORID>").arg(PortAddressText(mark())),
            QStringLiteral("<SENSORNAME>%1</SENSORNAME>").arg(name())};
}

QStringList TPort::XmlPart() const
{
    QStringList xml = XmlHeader();
    const int type = PortType();
    if (type == TLogicIn::Type || type == TLogicOut::Type) {
        xml << QStringLiteral("<SENSORTYPE>STATUS</SENSORTYPE>") << QStringLiteral("<STATUS>")
            << QStringLiteral("<CHANNELS>1</CHANNELS>") << QStringLiteral("<CHANNELNAME1>%1</CHANNELNAME1>").arg(name())
            << QStringLiteral("<ON1>1</ON1>") << QStringLiteral("<OFF1>0</OFF1>") << QStringLiteral("</STATUS>");
    } else {
        xml << QStringLiteral("<INTERVAL>0</INTERVAL>");
        // Analog, digital and counter inputs keep their decimals in sub-records 5, 6 and 7.
        if (type >= TAnalogIn::Type && type <= TCounterIn::Type) {
            // Type 1 reads sub-record 5, type 2 sub-record 6 and type 3 sub-record 7.
            const int s = type + 4;
            const QByteArray& digits = SubRecord(s);
            // The second byte holds the decimals, so the size is tested before it is read. Zero
            // decimals write no element.
            if (HasSubRecord(s) && digits.size() >= 2 && digits[1] != 0)
                xml << QStringLiteral("<RIGHTDIGITS>%1</RIGHTDIGITS>").arg(quint8(digits[1]));
        }
    }
    xml << QStringLiteral("</SENSOR>");
    return xml;
}

QStringList TPort::Dump() const
{
    QStringList lines;
    const QByteArray& title = SubRecord(0);
    if (!title.isEmpty()) {
        // A title that begins with a zero byte is taken whole, as in CutAtNul.
        const qsizetype nul = title.indexOf('\0');
        lines.append(QStringLiteral(" -> %1 : %2").arg(Hex(mark(), 4), QString::fromLatin1(nul > 0 ? title.left(nul) : title)));
    }
    // The table's number is an exclusive limit, and sub-record 0 was already used as the title: a
    // type with 6 shows sub-records 1 to 5.
    for (int s = 1; s < ShownSubRecords[PortType()]; ++s)
        if (HasSubRecord(s) && !SubRecord(s).isEmpty())
            lines.append(QStringLiteral("%1 : %2").arg(s).arg(QString::fromLatin1(SubRecord(s).toHex().toUpper())));
    return lines;
}

// ---- TStation

QStringList TStation::StationXml(const QStringList& header)
{
    // The empty list also tells BuildOutputs that no XML is wanted. Exactly two header entries
    // give a station with a name, more than two a station without one.
    if (header.size() < 2)
        return {};
    QStringList xml{QStringLiteral("<STATION>"), QStringLiteral("<STATIONID>%1</STATIONID>").arg(header[0])};
    if (header.size() == 2)
        xml.append(QStringLiteral("<STATIONNAME>%1</STATIONNAME>").arg(header[1].left(StationNameChars)));
    return xml;
}

QString TStation::HexAddressText(const TKvrAddress& address)
{
    // Unlike AddressText this keeps the whole country code and separates with blanks. Country 33,
    // commune 10, receiver 4095 gives "21 00A FFF" here and "33 0010 4095" in the decimal form.
    return QStringLiteral("%1 %2 %3").arg(Hex(address.Country, 2), Hex(address.Commune, 3), Hex(address.Receiver, 3));
}

QString TStation::DecimalAddressText(const TKvrAddress& address)
{
    return QStringLiteral("%1 %2 %3").arg(Dec(address.Country, 2), Dec(address.Commune, 4), Dec(address.Receiver, 4));
}

// ---- TKVR7000P

void TKVR7000P::AddToPort(const QByteArray& record)
{
    // The record must hold at least 2 bytes, which ProcessMeasurements has checked.
    const quint8 address = quint8(record[1]);
    TPort* port = PortAt(address);
    if (!port) {
        port = AddPort(address);
        SortPorts();
    }
    // A record for an alarm still creates its port, but the value is not stored.
    if (port->PortType() != TAlarm::Type)
        port->AddValue(record);
}

void TKVR7000P::ProcessMeasurements(const QByteArray& payload)
{
    // Two bytes are the least that tell a record's length: the first for a value, both for an
    // event.
    for (qsizetype pos = 0; payload.size() - pos >= 2;) {
        const int length = ValueLength(quint8(payload[pos]));
        // Records follow one another without a separator, so the length of an event is needed too,
        // just to step over it. A ValueLength of 0 or less marks an event.
        const qsizetype recordSize = KvrValueRecordHeader + (length > 0 ? length : EventLength(payload.mid(pos, 2)));
        // A record cut short at the end of the payload is dropped, and the records before it stay
        // stored.
        if (recordSize > payload.size() - pos)
            break;
        if (length > 0)
            AddToPort(payload.mid(pos, recordSize));
        pos += recordSize;
    }
}

void TKVR7000P::ProcessCollectionFile(const QByteArray& bytes)
{
    // The layout in StationData decides how the bytes are split, so it has to be filled before a
    // collection file is processed.
    const TCurrentValPar& layout = StationData.Layout;
    const QByteArray part1 = bytes.left(layout.Part(0).Size);
    const QByteArray part2 = bytes.mid(layout.Part(0).Size, layout.Part(1).Size);
    // Walks the entries of a layout part once from offset, each value entry with the stamp of
    // the latest time-stamp entry.
    const auto walk = [this](const TLayoutPart& part, const QByteArray& data, int& offset, QByteArray& stamp) {
        // offset and stamp are references, so they keep their values from one walk to the next.
        for (qsizetype i = 0; i < part.Sizes.size(); offset += part.Sizes[i], ++i) {
            const QByteArray entry = data.mid(offset, part.Sizes[i]);
            const quint8 address = quint8(part.Addresses[i]);
            if (address == TimeStampAddress)
                stamp = entry;
            else
                ProcessMeasurements(EntryRecord(address, stamp, entry));
        }
    };
    // Looking ahead for the first stamp gives a time to value entries that stand before it in the
    // part.
    QByteArray stamp = FirstStamp(layout.Part(0), part1);
    int offset = 0;
    walk(layout.Part(0), part1, offset, stamp);
    stamp = FirstStamp(layout.Part(1), part2);
    offset = 0;
    // offset is not reset between groups: with entries of 4, 2 and 2 bytes the third group starts
    // at byte 16. The latest stamp carries over as well, until a group brings its own.
    for (int group = 0; group < layout.RepeatCount(); ++group)
        walk(layout.Part(1), part2, offset, stamp);
}

QStringList TKVR7000P::BuildOutputs(QStringList& header) const
{
    // header is both input and output: it comes in with the station's identifier and name and
    // leaves with the XML. The identifier is therefore copied before the list is replaced at the
    // end.
    QStringList xml = TStation::StationXml(header);
    const QString station = header.value(0);
    QStringList lines;
    for (int type : OutputOrder)
        for (const TPort* port : Typed[size_t(type)]) {
            if (!port->ValueList())
                continue;
            // The data lines are built even when there is no XML.
            lines += port->ValueList()->ToLines(station);
            if (!xml.isEmpty())
                xml += port->XmlPart();
        }
    // The closing tag is added only when StationXml opened the station.
    if (!xml.isEmpty())
        xml.append(QStringLiteral("</STATION>"));
    header = xml;
    return lines;
}

QStringList TKVR7000P::Report() const
{
    QStringList report;
    for (int type : ReportOrder) {
        // A type without ports gets no heading.
        if (Typed[size_t(type)].isEmpty())
            continue;
        report.append(QString::fromLatin1(ReportHeadings[type]));
        for (const TPort* port : Typed[size_t(type)])
            report += port->Dump();
    }
    const TStation& s = StationData;
    report << QStringLiteral("-------- générale -------") << QStringLiteral("nom de la station   : ") + TrimPadding(s.Name)
           << QStringLiteral("Code hydrologique   : ") + TrimPadding(s.HydroCode)
           << QStringLiteral("Horodatage          : ") + KvrClockText(s.Stamp, true) + u' ' + KvrDateText(s.Stamp)
           << QStringLiteral("Adresse KVR7000 Hex : ") + TStation::HexAddressText(s.Address)
           << QStringLiteral("Adresse KVR7000 Dec : ") + TStation::DecimalAddressText(s.Address);
    report << QStringLiteral("-------- intervalle -------")
           << QStringLiteral("normale             : %1 sec").arg(s.NormalInterval)
           << QStringLiteral("fichier collecte    : %1 min").arg(s.CollectionInterval)
           << QStringLiteral("fichier glissant    : %1 min").arg(s.SlidingInterval)
           << QStringLiteral("mémoire de masse    : %1 min").arg(s.MassMemoryInterval);
    // The 20 blanks match the label before its colon, so continuation lines align. The terminal
    // lists below use 22, which covers the colon and its blank too.
    const QString further(20, u' ');
    report << QStringLiteral("-------- Minitel -------") << QStringLiteral("mot de passe 1      : ") + SecretText(s.MinitelPasswords[0])
           << QStringLiteral("mot de passe 2      : ") + SecretText(s.MinitelPasswords[1]);
    AppendSecretList(report, QStringLiteral("mot de passe 3      : "), further + QStringLiteral(": "), s.PasswordLists[0]);
    AppendSecretList(report, QStringLiteral("mot de passe 4      : "), further + QStringLiteral(": "), s.PasswordLists[1]);
    report.append(QStringLiteral("-------- code d' accès -------"));
    // No code is read here; the four lines are fixed text.
    for (int i = 0; i < 4; ++i)
        report.append(QStringLiteral("interne %1           : ").arg(i + 1) + Masked);
    const QString local2 = QStringLiteral("terminal local 2    : ");
    AppendSecretList(report, local2, local2, s.TerminalCodes[0]);
    AppendSecretList(report, QStringLiteral("terminal local 3    : "), QString(22, u' '), s.TerminalCodes[1]);
    AppendSecretList(report, QStringLiteral("terminal local 4    : "), QString(22, u' '), s.TerminalCodes[2]);
    for (int i = 0; i < 4; ++i)
        report.append(QStringLiteral("Minitel %1           : ").arg(i + 1) + Masked);
    report.append(QStringLiteral("-------- KVR7000 adresse -------"));
    const QString levels[3] = {QStringLiteral("Level 2 : "), QStringLiteral("Level 3 : "), QStringLiteral("Level 2 : ")};
    // Eight blanks are as wide as "Level 2 ", which keeps the colons in one column.
    const QString next(8, u' ');
    for (int list = 0; list < 3; ++list)
        for (qsizetype i = 0; i < s.AddressLists[size_t(list)].size(); ++i) {
            const TKvrAddress& address = s.AddressLists[size_t(list)][i];
            // Each address takes two lines, hexadecimal then decimal, and only the first line of a
            // list carries the level label.
            report << (i == 0 ? levels[list] : next + QStringLiteral(": ")) + TStation::HexAddressText(address) + QStringLiteral(" Hex")
                   << next + QStringLiteral(": ") + TStation::DecimalAddressText(address) + QStringLiteral(" Dec");
        }
    return report;
}
