/*
 * Reads tag values by plain text search instead of an XML parser. XmlTagValue finds the raw text
 * between two tags and the typed readers build on it, turning a missing tag into the caller's
 * fallback and, except for keywords, an unusable value into ERefusedTag. Tags with attributes are
 * not found, and entities come back undecoded.
 */
#include "script/env/functions/StationXmlTags.h"

#include "core/base/ColumnFit.h"

#include <cmath>

// The reason is kept as UTF-8 in the std::runtime_error, which Message() turns back into a QString
// without loss.
ERefusedTag::ERefusedTag(const QString& tag, const QString& reason)
    : std::runtime_error(QStringLiteral("-Tag %1: %2").arg(tag, reason).toStdString())
{
}

std::optional<QString> XmlTagValue(const QString& text, const QString& tag)
{
    const QString open = QLatin1Char('<') + tag + QLatin1Char('>');
    const qsizetype start = text.indexOf(open);
    if (start < 0) {
        return std::nullopt;
    }
    const qsizetype end = text.indexOf(QStringLiteral("</") + tag + QLatin1Char('>'), start + open.size());
    if (end < 0) {
        return std::nullopt;
    }
    return text.mid(start + open.size(), end - start - open.size());
}

std::optional<QString> TakeXmlBlock(QString& text, const QString& tag)
{
    const std::optional<QString> value = XmlTagValue(text, tag);
    if (value) {
        // The block is rebuilt from its value to get its full length. Its first occurrence is the
        // one XmlTagValue found, so repeated calls return the blocks in text order.
        const QString whole = QLatin1Char('<') + tag + QLatin1Char('>') + *value + QStringLiteral("</") +
                              tag + QLatin1Char('>');
        text.remove(text.indexOf(whole), whole.size());
    }
    return value;
}

QString XmlText(const QString& block, const char* tag, int width, const QString& fallback)
{
    const std::optional<QString> value = XmlTagValue(block, QString::fromLatin1(tag));
    if (!value)
        return fallback;
    const QString text = value->trimmed();
    if (const QString refusal = ColumnFitRefusal(QString::fromLatin1(tag), text, width); !refusal.isEmpty())
        throw ERefusedTag(QString::fromLatin1(tag), refusal);
    return text;
}

int XmlInteger(const QString& block, const char* tag, int fallback)
{
    const QString text = XmlTagValue(block, QString::fromLatin1(tag)).value_or(QString()).trimmed();
    if (text.isEmpty()) {
        return fallback;
    }
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok) {
        throw ERefusedTag(QString::fromLatin1(tag), QStringLiteral("\"%1\" is no integer").arg(text));
    }
    return value;
}

float XmlFloat(const QString& block, const char* tag, float fallback)
{
    QString text = XmlTagValue(block, QString::fromLatin1(tag)).value_or(QString()).trimmed();
    if (text.isEmpty()) {
        return fallback;
    }
    // "1,5" becomes 1.5, but "1,234.5" becomes "1.234.5" and is refused: thousands separators are
    // not supported.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const float value = text.toFloat(&ok);
    // The parser also accepts words such as "inf" and "nan", which must not get into a setting.
    if (!ok || !std::isfinite(value)) {
        throw ERefusedTag(QString::fromLatin1(tag), QStringLiteral("\"%1\" is no number").arg(text));
    }
    return value;
}

int XmlKeyword(const QString& block, const char* tag, std::initializer_list<std::pair<const char*, int>> table,
               int fallback)
{
    // Only the text is upper-cased, so the keywords of a table must be written in capitals.
    const QString text = XmlTagValue(block, QString::fromLatin1(tag)).value_or(QString()).trimmed().toUpper();
    for (const auto& [keyword, number] : table) {
        if (text == QLatin1String(keyword)) {
            return number;
        }
    }
    return fallback;
}
