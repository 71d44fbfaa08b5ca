/*
 * Decides what a Windows user or an installation may do in a workspace, and holds that list for
 * editing. Reading goes from stored bytes through UnscrambleAclLine and DecodeAnsi to plain text,
 * which ParseAclLine splits into id and rights; writing runs the opposite steps. GetAccessRights
 * uses the read path for a single lookup. TAclEditor touches no file: it takes plain lines in
 * Load, CheckSave says whether to store, and PlainLines gives the text that WriteAclFile expects.
 */
#include "shell/admin/AccessRights.h"

#include "core/base/FileWrites.h"
#include "core/base/LangTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <stdexcept>

namespace {

// The place of a letter decides the right, not the letter itself: R means raw data in second place
// and the rights right in fifth. RightBits follows this order, not the numeric order of the bits,
// so the two arrays must change together.
constexpr char RightLetters[] = "ERIKR";
constexpr int RightBits[] = {RightEditBit, RightRawDataBit, RightImportBit, RightConfigurationBit, RightRightsBit};
constexpr int RightCount = 5;

int ShiftAt(int position)  // 1-based
{
    return position % 2 == 1 ? position : position / 2;
}

QByteArray Shifted(const QByteArray& text, int sign)
{
    QByteArray result = text;
    // Positions 1 to 6 shift by 1, 1, 3, 2, 5 and 3. The mask wraps sums below 0 or above 255, so
    // the opposite sign restores each byte.
    for (int i = 0; i < result.size(); ++i)
        result[i] = static_cast<char>((static_cast<unsigned char>(result[i]) + sign * ShiftAt(i + 1)) & 0xFF);
    return result;
}

QString AclPath(const QString& folder)
{
    return QDir(folder).filePath(AclFileName);
}

QString DecodeAnsi(const QByteArray& bytes)
{
    QStringDecoder decoder("windows-1252");
    return decoder.isValid() ? decoder.decode(bytes) : QString::fromLatin1(bytes);
}

QByteArray EncodeAnsi(const QString& text)
{
    QStringEncoder encoder("windows-1252");
    return encoder.isValid() ? QByteArray(encoder.encode(text)) : text.toLatin1();
}

}  // namespace

QByteArray ScrambleAclLine(const QByteArray& plain)
{
    return Shifted(plain, 1);
}

QByteArray UnscrambleAclLine(const QByteArray& stored)
{
    return Shifted(stored, -1);
}

int ParseAclLine(QString& line)
{
    const bool installation = line.startsWith(QLatin1Char('I'));
    const QString rest = line.mid(1);
    const int blank = rest.indexOf(QLatin1Char(' '));
    // Padding keeps rights.at(i) in range when trailing blanks are gone. "UMILLER E  K" gives the
    // id MILLER and 1 + 8 with UserEntryBit, 0x10009.
    const QString rights = (blank < 0 ? rest : rest.mid(blank + 1)).leftJustified(RightCount, QLatin1Char(' '));
    line = blank < 0 ? QString() : rest.left(blank);
    int value = installation ? 0 : UserEntryBit;
    for (int i = 0; i < RightCount; ++i)
        if (rights.at(i) != QLatin1Char(' '))
            value |= RightBits[i];
    return value;
}

QString FormatAclLine(const QString& id, int rights)
{
    QString line = (rights & UserEntryBit) ? QStringLiteral("U") : QStringLiteral("I");
    line += id + QLatin1Char(' ');
    for (int i = 0; i < RightCount; ++i)
        line += (rights & RightBits[i]) ? QLatin1Char(RightLetters[i]) : QLatin1Char(' ');
    return line;
}

QStringList ReadAclFile(const QString& folder)
{
    QFile file(AclPath(folder));
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(file.errorString().toStdString());
    QStringList lines;
    const QList<QByteArray> stored = file.readAll().split('\n');
    for (int i = 0; i < stored.size(); ++i) {
        QByteArray line = stored[i];
        if (line.endsWith('\r'))
            line.chop(1);
        // Only the empty piece behind the final line end is dropped; an empty line further up
        // stays in the list.
        if (line.isEmpty() && i == stored.size() - 1)
            break;  // after the last line end
        lines << DecodeAnsi(UnscrambleAclLine(line));
    }
    return lines;
}

QString WriteAclFile(const QString& folder, const QStringList& plainLines)
{
    const QString path = AclPath(folder);
    // An empty file would not do here: GetAccessRights grants AllRights without a file, but 0 when
    // a file exists and names nobody.
    if (plainLines.isEmpty()) {
        if (QFile::exists(path) && !QFile::remove(path))
            return LangText1(486, path);
        return {};
    }
    QByteArray bytes;
    // The line end is added after scrambling, so ReadAclFile can split the bytes first and
    // positions start at 1 again on each line.
    for (const QString& line : plainLines)
        bytes += ScrambleAclLine(EncodeAnsi(line)) + "\r\n";
    // Everyone's rights hang on this file: a write that fails keeps the old one whole.
    return ReplaceFileSaying(path, bytes);
}

int GetAccessRights(const QString& workspaceFolder, const QString& installationId, const QString& userName)
{
    if (workspaceFolder.isEmpty())
        return AllRights;
    if (!QFile::exists(AclPath(workspaceFolder)))
        return AllRights;
    int userMatch = -1;
    int installationMatch = -1;
    // Each line is copied because ParseAclLine overwrites it with the id.
    for (QString line : ReadAclFile(workspaceFolder)) {
        const int rights = ParseAclLine(line);
        if (rights & UserEntryBit) {
            if (line == userName)
                userMatch = rights;
        } else if (line == installationId) {
            installationMatch = rights;
        }
    }
    // A user line without any right still carries UserEntryBit, so it wins over the installation
    // line. Full rights of a user are 0x1001F here, not 31, so test single bits.
    if (userMatch >= 0)
        return userMatch;
    return std::max(installationMatch, 0);
}

QString UpperAscii(const QString& text)
{
    QString result = text;
    for (QChar& c : result)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return result;
}

TAccessRights TAccessRights::FromValue(int value)
{
    // The values follow the member order of the struct, in which Import precedes RawData, unlike
    // the letters in a line.
    return {(value & RightEditBit) != 0, (value & RightImportBit) != 0, (value & RightRawDataBit) != 0,
            (value & RightConfigurationBit) != 0, (value & RightRightsBit) != 0};
}

// ---- TAclEditor

void TAclEditor::Load(const QStringList& plainLines)
{
    entries.clear();
    for (const QString& line : plainLines)
        add(line);
    // Reset last, because loading is no edit; CheckSave then reports Unchanged until a change is
    // made.
    modified = false;
}

int TAclEditor::add(const QString& plainLine)
{
    QString id = plainLine;
    const int rights = ParseAclLine(id);
    // The binary search needs entries sorted without regard to case, which holds because entries
    // are inserted only here.
    const auto at = std::lower_bound(entries.begin(), entries.end(), id, [](const TAclEntry& entry, const QString& key) {
        return entry.Id.compare(key, Qt::CaseInsensitive) < 0;
    });
    const int index = static_cast<int>(at - entries.begin());
    entries.insert(index, {id, rights});
    return index;
}

int TAclEditor::AddUser(const QString& text)
{
    const QString id = UpperAscii(text.trimmed());
    // Users and installations share one id check, so an installation of the same name also blocks
    // the user.
    if (id.isEmpty() || std::any_of(entries.begin(), entries.end(), [&](const TAclEntry& e) { return e.Id == id; }))
        return -1;
    modified = true;
    return add(FormatAclLine(id, AllRights | UserEntryBit));
}

int TAclEditor::AddInstallation(const QString& text)
{
    const QString id = text.trimmed();
    if (id.isEmpty() || std::any_of(entries.begin(), entries.end(), [&](const TAclEntry& e) { return e.Id == id; }))
        return -1;
    modified = true;
    return add(FormatAclLine(id, AllRights));
}

void TAclEditor::Remove(int index)
{
    if (index < 0 || index >= entries.size())
        return;
    entries.removeAt(index);
    modified = true;
}

void TAclEditor::SetRight(int index, int bit, bool on)
{
    if (index < 0 || index >= entries.size())
        return;
    int& rights = entries[index].Rights;
    rights = on ? (rights | bit) : (rights & ~bit);
    modified = true;
}

bool TAclEditor::HasRightsHolder() const
{
    return std::any_of(entries.begin(), entries.end(), [](const TAclEntry& e) { return e.Rights & RightRightsBit; });
}

TAclEditor::TSaveCheck TAclEditor::CheckSave() const
{
    if (!modified)
        return TSaveCheck::Unchanged;
    // The empty list is let through first, since HasRightsHolder is false for it and storing it
    // deletes the file.
    if (!entries.isEmpty() && !HasRightsHolder())
        return TSaveCheck::NobodyPrivileged;
    return TSaveCheck::Store;
}

QStringList TAclEditor::PlainLines() const
{
    QStringList lines;
    for (const TAclEntry& entry : entries)
        lines << FormatAclLine(entry.Id, entry.Rights);
    return lines;
}
