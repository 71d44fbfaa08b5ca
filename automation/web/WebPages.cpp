/*
 * Turns a built page into what the connection sends, and holds the helpers that read request
 * parameters and write the response header. A reply may carry deferred work; FinishWebPage runs it
 * under a turn from one of two pools in TWebTurns and puts its result in the reply's place.
 * Parameters are cut from the raw query first and decoded afterwards, so an encoded "&" or "="
 * inside a value cannot split it.
 */
#include "automation/web/WebPages.h"

#include "automation/web/FairTurns.h"
#include "automation/web/HttpMessage.h"
#include "automation/web/WebBase.h"
#include "core/base/HeldTurn.h"
#include "core/db/DatabaseUtils.h"

#include <QDateTime>
#include <algorithm>
#include <cctype>

std::optional<TWebPageReply> FinishWebPage(std::optional<TWebPageReply> page, const TWebPageRequest& request,
                                           TWebTurns& turns, const std::function<bool()>& leave)
{
    // The work's own reply may carry work again, so each round takes a new turn; a reply without
    // work, or none at all, ends the loop.
    while (page && page->Outside) {
        const auto outside = std::move(page->Outside);
        TFairTurns& pool = page->OutsideTurn == TWebPageReply::TTurn::Script ? turns.Scripts : turns.Work;
        TFairTurns::TTurn turn =
            pool.Take(request.RemoteAddress, request.Deadline, leave, page->OutsideYields);
        switch (turn.Outcome()) {
        case TFairTurns::TOutcome::Granted: break;
        // Work that yields and can say so tells its client to come back later, whatever kept it
        // from its turn: a crowd of guessers' time-outs fills no log.
        case TFairTurns::TOutcome::TimedOut:
            // Both conditions count here: a login whose yields are 0 gets the plain time-out
            // reply, though it has OutsideLater.
            return page->OutsideYields && page->OutsideLater ? page->OutsideLater(turn.LaterSeconds())
                                                             : TWebPageReply::OutOfTime();
        case TFairTurns::TOutcome::Refused:
        case TFairTurns::TOutcome::Later:
            return page->OutsideLater ? page->OutsideLater(turn.LaterSeconds()) : TWebPageReply::Busy();
        }
        // A script that sleeps or waits for a peer or the desktop leaves the turn to others meanwhile.
        const THeldTurn held([&turn] { turn.GiveUp(); }, [&turn] { turn.TakeBack(); });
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

TWebPageReply TWebPageReply::Busy()
{
    TWebPageReply reply;
    reply.Refused = true;
    return reply;
}

QByteArray BuildPageResponseHeader(int64_t length, const QByteArray& contentType, bool keepAlive,
                                   const QByteArray& statusLine, int retryAfterSeconds)
{
    const QByteArray now = FormatHttpDate(QDateTime::currentSecsSinceEpoch());
    // Each optional line brings its own leading line break, so leaving one out makes no blank
    // line, which would end the header early.
    return "HTTP/1.0 " + HeaderLineValue(statusLine) + (keepAlive ? "\r\nConnection: Keep-Alive" : "") +
           (retryAfterSeconds > 0 ? "\r\nRetry-After: " + QByteArray::number(retryAfterSeconds) : QByteArray()) +
           "\r\nDate: " + now + "\r\nServer: VANTOR3Qel\r\nContent-Length: " + QByteArray::number(length) +
           "\r\nContent-Type: " + HeaderLineValue(contentType) + "\r\nLast-Modified: " + now + "\r\n\r\n";
}

QByteArray QueryParameter(const QByteArray& query, const QByteArray& name)
{
    for (const QByteArray& pair : query.split('&')) {
        const int equals = pair.indexOf('=');
        // The first match wins and only the first "=" splits: "a=1=2&a=3" gives "1=2" for "a". A
        // pair without "=" is skipped.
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
        // A cut-off "%4" at the end stays as it is. Decoded bytes are not scanned again, so
        // "%2541" gives "%41", not "A".
        if (text[i] == '%' && i + 2 < text.size() && isHex(text[i + 1]) && isHex(text[i + 2])) {
            decoded += char(text.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

QString UrlDecodeNumber(const QByteArray& text)
{
    // Decoding comes first so that an encoded separator is seen: "1%2C5" becomes "1,5" before the
    // comma is replaced.
    return NormalizeDecimalSeparator(QString::fromLatin1(UrlDecodeValue(text)));
}
