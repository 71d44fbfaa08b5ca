/*
 * Lets a script build windows from controls, read and change them, and open files or include them
 * in its output. Window functions pass their work to OnWindows, which supplies the script context.
 * Adding a control fills a TDesignControl and gives it to the current window, while reading and
 * writing go through two shared helpers that can also address a window by name. A script therefore
 * creates or selects a window before it adds controls; without a current one the additions are
 * dropped silently. The table at the end links script names to handlers.
 */
#include "script/env/functions/WindowFunctions.h"

#include "script/env/functions/FunctionHelpers.h"

#include "core/base/DateHelpers.h"
#include "core/base/MessageService.h"
#include "script/engine/runtime/ProgramRun.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QProcess>
#include <QTextStream>
#include <QUrl>

namespace {

// An argument position beyond every parameter list, for functions without a window parameter:
// HasArg is false for it, so TargetWindow takes the current window.
constexpr int NoWindowArgument = 99;

// The window of a function whose last argument (at windowIndex) names a window: that one when
// every argument is given, else the current window.
IScriptWindow* TargetWindow(const TProgramInfo& info, const TScriptContext& context, int windowIndex)
{
    // Find gives null for an unknown name, so callers test the pointer. SetMemoText, for example,
    // passes index 2: with two arguments it writes to the current window, with three to the named
    // one.
    return HasArg(info, windowIndex) ? context.Windows.Find(ArgText(info, "window")) : context.Windows.Current();
}

// Takes only the calendar day from a date-time number.
QDate DateOfDays(double days)
{
    int year = 0, month = 0, day = 0;
    DecodeDate(days, year, month, day);
    return QDate(year, month, day);
}

// Decodes the whole number but keeps only the time of day, so 0.75 and 45000.75 both give 18:00.
QTime TimeOfDays(double days)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDateTime(days, year, month, day, hour, minute, second, msec);
    return QTime(hour, minute, second, msec);
}

// A new control of the kind named by the argument name at the arguments x, y, width and height.
TDesignControl ControlAt(const TProgramInfo& info, TDesignKind kind)
{
    TDesignControl control;
    control.Kind = kind;
    control.Name = ArgText(info, "name");
    // The two arrays run in parallel: the name at each position belongs to the field at the same
    // position, so their order must be changed together.
    const char* names[] = {"x", "y", "width", "height"};
    int* fields[] = {&control.Left, &control.Top, &control.Width, &control.Height};
    for (int i = 0; i < 4; ++i) {
        *fields[i] = ArgInt(info, names[i]);
    }
    return control;
}

// Every Add function for a control ends here, with the control fully filled in, since the window
// receives it in this one call.
void AddControl(TProgramInfo& info, const TDesignControl& control)
{
    OnWindows(info, [&](TScriptContext& context) {
        if (IScriptWindow* window = context.Windows.Current()) {
            window->AddControl(control);
        }
    });
}

// Writes the value of the named control of the kind as the result (window argument at index).
void ReadControl(TProgramInfo& info, TDesignKind kind, int windowIndex)
{
    // The result stays unset when the window is missing or when ControlValue finds nothing for
    // this name and kind.
    OnWindows(info, [&](TScriptContext& context) {
        if (IScriptWindow* window = TargetWindow(info, context, windowIndex)) {
            if (const std::optional<TVariant> value = window->ControlValue(ArgText(info, "name"), kind)) {
                info.SetResult(*value);
            }
        }
    });
}

// The counterpart of ReadControl. The caller has already read the new value, and a missing window
// makes the call do nothing.
void WriteControl(TProgramInfo& info, TDesignKind kind, const TVariant& value, int windowIndex)
{
    OnWindows(info, [&](TScriptContext& context) {
        if (IScriptWindow* window = TargetWindow(info, context, windowIndex)) {
            window->SetControlValue(ArgText(info, "name"), kind, value);
        }
    });
}

// ---- Windows and events

void CreateWindow(TProgramInfo& info)
{
    // Upper case to agree with SelectWindow, which raises its name the same way before making it
    // current.
    const QString name = ArgText(info, "name").toUpper();
    const QString caption = ArgText(info, "caption");
    const int width = ArgInt(info, "width");
    const int height = ArgInt(info, "height");
    OnWindows(info, [&](TScriptContext& context) {
        // An existing window is left as it is and does not become the current one either; a script
        // that wants to continue there has to call SelectWindow.
        if (context.Windows.Find(name) != nullptr) {
            return;
        }
        if (!IsValidWindowName(name)) {
            throw EScriptWindowError(QStringLiteral("\"%1\" is not a valid component name").arg(name));
        }
        IScriptWindowService* service = ScriptWindowService::Get();
        // A program without windows writes a log line and lets the script run on, so its later
        // window calls find nothing to act on.
        if (service == nullptr) {
            LogProgramLine(QStringLiteral("Script window %1 not opened: the program has no windows").arg(name));
            return;
        }
        // The window receives a shared pointer to the context and also the run that creates it.
        IScriptWindow* window =
            service->CreateScriptWindow(context.shared_from_this(), info.Run(), name, caption, width, height);
        context.Windows.Add(window);
        // From here on the script's control functions act on the new window.
        context.Windows.CurrentName = name;
        // Opening a window switches off the preview mode that a script can turn on through
        // "_EXECUTEONEPAGE".
        context.Pages.PreviewMode = false;
    });
}

void CloseWindow(TProgramInfo& info)
{
    OnWindows(info, [&](TScriptContext& context) {
        // Looked up before the current name is cleared, because Current depends on that name.
        IScriptWindow* window =
            HasArg(info, 0) ? context.Windows.Find(ArgText(info, "name")) : context.Windows.Current();
        // Cleared even when the call names another window or finds none. The script must select or
        // create a window before it adds further controls.
        context.Windows.CurrentName.clear();
        if (window != nullptr) {
            window->RequestClose();
        }
    });
}

// Only records the name; whether such a window is open is not checked here.
void SelectWindow(TProgramInfo& info)
{
    OnWindows(info, [&](TScriptContext& context) { context.Windows.CurrentName = ArgText(info, "name").toUpper(); });
}

void SetEventHandler(TProgramInfo& info)
{
    // Testing the last position covers all three arguments; with fewer the call does nothing.
    if (!HasArg(info, 2)) {
        return;
    }
    const QString control = ArgText(info, "control");
    OnWindows(info, [&](TScriptContext& context) {
        IScriptWindow* window = context.Windows.Current();
        // A false answer from the window means it has no such control. Without a current window
        // nothing is reported.
        if (window != nullptr && !window->SetEventHandler(control, ArgText(info, "event"), ArgText(info, "handler"))) {
            // The window reports it as an error of its own, without a script position.
            info.Run().Msgs().AddError(QStringLiteral("Unknown component: ") + control);
        }
    });
}

void SetFocus(TProgramInfo& info)
{
    OnWindows(info, [&](TScriptContext& context) {
        if (IScriptWindow* window = TargetWindow(info, context, 1)) {
            window->FocusControl(ArgText(info, "name"));
        }
    });
}

void SetProperty(TProgramInfo& info)
{
    OnWindows(info, [&](TScriptContext& context) {
        const QString control = ArgText(info, "control");
        const QString property = ArgText(info, "property");
        const TVariant value = info.ReadVar(QStringLiteral("value"));
        // While the script has a preview, its properties are the ones set.
        if (IScriptPreview* preview = context.Windows.Preview) {
            preview->SetPreviewProperty(control, property, value);
        } else if (IScriptWindow* window = context.Windows.Current()) {
            window->SetControlProperty(control, property, value);
        }
    });
}

// No result is set when there is no current window or it returns no value for the property.
void GetProperty(TProgramInfo& info)
{
    OnWindows(info, [&](TScriptContext& context) {
        if (IScriptWindow* window = context.Windows.Current()) {
            if (const auto value = window->GetControlProperty(ArgText(info, "control"), ArgText(info, "property"))) {
                info.SetResult(*value);
            }
        }
    });
}

void AddTimer(TProgramInfo& info)
{
    const QString timer = ArgText(info, "timername");
    const QString handler = ArgText(info, "handlername");
    const int interval = ArgInt(info, "interval");
    OnWindows(info, [&](TScriptContext& context) {
        IScriptWindow* window = context.Windows.Current();
        // The timer is entered in the context's table only after the window has accepted it. Keys
        // are upper case, so "Tick" and "TICK" share one entry, and the later handler replaces the
        // earlier.
        if (window != nullptr && window->AddTimer(timer, handler, interval)) {
            context.Windows.Timers[timer.toUpper()] = handler;
        }
    });
}

// Goes to the context's window collection and not to the current window, unlike AddTimer.
void SetTimerInterval(TProgramInfo& info)
{
    OnWindows(info, [&](TScriptContext& context) {
        context.Windows.SetTimerInterval(ArgText(info, "timername"), ArgInt(info, "interval"));
    });
}

// ---- Controls

void AddMenu(TProgramInfo& info)
{
    // The order is name, caption, handler, parent. All four are texts, so two swapped ones would
    // still compile and only show up in the menu.
    const TDesignMenuItem item{ArgText(info, "menuName"), ArgText(info, "caption"), ArgText(info, "handlerName"),
                               ArgText(info, "parentName")};
    OnWindows(info, [&](TScriptContext& context) {
        if (IScriptWindow* window = context.Windows.Current()) {
            window->AddMenuItem(item);
        }
    });
}

void AddButton(TProgramInfo& info)
{
    TDesignControl button = ControlAt(info, TDesignKind::Button);
    button.Caption = ArgText(info, "caption");
    // The click handler is bound before the button is added, so a script needs no SetEventHandler
    // call for it.
    button.Events.Bind(QStringLiteral("OnClick"), ArgText(info, "handlerName"));
    AddControl(info, button);
}

void AddScrollBar(TProgramInfo& info)
{
    TDesignControl bar = ControlAt(info, TDesignKind::ScrollBar);
    // The name and the box take positions 0 to 4, so the optional arguments start at 5. A bar
    // given only those five is horizontal, runs from 0 to 100 and stands at 0.
    bar.Position = HasArg(info, 5) ? ArgInt(info, "pos") : 0;
    bar.Minimum = HasArg(info, 6) ? ArgInt(info, "min") : 0;
    bar.Maximum = HasArg(info, 7) ? ArgInt(info, "max") : 100;
    // Any text other than "vertical", in whatever case, leaves the bar horizontal.
    bar.Vertical = HasArg(info, 8) && ArgText(info, "orientation").toUpper() == QLatin1String("VERTICAL");
    AddControl(info, bar);
}

void AddCheckBox(TProgramInfo& info)
{
    TDesignControl box = ControlAt(info, TDesignKind::CheckBox);
    box.Caption = ArgText(info, "text");
    // The parameter accepts any variant, so its text may not be a truth value. TruthValue then
    // throws, and the box is added unchecked instead of the script failing.
    try {
        box.Checked = HasArg(info, 6) && TruthValue(ArgText(info, "checked"));
    } catch (const EDesignError&) {
        box.Checked = false;
    }
    AddControl(info, box);
}

void AddImage(TProgramInfo& info)
{
    TDesignControl image = ControlAt(info, TDesignKind::Image);
    image.PictureFile = ArgText(info, "file");
    AddControl(info, image);
}

void AddLabel(TProgramInfo& info)
{
    TDesignControl label = ControlAt(info, TDesignKind::Label);
    label.Caption = ArgText(info, "caption");
    AddControl(info, label);
}

void AddMemo(TProgramInfo& info)
{
    TDesignControl memo = ControlAt(info, TDesignKind::Memo);
    const QString text = ArgText(info, "text");
    // Splitting an empty text would give one empty line, so the memo's lines are left alone. Only
    // CR LF separates lines: "a\r\nb" gives two, while a lone line feed stays inside its line.
    if (!text.isEmpty()) {
        memo.Lines = text.split(QStringLiteral("\r\n"));
    }
    AddControl(info, memo);
}

void AddEditField(TProgramInfo& info)
{
    TDesignControl edit = ControlAt(info, TDesignKind::Edit);
    edit.Text = ArgText(info, "text");
    AddControl(info, edit);
}

// The box is added without items; AddItemToComboBox supplies them one at a time afterwards.
void AddComboBox(TProgramInfo& info)
{
    AddControl(info, ControlAt(info, TDesignKind::ComboBox));
}

void AddDatePicker(TProgramInfo& info)
{
    TDesignControl picker = ControlAt(info, TDesignKind::DatePicker);
    // Without the sixth argument the picker shows today.
    picker.Date = DateOfDays(HasArg(info, 5) ? ArgFloat(info, "date") : TodayDate());
    AddControl(info, picker);
}

void AddTimePicker(TProgramInfo& info)
{
    TDesignControl picker = ControlAt(info, TDesignKind::TimePicker);
    // The default is an explicit midnight, because a default-constructed QTime is invalid rather
    // than 0:00.
    picker.Time = HasArg(info, 5) ? TimeOfDays(ArgFloat(info, "time")) : QTime(0, 0, 0);
    AddControl(info, picker);
}

// Fills a box of the current window only, so items are added while its window is selected.
void AddItemToComboBox(TProgramInfo& info)
{
    OnWindows(info, [&](TScriptContext& context) {
        if (IScriptWindow* window = context.Windows.Current()) {
            window->AddComboBoxItem(ArgText(info, "name"), ArgText(info, "item"));
        }
    });
}

void GetScrollBarPosition(TProgramInfo& info)
{
    ReadControl(info, TDesignKind::ScrollBar, 1);
}

void IsChecked(TProgramInfo& info)
{
    ReadControl(info, TDesignKind::CheckBox, 1);
}

void GetMemoText(TProgramInfo& info)
{
    ReadControl(info, TDesignKind::Memo, 1);
}

void SetMemoText(TProgramInfo& info)
{
    // The text takes position 1, which moves the optional window name to 2; the reading functions
    // have it at 1.
    WriteControl(info, TDesignKind::Memo, ArgText(info, "text"), 2);
}

void GetEditText(TProgramInfo& info)
{
    ReadControl(info, TDesignKind::Edit, 1);
}

void SetEditText(TProgramInfo& info)
{
    WriteControl(info, TDesignKind::Edit, ArgText(info, "text"), 2);
}

void GetComboBoxItem(TProgramInfo& info)
{
    // The script function has no window parameter, so this reads from the current window.
    ReadControl(info, TDesignKind::ComboBox, NoWindowArgument);
}

void GetDate(TProgramInfo& info)
{
    ReadControl(info, TDesignKind::DatePicker, 1);
}

void SetDate(TProgramInfo& info)
{
    // FromDate marks the number as a date, so the control receives a date value and not a plain
    // float.
    WriteControl(info, TDesignKind::DatePicker, TVariant::FromDate(ArgFloat(info, "date")), 2);
}

void GetTime(TProgramInfo& info)
{
    ReadControl(info, TDesignKind::TimePicker, 1);
}

void SetTime(TProgramInfo& info)
{
    WriteControl(info, TDesignKind::TimePicker, TVariant::FromDate(ArgFloat(info, "time")), 2);
}

// ---- Files, sounds and the run

void IncludeTextFile(TProgramInfo& info)
{
    // Appends a text file to the run's output. A missing argument is ignored, while a file that
    // cannot be opened is a runtime error.
    if (!HasArg(info, 0)) {
        return;
    }
    const QString name = ArgText(info, "fileName");
    // The name is used as given, so QFile resolves a relative one against the process's working
    // directory.
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        AddRuntimeError(info, QStringLiteral("File not found: ") + name);
        return;
    }
    QTextStream in(&file);
    QString text;
    // Every line gets CR LF whatever the file used, the last one included: "a\nb" becomes
    // "a\r\nb\r\n".
    while (!in.atEnd()) {
        text += in.readLine() + QStringLiteral("\r\n");
    }
    info.Run().AppendOutput(text);
}

// Asks xdg-mime for the default program of a MIME type, which it prints, or prints nothing if
// there is none. The calling thread is blocked meanwhile.
bool DefaultApplicationKnown(const QString& mimeType)
{
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    // xdg-mime is a shell script: on a busy machine it takes seconds.
    if (!query.waitForStarted(10000))
        return true; // no way to ask: the opener itself will tell
    // On a timeout the process is killed and given a second to end, so the QProcess is not
    // destroyed while it still runs. An unanswered question counts as yes, leaving the decision to
    // the opener.
    if (!query.waitForFinished(10000)) {
        query.kill();
        query.waitForFinished(1000);
        return true;
    }
    return !query.readAllStandardOutput().trimmed().isEmpty();
}

bool DesktopHasHandler(const QString& fileName)
{
    // By content and by name: an empty document has no type by content.
    const QMimeDatabase types;
    // Parent types are included, since a program for a general type can take the special one: a
    // script's source inherits text/plain, so a text editor counts.
    QStringList names;
    for (const QMimeType& type :
         {types.mimeTypeForFile(fileName), types.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension)})
        names << type.name() << type.allAncestors();
    // Each name costs one start of xdg-mime, so repeated names are removed and the loop ends at
    // the first that has a program.
    names.removeDuplicates();
    for (const QString& name : names) {
        if (DefaultApplicationKnown(name))
            return true;
    }
    return false;
}

// Opens the file with the program the desktop associates with it; false when none took it.
bool OpenWithDesktop(TProgramInfo& info, const QString& fileName)
{
    // Stays false when OnWindows does not run the action, which callers see as a file that no
    // program took.
    bool opened = false;
    OnWindows(info, [&](TScriptContext&) { opened = QDesktopServices::openUrl(QUrl::fromLocalFile(fileName)); });
    return opened;
}

// Ignores whether the file was opened, so unlike Execute it reports no error.
void ShowFile(TProgramInfo& info)
{
    if (HasArg(info, 0)) {
        OpenWithDesktop(info, ArgText(info, "fileName"));
    }
}

// Opens a file through the desktop after a chain of checks. A missing file is reported first; an
// executable one skips the question about a handler; any other is opened only if the lookup finds
// one. A failure to open is reported as a missing association, except in an unattended run, which
// stays silent.
void Execute(TProgramInfo& info)
{
    const QString fileName = ArgText(info, "filename");
    const QFileInfo file(fileName);
    if (!file.exists()) {
        // The existence of the folder tells a wrong file name from a wrong path.
        AddRuntimeError(info, file.absoluteDir().exists() ? QStringLiteral("The specified file was not found.")
                                                          : QStringLiteral("The specified path was not found."));
    } else if ((!file.isExecutable() && !DesktopHandlerLookup()(fileName)) || !OpenWithDesktop(info, fileName)) {
        // The desktop's opener starts even for a file no program takes, so that is asked first.
        if (!RunIsUnattended(info))
            AddRuntimeError(info,
                            QStringLiteral("There is no application associated with the given filename extension."));
    }
}

void GetMonthName(TProgramInfo& info)
{
    const int month = ArgInt(info, "month");
    // A month outside 1 to 12 gives an empty text, so 0 and 13 are no errors.
    if (month < 1 || month > 12) {
        info.SetResult(QString());
        return;
    }
    // The word may stand anywhere in the format, in any case; every other format gives the short
    // name. The language is that of the system, not of the script's own formats.
    const bool longName = ArgText(info, "format").toUpper().contains(QLatin1String("LONG"));
    info.SetResult(QLocale::system().monthName(month, longName ? QLocale::LongFormat : QLocale::ShortFormat));
}

// Silent when the program has no window service.
void Beep(TProgramInfo& info)
{
    OnWindows(info, [](TScriptContext&) {
        if (IScriptWindowService* service = ScriptWindowService::Get()) {
            service->Beep();
        }
    });
}

void Stop(TProgramInfo& info)
{
    info.Run().Stop();
}

// Shared by the control functions. It has to stand ahead of NameAndBox and the table, which copy
// it during initialisation in file order.
const QStringList Box = {"x", "Integer", "y", "Integer", "width", "Integer", "height", "Integer"};
// Puts the name at position 0 and the box at 1 to 4, so whatever a table entry appends starts at
// 5. The HasArg positions in the handlers rely on this.
const QStringList NameAndBox = QStringList{"name", "String"} + Box;

// AddCheckBox places a text ahead of the box, so its optional argument has position 6. Inserting a
// parameter anywhere shifts the later positions its handler tests.
const TScriptFunctionEntry Functions[] = {
    {"CreateWindow", {"name", "String", "caption", "String", "width", "Integer", "height", "Integer"}, "",
     CreateWindow},
    {"CloseWindow", {"name", "String"}, "", CloseWindow},
    {"SelectWindow", {"name", "String"}, "", SelectWindow},
    {"SetEventHandler", {"control", "String", "event", "String", "handler", "String"}, "", SetEventHandler},
    {"SetFocus", {"name", "String", "window", "String"}, "", SetFocus},
    {"SetProperty", {"control", "String", "property", "String", "value", "Variant"}, "", SetProperty},
    {"GetProperty", {"control", "String", "property", "String"}, "Variant", GetProperty},
    {"AddTimer", {"timername", "String", "handlername", "String", "interval", "Integer"}, "", AddTimer},
    {"SetTimerInterval", {"timername", "String", "interval", "Integer"}, "", SetTimerInterval},
    {"AddMenu", {"menuName", "String", "caption", "String", "handlerName", "String", "parentName", "String"}, "",
     AddMenu},
    {"AddButton", QStringList{"name", "String", "caption", "String", "handlerName", "String"} + Box, "", AddButton},
    {"AddScrollBar",
     NameAndBox + QStringList{"pos", "Integer", "min", "Integer", "max", "Integer", "orientation", "String"}, "",
     AddScrollBar},
    {"GetScrollBarPosition", {"name", "String", "window", "String"}, "Integer", GetScrollBarPosition},
    {"AddCheckBox", QStringList{"name", "String", "text", "String"} + Box + QStringList{"checked", "Variant"}, "",
     AddCheckBox},
    {"IsChecked", {"name", "String", "window", "String"}, "Boolean", IsChecked},
    {"AddImage", NameAndBox + QStringList{"file", "String"}, "", AddImage},
    {"AddLabel", QStringList{"name", "String", "caption", "String"} + Box, "", AddLabel},
    {"AddMemo", NameAndBox + QStringList{"text", "String"}, "", AddMemo},
    {"SetMemoText", {"name", "String", "text", "String", "window", "String"}, "", SetMemoText},
    {"GetMemoText", {"name", "String", "window", "String"}, "String", GetMemoText},
    {"AddEditField", NameAndBox + QStringList{"text", "String"}, "", AddEditField},
    {"GetEditText", {"name", "String", "window", "String"}, "String", GetEditText},
    {"SetEditText", {"name", "String", "text", "String", "window", "String"}, "", SetEditText},
    {"AddComboBox", NameAndBox, "", AddComboBox},
    {"AddItemToComboBox", {"name", "String", "item", "String"}, "", AddItemToComboBox},
    {"GetComboBoxItem", {"name", "String"}, "String", GetComboBoxItem},
    {"AddDatePicker", NameAndBox + QStringList{"date", "DateTime"}, "", AddDatePicker},
    {"GetDate", {"name", "String", "window", "String"}, "DateTime", GetDate},
    {"SetDate", {"name", "String", "date", "DateTime", "window", "String"}, "", SetDate},
    {"AddTimePicker", NameAndBox + QStringList{"time", "DateTime"}, "", AddTimePicker},
    {"GetTime", {"name", "String", "window", "String"}, "DateTime", GetTime},
    {"SetTime", {"name", "String", "time", "DateTime", "window", "String"}, "", SetTime},
    {"IncludeTextFile", {"fileName", "String"}, "", IncludeTextFile},
    {"ShowFile", {"fileName", "String"}, "", ShowFile},
    {"GetMonthName", {"month", "Integer", "format", "String"}, "String", GetMonthName},
    {"Beep", {}, "", Beep},
    {"Stop", {}, "", Stop},
    {"Execute", {"filename", "String"}, "", Execute},
};

} // namespace

// Returns a reference to the one stored lookup, so assigning to it changes what Execute asks from
// then on. It starts with DesktopHasHandler at the first call.
TDesktopHandlerLookup& DesktopHandlerLookup()
{
    static TDesktopHandlerLookup lookup = DesktopHasHandler;
    return lookup;
}

void RegisterWindowFunctions()
{
    RegisterFunctionTable(Functions);
}
