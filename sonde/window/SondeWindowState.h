#pragma once

// What the pages of one sonde window share: the inputs it was opened with, the sonde's session,
// what the connection found, the login level, the sonde clock and the sonde text translation.

#include "sonde/window/SondeConnect.h"
#include "sonde/window/SondeLevels.h"
#include "sonde/window/SondeSession.h"
#include "sonde/window/SondeSettingValues.h"
#include "sonde/window/SondeTextTranslation.h"

#include <functional>
#include <memory>
#include <optional>

struct TSondeWindowInputs {
    int Port = 1;             // 1..255
    QString BaudRate;         // empty: the link's default
    bool BaudScan = false;
    bool ExtendedTimeout = false;
    int Workspace = 0;        // for transfers into the station database; 0 none
    QString Station;          // the target station's key, or empty
};

class TSondeWindowState {
public:
    explicit TSondeWindowState(const TSondeWindowInputs& inputs) : Inputs(inputs) {}

    // Its Station is set by the first transfer of a window opened without one.
    TSondeWindowInputs Inputs;
    std::unique_ptr<TSondeSession> Session;
    TSondeConnection Connection;
    bool Connected = false;
    int Level = 0;
    TSondeTextTranslation Translation;
    TSondeClock Clock;
    int TickCounter = 0;           // 0..59, one step a timer tick
    bool DownloadRunning = false;  // no directory polling or clock reads meanwhile
    // Asks the user for a text (caption, prompt, proposal); nothing when cancelled. The window
    // sets a dialog; tests answer themselves.
    std::function<std::optional<QString>(const QString&, const QString&, const QString&)> AskText;
    // Shows a text and a percentage in the window's status bar; set by the window.
    std::function<void(const QString& text, int percent)> ShowStatus;

    TSondeVersionGates Gates() const { return TSondeVersionGates(Connection.Revision); }
    TSondeLevelStates LevelStates() const { return TSondeLevelStates(Level, Gates()); }
    // The sonde's records: in a step's answer, or while the session is idle.
    TQuorvaneSonde& Sonde() { return Session->Sonde(); }
    bool Idle() const { return Session && !Session->Busy(); }

    // The stored value of a setting (group and item); empty when the sonde has none.
    QByteArray Setting(const QString& group, const QString& item = {});
    // The setting's value printed with its own format; empty without the setting.
    QString SettingText(const QString& group, const QString& item = {});
    // A number as the setting's format stores it.
    QByteArray SettingNumber(const QString& group, const QString& item, int number);
    // Stores value in the setting and writes it on the worker; done gets whether the sonde took it.
    // whenWritten runs on the worker right after a successful write, before any later step.
    // False at once when the sonde has no such setting.
    bool WriteSetting(const QString& group, const QString& item, const QByteArray& value,
                      std::function<void(bool)> done = {}, std::function<void(TQuorvaneSonde&)> whenWritten = {});
    // The sonde's time: PC time + the cached offset; a stale offset is read again in the
    // background (not while a log-file download runs) and PC time + the old offset is returned.
    TDateTime SondeTime(bool downloadRunning = false);
    // Reads the "Date-Time" setting again; done runs after the clock took it.
    void ReadSondeClock(std::function<void()> done = {});
};
