#include "automation/web/WebPages.h"

#include "automation/web/HttpMessage.h"
#include "automation/web/WebBase.h"
#include "core/base/MessageService.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>
#include <cctype>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

std::optional<TWebPageReply> RunGuarded(const std::function<std::optional<TWebPageReply>()>& work)
{
    try {
        return work();
    } catch (const std::exception& error) {
        LogProgramLine(QStringLiteral("Web page failed: %1").arg(QString::fromUtf8(error.what())));
    } catch (...) {
        LogProgramLine(QStringLiteral("Web page failed"));
    }
    return std::nullopt;
}

}  // namespace

std::optional<TWebPageReply> RunPageWork(const std::function<std::optional<TWebPageReply>()>& work, int timeoutMs,
                                         bool& timedOut)
{
    timedOut = false;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        return RunGuarded(work);
    // Shared with the queued call, which may still run after the wait gave up.
    struct TCall {
        std::mutex Lock;
        std::condition_variable Done;
        bool Finished = false;
        std::optional<TWebPageReply> Reply;
    };
    auto call = std::make_shared<TCall>();
    QMetaObject::invokeMethod(
        app,
        [call, work] {
            std::optional<TWebPageReply> reply = RunGuarded(work);
            std::lock_guard guard(call->Lock);
            call->Reply = std::move(reply);
            call->Finished = true;
            call->Done.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(call->Lock);
    if (!call->Done.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return call->Finished; })) {
        timedOut = true;
        return std::nullopt;
    }
    return std::move(call->Reply);
}

QByteArray BuildPageResponseHeader(int64_t length, const QByteArray& contentType, const QByteArray& statusLine)
{
    const QByteArray now = FormatHttpDate(QDateTime::currentSecsSinceEpoch());
    return "HTTP/1.0 " + statusLine + "\r\nConnection: Keep-Alive\r\nDate: " + now +
           "\r\nServer: VANTOR3Qel\r\nContent-Length: " + QByteArray::number(length) +
           "\r\nContent-Type: " + contentType + "\r\nLast-Modified: " + now + "\r\n\r\n";
}

QByteArray QueryParameter(const QByteArray& query, const QByteArray& name)
{
    for (const QByteArray& pair : query.split('&')) {
        const int equals = pair.indexOf('=');
        if (equals >= 0 && pair.left(equals) == name)
            return pair.mid(equals + 1, 5000);
    }
    return {};
}

QByteArray UrlDecodeValue(const QByteArray& text)
{
    auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    QByteArray decoded;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && isHex(text[i + 1]) && isHex(text[i + 2])) {
            decoded += char(text.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}
