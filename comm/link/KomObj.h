#pragma once

// One connection to one station or device: claims a serial port in the port-owner table,
// establishes the link by the path kind (direct line, Hayes modem, central station, infrared
// adapters; ISDN and TAPI report that they are not available here), hangs it up, writes and
// reads raw text, and speaks the loggers' command protocol (KomObjProtocol.cpp). Used by one
// thread at a time; every wait has a time limit and ends early on the owner's cancel.

#include "comm/link/KomOwner.h"
#include "comm/records/CommRecords.h"
#include "intake/raw/RawFileIndex.h"

#include <QByteArray>
#include <QString>
#include <memory>

class TPexaPort;

// Path kinds (KOMTYP) with behaviour of their own.
enum TPathKind : int {
    pkDirect = 0,
    pkHayesModem = 1,
    pkIsdnTerminal = 2,
    pkHybridModem = 3,
    pkV23Modem = 4,
    pkFileTransferLine = 5,  // direct line to a data-logging PC; its transfers may go faster
    pkCentralStation = 6,
    pkIrdaBivex = 7,
    pkIrdaBrisko = 8,
    pkIrdaBuiltIn = 9,
    pkMultiPoint = 11,
    pkMultiPointFixed = 12,
    pkIsdnCapi = 13,
    pkTapi = 14,
};

// Error codes of a connection (added to the port number where marked).
enum TKomError : int {
    keOpenPort = 100,  // + port
    keDial = 110,      // + port
    keRefused = 120,   // + port
    keNoModem = 130,   // + port
    keHangUp = 140,    // + port
    keTapi = 198,
    keIsdnCapi = 199,
    keRawFile = 9998,  // a read whose raw file or index row could not be written; its text says why
    keNoAnswer = 9999,
};

struct TPortTexts {
    QString PortName;  // "COM" + number
    QString Speed;
    QString Frame;     // data bits, parity letter, stop bits
    QString StationSpeed;
    QString StationFrame;
};

// "  -  " joins the parts of a status line.
QString MergeStatusLine(const QString& line, const QString& text);

class TKomObj {
public:
    TKomObj(int workspace, IKomOwner* owner);
    // Releases a port still held, so no error path leaves a port claimed.
    ~TKomObj();
    TKomObj(const TKomObj&) = delete;
    TKomObj& operator=(const TKomObj&) = delete;

    TKomParameter Params;
    bool CrcBlocks = false;
    int BlockNumber = -1;
    bool RawFileWritten = false;
    bool FastCommands = false;
    int Workspace;
    bool PortOpen = false;
    bool LinkUp = false;
    bool Dialled = false;
    bool Infrared = false;
    bool Alive = false;
    int JobEntry = -1;
    bool ReadMeans = false;
    int ErrorCode = 0;
    QString ErrorText;
    bool ImmediateTransfer = false;

    IKomOwner* Owner() const { return owner; }
    TPexaPort* Port() const { return port.get(); }

    void SetStatus(const QString& text, int mode);
    bool NotCancelled() const;
    bool OpenPort(int ownerCode);
    void ClosePort();
    // COMn, claimed for owner code owner before this object was made: OpenPort with that code
    // opens it though it is not free, ClosePort (or the end of this object) releases it.
    void TakeOverPortClaim(int port, int owner);
    bool Connect();
    void HangUp();
    void SendText(const QByteArray& text, bool discardAfter);
    // Writes the text and waits until it is sent, keeping what the peer sent meanwhile for the
    // next read (a terminal shows every byte, its echoes too).
    void SendKeepingInput(const QByteArray& text);
    QByteArray ReadText();
    int ReadBytes(char* buffer, int wanted, int most);
    TPortTexts GetPortTexts() const;
    void WriteModemString(const QString& text);
    void WriteModemStringSlow(const QString& text);
    bool ModemCommand(const QString& command, const QString& okAnswers, int timeoutMs, int tries,
                      const QString& errorAnswers);
    bool ModemHangUp(int tries);
    bool CentralCommand(const QByteArray& text, const QByteArray& expected, int timeoutMs, int tries);

    // ---- Logger command protocol (KomObjProtocol.cpp)
    // One command exchange; the answer, empty when it failed. timeoutMs 0: computed; tries -1:
    // 5 (10 for station types 400 and 1).
    QByteArray Transact(const QByteArray& command, const QByteArray& terminator, int timeoutMs = 0, int tries = -1,
                        const QString& progress = {});
    bool WakeLogger(int timeoutMs, bool keepSpeed);
    bool SearchSpeed();
    bool WakeIrda();
    QString ReadSensorData(const QString& sensor, int tries);
    void ReadStation();
    void SetStationClock(const QString& sensor, bool standardTime);
    QByteArray ReadDC1Answer();
    // The overall answer time-out of a command on this link (ms).
    int AnswerTimeout(const QByteArray& command) const;

    // ---- Small loggers, station types 80-82 (KomObjSmallLogger.cpp)
    // Wakes and selects the logger by the path kind; sets and returns Alive.
    bool SelectSmallLogger();
    // One sensor's day records in numbered blocks ("F1005G"), stored as a raw file. from and to
    // (NoReadDate: all data) receive the days read. Returns the identification block + items,
    // empty when the read failed.
    QString ReadLoggerBlocks(const QString& station, const QString& sensor, int timeoutMs, double& to, double& from);
    // The whole ring memory ("F1001"), stored as a raw file.
    void ReadLoggerMemory();
    // A memory answer of length bytes (data, sum, CR) to command: the checked data, empty when
    // every try failed (then the station is no longer alive). received, when given, gets the
    // bytes of the last try as they came.
    QByteArray ReadMemoryCommand(const QByteArray& command, bool noStartByte, int sumStart, int tries,
                                 int length, QByteArray* received = nullptr);
    // The parameter block ("F1000"), empty when it could not be read; afterwards StationType and
    // FirmwareVersion are those the logger reported.
    QByteArray ReadParameterBlock();
    // Sends a parameter telegram; true when the logger took it ("*" CR).
    bool WriteParameterBlock(const QByteArray& telegram);

    // ---- Remote file transfer with a data-logging PC (KomObjRemoteFiles.cpp)
    // Sends "ZFTP/" + command; true when the station answered "OK". tries -1: 5. wake: the
    // station is woken first, and no command is sent when it never wakes.
    bool FileCommand(const QString& command, int tries, bool wake);
    // Copies a file from the station (direction 'R') or to it, with a faster line for copies
    // from a station on a direct line.
    bool TransferRemoteFile(const QString& remoteName, const QString& localFile, char direction);
    // One file by 1K XMODEM on this link ('R': received into file, which is removed again when
    // the transfer fails).
    bool TransferFileXmodem(const QString& file, char direction, int timeoutMs);

private:
    // Pauses for link ms; false when the owner cancelled meanwhile.
    bool Pause(int milliseconds) const;
    bool Pause(int milliseconds, bool evenWhenCancelled) const;
    int SetLine(const QString& parameters);
    void ClearInput();
    void Drain(int milliseconds);
    void WriteRaw(const QByteArray& bytes);
    void WriteModemText(const QString& text, int pauseAfterEach);
    void DrainModemAnswer();
    QString FrameText() const;
    void Fail(int code, const QString& text);
    // The end of a read: a station that stopped answering fails the read; a manual read says so
    // in a message that closes itself.
    void EndRead(bool manual);
    // Opens a link through the library for the ISDN and TAPI kinds (not available here).
    void ConnectByLibrary(const QString& openText, int code, const QString& name);
    void WakeBivex(bool wake);
    void WakeBrisko();

    // Protocol internals
    void SendCommandText(const QByteArray& text);
    QByteArray ReceiveAnswer(const QByteArray& command, const QByteArray& terminator, int timeoutMs);
    bool SelectStation(int tries);
    bool LineAnswered(int timeoutMs, int stepMs);
    void SwitchFrame(int dataBits);
    void ApplyLineFrame();
    void ReadValues(const QByteArray& command);
    // Stores a read as a raw file of the workspace's pool, noting it in RawFileWritten; false
    // (and the read failed with keRawFile) when the file or its index row could not be written.
    bool StoreReadFile(const QString& station, const QString& sensor, double from, double to,
                       const QByteArray& content);
    // Stores a raw file (content or a copy) in the pool; false, and the read failed, when it
    // could not be stored.
    bool StoreRawFile(TRawFileToStore file);

    // Small-logger internals
    void ReadSmallLoggerStation();
    bool ReadByteWithin(char& c, int timeoutMs);
    QByteArray ReadBytesWithin(int count, int silenceMs);
    // Lets the rest of a refused block pass: what its header announces beyond the bytes received,
    // each within quietMs.
    void PassRefusedBlock(const QByteArray& received, int quietMs);
    // After an EOT: true when nothing but EOT bytes comes within quietMs (0: only what has come
    // already), false at the first other byte, the rest of a block or a next one.
    bool NothingFollowsEot(int quietMs);
    // A memory command's answer: read until it is complete (it ends in its CR and its sum
    // checks), the line falls silent after it began, or the times run out.
    QByteArray ReceiveMemoryAnswer(int length, int sumStart, int firstByteMs, int overallMs);
    void ChangeLineSpeed(int speed);
    void WriteWorkspaceDump(const QString& name, const QByteArray& bytes) const;

    // Remote files (KomObjRemoteFiles.cpp)
    bool WakeFileStation();
    int AwaitFileAnswer();
    void ReadRemoteFileStation();
    void FetchRemoteList();
    void ReadRemoteFiles();
    void DeleteRemoteFiles();
    QString RemoteListPath() const;

    // KVR7000 loggers (KomObjKvr.cpp)
    void ReadKvr7000Station();
    void CollectKvr7000Station();

    // Central-station day read (KomObjCentral.cpp)
    void ReadCentralDay();
    int WaitForCentralCall();
    QByteArray ReceiveCentralAnswer();

    IKomOwner* owner;
    std::unique_ptr<TPexaPort> port;
    int claimedPort = 0;
    int claimedOwner = 0;
};
