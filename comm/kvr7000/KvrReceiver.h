#pragma once

// The transfers of one KVR7000 logger over a connected port: its parameters, its sliding file,
// its mass memory and its collection file. Each sends its request with repetition and reads the
// answer in the caller's thread.

#include "KvrFraming.h"
#include "KvrRequests.h"
#include "KvrTransfer.h"

class TKVR7000P;

// What a measurement or collection transfer brought.
struct TKvrReadResult {
    bool Complete = false;  // the whole answer came
    QByteArray Payload;     // what may be processed (empty when nothing may)
    int StatusByte = 0;
};

class TKvrReceiver {
public:
    TKvrReceiver(TPexaPort& port, const TKvrLinkSettings& settings, const TKvrAddress& own, const TKvrAddress& station,
                 std::function<qint64()> tick = {}, TKvrTransferSink sink = {}, std::function<bool()> cancelled = {});

    // True when the whole parameter file came without a bad codeword; it is then loaded into
    // parameters.
    bool ReadParameters(TKVR7000P& parameters);
    // The payload is kept whenever a message numbered above 0 came, also after a time-out.
    TKvrReadResult ReadMeasurements(TKvrFile file, const TKvrPeriod& period);
    // The payload (collection header and data) only when the whole answer came.
    TKvrReadResult ReadCollectionFile();

private:
    std::function<void()> Acknowledger();

    TPexaPort& Port;
    TKvrLinkSettings Settings;
    TKvrAddressing Addressing;
    TKvrTransfer Transfer;
};
