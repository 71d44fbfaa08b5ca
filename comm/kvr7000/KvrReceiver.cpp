/*
 * Runs the request and answer exchanges with one logger and turns the answers into loaded
 * parameters or a payload. Each read builds a fresh reader, lets the shared Transfer send the
 * request and feed that reader, then takes the result from it. The reads differ in what they
 * accept from an incomplete answer.
 */
#include "KvrReceiver.h"

#include "KvrParameterSet.h"
#include "platform/port/PexaPort.h"

// The port is held by reference and must outlive the receiver.
TKvrReceiver::TKvrReceiver(TPexaPort& port, const TKvrLinkSettings& settings, const TKvrAddress& own,
                           const TKvrAddress& station, std::function<qint64()> tick, TKvrTransferSink sink,
                           std::function<bool()> cancelled)
    : Port(port)
    , Settings(settings)
    , Addressing(own, station)
    , Transfer(port, settings, std::move(tick), std::move(sink), std::move(cancelled))
{
}

// The function captures this, so it must not be used after the receiver is gone; the readers that
// get it are local to one call.
std::function<void()> TKvrReceiver::Acknowledger()
{
    return [this] { Port.Send(Addressing.Acknowledgement()); };
}

bool TKvrReceiver::ReadParameters(TKVR7000P& parameters)
{
    TKvrMessageReader reader(Addressing.ReplyPrefix(3, 2), Acknowledger(), Settings.AckInterval);
    if (Transfer.Run(Addressing.Request(3, 1, KvrParameterRequest()), reader) != KvrTransferComplete)
        return false;
    // A parameter file with a gap is kept for good and misreads every later run: the logger is
    // asked again next time instead.
    const TKvrPayload payload = AssembleKvrPayload(reader.Messages(), reader.ValidBits());
    // Until this check has passed, parameters keeps its former content.
    if (!payload.Whole)
        return false;
    parameters.LoadFromBytes(payload.Bytes);
    return true;
}

TKvrReadResult TKvrReceiver::ReadMeasurements(TKvrFile file, const TKvrPeriod& period)
{
    TKvrMessageReader reader(Addressing.ReplyPrefix(3, 2), Acknowledger(), Settings.AckInterval);
    TKvrReadResult result;
    result.Complete = Transfer.Run(Addressing.Request(3, 1, KvrMeasurementRequest(file, period)), reader) == KvrTransferComplete;
    // Only the last message's last codeword is partly filled: an answer cut short keeps all it
    // brought.
    if (reader.Number() > 0)
        result.Payload = AssembleKvrPayload(reader.Messages(), result.Complete ? reader.ValidBits() : 48).Bytes;
    // The status is passed on for an incomplete transfer too.
    result.StatusByte = reader.StatusByte();
    return result;
}

TKvrReadResult TKvrReceiver::ReadCollectionFile()
{
    TKvrCollectionReader reader(Addressing, Acknowledger(), Settings.AckInterval);
    TKvrReadResult result;
    result.Complete = Transfer.Run(Addressing.Request(7, 0, {}), reader) == KvrTransferComplete;
    // Unlike a measurement answer, a collection file cut short yields no payload.
    if (result.Complete)
        result.Payload = reader.Payload();
    result.StatusByte = reader.StatusByte();
    return result;
}
