#pragma once

// The editor's watch list: variables by name with their values while a debugged run is paused.
// Values can be changed there: Enter writes the typed value, converted by the kind the variable
// had when last read; an empty value refreshes the list. Enter in a cell's editor commits the
// edit and does the same (after a typed name it refreshes).

#include "script/env/ScriptDebugSteps.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QTableWidget;

class TWatchListForm : public QWidget {
    Q_OBJECT
public:
    explicit TWatchListForm(QWidget* editor);

    // Reads every named row's variable as the paused statement sees it.
    void UpdateValues(const TScopeVariables& variables);
    // The variables of the editor's paused run; none while it is not paused.
    std::function<std::optional<TScopeVariables>()> PausedVariables;
    QTableWidget* Grid() const { return grid; }
    void AddRow();
    void DeleteRow();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Writes the current row's typed value (when writeValue and not empty), then reads every row.
    void WriteCurrentRow(bool writeValue);

    QTableWidget* grid;
    std::vector<TVarKind> kinds; // the kind each row's variable had when last read
};
