#pragma once

// The sonde reports its texts (setting names, option lines) in English; a translation file of
// name=value lines beside the program gives them in the user's language. English has none.

#include <QHash>
#include <QString>

class TSondeTextTranslation {
public:
    // The file of the language: German "QVTexts_de.txt", French "QVTexts_fr.txt", Spanish
    // "QVTexts_es.txt" in folder; empty for English.
    static QString FileName(int languageOffset);
    // Loads the file when it exists; without one every text stays as reported.
    void Load(const QString& folder, int languageOffset);
    void SetLines(const QStringList& lines);
    // The trimmed text, translated where the list has it (letter case ignored); an option line
    // "digit:label" keeps its "digit:" and translates the label.
    QString Translate(const QString& text) const;

private:
    QString Lookup(const QString& name) const;
    bool loaded = false;
    QHash<QString, QString> values;  // by lower-case name
};
