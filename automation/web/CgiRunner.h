#pragma once

// CGI/1.1 programs under the web root's cgi-bin folder: finding the document, choosing how to run
// it, its environment, and one run with its input, output, error text and limits.

#include "automation/web/HttpMessage.h"

#include <QByteArray>
#include <QList>
#include <atomic>
#include <memory>
#include <optional>

struct TCgiScript {
    QByteArray Document;  // full local path of the file to run
    QByteArray PathInfo;  // "/a/b" after the document's name; empty when none
};

// Walks the path's components under webRoot/cgi-bin while they are folders; the first that is not
// must be a file inside the cgi-bin folder (by canonical path). requestPath begins "/cgi-bin/"
// in any case.
std::optional<TCgiScript> LocateCgiScript(const QByteArray& webRoot, const QByteArray& requestPath);

// The argument list that runs a document: the document itself when it is executable, else the
// interpreter its "#!" first line names with the document as argument. Empty with error set when
// neither holds.
QList<QByteArray> CgiCommand(const QByteArray& document, QByteArray& error);
// The index argument as the program's command line gets it: none when it holds a double quote,
// & | < > ^ or a control character; else without the spaces and tabs at its ends, and none when
// nothing is left (an empty query adds no empty argument).
std::optional<QByteArray> CgiIndexArgument(const QByteArray& argument);

// What a CGI program is told about its request.
struct TCgiRequest {
    QByteArray WebRoot;
    QByteArray RequestPath;  // decoded, with "/", including the path information
    QByteArray PathInfo;
    QByteArray RemoteHost;
    QByteArray RemoteAddress;
    QByteArray Method;
    QByteArray Query;
    QByteArray Version;
    int Port = 0;
    QByteArray ContentType;
    QByteArray Accept, AcceptCharset, AcceptEncoding, AcceptLanguage, From, Host, Referer, UserAgent, Cookie;
    QByteArray Body;
};

// The server's environment with the CGI variables; a variable of the server's own environment
// that has a CGI name is replaced, so the program reads the request's value.
QList<QByteArray> BuildCgiEnvironment(const TCgiRequest& request);

struct TCgiLimits {
    int64_t HeaderBytes = 64 * 1024;
    int64_t OutputBytes = 64 * 1024 * 1024;
    int TimeoutMs = 60000;
};

// The end of one run.
struct TCgiOutcome {
    enum class TState { Ok, Failed, TimedOut, TooLarge };
    TState State = TState::Failed;
    std::unique_ptr<TEntityHeader> Entity;  // Ok: the output's header lines and body
    QByteArray Error;                       // Failed: the start failure or the program's error text
};

// Runs command (no shell) in folder with the environment, writes body to its standard input and
// collects its output. Killed (with its process group) after the time limit, when its output
// grows beyond the limit, or when stop is set.
TCgiOutcome RunCgiProgram(const QList<QByteArray>& command, const QByteArray& folder,
                          const QList<QByteArray>& environment, const QByteArray& body, const TCgiLimits& limits,
                          const std::atomic<bool>& stop);

// Feeds program output; false when a header line is refused.
bool CollectCgiOutput(TCollector& collector, TEntityHeader& entity, const char* bytes, int64_t count);
