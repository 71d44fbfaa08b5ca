/*
 * Parses template files into blocks and appends new blocks in the same format. The reader walks
 * the lines once, keeping the open block and whether it is inside the parameter list; lines that
 * fit neither state are skipped. Appending parses the given lines first, to find a template that
 * already has the name.
 */
#include "sonde/window/TemplateFiles.h"

#include <QRegularExpression>

QString TTemplateBlock::Field(const QString& key) const
{
    // With duplicate keys the first field in file order wins.
    for (const auto& [name, value] : Fields)
        if (name == key)
            return value;
    return {};
}

// Tells a field with an empty value from a missing one, which Field cannot.
bool TTemplateBlock::Has(const QString& key) const
{
    for (const auto& field : Fields)
        if (field.first == key)
            return true;
    return false;
}

QList<TTemplateBlock> ReadTemplateBlocks(const QStringList& lines)
{
    QList<TTemplateBlock> blocks;
    // Points into blocks and is set anew after each append, since growing the list may move its
    // elements.
    TTemplateBlock* current = nullptr;
    bool inParameters = false;
    bool parametersEnded = false;
    // The back reference makes the closing tag repeat the opening number. Text after the closing
    // tag is tolerated here, but not in a field line.
    static const QRegularExpression numbered(QStringLiteral("^<(\\d+)>(-?\\d+)</\\1>"));
    static const QRegularExpression field(QStringLiteral("^<([A-Z0-9_]+)>(.*)</\\1>$"));
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed == QLatin1String("<TEMPLATE>")) {
            blocks << TTemplateBlock();
            current = &blocks.last();
            // A new start tag also begins a new block when the previous one was never closed.
            inParameters = parametersEnded = false;
        } else if (!current) {
            continue;
        } else if (trimmed == QLatin1String("<PARAMETERS>")) {
            inParameters = true;
        } else if (trimmed == QLatin1String("</PARAMETERS>")) {
            inParameters = false;
        } else if (trimmed == QLatin1String("</TEMPLATE>")) {
            current = nullptr;
        } else if (inParameters) {
            const QRegularExpressionMatch m = numbered.match(trimmed);
            if (!m.hasMatch() || parametersEnded)
                continue;
            const int handle = m.captured(2).toInt();
            // The next number must be the count so far plus one. With numbers 1, 2, 4 the third
            // entry has 4 where 3 is due, so two handles are kept and the rest of the block's list
            // is ignored.
            if (m.captured(1).toInt() != current->Parameters.size() + 1 || handle == 0)
                parametersEnded = true;
            else
                current->Parameters << handle;
        } else if (const QRegularExpressionMatch m = field.match(trimmed); m.hasMatch()) {
            // The name is kept apart from Fields, so Field("NAME") does not find it.
            if (m.captured(1) == QLatin1String("NAME"))
                current->Name = m.captured(2);
            else
                current->Fields.append({m.captured(1), m.captured(2)});
        }
    }
    return blocks;
}

bool AppendTemplateBlock(QStringList& lines, const TTemplateBlock& block)
{
    const QString name = block.Name.trimmed();
    for (const TTemplateBlock& existing : ReadTemplateBlocks(lines))
        if (existing.Name.compare(name, Qt::CaseInsensitive) == 0)
            return false;
    lines << QStringLiteral("<TEMPLATE>") << QStringLiteral(" <NAME>%1</NAME>").arg(name);
    // The two-argument arg fills both places in one pass, so a "%1" inside a value is written
    // unchanged.
    for (const auto& [key, value] : block.Fields)
        lines << QStringLiteral(" <%1>%2</%1>").arg(key, value);
    lines << QStringLiteral(" <PARAMETERS>");
    // Numbered from 1 without gaps, as the reader requires. A handle 0 would end the list when it
    // is read back.
    for (int i = 0; i < block.Parameters.size(); ++i)
        lines << QStringLiteral("  <%1>%2</%1>").arg(i + 1).arg(block.Parameters[i]);
    lines << QStringLiteral(" </PARAMETERS>") << QStringLiteral("</TEMPLATE>");
    return true;
}
