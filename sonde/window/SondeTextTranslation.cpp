/*
 * Translates texts through a hash that is filled from name=value lines. Load picks the file by
 * language and hands its lines to SetLines; until lines are set, Translate only trims.
 */
#include "sonde/window/SondeTextTranslation.h"

#include <QFile>
#include <QStringList>

QString TSondeTextTranslation::FileName(int languageOffset)
{
    switch (languageOffset) {
    case 0: return QStringLiteral("QVTexts_de.txt");
    case 20000: return QStringLiteral("QVTexts_fr.txt");
    case 30000: return QStringLiteral("QVTexts_es.txt");
    default: return {};
    }
}

void TSondeTextTranslation::Load(const QString& folder, int languageOffset)
{
    // Cleared before the file is tried, so a change to a language without a file leaves no earlier
    // texts behind.
    loaded = false;
    values.clear();
    const QString name = FileName(languageOffset);
    QFile file(folder + QLatin1Char('/') + name);
    if (name.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    SetLines(QString::fromLatin1(file.readAll()).split(QLatin1Char('\n')));
}

void TSondeTextTranslation::SetLines(const QStringList& lines)
{
    loaded = true;
    values.clear();
    for (const QString& line : lines) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // A line needs a name before its "=", and the first of duplicate names wins. Only the
        // first "=" splits: "a=b=c" gives "b=c" for "a".
        if (equals > 0 && !values.contains(line.left(equals).toLower()))
            values.insert(line.left(equals).toLower(), line.mid(equals + 1).trimmed());
    }
}

QString TSondeTextTranslation::Lookup(const QString& name) const { return values.value(name.toLower()); }

QString TSondeTextTranslation::Translate(const QString& text) const
{
    const QString trimmed = text.trimmed();
    if (!loaded)
        return trimmed;
    QString result;
    // "1:Slow" looks up "Slow" and puts "1:" back in front. "10:Slow" does not fit, as its second
    // character is no colon, and is looked up whole.
    if (trimmed.size() > 2 && trimmed[1] == QLatin1Char(':') && trimmed[0].isDigit())
        if (const QString label = Lookup(trimmed.mid(2)); !label.isEmpty())
            result = trimmed.left(2) + label;
    // An empty translation counts as missing, so the reported text is returned in the end.
    if (result.isEmpty())
        result = Lookup(trimmed);
    return result.isEmpty() ? trimmed : result;
}
