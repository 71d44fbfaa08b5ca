/*
 * Loads a station's record into the dialog's model, checks what was entered and writes it back to
 * the workspace's tables, folders and tree. Load fills the record and the texts edited apart from
 * it; StationInputProblem judges them, and SaveStation calls StoreTexts to bring them into the
 * record before anything is written. From there a new station goes through SaveNew, a changed
 * number through SaveRenumbered, and the rest straight to WriteStationParams. OpenedNumber keeps
 * the number from loading, and comparing it with Record.Nr tells a renumbering from a plain save.
 */
#include "shell/dialogs/StationDialogModel.h"

#include "core/base/ProgramOptions.h"
#include "shell/dialogs/StationSheetRules.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramState.h"
#include "core/base/StationNumbers.h"
#include "core/db/DatabaseUtils.h"
#include "core/db/WorkspaceRows.h"
#include "core/db/WorkspaceTables.h"
#include "core/stations/StationParams.h"
#include "core/stations/StationRows.h"
#include "core/stations/StationTree.h"
#include "core/stations/WorkspaceLoader.h"
#include "platform/table/Table.h"
#include "shell/admin/LiveMapTemplate.h"
#include "shell/dialogs/DialogHelpers.h"

#include <QDir>
#include <QFileInfo>

namespace {

constexpr int NumberMissingText = 406;
constexpr int NameMissingText = 414;
constexpr int NumberExistsText = 403;
constexpr int InvalidNumberCharText = 424;
constexpr int InvalidPhoneCharText = 425;
constexpr int MapSymbolMissingText = 426;
constexpr int NoKvr7000ChangeText = 1255;
constexpr int ReceiverMissingText = 8405;
constexpr int NotRegisteredText = 8854;
constexpr int NoPrivilegeText = 629;
constexpr int NumberTooLongText = 8400;
constexpr int FolderNotMovedText = 8401;
constexpr int FolderNotCreatedText = 8402;
constexpr int RowNotWrittenText = 8403;
constexpr int RenumberIncompleteText = 9405;
constexpr int Kvr7000Device = 2000;
// The position of "KVR7000" in ProtocolTypes(), which is also what DefaultsForDevice gives device
// 2000; the three have to stay in step.
constexpr int Kvr7000Protocol = 5;

bool AllowedInStationNumber(QChar c)
{
    const char16_t u = c.unicode();
    return u == '(' || u == ')' || u == '-' || u == '_' || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') ||
           (u >= 'a' && u <= 'z');
}

// A renamed key moves its row in the index order, so the walk starts over after every change.
void RenameFieldPrefix(TTable& table, const char* field, const QString& oldPrefix, const QString& newPrefix)
{
    // Only the prefix is exchanged: with "0000000012/" and "0000000034/" the value "0000000012/3"
    // becomes "0000000034/3". The walk ends after a full pass that changes nothing, so the new
    // prefix must not itself begin with the old one, or the row would match again for ever.
    for (bool renamed = true; renamed;) {
        renamed = false;
        for (table.First(); !table.Eof() && !renamed; table.Next()) {
            const QString value = table.FieldByName(field).AsString();
            if (!value.startsWith(oldPrefix, Qt::CaseInsensitive))
                continue;
            table.Edit();
            table.FieldByName(field).SetAsString(newPrefix + value.mid(oldPrefix.size()));
            table.Post();
            renamed = true;
        }
    }
}

// Adds name to notUpdated when the stored table cannot be opened or written.
void RenameInTable(const QString& folder, const QString& name, const QStringList& fields, const QString& oldPrefix,
                   const QString& newPrefix, QStringList& notUpdated)
{
    if (!StoredFileExists(folder, name + QStringLiteral(".DB")))
        return;
    // Opening may give no table or throw EDatabaseError; both end at the line that records the
    // name, because only a finished rename returns early.
    try {
        if (auto table = OpenWorkspaceTable(folder, name, 0)) {
            for (const QString& field : fields)
                RenameFieldPrefix(*table, field.toLatin1().constData(), oldPrefix, newPrefix);
            return;
        }
    } catch (const EDatabaseError&) {
    }
    notUpdated << name;
}

// Every stored table named pattern (CSL_*, EXPO* ...): the sets are numbered per user.
void RenameInTables(const QString& folder, const QString& pattern, const QStringList& fields, const QString& oldPrefix,
                    const QString& newPrefix, QStringList& notUpdated)
{
    const QStringList files = QDir(folder).entryList({pattern + QStringLiteral(".DB")}, QDir::Files);
    // RenameInTable adds the extension itself, so the last three characters are taken off:
    // "CSL_1.DB" is passed on as "CSL_1".
    for (const QString& file : files)
        RenameInTable(folder, file.chopped(3), fields, oldPrefix, newPrefix, notUpdated);
}

void FillTreeStation(TMS& station, const TStationDialogModel& model, int workspace)
{
    FillStationObject(station, model.Record, workspace);
    // The model counts map symbols from 0 and the record from 1, so index 0 is stored as symbol 1.
    station.MapSymbol = model.MapSymbolIndex + 1;
}

// The renumbering's folder move, done before any row changes.
bool MoveStationFolder(const QString& workspaceFolder, const QString& oldNumber, const QString& newNumber,
                       QString& error)
{
    const QString from = StationFolderPath(workspaceFolder, oldNumber);
    const QString to = StationFolderPath(workspaceFolder, newNumber);
    if (!QFileInfo::exists(from))
        return true;  // nothing stored yet for the station
    // An existing target folder is refused, so that two stations' files are not mixed; the caller
    // then stops before a row has changed.
    if (QFileInfo::exists(to) || !QDir().rename(from, to)) {
        error = LangText1(FolderNotMovedText, from);
        return false;
    }
    return true;
}

bool DeleteStationRowNumbered(const QString& workspaceFolder, const QString& number)
{
    // False means only that MS_DATEI could not be opened. A number without a row counts as
    // success, because there is nothing left to delete.
    auto table = OpenWorkspaceTable(workspaceFolder, QStringLiteral("MS_DATEI"), 0);
    if (!table)
        return false;
    if (table->Locate({QStringLiteral("NR")}, {number}, loCaseInsensitive))
        table->Delete();
    return true;
}

// The folder moves first and the old row is kept in oldRecord, so both can be put back if the row
// cannot be replaced. Region membership and the other tables follow only once the new row stands,
// since nothing after that point is rolled back.
bool SaveRenumbered(TTreeNode* node, const QString& folder, TStationDialogModel& model, QString& error)
{
    const QString oldNumber = model.OpenedNumber;
    const QString newNumber = model.Record.Nr;
    if (!MoveStationFolder(folder, oldNumber, newNumber, error))
        return false;
    TMsParameter oldRecord;
    const bool hadRow = ReadStationParams(nullptr, folder, oldNumber, 0, oldRecord);
    if (!DeleteStationRowNumbered(folder, oldNumber) || !WriteStationParams(folder, newNumber, model.Record, 0)) {
        // Put everything back as it was.
        if (hadRow)
            WriteStationParams(folder, oldNumber, oldRecord, 0);
        QDir().rename(StationFolderPath(folder, newNumber), StationFolderPath(folder, oldNumber));
        error = LangText1(RowNotWrittenText, QStringLiteral("MS_DATEI"));
        return false;
    }
    RenameRegionMember(node, oldNumber, newNumber);
    // The station has its new number by now: what still names the old one is told, not undone.
    if (const QStringList notUpdated = RenameStationInWorkspaceRows(folder, oldNumber, newNumber);
        !notUpdated.isEmpty())
        ShowMessage(LangText2(RenumberIncompleteText, newNumber, notUpdated.join(QStringLiteral(", "))));
    return true;
}

// The tree and the region membership come last, so a station whose row could not be written does
// not appear in them.
bool SaveNew(TStationTree& tree, TTreeNode* regionNode, int workspace, const QString& folder,
             TStationDialogModel& model, QString& error)
{
    const QString number = model.Record.Nr;
    const QString stationFolder = StationFolderPath(folder, number);
    // Noted before mkpath, which also succeeds on an existing folder: only a folder made by this
    // call may be removed when the row fails, as an older one can hold files.
    const bool folderExisted = QFileInfo::exists(stationFolder);
    if (!QDir().mkpath(stationFolder)) {
        error = LangText1(FolderNotCreatedText, stationFolder);
        return false;
    }
    CreateSensorTable(stationFolder + QStringLiteral("/"), workspace);
    if (!WriteStationParams(folder, number, model.Record, 0)) {
        if (!folderExisted)
            QDir(stationFolder).removeRecursively();
        error = LangText1(RowNotWrittenText, QStringLiteral("MS_DATEI"));
        return false;
    }
    const QString region = regionNode->Data() ? regionNode->Data()->Number : QString();
    // The all-stations region gets no membership entry. A station added to another region gets a
    // second node under all stations, and both nodes are given the same TMS object.
    const bool alsoInRegion = region != QLatin1String(AllStationsRegionNumber);
    if (alsoInRegion)
        AddRegionMember(workspace, number, region);

    auto station = std::make_shared<TMS>();
    FillTreeStation(*station, model, workspace);
    const bool byName = TreeSortedByName();
    TTreeNode* added = InsertNodeSorted(tree, regionNode, station->Name, byName, station->Number);
    added->SetData(station);
    added->SetImageIndex(2);
    added->SetSelectedIndex(2);
    if (alsoInRegion)
        if (TTreeNode* all = ChildNumbered(regionNode->Parent(), QLatin1String(AllStationsRegionNumber))) {
            TTreeNode* second = InsertNodeSorted(tree, all, station->Name, byName, station->Number);
            second->SetData(station);
            second->SetImageIndex(2);
            second->SetSelectedIndex(2);
        }
    return true;
}

// The number is kept both as a line of the station's variables and in UVFNR. A filled value
// creates the table on demand; an empty one is written only when a number was there at loading and
// the table exists.
void SaveUvfNumber(const QString& folder, const TStationDialogModel& model)
{
    const QString uvf = UvfNumberOf(model.Record.IniText);
    if (!uvf.isEmpty()) {
        if (!StoredFileExists(folder, QStringLiteral("UVFNR.DB")))
            CreateUvfNumberTable(folder);
        SetUvfNumber(folder, model.Record.Nr, uvf);
    } else if (!model.OldUvfNumber.isEmpty() && StoredFileExists(folder, QStringLiteral("UVFNR.DB"))) {
        SetUvfNumber(folder, model.Record.Nr, QString());
    }
}

}  // namespace

QString InvalidStationNumberChar(const QString& text)
{
    return LastRefusedChar(text, AllowedInStationNumber);
}

QString InvalidPhoneNumberChar(const QString& text)
{
    return LastRefusedChar(text, [](QChar c) { return c.unicode() >= 32 && c.unicode() <= 126; });
}

// " ab12 " becomes "000000AB12". An empty text becomes ten zeros, which is why the check for a
// missing number looks at the typed text. Longer input keeps its length, so the length check can
// still catch it.
QString PaddedStationNumber(const QString& text)
{
    return text.trimmed().toUpper().rightJustified(StationNumberLength, QLatin1Char('0'));
}

// The first matching line wins, and case and blanks around the key do not matter: "uvfnr = 123"
// gives "123". A line beginning with "=" has no key and is passed over.
QString UvfNumberOf(const QString& variables)
{
    for (const QString& line : variables.split(QLatin1Char('\n'))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq).trimmed().compare(QLatin1String("UVFNR"), Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed().left(15);
    }
    return {};
}

void TStationDialogModel::Load(int workspace, const QString& station)
{
    InitStationParams(QString(), Record);
    Existing = !station.isEmpty();
    OpenedNumber = station.isEmpty() ? QString() : PaddedStationNumber(station);
    if (Existing)
        ReadStationParams(nullptr, WorkspaceFolder(workspace), OpenedNumber, workspace, Record);
    NumberText = Record.Nr.trimmed();
    NameText = Record.Name.trimmed();
    // A stored 0 also shows as index 0, not as the -1 that means none chosen and fails the input
    // check.
    MapSymbolIndex = qMax(0, Record.MapSymbol - 1);
    SelectedDeviceCode = DeviceIndexOfCode(Record.DeviceType) >= 0 ? Record.DeviceType : -1;
    ShownProtocol = Record.ProtocolType;
    KvrCommuneText = FormatKvr7000Address(Record.KVR7000Commune, ProgramOptions.KVR_Adr_Dec);
    KvrReceiverText = FormatKvr7000Address(Record.KVR7000Receiver, ProgramOptions.KVR_Adr_Dec);
    OldUvfNumber = UvfNumberOf(Record.IniText);
    Modified = VariablesChanged = RegistrationMode = false;
}

bool StationExistsInWorkspace(TStationTree& tree, const QString& number, int workspace)
{
    // Without this step a taken number could look free, because the search below only sees nodes
    // already in the tree. ValidWorkspace comes first as it guards the index into WorkspaceLoaded.
    if (ValidWorkspace(workspace) && !WorkspaceLoaded[workspace])
        if (TTreeNode* workspaceNode = FindWorkspaceNode(tree, workspace))
            LoadWorkspaceContent(&tree, workspace, workspaceNode);
    return ChildNumbered(FindRegionNode(tree, workspace, QLatin1String(AllStationsRegionNumber)), number) != nullptr;
}

// The checks do not stop at the first failure. Each failing one overwrites problem, so their order
// decides which message shows: with only number and name missing, it is the one for the name.
QString StationInputProblem(const TStationDialogModel& model, TStationTree& tree, int workspace)
{
    const QString number = model.NewNumber();
    QString problem;
    if (model.NumberText.trimmed().isEmpty())
        problem = LangText(NumberMissingText);
    if (model.NameText.trimmed().isEmpty())
        problem = LangText(NameMissingText);
    if (number != model.OpenedNumber && StationExistsInWorkspace(tree, number, workspace))
        problem = LangText(NumberExistsText);
    if (const QString bad = InvalidStationNumberChar(number); !bad.isEmpty())
        problem = LangText1(InvalidNumberCharText, bad);
    if (number.size() > StationNumberLength)
        problem = LangText(NumberTooLongText);
    if (const QString bad = InvalidPhoneNumberChar(model.Record.PhoneNumber); !bad.isEmpty())
        problem = LangText1(InvalidPhoneCharText, bad);
    if (model.MapSymbolIndex < 0)
        problem = LangText(MapSymbolMissingText);
    // This runs for every device, so the country and both addresses must be valid even when the
    // station is not a KVR7000.
    if (!CheckKvrAddress(model.Record.KVR7000CountryCode, model.KvrCommuneText, model.KvrReceiverText))
        problem = QStringLiteral("erreur d'adressage");
    // An existing station may not be turned into a KVR7000, neither by its device here nor by its
    // protocol below. One whose stored value already says so passes, as does a new station.
    if (model.Existing && model.SelectedDeviceCode >= 0 && model.Record.DeviceType != Kvr7000Device &&
        model.SelectedDeviceCode == Kvr7000Device)
        problem = LangText(NoKvr7000ChangeText);
    if (model.Existing && model.Record.ProtocolType != Kvr7000Protocol && model.ShownProtocol == Kvr7000Protocol)
        problem = LangText(NoKvr7000ChangeText);
    return problem;
}

QString StationSaveBlockedReason(bool rightConfiguration)
{
    return rightConfiguration ? QString() : LangText(NoPrivilegeText);
}

// Expects texts that passed StationInputProblem, as an unreadable KVR7000 address would be stored
// as 0. No device choice is stored as code 0 too, and the name is cut to 40 characters.
void TStationDialogModel::StoreTexts()
{
    Record.Nr = NewNumber();
    Record.Name = NameText.trimmed().left(40);
    Record.MapSymbol = MapSymbolIndex + 1;
    Record.DeviceType = SelectedDeviceCode >= 0 ? SelectedDeviceCode : 0;
    Record.ProtocolType = ShownProtocol;
    Record.KVR7000Commune = Kvr7000AddressValue(KvrCommuneText);
    Record.KVR7000Receiver = Kvr7000AddressValue(KvrReceiverText);
}

bool SaveStation(TStationTree& tree, TTreeNode* node, int workspace, TStationDialogModel& model, QString& error)
{
    const QString folder = WorkspaceFolder(workspace);
    model.StoreTexts();

    // The comma expression runs SaveUvfNumber only after SaveNew succeeded and keeps the result
    // true.
    if (!model.Existing)
        return SaveNew(tree, node, workspace, folder, model, error) && (SaveUvfNumber(folder, model), true);

    // Both numbers are in padded form, so typing the same number in lower case or without its
    // leading zeros is no renumbering.
    if (model.Record.Nr != model.OpenedNumber) {
        if (!SaveRenumbered(node, folder, model, error))
            return false;
    } else if (!WriteStationParams(folder, model.Record.Nr, model.Record, 0)) {
        error = LangText1(RowNotWrittenText, QStringLiteral("MS_DATEI"));
        return false;
    }
    if (auto* station = node->DataAs<TMS>())
        FillTreeStation(*station, model, workspace);
    UpdateNodeTexts(node);
    if (model.VariablesChanged || model.Record.Nr != model.OpenedNumber)
        SaveUvfNumber(folder, model);
    return true;
}

bool SaveRegisteredStations(TStationTree& tree, TTreeNode* node, int workspace, TStationDialogModel& model,
                            const TKvr7000LinkSettings& link, QString& error)
{
    IKvr7000Service* receiver = TService<IKvr7000Service>::Get();
    if (!receiver) {
        error = LangText(ReceiverMissingText);
        return false;
    }
    const QStringList lines =
        receiver->RegisterStation(model.Record.KVR7000CountryCode, Kvr7000AddressValue(model.KvrCommuneText),
                                  Kvr7000AddressValue(model.KvrReceiverText), QString::number(workspace), link);
    if (lines.size() < 6) {
        error = LangText(NotRegisteredText);
        return false;
    }
    // The lines come in pairs, name then number: 0 and 1, 2 and 3, 4 and 5. Each pass replaces
    // only these two texts, so the stations share the other settings. A failure returns with
    // RegistrationMode still set.
    for (int i = 0; i < 3; ++i) {
        model.NameText = lines[2 * i].trimmed();
        model.NumberText = lines[2 * i + 1].trimmed();
        if (!SaveStation(tree, node, workspace, model, error))
            return false;
    }
    model.RegistrationMode = false;
    return true;
}

QStringList RenameStationInWorkspaceRows(const QString& workspaceFolder, const QString& oldNumber,
                                         const QString& newNumber)
{
    // Some fields are matched by the bare number, others by the number with "/". Both match the
    // start of a value, so what follows it stays. A table that fails only adds its name to the
    // list, and the remaining ones are still renamed.
    QStringList notUpdated;
    RenameInTable(workspaceFolder, QStringLiteral("QUICKCFG3"), {QStringLiteral("MS_NR")}, oldNumber, newNumber,
                  notUpdated);
    RenameInTable(workspaceFolder, QStringLiteral("RED_SENS"),
                  {QStringLiteral("MS_SS_NR"), QStringLiteral("RED_NR"), QStringLiteral("RED_NR2")}, oldNumber,
                  newNumber, notUpdated);
    RenameInTable(workspaceFolder, QStringLiteral("SS_TO_VS"), {QStringLiteral("SOURCE"), QStringLiteral("VIRTUAL")},
                  oldNumber + QLatin1Char('/'), newNumber + QLatin1Char('/'), notUpdated);
    notUpdated << RenameSourceStationInDefinitions(workspaceFolder, oldNumber, newNumber);
    const QString oldSensors = oldNumber + QLatin1Char('/');
    const QString newSensors = newNumber + QLatin1Char('/');
    QStringList graphSensors;
    for (int n = 1; n <= 6; ++n)
        graphSensors << QStringLiteral("SENSOR%1").arg(n);
    RenameInTable(workspaceFolder, QStringLiteral("MULTICFG"), graphSensors, oldSensors, newSensors, notUpdated);
    for (const QString& pattern : {QStringLiteral("CSL_*"), QStringLiteral("EXPO*"), QStringLiteral("SELST*")})
        RenameInTables(workspaceFolder, pattern, {QStringLiteral("SENSOR")}, oldSensors, newSensors, notUpdated);
    RenameInTable(workspaceFolder, QStringLiteral("UVFNR"), {QStringLiteral("MSNR")}, oldNumber, newNumber,
                  notUpdated);
    RenameInTables(workspaceFolder, QStringLiteral("REPLICATE*"), {QStringLiteral("MS_SS_NR")}, oldNumber, newNumber,
                   notUpdated);
    if (QString error; !RenameStationInLiveMap(workspaceFolder, oldNumber, newNumber, error))
        notUpdated << QStringLiteral("live_map.txt");
    return notUpdated;
}
