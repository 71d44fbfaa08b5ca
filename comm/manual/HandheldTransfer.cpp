/*
 * Walks the folder tree of a mounted handheld, lists the raw files it finds, copies chosen ones
 * into the workspace's raw data pool and deletes files on the device. Device paths use backslashes
 * and are built here as text; directory reads turn them into a local path through
 * HandheldLocalPath first. Station, sensor and days are never read from a file's content but cut
 * from fixed positions of its name. TransferPdaFiles and DeletePdaFiles share no state: the caller
 * carries the names from one to the other.
 */
#include "comm/manual/HandheldTransfer.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/TextHelpers.h"
#include "intake/raw/RawFileIndex.h"
#include "shell/admin/HandheldFiles.h"

#include <QDir>
#include <QTemporaryFile>

namespace {

constexpr int NotPlainNameText = 9572;
const QString AllFilesPattern = QStringLiteral("*.*");
const QString RawFolderName = QStringLiteral("RAWDATA");

bool Cancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(); }

QString WithBackslash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('\\')) ? folder : folder + QLatin1Char('\\');
}

// The names of the sub-folders of a device folder, sorted; symbolic links are not followed.
QStringList SubFolders(const QString& deviceFolder)
{
    const QString local = HandheldLocalPath(deviceFolder);
    if (local.isEmpty())
        return {};
    return QDir(local).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
}

// The handheld's name of the data folder's raw-file folder, whatever its case.
QString RawFolderOf(const QString& dataFolder)
{
    for (const QString& name : SubFolders(dataFolder))
        if (name.compare(RawFolderName, Qt::CaseInsensitive) == 0)
            return WithBackslash(dataFolder) + name + QLatin1Char('\\');
    // No match, or a folder that cannot be resolved, still gives a usable path with a default
    // spelling, so callers never get an empty one.
    return WithBackslash(dataFolder) + QStringLiteral("Rawdata\\");
}

bool IsPlainName(const QString& name)
{
    // The name is appended to a device path, so a separator or ".." could lead out of the raw-file
    // folder. A name like "a..b" is refused as well.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QLatin1String(".."));
}

QString DayText(const QString& compact)
{
    const double day = ParseCompactDateTime(compact);
    return day == MissingValue ? QString() : FormatDateUser(day);
}

}  // namespace

QString ReadPdaProgramPath() { return GetDeviceDataPath(); }

bool FindPdaDataFolder(const QString& pattern, QString& folder)
{
    // The pattern must end in "*.*": its three characters are cut off blindly, so "\My
    // Documents\*.*" leaves "\My Documents\".
    const QString base = pattern.chopped(AllFilesPattern.size());
    // The test looks at the whole path, so folders at any depth below the named one qualify too.
    const bool productFolder = pattern.contains(QLatin1String("VANTOR3")) || pattern.contains(QLatin1String("Vantor3"));
    bool found = false;
    for (const QString& name : SubFolders(base)) {
        if (name.compare(QLatin1String("Windows"), Qt::CaseInsensitive) == 0)
            continue;
        // The search goes on after a hit: a match found deeper in a later sibling overwrites
        // folder.
        if (productFolder && name.toUpper() == RawFolderName) {
            folder = base;
            found = true;
            continue;
        }
        if (FindPdaDataFolder(base + name + QLatin1Char('\\') + AllFilesPattern, folder))
            return true;
    }
    return found;
}

QString PdaDeviceFile(const QString& dataFolder, const QString& name) { return RawFolderOf(dataFolder) + name; }

QStringList ListPdaFileNames(const QString& dataFolder)
{
    const QString local = HandheldLocalPath(RawFolderOf(dataFolder));
    // An empty dataFolder must be caught here, because WithBackslash turns it into "\" and the
    // path would point below the device's root.
    if (dataFolder.isEmpty() || local.isEmpty())
        return {};
    return QDir(local).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QString PdaListLine(const QString& name)
{
    // The name holds the station at 0-9, the sensor at 11-14 and the days at 16-23 and 25-32;
    // positions 10, 15 and 24 are skipped. A day that cannot be parsed is shown as empty text.
    return name.left(10) + QStringLiteral(" / ") + name.mid(11, 4) + QStringLiteral(" /  ") + DayText(name.mid(16, 8)) +
           QStringLiteral(" - ") + DayText(name.mid(25, 8)) + QStringLiteral("  /(") + name + QLatin1Char(')');
}

QStringList TransferPdaFiles(const TPdaTransferRun& run, const QStringList& names)
{
    QStringList stored;
    const auto report = [&run](const QString& text) {
        if (run.Report)
            run.Report(text);
    };
    for (const QString& name : names) {
        if (Cancelled(run.Cancel))
            break;
        if (!IsPlainName(name)) {
            report(LangText1(NotPlainNameText, name));
            continue;
        }
        // Each file gets a copy of its own, removed once it is stored.
        QTemporaryFile copy(run.WorkspaceDir + QStringLiteral("EDXXXXXX"));
        if (!copy.open()) {
            report(QStringLiteral("Unable to open PC file"));
            continue;
        }
        // Closing keeps the file and its unique name until copy goes out of scope, so the device
        // copy can write to it by name.
        copy.close();
        const QString error = CopyFileFromDevice(PdaDeviceFile(run.DataFolder, name), copy.fileName());
        if (!error.isEmpty()) {
            if (!Cancelled(run.Cancel))
                report(error);
            continue;
        }
        TRawFileToStore raw;
        raw.Station = name.left(10);
        raw.Sensor = name.mid(11, 4);
        raw.From = ParseCompactDateTime(name.mid(16, 8));
        raw.To = ParseCompactDateTime(name.mid(25, 8));
        raw.CopyFrom = copy.fileName();
        raw.Mark = run.ImmediateTransfer ? TRawFileMark::Manual : TRawFileMark::None;
        try {
            StoreRawDataFile(DefaultRawFolder(run.WorkspaceDir), raw);
            // Reached only when storing did not throw, so the result lists just those files whose
            // data is in the pool.
            stored << name;
        } catch (const std::exception& e) {
            report(QString::fromUtf8(e.what()));
        }
    }
    return stored;
}

int DeletePdaFiles(const QString& dataFolder, const QStringList& names, const std::atomic<bool>* cancel)
{
    int deleted = 0;
    for (const QString& name : names) {
        if (Cancelled(cancel))
            break;
        // Names that are not plain are passed over without a message and do not count.
        if (IsPlainName(name) && DeleteDeviceFile(PdaDeviceFile(dataFolder, name)))
            ++deleted;
    }
    return deleted;
}
