#pragma once

// A window a script builds with CreateWindow: controls placed by the Add functions, events that
// call the bound procedures of the script's program, properties read and set by name. The window
// keeps its program alive after the main block (through the context) and never calls a program
// that has been freed or that runs in another thread.

#include "core/ui/ProgramEnd.h"
#include "script/env/ScriptWindows.h"

#include <QKeyEvent>
#include <QMainWindow>
#include <QPointer>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class TScriptContext;
class TProgramRun;
class QDragMoveEvent;
class QDropEvent;
class QLabel;
class QMimeData;
class QPlainTextEdit;

class QTimer;

class TScriptForm : public QMainWindow, public IScriptWindow, public IWindowCloseQuery {
public:
    TScriptForm(const std::shared_ptr<TScriptContext>& context, TProgramRun& program, const QString& name,
                const QString& caption, int width, int height);
    ~TScriptForm() override;

    QString WindowName() const override { return objectName(); }
    const TProgramRun* OwnerProgram() const override { return Program; }
    bool CloseRequested() const override { return CloseMarked; }
    void RequestClose() override { CloseMarked = true; }
    void CloseWindow(bool byContext) override;
    bool HasControl(const QString& name) const override { return FindControl(name) != nullptr; }
    void AddControl(const TDesignControl& control) override;
    void AddMenuItem(const TDesignMenuItem& item) override;
    bool SetEventHandler(const QString& control, const QString& event, const QString& handler) override;
    void SetControlProperty(const QString& control, const QString& property, const TVariant& value) override;
    std::optional<TVariant> GetControlProperty(const QString& control, const QString& property) const override;
    std::optional<TVariant> ControlValue(const QString& name, TDesignKind kind) const override;
    void SetControlValue(const QString& name, TDesignKind kind, const TVariant& value) override;
    void AddComboBoxItem(const QString& name, const QString& item) override;
    std::optional<QSize> ImageSize(const QString& name) const override;
    void ShowImage(const QString& name, const QImage& picture) override;
    void FocusControl(const QString& name) override;
    bool AddTimer(const QString& name, const QString& handler, int interval) override;
    bool SetTimerInterval(const QString& name, int interval) override;

    // The component the window owns with that name (any case), none when missing.
    QObject* FindControl(const QString& name) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool MayCloseWindow() override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static void RunEvery(QTimer& timer, int interval);
    // Window events, control events, and events that call only a procedure the program has
    // (mouse and timer) and leave the pages alone.
    enum class TEventKind { Window, Control, IfDefined };
    // The window itself for an empty name or its own, else the last component of that name.
    QObject* Component(const QString& name) const;
    QWidget* Place(QWidget* widget, const TDesignControl& control);
    // The image control of that name, none when missing or of another kind.
    QLabel* FindImage(const QString& name) const;
    QWidget* CreateControl(const TDesignControl& control);
    // The program while it lives, else none.
    TProgramRun* LiveProgram() const;
    void CallHandler(const QString& procedure, const std::vector<TVariant>& args, TEventKind kind);
    // A control event: its bound procedure for the event, then the close the script asked for.
    void ControlEvent(QObject* control, const char* event, const std::vector<TVariant>& args,
                      TEventKind kind = TEventKind::Control);
    bool ImageMouseEvent(QWidget* image, QEvent* event);
    // A station or sensor of the window's workspace dragged from the main window onto a memo is
    // accepted and dropped as a line; one of another workspace is refused. False for other drags.
    bool MemoDragOver(QDragMoveEvent& event);
    bool MemoDragDrop(QPlainTextEdit& memo, QDropEvent& event);
    // The memo line of the dragged node; empty when the memo refuses it.
    QString DroppedLine(const QMimeData& data) const;
    void KeyDown(QKeyEvent* event);
    // Leaves the context and lets it free the program; once.
    void Finish();

    // The key event a control's filter handled last, told apart from one sent to the window.
    struct TKeySeen {
        const QKeyEvent* Event = nullptr;
        quint64 Timestamp = 0;
        int Key = 0;
        bool IsSameAs(const QKeyEvent* event) const;
    };
    TKeySeen KeyFromControl;

    std::weak_ptr<TScriptContext> Context;
    TProgramRun* Program;
    std::uint64_t ProgramSerial;
    bool CloseMarked = false;
    bool ClosedByContext = false;
    bool Finished = false;
    QString CloseHandlerName;
    QString ResizeHandlerName;
    QString KeyDownHandlerName;
    QWidget* Surface;
    std::vector<QPointer<QObject>> Components;
    std::map<QObject*, TEventBindings> EventHandlers;
    std::map<QString, QString> MenuHandlers; // upper-cased item name -> procedure
};

// Brings the open script windows above the main window (after the start-up plug-ins built them
// while it was not yet shown).
void RaiseScriptWindows();

// Creates the script windows; registered while the program has its windows.
void RegisterScriptFormService(bool on);
