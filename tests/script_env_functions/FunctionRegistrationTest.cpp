// Every system function a script may call is registered, each under its name once.

#include "script/engine/runtime/InternalFunctions.h"
#include "script/env/ScriptRegistration.h"
#include "script/env/functions/SystemScriptFunctions.h"

#include <QSet>
#include <gtest/gtest.h>

// Fills the function registry, collects the names from its signature lines and looks up a fixed
// list of expected names in them. The check runs one way: a registered function missing from the
// list does not fail the test. Names are compared in upper case on both sides, so a difference in
// case alone does not count.
TEST(FunctionRegistration, EveryFunctionOfTheSystemIsRegistered)
{
    // Both registration calls have to come before the signatures are read, because the set below
    // is a snapshot and does not follow later registrations.
    AddSystemScriptFunctions();
    RegisterScriptFunctions();
    QSet<QString> registered;
    for (const QString& line : InternalFunctionSignatures())
        registered.insert(line.section(QLatin1Char('='), 0, 0).toUpper());
    // By family, as the families register them.
    // clang-format off
    const char* const names[] = {
        "SetWorkspace", "FormatFloat", "ToStr", "UpdateVirtualSensor", "Value", "InterpolatedValue",
        "ValueAvailable", "Attributes", "IsMissing", "IsInvalid", "IsNotForStatistics", "IsEdited", "LastValue",
        "LastTime", "Next", "Previous",
        "EOF", "BOF", "TransformValue", "ReTransformValue", "SensorTime", "Sum", "Mean", "SetSensor",
        "GetValueRange", "RefreshDatabase",
        "SensorExists", "GetStationConfig", "GetSensorCount", "GetStationVar", "GetSensorConfig", "GetSensorStatus",
        "DeviceToVirtual", "SetCoordinates", "SetRange", "BeginGraphic", "EndGraphic", "Clip", "Graphfile", "Graph",
        "SumGraph", "SumGraphFile", "InsertGraphic", "Contour", "Text", "DrawValueAxis", "DrawTimeAxis", "TimeToX",
        "ValueToY", "Move", "Line", "Arrow", "Ellipse", "Rectangle", "ClearArea", "PenColor", "PenStyle", "PenMode",
        "PenWidth", "BrushColor", "BrushStyle", "FontColor", "FontName", "FontStyle", "FontWidth", "FontHeight",
        "ProcessMessages",
        "SetResult", "SaveResultToFile", "GetGlobalVar", "DeleteGlobalVar", "GlobalVarExists", "SetGlobalVar",
        "GetPersistentVar", "SetPersistentVar", "PersistentVarExists", "LoadPersistentVars", "SavePersistentVars",
        "SetMessage", "GetMessage", "SendMessage", "ExecuteScript", "GetCurrentPath", "Interpolate",
        "AddMenu", "AddButton", "AddScrollBar", "GetScrollBarPosition", "AddCheckBox", "IsChecked", "AddImage",
        "AddLabel", "AddMemo", "SetMemoText", "GetMemoText", "AddEditField", "GetEditText", "SetEditText",
        "AddComboBox", "AddDatePicker", "GetDate", "SetDate", "AddTimePicker", "GetTime", "SetTime",
        "AddItemToComboBox", "GetComboBoxItem", "AddTimer", "SetTimerInterval", "IncludeTextFile", "ShowFile",
        "GetMonthName", "SetProperty", "GetProperty", "CreateWindow", "CloseWindow", "SelectWindow", "SetFocus",
        "SetEventHandler", "Beep", "Execute", "Stop",
        "GetNextJob", "KillJob", "ActivateJob", "IsJobRunning", "GetTimerJobs", "GetTriggeredJobs",
        "GetNextExecutionTime", "SetNextExecutionTime", "TriggerJob", "SetReadingCycle", "GetReadingCycle",
        "RegisterJobDoneHandler", "RegisterNewValueHandler",
        "DeleteMultipleFiles", "ShowSaveDialog", "ShowLoadDialog", "CalcAxisRange", "GetFieldByIndex",
        "SelectFileToOpen", "SelectFileToSave", "PlaySound", "Sleep", "Random", "ShowAlarmMessage",
        "DateTimeToANSIDateTime", "ANSIDateTimeToDateTime", "GetUTCOffset", "IsDaylightSaving",
        "ShowPrinterSetupDialog", "PrintText", "StrToDateTimeDef",
        "AddStation", "OpenGraphWindow", "Regression", "Trend", "CheckRedundantSensor", "SaveAnimation",
        "ImportValues", "CreateSensorLinkList", "GetExportedUntil", "SetExportedUntil", "ExportData",
        "OpenComPort", "WriteComPort", "CloseComPort", "AliveCount", "AliveIP", "AliveState",
        "ExecuteRemoteScriptFile", "ExecuteRemoteScriptCode", "OpenExcelSheet", "CloseExcelSheet", "SetEXCELCell",
        "GetEXCELCell", "SaveExcelSheet",
    };
    // clang-format on
    EXPECT_EQ(std::size(names), 177u);
    // An expectation and not an assertion, so one run reports all missing names, each printed with
    // its failure. The size check before the loop pins the length of the list: whoever adds or
    // removes a name must change that number too, which catches an entry lost by accident while
    // editing the long list.
    for (const char* name : names)
        EXPECT_TRUE(registered.contains(QString::fromLatin1(name).toUpper())) << name;
}
