#pragma once

// The pages the server builds itself (login, station tree, data, alarms, jobs) and the script
// pages are filled in by the libraries that own that state, through these slots. Until one is
// registered the server answers such paths as paths nothing serves.

#include <QByteArray>
#include <functional>
#include <optional>

struct TWebPageRequest {
    QByteArray Method;
    QByteArray Path;   // decoded
    QByteArray Query;  // as received
    QByteArray Body;
    QByteArray RemoteAddress;
};

struct TWebPageReply {
    QByteArray ContentType = "text/html";
    QByteArray Body;
};

class IWebPageService {
public:
    virtual ~IWebPageService() = default;
    // The built-in page of a path that no file or CGI program answered; nothing when no page has
    // that path.
    virtual std::optional<TWebPageReply> BuildPage(const TWebPageRequest& request) = 0;
};

class IWebScriptPageService {
public:
    virtual ~IWebScriptPageService() = default;
    // Runs the script page scriptFile (a full local path under the web root).
    virtual std::optional<TWebPageReply> RunScriptPage(const QByteArray& scriptFile,
                                                       const TWebPageRequest& request) = 0;
};

// The value of a query parameter, found by its exact name among the "&"-separated pairs (at
// most 5000 characters, as received); empty when absent.
QByteArray QueryParameter(const QByteArray& query, const QByteArray& name);
// Every "%" with two hex digits after it becomes that byte; everything else stays.
QByteArray UrlDecodeValue(const QByteArray& text);

// Runs page work in the user-interface thread (directly when called there, or when there is no
// application) and waits for it at most timeoutMs. Nothing when the time ran out (timedOut set)
// or the work gave nothing; an exception of the work is logged and gives nothing.
std::optional<TWebPageReply> RunPageWork(const std::function<std::optional<TWebPageReply>()>& work, int timeoutMs,
                                         bool& timedOut);

// The header of every built-in page, picture and script page reply.
QByteArray BuildPageResponseHeader(int64_t length, const QByteArray& contentType, const QByteArray& statusLine = "200 OK");
