/*
 * Turns a Qt socket error into text for notices by looking it up in a fixed table. Errors with a
 * Windows socket code show the number before the words, the others the words alone. The codes come
 * from the table and not from the system, so the text is the same on every platform.
 */
#include "shell/command/SocketErrorText.h"

namespace {

struct TSocketErrorName {
    QAbstractSocket::SocketError Error;
    // Zero also selects the form of the text, so it cannot stand for a real code here.
    int Code;  // 0: no system code
    // Converted as Latin-1, so the words must keep to that character set.
    const char* Words;
};

// Each error stands once, and the order has no meaning. An error added here needs no change in the
// lookup.
constexpr TSocketErrorName SocketErrorNames[] = {
    {QAbstractSocket::ConnectionRefusedError, 10061, "connection refused"},
    {QAbstractSocket::RemoteHostClosedError, 10054, "connection closed by the peer"},
    {QAbstractSocket::HostNotFoundError, 11001, "host not found"},
    {QAbstractSocket::SocketAccessError, 10013, "access denied"},
    {QAbstractSocket::SocketResourceError, 10055, "no buffer space or sockets left"},
    {QAbstractSocket::SocketTimeoutError, 10060, "connection timed out"},
    {QAbstractSocket::DatagramTooLargeError, 10040, "message too long"},
    {QAbstractSocket::NetworkError, 10050, "network is down"},
    {QAbstractSocket::AddressInUseError, 10048, "address already in use"},
    {QAbstractSocket::SocketAddressNotAvailableError, 10049, "address not available"},
    {QAbstractSocket::UnsupportedSocketOperationError, 10045, "operation not supported"},
    {QAbstractSocket::UnfinishedSocketOperationError, 10036, "operation in progress"},
    {QAbstractSocket::ProxyAuthenticationRequiredError, 0, "proxy requires authentication"},
    {QAbstractSocket::SslHandshakeFailedError, 0, "secure handshake failed"},
    {QAbstractSocket::ProxyConnectionRefusedError, 0, "proxy refused the connection"},
    {QAbstractSocket::ProxyConnectionClosedError, 0, "proxy closed the connection"},
    {QAbstractSocket::ProxyConnectionTimeoutError, 0, "proxy timed out"},
    {QAbstractSocket::ProxyNotFoundError, 0, "proxy not found"},
    {QAbstractSocket::ProxyProtocolError, 0, "proxy protocol error"},
    {QAbstractSocket::OperationError, 0, "operation not allowed in the socket's state"},
    {QAbstractSocket::SslInternalError, 0, "secure connection failed"},
    {QAbstractSocket::SslInvalidUserDataError, 0, "invalid secure connection data"},
    {QAbstractSocket::TemporaryError, 10035, "temporarily unavailable"},
};

}  // namespace

// ConnectionRefusedError gives "10061 (connection refused)", while ProxyNotFoundError, with code
// 0, gives just "proxy not found".
QString SocketErrorText(QAbstractSocket::SocketError error)
{
    for (const TSocketErrorName& name : SocketErrorNames)
        if (name.Error == error)
            return name.Code ? QStringLiteral("%1 (%2)").arg(name.Code).arg(QLatin1String(name.Words))
                             : QLatin1String(name.Words);
    // Reached by values without a row, such as UnknownSocketError, so the caller never gets an
    // empty text.
    return QStringLiteral("unknown socket error");
}
