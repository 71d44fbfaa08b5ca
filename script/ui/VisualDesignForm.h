#pragma once

// The visual designer: a script window laid out with the mouse. Each control of the design is a
// real control on the surface; a click selects it (a click between controls selects the window),
// dragging moves it, the eight handles around it resize it, Delete removes it. The control
// palette adds controls. Closing after a change offers to write the design back into the
// editor's script; closing without one leaves the script as it was.

#include "core/ui/ProgramEnd.h"
#include "script/env/DesignerTools.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <map>

class QMenuBar;
class TInspectorForm;

// What the designer needs of the editor that opened it.
struct TDesignerHost {
    std::function<void(const QString& code)> WriteBack;          // the new calls of the block
    std::function<QString()> SourceText;
    // The script with a handler appended (or as it was) and the handler whose header to show.
    std::function<void(const QString& source, const QString& procedure)> ShowHandler;
};

class TVisualDesignForm : public QWidget, public IWindowCloseQuery {
    Q_OBJECT
public:
    // design is what the editor read from its block.
    TVisualDesignForm(TVisualDesign design, TDesignerHost host, QWidget* owner = nullptr);
    ~TVisualDesignForm() override;

    const TVisualDesign& Design() const { return design; }
    // The selected control's name, empty for the window.
    QString Selected() const { return selected; }
    void Select(const QString& name);
    // Adds the control of palette button 1..9 or 11 under the next free name.
    void AddFromPalette(int button);
    void DeleteSelected();
    void OpenMenuEditor();
    // The handler of the selected object's event: the bound procedure, or a new one appended to
    // the script and bound.
    void OpenHandler(const QString& event, const QString& procedure);
    bool IsChanged() const { return changed; }
    // Ctrl+L: every line of the file is read into the design. Ctrl+S: the design's calls, without
    // the marker lines, are written to the file. False, after a message, when the file cannot be
    // read or written.
    bool LoadDesignFile(const QString& fileName);
    bool SaveDesignFile(const QString& fileName);

    // Replaceable for tests: the question on close (Yes, No or Cancel).
    std::function<QMessageBox::StandardButton(const QString& text)> AskSaveChanges;
    std::function<QString()> ChoosePictureFile;
    // The designer's file dialog for Ctrl+L and Ctrl+S; an empty name cancels.
    std::function<QString()> ChooseDesignFileToLoad;
    std::function<QString()> ChooseDesignFileToSave;

signals:
    void Closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool MayCloseWindow() override;

private:
    QWidget* MakeWidget(const TDesignControl& control);
    void BuildSurface();
    void Restack();
    void ShowHandles();
    void HandleDragged(int number, const QPoint& delta);
    void MoveSelected(const QPoint& topLeft);
    // Draws the scroll bars and pickers into the surface at their places, under the other controls.
    void PaintDrawnControls();
    // Closes the palette, the inspector and the menu editor with the designer.
    void CloseToolWindows();
    TDesignControl* SelectedControl();
    void RefreshInspector();
    void ApplyInspector(const TInspectorRows& rows);
    void RebuildWidget(const QString& oldName);
    void ChangeSelected(const std::function<void(TDesignControl&)>& change);

    TVisualDesign design;
    TDesignerHost host;
    QWidget* surface;
    QMenuBar* menuBar;
    std::map<QString, QWidget*> widgets; // by upper-case name
    std::array<QWidget*, 8> handles{};
    QString selected;
    QPoint pressPoint;
    THandlePositions handlesAtPress{};
    bool changed = false;
    QPointer<QWidget> palette;
    bool toolsClosing = false;
    QPointer<TInspectorForm> inspector;
    QPointer<QWidget> menuEditor;
};
