/*
 * Sends a dropped file down its road: a raw logger file to the raw transfer, the other known kinds
 * to the import engine under a type number, a file of bare values after a question for its start
 * and step. An engine import that stored values returns their first and last day; a raw file, a
 * refusal or a failure returns nothing. ImportDroppedFile does not test the user's right itself,
 * so a caller has to ask ImportAllowed first.
 */
#include "app/wiring/GraphFileImports.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramState.h"
#include "core/ui/ScreenFit.h"
#include "graph/ui/ImportDTDlg.h"
#include "intake/import/ImportByExtension.h"
#include "intake/import/ImportEngine.h"
#include "intake/import/ImportInfo.h"
#include "intake/import/ImportProblemSummary.h"
#include "intake/raw/RawTransfer.h"
#include "shell/admin/MainWindowState.h"

#include <QApplication>
#include <QFileInfo>

namespace {

// Created at first use and empty until SetValuesOnlyQuestion fills it; while it is empty, the
// dialog asks.
TValuesOnlyQuestion& ValuesOnlyQuestion()
{
    static TValuesOnlyQuestion question;
    return question;
}

std::optional<TValuesOnlyTimes> AskValuesOnlyTimes(const QString& fileName, int intervalTenths)
{
    if (ValuesOnlyQuestion())
        return ValuesOnlyQuestion()(fileName, intervalTenths);
    TImportDTDlg dialog(DialogOwner(), fileName, intervalTenths, TodayDate());
    KeepAboveStayOnTopWindows(dialog);
    return dialog.exec() == QDialog::Accepted ? dialog.Times() : std::nullopt;
}

// Adds the closing slash where it is missing: "/data/w1" becomes "/data/w1/", and "/data/w1/"
// stays as it is.
QString WorkspacePathOf(int workspace)
{
    QString path = WorkspaceFolder(workspace);
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

// One file through the import engine; a failure is shown with the engine's text. The days stored,
// for the window to show.
std::optional<TImportedDays> ImportThroughEngine(const TGraphImportTarget& target, const QString& fileName,
                                                 int type,
                                                 std::optional<TValuesOnlyTimes> times = std::nullopt)
{
    TImportInfo definition;
    definition.LoadFromOptions();
    TImportRequest request;
    request.WorkspacePath = WorkspacePathOf(target.Workspace);
    request.ImportType = type;
    request.FileName = fileName;
    request.StationFolder = target.StationFolder;
    request.StationSensor = target.StationSensor;
    // The request holds just a pointer, so the definition has to live in this function until
    // ImportFile has returned.
    request.Definition = &definition;
    request.Confirm = AskUser;
    // Without times the request keeps its own defaults for start and step.
    if (times) {
        request.ValuesStart = times->Start;
        request.ValuesStep = times->Step;
    }
    // A run that stores asks first and names the lines not read in its question; a failed one
    // names them with its message (the user's own No has seen them already).
    const TImportResult result = ImportFile(request);
    // The first character of Text is dropped before it is shown, so a text of one character or
    // less has nothing to show. A failed result with the code ieNone is the user's No.
    if (!result.Ok() && result.Text.size() > 1) {
        const bool declined = result.ErrorCode == ieNone;
        ShowMessage(WithImportProblems(result.Text.mid(1), declined ? TImportProblems() : result.Problems,
                                       QStringLiteral("\n")));
    }
    // A run that succeeded but stored no values has no days to show and counts as nothing
    // imported.
    if (!result.Ok() || result.ValuesStored == 0)
        return std::nullopt;
    return TImportedDays{result.FirstDay, result.LastDay};
}

// A logger raw file converted into the window's sensor; another sensor's file only when the user
// agrees.
void ImportRawFile(const TGraphImportTarget& target, const QString& fileName)
{
    TRawFileHeader header;
    if (!ScanRawFileHeader(fileName, QByteArray(), header)) {
        ShowMessage(LangText(429));
        return;
    }
    // Cut by position: characters 0 to 9 are the station, 10 is skipped, 11 to 14 are the sensor,
    // so "STATION001/0001" gives "STATION001" and "0001". Neither part is trimmed, so blanks count
    // in the comparison below.
    const QString station = target.StationSensor.left(10);
    const QString sensor = target.StationSensor.mid(11, 4);
    // Agreeing does not change the target: the values still go to the window's station and sensor,
    // not to those named in the header.
    if ((header.Station != station || header.Sensor != sensor) &&
        !AskUser({.Text = LangText1(637, header.Station + u'/' + header.Sensor),
                  .Icon = TQuestionIcon::Warning,
                  .NoByDefault = true}))
        return;
    TRawTransferRequest transfer;
    transfer.Workspace = target.Workspace;
    const QFileInfo file(fileName);
    transfer.RawFolder = file.absolutePath() + u'/';
    transfer.FileName = file.fileName();
    transfer.TargetStation = station;
    transfer.TargetSensor = sensor;
    transfer.Interactive = true;
    // The range is the header's own first to last day, not the days the window shows.
    transfer.From = header.FirstDay;
    transfer.To = header.LastDay;
    transfer.Confirm = AskUser;
    const TRawTransferResult result = TransferRawFile(transfer);
    if (!result.Code.isEmpty())
        ShowMessage(LangText(489) + QStringLiteral(": ") + result.Code);
}

// The import engine's type of a road that goes through it at once; -1 for the others.
int EngineTypeOf(TDroppedFileRoad road)
{
    switch (road) {
    case TDroppedFileRoad::Text:
        return 0;
    case TDroppedFileRoad::Uvf:
        return 1;
    case TDroppedFileRoad::Gw1Text:
        return 2;
    case TDroppedFileRoad::Dvwk:
        return 7;
    case TDroppedFileRoad::DeltairLevel:
        return 11;
    case TDroppedFileRoad::DeltairTemperature:
        return 12;
    default:
        return -1;
    }
}

class TGraphFileImports : public IGraphFileImportService {
public:
    bool ImportAllowed() const override { return CurrentRights.Import; }
    std::optional<TImportedDays> ImportDroppedFile(const TGraphImportTarget& target, const QString& fileName,
                                                   TDroppedFileRoad road) override
    {
        if (road == TDroppedFileRoad::RawFile) {
            ImportRawFile(target, fileName);
        } else if (road == TDroppedFileRoad::TextValuesOnly) {
            // Bare values use the engine's text type 0 and differ from a text file by the times
            // passed along. A cancelled question imports nothing.
            if (const auto times = AskValuesOnlyTimes(fileName, target.IntervalTenths))
                return ImportThroughEngine(target, fileName, 0, times);
        } else if (const int type = EngineTypeOf(road); type >= 0) {
            return ImportThroughEngine(target, fileName, type);
        }
        // A raw file ends here even when its transfer worked, and so does a road for which
        // EngineTypeOf gives -1, without a message.
        return std::nullopt;
    }
};

} // namespace

TValuesOnlyQuestion SetValuesOnlyQuestion(TValuesOnlyQuestion question)
{
    // After the swap the parameter holds the previous question; returning it lets the caller put
    // it back later.
    std::swap(ValuesOnlyQuestion(), question);
    return question;
}

void RegisterGraphFileImports(bool registering)
{
    // Static, so the pointer in the service slot stays valid after this function returns.
    static TGraphFileImports service;
    TService<IGraphFileImportService>::Register(registering ? &service : nullptr);
}
