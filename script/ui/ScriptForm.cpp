/*
 * Builds a window from a script's design records and carries data both ways: control events become
 * calls of script procedures, and a script's reads and writes become accesses to Qt properties.
 * Components are found by name without regard to case. Each call into the script goes through
 * CallHandler, which first checks that the program still lives and is not running in a worker
 * thread. Finish ends the window's part in the run once, on close or on destruction: it stops the
 * timers, leaves the context and drops the handlers.
 */
#include "script/ui/ScriptForm.h"

#include "core/base/DisplayDates.h"
#include "core/base/MessageService.h"
#include "core/base/DateHelpers.h"
#include "script/engine/runtime/ProgramRun.h"
#include "script/env/ScriptContext.h"
#include "script/env/ScriptEditorLogic.h"
#include "shell/admin/MainWindowState.h"
#include "shell/ui/StationTreePanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimeEdit>
#include <QTimer>

namespace {

// Dynamic properties: the first tells an image from a plain label, both being QLabel, and the
// second lets the event filter recognise a memo's viewport.
const char ImageMarker[] = "scriptImage";
const char MemoMarker[] = "scriptMemo";

QString MouseButtonText(Qt::MouseButton button)
{
    switch (button) {
    case Qt::RightButton:
        return QStringLiteral("RIGHT");
    case Qt::MiddleButton:
        return QStringLiteral("MIDDLE");
    // Any other button, such as a side button, is also reported as LEFT.
    default:
        return QStringLiteral("LEFT");
    }
}

QString MouseShift(Qt::KeyboardModifiers modifiers)
{
    return MouseShiftText(modifiers & Qt::ShiftModifier, modifiers & Qt::ControlModifier, modifiers & Qt::AltModifier);
}

// The Qt property a script's property name stands for on the object; the name itself when the
// table has none.
QByteArray QtPropertyName(const QObject* object, const QString& upperName)
{
    if (upperName == QLatin1String("CAPTION")) {
        // A window shows its caption in the title bar, buttons and menu actions keep it in text.
        // An action is no widget, so isWidgetType has to be asked before the cast.
        return object->isWidgetType() && static_cast<const QWidget*>(object)->isWindow() ? "windowTitle" : "text";
    }
    if (upperName == QLatin1String("TEXT")) {
        // A memo has no property called text; its whole content is plainText.
        return qobject_cast<const QPlainTextEdit*>(object) != nullptr ? "plainText" : "text";
    }
    static const std::pair<const char*, const char*> names[] = {
        {"VISIBLE", "visible"}, {"ENABLED", "enabled"},   {"CHECKED", "checked"}, {"POSITION", "value"},
        {"MIN", "minimum"},     {"MAX", "maximum"},       {"HINT", "toolTip"},    {"READONLY", "readOnly"},
        {"INTERVAL", "interval"}, {"ITEMINDEX", "currentIndex"},
    };
    for (const auto& [script, qt] : names) {
        if (upperName == QLatin1String(script)) {
            return qt;
        }
    }
    // Qt's own names in any case.
    const QMetaObject* meta = object->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        if (QString::fromLatin1(meta->property(i).name()).toUpper() == upperName) {
            return meta->property(i).name();
        }
    }
    // An empty name tells the callers that the object has no such property, and they go on to what
    // they handle themselves, such as a memo's font or selected text.
    return {};
}

// Left, top, width and height of a widget by the script's names; -1 for others.
int GeometryIndex(const QString& upperName)
{
    // The order must match the rectangle arrays in SetControlProperty and GetControlProperty,
    // which use the index directly: WIDTH gives 2, and entry 2 there is the width.
    static const char* const names[] = {"LEFT", "TOP", "WIDTH", "HEIGHT"};
    for (int i = 0; i < 4; ++i) {
        if (upperName == QLatin1String(names[i])) {
            return i;
        }
    }
    return -1;
}

// Enumerations are given to the script as the name of their key and booleans as the words True and
// False. A type without a case here gives nullopt, so to the script it looks like a property that
// does not exist.
std::optional<TVariant> ScriptValue(const QVariant& value, const QMetaProperty& property)
{
    if (property.isEnumType()) {
        return QString::fromLatin1(property.enumerator().valueToKey(value.toInt()));
    }
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return QString::fromLatin1(value.toBool() ? "True" : "False");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return TVariant(value.toInt());
    case QMetaType::Double:
    case QMetaType::Float:
        return TVariant(value.toDouble());
    case QMetaType::QString:
        return TVariant(value.toString());
    default:
        return std::nullopt;
    }
}

// A colour written to a control: a colour name, or a number 0x00BBGGRR.
QColor ColorValue(const TVariant& value)
{
    return value.Kind() == TVarKind::String ? ScriptColorFromName(value.ToString())
                                            : ScriptColorFromNumber(static_cast<long long>(value.ToFloat()));
}

// Joins day count and time of day in one number, the form in which scripts hold dates; QtDateTime
// goes the other way.
TDateTime DaysOf(const QDate& date, const QTime& time)
{
    return EncodeDate(date.year(), date.month(), date.day()) +
           EncodeTime(time.hour(), time.minute(), time.second(), time.msec());
}

QDateTime QtDateTime(double days)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDateTime(days, year, month, day, hour, minute, second, msec);
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec));
}

// Whether the component is a control of the kind the window functions ask for.
bool IsKind(const QObject* component, TDesignKind kind)
{
    switch (kind) {
    case TDesignKind::Edit:
        return qobject_cast<const QLineEdit*>(component) != nullptr;
    case TDesignKind::Memo:
        return qobject_cast<const QPlainTextEdit*>(component) != nullptr;
    case TDesignKind::CheckBox:
        return qobject_cast<const QCheckBox*>(component) != nullptr;
    case TDesignKind::ScrollBar:
        return qobject_cast<const QScrollBar*>(component) != nullptr;
    case TDesignKind::ComboBox:
        return qobject_cast<const QComboBox*>(component) != nullptr;
    case TDesignKind::DatePicker:
        return qobject_cast<const QDateEdit*>(component) != nullptr;
    case TDesignKind::TimePicker:
        return qobject_cast<const QTimeEdit*>(component) != nullptr;
    default:
        return false;
    }
}

} // namespace

// The window keeps neither the context nor the program alive: it locks the context and asks for
// the program again each time it needs them.
TScriptForm::TScriptForm(const std::shared_ptr<TScriptContext>& context, TProgramRun& program, const QString& name,
                         const QString& caption, int width, int height)
    : Context(context), Program(&program), ProgramSerial(program.Serial), Surface(new QWidget(this))
{
    // Qt deletes the window after an accepted close, so a plain pointer to it must not be used
    // after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(name);
    setWindowTitle(caption);
    Surface->setObjectName(QStringLiteral("ScriptFormSurface"));
    // The controls are children of Surface, so a design position of 0, 0 lies below the menu bar
    // and not under it.
    setCentralWidget(Surface);
    menuBar()->setObjectName(QStringLiteral("MainMenu"));
    resize(width, height);
    // Without a setting Qt's default stays. Otherwise the attribute is the reverse of the setting:
    // double buffering on means no painting directly on the screen.
    if (const std::optional<bool> doubleBuffered = DoubleBufferedSetting(*context)) {
        setAttribute(Qt::WA_PaintOnScreen, !*doubleBuffered);
    }
}

TScriptForm::~TScriptForm()
{
    // Serves a window that is deleted without a close event; after a close this call returns at
    // once.
    Finish();
}

TProgramRun* TScriptForm::LiveProgram() const
{
    // The serial number goes along because an address alone could belong to a later program made
    // in the same place.
    return ::LiveProgram(Program, ProgramSerial);
}

void TScriptForm::CloseWindow(bool byContext)
{
    // Once set, the flag stays. It lets the window close during a run, skips the script's close
    // handler and leaves the release of the program to the context.
    ClosedByContext = ClosedByContext || byContext;
    close();
}

bool TScriptForm::MayCloseWindow()
{
    TProgramRun* program = LiveProgram();
    // While the program runs, its statements may still address the controls, so only the context
    // can close the window then. A window whose program is gone or idle can always be closed.
    return ClosedByContext || program == nullptr || !program->IsRunning();
}

void TScriptForm::closeEvent(QCloseEvent* event)
{
    if (!MayCloseWindow()) {
        event->ignore();
        return;
    }
    if (!ClosedByContext) {
        // The close handler has to run before Finish, which drops the program and the handlers.
        CallHandler(CloseHandlerName, {}, TEventKind::Window);
    }
    Finish();
    event->accept();
}

void TScriptForm::Finish()
{
    if (Finished) {
        return;
    }
    Finished = true;
    // Timers stop first, so that no tick comes from a window that has left the context. Components
    // deleted meanwhile are null in their QPointer and are passed over by the cast.
    for (const QPointer<QObject>& component : Components) {
        if (auto* timer = qobject_cast<QTimer*>(component.data())) {
            timer->stop();
        }
    }
    if (const std::shared_ptr<TScriptContext> context = Context.lock()) {
        // The window leaves the list before the context is asked to release the program, so that
        // it is no longer among the windows found there.
        context->Windows.Remove(this);
        if (!ClosedByContext) {
            context->Windows.ReleaseProgramIfIdle();
        }
    }
    // The release above may have freed the program, so the pointer goes together with the handler
    // names that belonged to it.
    Program = nullptr;
    EventHandlers.clear();
    MenuHandlers.clear();
}

// Does nothing without a procedure name, a live program and a context, so callers may pass a name
// that was never set. IfDefined is the quiet kind: a missing procedure is passed over and errors
// are not shown. With the other kinds a missing procedure still goes to CallFunction, and the
// error lines that result are shown to the user.
void TScriptForm::CallHandler(const QString& procedure, const std::vector<TVariant>& args, TEventKind kind)
{
    TProgramRun* program = LiveProgram();
    // The locked pointer keeps the context alive until the call is over, whatever the handler
    // closes or releases.
    const std::shared_ptr<TScriptContext> context = Context.lock();
    if (procedure.isEmpty() || program == nullptr || context == nullptr) {
        return;
    }
    // A run in another thread owns the program until it ends.
    if (program->IsRunning() && context->Windows.ScriptRunsInWorker()) {
        return;
    }
    if (kind == TEventKind::IfDefined && !program->FuncExists(procedure)) {
        return;
    }
    // Every graphic block of a handler draws; mouse moves and ticks leave the pages alone.
    if (kind != TEventKind::IfDefined) {
        context->Pages.PreviewMode = false;
    }
    // The list can hold messages of earlier calls. With 4 of them before the call, the search for
    // errors starts at index 4, the first new one.
    const int before = program->Msgs().Count();
    program->CallFunction(procedure, args);
    // The window goes on after a failed handler, but its user learns why nothing happened (a
    // handler declared without the parameters the event passes, say). Mouse moves and ticks, which
    // repeat without end, stay quiet.
    if (kind != TEventKind::IfDefined) {
        if (const QStringList errors = program->Msgs().ErrorLinesFrom(before); !errors.isEmpty())
            ShowMessage(errors.join(QLatin1Char('\n')));
    }
}

// Bindings are kept by the address of the component, so they still apply whatever name it has. A
// control without bindings returns here at once.
void TScriptForm::ControlEvent(QObject* control, const char* event, const std::vector<TVariant>& args, TEventKind kind)
{
    const auto bindings = EventHandlers.find(control);
    if (bindings == EventHandlers.end()) {
        return;
    }
    CallHandler(bindings->second.Of(QString::fromLatin1(event)), args, kind);
    // A close marked by the handler is carried out after its call has returned, not in the middle
    // of its statements.
    if (CloseMarked) {
        close();
    }
}

// Gives the first match in the order of adding and skips components already deleted. AddControl,
// AddMenuItem and AddTimer use it to refuse a name that is taken.
QObject* TScriptForm::FindControl(const QString& name) const
{
    for (const QPointer<QObject>& component : Components) {
        if (component && component->objectName().compare(name, Qt::CaseInsensitive) == 0) {
            return component.data();
        }
    }
    return nullptr;
}

// Reaches the window itself as well as its components: an empty name or the window's own name,
// compared in capitals, means the window. That is how the property methods can change the caption
// or size of the window.
QObject* TScriptForm::Component(const QString& name) const
{
    const QString upper = name.toUpper();
    if (upper.isEmpty() || upper == objectName()) {
        return const_cast<TScriptForm*>(this);
    }
    QObject* found = nullptr;
    for (const QPointer<QObject>& component : Components) {
        if (component && component->objectName().toUpper() == upper) {
            found = component.data();
        }
    }
    return found;
}

QWidget* TScriptForm::Place(QWidget* widget, const TDesignControl& control)
{
    widget->setObjectName(control.Name);
    widget->setGeometry(control.Left, control.Top, control.Width, control.Height);
    // The filter lets the window see key presses, and mouse events of images, before the control
    // gets them.
    widget->installEventFilter(this);
    // A child added to a window that is already on the screen stays hidden until it is shown
    // explicitly.
    widget->show();
    return widget;
}

// Surface owns the new widget. The signals are connected whether or not a handler is bound, and
// ControlEvent looks for the binding when the signal comes, so a script can bind one later. The
// lambdas read the name at that moment too, because Place sets it only after this method has
// returned.
QWidget* TScriptForm::CreateControl(const TDesignControl& control)
{
    switch (control.Kind) {
    case TDesignKind::Button: {
        auto* button = new QPushButton(control.Caption, Surface);
        connect(button, &QPushButton::clicked, this,
                [this, button] { ControlEvent(button, "OnClick", {button->objectName()}); });
        return button;
    }
    case TDesignKind::CheckBox: {
        auto* box = new QCheckBox(control.Caption, Surface);
        box->setChecked(control.Checked);
        // The clicked signal is not sent by setChecked, so a script that writes CHECKED does not
        // start its own handler.
        connect(box, &QCheckBox::clicked, this, [this, box] { ControlEvent(box, "OnClick", {box->objectName()}); });
        return box;
    }
    case TDesignKind::Edit:
        return new QLineEdit(control.Text, Surface);
    case TDesignKind::Memo: {
        auto* memo = new QPlainTextEdit(control.Lines.join(QLatin1Char('\n')), Surface);
        // Stations and sensors dragged from the main window arrive at the viewport.
        memo->viewport()->setProperty(MemoMarker, true);
        memo->viewport()->installEventFilter(this);
        return memo;
    }
    case TDesignKind::Label:
        return new QLabel(control.Caption, Surface);
    case TDesignKind::ComboBox: {
        auto* combo = new QComboBox(Surface);
        combo->setEditable(true);
        // The box is editable and this signal follows each change of its text, so OnChange already
        // runs while the user is typing.
        connect(combo, &QComboBox::currentTextChanged, this,
                [this, combo] { ControlEvent(combo, "OnChange", {combo->objectName()}); });
        return combo;
    }
    case TDesignKind::ScrollBar: {
        auto* bar = new QScrollBar(control.Vertical ? Qt::Vertical : Qt::Horizontal, Surface);
        // The position is limited by the range a new bar has, then the range is set.
        bar->setRange(0, 100);
        // With a range of 0 to 200 a position of 150 starts at 100; with 60 to 80 a position of 50
        // starts at 60.
        bar->setValue(control.Position);
        bar->setRange(control.Minimum, control.Maximum);
        // Connected last, so that setting the range and the first position does not call OnChange.
        connect(bar, &QScrollBar::valueChanged, this,
                [this, bar](int position) { ControlEvent(bar, "OnChange", {bar->objectName(), position}); });
        return bar;
    }
    case TDesignKind::DatePicker: {
        auto* picker = new QDateEdit(control.Date, Surface);
        picker->setDisplayFormat(DisplayDateFormat());
        picker->setCalendarPopup(true);
        return picker;
    }
    case TDesignKind::TimePicker:
        return new QTimeEdit(control.Time, Surface);
    case TDesignKind::Image: {
        auto* image = new QLabel(Surface);
        image->setProperty(ImageMarker, true);
        // Without tracking Qt sends mouse moves only while a button is held down, and OnMouseMove
        // would miss the rest.
        image->setMouseTracking(true);
        if (!control.PictureFile.isEmpty()) {
            image->setPixmap(QPixmap(control.PictureFile));
            image->setScaledContents(true);
        }
        return image;
    }
    }
    return nullptr;
}

void TScriptForm::AddControl(const TDesignControl& control)
{
    // A name already in use keeps its first component; the new record is dropped without an error.
    if (FindControl(control.Name) != nullptr) {
        return;
    }
    QWidget* widget = Place(CreateControl(control), control);
    Components.emplace_back(widget);
    // Bindings come after the component is in the list, because SetEventHandler finds it there by
    // name.
    for (const TEventBindings::TEntry& binding : control.Events.Entries()) {
        SetEventHandler(control.Name, binding.Event, binding.Procedure);
    }
}

void TScriptForm::AddMenuItem(const TDesignMenuItem& item)
{
    QAction* parent = nullptr;
    // A parent has to be added before its items. An unknown parent, or one that is no menu item,
    // throws before anything is created, and it does so even when the item itself exists already.
    if (!item.Parent.isEmpty()) {
        QObject* component = FindControl(item.Parent);
        if (component == nullptr) {
            throw EScriptMenuError(QStringLiteral("Menu item ") + item.Parent + QStringLiteral(" not found!"));
        }
        parent = qobject_cast<QAction*>(component);
        if (parent == nullptr) {
            throw EScriptMenuError(item.Parent + QStringLiteral(" is not a menu item!"));
        }
    }
    if (FindControl(item.Name) != nullptr) {
        return;
    }
    auto* action = new QAction(item.Caption, this);
    action->setObjectName(item.Name);
    connect(action, &QAction::triggered, this, [this, action] {
        // An item without a handler has no entry here, and after Finish no item has one.
        const auto handler = MenuHandlers.find(action->objectName().toUpper());
        if (handler != MenuHandlers.end()) {
            CallHandler(handler->second, {action->objectName()}, TEventKind::Control);
        }
        if (CloseMarked) {
            close();
        }
    });
    if (parent == nullptr) {
        menuBar()->addAction(action);
    } else {
        // An item becomes a submenu when its first child arrives; later children find the menu and
        // join it.
        if (parent->menu() == nullptr) {
            auto* menu = new QMenu(this);
            menu->setObjectName(parent->objectName() + QStringLiteral("Menu"));
            parent->setMenu(menu);
        }
        parent->menu()->addAction(action);
    }
    Components.emplace_back(action);
    if (!item.Handler.isEmpty()) {
        MenuHandlers[item.Name.toUpper()] = item.Handler;
    }
}

// An empty name, SELF or the window's own name addresses the window, which knows three events; any
// other event name is accepted there without effect. The answer is false only when no component
// has the given name.
bool TScriptForm::SetEventHandler(const QString& control, const QString& event, const QString& handler)
{
    const QString upperControl = control.toUpper();
    const QString upperEvent = event.toUpper();
    if (upperControl.isEmpty() || upperControl == QLatin1String("SELF") || upperControl == objectName()) {
        if (upperEvent == QLatin1String("ONCLOSE")) {
            CloseHandlerName = handler;
        } else if (upperEvent == QLatin1String("ONRESIZE")) {
            ResizeHandlerName = handler;
        } else if (upperEvent == QLatin1String("ONKEYDOWN")) {
            KeyDownHandlerName = handler;
        }
        return true;
    }
    QObject* component = FindControl(control);
    if (component == nullptr) {
        return false;
    }
    EventHandlers[component].Bind(event, handler);
    return true;
}

// Tries position and size first, then the colour, then the Qt property, and last the font settings
// of a memo. Unknown controls and properties are ignored, while a position, size or Qt property
// given a value that cannot be converted throws.
void TScriptForm::SetControlProperty(const QString& control, const QString& property, const TVariant& value)
{
    QObject* component = Component(control);
    if (component == nullptr) {
        return;
    }
    const QString upper = property.toUpper();
    const QVariant qtValue = QtPropertyValue(value);
    auto* widget = qobject_cast<QWidget*>(component);
    // Qt has width and height only as read-only properties and none called left or top, so the
    // whole rectangle is set with one entry replaced. For a box at 10, 20 with a size of 100 by
    // 30, WIDTH 150 gives 10, 20, 150, 30.
    if (const int index = GeometryIndex(upper); index >= 0 && widget != nullptr && qtValue.isValid()) {
        bool ok = false;
        const int number = qtValue.toInt(&ok);
        if (!ok) {
            throw EScriptWindowError(QStringLiteral("Invalid property value"));
        }
        const QRect box = widget->geometry();
        int next[] = {box.left(), box.top(), box.width(), box.height()};
        next[index] = number;
        widget->setGeometry(next[0], next[1], next[2], next[3]);
        return;
    }
    if (upper == QLatin1String("COLOR") && widget != nullptr) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Window, ColorValue(value));
        // A child widget such as a label does not fill its background by default, and the new
        // colour would not be seen.
        widget->setAutoFillBackground(true);
        widget->setPalette(palette);
        return;
    }
    const QByteArray name = QtPropertyName(component, upper);
    const int index = name.isEmpty() ? -1 : component->metaObject()->indexOfProperty(name.constData());
    if (index >= 0) {
        if (!qtValue.isValid()) {
            return;
        }
        const QMetaProperty meta = component->metaObject()->property(index);
        QVariant converted = qtValue;
        const bool textProperty = meta.metaType().id() == QMetaType::QString;
        // QVariant would turn a number into text without complaint, so a text property first
        // demands a script string: CAPTION takes "5" but throws on the number 5. The conversion
        // must stand before the write, as it changes the value in place to the type of the
        // property.
        if ((textProperty && value.Kind() != TVarKind::String) || !converted.convert(meta.metaType()) ||
            !meta.write(component, converted)) {
            throw EScriptWindowError(QStringLiteral("Invalid property value"));
        }
        return;
    }
    // These names are no Qt properties, so they get this far. The colour of the text belongs to
    // the palette, the other two settings to the font.
    if (auto* memo = qobject_cast<QPlainTextEdit*>(component)) {
        QFont font = memo->font();
        if (upper == QLatin1String("FONTNAME")) {
            font.setFamily(value.ToString());
        } else if (upper == QLatin1String("FONTSIZE")) {
            font.setPointSize(value.ToInt());
        } else if (upper == QLatin1String("FONTCOLOR")) {
            QPalette palette = memo->palette();
            palette.setColor(QPalette::Text, ColorValue(value));
            memo->setPalette(palette);
        }
        memo->setFont(font);
    }
}

// Returns nullopt alike for an unknown control, an unknown property and a value of a type that
// ScriptValue does not cover.
std::optional<TVariant> TScriptForm::GetControlProperty(const QString& control, const QString& property) const
{
    QObject* component = Component(control);
    if (component == nullptr) {
        return std::nullopt;
    }
    const QString upper = property.toUpper();
    if (const int index = GeometryIndex(upper); index >= 0 && component->isWidgetType()) {
        const QRect box = static_cast<QWidget*>(component)->geometry();
        const int parts[] = {box.left(), box.top(), box.width(), box.height()};
        return TVariant(parts[index]);
    }
    const QByteArray name = QtPropertyName(component, upper);
    const int index = name.isEmpty() ? -1 : component->metaObject()->indexOfProperty(name.constData());
    if (index >= 0) {
        const QMetaProperty meta = component->metaObject()->property(index);
        return ScriptValue(meta.read(component), meta);
    }
    if (auto* memo = qobject_cast<QPlainTextEdit*>(component); memo != nullptr && upper == QLatin1String("SELTEXT")) {
        // For a selection over several lines Qt puts the character U+2029 in place of each line
        // break.
        return TVariant(memo->textCursor().selectedText());
    }
    return std::nullopt;
}

// The kind must fit the class of the control: a check box asked for as an Edit gives nullopt, just
// as an unknown name does.
std::optional<TVariant> TScriptForm::ControlValue(const QString& name, TDesignKind kind) const
{
    QObject* component = FindControl(name);
    if (!IsKind(component, kind)) {
        return std::nullopt;
    }
    switch (kind) {
    case TDesignKind::Edit:
        return TVariant(static_cast<QLineEdit*>(component)->text());
    case TDesignKind::Memo:
        // Qt separates lines with one line feed, scripts get carriage return and line feed: two
        // lines of one letter each are 3 characters in the memo and 4 in the script.
        // SetControlValue turns them back.
        return TVariant(
            static_cast<QPlainTextEdit*>(component)->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
    case TDesignKind::CheckBox:
        return TVariant(static_cast<QCheckBox*>(component)->isChecked());
    case TDesignKind::ScrollBar:
        return TVariant(static_cast<QScrollBar*>(component)->value());
    case TDesignKind::ComboBox:
        return TVariant(static_cast<QComboBox*>(component)->currentText());
    case TDesignKind::DatePicker:
        return TVariant::FromDate(DaysOf(static_cast<QDateEdit*>(component)->date(), QTime(0, 0)));
    case TDesignKind::TimePicker:
        // A time alone is joined to day zero of the day count, so that just the fraction is left:
        // 18:00 becomes 0.75.
        return TVariant::FromDate(DaysOf(QDate(1899, 12, 30), static_cast<QTimeEdit*>(component)->time()));
    default:
        return std::nullopt;
    }
}

void TScriptForm::SetControlValue(const QString& name, TDesignKind kind, const TVariant& value)
{
    QObject* component = FindControl(name);
    if (!IsKind(component, kind)) {
        return;
    }
    switch (kind) {
    case TDesignKind::Edit:
        static_cast<QLineEdit*>(component)->setText(value.ToString());
        break;
    case TDesignKind::Memo:
        static_cast<QPlainTextEdit*>(component)->setPlainText(
            value.ToString().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        break;
    case TDesignKind::DatePicker:
        static_cast<QDateEdit*>(component)->setDateTime(QtDateTime(value.ToFloat()));
        break;
    case TDesignKind::TimePicker:
        // The day part of the value is dropped, so 2.75 sets 18:00 just as 0.75 does.
        static_cast<QTimeEdit*>(component)->setTime(QtDateTime(value.ToFloat()).time());
        break;
    // Check boxes, scroll bars and combo boxes can be read through ControlValue but are left
    // unchanged here.
    default:
        break;
    }
}

void TScriptForm::AddComboBoxItem(const QString& name, const QString& item)
{
    if (auto* combo = qobject_cast<QComboBox*>(FindControl(name))) {
        const QSignalBlocker quiet(combo); // adding the first item is no change by the user
        const QString text = combo->currentText();
        combo->addItem(item);
        // Qt selects the first item added to an empty box and shows it in the edit field, so the
        // text that stood there before is put back.
        combo->setEditText(text);
    }
}

QLabel* TScriptForm::FindImage(const QString& name) const
{
    auto* image = qobject_cast<QLabel*>(FindControl(name));
    return image != nullptr && image->property(ImageMarker).toBool() ? image : nullptr;
}

std::optional<QSize> TScriptForm::ImageSize(const QString& name) const
{
    const QLabel* image = FindImage(name);
    // This is the size of the label, not of its picture: a picture drawn at this size fills the
    // label exactly when ShowImage shows it.
    return image != nullptr ? std::optional<QSize>(image->size()) : std::nullopt;
}

void TScriptForm::ShowImage(const QString& name, const QImage& picture)
{
    if (QLabel* image = FindImage(name)) {
        // A picture from the design is stretched to the label. One handed over here is shown pixel
        // for pixel, so that scaling has to be switched off.
        image->setScaledContents(false);
        image->setPixmap(QPixmap::fromImage(picture));
    }
}

void TScriptForm::FocusControl(const QString& name)
{
    // Timers and menu items are components too, but they are no widgets and the cast passes them
    // over.
    if (auto* widget = qobject_cast<QWidget*>(FindControl(name))) {
        widget->setFocus();
    }
}

// Gives false for an invalid name or one in use by any component, and leaves an existing timer as
// it was; SetTimerInterval changes that one.
bool TScriptForm::AddTimer(const QString& name, const QString& handler, int interval)
{
    if (!IsValidWindowName(name) || FindControl(name) != nullptr) {
        return false;
    }
    auto* timer = new QTimer(this);
    timer->setObjectName(name);
    connect(timer, &QTimer::timeout, this, [this, handler] {
        // The procedure is looked for by name at each tick, and ticks without one pass quietly.
        CallHandler(handler, {}, TEventKind::IfDefined);
        if (const std::shared_ptr<TScriptContext> context = Context.lock()) {
            // ControlEvent looks only at the close mark of its own window. After a tick the
            // context is asked instead, as the handler may have marked other windows.
            context->Windows.CloseMarked();
        }
    });
    Components.emplace_back(timer);
    RunEvery(*timer, interval);
    return true;
}

bool TScriptForm::SetTimerInterval(const QString& name, int interval)
{
    auto* timer = qobject_cast<QTimer*>(FindControl(name));
    if (timer != nullptr) {
        RunEvery(*timer, interval);
    }
    return timer != nullptr;
}

// A script's timer with an interval of 0 or less does not tick (scripts set 0 to stop one), where a
// QTimer of interval 0 would call the handler without pause and starve the window.
void TScriptForm::RunEvery(QTimer& timer, int interval)
{
    if (interval > 0) {
        // Starting a timer that runs already begins a new interval, so setting the same value
        // again puts off the next tick.
        timer.start(interval);
    } else {
        timer.stop();
    }
}

void TScriptForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // The name is empty until the script binds the event, so the resize that comes with the first
    // showing calls nothing.
    CallHandler(ResizeHandlerName, {}, TEventKind::Window);
}

bool TScriptForm::TKeySeen::IsSameAs(const QKeyEvent* event) const
{
    // The address alone is not enough, since a later event can be created in the same place; time
    // and key tell the two apart. The stored pointer is only compared and never followed, as its
    // event may be gone.
    return event == Event && event->timestamp() == Timestamp && event->key() == Key;
}

void TScriptForm::KeyDown(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    CallHandler(KeyDownHandlerName,
                {VirtualKeyCode(event->key()),
                 KeyShiftText(modifiers & Qt::ShiftModifier, modifiers & Qt::ControlModifier,
                              modifiers & Qt::AltModifier)},
                TEventKind::Window);
}

bool TScriptForm::ImageMouseEvent(QWidget* image, QEvent* event)
{
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint at = mouse->position().toPoint();
    // The point is relative to the image. Press and release add the button and the modifiers, a
    // move adds only the modifiers, so OnMouseDown passes five arguments and OnMouseMove four.
    const std::vector<TVariant> position = {image->objectName(), at.x(), at.y()};
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        std::vector<TVariant> args = position;
        args.emplace_back(MouseButtonText(mouse->button()));
        args.emplace_back(MouseShift(mouse->modifiers()));
        ControlEvent(image, event->type() == QEvent::MouseButtonPress ? "OnMouseDown" : "OnMouseUp", args,
                     TEventKind::IfDefined);
        // The event ends here whether or not a handler is bound; neither the label nor the window
        // gets it.
        return true;
    }
    case QEvent::MouseMove: {
        std::vector<TVariant> args = position;
        args.emplace_back(MouseShift(mouse->modifiers()));
        ControlEvent(image, "OnMouseMove", args, TEventKind::IfDefined);
        return true;
    }
    default:
        return false;
    }
}

void TScriptForm::keyPressEvent(QKeyEvent* event)
{
    // A key a control passed on reached the handler through the filter already.
    if (!KeyFromControl.IsSameAs(event)) {
        KeyDown(event);
    }
    // The mark serves for one key press only, so it cannot hide a later one from the handler.
    KeyFromControl = {};
    QMainWindow::keyPressEvent(event);
}

// The mime data only marks the drag as one of a tree node; the node itself is taken from
// DragTreeNode. An empty line means that the memo has no use for the drop.
QString TScriptForm::DroppedLine(const QMimeData& data) const
{
    const std::shared_ptr<TScriptContext> context = Context.lock();
    if (context == nullptr || !data.hasFormat(QLatin1String(TreeNodeMimeType))) {
        return {};
    }
    return MemoDropLine(DragTreeNode, context->WorkspaceNumber);
}

bool TScriptForm::MemoDragOver(QDragMoveEvent& event)
{
    if (!event.mimeData()->hasFormat(QLatin1String(TreeNodeMimeType))) {
        return false; // text and files as any memo takes them
    }
    if (DroppedLine(*event.mimeData()).isEmpty()) {
        // Refused, yet still reported as handled, so that the memo does not go on to judge the
        // drag by its own rules.
        event.ignore();
    } else {
        event.acceptProposedAction();
    }
    return true;
}

bool TScriptForm::MemoDragDrop(QPlainTextEdit& memo, QDropEvent& event)
{
    if (!event.mimeData()->hasFormat(QLatin1String(TreeNodeMimeType))) {
        return false;
    }
    const QString line = DroppedLine(*event.mimeData());
    if (!line.isEmpty()) {
        memo.appendPlainText(line);
        event.acceptProposedAction();
    }
    // A node that gives no line is used up as well, without a change to the memo.
    return true;
}

// Returning true keeps the event from the watched object. Key presses go on to the control, while
// mouse events of images and tree nodes dragged over a memo end here.
bool TScriptForm::eventFilter(QObject* watched, QEvent* event)
{
    // Key preview: the window's key handler first, then the control still gets the key.
    if (event->type() == QEvent::KeyPress && !Finished) {
        auto* key = static_cast<QKeyEvent*>(event);
        KeyDown(key);
        // If the control uses the key itself, this mark stays until the next key press, which is
        // why IsSameAs compares more than the address.
        KeyFromControl = {key, key->timestamp(), key->key()};
    } else if (watched->property(MemoMarker).toBool()) {
        // The marker is on the viewport, where drops arrive, and the memo is its parent.
        auto* memo = static_cast<QPlainTextEdit*>(watched->parent());
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
            // QDragEnterEvent is derived from QDragMoveEvent, so the one cast serves both events.
            return MemoDragOver(static_cast<QDragMoveEvent&>(*event));
        case QEvent::Drop:
            return MemoDragDrop(*memo, static_cast<QDropEvent&>(*event));
        default:
            break;
        }
    } else if (auto* image = qobject_cast<QLabel*>(watched); image != nullptr && image->property(ImageMarker).toBool()) {
        const QEvent::Type type = event->type();
        // The type has to be checked before the call, because ImageMouseEvent casts to a mouse
        // event at once; painting and the rest must reach the label.
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease || type == QEvent::MouseMove) {
            return ImageMouseEvent(image, event);
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

namespace {

class TScriptFormService : public IScriptWindowService {
public:
    // The caller gets a pointer but no ownership: the window deletes itself after it is closed.
    IScriptWindow* CreateScriptWindow(const std::shared_ptr<TScriptContext>& context, TProgramRun& program,
                                      const QString& name, const QString& caption, int width, int height) override
    {
        auto* form = new TScriptForm(context, program, name, caption, width, height);
        // Centred on the screen, as a dialog would be.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            // The available area leaves out the task bar. With 1920 by 1040 free, the centre is
            // 959, 519, and a window of 400 by 300 is moved to 760, 370.
            form->move(screen->availableGeometry().center() - form->rect().center());
        }
        form->show();
        return form;
    }
    void Beep() override { QApplication::beep(); }
};

} // namespace

void RaiseScriptWindows()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (dynamic_cast<TScriptForm*>(widget) != nullptr && widget->isVisible()) {
            // Raising changes the stacking order alone; it does not make the window active or show
            // a hidden one.
            widget->raise();
        }
    }
}

void RegisterScriptFormService(bool on)
{
    // The service has no state of its own, so one static object is enough, and it stays valid for
    // as long as it is registered.
    static TScriptFormService service;
    ScriptWindowService::Register(on ? &service : nullptr);
}
