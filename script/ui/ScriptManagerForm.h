#pragma once

// The script manager: every program running anywhere in the system, as a list and as a tree of
// callers and the programs they started, with stop, pause/continue and the program's errors. A
// hidden trace page appears with Ctrl+Alt+D. There is at most one; it frees itself when closed.
// While it exists, script error texts name the sensor the script opened last and the engine
// writes trace lines of calls that change the number of open sensor cursors.

#include "script/env/RunningPrograms.h"

#include <QWidget>
#include <cstdint>

class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

class TScriptManagerForm : public QWidget {
public:
    explicit TScriptManagerForm(QWidget* parent = nullptr);
    ~TScriptManagerForm() override;

    // Rebuilds the list and the tree from the running programs, keeping the selection.
    void RefreshList();
    // Updates the state texts of the programs shown.
    void RefreshStates();

    void StopSelected();
    void ShowSelectedErrors();
    void TogglePauseSelected();
    void ToggleTracePage();
    void AppendTrace(const QString& line);

private:
    void RefreshTree(const std::vector<TRunningProgramRow>& rows);
    void UpdateScriptState(std::uint64_t serial, const QString& state);
    // The program of the current row of the page shown; 0 when none is selected.
    std::uint64_t SelectedSerial() const;
    void UpdatePauseButton();

    QTabWidget* Pages;
    QTreeWidget* ListView;
    QTreeWidget* TreeView;
    QPlainTextEdit* TraceMemo;
    QPushButton* PauseButton;
    QPushButton* ClearTraceButton;
    int TracePageIndex;
};

// Opens TShellWindow::ScriptManager, bringing the existing window to the front, and lets the
// engine's list changes reach it (on: registers, off: removes).
void RegisterScriptManagerWindow(bool on);
