#pragma once

// The rules of the station dialog's sheets that need no widget: the fixed lists, the serial
// line cell, what a device choice sets, the KVR7000 address entry and the time-zone list.

#include <QString>
#include <QStringList>
#include <optional>

// Index per list; -1 where the list has no selection.
struct TSerialLine {
    int Baud = -1;      // into SerialBaudRates()
    int DataBits = -1;  // 0: 7, 1: 8
    int Parity = -1;    // 0 None, 1 Even, 2 Odd
    int StopBits = -1;  // 0: 1, 1: 2
    bool operator==(const TSerialLine&) const = default;
};

QStringList SerialBaudRates();
QStringList CommunicationTypes();
QStringList ProtocolTypes();
QStringList Kvr7000Countries();
// The offered devices: text and type code, in list order.
struct TDeviceEntry {
    QString Text;
    int Code;
};
const std::vector<TDeviceEntry>& OfferedDevices();
int DeviceIndexOfCode(int code);  // -1 when not offered

// The 9-character cell: baud right-aligned in 6, data bits, parity letter, stop bits. A blank or
// unknown parity letter reads as None.
TSerialLine ParseSerialSettings(const QString& cell);
QString FormatSerialSettings(const TSerialLine& line);

// What picking a device sets.
struct TDeviceDefaults {
    int ProtocolType = 0;
    int CommType = 0;
    TSerialLine Line;
};
TDeviceDefaults DefaultsForDevice(int code);

// KVR7000 commune and receiver: 0..4095, decimal or "$" + three hexadecimal digits.
constexpr int Kvr7000AddressMax = 4095;
// The value of an entered text (0 when not a number), not clamped.
int Kvr7000AddressValue(const QString& text);
QString FormatKvr7000Address(int value, bool decimal);
// The text after leaving the edit: clamped to 0..4095 in the entry form.
QString ClampKvr7000Address(const QString& text, bool decimal);
// Whether the country index, commune and receiver texts form an address the receiver accepts.
bool CheckKvrAddress(int countryIndex, const QString& commune, const QString& receiver);

// The 49 time-zone entries "-12:00" .. "+12:00" in half-hour steps (index 24 is "+00:00").
QStringList TimeZoneEntries();

// The gauge sheet is shown for surface-water stations while the interface is German.
bool GaugeSheetVisible(int usageType, int languageOffset);
