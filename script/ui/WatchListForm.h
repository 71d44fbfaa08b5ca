#pragma once

// The editor's watch list: variables by name with their values while a debugged run is paused.
// Values can be changed there: Enter writes the typed value, converted by the kind the variable
// had when last read; an empty value refreshes the list.

#include "script/engine/base/Variant.h"

#include <QWidget>
#include <functional>
#include <vector>

class QTableWidget;
class TProgramRun;

class TWatchListForm : public QWidget {
    Q_OBJECT
public:
    explicit TWatchListForm(QWidget* editor);

    // Reads every named row's variable from the program.
    void UpdateValues(const TProgramRun& program);
    // Whether the editor's run is paused, so values may be written; and its program.
    std::function<TProgramRun*()> PausedProgram;
    QTableWidget* Grid() const { return grid; }
    void AddRow();
    void DeleteRow();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void WriteCurrentRow();

    QTableWidget* grid;
    std::vector<TVarKind> kinds; // the kind each row's variable had when last read
};
