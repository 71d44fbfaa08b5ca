/*
 * Converts entry text to a small RTF stream and gets plain text back from RTF or UTF-8 bytes.
 * WriteInfoRtf emits a fixed header, then passes each paragraph through AppendEscaped, so the
 * stream is pure ASCII. ReadInfoText chooses by the leading bytes: RTF goes to a TRtfReader, which
 * walks the bytes once with a shared position and a stack of group states, while other data is
 * decoded directly. Both directions use the same Windows-1252 table, so a character written by its
 * code comes back unchanged.
 */
#include "shell/info/InfoRtf.h"

#include <QList>
#include <QStringList>
#include <array>
#include <cctype>

namespace {

// Windows-1252 at 0x80..0x9F; 0 marks the codes it leaves undefined.
constexpr std::array<char16_t, 32> Cp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Gives the Windows-1252 byte of a character, or -1 when the table has none: U+20AC is at index 0
// and gives 0x80. Printable ASCII also gives -1, because AppendEscaped has written it before
// asking.
int Cp1252Code(char16_t c)
{
    if (c >= 0xA0 && c <= 0xFF)
        return c;
    for (size_t i = 0; i < Cp1252High.size(); ++i)
        if (Cp1252High[i] != 0 && Cp1252High[i] == c)
            return int(0x80 + i);
    return -1;
}

QChar Cp1252Char(int code)
{
    if (code >= 0x80 && code <= 0x9F && Cp1252High[size_t(code - 0x80)] != 0)
        return QChar(Cp1252High[size_t(code - 0x80)]);
    return QChar(code);
}

// Control characters below 0x20 other than tab match no branch and are dropped.
void AppendEscaped(QByteArray& out, QChar c)
{
    const char16_t u = c.unicode();
    if (u == '\\' || u == '{' || u == '}') {
        out += '\\';
        out += char(u);
    } else if (u == '\t') {
        out += "\\tab ";
    } else if (u >= 0x20 && u < 0x7F) {
        out += char(u);
    } else if (const int code = Cp1252Code(u); code >= 0) {
        out += "\\'" + QByteArray::number(code, 16).rightJustified(2, '0');
    } else if (u >= 0x20) {
        out += "\\u" + QByteArray::number(int(qint16(u))) + '?';
    }
}

// Groups whose content is not text of the document.
bool IsHiddenDestination(const QByteArray& word)
{
    static const QByteArrayList hidden = {"fonttbl", "colortbl", "stylesheet", "info",     "pict",
                                          "header",  "footer",   "object",     "listtable", "listoverridetable",
                                          "themedata", "datastore", "latentstyles", "generator", "xmlnstbl"};
    return hidden.contains(word);
}

// One reader serves one stream, and data is a reference, so the byte array must outlive the
// reader.
class TRtfReader {
public:
    explicit TRtfReader(const QByteArray& data) : data(data) {}

    QString Read()
    {
        struct TGroup {
            bool hidden;
            int skipAfterUnicode;
        };
        QList<TGroup> groups{{false, 1}};
        while (pos < data.size()) {
            const char c = data[pos++];
            if (c == '{') {
                // A group starts with its parent's state, so groups inside a hidden one stay
                // hidden, and its own changes end at the closing brace.
                groups.append(groups.last());
            } else if (c == '}') {
                // The bottom entry stays even after a surplus closing brace, so last() is valid.
                if (groups.size() > 1)
                    groups.removeLast();
            } else if (c == '\\') {
                ReadControl(groups.last().hidden, groups.last().skipAfterUnicode);
            } else if (c != '\r' && c != '\n' && !groups.last().hidden) {
                text += QChar::fromLatin1(c);
            }
        }
        return text;
    }

private:
    void ReadControl(bool& hidden, int& skipAfterUnicode)
    {
        if (pos >= data.size())
            return;
        const char c = data[pos];
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++pos;
            if (c == '\'') {
                const int code = data.mid(pos, 2).toInt(nullptr, 16);
                pos += 2;
                Emit(hidden, Cp1252Char(code));
            } else if (c == '*') {
                hidden = true;
            } else if (c == '\\' || c == '{' || c == '}') {
                Emit(hidden, QChar::fromLatin1(c));
            } else if (c == '~') {
                Emit(hidden, QChar(0xA0));
            } else if (c == '\r' || c == '\n') {
                Emit(hidden, QChar('\n'));
            }
            return;
        }
        const qsizetype start = pos;
        while (pos < data.size() && std::isalpha(static_cast<unsigned char>(data[pos])))
            ++pos;
        const QByteArray word = data.mid(start, pos - start);
        const qsizetype numberStart = pos;
        if (pos < data.size() && data[pos] == '-')
            ++pos;
        while (pos < data.size() && std::isdigit(static_cast<unsigned char>(data[pos])))
            ++pos;
        const bool hasNumber = pos > numberStart;
        const int number = data.mid(numberStart, pos - numberStart).toInt();
        // One space ends a control word and is not text; a second one is.
        if (pos < data.size() && data[pos] == ' ')
            ++pos;
        if (word == "par" || word == "line")
            Emit(hidden, QChar('\n'));
        else if (word == "tab")
            Emit(hidden, QChar('\t'));
        else if (word == "uc" && hasNumber)
            skipAfterUnicode = number;
        else if (word == "u" && hasNumber) {
            // Undoes the signed form: -10179 + 65536 = 55357, which is 0xD83D.
            Emit(hidden, QChar(char16_t(number < 0 ? number + 0x10000 : number)));
            SkipFallback(skipAfterUnicode);
        } else if (IsHiddenDestination(word))
            hidden = true;
    }

    // The characters a reader without \u support would show instead.
    void SkipFallback(int count)
    {
        // A brace ends the skipping early and is left for Read, which keeps the group stack
        // balanced.
        for (; count > 0 && pos < data.size(); --count) {
            // An escaped byte such as \'e9 counts as one character but takes four bytes.
            if (data[pos] == '\\' && pos + 1 < data.size() && data[pos + 1] == '\'')
                pos += 4;
            else if (data[pos] == '{' || data[pos] == '}')
                return;
            else
                ++pos;
        }
    }

    void Emit(bool hidden, QChar c)
    {
        if (!hidden)
            text += c;
    }

    const QByteArray& data;
    qsizetype pos = 0;
    QString text;
};

}  // namespace

QByteArray WriteInfoRtf(const QString& text)
{
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 ";
    const QStringList paragraphs = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split('\n');
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        if (i > 0)
            out += "\\par\r\n";
        for (const QChar c : paragraphs[i])
            AppendEscaped(out, c);
    }
    out += "}";
    return out;
}

QString ReadInfoText(const QByteArray& data)
{
    if (data.startsWith("{\\rtf"))
        return TRtfReader(data).Read();
    return QString::fromUtf8(data).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}
