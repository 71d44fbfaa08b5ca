/*
 * Turns port texts into layers and key/value pairs, and in the other direction quotes single
 * values and masks passwords for display. Parsing works from the outside in: at "/" into layers,
 * at "," into a head and its options, at the first "=" into key and value. Quotes are removed only
 * in the last step, so a separator inside them stays hidden until then. A fault ends parsing with
 * no value and puts a message in error when the caller gave one.
 */
#include "platform/port/PortOpenText.h"

namespace {

// Expects the key trimmed and in upper case, as MaskPortOpenText passes it, because the comparison
// is case sensitive.
bool IsPasswordKey(const QString& key)
{
    return key == QLatin1String("PASSWD") || key == QLatin1String("PASSWORD") || key == QLatin1String("PIN");
}

// Splits text at separator characters that stand outside quotes. Quotes are kept, so the parts
// can be split again; an unbalanced quote is reported.
std::optional<QStringList> SplitOutsideQuotes(const QString& text, QChar separator, QString* error)
{
    QStringList parts;
    QString current;
    bool quoted = false;
    for (QChar c : text) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;  // a doubled quote toggles twice and stays inside
        if (c == separator && !quoted) {
            parts << current;
            current.clear();
        } else {
            current += c;
        }
    }
    if (quoted) {
        if (error)
            *error = QStringLiteral("quote not closed in \"%1\"").arg(text);
        return std::nullopt;
    }
    // Empty parts are kept, so even an empty text gives one part and callers can use first() on
    // any result.
    parts << current;
    return parts;
}

// A value as written: 'quoted' with doubled quotes inside, or plain.
QString Unquote(const QString& value)
{
    // The size check keeps a lone quote from counting as both the opening and the closing one.
    // 'it''s' becomes it's.
    if (value.size() >= 2 && value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))
        return value.mid(1, value.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
    return value;
}

std::optional<QPair<QString, QString>> ParseOption(const QString& text, QString* error)
{
    const int eq = text.indexOf(QLatin1Char('='));
    // Position 0 is refused too, since "=5" has no key. Only the first "=" divides: KEY=A=B gives
    // KEY and A=B.
    if (eq <= 0) {
        if (error)
            *error = QStringLiteral("option \"%1\" has no key and value").arg(text);
        return std::nullopt;
    }
    // Blanks around the key are dropped, those around the value belong to it.
    return qMakePair(text.left(eq).trimmed().toUpper(), Unquote(text.mid(eq + 1)));
}

}  // namespace

// The first match counts when a key is repeated, and key must be in upper case, as the parser
// stores it. An option with an empty value looks like an absent one here; HasOption tells them
// apart.
QString TPortLayer::Option(const QString& key) const
{
    for (const auto& [k, v] : Options)
        if (k == key)
            return v;
    return {};
}

bool TPortLayer::HasOption(const QString& key) const
{
    for (const auto& option : Options)
        if (option.first == key)
            return true;
    return false;
}

std::optional<std::vector<TPortLayer>> ParsePortOpenText(const QString& text, QString* error)
{
    const auto layerTexts = SplitOutsideQuotes(text.trimmed(), QLatin1Char('/'), error);
    if (!layerTexts)
        return std::nullopt;
    std::vector<TPortLayer> layers;
    for (const QString& layerText : *layerTexts) {
        if (layerText.trimmed().isEmpty()) {
            // "/ATMODEM:..." is written with a leading "/" behind the layer above it; an empty
            // first part is that separator, any other is a fault.
            if (layers.empty() && layerTexts->size() > 1 && &layerText == &layerTexts->first())
                continue;
            if (error)
                *error = QStringLiteral("empty layer in \"%1\"").arg(text);
            return std::nullopt;
        }
        // Cannot fail: the split at "/" cuts only outside quotes, so each layer text holds an even
        // number of them.
        const auto parts = SplitOutsideQuotes(layerText, QLatin1Char(','), error);
        TPortLayer layer;
        const QString head = parts->first();
        const int colon = head.indexOf(QLatin1Char(':'));
        layer.Name = (colon < 0 ? head : head.left(colon)).trimmed().toUpper();
        if (colon >= 0)
            layer.Argument = Unquote(head.mid(colon + 1));
        for (qsizetype i = 1; i < parts->size(); ++i) {
            const auto option = ParseOption(parts->at(i), error);
            if (!option)
                return std::nullopt;
            layer.Options << *option;
        }
        layers.push_back(layer);
    }
    return layers;
}

// Accepts no empty part: an empty text or a trailing "," fails in ParseOption.
std::optional<QList<QPair<QString, QString>>> ParsePortParameterText(const QString& text, QString* error)
{
    const auto parts = SplitOutsideQuotes(text.trimmed(), QLatin1Char(','), error);
    if (!parts)
        return std::nullopt;
    QList<QPair<QString, QString>> pairs;
    for (const QString& part : *parts) {
        const auto option = ParseOption(part, error);
        if (!option)
            return std::nullopt;
        pairs << *option;
    }
    return pairs;
}

QString QuotePortValue(const QString& value)
{
    static const QString plain = QStringLiteral("._-+*#@:~^&");
    // An empty value is quoted as well, as ''.
    bool safe = !value.isEmpty();
    // The limit of 128 leaves only ASCII letters and digits unquoted; a letter such as ü brings
    // quotes.
    for (QChar c : value)
        safe = safe && (c.isLetterOrNumber() && c.unicode() < 128 ? true : plain.contains(c));
    if (safe)
        return value;
    QString quoted = value;
    return QLatin1Char('\'') + quoted.replace(QLatin1String("'"), QLatin1String("''")) + QLatin1Char('\'');
}

QString MaskPortOpenText(const QString& text)
{
    const auto layerTexts = SplitOutsideQuotes(text, QLatin1Char('/'), nullptr);
    if (!layerTexts)
        return text.contains(QLatin1String("PASSWD"), Qt::CaseInsensitive) ? QStringLiteral("***") : text;
    QStringList layers;
    for (const QString& layerText : *layerTexts) {
        QStringList parts = *SplitOutsideQuotes(layerText, QLatin1Char(','), nullptr);
        for (QString& part : parts) {
            const int eq = part.indexOf(QLatin1Char('='));
            if (eq > 0 && IsPasswordKey(part.left(eq).trimmed().toUpper()))
                part = part.left(eq + 1) + QStringLiteral("***");
        }
        layers << parts.join(QLatin1Char(','));
    }
    return layers.join(QLatin1Char('/'));
}
