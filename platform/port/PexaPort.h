#pragma once

// A buffered port on Vport, used by the connection object and the KVR7000 receiver. With
// ReceiveMode 0 its can-read event reads into ReceiveBuffer and fires OnData; with any other
// mode the owner reads the port itself.

#include "platform/port/Vport.h"

#include <QByteArray>
#include <functional>

class TPexaPort : public Vport {
public:
    explicit TPexaPort(quint8 receiveMode) : ReceiveMode(receiveMode) {}

    bool Connected = false;
    QString ErrorText;
    int ErrorCode = 0;
    std::function<void()> OnData;
    std::function<void(const QString&)> OnError;
    std::function<void()> OnConnect;
    std::function<void()> OnDrained;
    std::function<void()> OnDisconnect;
    std::function<void()> OnNonStandard;
    std::function<void()> OnProtocol;
    QByteArray TransmitBuffer;
    QByteArray ReceiveBuffer;
    quint8 ReceiveMode;

    void Send(const QByteArray& text);
    int FlushTransmit();  // bytes written; a result <= 0 as it came, nothing removed
    QByteArray TakeReceived();
    int BytesWaiting() { return Vstat(PortStatWaiting); }
    int TransmitSpace() { return Vstat(PortStatTransmitSpace); }
    int ClearInput() { return Vctl(PortCtlDiscardInput, 0); }
    void SetOnData(std::function<void()> handler) { OnData = std::move(handler); }
    void SetOnDrained(std::function<void()> handler) { OnDrained = std::move(handler); }

    void OnCONNECT() override;
    void OnCANREAD() override;
    void OnDISCONNECT() override;
    void OnERROR() override;
    void OnNONSTD() override;
    void OnPROTOCOL() override;
};
