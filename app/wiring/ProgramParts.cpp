/*
 * Fills the program's service slots and window openers in stages and empties the later ones again.
 * RegisterProgramParts hands over lambdas that look at global state, such as the rights, the data
 * folder and the sonde lists, when they are called and not when they are registered.
 * StartProgramServices adds the link, job and web services, and StopProgramServices takes out
 * those that were switched on with a flag. The lasting windows have a create and free pair of
 * their own. The drag helpers at the top turn the global DragTreeNode into station and sensor
 * numbers for the import forms.
 */
#include "app/wiring/ProgramParts.h"

#include "app/wiring/CommandScripts.h"
#include "app/wiring/ContourWindowHooks.h"
#include "app/wiring/GraphEditApply.h"
#include "app/wiring/GraphFileImports.h"
#include "app/wiring/GraphInfoEntries.h"
#include "app/wiring/GraphRecompute.h"
#include "app/wiring/ScriptJobService.h"
#include "app/wiring/ScriptMessageService.h"
#include "app/wiring/WebScriptPages.h"
#include "app/wiring/XmlImportWindows.h"
#include "automation/ui/AlarmAddressForm.h"
#include "automation/ui/AlarmArchivForm.h"
#include "automation/ui/AlarmLevelBrowserForm.h"
#include "automation/ui/AlarmMessageForm.h"
#include "automation/ui/JobWindows.h"
#include "automation/ui/WebServerOptionsForm.h"
#include "automation/web/WebPageService.h"
#include "automation/web/WebServerService.h"
#include "automation/wiring/AlarmRunService.h"
#include "automation/wiring/ConfigJobService.h"
#include "automation/wiring/ExportRunService.h"
#include "automation/wiring/GpsClockService.h"
#include "automation/wiring/JobHostService.h"
#include "automation/wiring/PollingRunService.h"
#include "automation/wiring/RunWindowFactory.h"
#include "automation/wiring/WebJobPages.h"
#include "comm/kvr7000/KvrService.h"
#include "comm/link/LinkSetup.h"
#include "comm/ui/AzaListDlgForm.h"
#include "comm/ui/CommMainDlgForm.h"
#include "comm/ui/KvrStatusWindow.h"
#include "comm/ui/TextFileViewForm.h"
#include "core/map/BlzPicture.h"
#include "core/stations/StationTree.h"
#include "core/ui/DateTimeDialog.h"
#include "core/ui/MultiConfigForm.h"
#include "evaluation/statistics/PeriodStatisticService.h"
#include "evaluation/statistics/RangeStatisticService.h"
#include "evaluation/ui/GraphEvaluations.h"
#include "evaluation/ui/MultiplePrint.h"
#include "export/formats/WafisReport.h"
#include "export/ui/AutoExportForm.h"
#include "export/ui/BatchExportDlg.h"
#include "export/ui/ExpoIniRun.h"
#include "export/ui/GraphExports.h"
#include "export/oracle/OracleExportService.h"
#include "export/ui/MultiSensorExportForm.h"
#include "export/ui/ReplicateInfoForm.h"
#include "export/ui/WorkbookCommand.h"
#include "export/ui/OracleExportForm.h"
#include "graph/ui/GraphEditorBox.h"
#include "graph/ui/GraphWindowService.h"
#include "intake/formula/FormulaCheckService.h"
#include "intake/ui/DigiForm.h"
#include "intake/ui/MultiImportForm.h"
#include "intake/import/MultiColumnLayout.h"
#include "intake/ui/MultiSensorImportForm.h"
#include "intake/ui/RohDatForm.h"
#include "intake/ui/VSUpdateView.h"
#include "intake/virtual/VirtualSensorServices.h"
#include "script/env/ScriptServices.h"
#include "script/env/functions/StationXml.h"
#include "script/env/functions/SystemScriptFunctions.h"
#include "script/ui/MainWindowPlugins.h"
#include "shell/admin/MainWindowState.h"
#include "shell/admin/SensorEvaluation.h"
#include "shell/autoimport/AutoImportStart.h"
#include "shell/Heartbeat.h"
#include "shell/ShellState.h"
#include "shell/ui/AutoImportForm.h"
#include "shell/ui/AliveForm.h"
#include "shell/ui/BackupWindowForm.h"
#include "shell/ui/CurrentValueForm.h"
#include "shell/ui/MSDialog.h"
#include "shell/ui/RedundantSensorForm.h"
#include "shell/ui/SelectionForm.h"
#include "shell/ui/SensorDialog.h"
#include "shell/ui/StationTreePanel.h"
#include "shell/ui/V3OptionsForm.h"
#include "shell/ui/Vantor3Form.h"
#include "sonde/ui/SondeWindows.h"

#include <QMimeData>

namespace {

// The node of the workspace at level (2 station, 3 sensor) dragged from the station tree or the
// map; none for any other drag.
const TTreeNode* DraggedNode(const QMimeData* data, int workspace, int level)
{
    // The mime data only marks the drag as one of a tree node; the node itself comes from the
    // global DragTreeNode. The order of the tests counts: the pointer is checked before Level() is
    // called on it, and a node without Data() is turned down here, so callers may use node->Data()
    // unchecked once they get a node.
    if (!data->hasFormat(QLatin1String(TreeNodeMimeType)) || !DragTreeNode || DragTreeNode->Level() != level ||
        GetNodeWorkspaceNumber(DragTreeNode) != workspace || !DragTreeNode->Data())
        return nullptr;
    return DragTreeNode;
}

// A dragged sensor as "station/sensor".
QString DraggedSensorTarget(const QMimeData* data, int workspace)
{
    const TTreeNode* node = DraggedNode(data, workspace, 3);
    // DraggedNode has checked only the sensor's own Data(), so the station above it is checked
    // here before its Number is read.
    if (!node || !node->Parent()->Data())
        return QString();
    // Station "12" with sensor "3" gives "12/3".
    return node->Parent()->Data()->Number + QLatin1Char('/') + node->Data()->Number;
}

// The station's number alone, or an empty string when a sensor, a node of another workspace or
// anything else is dragged.
QString DraggedStation(const QMimeData* data, int workspace)
{
    const TTreeNode* node = DraggedNode(data, workspace, 2);
    return node ? node->Data()->Number : QString();
}

} // namespace

// The program folder may still be unset here, so nothing below should read it at once; the lambdas
// put such reads off until they are called.
void RegisterProgramParts()
{
    RegisterBlzPictureFormat();
    RegisterRangeStatisticService();
    RegisterVirtualSensorServices();
    RegisterFormulaCheckService();
    RegisterVirtualSensorViews();
    RegisterPeriodStatisticService();
    RegisterGraphWindowService();
    RegisterGraphRecompute();
    // Asks CurrentRights anew on each call, so a change of the rights counts without a new
    // registration; storing the value here would freeze the rights as they stood at start-up.
    EditDataRight = [] { return CurrentRights.Edit; };
    RegisterGraphEvaluations(true);
    RegisterMultiplePrint(true);
    RegisterGraphInfoEntries(true);
    RegisterSensorEvaluation();
    RegisterStationDialog();
    RegisterKvr7000Service();
    RegisterSensorDialog();
    RegisterScriptServices(true);
    AddSystemScriptFunctions();
    RegisterStationXmlService(true);
    RegisterXmlImportWindows();
    RegisterScriptJobService(true);
    RegisterScriptMessageService(true);
    RegisterScriptWindows(true);
    RegisterAutoImportForm();
    RegisterRedundantSensorForm();
    RegisterAlarmArchivForm();
    RegisterAlarmLevelBrowserForm();
    RegisterAlarmMessageService();
    RegisterAutoImportSettingsService();
    RegisterBackupWindowForm();
    RegisterSelectionForm();
    RegisterOptionsDialog();
    RegisterSondeWindows();
    RegisterCommandScripts(true);
    RegisterAliveForm();
    RegisterCurrentValueForm();
    RegisterMultiSensorExportForm();
    RegisterReplicateInfoForm();
    RegisterAutoExportForm();
    RegisterBatchExportDlg();
    RegisterContourWindowWithMainWindow();
    RegisterOracleExportForm();
    RegisterWafisReportService(true);
    RegisterGraphExports(true);
    RegisterGraphFileImports(true);
    RegisterGraphEditApply();
    // ProgramDataDir is read inside the lambda, so the path is made from the folder in force when
    // the form asks for it.
    RegisterRohDatForm(
        {[](int workspace) { return CheckWorkspaceAvailable(workspace, false); }, [] { return ExtraTargetsFile(ProgramDataDir); }});
    RegisterMultiImportForm(DraggedSensorTarget);
    // The two lambdas go to the global sonde lists at each call, so entries added later are seen
    // too. This form takes a station as its drop target, where the form above takes a station with
    // a sensor.
    RegisterMultiSensorImportForm({[] { return SondeParameterKeys(SondeParamKeyList); },
                                   [] { return SondeParameterList(SondeParamList); }},
                                  DraggedStation);
    RegisterDigitizeService();
}

// Each call with true has its counterpart with false in StopProgramServices; a service added here
// with such a flag needs a line there as well.
void StartProgramServices()
{
    StartCommLink();
    RegisterProtocolFileViews();
    RegisterConfigListWindows();
    RegisterCommunicationWindow();
    RegisterKvrStatusWindow(true);
    RegisterAutomationWindows();
    RegisterPollingRunService(true);
    SetRunWindowFactory(OpenCommRunWindow);
    RegisterAlarmRunService(true);
    RegisterGpsClockService(true);
    RegisterConfigJobService(true);
    RegisterJobHostService(true);
    RegisterExportRunService(true);
    // Vantor3Form is read when the runner is called and is not a pointer kept from now, so the
    // main window may be created after this registration.
    SetExpoIniRunner([](const QString& workspaceFolder, int section, double start, double end) {
        return RunExpoIniSectionShown(Vantor3Form, workspaceFolder, section, start, end);
    });
    RegisterWebServerService(true);
    RegisterWebScriptPages(true);
    RegisterWebPageService(true);
    RegisterWebJobPages(true);
    RegisterWebServerOptionsForm();
    RegisterOracleExportService(true);
}

// The web server's slot is emptied before those of the page services. From the job host down, the
// order is the exact reverse of StartProgramServices.
void StopProgramServices()
{
    RegisterOracleExportService(false);
    RegisterWebServerService(false);
    RegisterWebScriptPages(false);
    RegisterWebPageService(false);
    RegisterExportRunService(false);
    // The runner has no flag; an empty value in place of the lambda is its way of being switched
    // off.
    SetExpoIniRunner({});
    RegisterWebJobPages(false);
    RegisterJobHostService(false);
    RegisterConfigJobService(false);
    RegisterGpsClockService(false);
    RegisterAlarmRunService(false);
    RegisterPollingRunService(false);
    RegisterKvrStatusWindow(false);
}

void CreateLastingWindows()
{
    // Both globals own their window until FreeLastingWindows. Call this once per run: a second
    // call would overwrite the pointers without freeing the first pair.
    DateTimeDialog = new TDateTimeDialog;
    MultiConfigForm = new TMultiConfigForm;
}

void FreeLastingWindows()
{
    // Freed in reverse order of creation. The pointers are cleared so that later code can see the
    // windows are gone and a second call deletes nothing.
    delete MultiConfigForm;
    MultiConfigForm = nullptr;
    delete DateTimeDialog;
    DateTimeDialog = nullptr;
}
