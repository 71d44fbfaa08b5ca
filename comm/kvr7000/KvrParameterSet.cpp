/*
 * Walks the tagged records of a logger's parameter data and turns them into station settings, a
 * collection-file layout and one port object per address. LoadFromBytes and LoadFromFile drop the
 * old ports, keep the raw bytes and run Decode, which measures a record with RecordLength and
 * passes its data to TPort::StoreSubRecord or TStation::DecodeRecord. Layout records go on from
 * there to TCurrentValPar. AllPorts owns the ports, Known holds their addresses in the same order,
 * and Typed points into AllPorts, so the three must change together. A port reaches the typed
 * lists only through SortPorts, which Decode calls last.
 */
#include "KvrParameterSet.h"

#include "KvrFunctions.h"
#include "core/base/FileWrites.h"
#include "core/db/DatabaseUtils.h"

#include <QFile>
#include <stdexcept>

namespace {

// Marks a length that the tables cannot give. It is negative so that it differs from 0 (unknown
// tag) and so that the size check in DecodeRecord lets variable records of any size pass.
constexpr int Var = -1;
constexpr int PasswordChars = 4;
constexpr int AddressBytes = 5;

// Length counts the data bytes only, without the KvrRecordHeader bytes before them.
struct TStationTag {
    quint16 Tag;
    int Length;
};

// Every station tag the logger sends, also those whose content is not used.
constexpr TStationTag StationTags[] = {
    {0x8011, 1}, {0x8021, 1}, {0x8031, 1}, {0x8041, 1}, {0x8051, 1}, {0x8061, 1}, {0x8071, 1},
    {0x8081, 1}, {0x8091, 1}, {0x80A1, 1}, {0x80A6, 1}, {0x80B1, 1}, {0x80B5, 1}, {0x80C1, 1},
    {0x80C6, 1}, {0x80D1, 1}, {0x8012, 40}, {0x8022, 10}, {0x8032, 5}, {0x8042, 4}, {0x8052, 2},
    {0x8062, Var}, {0x8063, Var}, {0x8064, Var}, {0x8072, 2}, {0x8082, 2}, {0x8092, 2},
    {0x80A2, 2}, {0x80A3, 2}, {0x80A4, 2}, {0x80A5, 2}, {0x80B2, Var}, {0x80B3, Var},
    {0x80B4, Var}, {0x80C2, 5}, {0x80C3, 5}, {0x80C4, Var}, {0x80C5, Var}, {0x80D2, Var},
    {0x80D3, Var}, {0x80D4, Var},
};

// Data length of port sub-record s by port type.
constexpr int PortLengths[KvrPortTypes][KvrSubRecords] = {
    {40, 2, 1, 2, 2, 6, Var, Var, Var, Var, Var, Var, Var, Var, Var, Var},
    {40, 2, 1, 2, 2, 2, 1, 1, 2, 4, 4, 4, 4, 1, Var, Var},
    {40, 2, 1, 2, 2, 2, 2, 1, 2, 1, 2, 4, 4, 4, 4, 1},
    {40, 2, 1, 1, 1, 4, 4, 2, 4, 2, 4, 4, 4, 4, 4, 1},
    {40, 2, 1, Var, 3, 3, 3, 3, 3, 3, 3, Var, Var, Var, Var, Var},
    {40, 2, 1, 1, 1, 1, 2, Var, Var, Var, 4, 4, 4, 4, Var, 1},
    {Var, 2, 1, 1, 4, 4, 6, 2, Var, Var, Var, Var, Var, Var, Var, Var},
    {Var, 2, 1, 23, 23, 23, 23, 2, Var, Var, Var, Var, Var, Var, Var, Var},
};

// The high half of a port tag's first byte is 9, the low half is the sub-record number: 0x93
// announces sub-record 3. The second byte is the port address.
bool IsPortTagByte(quint8 first) { return (first & 0xF0) == 0x90; }

// Station tag length; 0 for a tag that is not a station tag.
int StationTagLength(quint16 tag)
{
    for (const TStationTag& known : StationTags)
        if (known.Tag == tag)
            return known.Length;
    return 0;
}

QString Latin1(const QByteArray& data, int offset, int count)
{
    return QString::fromLatin1(data.mid(offset, count));
}

// Count (1 byte) then count texts of 4 characters, from offset; stops at the end of the data.
QStringList CountedTexts(const QByteArray& data, int offset)
{
    QStringList texts;
    if (data.size() <= offset)
        return texts;
    const int count = quint8(data[offset]);
    // Both the count and the data limit the loop. With a count of 3 and 10 bytes from offset 0,
    // texts are read at 1 and 5; a third at 9 would need 13 bytes and is left out.
    for (int i = 0, pos = offset + 1; i < count && pos + PasswordChars <= data.size(); ++i, pos += PasswordChars)
        texts.append(Latin1(data, pos, PasswordChars));
    return texts;
}

// Count (1 byte) then count addresses of 5 bytes, kept in reverse order.
QList<TKvrAddress> AddressList(const QByteArray& data)
{
    QList<TKvrAddress> addresses;
    if (data.isEmpty())
        return addresses;
    const int count = quint8(data[0]);
    // An address is one byte followed by two 2-byte numbers. Prepending gives the reverse order.
    for (int i = 0, pos = 1; i < count && pos + AddressBytes <= data.size(); ++i, pos += AddressBytes)
        addresses.prepend({int(quint8(data[pos])), int(KvrNumber(data, pos + 1, 2)), int(KvrNumber(data, pos + 3, 2))});
    return addresses;
}

// Bytes an entry takes in the collection file: 4 for the stamp (address 0), 2 or 4 for a value
// of an analog, digital, counter or serial port, 0 otherwise.
int EntryBytes(quint8 address, quint8 flags)
{
    if (address == 0)
        return 4;
    // The upper three bits are the port type, so address 0x21 is type 1 and 0xA3 is type 5.
    const int type = address >> 5;
    if (type != 1 && type != 2 && type != 3 && type != 5)
        return 0;
    // Bit 0x02 is tested first: an entry with both 0x02 and 0x01 set takes 2 bytes, not 4.
    if (flags & 0x02)
        return 2;
    return (flags & 0x01) ? 4 : 0;
}

// Accepts the same four types as EntryBytes, but without regard to the flags; a change to one list
// of types belongs in the other too.
bool IsValuePort(quint8 address)
{
    const int type = address >> 5;
    return type == 1 || type == 2 || type == 3 || type == 5;
}

}  // namespace

// ---- TPort

TPort::TPort(quint8 address)
    : Address(address)
{
    // The placeholder name stands in sub-record 0, which PresenceMask marks as present from the
    // start. A received sub-record 0 replaces it.
    SubRecordData[0] = "canal inconnu";
}

// s must lie in 0 to 15, as the array access is not checked; Decode ensures this by masking with
// 0x0F. A sub-record that comes again replaces the earlier one.
void TPort::StoreSubRecord(int s, const QByteArray& data)
{
    SubRecordData[size_t(s)] = data;
    PresenceMask |= quint16(1u << s);
}

QString TPort::name() const { return CutAtNul(QString::fromLatin1(SubRecordData[0])); }

bool TPort::Bit(int s, int n) const
{
    const QByteArray& data = SubRecordData[size_t(s)];
    if (!HasSubRecord(s) || n / 8 >= data.size())
        return false;
    // Bit 0 is the top bit of the first byte: n = 6 tests 0x02 of byte 0, and n = 8 tests 0x80 of
    // byte 1.
    return quint8(data[n / 8]) & (0x80 >> (n % 8));
}

bool TPort::FirstByteHas(int s, int mask) const
{
    const QByteArray& data = SubRecordData[size_t(s)];
    return HasSubRecord(s) && !data.isEmpty() && (quint8(data[0]) & mask);
}

// ---- TCurrentValPar

void TCurrentValPar::DecodeEntries(TLayoutPart& part, const QByteArray& entries, int entrySize, bool skipFlagged)
{
    // The part starts afresh, while Seen is shared by all three parts; that is why an address is
    // looked up there before it is added.
    part = TLayoutPart();
    part.Entries = entries;
    // EntryCount also counts entries that are skipped or take no bytes, so it can exceed the
    // length of Sizes. Sizes and Addresses always grow together and share one index.
    part.EntryCount = int(entries.size() / entrySize);
    for (int i = 0; i < part.EntryCount; ++i) {
        const quint8 address = quint8(entries[i * entrySize]);
        const quint8 flags = quint8(entries[i * entrySize + 1]);
        if (skipFlagged && (flags & 0x04))
            continue;
        const int bytes = EntryBytes(address, flags);
        if (bytes > 0) {
            part.Sizes.append(bytes);
            part.Addresses.append(char(address));
            part.Size += bytes;
        }
        // An entry whose flags give it no bytes still names its port here; one skipped by its 0x04
        // flag does not.
        if (IsValuePort(address) && !Seen.contains(char(address)))
            Seen.append(char(address));
    }
}

namespace {

// The whole entries announced by a 2-byte count at offset that the data really holds.
QByteArray CountedEntries(const QByteArray& data, int offset, int entrySize)
{
    if (data.size() < offset + 2)
        return {};
    const int count = int(KvrNumber(data, offset, 2));
    // Only whole entries count: 7 bytes from offset 0 with 2-byte entries leave (7 - 2) / 2 = 2
    // entries, even when the count announces 3.
    const int available = int((data.size() - offset - 2) / entrySize);
    return data.mid(offset + 2, qMin(count, available) * entrySize);
}

}  // namespace

void TCurrentValPar::DecodeLayout1(const QByteArray& data) { DecodeEntries(Parts[0], CountedEntries(data, 0, 2), 2, false); }

void TCurrentValPar::DecodeLayout2(const QByteArray& data)
{
    // The repeat count stands before the entry count, which is why the entries are read from
    // offset 2.
    Repeat = data.size() >= 2 ? quint16(KvrNumber(data, 0, 2)) : 0;
    DecodeEntries(Parts[1], CountedEntries(data, 2, 2), 2, true);
    // Size covers all repetitions, whereas Sizes describes a single one: entries of 4 and 2 bytes
    // repeated 10 times give a Size of 60.
    Parts[1].Size *= Repeat;
}

void TCurrentValPar::DecodeLayout3(const QByteArray& data)
{
    const QByteArray entries = CountedEntries(data, 0, 4);
    DecodeEntries(Parts[2], entries, 4, false);
    Extra.clear();
    // The fourth byte of each 4-byte entry is collected, so Extra has one byte per entry, also for
    // entries that take no bytes in the file.
    for (int pos = 3; pos < entries.size(); pos += 4)
        Extra.append(entries[pos]);
}

// ---- TStation

void TStation::DecodeRecord(quint16 tag, const QByteArray& data)
{
    // After this check the cases with a fixed length may read all their bytes. Variable records
    // pass at any size, even empty, so their decoders have to check for themselves.
    if (data.size() < StationTagLength(tag))
        return;
    switch (tag) {
    case 0x8012: Name = Latin1(data, 0, 40); break;
    case 0x8022: HydroCode = Latin1(data, 0, 10); break;
    case 0x8032: Address = {int(quint8(data[0])), int(KvrNumber(data, 1, 2)), int(KvrNumber(data, 3, 2))}; break;
    case 0x8042: Stamp = StampToDateTime(data); break;
    case 0x8052: NormalInterval = int(KvrNumber(data, 0, 2)); break;
    case 0x8062: Layout.DecodeLayout1(data); break;
    case 0x8063: Layout.DecodeLayout2(data); break;
    case 0x8064: Layout.DecodeLayout3(data); break;
    case 0x8072: CollectionInterval = int(KvrNumber(data, 0, 2)); break;
    case 0x8082: SlidingInterval = int(KvrNumber(data, 0, 2)); break;
    case 0x8092: MassMemoryInterval = int(KvrNumber(data, 0, 2)); break;
    case 0x80A2: case 0x80A3: case 0x80A4: case 0x80A5:
        // The access codes come least significant byte first.
        AccessCodes[size_t(tag - 0x80A2)] = quint16(quint8(data[0]) | (quint8(data[1]) << 8));
        break;
    case 0x80B2: case 0x80B3: case 0x80B4: TerminalCodes[size_t(tag - 0x80B2)] = CountedTexts(data, 0); break;
    case 0x80C2: case 0x80C3:
        // Four password characters are followed by the code in the fifth byte.
        MinitelPasswords[size_t(tag - 0x80C2)] = Latin1(data, 0, PasswordChars);
        MinitelCodes[size_t(tag - 0x80C2)] = quint8(data[4]);
        break;
    case 0x80C4: case 0x80C5:
        // The code sits between the count and the texts. It is cut out so that CountedTexts finds
        // its usual form, and it is stored at index 2 or 3, behind the codes of 0x80C2 and 0x80C3.
        if (data.size() >= 2) {
            MinitelCodes[size_t(tag - 0x80C4 + 2)] = quint8(data[1]);
            PasswordLists[size_t(tag - 0x80C4)] = CountedTexts(data.left(1) + data.mid(2), 0);
        }
        break;
    case 0x80D2: case 0x80D3: case 0x80D4: AddressLists[size_t(tag - 0x80D2)] = AddressList(data); break;
    default: break;
    }
}

// ---- TKVR7000P

TKVR7000P::TKVR7000P(const QString& programFolder)
    : Folder(programFolder)
{
}

void TKVR7000P::Clear()
{
    // The typed lists hold bare pointers, so they are emptied before AllPorts destroys the ports.
    // Pointers handed out by PortAt or AddPort end here as well.
    for (QList<TPort*>& list : Typed)
        list.clear();
    AllPorts.clear();
    Known.clear();
    Raw.clear();
    SortedCount = 0;
}

void TKVR7000P::LoadFromBytes(const QByteArray& bytes)
{
    Clear();
    Raw = bytes;
    Decode();
}

bool TKVR7000P::LoadFromFile(const QString& path)
{
    // Clearing before the read means that no ports of an earlier file remain when the new one is
    // empty or cannot be read.
    Clear();
    Raw = LoadFileToString(path);
    if (Raw.isEmpty())
        return false;
    Decode();
    return true;
}

// Writes the bytes as they were loaded, including anything behind the point where decoding
// stopped.
void TKVR7000P::SaveRaw(const QString& path) const
{
    if (const QString error = ReplaceFileSaying(path, Raw, TFileAccess::OwnerOnly); !error.isEmpty())
        throw std::runtime_error(error.toStdString());
}

TPort* TKVR7000P::PortAt(quint8 address) const
{
    // The position in Known is also the position in AllPorts.
    const qsizetype index = Known.indexOf(char(address));
    return index < 0 ? nullptr : AllPorts[size_t(index)].get();
}

// The returned pointer stays valid when more ports are added, since the vector moves only the
// owning pointers. A new port is missing from PortsOf until SortPorts runs.
TPort* TKVR7000P::AddPort(quint8 address)
{
    if (TPort* known = PortAt(address))
        return known;
    std::unique_ptr<TPort> port;
    switch (address >> 5) {
    case TLogicIn::Type: port = std::make_unique<TLogicIn>(address); break;
    case TAnalogIn::Type: port = std::make_unique<TAnalogIn>(address); break;
    case TDigitalIn::Type: port = std::make_unique<TDigitalIn>(address); break;
    case TCounterIn::Type: port = std::make_unique<TCounterIn>(address); break;
    case TLogicOut::Type: port = std::make_unique<TLogicOut>(address); break;
    case TSerialConnect::Type: port = std::make_unique<TSerialConnect>(address); break;
    case TThreshold::Type: port = std::make_unique<TThreshold>(address); break;
    default: port = std::make_unique<TAlarm>(address); break;
    }
    AllPorts.push_back(std::move(port));
    Known.append(char(address));
    return AllPorts.back().get();
}

void TKVR7000P::SortPorts()
{
    // SortedCount remembers where the last call ended, so a port enters its typed list once. This
    // relies on AllPorts growing only at its end.
    for (; SortedCount < int(AllPorts.size()); ++SortedCount) {
        TPort* port = AllPorts[size_t(SortedCount)].get();
        Typed[size_t(port->PortType())].append(port);
    }
}

bool TKVR7000P::IsKnownTag(int pos) const
{
    const quint8 first = quint8(Raw[pos]);
    return IsPortTagByte(first) || StationTagLength(quint16(KvrNumber(Raw, pos, 2))) != 0;
}

int TKVR7000P::VariableLength(int dataStart) const
{
    // A variable record carries no length of its own; it ends just before the first byte pair that
    // forms a known tag. The limit leaves room for both tag bytes.
    for (int pos = dataStart; pos + 1 < Raw.size(); ++pos)
        if (IsKnownTag(pos))
            return pos - dataStart;
    // No tag follows: the record runs to the end of the data.
    return int(qMax<qsizetype>(0, Raw.size() - dataStart));
}

// Two bytes must be readable at pos, which the loop in Decode guarantees. For the tag 0x95 0x21
// the port type is 1 and the sub-record 5, which gives 2 data bytes.
int TKVR7000P::RecordLength(int pos) const
{
    const quint8 first = quint8(Raw[pos]);
    const quint8 second = quint8(Raw[pos + 1]);
    int length = first == 0x80 ? StationTagLength(quint16(first << 8 | second)) : 0;
    if (IsPortTagByte(first))
        length = PortLengths[second >> 5][first & 0x0F];
    return length == Var ? VariableLength(pos + KvrRecordHeader) : length;
}

void TKVR7000P::Decode()
{
    int pos = 0;
    while (Raw.size() - pos >= 3) {
        const int length = RecordLength(pos);
        const int dataStart = pos + KvrRecordHeader;
        // Without a usable length the start of the next record is unknown, so the walk ends here;
        // the records already stored are kept.
        if (length == 0 || dataStart + length > Raw.size())
            break;
        const QByteArray data = Raw.mid(dataStart, length);
        const quint8 first = quint8(Raw[pos]);
        const quint8 second = quint8(Raw[pos + 1]);
        if (IsPortTagByte(first))
            AddPort(second)->StoreSubRecord(first & 0x0F, data);
        else
            StationData.DecodeRecord(quint16(first << 8 | second), data);
        // A 0x8052 record at position 0 has its 2 data bytes at 6 and 7, and the next record
        // starts at 8.
        pos = dataStart + length;
    }
    SortPorts();
}
