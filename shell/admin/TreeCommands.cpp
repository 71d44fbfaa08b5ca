/*
 * Carries out the station tree's commands: creating a workspace, deleting a workspace, region,
 * station or sensor, and copying or assigning stations and sensors by drag and drop. The node's
 * level decides what a command accepts: 0 is a workspace, 1 a region, 2 a station and 3 a sensor.
 * Station and sensor commands first turn the node into a TNodeAddress, whose checked numbers then
 * name the files and rows to change. Questions go through the callbacks in TTreeCommandPrompts,
 * and deletions that take an ask flag can run without them. Longer commands collect their steps in
 * a TCommandReport; nothing is rolled back, so steps done before a failure stay done.
 */
#include "shell/admin/TreeCommands.h"

#include "core/db/DatabaseSessions.h"
#include "core/db/DatabaseUtils.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramOptions.h"
#include "core/base/Services.h"
#include "core/base/StationNumbers.h"
#include "core/stations/StationParams.h"
#include "core/stations/StationTree.h"
#include "core/stations/VirtualSensorDefs.h"
#include "core/stations/WorkspaceLoader.h"
#include "core/db/WorkspaceRows.h"
#include "core/db/WorkspaceTables.h"
#include "core/stations/StationRows.h"
#include "platform/table/Table.h"
#include "shell/admin/SensorDefinitionChanges.h"
#include "shell/admin/SensorUsers.h"
#include "shell/admin/WorkspaceEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace {

// These constants, down to NotCopiedText, are text numbers handed to LangText, LangText1 or
// LangText2. The texts looked up with LangText1 and LangText2 take one or two values to fill in.
constexpr int InvalidPathText = 155;
constexpr int NoConfigurationText = 156;
constexpr int CreateWorkspaceQuestionText = 157;
constexpr int WorkspaceNotCreatedText = 158;
constexpr int RemoveWorkspaceQuestionText = 493;
constexpr int RegionUndeletableText = 146;
constexpr int DeleteRegionQuestionText = 147;
constexpr int StationHasSensorsText = 148;
constexpr int DeleteStationQuestionText = 149;
constexpr int SensorUndeletableText = 150;
constexpr int SourceSensorText = 151;
constexpr int RedundantPartnerText = 762;
constexpr int DeleteSensorQuestionText = 152;
constexpr int DeleteSensorCaptionText = 116;
constexpr int DeleteSensorWarningText = 153;
constexpr int NotDeletedText = 486;
constexpr int CopyStationQuestionText = 730;
constexpr int VirtualSensorsText = 731;
constexpr int SourcesNeededText = 732;
constexpr int CopySensorCaptionText = 652;
constexpr int NewSensorNumberText = 653;
constexpr int DeleteStationAndSensorsText = 7404;
constexpr int SensorsUsingItText = 9420;
constexpr int MissingSourcesText = 9421;
constexpr int DeletedWithUsersText = 9422;
constexpr int StoppedText = 7401;
constexpr int DoneText = 7402;
constexpr int NotDoneText = 7403;
constexpr int NotCopiedText = 7405;
// Highest level k in the "sensor_k" keys of limittexts.txt. Deleting and copying a sensor both
// loop from 1 to this value, so a change here affects both.
constexpr int MaxLimitTextLevels = 6;

// Some of core's row routines work on CurrentWorkspace; a command on a node of another
// workspace points it at the node's workspace while it runs, so no row of the wrong workspace
// is ever touched.
class TWorkspaceScope {
public:
    // The initialiser saves the old value before the body overwrites it. The destructor puts it
    // back on every way out of the block, including early returns and exceptions.
    explicit TWorkspaceScope(int workspace) : saved(CurrentWorkspace) { CurrentWorkspace = workspace; }
    ~TWorkspaceScope() { CurrentWorkspace = saved; }
    // A copy would restore CurrentWorkspace a second time, possibly after another scope had set
    // it, so copying is ruled out.
    TWorkspaceScope(const TWorkspaceScope&) = delete;
    TWorkspaceScope& operator=(const TWorkspaceScope&) = delete;

private:
    int saved;
};

// What a command of several steps did; shown only when something was left undone.
class TCommandReport {
public:
    void Done(const QString& step) { done << step; }
    void NotDone(const QString& step) { notDone << step; }
    // Only failed steps count, so a report without any entry is complete as well.
    bool Complete() const { return notDone.isEmpty(); }
    // Shows the report when a step failed; returns Complete().
    bool Finish() const
    {
        if (Complete())
            return true;
        // The stopped text comes first, then the finished steps if there are any, then the failed
        // ones, one per line and indented by two spaces. The user can see from this how far the
        // command got.
        QString text = LangText(StoppedText);
        if (!done.isEmpty())
            text += QStringLiteral("\r\n") + LangText(DoneText) + QStringLiteral("\r\n  ") + done.join(QStringLiteral("\r\n  "));
        text += QStringLiteral("\r\n") + LangText(NotDoneText) + QStringLiteral("\r\n  ") + notDone.join(QStringLiteral("\r\n  "));
        ShowMessage(text);
        return false;
    }

private:
    QStringList done;
    QStringList notDone;
};

// A callback that is not set counts as a refusal, so a command that needs an answer and cannot ask
// for it does not go ahead.
bool Ask(const std::function<bool(const QString&)>& confirm, const QString& text)
{
    return confirm && confirm(text);
}

// Removes a stored file of folder when it is there; a file that stays is reported.
bool RemoveStoredFile(const QString& folder, const QString& name, TCommandReport& report)
{
    const QString path = StoredFilePath(folder, name);
    // Whatever holds the file's place has to go: a folder there cannot, and is reported.
    if (!QFileInfo::exists(path))
        return true;
    if (QFile::remove(path)) {
        // A deleted file and a file that was never there both give true. RemoveSensor relies on
        // that for the series file, whose result decides whether it goes on.
        report.Done(path);
        return true;
    }
    report.NotDone(LangText1(NotDeletedText, path));
    return false;
}

// Removes the key=value lines of the keys (ignoring case) from a stored text file; an emptied
// file is deleted when deleteEmpty is set.
void RemoveKeyLines(const QString& folder, const QString& fileName, const QStringList& keys, bool deleteEmpty,
                    TCommandReport& report)
{
    if (!StoredFileExists(folder, fileName))
        return;
    const QString path = StoredFilePath(folder, fileName);
    QStringList lines = ReadSystemTextFile(path);
    const qsizetype before = lines.size();
    lines.removeIf([&](const QString& line) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // The whole key is compared, without surrounding blanks: for the key "12_1" the line "12_1
        // = High" goes, while "12_10=High" stays. Lines without an equals sign are kept.
        return equals >= 0 && keys.contains(line.left(equals).trimmed(), Qt::CaseInsensitive);
    });
    // An equal line count means no key was found, and the file is then left unwritten.
    if (lines.size() == before)
        return;
    // Only a list without any line counts as emptied; a remaining blank line or comment keeps the
    // file. Without deleteEmpty an emptied list is written back as an empty file.
    if (lines.isEmpty() && deleteEmpty) {
        if (!QFile::remove(path))
            report.NotDone(LangText1(NotDeletedText, path));
        return;
    }
    // WriteTextLines returns an error text, which is empty on success.
    if (const QString error = WriteTextLines(lines, path); !error.isEmpty())
        report.NotDone(path + QStringLiteral(": ") + error);
}

// The workspace-relative identity of a station or sensor node, with its numbers checked before
// they name any file.
struct TNodeAddress {
    int Workspace = 0;
    QString WorkspaceFolder;
    QString Station;
    // Stays empty for a station node; AddressOf fills it for level 3 only.
    QString Sensor;
    QString StationFolder;
};

// Needs a node that is not null, of level 2 or 3. On failure it has already shown a message, so
// callers can simply return.
std::optional<TNodeAddress> AddressOf(const TTreeNode* node)
{
    TNodeAddress address;
    address.Workspace = GetNodeWorkspaceNumber(node);
    address.WorkspaceFolder = WorkspaceFolder(address.Workspace);
    const TTreeNode* stationNode = node->Level() == 3 ? node->Parent() : node;
    // The order matters: each data pointer is tested before its number is read, and the Try
    // functions write the checked form of the number into the address while they test it. A sensor
    // node needs both its own number and its parent's to pass.
    if (address.WorkspaceFolder.isEmpty() || !stationNode->Data() ||
        !TryStationNumber(stationNode->Data()->Number, address.Station) ||
        (node->Level() == 3 && (!node->Data() || !TrySensorNumber(node->Data()->Number, address.Sensor)))) {
        ShowMessage(LangText1(NotDeletedText, node->Text()));
        return std::nullopt;
    }
    address.StationFolder = BuildStationDir(address.WorkspaceFolder, address.Station);
    return address;
}

// The address of a node of the given level (2 station, 3 sensor); none for another node.
std::optional<TNodeAddress> AddressAtLevel(const TTreeNode* node, int level)
{
    // A missing node or one of another level is turned down without a message, unlike a bad
    // number, which AddressOf reports.
    if (!node || node->Level() != level)
        return std::nullopt;
    return AddressOf(node);
}

// Climbs from a sensor or station to its region and returns a region node unchanged. A workspace
// node, at level 0, gives null.
const TTreeNode* RegionOf(const TTreeNode* node)
{
    while (node && node->Level() > 1)
        node = node->Parent();
    return node && node->Level() == 1 ? node : nullptr;
}

// The same station can have nodes in several regions. Deleting one acts on the station itself only
// in the all-stations region; in another region it ends the membership, so the delete commands
// branch on this test.
bool InAllStationsRegion(const TTreeNode* node)
{
    const TTreeNode* region = RegionOf(node);
    return region && region->Data() && region->Data()->Number == QLatin1String(AllStationsRegionNumber);
}

// Looks at the direct children only. A null workspace node gives null, because the loop condition
// tests it before counting.
TTreeNode* AllStationsNodeOf(TTreeNode* workspaceNode)
{
    for (int i = 0; workspaceNode && i < workspaceNode->Count(); ++i) {
        TTreeNode* region = workspaceNode->Item(i);
        if (region->Data() && region->Data()->Number == QLatin1String(AllStationsRegionNumber))
            return region;
    }
    return nullptr;
}

// Appends the current row of source to destination, field by field where destination has the
// field; overrides replace single fields.
void AppendRowCopy(TTable& source, TTable& destination, const QString& overrideField = {},
                   const QString& overrideValue = {})
{
    destination.Append();
    for (int i = 0; i < source.FieldCount(); ++i) {
        TField& field = source.Fields(i);
        // Fields are matched by name, so the two tables may differ in field order or in the fields
        // they have. A source field unknown to the destination is dropped.
        if (TField* target = destination.FindField(field.FieldName()))
            target->SetValue(field.Value());
    }
    // The override is set after the loop so that it replaces the copied value. It goes through
    // FieldByName rather than FindField, as the field is expected to exist.
    if (!overrideField.isEmpty())
        destination.FieldByName(overrideField).SetAsString(overrideValue);
    destination.Post();
}

// Copies a stored file under a new name into folder (overwriting); a missing source is skipped.
void CopyStoredFile(const QString& sourceFolder, const QString& sourceName, const QString& destinationFolder,
                    const QString& destinationName, TCommandReport& report)
{
    if (!StoredFileExists(sourceFolder, sourceName))
        return;
    const QString destination = StoredFilePath(destinationFolder, destinationName);
    if (CopyFileReplacing(StoredFilePath(sourceFolder, sourceName), destination))
        report.Done(destination);
    else
        report.NotDone(LangText1(NotCopiedText, destination));
}

// The rows of a workspace table whose key column begins with the station number, appended to the
// same table of the target workspace.
void CopyStationRows(const TNodeAddress& source, int target, const QString& name, const char* keyColumn,
                     TCommandReport& report)
{
    // A source workspace without this table has no such rows, which is not a failure and leaves no
    // entry in the report.
    if (!StoredFileExists(source.WorkspaceFolder, name + QStringLiteral(".DB")))
        return;
    auto from = OpenWorkspaceTable(source.WorkspaceFolder, name, source.Workspace, TOpenMode::ReadOnly);
    auto to = OpenWorkspaceTable(WorkspaceFolder(target), name, target);
    if (!from || !to) {
        report.NotDone(name);
        return;
    }
    // The key column holds the station number followed by more, so only its first
    // StationNumberLength characters are compared. That catches the rows of all sensors of the
    // station in one pass.
    for (from->First(); !from->Eof(); from->Next())
        if (from->FieldByName(keyColumn).AsString().left(StationNumberLength).compare(source.Station,
                                                                                      Qt::CaseInsensitive) == 0)
            AppendRowCopy(*from, *to);
    report.Done(name);
}

}  // namespace

// ---- Create

QString DefaultNewWorkspaceFolder()
{
    // A folder is proposed only for the German language and only while workspace 1 is not in the
    // tree; otherwise the proposal is empty.
    if (LanguageOffset() != GermanOffset || WorkspaceInTree[1])
        return {};
    return ProgramDir() + QStringLiteral("/Daten");
}

TTreeNode* CreateWorkspace(TStationTree& tree, const TNewWorkspace& entry, const TTreeCommandPrompts& prompts)
{
    // The number is checked first because it later serves as an index into WorkspacePaths. A
    // folder name of blanks only is refused like an empty one.
    if (!ValidWorkspace(entry.Number) || entry.Folder.trimmed().isEmpty()) {
        ShowMessage(LangText(InvalidPathText));
        return nullptr;
    }
    const QString folder = WorkspaceFolderForm(entry.Folder);
    // mkpath creates missing parent folders too and succeeds when the folder already exists, so an
    // existing workspace folder passes this step.
    if (!QDir().mkpath(folder)) {
        ShowMessage(LangText(InvalidPathText));
        return nullptr;
    }
    // The region table decides whether the folder already holds a workspace. If it does, its
    // tables are used as they are and no question is asked; if not, the tables are created once
    // the user agrees.
    if (!StoredFileExists(folder, QStringLiteral("GB_DATEI.DB"))) {
        if (!Ask(prompts.Confirm, LangText(NoConfigurationText) + QStringLiteral(".\r") +
                                      LangText(CreateWorkspaceQuestionText)))
            return nullptr;
        try {
            CreateWorkspaceTables(folder, entry.Number);
        } catch (const std::exception&) {
            ShowMessage(LangText(WorkspaceNotCreatedText));
            return nullptr;
        }
    }
    const auto n = static_cast<size_t>(entry.Number);
    // From here on the folder has its tables. The path is stored in the form WorkspaceFolderForm
    // gave it, the same one that goes into the workspace row.
    WorkspacePaths[n] = folder;
    SetWorkspaceName(entry.Number, entry.Name);
    AddWorkspaceRow(entry.Number, entry.Name, folder);
    AddWorkspaceNode(&tree, entry.Number);
    SetTreeSortOrder(tree, false);
    return FindWorkspaceNode(tree, entry.Number);
}

// ---- Delete

bool DeleteWorkspace(TTreeNode* workspaceNode, const TTreeCommandPrompts& prompts)
{
    if (!workspaceNode || !Ask(prompts.Confirm, LangText(RemoveWorkspaceQuestionText)))
        return false;
    // Number and folder are read before FreeWorkspaceNode, since the node cannot be asked for them
    // afterwards.
    const int workspace = GetNodeWorkspaceNumber(workspaceNode);
    const QString folder = WorkspaceFolder(workspace);
    FreeWorkspaceNode(workspaceNode, true);
    // The session goes only after the tree node has been freed. Nothing is reset when all
    // workspaces share the default session, and ValidWorkspace guards the index.
    if (!UseDefaultSessionOnly && ValidWorkspace(workspace))
        WorkspaceSessions[static_cast<size_t>(workspace)].reset();
    // The service is optional: without one registered, Get returns null and there is no import
    // folder to clear.
    if (IAutoImportSettingsService* autoImport = TService<IAutoImportSettingsService>::Get())
        autoImport->SetAutoImportFolder(workspace, QString());
    if (!folder.isEmpty() && StoredFileExists(folder, QStringLiteral("Userlist.Log"))) {
        try {
            LogUserInactive(workspace);
        } catch (const std::exception&) {
            // The presence log is a courtesy to other users; its failure changes nothing here.
        }
    }
    return true;
}

bool DeleteRegion(TTreeNode* regionNode, bool ask, const TTreeCommandPrompts& prompts)
{
    // The level test keeps workspace, station and sensor nodes out; the number needed below comes
    // from the node's data.
    if (!regionNode || regionNode->Level() != 1 || !regionNode->Data())
        return false;
    const QString region = regionNode->Data()->Number;
    // This region is refused even when ask is false, because it is the one that stands for the
    // stations themselves and not for a selection of them.
    if (region == QLatin1String(AllStationsRegionNumber)) {
        ShowMessage(LangText(RegionUndeletableText));
        return false;
    }
    if (ask && !Ask(prompts.Confirm, LangText(DeleteRegionQuestionText)))
        return false;
    const int workspace = GetNodeWorkspaceNumber(regionNode);
    const QString folder = WorkspaceFolder(workspace);
    auto table = OpenWorkspaceTable(folder, QStringLiteral("GB_DATEI"), workspace);
    if (!table)
        return false;
    QString memberTable;
    // The name of the member table is stored in the region's own row, so it has to be read before
    // that row is deleted. A region without a row still loses its node below.
    if (table->Locate({QStringLiteral("GB_NR")}, {region})) {
        memberTable = table->FieldByName("GB_MDATEI").AsString().trimmed();
        table->Delete();
    }
    // Closes GB_DATEI before the member table's file is removed.
    table.reset();
    TCommandReport report;
    // The file name comes from a table cell, so it is used only when it is a plain table name;
    // with any other content no file is touched.
    if (!memberTable.isEmpty() && IsPlainTableName(memberTable))
        RemoveStoredFile(folder, memberTable + QStringLiteral(".DB"), report);
    // The node goes even if the member file could not be deleted. The result is then false and the
    // report names the file.
    ClearRegionNode(regionNode);
    regionNode->Tree()->Delete(regionNode);
    return report.Finish();
}

namespace {

// Asks the command's question before a station goes; sensors of other stations that use its
// sensors are named in it, as they keep them as sources that no longer exist. Without a user to
// ask, the log names them.
bool ConfirmStationDeletion(const TTreeNode* stationNode, const TNodeAddress& a, int question, bool ask,
                            const TTreeCommandPrompts& prompts)
{
    const TSensorUsers users = FindSensorUsers(a.WorkspaceFolder, a.Workspace, a.Station, QString());
    // Without users elsewhere the plain question is enough, and with ask false the deletion is
    // agreed to at once.
    if (users.Empty())
        return !ask || Ask(prompts.Confirm, LangText(question));
    const QString list = DescribeSensors(stationNode->Tree(), a.Workspace, users.All());
    // Running without a question does not stop at sensors still in use: the station number and the
    // list of those sensors are logged and the deletion goes on.
    if (!ask) {
        LogProgramLine(LangText1(DeletedWithUsersText, a.Station) + QStringLiteral("\r\n") + list);
        return true;
    }
    return Ask(prompts.Confirm, LangText(question) + QStringLiteral("\r\n\r\n") + LangText(SensorsUsingItText) +
                                    QStringLiteral("\r\n") + list + QStringLiteral("\r\n") +
                                    LangText(MissingSourcesText));
}

// A station node outside the all-stations region: only the membership ends.
bool EndMembership(TTreeNode* stationNode, const TNodeAddress& a)
{
    // The region number is read while the node still hangs in the tree, because RegionOf climbs
    // through its parents.
    const QString region = RegionOf(stationNode)->Data()->Number;
    stationNode->Tree()->Delete(stationNode);
    RemoveRegionMember(a.Workspace, a.Station, region);
    return true;
}

// The station's rows, memberships, nodes and folder, once the questions are answered.
bool RemoveStation(TTreeNode* stationNode, const TNodeAddress& a)
{
    // DeleteStationRow below receives a station number but no workspace, so CurrentWorkspace has
    // to point at the right one first.
    const TWorkspaceScope scope(a.Workspace);
    // Comes before RemoveStationNodes because it is handed the station's node.
    RenameRegionMember(stationNode, a.Station, QString());
    DeleteStationRow(a.Station);
    RemoveStationNodes(stationNode);
    // A station without a folder counts as fully removed; otherwise the result of deleting the
    // folder decides.
    if (QDir(a.StationFolder).exists())
        return DeleteDirectory(a.StationFolder);  // reports every file it leaves
    return true;
}

// The sensor's series, rows, tables, nodes and texts, once the questions are answered.
bool RemoveSensor(TTreeNode* sensorNode, const TNodeAddress& a)
{
    // The series goes first: when it cannot be deleted, no row has been touched yet.
    const TWorkspaceScope scope(a.Workspace);
    // The combined identity of station and sensor, by which the tables and lists of the whole
    // workspace refer to the sensor. Files in the station folder use the sensor number alone.
    const QString id = SensorId(a.Station, a.Sensor);
    TCommandReport report;
    const QString& folder = a.StationFolder;
    // A series file that stays ends the command here: Finish shows the report and returns false,
    // with rows, other files and nodes unchanged.
    if (!RemoveStoredFile(folder, QStringLiteral("SSV%1.DB").arg(a.Sensor), report))
        return report.Finish();
    // From here on a file that cannot be removed is only noted, and the remaining steps still run.
    RemoveStoredFile(folder, QStringLiteral("SSV%1.PX").arg(a.Sensor), report);
    RemoveStoredFile(folder, QStringLiteral("SSD%1").arg(a.Sensor), report);

    DeleteSensorRows(a.Station, a.Sensor);
    DeleteSourceLinks(a.WorkspaceFolder, id);
    RemoveSensorFromMultiGraphs(a.WorkspaceFolder, id);
    RemoveSensorFromContours(a.WorkspaceFolder, id);
    RemoveSensorFromAutoExports(a.WorkspaceFolder, id);
    report.Done(QStringLiteral("SS_DATEI, QUICKCFG3, SS_TO_VS, MULTICFG, CSL, EXPO: %1").arg(id));

    // The pattern's %1 becomes the sensor number: for sensor 12, "INFO%1.DB" gives INFO12.DB and
    // "SCV1%1.DB" gives SCV112.DB. Files that do not exist are passed over without an entry.
    for (const char* pattern : {"INFO%1.DB", "INFO%1.PX", "INFO%1.MB", "SCV1%1.DB", "SCV2%1.DB", "SCV3%1.DB",
                                "STAB%1.DB", "STAB%1.PX", "SVX%1.DB"})
        RemoveStoredFile(folder, QString::fromLatin1(pattern).arg(a.Sensor), report);

    DeleteRedundantSensorRow(a.WorkspaceFolder, a.Station, a.Sensor);
    // The steps after this one use only the address, which holds its own strings, and no longer
    // the node.
    RemoveSensorNodes(sensorNode);

    // For sensor 12 the keys are 12_1 to 12_6.
    QStringList limitKeys;
    for (int k = 1; k <= MaxLimitTextLevels; ++k)
        limitKeys << QStringLiteral("%1_%2").arg(a.Sensor).arg(k);
    // The limit texts file is deleted once its last line is gone, while live_map.txt, which serves
    // the whole workspace, is kept even when empty.
    RemoveKeyLines(folder, QStringLiteral("limittexts.txt"), limitKeys, true, report);
    RemoveKeyLines(a.WorkspaceFolder, QStringLiteral("live_map.txt"), {id}, false, report);
    return report.Finish();
}

}  // namespace

bool DeleteStation(TTreeNode* stationNode, bool ask, const TTreeCommandPrompts& prompts)
{
    const std::optional<TNodeAddress> address = AddressAtLevel(stationNode, 2);
    if (!address)
        return false;
    // In any other region only the membership ends, so neither the sensor check nor a question is
    // needed and ask has no effect.
    if (!InAllStationsRegion(stationNode))
        return EndMembership(stationNode, *address);
    // This command takes only stations without sensors; DeleteStationWithSensors is the one that
    // removes them as well.
    if (stationNode->HasChildren()) {
        ShowMessage(LangText(StationHasSensorsText));
        return false;
    }
    if (!ConfirmStationDeletion(stationNode, *address, DeleteStationQuestionText, ask, prompts))
        return false;
    return RemoveStation(stationNode, *address);
}

bool DeleteSensor(TTreeNode* sensorNode, bool ask, const TTreeCommandPrompts& prompts)
{
    const std::optional<TNodeAddress> a = AddressAtLevel(sensorNode, 3);
    if (!a)
        return false;
    const TSensorUsers users = FindSensorUsers(a->WorkspaceFolder, a->Workspace, a->Station, a->Sensor);
    // Both refusals apply whatever ask says: a sensor that a virtual sensor reads, or that another
    // one watches as its redundant partner, has to be released first.
    if (!users.VirtualReaders.isEmpty()) {
        ShowMessage(LangText(SensorUndeletableText) + QStringLiteral("\r\n") +
                    LangText1(SourceSensorText, users.VirtualReaders.join(QStringLiteral(", "))));
        return false;
    }
    if (!users.RedundantWatchers.isEmpty()) {
        // Only the first watcher is named, split back into station and sensor number for the
        // message.
        QString station, sensor;
        SplitSensorId(users.RedundantWatchers.first(), station, sensor);
        ShowMessage(LangText(SensorUndeletableText) + QStringLiteral("\r\n") + LangText2(RedundantPartnerText, station, sensor));
        return false;
    }
    // Two agreements are needed, first through ConfirmYes and then through Warn, which is reached
    // only after a yes. If either callback is not set, the sensor stays.
    if (ask && (!Ask(prompts.ConfirmYes, LangText(DeleteSensorQuestionText)) || !prompts.Warn ||
                !prompts.Warn(LangText(DeleteSensorCaptionText),
                              LangText(DeleteSensorWarningText) + QStringLiteral("\r") + LangText(DeleteSensorQuestionText))))
        return false;
    return RemoveSensor(sensorNode, *a);
}

bool DeleteStationWithSensors(TTreeNode* stationNode, bool ask, const TTreeCommandPrompts& prompts)
{
    const std::optional<TNodeAddress> address = AddressAtLevel(stationNode, 2);
    // This is the only question of the command and it comes before the first sensor goes.
    if (!address || !ConfirmStationDeletion(stationNode, *address, DeleteStationAndSensorsText, ask, prompts))
        return false;
    // Sensors of the station that read or back each other go together; what other stations'
    // sensors use was named in the question, so none of them is refused halfway.
    while (stationNode->HasChildren()) {
        // RemoveSensor is called directly, without the checks for readers and watchers in
        // DeleteSensor. The loop ends only because each successful call takes its node out of the
        // tree, so RemoveSensor must not return true with the node still there.
        TTreeNode* sensorNode = stationNode->GetLastChild();
        const std::optional<TNodeAddress> sensor = AddressAtLevel(sensorNode, 3);
        // Sensors removed in earlier rounds stay removed.
        if (!sensor || !RemoveSensor(sensorNode, *sensor))
            return false;  // the failed sensor said why; the station stays
    }
    if (!InAllStationsRegion(stationNode))
        return EndMembership(stationNode, *address);
    return RemoveStation(stationNode, *address);
}

// ---- Drag and drop

TTreeDrop TreeDropKind(const TTreeNode* dragged, const TTreeNode* target)
{
    // Changes nothing, so it can be asked at any time during a drag. The three drop commands below
    // call it again before they act and so do not depend on an earlier check.
    if (!dragged || !target || !dragged->Data() || !target->Data())
        return TTreeDrop::None;
    const int draggedLevel = dragged->Level();
    const QString& number = dragged->Data()->Number;
    switch (target->Level()) {
    case 0: {
        const int workspace = GetNodeWorkspaceNumber(target);
        // Only a station can be dropped on a workspace, and the workspace must be loaded, as the
        // duplicate test below looks at the nodes in the tree. ValidWorkspace comes before the
        // index into WorkspaceLoaded.
        if (draggedLevel != 2 || !ValidWorkspace(workspace) || !WorkspaceLoaded[static_cast<size_t>(workspace)])
            return TTreeDrop::None;
        // The const_cast is needed only for the parameter type; AllStationsNodeOf does not change
        // the node.
        const TTreeNode* all = AllStationsNodeOf(const_cast<TTreeNode*>(target));
        // A station number may occur only once in a workspace, so the drop is refused when the
        // all-stations region already has it.
        return all && !NodeHasChildNumber(number, all) ? TTreeDrop::StationIntoWorkspace : TTreeDrop::None;
    }
    case 1: {
        const auto* region = target->DataAs<TGebiet>();
        const auto* station = dragged->DataAs<TMS>();
        // A region takes only stations of its own workspace. Copying into another workspace means
        // dropping the station on the workspace node.
        if (draggedLevel != 2 || !region || !station || region->WorkspaceNumber != station->WorkspaceNumber)
            return TTreeDrop::None;
        return NodeHasChildNumber(number, target) ? TTreeDrop::None : TTreeDrop::StationIntoRegion;
    }
    case 2: {
        const auto* sensor = dragged->DataAs<TSensor>();
        // Only sensors with VirtType 0 can be dropped on a station; virtual sensors are copied
        // only along with their whole station.
        return draggedLevel == 3 && sensor && sensor->VirtType == 0 ? TTreeDrop::SensorOntoStation : TTreeDrop::None;
    }
    default:
        return TTreeDrop::None;
    }
}

bool AddStationToRegion(TTreeNode* stationNode, TTreeNode* regionNode)
{
    if (TreeDropKind(stationNode, regionNode) != TTreeDrop::StationIntoRegion)
        return false;
    const std::optional<TNodeAddress> address = AddressOf(stationNode);
    if (!address)
        return false;
    // Only the membership is stored and the node repeated under the region. The station's folder
    // and its row are not copied.
    AddRegionMember(address->Workspace, address->Station, regionNode->Data()->Number);
    CopyNodeUnder(stationNode, regionNode);
    // The new node is sorted in by the order the tree currently uses, by name or by number.
    regionNode->Tree()->SortChildren(regionNode, TreeSortedByName() ? CompareNodesByName : CompareNodesByNumber,
                                     false);
    return true;
}

bool CopyStationToWorkspace(TTreeNode* stationNode, TTreeNode* workspaceNode, const TTreeCommandPrompts& prompts)
{
    if (TreeDropKind(stationNode, workspaceNode) != TTreeDrop::StationIntoWorkspace)
        return false;
    const std::optional<TNodeAddress> source = AddressOf(stationNode);
    if (!source || !Ask(prompts.Confirm, LangText(CopyStationQuestionText)))
        return false;
    // A station with virtual sensors needs a second agreement through ConfirmWarning, because the
    // sources they read must exist in the target workspace too.
    if (HasVirtualSensor(stationNode) &&
        !Ask(prompts.ConfirmWarning, LangText(VirtualSensorsText) + QStringLiteral("\r\n") + LangText(SourcesNeededText)))
        return false;

    const int target = GetNodeWorkspaceNumber(workspaceNode);
    const QString targetFolder = WorkspaceFolder(target);
    const QString targetStationFolder = BuildStationDir(targetFolder, source->Station);
    TCommandReport report;
    // The files go first: if they cannot be copied, the target workspace gets neither a row nor a
    // node for a station without its data.
    if (!QDir().mkpath(targetStationFolder) || !CopyDirectoryFiles(source->StationFolder, targetStationFolder)) {
        report.NotDone(LangText1(NotCopiedText, targetStationFolder));
        return report.Finish();
    }
    report.Done(targetStationFolder);

    auto sourceStations = OpenWorkspaceTable(source->WorkspaceFolder, QStringLiteral("MS_DATEI"), source->Workspace,
                                             TOpenMode::ReadOnly);
    auto targetStations = OpenWorkspaceTable(targetFolder, QStringLiteral("MS_DATEI"), target);
    // Locate also places the source table on the station's row, which AppendRowCopy then copies.
    if (!sourceStations || !targetStations ||
        !sourceStations->Locate({QStringLiteral("NR")}, {source->Station}, loCaseInsensitive)) {
        report.NotDone(QStringLiteral("MS_DATEI: %1").arg(source->Station));
        return report.Finish();
    }
    AppendRowCopy(*sourceStations, *targetStations);
    report.Done(QStringLiteral("MS_DATEI: %1").arg(source->Station));
    const QHash<QString, QString> liveMap = ReadLiveMapFile(targetFolder);
    // Gets the table but no station number, so it relies on targetStations still standing on the
    // row just appended. The table may therefore be closed only afterwards.
    LoadStationNode(*targetStations, nullptr, &liveMap, smStationFolders, target, AllStationsNodeOf(workspaceNode),
                    *workspaceNode->Tree());
    sourceStations.reset();
    targetStations.reset();

    // Rows kept apart from the station folder: its virtual sensors' source links and its monitored
    // sensors' redundancy rows.
    if (HasVirtualSensor(stationNode))
        CopyStationRows(*source, target, QStringLiteral("SS_TO_VS"), "VIRTUAL", report);
    CopyStationRows(*source, target, QStringLiteral("RED_SENS"), "MS_SS_NR", report);

    // The summary table is kept up only where the target already has one.
    if (StoredFileExists(targetFolder, QStringLiteral("QUICKCFG3.DB"))) {
        if (StoredFileExists(source->WorkspaceFolder, QStringLiteral("QUICKCFG3.DB"))) {
            auto sourceSummary = OpenWorkspaceTable(source->WorkspaceFolder, QStringLiteral("QUICKCFG3"),
                                                    source->Workspace, TOpenMode::ReadOnly);
            auto targetSummary = OpenWorkspaceTable(targetFolder, QStringLiteral("QUICKCFG3"), target);
            if (sourceSummary && targetSummary) {
                // The filter limits the loop to the station's own rows, so the whole result can be
                // copied without a further test.
                sourceSummary->SetFilter({"MS_NR"}, {source->Station});
                for (sourceSummary->First(); !sourceSummary->Eof(); sourceSummary->Next())
                    AppendRowCopy(*sourceSummary, *targetSummary);
                report.Done(QStringLiteral("QUICKCFG3"));
            } else {
                report.NotDone(QStringLiteral("QUICKCFG3"));
            }
        } else {
            // Rebuilt from the station folders on the next load.
            RemoveStoredFile(targetFolder, QStringLiteral("QUICKCFG3.DB"), report);
            // The index file belongs to the table and goes with it.
            RemoveStoredFile(targetFolder, QStringLiteral("QUICKCFG3.PX"), report);
        }
    }
    workspaceNode->Tree()->SortChildren(workspaceNode, TreeSortedByName() ? CompareNodesByName : CompareNodesByNumber,
                                        false);
    return report.Finish();
}

bool CopySensorToStation(TTreeNode* sensorNode, TTreeNode* stationNode, const TTreeCommandPrompts& prompts)
{
    // The new number has to come from the user, so without an Ask callback nothing is copied.
    if (TreeDropKind(sensorNode, stationNode) != TTreeDrop::SensorOntoStation || !prompts.Ask)
        return false;
    const std::optional<TNodeAddress> source = AddressOf(sensorNode);
    const std::optional<TNodeAddress> target = AddressOf(stationNode);
    if (!source || !target)
        return false;
    const std::optional<QString> entered =
        prompts.Ask(LangText(CopySensorCaptionText), LangText(NewSensorNumberText), source->Sensor);
    if (!entered)
        return false;
    QString number;
    // Input beyond SensorNumberLength characters is cut off before the check, and number receives
    // the checked form that is used from here on.
    if (!TrySensorNumber(entered->left(SensorNumberLength), number)) {
        ShowMessage(LangText1(NotCopiedText, *entered));
        return false;
    }
    // Has to come before the copying, because CopyStoredFile overwrites and would replace the
    // files of the sensor that already has this number.
    if (NodeHasChildNumber(number, stationNode))
        return false;

    TCommandReport report;
    const QString& from = source->StationFolder;
    const QString& to = target->StationFolder;
    // The files are copied one by one under the new number; a failure is noted and the others
    // still follow.
    CopyStoredFile(from, "SSD" + source->Sensor, to, "SSD" + number, report);
    CopyStoredFile(from, "SSV" + source->Sensor + ".DB", to, "SSV" + number + ".DB", report);
    CopyStoredFile(from, "SSV" + source->Sensor + ".PX", to, "SSV" + number + ".PX", report);
    // The .DB file decides whether the INFO table exists; its companions .MB and .PX are copied
    // with it where present.
    if (StoredFileExists(from, "INFO" + source->Sensor + ".DB"))
        for (const char* extension : {".DB", ".MB", ".PX"})
            CopyStoredFile(from, "INFO" + source->Sensor + extension, to, "INFO" + number + extension, report);

    auto sourceSensors = OpenWorkspaceTable(from, QStringLiteral("SS_DATEI"), source->Workspace, TOpenMode::ReadOnly);
    auto targetSensors = OpenWorkspaceTable(to, QStringLiteral("SS_DATEI"), target->Workspace);
    // Without the sensor's row in both tables within reach, the command stops here, and the report
    // lists the files already copied.
    if (!sourceSensors || !targetSensors || !sourceSensors->Locate({QStringLiteral("NR")}, {source->Sensor})) {
        report.NotDone(QStringLiteral("SS_DATEI: %1/%2").arg(target->Station, number));
        return report.Finish();
    }
    // NR is replaced by the new number; every other cell keeps the source sensor's value.
    AppendRowCopy(*sourceSensors, *targetSensors, QStringLiteral("NR"), number);
    report.Done(QStringLiteral("SS_DATEI: %1/%2").arg(target->Station, number));
    sourceSensors.reset();
    targetSensors.reset();

    // The row copy carries the record's cells; the definition table and the redundancy row are
    // kept apart from it and follow here.
    TSsParameter p;
    if (ReadSensorParams(nullptr, from, source->Sensor, source->Workspace, p)) {
        // The parameters are read from the source sensor, so the number has to be changed before
        // they are written for the copy.
        p.Nr = number;
        p.Name = p.Name.left(40);
        // A definition is written only when it is present and its kind agrees with the type in the
        // sensor's row.
        if (p.VirtualType > 0 && p.VirtualDef && p.VirtualDef->VirtualType() == p.VirtualType) {
            const QString step = QStringLiteral("%1: %2/%3")
                                     .arg(VirtualDefTableName(p.VirtualType, number), target->Station, number);
            try {
                WriteVirtualDefinition(to, number, *p.VirtualDef);
                report.Done(step);
            } catch (const EDatabaseError&) {
                report.NotDone(step);
            }
        }
        if (p.RedundantMode > 0)
            WriteRedundantSensorRow(to, p, false, false, false);
        AddSensorDefinition({stationNode->Tree(), target->Workspace, target->Station, number}, p);
    } else {
        report.NotDone(QStringLiteral("SS_DATEI: %1/%2").arg(source->Station, source->Sensor));
    }

    if (StoredFileExists(from, QStringLiteral("limittexts.txt"))) {
        const QHash<QString, QString> texts = ReadKeyValueFile(StoredFilePath(from, QStringLiteral("limittexts.txt")));
        const QString targetFile = StoredFilePath(to, QStringLiteral("limittexts.txt"));
        QStringList lines;
        // The target's existing lines are read first so that the texts of its other sensors
        // survive. If they cannot be read, the command stops before it would write over them.
        if (const QString error = ReadSystemTextFileToChange(targetFile, lines); !error.isEmpty()) {
            report.NotDone(targetFile + QStringLiteral(": ") + error);
            return report.Finish();
        }
        bool changed = false;
        for (int k = 1; k <= MaxLimitTextLevels; ++k) {
            // When sensor 12 is copied as 15, the value of 12_3 is stored under 15_3. The lookup
            // uses the upper-case key, and levels without a text are skipped.
            const QString value = texts.value(QStringLiteral("%1_%2").arg(source->Sensor).arg(k).toUpper());
            if (value.isEmpty())
                continue;
            SetKeyValueLine(lines, QStringLiteral("%1_%2").arg(number).arg(k), value);
            changed = true;
        }
        // The file is written only if at least one text was carried over, so a sensor without
        // limit texts neither creates nor rewrites it.
        if (changed) {
            if (const QString error = WriteTextLines(lines, targetFile); !error.isEmpty())
                report.NotDone(targetFile + QStringLiteral(": ") + error);
        }
    }
    return report.Finish();
}
