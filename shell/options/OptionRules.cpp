/*
 * Converts option values to the form the controls show and back, mostly as pairs of inverse
 * functions. The script list functions take a list and return the changed one, and both build
 * their key with ImportExtensionKey. Only SaveLimitColors touches a file and shared state.
 */
#include "shell/options/OptionRules.h"

#include "core/base/ProgramFolder.h"
#include "core/db/DatabaseUtils.h"
#include "platform/files/FileReplace.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr std::array<int, 5> SondeBaudrates = {1200, 2400, 4800, 9600, 19200};

} // namespace

// Rounds because a float scale is rarely exact: 0.29f * 100 is slightly below 29 and a plain cast
// would give 28.
int ScalePosition(float scale)
{
    return static_cast<int>(std::lround(scale * 100.0));
}

float ScaleOfPosition(int position)
{
    return static_cast<float>(position) / 100.0f;
}

// In hexadecimal, 10 becomes "$00A" and -1 becomes "$FFFFFFFF".
QString FormatKvrAddress(int address, bool decimal)
{
    if (decimal)
        return QString::number(address);
    // A negative address shows its 32 bits, which read back as the same number.
    return QLatin1Char('$') + QString::number(quint32(address), 16).toUpper().rightJustified(3, QLatin1Char('0'));
}

int ParseKvrAddress(const QString& text)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    // Hexadecimal is read as unsigned because toInt would reject "$FFFFFFFF", which has to come
    // back as -1.
    const int value =
        trimmed.startsWith(QLatin1Char('$')) ? int(trimmed.mid(1).toUInt(&ok, 16)) : trimmed.toInt(&ok);
    return ok ? value : 0;
}

QString ImportExtensionKey(const QString& typed)
{
    QString key = typed.trimmed().toUpper();
    if (key.startsWith(QLatin1Char('.')))
        key.remove(0, 1);
    return key;
}

QStringList RemoveImportScript(QStringList scripts, const QString& extension)
{
    // The "=" belongs to the prefix, so removing "TX" leaves an entry "TXT=..." alone.
    const QString prefix = ImportExtensionKey(extension) + QLatin1Char('=');
    scripts.erase(std::remove_if(scripts.begin(), scripts.end(),
                                 [&prefix](const QString& entry) {
                                     return entry.startsWith(prefix, Qt::CaseInsensitive);
                                 }),
                  scripts.end());
    return scripts;
}

QStringList SetImportScript(QStringList scripts, const QString& typedExtension, const QString& script)
{
    const QString key = ImportExtensionKey(typedExtension);
    if (key.isEmpty())
        return scripts;
    // Removing first keeps one entry per extension; a replaced script moves to the end.
    scripts = RemoveImportScript(scripts, key);
    scripts << key + QLatin1Char('=') + script;
    return scripts;
}

int SondeBaudrateIndex(int rate)
{
    const auto found = std::find(SondeBaudrates.begin(), SondeBaudrates.end(), rate);
    return found == SondeBaudrates.end() ? -1 : static_cast<int>(found - SondeBaudrates.begin());
}

// An index outside the list, such as the -1 of SondeBaudrateIndex, gives 0.
int SondeBaudrateOfIndex(int index)
{
    return index >= 0 && index < static_cast<int>(SondeBaudrates.size()) ? SondeBaudrates[index] : 0;
}

bool SaveLimitColors(const std::array<int, 6>& colours)
{
    QByteArray text;
    for (int level = 1; level <= 6; ++level)
        text += "color" + QByteArray::number(level) + '=' + QByteArray::number(colours[level - 1]) + "\r\n";
    // An empty result means success. The running colours change only after that, so they never
    // differ from the file because of a failed write.
    if (!ReplaceFileContents(StoredFilePath(ProgramDir(), QStringLiteral("limitcolors.txt")), text).isEmpty())
        return false;
    for (int level = 1; level <= 6; ++level)
        AlarmLevelColors[level] = colours[level - 1];
    return true;
}
