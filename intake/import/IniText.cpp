/*
 * Keeps an INI text in memory as a list of sections, each with a list of key and value entries,
 * and turns it into lines and back. The typed reads go through ReadString and the typed writes
 * through WriteString, so text is the single stored form. Find and FindKey look up names without
 * regard to case and in file order, so the first match wins. Changes stay in memory until
 * SaveToFile is called.
 */
#include "intake/import/IniText.h"

#include "core/db/DatabaseUtils.h"

void TIniText::LoadFromFile(const QString& fileName)
{
    LoadFromLines(ReadSystemTextFile(fileName));
}

void TIniText::LoadFromLines(const QStringList& lines)
{
    sections.clear();
    TSection* current = nullptr;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        // Blank lines and ';' comment lines are not stored, so Lines() cannot give them back when
        // a loaded text is saved.
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            sections.push_back({line.mid(1, line.size() - 2).trimmed(), {}});
            // push_back may move the sections in memory, so the pointer is taken anew after each
            // one.
            current = &sections.back();
            continue;
        }
        const int equals = line.indexOf('=');
        // Skips entries before the first section, lines without '=' (-1) and lines with an empty
        // key (0).
        if (current == nullptr || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        // The first of repeated keys in a section wins. Only the key is trimmed here: "Path = a"
        // gives the key "Path" and the value " a".
        if (FindKey(current->Name, key) == nullptr)
            current->Entries.push_back({key, line.mid(equals + 1)});
    }
}

QStringList TIniText::Lines() const
{
    QStringList lines;
    for (const TSection& section : sections) {
        if (!lines.isEmpty())
            lines << QString();
        lines << '[' + section.Name + ']';
        for (const TEntry& entry : section.Entries)
            lines << entry.Key + '=' + entry.Value;
    }
    return lines;
}

QString TIniText::SaveToFile(const QString& fileName) const
{
    return WriteTextLines(Lines(), fileName);
}

const TIniText::TSection* TIniText::Find(const QString& section) const
{
    for (const TSection& s : sections)
        if (s.Name.compare(section, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

const TIniText::TEntry* TIniText::FindKey(const QString& section, const QString& key) const
{
    const TSection* s = Find(section);
    if (s == nullptr)
        return nullptr;
    for (const TEntry& e : s->Entries)
        if (e.Key.compare(key, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

bool TIniText::SectionExists(const QString& section) const
{
    return Find(section) != nullptr;
}

QString TIniText::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const TEntry* e = FindKey(section, key);
    return e ? e->Value : defaultValue;
}

int TIniText::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    bool ok = false;
    // A missing key reads as "", which toInt rejects, so missing and malformed numbers both end in
    // the default.
    const int value = ReadString(section, key, QString()).trimmed().toInt(&ok);
    return ok ? value : defaultValue;
}

bool TryReadBoolText(const QString& text, bool& value)
{
    const QString t = text.trimmed();
    if (t.compare("true", Qt::CaseInsensitive) == 0 || t.compare("false", Qt::CaseInsensitive) == 0) {
        value = t.compare("true", Qt::CaseInsensitive) == 0;
        return true;
    }
    bool ok = false;
    const int number = t.toInt(&ok);
    if (ok)
        value = number != 0;
    return ok;
}

bool TIniText::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    bool value = defaultValue;
    return TryReadBoolText(ReadString(section, key, QString()), value) ? value : defaultValue;
}

void TIniText::WriteString(const QString& section, const QString& key, const QString& value)
{
    // Find is const but this object is not, so the cast only restores write access.
    TSection* s = const_cast<TSection*>(Find(section));
    if (s == nullptr) {
        sections.push_back({section, {}});
        s = &sections.back();
    }
    for (TEntry& e : s->Entries)
        if (e.Key.compare(key, Qt::CaseInsensitive) == 0) {
            // An existing entry keeps its place and the spelling of its key.
            e.Value = value;
            return;
        }
    s->Entries.push_back({key, value});
}

void TIniText::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TIniText::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniText::EraseSection(const QString& section)
{
    // Removes every section whose name matches, not only the one Find would return.
    std::erase_if(sections, [&](const TSection& s) { return s.Name.compare(section, Qt::CaseInsensitive) == 0; });
}
