/*
 * Reads the numbered sections of a workspace's EXPO.INI into records. ReadExpoIni walks the lines
 * once, opening a record at each accepted header and passing the keys below it to SetKey.
 * ReadExpoIniSection reads the file anew on each call, so a changed file takes effect without a
 * restart.
 */
#include "export/batch/ExpoIni.h"

#include "core/db/DatabaseUtils.h"
#include "export/engine/ExportInfo.h"

#include <algorithm>

namespace {

// Any other text, also an empty one, counts as no.
bool IsYes(const QString& value)
{
    return value.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0 ||
           value.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
}

// Keys match in any case; an unknown key is ignored, and a repeated one overwrites the earlier
// value.
void SetKey(TExpoIniSection& section, const QString& key, const QString& value)
{
    const QString k = key.toUpper();
    if (k == QLatin1String("CONFIG_NAME"))
        section.ConfigName = value;
    else if (k == QLatin1String("FILE_PATH"))
        section.FilePath = value;
    else if (k == QLatin1String("FILE_NAME"))
        section.FileName = value;
    else if (k == QLatin1String("EXPORT_FORMAT"))
        section.ExportFormat = value;
    else if (k == QLatin1String("CLEAR_PATHS"))
        section.ClearPaths = IsYes(value);
    else if (k == QLatin1String("COMPLETE_START_DAY"))
        section.CompleteStartDay = IsYes(value);
}

} // namespace

QList<TExpoIniSection> ReadExpoIni(const QString& workspaceFolder)
{
    QList<TExpoIniSection> sections;
    TExpoIniSection* current = nullptr;
    for (const QString& raw : ReadSystemTextFile(StoredFilePath(workspaceFolder, QStringLiteral("EXPO.INI")))) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            bool numeric = false;
            const int number = line.mid(1, line.size() - 2).trimmed().toInt(&numeric);
            // Cleared first, so the keys below a header such as "[11]" or "[abc]" are dropped and
            // do not land in the section before it.
            current = nullptr;
            if (numeric && number >= 1 && number <= ExpoIniSections) {
                sections.append(TExpoIniSection());
                // The pointer is good only until the next append, which may move the list; each
                // header sets it anew.
                current = &sections.last();
                current->Number = number;
            }
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Only the first equals sign divides the line: "FILE_NAME=a=b" gives the value "a=b".
        // Lines without a key are skipped.
        if (current && eq > 0)
            SetKey(*current, line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    std::sort(sections.begin(), sections.end(),
              [](const TExpoIniSection& a, const TExpoIniSection& b) { return a.Number < b.Number; });
    return sections;
}

bool ReadExpoIniSection(const QString& workspaceFolder, int number, TExpoIniSection& section)
{
    for (const TExpoIniSection& s : ReadExpoIni(workspaceFolder))
        if (s.Number == number) {
            section = s;
            return true;
        }
    return false;
}

int ExpoIniExportType(const QString& format)
{
    const QString f = format.trimmed().toUpper();
    if (f == QLatin1String("ZRXP"))
        return etZrxp;
    if (f == QLatin1String("DBASEIII"))
        return etDBase3;
    return etFreeText;
}
