#pragma once

// The acceptance of station alarm calls for one alarm configuration. Between calls the run keeps
// its communication path open and ready (a modem answers calls only while this is so); on each
// tick it looks for an incoming call; the call itself (ExecuteCall) runs in a worker thread: it
// asks the station for its alarm records, writes them to the configuration's protocol file and
// enters them in the alarm and message list. Finish hangs up and names the polling
// configurations whose limit cycle the alarm triggers. Knows nothing of the job scheduler.

#include "comm/alarms/AlmConfig.h"
#include "comm/link/ComPortOwners.h"
#include "comm/link/KomObj.h"
#include "comm/link/KomOwner.h"

#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// Owner code under which alarm configuration n claims its port.
constexpr int AlmOwnerCode(int number)
{
    return ComPortAlarmBase + number;
}

// The Hayes command that switches a modem's auto-answer off again when the port is given up.
inline const QString ModemAutoAnswerOff = QStringLiteral("ATS0=0");

class TKAlmRunObj : public IKomOwner {
public:
    // The communication path with the number (the default reads the path table).
    using TPathReader = std::function<TKomPortParameter(int pathNumber)>;
    // Called with the run texts whenever they change, from the thread that changed them.
    using TStatusListener = std::function<void(const TKomRuntimeText&)>;

    explicit TKAlmRunObj(int number);
    ~TKAlmRunObj() override;

    void SetPathReader(TPathReader reader) { pathReader = std::move(reader); }
    void SetStatusListener(TStatusListener listener) { statusListener = std::move(listener); }

    // Reads the configuration; EDatabaseError when it cannot be read.
    void Init();
    // Readies the line when needed and looks for a call; true when one is coming in.
    bool CheckCall();
    bool PrepareAlarmLink();
    bool CheckIncomingCall();
    // Hangs up; with closePort also switches a modem's auto-answer off and gives up the port.
    void CloseAlarmLink(bool closePort);
    // The call: the station's alarm records to the protocol file and the alarm list. Runs in the
    // worker; an error ends the call, is logged and shown in the status.
    void ExecuteCall();
    // After the call: hangs up (the port stays open unless stopRequested) and returns the names of
    // the polling configurations in the trigger groups the alarm collected.
    QStringList Finish(bool stopRequested);

    int Number() const { return number; }
    TAlmObj& Config() { return config; }
    TKomObj& Kom() { return *kom; }
    TDateTime LastAlarmTime() const { return lastAlarm; }
    TKomRuntimeText RunTexts() const;
    std::atomic<bool>& StopRequest() { return stopRequest; }
    void ShowStatus();

    // IKomOwner
    QString StatusText() const override;
    void SetStatusText(const QString& text) override;
    const std::atomic<bool>* CancelFlag() const override { return &stopRequest; }
    void PortMessage(const QString& text) override;

private:
    void SetRunText(QString TKomRuntimeText::*field, const QString& text);
    bool PrepareModem();
    void ProcessAlarmRecords(const QByteArray& answer);

    int number;
    TAlmObj config;
    std::unique_ptr<TKomObj> kom;
    std::atomic<bool> stopRequest{false};
    mutable std::mutex textLock;  // the worker and the user-interface thread both touch the texts
    TPathReader pathReader;
    TStatusListener statusListener;
    TDateTime lastAlarm = -1;
    bool autoAnswerOn = false;
};
