#include "automation/web/WebPages.h"

#include "automation/web/HttpMessage.h"
#include "automation/web/WebBase.h"

#include <QDateTime>
#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// At most as many pictures are drawn and data periods walked at once as the machine has processors,
// so a flood of such requests cannot take all of its memory.
class TOutsideWorkSlots {
public:
    TOutsideWorkSlots() : free(int(std::max(2u, std::thread::hardware_concurrency()))) {}
    void Acquire()
    {
        std::unique_lock lock(mutex);
        released.wait(lock, [this] { return free > 0; });
        --free;
    }
    void Release()
    {
        {
            std::lock_guard guard(mutex);
            ++free;
        }
        released.notify_one();
    }
    // Holds one slot while it lives.
    class TSlot {
    public:
        explicit TSlot(TOutsideWorkSlots& pool) : owner(pool) { owner.Acquire(); }
        ~TSlot() { owner.Release(); }
        TSlot(const TSlot&) = delete;
        TSlot& operator=(const TSlot&) = delete;

    private:
        TOutsideWorkSlots& owner;
    };

private:
    std::mutex mutex;
    std::condition_variable released;
    int free;
};

}  // namespace

std::optional<TWebPageReply> FinishWebPage(std::optional<TWebPageReply> page)
{
    static TOutsideWorkSlots workSlots;
    while (page && page->Outside) {
        const auto outside = std::move(page->Outside);
        std::optional<TOutsideWorkSlots::TSlot> slot;
        if (page->OutsideTakesSlot)
            slot.emplace(workSlots);
        page = outside();
    }
    return page;
}

TWebPageReply TWebPageReply::OutOfTime()
{
    TWebPageReply reply;
    reply.TimedOut = true;
    return reply;
}

QByteArray BuildPageResponseHeader(int64_t length, const QByteArray& contentType, bool keepAlive,
                                   const QByteArray& statusLine)
{
    const QByteArray now = FormatHttpDate(QDateTime::currentSecsSinceEpoch());
    return "HTTP/1.0 " + HeaderLineValue(statusLine) + (keepAlive ? "\r\nConnection: Keep-Alive" : "") +
           "\r\nDate: " + now + "\r\nServer: VANTOR3Qel\r\nContent-Length: " + QByteArray::number(length) +
           "\r\nContent-Type: " + HeaderLineValue(contentType) + "\r\nLast-Modified: " + now + "\r\n\r\n";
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
