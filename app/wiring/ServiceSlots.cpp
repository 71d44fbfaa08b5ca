/*
 * Keeps a table of service interfaces, each with its name, its need and a function that tells
 * whether an implementation is registered now. ServiceSlots builds the table once,
 * EmptyRequiredSlots walks it and asks the required slots, and LogEmptyRequiredSlots writes a line
 * for each name that comes back. The table holds functions and not results, so the answer follows
 * later registrations and removals. Nothing is registered here; a gap is only reported.
 */
#include "app/wiring/ServiceSlots.h"

#include "automation/jobs/JobServices.h"
#include "automation/web/WebPages.h"
#include "comm/alarms/ConfigList.h"
#include "comm/link/KomOwner.h"
#include "comm/protocolfiles/ProtocolFiles.h"
#include "core/base/MessageService.h"
#include "core/base/Services.h"
#include "core/map/MapLayers.h"
#include "core/series/NewValueServices.h"
#include "core/series/ValueReaders.h"
#include "core/stations/WorkspaceLoader.h"
#include "core/ui/MultiConfigForm.h"
#include "graph/draw/PeriodStatistics.h"
#include "graph/window/GraphDigitizing.h"
#include "graph/window/GraphEvaluationService.h"
#include "graph/editor/EditApplyService.h"
#include "graph/window/GraphExportService.h"
#include "graph/window/GraphFiles.h"
#include "graph/window/GraphInfoService.h"
#include "graph/window/GraphRecompute.h"
#include "graph/window/PluginMenus.h"
#include "intake/formula/FormulaSeries.h"
#include "intake/import/ImportByExtension.h"
#include "intake/raw/RawOracleExport.h"
#include "intake/virtual/VSUpdate.h"
#include "script/engine/hostlib/ScriptDialogs.h"
#include "script/engine/runtime/ScriptFormats.h"
#include "script/env/PluginRuns.h"
#include "script/env/ScriptRuns.h"
#include "script/env/functions/ImportExportFunctions.h"
#include "script/env/functions/JobFunctions.h"
#include "script/env/functions/VariableFunctions.h"
#include "shell/admin/MainWindowState.h"
#include "shell/autoimport/AutoImportRun.h"

namespace {

// Each interface gets its own function from this template, all with the same plain signature,
// which lets slots of unrelated types share one table column.
template <class Interface>
bool Filled()
{
    // Asks the registry at each call and keeps nothing, so a slot that is emptied again counts as
    // empty from then on.
    return TService<Interface>::Get() != nullptr;
}

// A macro because the preprocessor can turn the type's name into text.
// VANTOR_SLOT(IWebPageService, Optional) becomes {"IWebPageService", TSlotNeed::Optional,
// &Filled<IWebPageService>}, so the name in the log always belongs to the interface that is
// tested. The values stand in the order of the fields of TServiceSlot and must follow it if that
// changes.
#define VANTOR_SLOT(Interface, need) {#Interface, TSlotNeed::need, &Filled<Interface>}

}  // namespace

const std::vector<TServiceSlot>& ServiceSlots()
{
    // Built on the first call and kept until the program ends. A new service needs the header of
    // its interface included above and a row here; without a row its slot is never reported. The
    // need given in the row decides whether a gap counts, not the heading the row stands under.
    static const std::vector<TServiceSlot> table = {
        // The main window and its parts.
        VANTOR_SLOT(IAlarmListService, Required),
        VANTOR_SLOT(IMainMapView, Required),
        VANTOR_SLOT(IMainWindowCaption, Required),
        VANTOR_SLOT(IWorkspaceLoadView, Required),
        VANTOR_SLOT(ISondeService, Required),
        VANTOR_SLOT(INewValueViewService, Required),
        VANTOR_SLOT(IAutoImportSettingsService, Required),
        VANTOR_SLOT(IImportScriptService, Required),
        // Graphs, statistics and configurations.
        VANTOR_SLOT(IGraphWindowService, Required),
        VANTOR_SLOT(IMultiGraphOpener, Required),
        VANTOR_SLOT(IPeriodStatisticService, Required),
        VANTOR_SLOT(IRangeStatisticService, Required),
        VANTOR_SLOT(IGraphPluginService, Required),
        VANTOR_SLOT(IGraphRecomputeService, Required),
        VANTOR_SLOT(IGraphDigitizeService, Required),
        // Data intake.
        VANTOR_SLOT(IFormulaCheckService, Required),
        VANTOR_SLOT(IFormulaSeriesService, Required),
        VANTOR_SLOT(ILiveVirtualSensorService, Required),
        VANTOR_SLOT(IVirtualSensorUpdateService, Required),
        VANTOR_SLOT(IVSUpdateView, Required),
        // Scripts.
        VANTOR_SLOT(IPluginService, Required),
        VANTOR_SLOT(IScriptFormatsService, Required),
        VANTOR_SLOT(IScriptDialogService, Required),
        VANTOR_SLOT(IPluginDebugService, Required),
        VANTOR_SLOT(IStationXmlService, Required),
        VANTOR_SLOT(IScriptJobService, Required),
        VANTOR_SLOT(IScriptMessageService, Required),
        // Station communication and jobs.
        VANTOR_SLOT(ICommPathService, Required),
        VANTOR_SLOT(IProtocolFileViewService, Required),
        VANTOR_SLOT(IConfigJobService, Required),
        VANTOR_SLOT(IAlarmJobService, Required),
        VANTOR_SLOT(IComPortClaimService, Required),
        VANTOR_SLOT(IWafisReportService, Required),
        VANTOR_SLOT(IAlarmRunService, Required),
        VANTOR_SLOT(IPollingRunService, Required),
        VANTOR_SLOT(IGpsClockService, Required),
        VANTOR_SLOT(IJobHostService, Required),
        VANTOR_SLOT(IJobSchedulerService, Required),
        VANTOR_SLOT(IMessageQueueService, Required),
        VANTOR_SLOT(IAutoExportWindows, Required),
        VANTOR_SLOT(IExportRunService, Required),
        VANTOR_SLOT(IRawOracleExportService, Required),
        VANTOR_SLOT(IAlarmLevelBrowserService, Required),
        VANTOR_SLOT(IAlarmMessageService, Required),
        VANTOR_SLOT(IScriptConfigWindows, Required),
        VANTOR_SLOT(INewValueScriptService, Required),
        VANTOR_SLOT(IJobDoneEventService, Required),
        // Parts not built yet.
        VANTOR_SLOT(IScriptOutputService, Optional),
        VANTOR_SLOT(IKvr7000Service, Required),
        VANTOR_SLOT(IWebServerService, Required),
        VANTOR_SLOT(IWebScriptPageService, Required),
        VANTOR_SLOT(ISensorLinkTableService, Required),
        VANTOR_SLOT(IWebPageService, Optional),
        VANTOR_SLOT(ICommandSocketService, Optional),
        VANTOR_SLOT(IGraphEvaluationService, Optional),
        VANTOR_SLOT(IGraphExportService, Required),
        VANTOR_SLOT(IGraphFileImportService, Required),
        VANTOR_SLOT(IGraphInfoService, Required),
        VANTOR_SLOT(IEditApplyService, Required),
    };
    return table;
}

QStringList EmptyRequiredSlots()
{
    QStringList empty;
    // The need is tested first, so an optional slot is not even asked. The names come out in table
    // order, and an empty list means that every required slot is filled.
    for (const TServiceSlot& slot : ServiceSlots())
        if (slot.Need == TSlotNeed::Required && !slot.Filled())
            empty << QLatin1String(slot.Name);
    return empty;
}

// Called too early, this would also name slots that are merely filled later. It only writes lines
// and the program goes on; with nothing missing, it writes none.
void LogEmptyRequiredSlots()
{
    for (const QString& name : EmptyRequiredSlots())
        LogProgramLine(QStringLiteral("Service %1 is not registered: its callers skip it").arg(name));
}
