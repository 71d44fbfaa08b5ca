/*
 * Carries a sensor from its stored record into the dialog's model and back. Load fills the model,
 * SensorInputProblem judges what was typed, and SaveSensor copies the texts into the record and
 * stores it, so the check has to come before the save. CreateOrUpdateSensor does the storing for
 * callers without a dialog. On both ways a new sensor goes through CreateSensor and an existing
 * one through StoreSensorDefinition, which gets the earlier record beside the new one.
 */
#include "shell/dialogs/SensorDialogModel.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/ProgramOptions.h"
#include "core/base/ProgramState.h"
#include "core/base/StationNumbers.h"
#include "core/db/DatabaseUtils.h"
#include "core/db/WorkspaceRows.h"
#include "core/db/WorkspaceTables.h"
#include "core/series/SensorDataStore.h"
#include "core/stations/StationParams.h"
#include "core/stations/StationRows.h"
#include "core/stations/StationTree.h"
#include "platform/table/Table.h"
#include "shell/dialogs/DialogHelpers.h"
#include "shell/admin/SensorDefinitionChanges.h"
#include "shell/dialogs/StationDialogModel.h"
#include "shell/dialogs/VirtualSensorRules.h"

#include <QDir>
#include <QFileInfo>

namespace {

constexpr int NumberExistsText = 403;
constexpr int InvalidNumberCharText = 404;
constexpr int NumberMissingText = 406;
constexpr int NameMissingText = 414;
constexpr int MapSymbolMissingText = 405;
constexpr int ReferencePointText = 383;
constexpr int DateText = 143;
constexpr int NotUniqueText = 415;
constexpr int StationFolderNotCreatedText = 8402;
constexpr int RowNotWrittenText = 8403;
constexpr int StoreNotCreatedText = 8404;

bool AllowedInSensorNumber(QChar c)
{
    // Letters and digits of any script pass, not just ASCII ones.
    return c.isLetterOrNumber() || c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char('-') ||
           c == QLatin1Char('_');
}

QString StationFolderOf(int workspace, const QString& station)
{
    return StationFolderPath(WorkspaceFolder(workspace), station) + QLatin1Char('/');
}

// A new sensor's store; false when one with data is already there and cannot be moved aside.
bool CreateEmptyStore(const QString& stationFolder, const QString& sensor, int workspace, QString& error)
{
    try {
        if (!CreateSensorDataStore(stationFolder, sensor, workspace)) {
            // Data of an earlier sensor with this number: kept in a dated folder, never reused.
            MoveSensorStoreAside(stationFolder, sensor, workspace);
            CreateSensorDataStore(stationFolder, sensor, workspace);
        }
        return true;
    } catch (const std::exception& e) {
        error = LangText1(StoreNotCreatedText, QString::fromUtf8(e.what()));
        return false;
    }
}

// A new sensor with its store and record, and what follows them.
bool CreateSensor(const TSensorPlace& place, const TSsParameter& p, QString& error)
{
    // The store comes first and the tree last: if the store fails, no record is written, and
    // AddSensorDefinition runs only once both are there.
    if (!CreateEmptyStore(place.StationFolder(), p.Nr, place.Workspace, error))
        return false;
    if (!WriteSensorParams(place.StationFolder(), p.Nr, p, place.Workspace)) {
        error = LangText1(RowNotWrittenText, QStringLiteral("SS_DATEI"));
        return false;
    }
    AddSensorDefinition(place, p);
    return true;
}

// The validity list of an ETA or table sensor, when it is new or its list changed.
void WriteValidityLists(const QString& stationFolder, const TSensorDialogModel& model)
{
    // Load leaves both lists empty with their change flags off. Without the flag test, saving an
    // existing sensor whose list was not touched could replace the stored list with an empty one.
    // The ETA table has the fixed number 0 in the station folder, while a table sensor has one
    // under its own number.
    const TSsParameter& p = model.Record;
    if (p.VirtualType == vtEta && (model.EtaListChanged || !model.Existing)) {
        if (!StoredFileExists(stationFolder, EtaValidityTableName(0) + QStringLiteral(".DB")))
            CreateEtaValidityTable(stationFolder, 0);
        WriteEtaValidityTable(stationFolder, model.EtaList, 0);
    }
    if (p.VirtualType == vtTable && (model.TableListChanged || !model.Existing)) {
        if (!StoredFileExists(stationFolder, TableValidityTableName(p.Nr) + QStringLiteral(".DB")))
            CreateTableValidityTable(stationFolder, p.Nr);
        WriteTableValidityTable(stationFolder, model.TableList, p.Nr);
    }
}

}  // namespace

const std::vector<int>& SensorIntervals()
{
    // Position ties this list to SensorIntervalTexts, so an entry added or moved here needs the
    // same change there. Index 9, for example, holds 100 tenths of a second and "10 sec", and
    // index 25 holds 36000 and "1 h".
    static const std::vector<int> intervals = {1,    2,    5,     10,    20,    30,     40,     50,     60,
                                               100,  120,  150,   200,   300,   600,    1200,   1800,   2400,
                                               3000, 3600, 6000,  7200,  9000,  12000,  18000,  36000,  72000,
                                               108000, 144000, 216000, 288000, 432000, 864000};
    return intervals;
}

QStringList SensorIntervalTexts()
{
    return {"0.1 sec", "0.2 sec", "0.5 sec", "1 sec",  "2 sec",  "3 sec",  "4 sec",  "5 sec",  "6 sec",
            "10 sec",  "12 sec",  "15 sec",  "20 sec", "30 sec", "1 min",  "2 min",  "3 min",  "4 min",
            "5 min",   "6 min",   "10 min",  "12 min", "15 min", "20 min", "30 min", "1 h",    "2 h",
            "3 h",     "4 h",     "6 h",     "8 h",    "12 h",   "24 h"};
}

int SensorIntervalIndex(int interval)
{
    const auto& intervals = SensorIntervals();
    // Only an exact match counts. The interval 0 that SaveSensor gives an aperiodic sensor is not
    // in the list and yields -1.
    const auto it = std::find(intervals.begin(), intervals.end(), interval);
    return it == intervals.end() ? -1 : int(it - intervals.begin());
}

void SortReferencePoints(TSsParameter& p)
{
    std::stable_sort(p.RefRecords.Items.begin(), p.RefRecords.Items.end(),
                     [](const TRefRecord& a, const TRefRecord& b) { return a.RefDate < b.RefDate; });
}

QString InvalidSensorNumberChar(const QString& text)
{
    return LastRefusedChar(text, AllowedInSensorNumber);
}

QString PaddedSensorNumber(const QString& text)
{
    // "a1" becomes "00A1" and "12345" stays as it is. Empty text becomes "0000", which looks like
    // a real number, so a missing entry can only be seen in the text as typed.
    return text.trimmed().toUpper().rightJustified(SensorNumberLength, QLatin1Char('0'));
}

void TSensorDialogModel::Load(int workspace, const QString& station, const QString& sensor)
{
    // The defaults go in first; a new sensor keeps them, since no record is read for it.
    InitSensorParams(QString(), Record);
    StationNumber = PaddedStationNumber(station);
    Existing = !sensor.isEmpty();
    OpenedNumber = Existing ? PaddedSensorNumber(sensor) : QString();
    DataExists = false;
    if (Existing) {
        const QString folder = StationFolderOf(workspace, StationNumber);
        ReadSensorParams(nullptr, folder, OpenedNumber, workspace, Record);
        DataExists = SensorHasData({nullptr, workspace, StationNumber, OpenedNumber});
    }
    NumberText = Record.Nr.trimmed();
    NameText = Record.Name.trimmed();
    // The record counts map symbols from 1, the dialog from 0, and SaveSensor adds the 1 back. A
    // stored 3 becomes index 2; a stored 0 also shows as index 0 and is saved as 1.
    MapSymbolIndex = qMax(0, Record.MapSymbol - 1);
    // These two are kept apart from the record, which the dialog edits, so that SaveSensor still
    // knows the earlier state if the stored record cannot be read.
    VirtualTypeAtOpening = Record.VirtualType;
    RedundancyAtOpening = Record.RedundantMode > 0;
    Modified = SummaryChanged = SourcesChanged = DefinitionChanged = false;
    EtaList.clear();
    TableList.clear();
    EtaListChanged = TableListChanged = DestinationChanged = MapPositionChanged = false;
    Redundancy = {SourceLabelText(Record.RedStation, Record.RedSensor), Record.RedDiff1, Record.RedDiff2,
                  FormatSensorValue(Record.RedDiff2, 4), SecondsToHms(Record.RedTimeWin1),
                  SecondsToHms(Record.RedTimeWin2)};
    RedundancyDestination =
        Existing ? GetRedundantSensorDestination(workspace, StationNumber, OpenedNumber) : 0;
}

void TSensorDialogModel::StoreRedundancy()
{
    if (Record.RedundantMode <= 0)
        return;  // the other fields keep their values
    // The reverse of what Load does for these texts. The windows are converted without a check
    // here; RedundancyProblem is where their format is tested.
    SplitSourceLabel(Redundancy.Partner, Record.RedStation, Record.RedSensor);
    Record.RedDiff1 = Redundancy.Diff1;
    Record.RedDiff2 = Redundancy.Diff2;
    Record.RedTimeWin1 = int(HmsToSeconds(Redundancy.Window1));
    Record.RedTimeWin2 = int(HmsToSeconds(Redundancy.Window2));
}

bool SensorNumberExists(TStationTree& tree, const QString& station, const QString& sensor, int workspace)
{
    // The answer comes from the tree alone. A missing region or station simply gives false, as
    // ChildNumbered accepts a null parent.
    TTreeNode* all = FindRegionNode(tree, workspace, QLatin1String(AllStationsRegionNumber));
    return ChildNumbered(ChildNumbered(all, station), sensor) != nullptr;
}

QString SensorInputProblem(TSensorDialogModel& model, TStationTree& tree, int workspace)
{
    const QString number = model.NewNumber();
    // Each failing check overwrites the message of the one before, so the order of the checks is
    // their priority. If number and name are both empty, the name is the one reported.
    QString problem;
    // An opened sensor would find itself in the tree, so its own number is left out. For a new
    // sensor OpenedNumber is empty and the search is always made.
    if (number != model.OpenedNumber && SensorNumberExists(tree, model.StationNumber, number, workspace))
        problem = LangText(NumberExistsText);
    if (const QString bad = InvalidSensorNumberChar(number); !bad.isEmpty())
        problem = LangText(InvalidNumberCharText) + QStringLiteral(" : ") + bad;
    // This tests the typed text, because the padded number is never empty.
    if (model.NumberText.trimmed().isEmpty())
        problem = LangText(NumberMissingText);
    if (model.NameText.trimmed().isEmpty())
        problem = LangText(NameMissingText);
    if (model.MapSymbolIndex < 0)
        problem = LangText(MapSymbolMissingText);
    if (const QString virtualProblem = VirtualSensorProblem(model.Record.VirtualDef.get(), model.Record.VirtualType,
                                                            int(model.EtaList.size()), int(model.TableList.size()));
        !virtualProblem.isEmpty())
        problem = virtualProblem;
    const auto& refs = model.Record.RefRecords;
    // The points count from 1. Date 0 means no date, and any number of points may be without one.
    for (int i = 1; i <= RefRecordCount; ++i)
        for (int j = 1; j <= RefRecordCount; ++j)
            if (i != j && refs[i].RefDate != 0 && refs[i].RefDate == refs[j].RefDate)
                problem = LangText(ReferencePointText) + QStringLiteral(" : ") + LangText(DateText) +
                          QLatin1Char(' ') + FormatDateUser(refs[i].RefDate) + QLatin1Char(' ') +
                          LangText(NotUniqueText);
    if (model.Record.RedundantMode > 0)
        if (const QString redundancyProblem = RedundancyProblem(model.Redundancy); !redundancyProblem.isEmpty())
            problem = redundancyProblem;
    const TSsParameter& r = model.Record;
    // The third field is the text number that names the range in the message. Only equal limits
    // are refused; a minimum above its maximum passes.
    const struct {
        float min, max;
        int name;
    } ranges[] = {{r.YMin, r.YMax, 7}, {r.DaySumYMin, r.DaySumYMax, 19}, {r.MonthSumYMin, r.MonthSumYMax, 22},
                  {r.YearSumYMin, r.YearSumYMax, 25}};
    for (const auto& range : ranges)
        if (range.min == range.max)
            problem = QStringLiteral("Y-Max. = Y-Min. (") + LangText(range.name) + QLatin1Char(')');
    return problem;
}

bool SaveSensor(TStationTree& tree, int workspace, TSensorDialogModel& model, QString& error)
{
    const QString station = model.StationNumber;
    const QString folder = StationFolderOf(workspace, station);
    // An existing folder counts as success. The folder has to be there before the table, and both
    // before the record is read or written below.
    if (!QDir().mkpath(folder)) {
        error = LangText1(StationFolderNotCreatedText, folder);
        return false;
    }
    CreateSensorTable(folder, workspace);

    TSsParameter& p = model.Record;
    TSsParameter stored;
    if (model.Existing) {
        // An existing sensor keeps its number, and with data its interval and data type.
        model.NumberText = model.OpenedNumber;
        // Without a readable record, the type and redundancy from opening stand in for the earlier
        // state, so StoreSensorDefinition can still see a change in them.
        if (!ReadSensorParams(nullptr, folder, model.OpenedNumber, workspace, stored)) {
            stored.VirtualType = model.VirtualTypeAtOpening;
            stored.RedundantMode = model.RedundancyAtOpening ? 1 : 0;
        } else if (model.DataExists) {
            // The stored values win over the dialog's. With data stored at interval 600, a 100 set
            // in the dialog is saved as 600.
            p.Interval = stored.Interval;
            p.Aperiodic = stored.Aperiodic;
        }
    }
    // For an existing sensor this gives the opened number again, since NumberText was reset above.
    p.Nr = model.NewNumber();
    p.Name = model.NameText.trimmed().left(40);
    p.MapSymbol = model.MapSymbolIndex + 1;
    // This follows the restoring above, so a data type taken back from the stored record decides
    // here too.
    if (p.Aperiodic)
        p.Interval = 0;
    // Usage type 1 has a fixed range of 0 to 100, whatever was entered.
    if (p.UsageType == 1) {
        p.YMin = 0;
        p.YMax = 100;
    }
    SortReferencePoints(p);
    model.StoreRedundancy();

    // The place takes its number from the record, so it can only be built once p.Nr is set.
    const TSensorPlace place{&tree, workspace, station, p.Nr};
    if (model.Existing) {
        const TSensorDefinitionMarks marks{model.SummaryChanged, model.DefinitionChanged, model.SourcesChanged};
        // A failure returns before the validity lists and the destination are written, so those
        // keep their stored content.
        if (!StoreSensorDefinition(place, stored, p, marks, true)) {
            error = LangText1(RowNotWrittenText, QStringLiteral("SS_DATEI"));
            return false;
        }
    } else if (!CreateSensor(place, p, error)) {
        return false;
    }
    WriteValidityLists(folder, model);
    // A new sensor gets its destination written even if it is 0; an existing one only after a
    // change. With redundancy off the stored destination is not touched.
    if (p.RedundantMode > 0 && (model.DestinationChanged || !model.Existing))
        SetRedundantSensorDestination(workspace, model.RedundancyDestination, station, p.Nr, InstallationId);
    return true;
}

QString CreateOrUpdateSensor(TStationTree& tree, int workspace, const QString& station, const QString& sensor,
                             const TSsParameter& parameters, bool update)
{
    QString stationNumber, number;
    if (!TryStationNumber(station, stationNumber) || !TrySensorNumber(sensor, number))
        return QStringLiteral("-Invalid number");
    // The station must be in the tree; unlike SaveSensor, this function creates no station folder
    // of its own.
    if (!FindStationNode(tree, workspace, stationNumber))
        return QStringLiteral("-Station does not exist");
    TSsParameter p = parameters;
    // The number argument replaces the one in the caller's parameters, and only in this copy.
    p.Nr = number;
    const TSensorPlace place{&tree, workspace, stationNumber, number};
    // With update set, the sensor is not looked up in the tree first.
    if (update || place.Node()) {
        // An existing sensor keeps its store; its record changes with all that follows from it.
        TSsParameter stored;
        // If no record can be read, defaults under this number serve as the earlier state for the
        // comparison.
        if (!ReadSensorParams(nullptr, place.StationFolder(), number, workspace, stored))
            InitSensorParams(number, stored);
        if (!StoreSensorDefinition(place, stored, p, {}, false))
            return QStringLiteral("-Sensor table not written");
        return QStringLiteral("+");
    }
    QString error;
    if (!CreateSensor(place, p, error))
        return QLatin1Char('-') + error;
    return QStringLiteral("+");
}
