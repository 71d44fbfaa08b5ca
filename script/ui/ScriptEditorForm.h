#pragma once

// The script editor: a user writes, loads and saves scripts (plain or protected), checks and runs
// them with preset variables, sees errors at their place, and debugs runs with breakpoints, single
// steps, a run-to line, a watch list and the value under the mouse. Scripts run in the
// user-interface thread; while a debugged run is paused the editor waits in a nested event loop,
// so its own commands (Pause, Stop, the steps, the watch list) keep working.

#include "core/ui/ProgramEnd.h"
#include "core/ui/FormTranslation.h"
#include "script/engine/debug/Debugger.h"
#include "script/engine/runtime/ProgramRun.h"
#include "script/env/ScriptCompletion.h"
#include "script/env/ScriptDebugSteps.h"
#include "script/env/ScriptEditorLogic.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QEventLoop;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class TBrowserForm;
class TScriptEngine;
class TSourceEdit;
class TVisualDesignForm;
class TWatchListForm;

class TScriptEditorForm : public QMainWindow, public TTranslatableForm, public IWindowCloseQuery {
    Q_OBJECT
public:
    TScriptEditorForm(int workspace, QWidget* parent = nullptr);
    ~TScriptEditorForm() override;

    void ApplyLanguage() override;
    // Shows the file (a protected one as its plain text) without recording its name.
    bool OpenScriptFile(const QString& fileName);
    // The last window of the running script has closed and its program is freed.
    void RunEnded();

    // ---- Commands
    void Execute();
    void SyntaxCheck();
    void TogglePause();
    void StopRun();
    void NextCommand();
    void NextLine();
    void GotoCursorline();
    void ShowWatchList();
    // Writes the source to fileName (protected: scrambled with key digits of the clock) and
    // records the name; false, with the reason shown, when it cannot be written.
    bool SaveScriptAs(const QString& fileName, bool protect);
    bool Save();
    void LoadVariablesFrom(const QString& fileName);
    bool SaveVariablesTo(const QString& fileName);
    // Sets the preset variables a dropped station tree node stands for.
    void DropTreeNode(const TTreeNode& node);

    // Opens the visual designer on the script's designer block; the button waits until it closes.
    void OpenDesigner();

    // ---- A graph window's plug-in run handed over for debugging
    void AttachExternalProgram(const QString& fileName, TProgramRun& program);
    void ExternalProgramEnded();

    bool DebugMode() const { return debugMode; }
    void SetDebugMode(bool on);
    bool IsRunning() const { return running; }
    bool IsPaused() const { return paused; }
    // The variables the paused statement sees; none while not paused.
    std::optional<TScopeVariables> PausedVariables() const;
    bool IsModified() const;
    QString FileName() const { return fileName; }
    TDebugger& Debugger() { return *debugger; }
    TSourceEdit* Source() const { return source; }
    TPresetVariables PresetVariables() const;
    void SetPresetVariables(const TPresetVariables& rows);

    // Replaceable for tests: the save question on close (Yes, No or Cancel), the file dialogs
    // (an empty name cancels) and the clock of the protection key.
    std::function<QMessageBox::StandardButton(const QString& text)> AskSaveChanges;
    std::function<QString(const QString& start)> ChooseSaveFile;
    std::function<QString()> ChooseOpenFile;
    std::function<QTime()> Clock;

    // The editors open in the order they were made, for the graph window's plug-in hand-over.
    static QList<TScriptEditorForm*> OpenEditors();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool MayCloseWindow() override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenus();
    void BuildToolBar();
    QWidget* BuildPages();
    QAction* AddCommand(QWidget* owner, const char* name, int text, const std::function<void()>& command);
    void UpdateFileMenu();

    void StartRun(bool checkOnly);
    bool RunPresetVariables(TProgramRun& program, QStringList& messages);
    void FreeProgram();
    void ShowOutcome(const QStringList& messages, const QString& resultText, bool presetsFailed);
    void ShowMessagePlace(const QString& message, bool presetsFailed);
    void ShowTemplateErrorPlace(int pos);
    void ShowHtmlPreview(const QString& html);
    void SetRunButtons(bool runIdle);
    void SetStatus(const QString& text);

    void DebugStep(TProgram* prog, TExpr* statement);
    void EnterPause(TExpr* statement);
    void Resume();
    void SetCurrentLine(int line);
    void ShowLineMarks();
    void ShowValueUnderMouse();
    TProgramRun* PausedProgram() const;
    // The editor's run: a handed-over one, the one running, or the one its windows keep.
    TProgramRun* RunningProgram() const;
    // A script that left windows open keeps its program (with the debugger) until they close.
    void KeepRunWithWindows();

    void ShowSignatureHint();
    void InsertParameterList();
    void OpenCompletionList();
    void InsertChosenCompletion();
    void ShowReferencePage();

    bool LoadCommand();
    bool SaveAsCommand(bool protect);
    void PrintSource();
    void FindText();
    void AddVariableRow();
    void DeleteVariableRow();

    int workspace;
    QString fileName;
    QString variablesFileName;
    std::unique_ptr<TDebugger> debugger;
    std::unique_ptr<TScriptEngine> engine;
    std::unique_ptr<TProgramRun> program;
    TProgramRun* externalProgram = nullptr; // a graph window's run, not owned
    TProgramRun* keptProgram = nullptr;      // kept alive by the script's windows, not owned
    // While a kept program's handlers may run, Stop must reach a handler that does not end.
    std::optional<TEventPumpingScope> keptPumping;
    TProgram* pausedScope = nullptr;         // the program of the statement the run stands at
    bool running = false;
    bool paused = false;
    bool debugMode = false;
    bool preview = true;
    TDebugStepRequests steps;
    int lineShown = -1;
    QEventLoop* pauseLoop = nullptr;
    QElapsedTimer sinceEvents; // a debugged run handles window events at a bounded rate

    TSourceEdit* source;
    QTableWidget* variables;
    QTabWidget* pages;
    QPlainTextEdit* resultMemo;
    QLabel* status;
    QAction* executeAction = nullptr;
    QAction* pauseAction = nullptr;
    QAction* stopAction = nullptr;
    QAction* htmlAction = nullptr;
    QAction* saveAction = nullptr;
    QAction* saveAsAction = nullptr;
    QAction* saveEncryptedAction = nullptr;
    QAction* previewAction = nullptr;
    QAction* debugModeAction = nullptr;
    QPushButton* designerButton = nullptr;
    QPointer<TVisualDesignForm> designer;
    QPointer<TBrowserForm> htmlPreview;
    QPointer<TWatchListForm> watchList;
    QPointer<TBrowserForm> onlineReference;
    QListWidget* completionList;
    TCompletion completion;
    TClassMethods classMethods;
    QString findText;
};

// Opens TShellWindow::ScriptEditor with a new editor on the current workspace and takes graph
// plug-in runs for an editor in Debug Mode (on: registers, off: removes).
void RegisterScriptEditorWindow(bool on);
