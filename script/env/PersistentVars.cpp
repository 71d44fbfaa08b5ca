/*
 * Maps a scope to a file and moves a variable table to and from it as windows-1252 text. On
 * saving, ValueText turns each value into a letter and text; on loading, each line is split at its
 * first equals sign and ReadValue picks the conversion by that letter. The two must stay in step:
 * a kind added to one needs its case in the other. Saving and loading both report trouble as a
 * returned text.
 */
#include "script/env/PersistentVars.h"

#include "core/base/DateHelpers.h"
#include "core/base/ProgramFolder.h"
#include "core/base/TextHelpers.h"
#include "core/db/DatabaseSessions.h"
#include "platform/files/FileReplace.h"
#include "script/engine/hostlib/HostPaths.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

const QString FileName = QStringLiteral("PersistentVars.txt");

// Empty for a scope whose folder is not set (no shared folder), so nothing lands in "/".
QString FolderFile(const QString& folder)
{
    if (folder.isEmpty()) {
        return {};
    }
    return folder.endsWith(QLatin1Char('/')) ? folder + FileName : folder + QLatin1Char('/') + FileName;
}

// The value part of a line (letter and text), or no letter for a kind the file cannot hold.
QString ValueText(const TVariant& value)
{
    switch (value.Kind()) {
    case TVarKind::String:
        return QLatin1Char('s') + value.ToString();
    case TVarKind::Float: {
        // Fifteen significant digits, so the sum of 0.1 and 0.2 is written as 0.3. The point
        // becomes the local decimal separator because ReadValue reads the number with
        // TryStrToFloatLocal.
        QString number = QString::number(value.ToFloat(), 'g', 15);
        number.replace(QLatin1Char('.'), FormatSettings().DecimalSeparator);
        return QLatin1Char('f') + number;
    }
    case TVarKind::Boolean:
        return value.ToBool() ? QStringLiteral("b-1") : QStringLiteral("b0");
    case TVarKind::Date:
        return QLatin1Char('d') + FormatYYYYMMDDHHNNSS(value.ToFloat());
    case TVarKind::Integer:
        return QLatin1Char('i') + QString::number(value.ToInt());
    case TVarKind::Unassigned:
        break;
    }
    return {};
}

bool ReadBoolean(const QString& text, bool& flag)
{
    // A number decides first: "-1" and "2" are true, "0" is false. Otherwise the words true and
    // false count in any letter case, and other text makes the read fail.
    bool isNumber = false;
    const int number = text.trimmed().toInt(&isNumber);
    if (isNumber) {
        flag = number != 0;
        return true;
    }
    const QString word = text.trimmed().toLower();
    flag = word == QLatin1String("true");
    return flag || word == QLatin1String("false");
}

bool ReadDateTime(const QString& text, double& value)
{
    // The first eight characters are the date and the rest the time: "20240315120000" splits into
    // "20240315" and "120000". A date of 0 counts as unreadable and fails the value, unlike a bad
    // time.
    const double date = ParseYYYYMMDD(text.left(8));
    if (date == 0) {
        return false;
    }
    double time = 0;
    try {
        time = ParseHHNNSS(text.mid(8));
    } catch (const std::exception&) {
        time = 0; // unreadable time parts count as 0
    }
    value = date + time;
    return true;
}

// The value of a line's text by its letter; false when it cannot be read. skip is set for a
// letter the file does not use.
bool ReadValue(QChar letter, const QString& text, TVariant& value, bool& skip)
{
    skip = false;
    bool ok = false;
    switch (letter.toLower().unicode()) {
    case 's':
        // Taken untrimmed, so blanks at either end of a text survive saving and loading.
        value = text;
        return true;
    case 'f': {
        double read = 0;
        ok = TryStrToFloatLocal(text, read);
        value = read;
        return ok;
    }
    case 'b': {
        bool flag = false;
        ok = ReadBoolean(text, flag);
        value = flag;
        return ok;
    }
    case 'd': {
        double date = 0;
        ok = ReadDateTime(text.trimmed(), date);
        value = TVariant::FromDate(date);
        return ok;
    }
    case 'i':
        // Text that is no number, or a number too large for an int, clears ok and so ends the load
        // with an error.
        value = text.trimmed().toInt(&ok);
        return ok;
    default:
        skip = true;
        return true;
    }
}

} // namespace

QString PersistentVarsPath(const QString& scope, const QString& workspacePath, const QString& currentFolder)
{
    // Trimmed and in upper case just for the comparison, so " shared " names the shared folder; a
    // file name goes on below exactly as given.
    const QString key = scope.trimmed().toUpper();
    if (key.isEmpty() || key == QLatin1String("APPLICATION")) {
        return FolderFile(ProgramDir());
    }
    if (key == QLatin1String("SHARED")) {
        return FolderFile(SharedMessageDir);
    }
    if (key == QLatin1String("WORKSPACE")) {
        return FolderFile(workspacePath);
    }
    return LocalFilePath(scope, currentFolder);
}

QString SavePersistentVars(const TScriptVariableTable& variables, const QString& path)
{
    QString text;
    for (int i = 0; i < variables.Count(); ++i) {
        const TVariant value = variables.GetByIndex(i);
        // The loader splits at LF and drops a CR before it, so a text holding either could not
        // come back whole.
        if (value.Kind() == TVarKind::String &&
            (value.ToString().contains(QLatin1Char('\n')) || value.ToString().contains(QLatin1Char('\r')))) {
            return QStringLiteral("File %1: Cannot save variable %2 (text with line break)")
                .arg(path, variables.NameAt(i));
        }
        const QString valueText = ValueText(value);
        text += variables.NameAt(i) + (valueText.isEmpty() ? QString() : QLatin1Char('=') + valueText) +
                QStringLiteral("\r\n");
    }
    QStringEncoder encoder("windows-1252");
    // ReplaceFileContents answers with an empty text when the write went through; anything else
    // becomes the error below.
    if (path.isEmpty() || !ReplaceFileContents(path, encoder.encode(text)).isEmpty())
        return QStringLiteral("File %1: Cannot write").arg(path.isEmpty() ? FileName : path);
    return {};
}

QString LoadPersistentVars(TScriptVariableTable& variables, const QString& path)
{
    // Cleared before the file is looked at, so a missing file also leaves the table empty.
    variables.Clear();
    QFile file(path);
    if (path.isEmpty() || !file.exists()) {
        return QStringLiteral("File %1 not found").arg(path.isEmpty() ? FileName : path);
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral("File %1: Cannot read variable ").arg(path);
    }
    QStringDecoder decoder("windows-1252");
    const QString text = decoder.decode(file.readAll());
    for (const QString& rawLine : text.split(QLatin1Char('\n'))) {
        const QString line = rawLine.endsWith(QLatin1Char('\r')) ? rawLine.chopped(1) : rawLine;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Also skips a line without a name. Past this check valueText has at least its letter,
        // which front() needs; "A=s" passes and gives an empty text.
        if (equals <= 0 || equals == line.size() - 1) {
            continue; // a bare name or an empty value
        }
        const QString name = line.left(equals);
        const QString valueText = line.mid(equals + 1);
        TVariant value;
        bool skip = false;
        if (!ReadValue(valueText.front(), valueText.mid(1), value, skip)) {
            return QStringLiteral("File %1: Cannot read variable %2").arg(path, name);
        }
        if (!skip) {
            variables.Set(name, value);
        }
    }
    return {};
}
