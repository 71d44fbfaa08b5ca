#include "app/wiring/ProgramParts.h"

#include "app/wiring/CommandScripts.h"
#include "app/wiring/ScriptJobService.h"
#include "app/wiring/ScriptMessageService.h"
#include "app/wiring/WebScriptPages.h"
#include "automation/ui/AlarmAddressForm.h"
#include "automation/ui/JobWindows.h"
#include "automation/ui/WebServerOptionsForm.h"
#include "automation/web/WebPageService.h"
#include "automation/web/WebServerService.h"
#include "automation/wiring/AlarmRunService.h"
#include "automation/wiring/ConfigJobService.h"
#include "automation/wiring/GpsClockService.h"
#include "automation/wiring/JobHostService.h"
#include "automation/wiring/PollingRunService.h"
#include "automation/wiring/RunWindowFactory.h"
#include "comm/link/LinkSetup.h"
#include "comm/ui/AzaListDlgForm.h"
#include "comm/ui/CommMainDlgForm.h"
#include "comm/ui/TextFileViewForm.h"
#include "core/map/BlzPicture.h"
#include "core/ui/DateTimeDialog.h"
#include "core/ui/MultiConfigForm.h"
#include "evaluation/statistics/PeriodStatisticService.h"
#include "evaluation/statistics/RangeStatisticService.h"
#include "evaluation/ui/GraphEvaluations.h"
#include "export/ui/MultiSensorExportForm.h"
#include "graph/ui/GraphEditorBox.h"
#include "graph/ui/GraphWindowService.h"
#include "intake/formula/FormulaCheckService.h"
#include "intake/ui/VSUpdateView.h"
#include "intake/virtual/VirtualSensorServices.h"
#include "script/env/ScriptServices.h"
#include "script/env/functions/StationXml.h"
#include "script/env/functions/SystemScriptFunctions.h"
#include "script/ui/MainWindowPlugins.h"
#include "shell/admin/MainWindowState.h"
#include "shell/admin/SensorEvaluation.h"
#include "shell/autoimport/AutoImportStart.h"
#include "shell/ui/AutoImportForm.h"
#include "shell/ui/AliveForm.h"
#include "shell/ui/BackupWindowForm.h"
#include "shell/ui/CurrentValueForm.h"
#include "shell/ui/MSDialog.h"
#include "shell/ui/RedundantSensorForm.h"
#include "shell/ui/SelectionForm.h"
#include "shell/ui/SensorDialog.h"
#include "shell/ui/V3OptionsForm.h"
#include "sonde/ui/SondeWindows.h"

void RegisterProgramParts()
{
    RegisterBlzPictureFormat();
    RegisterRangeStatisticService();
    RegisterVirtualSensorServices();
    RegisterFormulaCheckService();
    RegisterVirtualSensorViews();
    RegisterPeriodStatisticService();
    RegisterGraphWindowService();
    EditDataRight = [] { return CurrentRights.Edit; };
    RegisterGraphEvaluations(true);
    RegisterSensorEvaluation();
    RegisterStationDialog();
    RegisterSensorDialog();
    RegisterScriptServices(true);
    AddSystemScriptFunctions();
    RegisterStationXmlService(true);
    RegisterScriptJobService(true);
    RegisterScriptMessageService(true);
    RegisterScriptWindows(true);
    RegisterAutoImportForm();
    RegisterRedundantSensorForm();
    RegisterAutoImportSettingsService();
    RegisterBackupWindowForm();
    RegisterSelectionForm();
    RegisterOptionsDialog();
    RegisterSondeWindows();
    RegisterCommandScripts(true);
    RegisterAliveForm();
    RegisterCurrentValueForm();
    RegisterMultiSensorExportForm();
}

void StartProgramServices()
{
    StartCommLink();
    RegisterProtocolFileViews();
    RegisterConfigListWindows();
    RegisterCommunicationWindow();
    RegisterAutomationWindows();
    RegisterPollingRunService(true);
    SetRunWindowFactory(OpenCommRunWindow);
    RegisterAlarmRunService(true);
    RegisterGpsClockService(true);
    RegisterConfigJobService(true);
    RegisterJobHostService(true);
    RegisterWebServerService(true);
    RegisterWebScriptPages(true);
    RegisterWebPageService(true);
    RegisterWebServerOptionsForm();
}

void StopProgramServices()
{
    RegisterWebServerService(false);
    RegisterWebScriptPages(false);
    RegisterWebPageService(false);
    RegisterJobHostService(false);
    RegisterConfigJobService(false);
    RegisterGpsClockService(false);
    RegisterAlarmRunService(false);
    RegisterPollingRunService(false);
}

void CreateLastingWindows()
{
    DateTimeDialog = new TDateTimeDialog;
    MultiConfigForm = new TMultiConfigForm;
}

void FreeLastingWindows()
{
    delete MultiConfigForm;
    MultiConfigForm = nullptr;
    delete DateTimeDialog;
    DateTimeDialog = nullptr;
}
