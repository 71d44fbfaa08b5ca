#pragma once

// The Hayes modem layer ("ATMODEM:" + number): on open it sends the initialisation text, dials
// and waits for CONNECT; afterwards it passes the data through. Finish hangs up by dropping DTR.

#include "platform/port/PortChannel.h"

class TModemChannel : public TLayerChannel {
public:
    explicit TModemChannel(TPortChannel* lower) : TLayerChannel(lower) {}
    // init may be empty. Returns PortOk when the modem reported CONNECT within timeoutMs, else a
    // failure with the modem's answer in error.
    int Dial(const QString& init, const QString& dialPrefix, const QString& number, int timeoutMs,
             const std::atomic<bool>* cancel, QString* error);
    int LinkState() override { return connected ? lower->LinkState() : 0; }
    int Finish() override;

private:
    // Sends the command and collects the answer until one of the words comes or the time passes.
    QString Command(const QString& command, const QStringList& words, int timeoutMs, const std::atomic<bool>* cancel);
    bool connected = false;
};
