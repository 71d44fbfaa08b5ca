#pragma once

// The context of one script run: the workspace it works in, the graph window it belongs to (if
// any), the folder its include directives are resolved against, its current sensor with the
// sensors it has opened, its script and persistent variables, and its format and curve
// settings. Programs hold it through a shared reference (TProgram::SetContext), so it lives as
// long as the last program or caller that uses it. One thread uses a context at a time.

#include "core/stations/StationRecords.h"
#include "platform/port/Vport.h"
#include "platform/sheet/SheetDocument.h"
#include "script/engine/base/Variant.h"
#include "script/engine/runtime/ScriptFormats.h"
#include "script/engine/runtime/GraphicPages.h"
#include "script/engine/tree/ProgramContext.h"
#include "script/env/ScriptDrawing.h"
#include "script/env/ScriptPreview.h"
#include "script/env/ScriptSensorCache.h"
#include "script/env/ScriptVariableTable.h"
#include "script/env/ScriptWindows.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <memory>

class TProgramRun;

// What the curve functions draw with ("_GRAPHTYPE", "_GRAPHCOLOR", ... of SetGlobalVar).
struct TScriptCurveSettings {
    int GraphType = 0; // 0 polygon, 1 steps, 2 bars
    int ValueType = 0;
    int SourceType = 0;
    bool VerticalGrid = false;
    bool HorizontalGrid = false;
    bool ShowTimeAxis = true;
    bool ShowValueAxis = true;
    unsigned GraphColor = 0; // 0x00BBGGRR, black
    int GraphWidth = 1;
    bool GraphFill = false;
    bool IncludeLegend = false;
    bool YUp = true;
    bool BorderSpace = true;
};

// Live contexts of the process, for the diagnostics.
extern std::atomic<int> ScriptContextCount;

class TScriptContext : public TProgramContext, public std::enable_shared_from_this<TScriptContext> {
public:
    // scriptFolder gets a closing "/" when it has none.
    TScriptContext(int workspaceNumber, const QString& workspacePath, QObject* graphWindow,
                   const QString& scriptFolder);
    ~TScriptContext() override;
    TScriptContext(const TScriptContext&) = delete;
    TScriptContext& operator=(const TScriptContext&) = delete;

    // The context attached to a run's program, or null.
    static TScriptContext* Of(const TProgramRun& run);

    int WorkspaceNumber;
    QString WorkspacePath;
    QPointer<QObject> GraphWindow;
    QString ScriptFolder;
    // Nobody can answer dialogs in this run (web requests, jobs without a window).
    bool Unattended = false;
    // The web session of the request that runs a script page; empty for other runs. The links a
    // script page builds carry it.
    QString SessionId;

    // Format settings of the conversion functions ("_DECIMALSEPARATOR", "_VALUEFORMAT",
    // "_DATEFORMAT", "_TIMEFORMAT"): the system's at creation, "0.00" for values.
    TScriptFormats Formats = TScriptFormats::Initial();
    TScriptCurveSettings Curves;
    // The graphic pages of its runs (one-page mode of "_EXECUTEONEPAGE", the pages counted).
    TGraphicPages Pages;
    // Time and value range of the curve functions: the seven days that end tomorrow 00:00, 0..100.
    double StartTime = 0;
    double EndTime = 0;
    double YMin = 0;
    double YMax = 100;
    // The logical page, range rectangle and open picture of the drawing functions.
    TScriptDrawing Drawing;
    // Where BeginGraphic's pages go (the preview, the printer).
    TScriptPageOutput PageOutput;

    // Script variables, stored under their upper-cased names in the order first set.
    void SetVariable(const QString& name, const TVariant& value) { Variables.Set(name, value); }
    TVariant GetVariable(const QString& name) const { return Variables.Get(name); }
    int IndexOfVariable(const QString& name) const { return Variables.IndexOf(name); }
    TVariant GetVariableByIndex(int index) const { return Variables.GetByIndex(index); }
    void DeleteVariable(const QString& name) { Variables.Delete(name); }
    void ClearVariables() { Variables.Clear(); }

    // Variables kept in a file between runs (PersistentVars).
    TScriptVariableTable Persistent;

    // ---- Sensors
    // The current sensor: its numbers (10 and 4 characters), its cursor (owned by the cache, null
    // when none is open) and a copy of its parameter record.
    QString CurrentStation;
    QString CurrentSensor;
    TBinSensorData* CurrentSensorData = nullptr;
    TSsParameter CurrentSensorParams;
    // The station record last asked for by the station functions; its number is empty at first.
    TMsParameter CurrentStationParams;
    TScriptSensorCache SensorCache;

    // Makes the sensor current when both numbers are given (from the cache, else opened into it)
    // and, with a cursor and a time above 0, places the cursor at the time. With either number
    // empty the current sensor stays. error is empty on success.
    void SelectSensor(const QString& station, const QString& sensor, double time, QString& error);
    // Opens the sensor of the workspace into the cache and makes it current.
    bool OpenSensor(const QString& station, const QString& sensor, QString& error);
    // Forgets the current sensor and frees every cached one.
    void ForgetSensors();
    // Makes workspace index (1..99, in the station tree) the context's; false leaves all as it was.
    bool SetWorkspace(int index);

    // How deep ExecuteScript runs are nested in this context.
    int NestedScriptDepth = 0;

    // The windows the script built (CreateWindow), its current window and timers.
    TScriptWindows Windows;

    // The serial link of OpenComPort; closed when the context ends.
    std::unique_ptr<Vport> SerialLink;
    void CloseSerialLink();

    // The worksheet of OpenExcelSheet, until CloseExcelSheet or the end of the context.
    std::unique_ptr<TSheetDocument> Spreadsheet;

private:
    TScriptVariableTable Variables;
};
