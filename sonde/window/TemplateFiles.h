#pragma once

// The block format of the sonde window's template files ("OnlineTemplates.txt",
// "LogTemplates.txt"): "<TEMPLATE>", one " <KEY>value</KEY>" line per field, the numbered
// parameter handles between " <PARAMETERS>" and " </PARAMETERS>", "</TEMPLATE>".

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

struct TTemplateBlock {
    QString Name;
    // The fields in file order, keys as written (upper case).
    QList<QPair<QString, QString>> Fields;
    // The handles numbered 1, 2, ... up to the first missing number or handle 0.
    QList<int> Parameters;
    // The field's value; empty when missing.
    QString Field(const QString& key) const;
    bool Has(const QString& key) const;
};

QList<TTemplateBlock> ReadTemplateBlocks(const QStringList& lines);
// Appends the block; false (nothing appended) when a template of that name exists, letter case
// ignored.
bool AppendTemplateBlock(QStringList& lines, const TTemplateBlock& block);
