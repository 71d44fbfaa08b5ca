/*
 * Imports one file by the road its extension calls for: MIS block by block, TXT as a whole, XML by
 * its content, and a file without extension as raw data if its header can be read. A result text
 * that begins with "-" means failure; together with the error code it decides on notices and on
 * where the file goes. The MIS road reports and moves by itself, because its blocks can end
 * differently, while ImportFileByExtension does both for the others. StationSensor, Processed and
 * OpenTempTables of the request carry findings back to the caller.
 */
#include "intake/import/ImportByExtension.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/Services.h"
#include "core/base/StationNumbers.h"
#include "core/db/DatabaseUtils.h"
#include "core/db/WorkspaceTables.h"
#include "intake/import/ImportEngine.h"
#include "intake/import/ImportFileMoves.h"
#include "intake/import/ImportInfo.h"
#include "intake/import/ImportProblemSummary.h"
#include "intake/import/TelmaraImport.h"
#include "intake/raw/RawTransfer.h"
#include "platform/table/Table.h"

#include <QFile>
#include <QFileInfo>
#include <memory>

namespace {

void AddImportNotice(int workspace, const QString& station, const QString& sensor, const QString& message)
{
    if (IAlarmListService* alarms = TService<IAlarmListService>::Get()) {
        std::lock_guard lock(AlarmListLock);
        alarms->AddAlarmListEntry(0, 0, NowDateTime(), workspace, station, sensor, message, 0, 0, 0);
    }
}

// The summary of the lines not read, one alarm list entry a line.
void ReportProblems(const TExtensionImportRequest& r, const QString& stationSensor, const TImportProblems& problems)
{
    // stationSensor is ten characters of station, one separator and the sensor, hence left(10) and
    // mid(11).
    for (const QString& problem : ImportProblemSummary(problems))
        AddImportNotice(r.Workspace, stationSensor.left(10), stationSensor.mid(11),
                        "Importfile " + r.FileName + " : " + problem);
}

void NoteProcessed(QStringList* processed, const QString& stationSensor)
{
    if (processed != nullptr && !processed->contains(stationSensor.toUpper()))
        processed->append(stationSensor.toUpper());
}

bool MovesFailedFile(const TExtensionImportRequest& r)
{
    return r.MoveFiles || r.MoveFailedFiles;
}

// A file this road cannot take: reported, and moved to "Error" when the caller asks.
TExtensionImportResult Refused(TExtensionImportRequest& r, const QString& message, int workspace)
{
    AddImportNotice(workspace, QString(), QString(), message);
    if (MovesFailedFile(r))
        MoveIntoSubfolder(r.FileName, ErrorFolderName);
    return {'-' + message};
}

// A missing table file is created first. A failure to create or open is reported and gives null,
// and the blocks are then still imported, without a station table.
std::unique_ptr<TTable> OpenStationTable(const QString& folder, const QString& station, int workspace)
{
    auto table = std::make_unique<TTable>();
    table->DatabaseName = folder;
    table->TableName = station;
    try {
        if (!QFile::exists(StoredFilePath(folder, station + ".DB")))
            CreateValueTable(station, folder);
        table->Open();
        return table;
    } catch (const std::exception&) {
        AddImportNotice(workspace, station, QString(), "ODBC Table could not be opened: " + station + ".DB");
        return nullptr;
    }
}

// The first call for a key starts a clock; a call more than two hours later (1.0 / 12 of a day)
// gives a notice and restarts it. In use since 8:00, a pass at 10:05 reports it, and the next
// notice comes after 12:05 at the earliest. ImportMisFile removes the key once a block of that
// sensor does not fail.
void NoteTempTableInUse(QMap<QString, QString>& list, const QString& key, int workspace, const QString& station,
                        const QString& sensor)
{
    const double now = NowDateTime();
    if (!list.contains(key)) {
        list.insert(key, FormatYYYYMMDDHHNNSS(now));
        return;
    }
    const double since = ParseYYYYMMDDHHNNSS(list.value(key));
    if (now - since > 1.0 / 12) {
        AddImportNotice(workspace, station, sensor,
                        LangText1(1277, FormatDateUser(since) + ' ' + FormatTimeUser(since)));
        list.insert(key, FormatYYYYMMDDHHNNSS(now));
    }
}

TExtensionImportResult ImportMisFile(TExtensionImportRequest& r)
{
    // Lines given by the caller take the place of the file's text; the file on disk is then
    // neither moved, rewritten nor deleted.
    QStringList lines = r.Lines && !r.Lines->isEmpty() ? *r.Lines : ReadSystemTextFile(r.FileName);
    const bool givenLines = r.Lines && !r.Lines->isEmpty();
    std::unique_ptr<TTable> stationTable;
    const QString tableFolder = StationTableFolder(r.WorkspacePath);
    QString station;
    // The STATION tag of the first line picks one table for the whole file, and the request of
    // each block borrows it.
    if (!lines.isEmpty() && !tableFolder.isEmpty() &&
        TryStationNumber(GetTagValue("STATION", lines[0].toUpper(), true), station))
        stationTable = OpenStationTable(tableFolder, station, r.Workspace);

    QStringList imported, failed, retry;
    TExtensionImportResult result;
    for (const auto& [firstLineNumber, block] : SplitMisBlocks(lines)) {
        if (block.size() < 2)
            continue; // a header without data lines (a single line, a last line beginning "<")
        TImportRequest import;
        import.WorkspacePath = r.WorkspacePath;
        import.FileName = r.FileName;
        import.Definition = r.Definition;
        import.Lines = block;
        import.FirstLineNumber = firstLineNumber;
        import.NoOriginals = true;
        import.StationTable = stationTable.get();
        TImportResult outcome = ImportFile(import);
        const QString stationSensor = import.StationSensor.toUpper();
        if (outcome.ErrorCode == ieNone && outcome.Ok())
            NoteProcessed(r.Processed, stationSensor);
        const QString blockStation = stationSensor.left(10);
        const QString blockSensor = stationSensor.mid(11);
        const QString key = blockStation + blockSensor;
        // A table in use is a passing state: instead of an immediate notice it starts the two-hour
        // clock, and that just when files are moved and the caller keeps a list.
        if (outcome.Text.startsWith('-')) {
            if (outcome.ErrorCode != ieTableInUse)
                AddImportNotice(r.Workspace, blockStation, blockSensor,
                                "Importfile " + r.FileName + " : " + outcome.Text);
            else if (r.MoveFiles && r.OpenTempTables != nullptr)
                NoteTempTableInUse(*r.OpenTempTables, key, r.Workspace, blockStation, blockSensor);
        } else if (r.OpenTempTables != nullptr) {
            r.OpenTempTables->remove(key);
        }
        ReportProblems(r, stationSensor, outcome.Problems);
        result.Problems.Append(outcome.Problems);
        // Sorted by error code, not by the text: stored, to be tried again, or failed. The three
        // lists decide below what becomes of the file.
        const bool stored = outcome.ErrorCode == ieNone;
        const bool inUse = outcome.ErrorCode == ieTableInUse;
        (stored ? imported : inUse ? retry : failed) << block;
        ++(stored ? result.BlocksImported : inUse ? result.BlocksRetried : result.BlocksFailed);
    }
    stationTable.reset();

    const bool move = r.MoveFiles && !givenLines;
    if (failed.isEmpty() && retry.isEmpty()) {
        result.Text = QStringLiteral("+");
        // The copy comes first, so the file is deleted only when no copy is wanted or the copy
        // succeeded.
        if (move && (!r.MoveToDone || CopyIntoSubfolder(r.FileName, DoneFolderName)))
            DeleteImportedFile(r.FileName);
        return result;
    }
    result.Text = QStringLiteral("-");
    // A failed block outweighs those in use: ieTableInUse is returned only when no block failed
    // outright.
    result.ErrorCode = failed.isEmpty() ? ieTableInUse : ieNothingStored;
    if (!move) {
        // Without MoveFiles the file can go to "Error" just as a whole, so it does so only when no
        // block was stored and none is waiting.
        if (r.MoveFailedFiles && !givenLines && imported.isEmpty() && retry.isEmpty())
            MoveIntoSubfolder(r.FileName, ErrorFolderName);
        return result;
    }
    // Each write stands left of && so that it runs even after an earlier one failed.
    bool kept = true;
    if (!imported.isEmpty() && r.MoveToDone)
        kept = WriteLinesIntoSubfolder(r.FileName, DoneFolderName, imported) && kept;
    if (!failed.isEmpty())
        kept = WriteLinesIntoSubfolder(r.FileName, ErrorFolderName, failed) && kept;
    if (!kept)
        return result; // the file stays whole; the program log says why
    // Say block 1 was stored, 2 failed and 3 is in use: 1 goes to the Done folder if MoveToDone is
    // set, 2 to "Error", and the file is rewritten with 3 alone, so that the next pass does not
    // import 1 again. If blocks are just waiting, the file needs no rewriting.
    if (!retry.isEmpty()) {
        if (!imported.isEmpty() || !failed.isEmpty())
            RewriteFileLines(r.FileName, retry);
    } else {
        DeleteImportedFile(r.FileName);
    }
    return result;
}

TExtensionImportResult ImportXmlFile(TExtensionImportRequest& r)
{
    const QStringList lines = ReadSystemTextFile(r.FileName);
    TExtensionImportResult result;
    if (lines.isEmpty())
        return result;
    const QString text = lines.join("\r\n");
    // These two tags lead to ImportTelmaraXml. Other XML is taken as a station description; with
    // MoveFiles set that needs a definition with AllowStationXml, while a call without MoveFiles
    // is not held to it.
    if (text.contains("<Capteur>") && text.contains("<Mesure>")) {
        result.Text = ImportTelmaraXml(r.Workspace, r.FileName, lines);
    } else if (r.MoveFiles && (r.Definition == nullptr || !r.Definition->AllowStationXml)) {
        result.Text = "-Importfile: " + r.FileName + " : " + LangText(8105);
    } else if (IStationXmlService* stations = TService<IStationXmlService>::Get()) {
        result.Text = stations->AddStationFromXml(r.Workspace, text);
    } else {
        result.Text = "-Importfile: " + r.FileName + " : " + LangText(8106);
    }
    if (result.Text.startsWith('-'))
        result.ErrorCode = ieNothingStored;
    return result;
}

TExtensionImportResult ImportTextFile(TExtensionImportRequest& r)
{
    TImportRequest import;
    import.WorkspacePath = r.WorkspacePath;
    import.FileName = r.FileName;
    import.Definition = r.Definition;
    import.NoOriginals = true;
    import.StationSensor = r.StationSensor;
    const TImportResult outcome = ImportFile(import);
    r.StationSensor = import.StationSensor.toUpper();
    if (outcome.ErrorCode == ieNone && outcome.Ok())
        NoteProcessed(r.Processed, r.StationSensor);
    ReportProblems(r, r.StationSensor, outcome.Problems);
    TExtensionImportResult result{outcome.Text, outcome.ErrorCode};
    result.Problems = outcome.Problems;
    return result;
}

} // namespace

TExtensionImportResult ImportRawDataFile(TExtensionImportRequest& r, const TRawFileHeader& header)
{
    TRawTransferRequest transfer;
    transfer.Workspace = r.Workspace;
    const QFileInfo info(r.FileName);
    transfer.RawFolder = info.absolutePath() + '/';
    transfer.FileName = info.fileName();
    transfer.From = header.FirstDay;
    transfer.To = header.LastDay;
    // 15 characters (10, a separator, 4) name an explicit target. With another length no target is
    // set, and the request takes station and sensor from the header.
    if (r.StationSensor.size() == 15) {
        transfer.TargetStation = r.StationSensor.left(10);
        transfer.TargetSensor = r.StationSensor.mid(11, 4);
    } else {
        r.StationSensor = header.Station + '/' + header.Sensor;
    }
    const TRawTransferResult outcome = TransferRawFile(transfer);
    if (!outcome.Code.isEmpty())
        return {'-' + outcome.Code, ieNothingStored};
    return {'+' + LangText2(627, FormatDateUser(header.FirstDay), FormatDateUser(header.LastDay))};
}

QList<TMisBlock> SplitMisBlocks(const QStringList& lines)
{
    QList<TMisBlock> blocks;
    for (int i = 0; i < lines.size(); ++i) {
        if (i == 0 || lines[i].startsWith('<'))
            blocks.append(TMisBlock{i + 1, {}});
        blocks.last().Lines << lines[i];
    }
    return blocks;
}

QString StationTableFolder(const QString& workspacePath)
{
    const QString path = StoredFilePath(workspacePath, QStringLiteral("ODBC.txt"));
    return QFile::exists(path) ? ReadKeyValueFile(path).value(QStringLiteral("PATH")).trimmed() : QString();
}

// Reads items of 12 characters that begin with K and two code digits. A givenText that is not
// empty is used instead of the file. On false the header may be partly filled and must not be
// used.
bool ScanRawFileHeader(const QString& fileName, const QByteArray& givenText, TRawFileHeader& header)
{
    QByteArray text = givenText;
    if (text.isEmpty()) {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        text = file.readAll();
        if (text.isEmpty())
            return false;
    }
    header = {};
    bool seenKind = false;
    auto number = [](const QByteArray& chars, bool& ok) { return chars.trimmed().toInt(&ok); };
    // The search goes on behind the item just taken, so a K inside an item does not start another
    // one; a rest shorter than 12 characters is ignored.
    for (qsizetype at = text.indexOf('K'); at >= 0 && at + 12 <= text.size(); at = text.indexOf('K', at)) {
        const QByteArray item = text.mid(at, 12);
        bool ok = false;
        const int code = number(item.mid(1, 2), ok);
        at += 12;
        if (!ok)
            continue;
        if (code == 85) {
            const int kind = number(item.mid(4, 4), ok);
            if (!ok)
                return false; // an unreadable kind item: not a file of ours
            // Other kinds are passed over without setting seenKind; among several items of kind 1
            // or 12 the last decides IsEventLog.
            if (kind == 1 || kind == 12) {
                seenKind = true;
                header.IsEventLog = kind == 12;
            }
            continue;
        }
        // Identification items may stand before the kind item (as the loggers of this system
        // write them); the kind item is still required below.
        if (code == 1 && header.Station.size() < 10) {
            // The station number comes in two pieces: 011 holds its last eight characters, 012 the
            // first two. 12345678 followed by 90 makes 9012345678. 011 has to come first, because
            // it overwrites while 012 puts its part in front; once ten characters are there, later
            // items are ignored.
            if (item.mid(1, 3) == "011")
                header.Station = QString::fromLatin1(item.mid(4, 8));
            else if (item.mid(1, 3) == "012")
                header.Station = QString::fromLatin1(item.mid(10, 2)) + header.Station;
        } else if (code == 6 && header.Sensor.size() < 4) {
            header.Sensor = QString::fromLatin1(item.mid(8, 4));
        } else if (code == 30) {
            bool okDay = false, okMonth = false, okYear = false;
            const int day = number(item.mid(4, 2), okDay);
            const int month = number(item.mid(7, 2), okMonth);
            const int year = number(item.mid(10, 2), okYear);
            double date = 0;
            if (!okDay || !okMonth || !okYear)
                return false;
            // 1900 was no leap year, so 29 February of year 00 would be refused below; it is taken
            // as 2000 directly. Other dates are encoded with 1900 added, and ExpandYearOfDate then
            // settles the year.
            if (day == 29 && month == 2 && year == 0) {
                date = EncodeDate(2000, 2, 29);
            } else {
                if (!TryEncodeDate(1900 + year, month, day, date))
                    return false;
                date = ExpandYearOfDate(1, date);
            }
            header.FirstDay = std::min(header.FirstDay, date);
            header.LastDay = std::max(header.LastDay, date);
        }
    }
    // An event log needs no sensor and no days. For other files FirstDay <= LastDay can fail only
    // when no day item was read, since min and max keep the two in order from the first one on.
    if (header.IsEventLog)
        return seenKind && header.Station.size() == 10;
    return seenKind && header.Station.size() == 10 && header.Sensor.size() == 4 && header.FirstDay <= header.LastDay;
}

TExtensionImportResult ImportFileByExtension(TExtensionImportRequest& r)
{
    const QString extension = QFileInfo(r.FileName).suffix().toUpper();
    // Returns at once, because the steps at the end would report and move the file a second time.
    if (extension == "MIS")
        return ImportMisFile(r);
    TExtensionImportResult result;
    if (extension == "TXT") {
        result = ImportTextFile(r);
    } else if (extension.isEmpty()) {
        TRawFileHeader header;
        if (!ScanRawFileHeader(r.FileName, {}, header))
            return Refused(r, "Importfile: " + r.FileName + " Unknown format", 0);
        result = ImportRawDataFile(r, header);
    } else if (extension == "XML") {
        result = ImportXmlFile(r);
    } else {
        return Refused(r, "Importfile: " + r.FileName + " Unknown format", r.Workspace);
    }

    if (result.Text.startsWith('-')) {
        // A bare "-" carries no reason, so it gives no notice.
        if (result.ErrorCode != ieTableInUse && result.Text != "-")
            AddImportNotice(r.Workspace, r.StationSensor.left(10), r.StationSensor.mid(11),
                            "Importfile " + r.FileName + " : " + result.Text);
        // A file whose sensor is being edited waits for the next pass.
        if (MovesFailedFile(r) && result.ErrorCode != ieTableInUse)
            MoveIntoSubfolder(r.FileName, ErrorFolderName);
    } else if (r.MoveFiles && !r.Lines) {
        if (!r.MoveToDone || CopyIntoSubfolder(r.FileName, DoneFolderName))
            DeleteImportedFile(r.FileName);
    }
    return result;
}
