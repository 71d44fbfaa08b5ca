/*
 * Turns raw HTTP bytes into header fields and a body, and builds the text parts of a reply.
 * TCollector gathers bytes over any number of calls, cutting the header into lines and passing the
 * rest to Body. ParseHeaderLine splits such a line into an upper-case name and a value, the form
 * SetField takes to store it in one of the header groups, and GetText writes a group out again.
 * The other functions keep no state: they check the request line, decode paths, convert dates, and
 * supply reason phrases and escaped HTML.
 */
#include "automation/web/HttpMessage.h"

#include <QDateTime>
#include <algorithm>
#include <stdexcept>

namespace {

// A field is known only if its name is in its group's table. The position in the table is also the
// index of its value, and GetText writes the fields in table order.
constexpr const char* GeneralNames[] = {"Cache-Control", "Connection", "Date", "Pragma",
                                        "Transfer-Encoding", "Upgrade", "Via"};
constexpr const char* RequestNames[] = {
    "Accept",   "Accept-Charset",      "Accept-Encoding", "Accept-Language", "Authorization",
    "From",     "Host",                "If-Modified-Since", "If-Match",      "If-None-Match",
    "If-Range", "If-Unmodified-Since", "Max-Forwards",    "Proxy-Authorization", "Range",
    "Referer",  "User-Agent",          "Cookie"};
constexpr const char* ResponseNames[] = {"Age",    "Location", "Proxy-Authenticate", "Public",          "Retry-After",
                                         "Server", "Vary",     "Warning",            "WWW-Authenticate"};
constexpr const char* EntityNames[] = {"Allow",         "Content-Base",  "Content-Encoding", "Content-Language",
                                       "Content-Length", "Content-Location", "Content-MD5",  "Content-Range",
                                       "Content-Type",  "ETag",          "Expires",          "Last-Modified",
                                       "Set-Cookie"};

// Sunday comes first because FormatHttpDate takes Qt's day number modulo 7: Monday is 1, and
// Sunday, 7, becomes 0.
constexpr const char* DayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* MonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool IsControl(unsigned char c)
{
    return c < 32 || c == 127;
}

// Gives -1 for a character that is no hex digit, which DecodeRequestPath also uses for an escape
// cut short.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Skips what is not wanted, takes the run that is, and drops the one character after it.
template <typename Wanted>
QByteArray TakeRun(QByteArray& text, Wanted wanted)
{
    int start = 0;
    while (start < text.size() && !wanted(text[start]))
        ++start;
    int end = start;
    while (end < text.size() && wanted(text[end]))
        ++end;
    const QByteArray run = text.mid(start, end - start);
    // Dropping the character after the run eats the separator. "06-Nov-94" read as a number leaves
    // "Nov-94". The minimum covers a run that reaches the end of the text.
    text.remove(0, std::min<qsizetype>(end + 1, text.size()));
    return run;
}

int TakeNumber(QByteArray& text)
{
    const QByteArray digits = TakeRun(text, IsDigit);
    // At most nine digits are taken, so the value always fits an int. No digits at all gives -1
    // too, which callers must check before using the number.
    return digits.isEmpty() || digits.size() > 9 ? -1 : digits.toInt();
}

}  // namespace

// Letter case is ignored, so the upper-case names from ParseHeaderLine match the mixed-case names
// of the tables.
int THeaderFields::indexOf(const QByteArray& name) const
{
    for (size_t i = 0; i < names.size(); ++i)
        if (name.compare(names[i], Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// An unknown name is reported by false and changes nothing, as a peer may send any field. A field
// that comes twice keeps its last value.
bool THeaderFields::SetField(const QByteArray& upperName, const QByteArray& value)
{
    const int index = indexOf(upperName);
    if (index < 0)
        return false;
    values[index] = value;
    return true;
}

// An unknown name and a field without a value both give an empty array, so a caller cannot tell
// them apart.
QByteArray THeaderFields::Field(const char* name) const
{
    const int index = indexOf(name);
    return index < 0 ? QByteArray() : values[index];
}

// Unlike SetField, an unknown name throws: here the name comes from the program, and a wrong one
// is a programming error.
void THeaderFields::Set(const char* name, const QByteArray& value)
{
    const int index = indexOf(name);
    if (index < 0)
        throw std::logic_error(std::string("unknown header field ") + name);
    values[index] = value;
}

QByteArray THeaderFields::GetText() const
{
    QByteArray text;
    // Fields with an empty value are left out, so setting one to an empty array removes it from
    // the output. Each value is cut at its first line break, so it cannot start a header line of
    // its own.
    for (size_t i = 0; i < names.size(); ++i)
        if (!values[int(i)].isEmpty())
            text += QByteArray(names[i]) + ": " + HeaderLineValue(values[int(i)]) + "\r\n";
    return text;
}

TGeneralHeader::TGeneralHeader() : THeaderFields(GeneralNames) {}
TRequestHeader::TRequestHeader() : THeaderFields(RequestNames) {}
TResponseHeader::TResponseHeader() : THeaderFields(ResponseNames) {}
TEntityHeader::TEntityHeader() : THeaderFields(EntityNames) {}

// Status and Location are kept in members of their own, as neither name is in EntityNames, so
// THeaderFields::GetText does not write them. These comparisons are exact, so the name must
// already be in upper case.
bool TEntityHeader::SetField(const QByteArray& upperName, const QByteArray& value)
{
    if (upperName == "STATUS")
        Status = value;
    else if (upperName == "LOCATION")
        Location = value;
    else
        return THeaderFields::SetField(upperName, value);
    return true;
}

QByteArray HeaderLineValue(const QByteArray& value)
{
    const auto end = std::find_if(value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n'; });
    return value.left(end - value.begin());
}

bool ParseHeaderLine(const QByteArray& line, QByteArray& upperName, QByteArray& value)
{
    // A lone CR or LF inside a line would end a reply header line early: no header injection.
    if (line.size() < 4 || line.contains('\r') || line.contains('\n'))
        return false;
    // The name is what stands before the first space, less its last character, the colon: "Host: a
    // b" gives HOST and "a b". Only the first space splits, so the value keeps its own.
    const int space = line.indexOf(' ');
    const QByteArray word = space < 0 ? line : line.left(space);
    upperName = word.left(word.size() - 1).toUpper();
    value = space < 0 ? QByteArray() : line.mid(space + 1);
    return true;
}

// May be called with pieces of any size: an unfinished line and the header's byte count carry over
// to the next call. False means that the header outgrew its limit. True only means that the bytes
// were taken, so the caller looks at HeaderComplete and Complete.
bool TCollector::Collect(const char* bytes, int64_t count)
{
    int64_t i = 0;
    while (!HeaderComplete && i < count) {
        line += bytes[i++];
        // Line endings count as well, and exactly headerLimit bytes still pass. The body is not
        // counted here.
        if (++headerBytes > headerLimit)
            return false;
        // A line feed alone ends a line only when bareLineFeeds is set; otherwise it stays in the
        // line, which ParseHeaderLine then refuses.
        const int ending = line.endsWith("\r\n") ? 2 : (bareLineFeeds && line.endsWith('\n') ? 1 : 0);
        if (ending > 0) {
            // A line of nothing but its ending closes the header and is not stored.
            if (line.size() == ending)
                HeaderComplete = true;
            else
                lines.append(line.left(line.size() - ending));
            line.clear();
        }
    }
    // The piece that ends the header may already hold the start of the body.
    if (HeaderComplete && i < count)
        Body.append(bytes + i, qsizetype(count - i));
    Complete = Body.size() >= ExpectedLength;
    return true;
}

// The length is known only once the header has been read, when Body may already hold bytes, so
// completeness is worked out again here. True means that nothing more need be read.
bool TCollector::SetContentLength(int64_t n)
{
    ExpectedLength = n;
    Complete = Body.size() >= ExpectedLength;
    return Complete;
}

// Takes the quotes out of a request line and writes each byte between them as a percent escape, so
// a quoted space does not split the line: "/a b" in quotes becomes %2f%61%20%62. The line is
// replaced only on success; a control byte below 32 other than CR and LF, or an unclosed quote,
// leaves it as it was.
bool CheckRequestLine(QByteArray& line)
{
    QByteArray rewritten;
    bool quoted = false;
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 && byte != '\r' && byte != '\n')
            return false;
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            rewritten += '%' + QByteArray::number(byte, 16).rightJustified(2, '0');
        else
            rewritten += c;
    }
    if (quoted)
        return false;
    line = rewritten;
    return true;
}

// Decodes each escape once: %41 gives 'A' (4 * 16 + 1 = 65), while %2541 gives the text %41. An
// empty text gives an empty path, not nullopt.
std::optional<QByteArray> DecodeRequestPath(const QByteArray& text)
{
    QByteArray decoded;
    for (int i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            const int high = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
            const int low = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
            if (high < 0 || low < 0)
                return std::nullopt;
            const char byte = char(high * 16 + low);
            // Checked after decoding, so that %00 or %0d is refused like the raw byte.
            if (IsControl(static_cast<unsigned char>(byte)))
                return std::nullopt;
            decoded += byte;
            i += 2;
            continue;
        }
        // These characters are refused only when raw; %3F still gives a question mark. A query
        // must therefore be cut off before the call.
        if (IsControl(static_cast<unsigned char>(c)) || QByteArrayView("\"#<>;?").contains(c))
            return std::nullopt;
        decoded += c;
    }
    return decoded;
}

// Uses the English names above, whatever the locale, and always UTC: 0 gives "Thu, 01 Jan 1970
// 00:00:00 GMT". A time Qt cannot represent gives an empty array.
QByteArray FormatHttpDate(int64_t seconds)
{
    const QDateTime time = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    if (!time.isValid())
        return {};
    const QDate date = time.date();
    const QTime clock = time.time();
    auto two = [](int n) { return QByteArray::number(n).rightJustified(2, '0'); };
    return QByteArray(DayNames[date.dayOfWeek() % 7]) + ", " + two(date.day()) + ' ' +
           MonthNames[date.month() - 1] + ' ' + QByteArray::number(date.year()) + ' ' + two(clock.hour()) + ':' +
           two(clock.minute()) + ':' + two(clock.second()) + " GMT";
}

int64_t ParseHttpDate(const QByteArray& text)
{
    QByteArray rest = text.trimmed();
    const int space = rest.indexOf(' ');
    if (space < 0)
        return -1;
    // The weekday is dropped unread, so it is not checked against the date.
    rest.remove(0, space + 1);
    // The order of these calls is the order of the parts in the text, as each one consumes what it
    // reads. Both "06 Nov 1994 08:49:37" and "06-Nov-94 08:49:37" pass, since any separator will
    // do.
    const int day = TakeNumber(rest);
    const QByteArray monthName = TakeRun(rest, IsLetter).toUpper();
    int year = TakeNumber(rest);
    const int hours = TakeNumber(rest);
    const int minutes = TakeNumber(rest);
    const int secs = TakeNumber(rest);
    int month = 0;
    for (int m = 0; m < 12; ++m)
        if (monthName == QByteArray(MonthNames[m]).toUpper())
            month = m + 1;
    if (day < 0 || year < 0 || hours < 0 || minutes < 0 || secs < 0 || month == 0)
        return -1;
    // Short years count from 1900 or 2000: 94 becomes 1994, 49 becomes 2049, and 124 becomes 2024.
    if (year < 200)
        year += year >= 50 ? 1900 : 2000;
    const QDate date(year, month, day);
    const QTime clock(hours, minutes, secs);
    // Catches numbers that were read well but are out of range, such as 30 Feb or second 60.
    if (!date.isValid() || !clock.isValid())
        return -1;
    return QDateTime(date, clock, Qt::UTC).toSecsSinceEpoch();
}

QByteArray ReasonPhrase(int code)
{
    static const std::pair<int, const char*> phrases[] = {
        {100, "Continue"},
        {101, "Switching Protocols"},
        {200, "OK"},
        {201, "Created"},
        {202, "Accepted"},
        {203, "Non-Authoritative Information"},
        {204, "No Content"},
        {205, "Reset Content"},
        {206, "Partial Content"},
        {300, "Multiple Choices"},
        {301, "Moved Permanently"},
        {302, "Moved Temporarily"},
        {303, "See Other"},
        {304, "Not Modified"},
        {305, "Use Proxy"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {402, "Payment Required"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {406, "Not Acceptable"},
        {407, "Proxy Authentication Required"},
        {408, "Request Time-out"},
        {409, "Conflict"},
        {410, "Gone"},
        {411, "Length Required"},
        {412, "Precondition Failed"},
        {413, "Request Entity Too Large"},
        {414, "Request-URI Too Large"},
        {415, "Unsupported Media Type"},
        {431, "Request Header Fields Too Large"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Time-out"},
        {505, "HTTP Version not supported"},
    };
    for (const auto& [number, phrase] : phrases)
        if (number == code)
            return phrase;
    // A code that is not in the table gives an empty phrase, so a caller that needs one must
    // supply its own.
    return {};
}

// Works in one pass, so the ampersands it adds are not escaped again; a second call on the result
// would escape them. Both kinds of quote are replaced, so the text also fits inside a quoted
// attribute.
QByteArray HtmlEscape(const QByteArray& text)
{
    QByteArray escaped;
    for (const char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&#39;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}
