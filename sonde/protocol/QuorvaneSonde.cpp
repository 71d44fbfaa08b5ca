/*
 * Turns operations on a sonde into requests over Link and keeps the replies as raw records in
 * public members, from which small accessors cut fields at fixed offsets. Most replies are
 * accepted by total size alone: five frame bytes plus the expected data. Write methods send what
 * the stored records hold, so a value is first set in the record and then written. Order matters:
 * ReadSettings sizes the list ReadSetting fills, ReadParameters supplies the handles and counts
 * for variables, calibration values and current readings, and log files need the directory, then a
 * file's information, then its setup rows.
 */
#include "sonde/protocol/QuorvaneSonde.h"

#include "sonde/protocol/SondeEncodings.h"

#include <QtEndian>

namespace {

// One code often serves several purposes, told apart by the request data: number 0 asks FnSetting,
// FnParameter, FnVariable, FnCalibValue and FnSensors for a count, and higher numbers ask for a
// record.
enum : std::uint8_t {
    FnReadPasswords = 67,
    FnWritePassword = 68,
    FnSetting = 70,
    FnWriteSetting = 71,
    FnParameter = 72,
    FnVariable = 73,
    FnWriteVariable = 74,
    FnCalibValue = 75,
    FnWriteCalibValues = 76,
    FnCurrentValues = 77,
    FnSensors = 96,
    FnWriteSensors = 97,
    FnUpdateSoftware = 98,
    FnSlotInfo = 99,
    FnTerminalMode = 100,
    FnResetSlot = 101,
    FnBattery = 102,
    FnSdi12Order = 103,
    FnResetParameter = 104,
    FnActiveSlots = 106,
    FnDateFormat = 105,
    FnManufactureDate = 107,
    FnLogFileInfo = 78,
    FnLogFileSetup = 79,
    FnLogFileEdit = 80,
    FnLogRecord = 81,
    FnDeleteLogFile = 82,
    FnWriteAnnotation = 83,
};

// Lengths are those of whole replies, and offsets count from the address byte. The first data byte
// is therefore at 3, and a 256-byte record carries 251 data bytes.
constexpr int SettingLength = 256;
constexpr int SettingValueOffset = 64;
constexpr int SettingChoicesOffset = 123;
constexpr int DirectoryLength = 37;
constexpr int InfoLength = 55;
constexpr int SetupRowLength = 256;
constexpr int ValueRecordLength = 256;
constexpr int ValueRecordValueOffset = 66;
constexpr int ValueRecordChoicesOffset = 125;
// Seven is what one write request can hold: each value takes 9 + 9 + 16 = 34 bytes after a 2-byte
// handle, so seven need 240 bytes and eight would need 274, above the 255 a frame allows.
constexpr int SondeMaxCalibValues = 7;
// WriteSensorSetup sends 16 bytes per record after 2 leading bytes: 15 records make 242 bytes, 16
// would make 258 and no longer fit a frame.
constexpr int SondeMaxSensorRecords = 15;
constexpr int SensorRecordLength = 237;
constexpr int ParameterRowLength = 112;

// Low byte first, the order in which TParameterSetup::Handle reads it back: handle 258 (0x0102)
// becomes 02 01.
QByteArray HandleBytes(int handle) { return QByteArray(1, char(handle & 0xFF)) + char(handle >> 8 & 0xFF); }

// A record's 16-byte value field at offset, and the choices text from offset up to the CRC.
QByteArray ValueField(const QByteArray& record, int offset)
{
    // Padding guarantees 16 bytes even from a short or empty record, so the fields that follow in
    // a request keep their positions.
    return record.mid(offset, SondeValueSize).leftJustified(SondeValueSize, '\0');
}

// Swaps 16 bytes for 16, so the record keeps its length and the later offsets stay true. The CRC
// at its end is not recomputed; the write methods send single fields, not the stored record.
void ReplaceValueField(QByteArray& record, int offset, const QByteArray& value)
{
    // A record that could not be read is empty and stays so, instead of growing into one that
    // looks filled.
    if (record.size() >= offset + SondeValueSize)
        record.replace(offset, SondeValueSize, value.left(SondeValueSize).leftJustified(SondeValueSize, '\0'));
}

// The width leaves out the two CRC bytes: a 256-byte record with choices from 125 gives 256 - 2 -
// 125 = 129 bytes.
QString ChoicesText(const QByteArray& record, int offset) { return ReplyText(record, offset, int(record.size()) - 2 - offset); }

}  // namespace

// The fields of this record lie end to end: name 6..38, abbreviation 39..47, units 48..56, format
// 57..65, value 66..81. Changing one width moves all that follow.
QString ValueRecordName(const QByteArray& record) { return ReplyText(record, 6, 33); }
// Kept as bytes, not text, because ValueRecordWrite sends it back to the sonde unchanged.
QByteArray ValueRecordAbbreviation(const QByteArray& record) { return record.mid(39, 9).leftJustified(9, '\0'); }
QString ValueRecordUnits(const QByteArray& record) { return ReplyText(record, 48, 9); }
QString ValueRecordFormat(const QByteArray& record) { return ReplyText(record, 57, 9); }
QByteArray ValueRecordValue(const QByteArray& record) { return ValueField(record, ValueRecordValueOffset); }
QString ValueRecordChoices(const QByteArray& record) { return ChoicesText(record, ValueRecordChoicesOffset); }
void SetValueRecordValue(QByteArray& record, const QByteArray& value) { ReplaceValueField(record, ValueRecordValueOffset, value); }

QString SensorRecordName(const QByteArray& record) { return ReplyText(record, 5, 33); }
QString SensorRecordLabel(const QByteArray& record) { return ChoicesText(record, 106); }
float SensorRecordValue(const QByteArray& record) { return ReplyFloat(record, 47); }

void SetSensorRecordValue(QByteArray& record, float value)
{
    // The float takes bytes 47 to 50, so a record needs 51 bytes; an empty placeholder from
    // ReadSensors is left alone.
    if (record.size() >= 51)
        qToLittleEndian(value, record.data() + 47);
}

// Group, item and format are neighbouring 9-byte fields that end at 64, where the value starts.
// Log setup rows hold group and item two bytes further on, at 39 and 48.
QString SettingGroup(const QByteArray& record) { return ReplyText(record, 37, 9); }
QString SettingItem(const QByteArray& record) { return ReplyText(record, 46, 9); }
QString SettingFormat(const QByteArray& record) { return ReplyText(record, 55, 9); }
QByteArray SettingValue(const QByteArray& record) { return ValueField(record, SettingValueOffset); }
QString SettingChoices(const QByteArray& record) { return ChoicesText(record, SettingChoicesOffset); }
void SetSettingValue(QByteArray& record, const QByteArray& value) { ReplaceValueField(record, SettingValueOffset, value); }

QByteArray LogRecordRequest(int id, int index)
{
    QByteArray data;
    // The leading 0 asks by index, where FindLogRecordByTime sends 1 to ask by time. Index 70000
    // (0x011170) goes out as 70 11 01.
    data.append('\0').append(char(id)).append(char(index & 0xFF)).append(char(index >> 8 & 0xFF));
    data.append(char(index >> 16 & 0xFF)).append(char(0x80));
    return data;
}

// Link is declared before the progress member and so is initialised first, while the parameter
// still holds the callback. Declaring them the other way round would hand the link a moved-from
// callback.
TQuorvaneSonde::TQuorvaneSonde(int port, const QString& frame, const QString& speed, TSondeProgress progress)
    : Link(progress), progress(std::move(progress))
{
    // Values out of range or empty leave the link's own defaults in place.
    if (port >= 1 && port <= 255)
        Link.Port = port;
    if (!frame.isEmpty())
        Link.Frame = frame.left(3);
    if (!speed.trimmed().isEmpty())
        Link.Speed = speed.trimmed().left(6);
}

QString TQuorvaneSonde::Login(int& level, const QString& password)
{
    const QString result = Link.Login(level, password.toLatin1());
    // The result of this read is not passed on: a login stands even when the level passwords could
    // not be fetched, and LevelPasswords then keeps its former content.
    if (!result.isEmpty())
        ReadPasswords();
    return result;
}

void TQuorvaneSonde::Logout() { Link.Logout(); }

QString TQuorvaneSonde::SondeText() const { return Link.Model + QStringLiteral(" / ") + Link.SerialNumber; }

bool TQuorvaneSonde::ReadPasswords()
{
    const QByteArray reply = Link.TransactUntraced(FnReadPasswords);
    // Three 9-byte fields and five frame bytes make 32.
    if (reply.size() != 32)
        return false;
    LevelPasswords = {ReplyText(reply, 3, 9).trimmed(), ReplyText(reply, 12, 9).trimmed(), ReplyText(reply, 21, 9).trimmed()};
    return true;
}

bool TQuorvaneSonde::WritePassword(int level)
{
    // The list is empty until ReadPasswords has succeeded, so nothing can be written before that.
    if (level < 1 || level > LevelPasswords.size())
        return false;
    // Cutting to 8 characters leaves at least one zero byte in the 9-byte field, which ends the
    // text.
    const QByteArray request = QByteArray(1, char(level)) + PadField(LevelPasswords[level - 1].left(8), 9);
    return Link.TransactUntraced(FnWritePassword, request).size() == 15;
}

int TQuorvaneSonde::ReadSettingCount()
{
    const QByteArray reply = Link.Transact(FnSetting, QByteArray(1, '\0'));
    // A count above 20 is clipped here, whereas ReadParameterCount turns one that is too high into
    // 0.
    return reply.size() == 7 ? qMin(int(ReplyByte(reply, 4)), SondeMaxSettings) : -1;
}

bool TQuorvaneSonde::ReadSettings()
{
    const int count = ReadSettingCount();
    // Sized before the loop because ReadSetting refuses numbers beyond the list. A count of -1
    // gives an empty list and no loop.
    Settings = QList<QByteArray>(qMax(0, count));
    for (int a = 1; a <= count; ++a)
        if (ReadSetting(a) && progress)
            progress(ReplyText(Settings[a - 1], 4, 33), a * 100 / count, 0, 0);
    return count >= 0;
}

bool TQuorvaneSonde::ReadSetting(int n)
{
    if (n < 1 || n > Settings.size())
        return false;
    const QByteArray reply = Link.Transact(FnSetting, QByteArray(1, char(n)));
    // Checked before storing, so a failed read cannot overwrite a good record.
    if (reply.size() != SettingLength)
        return false;
    Settings[n - 1] = reply;
    return true;
}

bool TQuorvaneSonde::WriteSetting(int n)
{
    // Refuses a setting that was never read, since its group and item would be blank.
    if (n < 1 || n > Settings.size() || Settings[n - 1].isEmpty())
        return false;
    const QByteArray& record = Settings[n - 1];
    const QByteArray request = PadField(SettingGroup(record), 9) + PadField(SettingItem(record), 9) + SettingValue(record);
    return Link.Transact(FnWriteSetting, request).size() == 23;
}

int TQuorvaneSonde::FindSetting(const QString& group, const QString& item) const
{
    // Places left empty by a failed read are skipped but still counted, so the result fits
    // ReadSetting and WriteSetting.
    for (int i = 0; i < Settings.size(); ++i)
        if (!Settings[i].isEmpty() && ReplyText(Settings[i], 37, 9) == group &&
            (item.isEmpty() || ReplyText(Settings[i], 46, 9) == item))
            return i + 1;
    return 0;
}

int TQuorvaneSonde::ReadParameterCount()
{
    const QByteArray reply = Link.Transact(FnParameter, QByteArray(1, '\0'));
    if (reply.size() != 7)
        return -1;
    const int count = ReplyByte(reply, 4);
    return count > SondeMaxParameters ? 0 : count;
}

void TQuorvaneSonde::ReadParameters()
{
    // Existing entries go, and with them their cached variables and calibration values; pointers
    // from ParameterByHandle become invalid.
    Parameters.clear();
    ReportedParameterCount = ReadParameterCount();
    // With -1 for no reply or 0 for too many, the loop does not run and the list stays empty.
    for (int i = 1; i <= ReportedParameterCount; ++i) {
        std::optional<TParameterSetup> read = ReadParameter(i);
        if (!read)
            continue;
        TParameterSetup& parameter = *read;
        const int handle = parameter.Handle();
        // Number 0 after the handle asks for the count, for variables and calibration values
        // alike.
        const QByteArray request = HandleBytes(handle) + '\0';
        // These parameters have no variables of their own.
        static const QList<int> withoutVariables = {1, 2, 3, 18, 19, 20, 21, 22, 25, 26, 27, 28, 29, 30, 31, 32, 33, 45, 51, 52};
        // For the listed handles no request is sent and VariableCount keeps its initial 0, so
        // ReadVariables finds nothing to read.
        if (!withoutVariables.contains(handle)) {
            const QByteArray reply = Link.Transact(FnVariable, request);
            const int count = reply.size() == 9 ? ReplyByte(reply, 6) : -1;
            // A missing reply and a count outside 1..20 both end as 0.
            parameter.VariableCount = count >= 1 && count <= 20 ? count : 0;
        }
        const QByteArray calib = Link.Transact(FnCalibValue, request);
        // Unlike the variable count this one is stored unbounded, up to 255; ReadCalibValues
        // applies the limit of seven.
        parameter.CalibValueCount = calib.size() == 9 ? ReplyByte(calib, 6) : -1;
        // Reported before the move below, which takes the record that FullName reads.
        if (progress)
            progress(parameter.FullName(), i * 100 / ReportedParameterCount, 0, 0);
        Parameters << std::move(parameter);
    }
}

std::optional<TParameterSetup> TQuorvaneSonde::ReadParameter(int n)
{
    // The number travels in one byte, and 0 would ask for the count instead of a record.
    if (n < 1 || n > 255)
        return std::nullopt;
    TParameterSetup parameter;
    parameter.Record = Link.Transact(FnParameter, QByteArray(1, char(n)));
    if (parameter.Record.size() != 110)
        return std::nullopt;
    return parameter;
}

namespace {

// The records of one kind (function 73 or 75) of a parameter, 1..count, read once; a count above
// most reads none. read stays false while none could be read.
bool ReadValueRecordsOnce(TModBusKomObj& link, std::uint8_t function, int handle, int count, int most, QList<QByteArray>& records,
                          bool& read)
{
    // Later calls answer from the stored list without asking the sonde. If no record came, the
    // flag stays false and the next call tries again; the new entries ReadParameters builds start
    // with it false.
    if (read)
        return true;
    records.clear();
    // The first condition does not change during the loop: a count above most skips it entirely
    // and is not clipped. A count of -1 skips it too.
    for (int i = 1; count <= most && i <= count; ++i) {
        QByteArray reply = link.Transact(function, HandleBytes(handle) + char(i));
        if (reply.size() == ValueRecordLength)
            records << reply;
    }
    read = !records.isEmpty();
    return read;
}

QByteArray ValueRecordWrite(const QByteArray& record)
{
    // 9 + 9 + 16 = 34 bytes; WriteCalibValues relies on this fixed size when it joins several
    // blocks behind one handle.
    return ValueRecordAbbreviation(record) + PadField(ValueRecordUnits(record), 9) + ValueRecordValue(record);
}

}  // namespace

bool TQuorvaneSonde::ReadVariables(int p)
{
    if (p < 0 || p >= Parameters.size())
        return false;
    TParameterSetup& parameter = Parameters[p];
    return ReadValueRecordsOnce(Link, FnVariable, parameter.Handle(), parameter.VariableCount, 50, parameter.Variables,
                                parameter.VariablesRead);
}

bool TQuorvaneSonde::ReadCalibValues(int p)
{
    if (p < 0 || p >= Parameters.size())
        return false;
    TParameterSetup& parameter = Parameters[p];
    return ReadValueRecordsOnce(Link, FnCalibValue, parameter.Handle(), parameter.CalibValueCount, SondeMaxCalibValues,
                                parameter.CalibValues, parameter.CalibValuesRead);
}

bool TQuorvaneSonde::WriteVariable(int p, int i)
{
    if (p < 0 || p >= Parameters.size() || i < 0 || i >= Parameters[p].Variables.size())
        return false;
    const TParameterSetup& parameter = Parameters[p];
    return Link.Transact(FnWriteVariable, HandleBytes(parameter.Handle()) + ValueRecordWrite(parameter.Variables[i])).size() == 25;
}

bool TQuorvaneSonde::WriteCalibValues(int p)
{
    // Calibration values must have been read first; with none held there is nothing to send.
    if (p < 0 || p >= Parameters.size() || Parameters[p].CalibValues.isEmpty())
        return false;
    QByteArray request = HandleBytes(Parameters[p].Handle());
    for (const QByteArray& record : Parameters[p].CalibValues)
        request += ValueRecordWrite(record);
    // A frame holds at most 255 data bytes; a cut request would calibrate with missing values.
    if (request.size() > 255)
        return false;
    return Link.Transact(FnWriteCalibValues, request).size() == 7;
}

bool TQuorvaneSonde::ReadSensors()
{
    Sensors.clear();
    // Two zero bytes ask for the number of slots, slot and 0 for the number of records in that
    // slot, and slot and a for record a.
    const QByteArray slotReply = Link.Transact(FnSensors, QByteArray(2, '\0'));
    if (slotReply.size() != 8)
        return false;
    const int count = ReplyByte(slotReply, 5);
    for (int s = 1; s <= count; ++s) {
        const QByteArray records = Link.Transact(FnSensors, QByteArray(1, char(s)) + '\0');
        const int n = records.size() == 8 ? qMin(int(ReplyByte(records, 5)), SondeMaxSensorRecords) : 0;
        // A slot without records gets no entry, so a position in Sensors can differ from its slot
        // number.
        if (n == 0)
            continue;
        TSensorSetup setup;
        setup.Slot = s;
        for (int a = 1; a <= n; ++a) {
            const QByteArray record = Link.Transact(FnSensors, QByteArray(1, char(s)) + char(a));
            // An empty record holds the place of a failed one, so later records keep their
            // position in the request of WriteSensorSetup.
            setup.Records << (record.size() == SensorRecordLength ? record : QByteArray());
        }
        Sensors << setup;
        // first() is valid because n is at least 1 here and the loop adds one entry per record,
        // read or not.
        if (progress)
            progress(SensorRecordName(setup.Records.first()), s * 100 / count, 0, 0);
    }
    return true;
}

bool TQuorvaneSonde::WriteSensorSetup(int s)
{
    if (s < 1 || s > Sensors.size())
        return false;
    // The slot the records were read from, which differs from s when a slot without sensors
    // precedes it.
    QByteArray request = QByteArray(1, char(Sensors[s - 1].Slot)) + '\0';
    // Each record gives a 16-byte block, its float and 12 zero bytes. Padding a short record keeps
    // the following blocks aligned.
    for (const QByteArray& record : Sensors[s - 1].Records)
        request += record.mid(47, 4).leftJustified(4, '\0') + QByteArray(12, '\0');
    if (request.size() > 255)
        return false;
    return Link.Transact(FnWriteSensors, request).size() == 7;
}

bool TQuorvaneSonde::ReadSlotInfo()
{
    SlotInfoRead = false;
    // SlotInfo has entries 0..6, so the start is forced into that range. Entries below the start
    // are not touched.
    for (int slot = qBound(0, Link.FirstSlot, 6); slot <= 6; ++slot) {
        // Cleared before asking, so a slot that does not answer shows blank fields and not those
        // of an earlier read.
        SlotInfo[size_t(slot)] = {};
        const QByteArray reply = Link.Transact(FnSlotInfo, QByteArray(1, char(slot)));
        if (reply.size() != 31)
            continue;
        SlotInfo[size_t(slot)] = {ReplyText(reply, 4, 16).trimmed(), ReplyText(reply, 20, 9).trimmed()};
        SlotInfoRead = true;
    }
    return SlotInfoRead;
}

bool TQuorvaneSonde::ReadActiveSlots()
{
    // 0xFF in place of a bit mask asks for the current mask; WriteActiveSlots sends the mask
    // itself with the same function.
    const QByteArray reply = Link.Transact(FnActiveSlots, QByteArray(1, char(0xFF)));
    if (reply.size() != 6)
        return false;
    ActiveSlots = ReplyByte(reply, 3);
    return true;
}

bool TQuorvaneSonde::WriteActiveSlots() { return Link.Transact(FnActiveSlots, QByteArray(1, char(ActiveSlots))).size() == 6; }

bool TQuorvaneSonde::UpdateSoftware(int kind, int slot, const QString& file)
{
    // The file goes out only after the sonde has answered the announcement. Without a file, as
    // when a driver is removed, the announcement is the whole job.
    if (Link.Transact(FnUpdateSoftware, QByteArray(1, char(kind)) + char(slot)).size() != 7)
        return false;
    return file.isEmpty() || Link.SendSoftwareFile(file);
}

bool TQuorvaneSonde::ResetSlot(int slot) { return Link.Transact(FnResetSlot, QByteArray(1, char(slot))).size() == 6; }

bool TQuorvaneSonde::ResetParameter(int n)
{
    return n >= 1 && n <= 255 && Link.Transact(FnResetParameter, QByteArray(1, char(n))).size() == 6;
}

// Finds the first match, while ParameterIndexOfHandle finds the last, so the two differ when a
// handle occurs twice. The pointer refers into Parameters and lasts only until that list changes.
const TParameterSetup* TQuorvaneSonde::ParameterByHandle(int handle) const
{
    for (const TParameterSetup& parameter : Parameters)
        if (parameter.Handle() == handle)
            return &parameter;
    return nullptr;
}

int TQuorvaneSonde::ParameterIndexOfHandle(int handle) const
{
    // The result is 1-based; ReadVariables and the other methods taking p count from 0, so
    // subtract 1 for them.
    for (int i = int(Parameters.size()) - 1; i >= 0; --i)
        if (Parameters[i].Handle() == handle)
            return i + 1;
    return -1;
}

TDateTime TQuorvaneSonde::ReadManufactureDate()
{
    // The link holds the cached date, and 0 means not known, so a failed or unusable answer is
    // asked for again at the next call.
    if (Link.ManufactureDate != 0)
        return Link.ManufactureDate;
    const QByteArray reply = Link.Transact(FnManufactureDate);
    if (reply.size() != 14)
        return 0;
    const auto pair = [&reply](int offset) {
        bool ok = false;
        const int value = reply.mid(offset, 2).toInt(&ok);
        return ok ? value : 0;
    };
    // Digit pairs in the order month, day, year: "031522" gives 3, 15 and 22, which is 15 March
    // 2022. A pair that is no number counts as 0 and yields no date.
    const int month = pair(3), day = pair(5), year = pair(7);
    TDateTime date = 0;
    if (month != 0 && day != 0 && year != 0 && !TryEncodeDate(year + 2000, month, day, date))
        date = 0;
    Link.ManufactureDate = date;
    return date;
}

bool TQuorvaneSonde::ReadCurrentValues()
{
    if (ReportedParameterCount <= 0)
        return false;
    // The length is given because the data starts with a zero byte, at which a plain string
    // constructor would stop.
    const QByteArray reply = Link.Transact(FnCurrentValues, QByteArray("\0\x80", 2));
    // Each parameter takes a status byte and a 4-byte float, after three header and two further
    // bytes and before the CRC. With 8 parameters the reply has 47 bytes, and the third has its
    // status at 15 and its float at 16.
    if (reply.size() != 5 * ReportedParameterCount + 7)
        return false;
    // The list held can be shorter than the reported count, since ReadParameters skips failed
    // reads; the smaller number keeps the index inside it.
    for (int k = 0; k < qMin(ReportedParameterCount, int(Parameters.size())); ++k) {
        Parameters[k].ReadingStatus = ReplyByte(reply, 5 + 5 * k);
        Parameters[k].Reading = SondeFloatValue(ReplyFloat(reply, 6 + 5 * k));
    }
    return true;
}

bool TQuorvaneSonde::ReadSdi12Order()
{
    const QByteArray reply = Link.Transact(FnSdi12Order);
    if (reply.size() < 5 || reply.size() > 19)
        return false;
    // The smaller of the length byte and the bytes really there is taken, so the CRC never ends up
    // among the codes.
    Sdi12Order = reply.mid(3, qMin(int(ReplyByte(reply, 2)), int(reply.size()) - 5));
    return true;
}

bool TQuorvaneSonde::WriteSdi12Order()
{
    return Link.Transact(FnSdi12Order, Sdi12Order.left(SondeMaxSdi12Codes)).size() == 5;
}

bool TQuorvaneSonde::ReadDateFormat()
{
    // 0xFF in the place of the order asks for the format; WriteDateFormat sends the wanted order
    // there.
    const QByteArray reply = Link.Transact(FnDateFormat, QByteArray("\xFF\0", 2));
    if (reply.size() != 7)
        return false;
    DateOrder = ReplyByte(reply, 3);
    DateDelimiter = ReplyByte(reply, 4);
    return true;
}

bool TQuorvaneSonde::WriteDateFormat(int order, bool delimiter)
{
    QByteArray request;
    request.append(char(order)).append(char(delimiter ? 1 : 0));
    if (Link.Transact(FnDateFormat, request).size() != 7)
        return false;
    // Stored only after a reply of the right size, so the members do not show a format the sonde
    // did not answer to.
    DateOrder = std::uint8_t(order);
    DateDelimiter = delimiter ? 1 : 0;
    return true;
}

bool TQuorvaneSonde::EnterTerminalMode() { return Link.Transact(FnTerminalMode).size() == 5; }

bool TQuorvaneSonde::WriteBatterySettings(int type, float ampereHours, float startVolts, float endVolts)
{
    QByteArray request(1, char(type));
    // Only the first four of the 16 value bytes, the float, are sent; with the type this makes 13
    // data bytes.
    for (float value : {ampereHours, startVolts, endVolts})
        request.append(SondeFloatValue(value).left(4));
    return Link.Transact(FnBattery, request).size() == 6;
}

// The information records and rows stay in memory, but with DirectoryRead false LogFileId and
// LogFileById give 0 until the directory is read again.
void TQuorvaneSonde::ClearLogFileState()
{
    DirectoryRead = false;
    LogFileCount = 0;
    for (TSondeLogFile& file : LogFiles)
        file.SetupLoaded = false;
}

bool TQuorvaneSonde::ReadLogFileInfo(int n)
{
    if (n <= 0) {
        const QByteArray reply = Link.Transact(FnLogFileInfo, QByteArray(1, '\0'));
        if (reply.size() != DirectoryLength)
            return false;
        Directory = reply;
        // Bounded by the size of LogFiles, since the count is later used to index it.
        LogFileCount = qBound(0, int(ReplyByte(reply, 5)), SondeMaxLogFiles);
        DirectoryRead = true;
        return true;
    }
    n = qMin(n, SondeMaxLogFiles);
    const QByteArray reply = Link.Transact(FnLogFileInfo, QByteArray(1, char(n)));
    if (reply.size() != InfoLength)
        return false;
    LogFiles[size_t(n - 1)].Info = reply;
    return true;
}

const TSondeLogFile* TQuorvaneSonde::LogFile(int n) const
{
    return n >= 1 && n <= SondeMaxLogFiles ? &LogFiles[size_t(n - 1)] : nullptr;
}

bool TQuorvaneSonde::ReadLogFileSetup(int n)
{
    if (n <= 0 || n > SondeMaxLogFiles)
        return false;
    TSondeLogFile& file = LogFiles[size_t(n - 1)];
    // Taken from the record directly, so this works without the directory, which LogFileId
    // requires. With information not yet read, the id and both row counts are 0 and no rows are
    // asked for.
    const int id = ReplyByte(file.Info, 4);
    const int setupRows = qMin(int(ReplyByte(file.Info, 52)), SondeMaxSetupRows);
    const int parameterRows = qMin(int(ReplyByte(file.Info, 51)), SondeMaxParameterRows);
    // Both kinds of rows share one progress scale: with 3 setup and 5 parameter rows, the fourth
    // request reports 4 * 100 / 8 = 50.
    const int total = qMax(1, setupRows + parameterRows);
    file.SetupRows.clear();
    file.ParameterRows.clear();
    int done = 0;
    for (int kind = 0; kind < 2; ++kind) {
        const int rows = kind == 0 ? setupRows : parameterRows;
        for (int i = 1; i <= rows; ++i) {
            QByteArray request;
            request.append(char(id)).append(char(kind)).append(char(i));
            const QByteArray reply = Link.Transact(FnLogFileSetup, request);
            // The kind decides both the expected length and the list. Failed rows are left out, so
            // a position in the list can differ from the row's number in the sonde.
            if (reply.size() == (kind == 0 ? SetupRowLength : ParameterRowLength))
                (kind == 0 ? file.SetupRows : file.ParameterRows).append(reply);
            ++done;
            if (progress)
                progress(LogFileName(n), done * 100 / total, 0, 0);
        }
    }
    file.SetupLoaded = true;
    return true;
}

int TQuorvaneSonde::LogFileId(int n) const
{
    const TSondeLogFile* file = LogFile(n);
    return file && DirectoryRead ? ReplyByte(file->Info, 4) : 0;
}

int TQuorvaneSonde::LogFileById(int id) const
{
    if (!DirectoryRead)
        return 0;
    for (int n = 1; n <= LogFileCount; ++n)
        if (LogFileId(n) == id)
            return n;
    return 0;
}

QString TQuorvaneSonde::LogFileName(int n) const
{
    const TSondeLogFile* file = LogFile(n);
    return file ? ReplyText(file->Info, 6, 33) : QString();
}

TDateTime TQuorvaneSonde::LogFileCreated(int n) const
{
    const TSondeLogFile* file = LogFile(n);
    return file ? SondeTimeToDateTime(std::int32_t(ReplyUInt32(file->Info, 39))) : 0;
}

int TQuorvaneSonde::LogFileScans(int n) const
{
    const TSondeLogFile* file = LogFile(n);
    if (!file)
        return 0;
    // A record index has three bytes; a scan takes at least its 4-byte time of the memory the
    // directory reports (when it reports any).
    std::uint32_t most = SondeMaxLogRecords;
    const std::uint32_t memory = DirectoryRead ? ReplyUInt32(Directory, 7) : 0;
    // A directory memory of 1000000 bytes allows at most 250000 scans, whatever the file's record
    // claims.
    if (memory > 0)
        most = qMin(most, memory / 4);
    // The minimum is taken unsigned and before the cast, so a huge reported count cannot turn into
    // a negative int.
    return int(qMin(ReplyUInt32(file->Info, 47), most));
}

int TQuorvaneSonde::LogParameterCount(int n) const
{
    const TSondeLogFile* file = LogFile(n);
    return file ? int(file->ParameterRows.size()) : 0;
}

int TQuorvaneSonde::FindLogSetupRow(int n, const QString& group, const QString& item) const
{
    const TSondeLogFile* file = LogFile(n);
    if (!file)
        return 0;
    for (int i = 0; i < file->SetupRows.size(); ++i)
        if (ReplyText(file->SetupRows[i], 39, 9) == group &&
            (item.isEmpty() || ReplyText(file->SetupRows[i], 48, 9) == item))
            return i + 1;
    return 0;
}

int TQuorvaneSonde::FindLogRecordByTime(int n, TDateTime t)
{
    QByteArray request;
    request.append(char(1)).append(char(LogFileId(n)));
    // Sent low byte first; the cast to unsigned below keeps the shifts free of sign effects for
    // negative times.
    const std::int32_t time = DateTimeToSondeTime(t);
    for (int i = 0; i < 4; ++i)
        request.append(char(std::uint32_t(time) >> (8 * i) & 0xFF));
    const QByteArray reply = Link.Transact(FnLogRecord, request);
    // Bit 7 of byte 5 has to be set for the index behind it to count as found.
    if (reply.size() != 15 || !(ReplyByte(reply, 5) & 0x80))
        return -1;
    // The index comes back high byte first, the reverse of LogRecordRequest: 01 11 70 gives 65536
    // + 4352 + 112 = 70000.
    return ReplyByte(reply, 6) * 65536 + ReplyByte(reply, 7) * 256 + ReplyByte(reply, 8);
}

QByteArray TQuorvaneSonde::ReadLogRecord(int id, int index)
{
    return Link.Transact(FnLogRecord, LogRecordRequest(id, index));
}

void TQuorvaneSonde::RequestLogRecord(int id, int index)
{
    Link.SendRequest(FnLogRecord, LogRecordRequest(id, index));
}

// Takes neither id nor index, so the caller must pair it with the preceding RequestLogRecord and
// remember which record was asked for.
QByteArray TQuorvaneSonde::AwaitLogRecord()
{
    return Link.AwaitReply();
}

bool TQuorvaneSonde::WriteAnnotation(int n, const QString& text)
{
    const QByteArray request = QByteArray(1, char(LogFileId(n))) + PadField(text.trimmed(), 81);
    return Link.Transact(FnWriteAnnotation, request).size() == 6;
}

bool TQuorvaneSonde::DeleteLogFileById(int id)
{
    if (LogFileCount <= 0)
        return false;
    // An id not found gives 0, for which LogFileName is empty; the request then carries the id
    // with 33 zero bytes as name. The log-file state is not cleared here, so the positions held
    // stay as they were until the next read.
    const int n = LogFileById(id);
    QByteArray request(1, char(id));
    request.append(PadField(LogFileName(n), 33));
    return Link.Transact(FnDeleteLogFile, request).size() == 6;
}

bool TQuorvaneSonde::DeleteLogFile(int n)
{
    if (LogFileCount <= 0)
        return false;
    // Built before the state is cleared, because LogFileId gives 0 once DirectoryRead is false.
    QByteArray request(1, char(LogFileId(n)));
    request.append(PadField(LogFileName(n), 33));
    const bool deleted = Link.Transact(FnDeleteLogFile, request).size() == 6;
    // Cleared even when no fitting reply came, so the directory and file information have to be
    // read again either way.
    ClearLogFileState();
    return deleted;
}

bool TQuorvaneSonde::CreateLogFile(int type, const QString& name)
{
    QByteArray request;
    // The first data byte of FnLogFileEdit selects the action: 0 creates, 1 enables, 2 disables, 3
    // writes a setup row, 4 adds a parameter and 5 removes one.
    request.append('\0').append(char(type)).append(PadField(name.trimmed(), 33));
    const bool created = Link.Transact(FnLogFileEdit, request).size() == 7;
    ClearLogFileState();
    return created;
}

bool TQuorvaneSonde::EnableLogFile(int n)
{
    QByteArray request;
    request.append(char(1)).append(char(LogFileId(n)));
    return Link.Transact(FnLogFileEdit, request).size() == 7;
}

bool TQuorvaneSonde::DisableLogFile(int n)
{
    QByteArray request;
    request.append(char(2)).append(char(LogFileId(n)));
    return Link.Transact(FnLogFileEdit, request).size() == 7;
}

bool TQuorvaneSonde::WriteLogSetupRow(int n, const QString& group, const QString& item)
{
    const int row = FindLogSetupRow(n, group, item);
    if (row == 0)
        return false;
    // A row other than 0 also proves that n is within 1..9, so the array access needs no check of
    // its own.
    const QByteArray& setup = LogFiles[size_t(n - 1)].SetupRows[row - 1];
    QByteArray request;
    request.append(char(3)).append(char(LogFileId(n))).append(PadField(group, 9));
    // The item comes from the stored row and not from the argument, so a call with the group alone
    // still sends the real item name.
    request.append(setup.mid(48, 9).leftJustified(9, '\0')).append(setup.mid(66, SondeValueSize).leftJustified(SondeValueSize, '\0'));
    return Link.Transact(FnLogFileEdit, request).size() == 25;
}

void TQuorvaneSonde::SetLogSetupValue(int n, int row, const QByteArray& value)
{
    if (n < 1 || n > SondeMaxLogFiles || row < 1 || row > LogFiles[size_t(n - 1)].SetupRows.size())
        return;
    QByteArray& setup = LogFiles[size_t(n - 1)].SetupRows[row - 1];
    // Changes only the copy held; WriteLogSetupRow sends it. The value ends at 66 + 16 = 82, well
    // inside a 256-byte row.
    if (setup.size() >= 66 + SondeValueSize)
        setup.replace(66, SondeValueSize, value.left(SondeValueSize).leftJustified(SondeValueSize, '\0'));
}

namespace {

QByteArray LogParameterRequest(int code, int id, int handle)
{
    QByteArray request;
    request.append(char(code)).append(char(id)).append(char(handle & 0xFF)).append(char(handle >> 8 & 0xFF));
    return request;
}

}  // namespace

bool TQuorvaneSonde::AddLogParameter(int n, int handle)
{
    return Link.Transact(FnLogFileEdit, LogParameterRequest(4, LogFileId(n), handle)).size() == 9;
}

bool TQuorvaneSonde::RemoveLogParameter(int n, int handle)
{
    return Link.Transact(FnLogFileEdit, LogParameterRequest(5, LogFileId(n), handle)).size() == 9;
}
