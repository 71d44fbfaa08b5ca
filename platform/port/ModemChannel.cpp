/*
 * Talks to a modem in AT commands over the lower channel until a call stands, then leaves the data
 * to the inherited pass-through. Dial sends the optional initialisation text and the number
 * through Command, which gathers the reply. Both Finish and LinkState depend on the connected flag
 * that Dial sets.
 */
#include "platform/port/ModemChannel.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QThread>

namespace {
// Any of these ends the wait at once, so a busy number does not use up the whole dialling time.
const QStringList DialFailures = {QStringLiteral("NO CARRIER"), QStringLiteral("BUSY"), QStringLiteral("NO DIALTONE"),
                                  QStringLiteral("NO ANSWER"), QStringLiteral("ERROR")};
}

QString TModemChannel::Command(const QString& command, const QStringList& words, int timeoutMs,
                               const std::atomic<bool>* cancel)
{
    // A late reply to an earlier command could otherwise pass for the answer to this one.
    lower->Discard();
    const QByteArray text = command.toLatin1() + '\r';
    lower->Write(text.constData(), text.size());
    QString answer;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs && !(cancel && cancel->load())) {
        char buffer[256];
        const int n = lower->Read(buffer, sizeof buffer);
        if (n > 0) {
            // Gathered across reads because a word may arrive in pieces, such as "CONN" and then
            // "ECT".
            answer += QString::fromLatin1(buffer, n).toUpper();
            for (const QString& word : words)
                if (answer.contains(word))
                    return answer;
        } else {
            lower->WaitReadable(int(qMax<qint64>(1, timeoutMs - timer.elapsed())), cancel);
        }
    }
    // Time-out and cancel also end here, so callers must search the text themselves.
    return answer;
}

int TModemChannel::Dial(const QString& init, const QString& dialPrefix, const QString& number, int timeoutMs,
                        const std::atomic<bool>* cancel, QString* error)
{
    if (!init.isEmpty()) {
        const QString answer = Command(init, {QStringLiteral("OK"), QStringLiteral("ERROR")}, 5000, cancel);
        if (!answer.contains(QLatin1String("OK"))) {
            *error = QStringLiteral("modem initialisation failed: %1").arg(answer.simplified());
            return PortErrorOpen;
        }
    }
    QStringList words = DialFailures;
    words.prepend(QStringLiteral("CONNECT"));
    const QString answer = Command(QStringLiteral("ATD") + dialPrefix + number, words, timeoutMs, cancel);
    if (cancel && cancel->load())
        return PortAborted;
    connected = answer.contains(QLatin1String("CONNECT"));
    if (!connected) {
        *error = QStringLiteral("dialling failed: %1").arg(answer.simplified());
        return PortErrorOpen;
    }
    return PortOk;
}

int TModemChannel::Finish()
{
    if (!connected)
        return PortOk;
    // Cleared first, so a second Finish does not drop DTR again.
    connected = false;
    lower->SetParameter(QStringLiteral("DTR"), QStringLiteral("OFF"));
    QThread::msleep(200);
    return lower->SetParameter(QStringLiteral("DTR"), QStringLiteral("ON"));
}
