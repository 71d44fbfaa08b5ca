#pragma once

// The windows a script builds while it runs: what the window functions ask of a window (the user
// interface implements it with TScriptForm), the context's list of them by upper-cased name with
// the current one and the timers, and the program the windows keep alive after its main block.
//
// Windows live in the user-interface thread; every call into a window is made there. A script
// running in another thread reaches its windows through that thread, and its windows' events
// wait until its run has ended.

#include "core/base/ServiceRegistry.h"
#include "script/engine/base/Variant.h"
#include "script/env/VisualDesign.h"

#include <QImage>
#include <QVariant>
#include <QSize>
#include <QString>
#include <QThread>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

class TProgramRun;
class TScriptEngine;
class TScriptContext;
class IScriptPreview;

// An error of a window call that reaches the script as an exception its try/except can catch
// (a property value of the wrong type, a window name that is no identifier).
class EScriptWindowError : public std::runtime_error {
public:
    explicit EScriptWindowError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// A menu item's parent that is missing or no menu item: this error ends the run.
class EScriptMenuError : public EScriptWindowError {
public:
    using EScriptWindowError::EScriptWindowError;
};

class IScriptWindow {
public:
    virtual ~IScriptWindow() = default;
    virtual QString WindowName() const = 0;
    // The program that built the window.
    virtual const TProgramRun* OwnerProgram() const = 0;
    virtual bool CloseRequested() const = 0;
    // Marks the window to close after the handler that runs (CloseWindow).
    virtual void RequestClose() = 0;
    // Closes the window now; byContext: the context closes it and ends the program itself.
    virtual void CloseWindow(bool byContext) = 0;
    virtual bool HasControl(const QString& name) const = 0;
    // Creates the control unless the window has a component of that name.
    virtual void AddControl(const TDesignControl& control) = 0;
    // Raises EScriptMenuError when the parent is missing or is no menu item.
    virtual void AddMenuItem(const TDesignMenuItem& item) = 0;
    // Binds (empty handler: unbinds) a procedure to an event of the window ("SELF", empty or
    // its own name) or of a control; false when the window has no such control.
    virtual bool SetEventHandler(const QString& control, const QString& event, const QString& handler) = 0;
    // Raises EScriptWindowError for a value the property cannot take.
    virtual void SetControlProperty(const QString& control, const QString& property, const TVariant& value) = 0;
    virtual std::optional<TVariant> GetControlProperty(const QString& control, const QString& property) const = 0;
    // The value of a control of the kind (edit and memo text, check state, scroll position,
    // combo box text, picker date or time); none when the window has no such control.
    virtual std::optional<TVariant> ControlValue(const QString& name, TDesignKind kind) const = 0;
    virtual void SetControlValue(const QString& name, TDesignKind kind, const TVariant& value) = 0;
    virtual void AddComboBoxItem(const QString& name, const QString& item) = 0;
    // The size of the image control of that name; none when the window has no such image.
    virtual std::optional<QSize> ImageSize(const QString& name) const = 0;
    // Shows a picture the script drew in the image control.
    virtual void ShowImage(const QString& name, const QImage& picture) = 0;
    virtual void FocusControl(const QString& name) = 0;
    // A timer owned by the window whose ticks call the handler; false when the name is taken.
    virtual bool AddTimer(const QString& name, const QString& handler, int interval) = 0;
    virtual bool SetTimerInterval(const QString& name, int interval) = 0;
};

// Creates the windows and sounds the beep; registered by the user interface. Called in the
// user-interface thread.
class IScriptWindowService {
public:
    virtual ~IScriptWindowService() = default;
    // A shown window named name (upper case) for the program of the context.
    virtual IScriptWindow* CreateScriptWindow(const std::shared_ptr<TScriptContext>& context, TProgramRun& program,
                                              const QString& name, const QString& caption, int width,
                                              int height) = 0;
    virtual void Beep() = 0;
};
using ScriptWindowService = TService<IScriptWindowService>;

// A window name is a component name: an identifier.
bool IsValidWindowName(const QString& name);

// The context's windows. Used in the user-interface thread, except the thread marks.
class TScriptWindows {
public:
    TScriptWindows();
    ~TScriptWindows();
    TScriptWindows(const TScriptWindows&) = delete;
    TScriptWindows& operator=(const TScriptWindows&) = delete;

    void Add(IScriptWindow* window);
    // The window leaves the list (it closes).
    void Remove(IScriptWindow* window);
    IScriptWindow* Find(const QString& name) const;
    IScriptWindow* Current() const { return Find(CurrentName); }
    // No script window and no preview is open.
    bool IsEmpty() const { return Windows.empty() && Preview == nullptr; }
    // Sets the interval of the timer of that name on whichever window owns it.
    void SetTimerInterval(const QString& timer, int interval);
    // Closes every window marked to close.
    void CloseMarked();
    // Closes every window and the preview, telling each that the context closes it, and frees a
    // kept program.
    void CloseAll();

    // The preview window of the pages, while it is open; it keeps the program alive like a window.
    IScriptPreview* Preview = nullptr;

    // Upper case; may name no window.
    QString CurrentName;
    // The image control of the current window the open picture goes to, empty for none.
    QString DrawingControl;

    // The timers the script added: name -> handler.
    std::map<QString, QString> Timers;

    // Notes that a window function ran in the calling thread; events of the windows wait while
    // a run outside the user-interface thread goes on.
    void NoteScriptThread() { ScriptInWorker = QThread::currentThread() != MainThread(); }
    bool ScriptRunsInWorker() const { return ScriptInWorker; }

    // The program kept alive by its windows after its run, with the engine it was compiled by
    // (its print functions), freed when the last window closes; released runs after that (the
    // editor that ran it becomes idle). A later run in the same context (a nested script) is kept
    // as well only when it built one of the windows; it never takes the place of one kept before,
    // whose handler may be the one that ran it.
    void KeepProgram(std::unique_ptr<TProgramRun> program, std::unique_ptr<TScriptEngine> engine,
                     std::function<void()> released = {});
    bool KeepsProgram() const { return !Kept.empty(); }
    // Frees the kept program once control is back in the event loop (it may be the one that
    // called), unless a window is open.
    void ReleaseProgramIfIdle();

private:
    static QThread* MainThread();
    std::vector<IScriptWindow*> Windows;
    std::atomic<bool> ScriptInWorker{false};
    struct TKeptProgram {
        std::unique_ptr<TProgramRun> Program;
        std::unique_ptr<TScriptEngine> Engine;
        std::function<void()> Released;
    };
    std::vector<TKeptProgram> Kept;
};

// The program while it is still alive (found by its serial among the running list), else none:
// a window may outlive the program it was built for.
TProgramRun* LiveProgram(TProgramRun* program, std::uint64_t serial);

// Window double buffering from the script variable _DOUBLEBUFFERED (a truth text), when it is
// set; none when it is not set or unreadable.
std::optional<bool> DoubleBufferedSetting(const TScriptContext& context);

// A script value as a Qt property takes it: integer, text, boolean or float; none for others.
QVariant QtPropertyValue(const TVariant& value);

// Whether the caller runs in the thread of an application's user interface.
bool IsUserInterfaceThread();

// Runs work in the user-interface thread (the caller waits), or at once without an application
// or when already there: the main window's lists and the script windows belong to that thread.
// A stop of the caller's run (its time-out, the web server's or the program's end) ends the wait
// at once when work has not begun: work is then dropped and the run ends as stopped, so a
// script's thread never holds up a user-interface thread that waits for it to stop.
void InUserInterfaceThread(const std::function<void()>& work);

// After a run in the user-interface thread: closes the windows marked to close, and keeps the
// program and its engine alive with its context's windows when some are open (both become null
// then; released runs once they are freed).
void KeepProgramWithWindows(std::unique_ptr<TProgramRun>& program, std::unique_ptr<TScriptEngine>& engine,
                            std::function<void()> released = {});

// The window key code of a Qt key (letters and digits their upper-case character, F1 112, the
// arrows 37..40, ...); 0 for keys without one.
int VirtualKeyCode(int qtKey);
// The modifiers of a key event: "SHIFT", "CTRL", "ALT" in that order, joined.
QString KeyShiftText(bool shift, bool ctrl, bool alt);
// The modifier of a mouse event: one word, Ctrl before Alt before Shift.
QString MouseShiftText(bool shift, bool ctrl, bool alt);
