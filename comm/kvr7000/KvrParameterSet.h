#pragma once

// What the KVR7000 driver knows about one logger, decoded from the logger's parameter file: a
// string of tagged records (tag, 4 bytes not used, data). Station records carry the station's
// own settings and the collection-file layout; port records the sub-records of each channel.
// Every length is checked against the bytes received: a record that does not fit ends the
// decoding with what was read.

#include "KvrFunctions.h"
#include "KvrValueList.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <vector>

constexpr int KvrRecordHeader = 6;
constexpr int KvrSubRecords = 16;
constexpr int KvrPortTypes = 8;

// A port (channel) of the logger; the class of a port follows from its type (address >> 5).
class TPort {
public:
    explicit TPort(quint8 address);
    virtual ~TPort() = default;

    quint8 mark() const { return Address; }
    int PortType() const { return Address >> 5; }
    quint16 Presence() const { return PresenceMask; }
    bool HasSubRecord(int s) const { return PresenceMask & (1u << s); }
    const QByteArray& SubRecord(int s) const { return SubRecordData[size_t(s)]; }
    void StoreSubRecord(int s, const QByteArray& data);

    QString name() const;
    bool CanChange() const { return !FirstByteHas(1, 0x01); }
    bool CanChangeWithTerminal() const { return !FirstByteHas(1, 0x02); }
    bool CanChangeWithMINTEL() const { return !FirstByteHas(1, 0x04); }
    bool CanChangeWithCentral() const { return !FirstByteHas(1, 0x08); }
    bool active() const { return !FirstByteHas(1, 0x08); }
    bool ActiveHigh() const { return FirstByteHas(2, 0x80); }

    // The port's measured values; null until the first value came.
    const TMSMValList* ValueList() const { return Values.get(); }
    void AddValue(const QByteArray& record);
    // The port's part of the station XML (after the station's opening lines).
    QStringList XmlPart() const;
    // The port's lines of the parameter report.
    QStringList Dump() const;

protected:
    QStringList XmlHeader() const;

    // Bit n of sub-record s counted from the most significant bit of its first byte; false when
    // the sub-record is absent or too short.
    bool Bit(int s, int n) const;

private:
    // Whether the first byte of sub-record s has any of the bits of mask; a missing sub-record
    // counts as all bits clear.
    bool FirstByteHas(int s, int mask) const;

    quint8 Address;
    quint16 PresenceMask = 1;
    std::array<QByteArray, KvrSubRecords> SubRecordData;
    std::unique_ptr<TMSMValList> Values;
};

class TLogicIn : public TPort {
public:
    static constexpr int Type = 0;
    using TPort::TPort;
    bool TriggerWhenRaising() const { return Bit(5, 8); }
};

class TAnalogIn : public TPort {
public:
    static constexpr int Type = 1;
    using TPort::TPort;
    bool vz16Bit() const { return Bit(1, 6); }
    bool _16Bit() const { return Bit(1, 5); }
    bool average() const { return Bit(7, 0); }
};

class TDigitalIn : public TPort {
public:
    static constexpr int Type = 2;
    using TPort::TPort;
    bool vz16BitAtExit() const { return Bit(1, 6); }
    bool _16BitAtExit() const { return Bit(1, 5); }
    bool vzSensor() const { return Bit(1, 7); }
    bool ActiveHigh() const { return Bit(3, 0); }
    bool TriggerWhenRaising() const { return Bit(3, 1); }
    bool average() const { return Bit(9, 0); }
};

class TCounterIn : public TPort {
public:
    static constexpr int Type = 3;
    using TPort::TPort;
    bool ActiveHigh() const { return Bit(3, 0); }
    bool IniIntern() const { return Bit(3, 1); }
    bool IniTerminal() const { return Bit(3, 2); }
    bool IniMinitel() const { return Bit(3, 3); }
    bool IniRtc() const { return Bit(3, 4); }
    bool IniTakt() const { return Bit(3, 5); }
    bool val16Bit() const { return Bit(1, 5); }
    bool val24Bit() const { return Bit(1, 6); }
    bool val32Bit() const { return Bit(1, 7); }
};

class TLogicOut : public TPort {
public:
    static constexpr int Type = 4;
    using TPort::TPort;
};

class TSerialConnect : public TPort {
public:
    static constexpr int Type = 5;
    using TPort::TPort;
    bool terminal() const { return Bit(3, 0); }
    bool MinitelEDV() const { return Bit(3, 1); }
    bool EDV() const { return Bit(3, 2); }
    bool sensor() const { return Bit(3, 3); }
    bool vz16Bit() const { return Bit(9, 1); }
    bool _16Bit() const { return Bit(9, 0); }
    bool vzInt32Bit() const { return Bit(9, 3); }
    bool Int32Bit() const { return Bit(9, 3); }
    bool Real32Bit() const { return Bit(9, 4); }
};

class TThreshold : public TPort {
public:
    static constexpr int Type = 6;
    using TPort::TPort;
};

class TAlarm : public TPort {
public:
    static constexpr int Type = 7;
    using TPort::TPort;
};

// One part of the collection-file layout: its entries and, for those that take bytes in the
// collection file, their sizes and port addresses.
struct TLayoutPart {
    QByteArray Entries;
    int EntryCount = 0;
    QList<int> Sizes;
    QByteArray Addresses;
    int Size = 0;
};

// The layout of the collection file (three parts; the second one repeats).
class TCurrentValPar {
public:
    void DecodeLayout1(const QByteArray& data);
    void DecodeLayout2(const QByteArray& data);
    void DecodeLayout3(const QByteArray& data);

    const TLayoutPart& Part(int index) const { return Parts[size_t(index)]; }
    quint16 RepeatCount() const { return Repeat; }
    const QByteArray& ExtraBytes() const { return Extra; }
    // Port addresses of analog, digital, counter and serial ports named in any part, once each.
    const QByteArray& SeenAddresses() const { return Seen; }

private:
    void DecodeEntries(TLayoutPart& part, const QByteArray& entries, int entrySize, bool skipFlagged);

    std::array<TLayoutPart, 3> Parts;
    quint16 Repeat = 0;
    QByteArray Extra;
    QByteArray Seen;
};

// The station-level parameters of a logger.
class TStation {
public:
    void DecodeRecord(quint16 tag, const QByteArray& data);

    // The station's opening XML lines from the header lines (station number, station name);
    // empty for fewer than 2 lines, without the name for more than 2.
    static QStringList StationXml(const QStringList& header);
    // "05 123 456" (country, commune, receiver in hexadecimal) and "05 0291 1110" (decimal).
    static QString HexAddressText(const TKvrAddress& address);
    static QString DecimalAddressText(const TKvrAddress& address);

    QString Name;
    QString HydroCode;
    TDateTime Stamp = 0;
    TKvrAddress Address;
    int NormalInterval = 0;
    int CollectionInterval = 0;
    int SlidingInterval = 0;
    int MassMemoryInterval = 0;
    std::array<quint16, 4> AccessCodes{};
    std::array<QStringList, 3> TerminalCodes;  // lists 2, 3, 4
    std::array<QString, 2> MinitelPasswords;
    std::array<QStringList, 2> PasswordLists;  // lists 3, 4
    std::array<int, 4> MinitelCodes{};
    std::array<QList<TKvrAddress>, 3> AddressLists;
    TCurrentValPar Layout;
};

class TKVR7000P {
public:
    explicit TKVR7000P(const QString& programFolder);

    void Clear();
    void LoadFromBytes(const QByteArray& bytes);
    // False for an empty file; raises std::runtime_error when the file cannot be read.
    bool LoadFromFile(const QString& path);
    // Writes the raw parameter data beside the file and renames it into place, readable by its
    // owner only (it holds the logger's access codes); raises std::runtime_error on failure.
    void SaveRaw(const QString& path) const;

    // The port of an address, created (named "canal inconnu") when it is not known yet.
    TPort* AddPort(quint8 address);
    // Sorts the ports added since the last call into their typed lists.
    void SortPorts();

    // Walks a sliding-file or mass-memory payload (or records made from a collection file)
    // into the ports' value lists; a record that does not fit ends the walk.
    void ProcessMeasurements(const QByteArray& payload);
    // Turns a collection file (collection header and data) into value records by the layout.
    void ProcessCollectionFile(const QByteArray& bytes);
    // Hands a value record to the port of its address (created when unknown); alarm ports take
    // no values.
    void AddToPort(const QByteArray& record);
    // Replaces the header lines (station number, station name) by the station XML and returns
    // the data lines of every port with values.
    QStringList BuildOutputs(QStringList& header) const;
    // The parameter report; access codes and passwords are shown as "****".
    QStringList Report() const;

    const QByteArray& RawData() const { return Raw; }
    const QString& ProgramFolder() const { return Folder; }
    const TStation& Station() const { return StationData; }
    const std::vector<std::unique_ptr<TPort>>& Ports() const { return AllPorts; }
    const QByteArray& KnownAddresses() const { return Known; }
    TPort* PortAt(quint8 address) const;
    // The sorted ports of one class, in order of appearance.
    template <class P> QList<P*> PortsOf() const
    {
        QList<P*> ports;
        for (TPort* port : Typed[size_t(P::Type)])
            ports.append(static_cast<P*>(port));
        return ports;
    }

private:
    void Decode();
    // Data length of the record at pos; 0 when the tag is unknown or a variable record is empty.
    int RecordLength(int pos) const;
    int VariableLength(int dataStart) const;
    bool IsKnownTag(int pos) const;

    QString Folder;
    QByteArray Raw;
    TStation StationData;
    std::vector<std::unique_ptr<TPort>> AllPorts;
    std::array<QList<TPort*>, KvrPortTypes> Typed;
    int SortedCount = 0;
    QByteArray Known;
};
