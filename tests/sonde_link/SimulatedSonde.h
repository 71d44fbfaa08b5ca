/*
 * Plays the sonde's part for the link tests: a worker thread reads bytes from the pty master, cuts
 * them into frames, notes each valid one and answers it from the public settings. A request goes
 * from Serve to Take, which decides whether and how to reply, then to Answer, which picks the
 * handler by function number, and the reply leaves through Send. Settings are filled in before
 * Start; while the worker runs, the test reads results through the locking getters. Stop ends the
 * worker and must come before the pty goes.
 */
#pragma once

// A simulated water-quality sonde on the master side of a pseudo-terminal: it takes framed
// requests (address, function, length, data, CRC) and answers identification, login, logout,
// level passwords, the log-file directory, information, setup and parameter rows, records,
// the search by time and deletion. It answers only at its own speed. Faults on demand: silence,
// a damaged CRC once, a reply cut to three bytes, a refused setting count, a record count beyond
// the records held. Header only, shared by the sonde suites and the bench.

#include "sonde/link/SondeFrame.h"
#include "tests/support/PtyPair.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <atomic>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <termios.h>
#include <thread>

struct TSimLogParameter {
    int Handle = 1;
    QByteArray Name = "Temp";
    QByteArray Units = "C";
    QByteArray Format = "%.2f";
};

// A variable or calibration value, the same for every parameter.
struct TSimValue {
    QByteArray Name, Abbreviation, Units, Format;
    QByteArray Value = QByteArray(16, '\0');
    QByteArray Choices;
};

struct TSimSensor {
    QByteArray Name, Label;
    float Value = 0;
};

struct TSimLogFile {
    // Requests for setup rows, records and edits name a file by this id, while function 78 counts
    // by position in LogFiles, so the two may differ.
    int Id = 1;
    QByteArray Name = "Test";
    std::int32_t Created = 1000000000;
    std::uint8_t Flags = 0;  // bit 1 manually triggered, bit 7 disabled
    QList<TSimLogParameter> Parameters;
    QList<QPair<QByteArray, QByteArray>> SetupRows;  // group, value (16 bytes)
    QList<QByteArray> Records;                       // the data bytes of each function-81 reply
    std::int64_t ReportedScans = -1;                 // the record count function 78 reports; -1 Records'
};

class TSimulatedSonde {
public:
    // Keeps a reference, so pty must outlive the sonde; an owner of both declares pty first.
    explicit TSimulatedSonde(TPtyPair& pty) : pty(pty) {}
    // A std::thread destroyed while joinable ends the program, so the destructor stops the worker
    // even when a test did not.
    ~TSimulatedSonde() { Stop(); }

    // ---- Settings, set before Start
    int Speed = 19200;  // answers only while the line runs at this speed; 0 any
    std::uint8_t Address = 7;
    QByteArray Manufacturer = "Maker";
    QByteArray Serial = "0123";
    QByteArray Model = "Fathomer";
    QByteArray Revision = "3.21";
    QMap<QByteArray, int> Passwords = {{"4162-0", 3}, {"low", 1}};
    QByteArray LevelPasswords[3] = {"one", "two", "three"};
    std::atomic<int> RefusedPasswordLevel{0};  // a level whose password writes are not taken
    QList<TSimLogFile> LogFiles;
    std::uint32_t MemoryBytes = 0;  // the log memory the directory reports
    QList<QPair<QByteArray, QByteArray>> Settings;  // group, item
    QMap<int, QByteArray> SettingValues;             // by 0-based setting, 16 bytes; zero when absent
    QMap<int, QByteArray> SettingFormats;
    QMap<int, QByteArray> SettingChoices;            // option lines separated by line feeds
    QList<float> Readings;                           // function 77, one per parameter
    QList<std::uint8_t> ReadingStatus;               // the status bytes, 0 when absent
    QByteArray Sdi12Order = QByteArray("\x02\x01\x05", 3);
    std::uint8_t DateOrder = 1, DateDelimiter = 1;
    int ReportedSettings = -1;                      // the count reported; -1 the list's size
    int SettingCountException = 0;                  // exception code answering the count; 0 none
    QList<int> ParameterHandles;
    int ReportedParameters = -1;
    QByteArray ParameterUnits = "u";                // of every parameter
    QByteArray ParameterFormat = "%.2f";
    int VariableCount = 3;                          // of every parameter
    int CalibValueCount = 2;
    QList<TSimValue> Variables, CalibValues;        // the records 1.. of every parameter
    QList<QList<TSimSensor>> SensorSlots;           // slots 1.., each with its sensor records
    QMap<int, QPair<QByteArray, QByteArray>> SlotDrivers;  // by slot: driver name and version
    std::uint8_t ActiveSlotMask = 0;
    QByteArray ManufactureDigits = "031524";        // month, day, year
    std::atomic<bool> Silent{false};  // may be set while the sonde runs
    // Set back to -1 after use, so a repeat of the request gets a sound reply; CutReplyOf stays in
    // force for each reply.
    int DamageCrcOnce = -1;      // function whose first reply goes out with a bad CRC
    int CutReplyOf = -1;         // function answered by its first three bytes only
    int BytesPerSecond = 0;      // paces the replies; 0 as fast as the line takes them

    // The worker reads the plain settings from here on. stop is not reset, so a sonde that was
    // stopped does not serve again.
    void Start() { worker = std::thread([this] { Serve(); }); }
    // May be called twice, as by a test's teardown and then the destructor: the second call finds
    // nothing to join. The worker sees stop within its 5 ms poll, or after finishing the reply it
    // is sending.
    void Stop()
    {
        stop = true;
        if (worker.joinable())
            worker.join();
    }

    // What the sonde saw, read once the link is done.
    QList<int> SpeedsOfRequests() const
    {
        // Returns a copy made under the lock, entry for entry in step with Requests, because Take
        // adds to both at once.
        const std::lock_guard lock(mutex);
        return speeds;
    }
    QList<QByteArray> Requests() const
    {
        const std::lock_guard lock(mutex);
        return requests;
    }
    QList<int> DeletedIds() const
    {
        const std::lock_guard lock(mutex);
        return deleted;
    }
    // The request data of every write of a function (68 passwords, 71 settings, 74 variables, 76
    // calibrations, 83 annotations, 97 sensor setups, 98 software updates, 101 slot resets, 102
    // battery, 103 SDI-12 order, 104 parameter resets, 105 date format, 106 active slots).
    QList<QByteArray> Writes(int function) const
    {
        const std::lock_guard lock(mutex);
        return writes.value(function);
    }
    // New readings while the sonde runs.
    void SetReadings(const QList<float>& readings)
    {
        const std::lock_guard lock(mutex);
        Readings = readings;
    }
    QByteArray LevelPassword(int level) const
    {
        const std::lock_guard lock(mutex);
        return LevelPasswords[level - 1];
    }
    QByteArray SettingValue(int index) const
    {
        const std::lock_guard lock(mutex);
        return SettingValues.value(index, QByteArray(16, '\0'));
    }

    // ---- Record builders
    static QByteArray DataRecord(std::int32_t time, const QList<QPair<std::uint8_t, float>>& values)
    {
        // BuildSondeFrame puts three bytes in front, so the time lands at byte 10 of the frame and
        // value k at byte 15 + 5k, after its status byte.
        QByteArray data(7, '\0');
        data.append(Bytes(time));
        for (const auto& [status, value] : values)
            data.append(char(status)).append(Bytes(value));
        return data;
    }
    static QByteArray Annotation(const QByteArray& text)
    {
        QByteArray data(91, '\0');
        data[5] = 0x40;
        std::memcpy(data.data() + 10, text.constData(), size_t(qMin<qsizetype>(80, text.size())));
        return data;
    }
    // Copies the value as it lies in memory, so multi-byte fields go out low byte first on a
    // little-endian host. T must be a type that memcpy may copy, such as the integers and floats
    // used here.
    template <typename T>
    static QByteArray Bytes(T value)
    {
        QByteArray bytes(sizeof value, '\0');
        std::memcpy(bytes.data(), &value, sizeof value);
        return bytes;
    }
    // Gives zero past the end, so a short request reads as zeros instead of out of range; a
    // negative i is not caught.
    static char At(const QByteArray& bytes, int i) { return i < bytes.size() ? bytes[i] : '\0'; }
    // Gives exactly width bytes, which lets the callers memcpy width bytes out of it: "low" at
    // width 9 becomes three letters and six zeros, while longer text is cut and then has no
    // closing zero.
    static QByteArray Field(const QByteArray& text, int width) { return text.left(width).leftJustified(width, '\0'); }

private:
    // On Linux the master shows the terminal settings made on the slave, so this is the speed the
    // link has chosen. Gives 0 on failure or for a speed not in the table, which matches no
    // nonzero Speed.
    int LineSpeed() const
    {
        termios tio{};
        if (::tcgetattr(pty.Master(), &tio) != 0)
            return 0;
        const speed_t codes[][2] = {{4800, B4800}, {9600, B9600}, {19200, B19200}, {38400, B38400}};
        for (const auto& [value, code] : codes)
            if (::cfgetospeed(&tio) == code)
                return int(value);
        return 0;
    }

    void Serve()
    {
        QByteArray pending;
        while (!stop) {
            // The 5 ms limit brings the loop back to check stop when the line is quiet.
            pollfd p{pty.Master(), POLLIN, 0};
            if (::poll(&p, 1, 5) <= 0)
                continue;
            char buffer[512];
            const ssize_t n = ::read(pty.Master(), buffer, sizeof buffer);
            // A failed read does not end the worker: on Linux the master gives an error while
            // nobody has the slave open, and the link may open it later.
            if (n <= 0)
                continue;
            pending.append(buffer, int(n));
            // Five bytes is a frame without data: address, function, length and two of CRC. A
            // length byte of 9 makes the frame 14 bytes, and the loop waits for the rest before
            // cutting it off.
            while (pending.size() >= 5) {
                const int length = 5 + std::uint8_t(pending[2]);
                if (pending.size() < length)
                    break;
                const QByteArray frame = pending.left(length);
                pending.remove(0, length);
                if (!SondeFrameValid(frame)) {
                    // After a bad CRC the length byte cannot be relied on, so the next frame's
                    // start is unknown and all bytes held are dropped.
                    pending.clear();
                    break;
                }
                Take(frame);
            }
        }
    }

    // Notes a request before deciding on it, so those met with silence, at a wrong speed or for
    // another address are counted too. Address 0 reaches the sonde whatever its own address is.
    void Take(const QByteArray& frame)
    {
        const int speed = LineSpeed();
        {
            const std::lock_guard lock(mutex);
            speeds << speed;
            requests << frame;
        }
        const std::uint8_t to = std::uint8_t(frame[0]);
        if (Silent || (Speed != 0 && speed != Speed) || (to != 0 && to != Address))
            return;
        const int function = std::uint8_t(frame[1]);
        const QByteArray data = frame.mid(3, frame.size() - 5);
        // The request takes effect before the reply is spoilt, so a write whose reply is damaged
        // or cut is carried out again when the link repeats it.
        QByteArray reply = Answer(function, data);
        if (function == DamageCrcOnce) {
            DamageCrcOnce = -1;
            reply[reply.size() - 1] = char(reply[reply.size() - 1] ^ 0x55);
        }
        if (function == CutReplyOf)
            reply.truncate(3);
        Send(reply);
    }

    void Send(const QByteArray& reply)
    {
        if (BytesPerSecond <= 0) {
            pty.Write(reply);
            return;
        }
        // Sends 16 bytes, then waits the time they take: at 1920 bytes per second 16,000,000 /
        // 1920 gives 8333 microseconds. The worker reads no request meanwhile, and a shorter last
        // piece waits as long.
        for (int at = 0; at < reply.size(); at += 16) {
            pty.Write(reply.mid(at, 16));
            std::this_thread::sleep_for(std::chrono::microseconds(16'000'000LL / BytesPerSecond));
        }
    }

    QByteArray Reply(int function, const QByteArray& data) const { return BuildSondeFrame(Address, std::uint8_t(function), data); }
    // Built by hand because an exception has no length byte: address, function with bit 7 set,
    // code, CRC low byte first. A refused password gives 0xC1 (65 + 128) and 0x81 (129).
    QByteArray Exception(int function, int code) const
    {
        QByteArray frame;
        frame.append(char(Address)).append(char(function | 0x80)).append(char(code));
        const std::uint16_t crc = ModbusCrc16(frame);
        return frame.append(char(crc & 0xFF)).append(char(crc >> 8));
    }

    const TSimLogFile* FileById(int id) const
    {
        for (const TSimLogFile& file : LogFiles)
            if (file.Id == id)
                return &file;
        return nullptr;
    }

    // Runs on the worker without the mutex, which is not recursive: handlers lock it themselves,
    // so a caller that held it while calling Written or WriteSetting would lock up.
    QByteArray Answer(int function, const QByteArray& data)
    {
        switch (function) {
        case 64: {
            QByteArray d(55, '\0');
            // offset counts from the start of the frame, so 3 is taken off for address, function
            // and length: Manufacturer at 3 lands at d[0].
            auto put = [&d](int offset, const QByteArray& text, int width) {
                std::memcpy(d.data() + offset - 3, Field(text, width).constData(), size_t(width));
            };
            put(3, Manufacturer, 16);
            put(20, Serial, 8);
            put(29, Model, 16);
            put(46, Revision, 5);
            put(52, "2.0", 5);
            return Reply(64, d);
        }
        case 65: {
            // The password comes padded with zeros, which must go before the lookup; the reply's
            // byte is the level it grants.
            const QByteArray password = data.left(data.indexOf('\0'));
            if (!Passwords.contains(password))
                return Exception(65, 129);
            return Reply(65, QByteArray(1, char(Passwords.value(password))));
        }
        case 66: return Reply(66, QByteArray(1, '\0'));
        case 67: return Reply(67, Field(LevelPasswords[0], 9) + Field(LevelPasswords[1], 9) + Field(LevelPasswords[2], 9));
        case 70: return Setting(std::uint8_t(At(data, 0)));
        case 72: return Parameter(std::uint8_t(At(data, 0)));
        case 73:
        case 75: {
            // Byte 2 is the record number, counted from 1; 0 asks how many there are. ValueRecord
            // is reached only with at least three bytes, which its copy of the first two needs.
            if (At(data, 2) != 0)
                return ValueRecord(function, data);
            QByteArray d(4, '\0');
            d[3] = char(function == 73 ? VariableCount : CalibValueCount);
            return Reply(function, d);
        }
        case 74: return WriteVariable(data);
        case 96: return Sensor(std::uint8_t(At(data, 0)), std::uint8_t(At(data, 1)));
        case 97: return Written(97, data, 2);
        case 98: return Written(98, data, 2);
        case 99: {
            if (!SlotDrivers.contains(std::uint8_t(At(data, 0))))
                return Exception(99, 2);
            const QPair<QByteArray, QByteArray> driver = SlotDrivers.value(std::uint8_t(At(data, 0)));
            return Reply(99, QByteArray(1, At(data, 0)) + Field(driver.first, 16) + Field(driver.second, 9));
        }
        case 101: return Written(101, data, 1);
        case 106: {
            // 0xFF asks for the mask without changing it. The cast matters: At gives a char, and
            // where char is signed 0xFF arrives as -1 and would never equal the int 255.
            if (At(data, 0) != char(0xFF)) {
                ActiveSlotMask = std::uint8_t(At(data, 0));
                Written(106, data, 1);
            }
            return Reply(106, QByteArray(1, char(ActiveSlotMask)));
        }
        case 76: return Written(76, data, 2);
        case 104: return Written(104, data, 1);
        case 107: return Reply(107, ManufactureDigits.leftJustified(9, '\0'));
        case 71: return WriteSetting(data);
        case 77: return CurrentValues();
        case 100: return Reply(100, {});
        case 102: return Written(102, data, 1);
        case 103: return data.isEmpty() ? Reply(103, Sdi12Order) : WriteSdi12Order(data);
        case 68: return WritePassword(data);
        case 105: {
            if (At(data, 0) != char(0xFF)) {
                DateOrder = std::uint8_t(At(data, 0));
                DateDelimiter = std::uint8_t(At(data, 1));
                Written(105, data, 0);
            }
            QByteArray d;
            d.append(char(DateOrder)).append(char(DateDelimiter));
            return Reply(105, d);
        }
        case 78: return LogFileInfo(std::uint8_t(At(data, 0)));
        case 79: return SetupRow(std::uint8_t(At(data, 0)), At(data, 1), std::uint8_t(At(data, 2)));
        case 80: return EditLogFile(data);
        case 81: return At(data, 0) == 0 ? Record(data) : FindByTime(data);
        case 83: return Written(83, data, 1);
        case 82: {
            const std::lock_guard lock(mutex);
            // The deletion is noted but LogFiles keeps the file, so the directory goes on listing
            // it.
            deleted << std::uint8_t(At(data, 0));
            return Reply(82, QByteArray(1, '\0'));
        }
        default: return Exception(function, 1);
        }
    }

    // Keeps the request data for Writes and answers with replyBytes zeros; it changes no value of
    // the sonde itself.
    QByteArray Written(int function, const QByteArray& data, int replyBytes)
    {
        const std::lock_guard lock(mutex);
        writes[function] << data;
        return Reply(function, QByteArray(replyBytes, '\0'));
    }

    // Function 68: level, the password padded to 9; RefusedPasswordLevel answers but keeps its old one.
    QByteArray WritePassword(const QByteArray& data)
    {
        const int level = std::uint8_t(At(data, 0));
        if (level < 1 || level > 3 || data.size() != 10)
            return Exception(68, 2);
        const std::lock_guard lock(mutex);
        writes[68] << data;
        // The refused write is noted and echoed like the others, so the reply gives no sign of it;
        // reading the passwords with function 67 does.
        if (level != RefusedPasswordLevel)
            LevelPasswords[level - 1] = data.mid(1).split('\0').first();
        return Reply(68, data);
    }

    QByteArray ValueRecord(int function, const QByteArray& data)
    {
        const QList<TSimValue>& values = function == 73 ? Variables : CalibValues;
        const int n = std::uint8_t(At(data, 2));
        if (n > values.size())
            return Exception(function, 2);
        const TSimValue& value = values[n - 1];
        QByteArray d(251, '\0');
        std::memcpy(d.data(), data.constData(), 2);
        d[2] = char(n);
        const auto put = [&d](int offset, const QByteArray& field, int width) {
            std::memcpy(d.data() + offset - 3, Field(field, width).constData(), size_t(width));
        };
        put(6, value.Name, 33);
        put(39, value.Abbreviation, 9);
        put(48, value.Units, 9);
        put(57, value.Format, 9);
        put(66, value.Value, 16);
        put(125, value.Choices, 129);
        return Reply(function, d);
    }

    // Function 96: the slot count (0, 0), a slot's record count (s, 0) or a record (s, a).
    QByteArray Sensor(int slot, int n)
    {
        // value(slot - 1) gives an empty list for an unknown slot, so its count is 0, while a
        // record of that slot is refused below.
        if (n == 0) {
            QByteArray d(3, '\0');
            d[2] = char(slot == 0 ? SensorSlots.size() : SensorSlots.value(slot - 1).size());
            return Reply(96, d);
        }
        if (slot < 1 || slot > SensorSlots.size() || n > SensorSlots[slot - 1].size())
            return Exception(96, 2);
        const TSimSensor& sensor = SensorSlots[slot - 1][n - 1];
        QByteArray d(232, '\0');
        d[0] = char(slot);
        d[1] = char(n);
        std::memcpy(d.data() + 2, Field(sensor.Name, 33).constData(), 33);
        std::memcpy(d.data() + 44, Bytes(sensor.Value).constData(), 4);
        std::memcpy(d.data() + 103, Field(sensor.Label, 129).constData(), 129);
        return Reply(96, d);
    }

    // Function 74: handle, abbreviation, units, value.
    QByteArray WriteVariable(const QByteArray& data)
    {
        const std::lock_guard lock(mutex);
        // Noted before the search, so a write that matches no variable, and gets exception 3, is
        // in Writes too.
        writes[74] << data;
        for (TSimValue& value : Variables)
            if (Field(value.Abbreviation, 9) == data.mid(2, 9) && Field(value.Units, 9) == data.mid(11, 9)) {
                value.Value = data.mid(20, 16);
                return Reply(74, QByteArray(20, '\0'));
            }
        return Exception(74, 3);
    }

    QByteArray WriteSdi12Order(const QByteArray& data)
    {
        const std::lock_guard lock(mutex);
        writes[103] << data;
        Sdi12Order = data;
        return Reply(103, {});
    }

    // Finds the setting by group and item padded to nine bytes each, since the request carries no
    // index. Unlike WriteVariable it notes just the writes that match a setting.
    QByteArray WriteSetting(const QByteArray& data)
    {
        for (int i = 0; i < Settings.size(); ++i)
            if (Field(Settings[i].first, 9) == data.left(9) && Field(Settings[i].second, 9) == data.mid(9, 9)) {
                const std::lock_guard lock(mutex);
                SettingValues[i] = data.mid(18, 16);
                writes[71] << data;
                // Reply puts Address into the frame, so it must run before the change below: with
                // the sonde at 7 and a new address 9, this reply still comes from 7.
                const QByteArray reply = Reply(71, QByteArray(18, '\0'));
                // A new ModBus address holds from the next request on.
                if (Settings[i].first == "QVRBUS" && Settings[i].second == "Address")
                    Address = std::uint8_t(At(data, 18));
                return reply;
            }
        return Exception(71, 2);
    }

    QByteArray CurrentValues()
    {
        const std::lock_guard lock(mutex);
        // Five bytes follow per parameter, status then float, so three parameters make 17 bytes.
        // value(k) gives zero where Readings or ReadingStatus is the shorter list, and the frame
        // keeps its length.
        QByteArray d(2, '\0');
        for (int k = 0; k < ParameterHandles.size(); ++k)
            d.append(char(ReadingStatus.value(k))).append(Bytes(Readings.value(k)));
        return Reply(77, d);
    }

    // Function 80: create (0), enable (1), disable (2), a setup row (3), add (4) or remove (5) a
    // parameter.
    QByteArray EditLogFile(const QByteArray& data)
    {
        const int code = At(data, 0);
        const std::lock_guard lock(mutex);
        writes[80] << data;
        if (code == 0) {
            TSimLogFile file;
            // Takes one more than the highest id: with files 1 and 4 the new one gets 5, and an
            // empty directory gives 1. The number must stay within 255, as requests carry it in
            // one byte.
            for (const TSimLogFile& other : LogFiles)
                file.Id = qMax(file.Id, other.Id + 1);
            file.Name = data.mid(2, 33);
            file.Name.truncate(file.Name.indexOf('\0') < 0 ? file.Name.size() : file.Name.indexOf('\0'));
            file.Flags = 0x80;
            for (const char* group : {"Start DT", "Stop DT", "Interval", "Sensor", "Circltr", "Audio"})
                file.SetupRows << qMakePair(QByteArray(group), QByteArray(16, '\0'));
            LogFiles << file;
            return Reply(80, QByteArray(2, '\0'));
        }
        TSimLogFile* file = nullptr;
        for (TSimLogFile& candidate : LogFiles)
            if (candidate.Id == std::uint8_t(At(data, 1)))
                file = &candidate;
        if (!file)
            return Exception(80, 2);
        // Low byte first: 0x2C and 0x01 give 300. Worked out for each code, but used by 4 and 5
        // alone; for the others At keeps a short request in range.
        const int handle = std::uint8_t(At(data, 2)) | std::uint8_t(At(data, 3)) << 8;
        switch (code) {
        case 1: file->Flags &= 0x7F; return Reply(80, QByteArray(2, '\0'));
        case 2: file->Flags |= 0x80; return Reply(80, QByteArray(2, '\0'));
        case 3:
            for (auto& [group, value] : file->SetupRows)
                if (Field(group, 9) == data.mid(2, 9))
                    value = data.mid(20, 16);
            return Reply(80, QByteArray(20, '\0'));
        case 4: file->Parameters << TSimLogParameter{handle, "P", "u", "%.2f"}; return Reply(80, QByteArray(4, '\0'));
        case 5:
            file->Parameters.removeIf([handle](const TSimLogParameter& p) { return p.Handle == handle; });
            return Reply(80, QByteArray(4, '\0'));
        default: return Exception(80, 1);
        }
    }

    QByteArray Setting(int n)
    {
        // Refuses the count alone; a request for a row by number is still served.
        if (n == 0 && SettingCountException != 0)
            return Exception(70, SettingCountException);
        if (n == 0) {
            QByteArray d(2, '\0');
            d[1] = char(ReportedSettings >= 0 ? ReportedSettings : Settings.size());
            return Reply(70, d);
        }
        if (n > Settings.size())
            return Exception(70, 2);
        QByteArray d(251, '\0');
        d[0] = char(n);
        std::memcpy(d.data() + 34, Field(Settings[n - 1].first, 9).constData(), 9);
        std::memcpy(d.data() + 43, Field(Settings[n - 1].second, 9).constData(), 9);
        {
            const std::lock_guard lock(mutex);
            std::memcpy(d.data() + 52, Field(SettingFormats.value(n - 1), 9).constData(), 9);
            std::memcpy(d.data() + 61, Field(SettingValues.value(n - 1), 16).constData(), 16);
            std::memcpy(d.data() + 120, Field(SettingChoices.value(n - 1), 131).constData(), 131);
        }
        return Reply(70, d);
    }

    QByteArray Parameter(int n)
    {
        if (n == 0) {
            QByteArray d(2, '\0');
            d[1] = char(ReportedParameters >= 0 ? ReportedParameters : ParameterHandles.size());
            return Reply(72, d);
        }
        if (n > ParameterHandles.size())
            return Exception(72, 2);
        QByteArray d(105, '\0');
        d[0] = char(n);
        std::memcpy(d.data() + 1, Bytes(std::uint16_t(ParameterHandles[n - 1])).constData(), 2);
        std::memcpy(d.data() + 3, Field("Parameter " + QByteArray::number(n), 33).constData(), 33);
        std::memcpy(d.data() + 45, Field(ParameterUnits, 9).constData(), 9);
        std::memcpy(d.data() + 86, Field(ParameterFormat, 9).constData(), 9);
        std::memcpy(d.data() + 95, Field(ParameterFormat, 9).constData(), 9);
        return Reply(72, d);
    }

    QByteArray LogFileInfo(int n)
    {
        if (n == 0) {
            QByteArray d(32, '\0');
            d[2] = char(LogFiles.size());
            d[3] = 9;
            std::memcpy(d.data() + 4, Bytes(MemoryBytes).constData(), 4);
            return Reply(78, d);
        }
        if (n > LogFiles.size())
            return Exception(78, 2);
        // n is the place in the list, from 1; d[1] tells the id that later requests use.
        const TSimLogFile& file = LogFiles[n - 1];
        QByteArray d(50, '\0');
        d[1] = char(file.Id);
        d[2] = char(file.Flags);
        std::memcpy(d.data() + 3, Field(file.Name, 33).constData(), 33);
        std::memcpy(d.data() + 36, Bytes(file.Created).constData(), 4);
        // A ReportedScans above the records held, such as 10 with 4 records, announces records
        // that Record then refuses with exception 2.
        const std::int64_t scans = file.ReportedScans >= 0 ? file.ReportedScans : file.Records.size();
        std::memcpy(d.data() + 44, Bytes(std::uint32_t(scans)).constData(), 4);
        d[48] = char(file.Parameters.size());
        d[49] = char(file.SetupRows.size());
        return Reply(78, d);
    }

    // kind 0 selects setup rows, another value parameter rows; both count from 1, so row 0 is
    // refused like a row past the end.
    QByteArray SetupRow(int id, char kind, int row)
    {
        const TSimLogFile* file = FileById(id);
        if (!file)
            return Exception(79, 2);
        if (kind == 0) {
            if (row < 1 || row > file->SetupRows.size())
                return Exception(79, 2);
            QByteArray d(251, '\0');
            std::memcpy(d.data() + 36, Field(file->SetupRows[row - 1].first, 9).constData(), 9);
            std::memcpy(d.data() + 63, Field(file->SetupRows[row - 1].second, 16).constData(), 16);
            return Reply(79, d);
        }
        if (row < 1 || row > file->Parameters.size())
            return Exception(79, 2);
        const TSimLogParameter& p = file->Parameters[row - 1];
        QByteArray d(107, '\0');
        std::memcpy(d.data() + 3, Bytes(std::uint16_t(p.Handle)).constData(), 2);
        std::memcpy(d.data() + 38, Field(p.Name, 9).constData(), 9);
        std::memcpy(d.data() + 47, Field(p.Units, 9).constData(), 9);
        std::memcpy(d.data() + 97, Field(p.Format, 9).constData(), 9);
        return Reply(79, d);
    }

    QByteArray Record(const QByteArray& data)
    {
        const TSimLogFile* file = FileById(std::uint8_t(At(data, 1)));
        // Three bytes, low first, and counted from 0: 2, 1, 0 mean record 258. Records holds
        // finished data bytes, so they go out as they are.
        const int index = std::uint8_t(At(data, 2)) | std::uint8_t(At(data, 3)) << 8 | std::uint8_t(At(data, 4)) << 16;
        if (!file || index >= file->Records.size())
            return Exception(81, 2);
        return Reply(81, file->Records[index]);
    }

    // The request is not looked at: each search gets the same ten bytes.
    QByteArray FindByTime(const QByteArray&)
    {
        QByteArray d(10, '\0');
        d[2] = char(0x80);
        return Reply(81, d);
    }

    TPtyPair& pty;
    std::thread worker;
    std::atomic<bool> stop{false};
    // Mutable so the const getters can lock it. It guards the members declared below it and the
    // settings that the test reads or changes through methods while the worker runs.
    mutable std::mutex mutex;
    QList<int> speeds;
    QList<QByteArray> requests;
    QList<int> deleted;
    QMap<int, QList<QByteArray>> writes;
};
