#pragma once

// The HTTP/1.0 message layer: header classes, the collector that gathers a request or a CGI
// output, the request-line check, URL decoding, HTTP dates and reason phrases.

#include <QByteArray>
#include <QList>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

// Header fields of one class, kept in the order in which they are written. A field's name is
// matched in upper case without its colon.
class THeaderFields {
public:
    explicit THeaderFields(std::span<const char* const> names) : names(names), values(names.size()) {}

    // Whether the name belongs to this class; its value is stored then.
    bool SetField(const QByteArray& upperName, const QByteArray& value);
    QByteArray Field(const char* name) const;
    void Set(const char* name, const QByteArray& value);
    // "Name: value" CR LF for every field that is not empty, in order.
    QByteArray GetText() const;

protected:
    int indexOf(const QByteArray& name) const;

    std::span<const char* const> names;
    QList<QByteArray> values;
};

class TGeneralHeader : public THeaderFields {
public:
    TGeneralHeader();
};

class TRequestHeader : public THeaderFields {
public:
    TRequestHeader();
};

class TResponseHeader : public THeaderFields {
public:
    TResponseHeader();
};

// The entity lines, the body and the two CGI-only fields Status and Location, which are never
// written as lines.
class TEntityHeader : public THeaderFields {
public:
    TEntityHeader();
    bool SetField(const QByteArray& upperName, const QByteArray& value);

    QByteArray Body;
    int64_t ContentLength = 0;
    QByteArray Status;
    QByteArray Location;
};

// A value as a reply header line may carry it: cut at its first CR or LF, so that no value, from
// whatever source, adds lines of its own to a reply header.
QByteArray HeaderLineValue(const QByteArray& value);

// Splits a header line into its name (upper case, without the colon) and value; false for a line
// shorter than 4 characters.
bool ParseHeaderLine(const QByteArray& line, QByteArray& upperName, QByteArray& value);

// Gathers one request (or one CGI output): header lines up to the empty line, then the body.
class TCollector {
public:
    // headerLimit: the most header bytes accepted (the empty line included). bareLineFeeds: a
    // lone LF ends a header line as CR LF does (the output of programs of this platform).
    explicit TCollector(int64_t headerLimit, bool bareLineFeeds = false)
        : headerLimit(headerLimit), bareLineFeeds(bareLineFeeds)
    {
    }

    // False when the header grows beyond its limit.
    bool Collect(const char* bytes, int64_t count);
    bool HasLines() const { return !lines.isEmpty(); }
    QByteArray TakeLine() { return lines.takeFirst(); }
    bool SetContentLength(int64_t n);

    bool Parsed = false;
    bool HeaderComplete = false;
    bool Complete = false;
    int64_t ExpectedLength = 0;
    QByteArray Body;

private:
    int64_t headerLimit;
    bool bareLineFeeds;
    int64_t headerBytes = 0;
    QList<QByteArray> lines;
    QByteArray line;
};

// Refuses control characters other than CR and LF and unbalanced double quotes; a quoted part is
// written with every byte as "%" and two lower-case hex digits, without its quotes.
bool CheckRequestLine(QByteArray& line);
// The path form of URL decoding; nothing when the text holds a character that may not appear in
// it or a "%" without two hex digits, or when the decoded text holds a control character.
std::optional<QByteArray> DecodeRequestPath(const QByteArray& text);

// RFC 1123 form in UTC; empty for a time that cannot be converted.
QByteArray FormatHttpDate(int64_t seconds);
// RFC 1123 and RFC 850 forms (a leading weekday word is required); -1 when it does not read.
int64_t ParseHttpDate(const QByteArray& text);

// The reason phrase of an HTTP/1.1 status code; empty for a code the table does not list.
QByteArray ReasonPhrase(int code);

// The text with & < > " ' written as entities, for generated pages.
QByteArray HtmlEscape(const QByteArray& text);
