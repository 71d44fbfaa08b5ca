#pragma once

// The INI settings files of the import (AutoImport.txt): read as UTF-8, or as Windows-1252 when
// the bytes are not UTF-8; sections and keys found without regard to case; sections and keys kept
// in file order; written back as UTF-8 with CR LF line ends.

#include <QString>
#include <QStringList>
#include <vector>

// "true"/"false" or a decimal integer (non-zero true); false when the text is neither.
bool TryReadBoolText(const QString& text, bool& value);

class TIniText {
public:
    // Reads the file; a missing or unreadable file reads as empty.
    void LoadFromFile(const QString& fileName);
    void LoadFromLines(const QStringList& lines);
    // Writes the whole text; "" or the error text.
    QString SaveToFile(const QString& fileName) const;
    QStringList Lines() const;

    bool SectionExists(const QString& section) const;
    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    // A decimal integer; defaultValue when the key is missing or not a number.
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    // "1"/"0" (also "-1", "true", "false"); defaultValue when missing or unreadable.
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);
    // Removes the section with all its keys.
    void EraseSection(const QString& section);

private:
    struct TEntry {
        QString Key;
        QString Value;
    };
    struct TSection {
        QString Name;
        std::vector<TEntry> Entries;
    };
    const TSection* Find(const QString& section) const;
    const TEntry* FindKey(const QString& section, const QString& key) const;

    std::vector<TSection> sections;
};
