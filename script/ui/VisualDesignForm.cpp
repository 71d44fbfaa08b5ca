#include "script/ui/VisualDesignForm.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "script/env/ScriptEditorLogic.h"
#include "script/ui/InspectorForm.h"
#include "script/ui/MenuEditorForm.h"
#include "shell/ui/NamedControl.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

constexpr int SaveChangesText = 922;
constexpr int PictureNotLoadedText = 9696;
constexpr int ToolWindowGap = 8;

QString Key(const QString& name)
{
    return name.toUpper();
}

// Scroll bars and pickers are not windows on the surface: the surface draws them under the
// windowed controls and hit-tests them itself.
bool DrawnBySurface(TDesignKind kind)
{
    return kind == TDesignKind::ScrollBar || kind == TDesignKind::DatePicker || kind == TDesignKind::TimePicker;
}

// A read-only single-line field showing text (edit fields and combo boxes).
QWidget* ReadOnlyField(const QString& text, QWidget* parent)
{
    auto* field = new QLineEdit(text, parent);
    field->setReadOnly(true);
    return field;
}

} // namespace

TVisualDesignForm::TVisualDesignForm(TVisualDesign designToEdit, TDesignerHost designerHost, QWidget* owner)
    : QWidget(owner, Qt::Window), design(std::move(designToEdit)), host(std::move(designerHost)),
      surface(Named(new QWidget(this), "DesignSurface")), menuBar(Named(new QMenuBar(this), "DesignMenu"))
{
    setObjectName(QStringLiteral("VisualDesignForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(design.Caption);
    setFocusPolicy(Qt::StrongFocus);
    AskSaveChanges = [this](const QString& text) {
        return QMessageBox::question(this, windowTitle(), text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setMenuBar(menuBar);
    layout->addWidget(surface);
    surface->setAutoFillBackground(true);
    surface->installEventFilter(this);
    for (int i = 0; i < 8; ++i) {
        auto* handle = new QWidget(surface);
        handle->setObjectName(QStringLiteral("Handle%1").arg(i + 1));
        handle->setFixedSize(HandleSize, HandleSize);
        handle->setStyleSheet(QStringLiteral("background: black;"));
        static const Qt::CursorShape cursors[] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                                  Qt::SizeHorCursor,   Qt::SizeHorCursor, Qt::SizeBDiagCursor,
                                                  Qt::SizeVerCursor,   Qt::SizeFDiagCursor};
        handle->setCursor(cursors[i]);
        handle->installEventFilter(this);
        handle->hide();
        handles[size_t(i)] = handle;
    }
    BuildSurface();
    resize(design.Width, design.Height);

    // A tool window on top without border icons: a title bar alone.
    auto* tools =
        new QWidget(this, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    tools->setObjectName(QStringLiteral("ToolForm"));
    tools->installEventFilter(this);
    tools->setWindowTitle(QStringLiteral("Components"));
    auto* row = new QHBoxLayout(tools);
    for (int button = 1; button <= 11; ++button) {
        QString prefix;
        const bool control = PaletteEntry(button, prefix);
        auto* item = new QPushButton(control ? prefix : QStringLiteral("Menu"), tools);
        item->setObjectName(QStringLiteral("PaletteButton%1").arg(button));
        connect(item, &QPushButton::clicked, this, [this, button, control] {
            control ? AddFromPalette(button) : OpenMenuEditor();
        });
        row->addWidget(item);
    }
    palette = tools;

    inspector = new TInspectorForm(this);
    inspector->Refill = [this] { RefreshInspector(); };
    inspector->Apply = [this](const TInspectorRows& rows) { ApplyInspector(rows); };
    inspector->OpenHandler = [this](const QString& event, const QString& procedure) { OpenHandler(event, procedure); };
    inspector->Choices = [this](const QString& row) {
        const bool events = inspector->EventsShown();
        return InspectorChoices(design, selected, events, row,
                                events ? BuildProcedureList(host.SourceText()) : QStringList());
    };
    inspector->SelectionHasLines = [this] {
        const TDesignControl* control = SelectedControl();
        return control != nullptr && (control->Kind == TDesignKind::Memo || control->Kind == TDesignKind::ComboBox);
    };
    inspector->ReadLines = [this] { return SelectedControl() != nullptr ? SelectedControl()->Lines : QStringList(); };
    inspector->StoreLines = [this](const QStringList& lines) { ChangeSelected([&lines](TDesignControl& c) { c.Lines = lines; }); };
    ChoosePictureFile = [this] { return QFileDialog::getOpenFileName(this); };
    ChooseDesignFileToLoad = [this] { return QFileDialog::getOpenFileName(this); };
    ChooseDesignFileToSave = [this] { return QFileDialog::getSaveFileName(this); };
    inspector->ChoosePictureFile = [this] { return ChoosePictureFile(); };
    inspector->StorePictureFile = [this](const QString& file) {
        if (QPixmap(file).isNull()) {
            ShowMessage(LangText1(PictureNotLoadedText, file));
            return;
        }
        ChangeSelected([&file](TDesignControl& c) { c.PictureFile = file; });
    };
    RefreshInspector();
}

TVisualDesignForm::~TVisualDesignForm()
{
    CloseToolWindows();
}

QWidget* TVisualDesignForm::MakeWidget(const TDesignControl& c)
{
    QWidget* widget = nullptr;
    switch (c.Kind) {
    case TDesignKind::Button:
        widget = new QPushButton(c.Caption, surface);
        break;
    case TDesignKind::CheckBox: {
        auto* box = new QCheckBox(c.Caption, surface);
        box->setChecked(c.Checked);
        widget = box;
        break;
    }
    case TDesignKind::Edit:
        widget = ReadOnlyField(c.Text, surface);
        break;
    case TDesignKind::ComboBox:
        widget = ReadOnlyField(c.Name, surface);
        break;
    case TDesignKind::Label:
        widget = new QLabel(c.Caption, surface);
        break;
    case TDesignKind::DatePicker:
        widget = new QDateEdit(c.Date, surface);
        break;
    case TDesignKind::TimePicker:
        widget = new QTimeEdit(c.Time, surface);
        break;
    case TDesignKind::Image: {
        auto* image = new QLabel(surface);
        image->setStyleSheet(QStringLiteral("background: white;"));
        image->setScaledContents(true);
        image->setPixmap(QPixmap(c.PictureFile));
        widget = image;
        break;
    }
    case TDesignKind::ScrollBar: {
        auto* bar = new QScrollBar(c.Vertical ? Qt::Vertical : Qt::Horizontal, surface);
        bar->setRange(c.Minimum, c.Maximum);
        bar->setValue(c.Position);
        widget = bar;
        break;
    }
    case TDesignKind::Memo: {
        auto* memo = new QPlainTextEdit(c.Lines.join(QLatin1Char('\n')), surface);
        memo->setReadOnly(true);
        widget = memo;
        break;
    }
    }
    widget->setObjectName(c.Name);
    widget->setGeometry(c.Left, c.Top, c.Width, c.Height);
    // The surface hit-tests and drags every control itself, so they take no clicks or keys.
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    widget->setFocusPolicy(Qt::NoFocus);
    for (QWidget* child : widget->findChildren<QWidget*>()) {
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
        child->setFocusPolicy(Qt::NoFocus);
    }
    widget->setVisible(!DrawnBySurface(c.Kind));
    return widget;
}

void TVisualDesignForm::BuildSurface()
{
    for (const TDesignControl& control : design.Controls) {
        if (widgets.count(Key(control.Name)) == 0) {
            widgets[Key(control.Name)] = MakeWidget(control);
        }
    }
    Restack();
    menuBar->clear();
    std::map<QString, QMenu*> menus;
    for (const TDesignMenuItem& item : design.Menu) {
        const auto parent = menus.find(Key(item.Parent));
        QMenu* menu = parent != menus.end() ? parent->second->addMenu(item.Caption) : menuBar->addMenu(item.Caption);
        menu->setObjectName(item.Name);
        menus[Key(item.Name)] = menu;
    }
}

void TVisualDesignForm::Restack()
{
    // Stacking follows the child order; the handles stay on top.
    for (const TDesignControl& control : design.Controls) {
        widgets[Key(control.Name)]->raise();
    }
    for (QWidget* handle : handles) {
        handle->raise();
    }
    surface->update();
}

TDesignControl* TVisualDesignForm::SelectedControl()
{
    return selected.isEmpty() ? nullptr : design.FindControl(selected);
}

void TVisualDesignForm::Select(const QString& name)
{
    selected = design.FindControl(name) != nullptr ? name : QString();
    ShowHandles();
    RefreshInspector();
}

void TVisualDesignForm::RefreshInspector()
{
    if (inspector) {
        inspector->ShowRows(inspector->EventsShown() ? EventRows(design, selected) : PropertyRows(design, selected));
    }
}

void TVisualDesignForm::RebuildWidget(const QString& oldName)
{
    if (const auto found = widgets.find(Key(oldName)); found != widgets.end()) {
        delete found->second;
        widgets.erase(found);
    }
    BuildSurface();
}

void TVisualDesignForm::ChangeSelected(const std::function<void(TDesignControl&)>& change)
{
    if (TDesignControl* control = SelectedControl()) {
        change(*control);
        changed = true;
        RebuildWidget(control->Name);
        ShowHandles();
        RefreshInspector();
    }
}

void TVisualDesignForm::ApplyInspector(const TInspectorRows& rows)
{
    if (inspector->EventsShown()) {
        ApplyEventRows(design, selected, rows);
    } else {
        const QString oldName = selected;
        ApplyPropertyRows(design, selected, rows);
        if (oldName.isEmpty()) {
            setWindowTitle(design.Caption);
            resize(design.Width, design.Height);
            move(design.Left, design.Top);
        } else {
            RebuildWidget(oldName);
            ShowHandles();
        }
    }
    changed = true;
    RefreshInspector();
}

void TVisualDesignForm::OpenHandler(const QString& event, const QString& procedure)
{
    QString source = host.SourceText();
    QString name = procedure;
    if (name.isEmpty()) {
        const TDesignControl* control = SelectedControl();
        name = NewHandlerName(source, (control != nullptr ? control->Name : design.Name) + event.mid(2));
        const int kind = control != nullptr ? KindNumber(control->Kind) : WindowKindNumber;
        AppendHandlerProcedure(source, name, HandlerParameters(event, EventSignature(kind, event)));
        ApplyEventRows(design, selected, {{event, name}});
        changed = true;
        RefreshInspector();
    }
    host.ShowHandler(source, name);
}

void TVisualDesignForm::ShowHandles()
{
    const TDesignControl* control = SelectedControl();
    if (control == nullptr) {
        for (QWidget* handle : handles) {
            handle->hide();
        }
        return;
    }
    const THandlePositions places = HandlesAround(QRect(control->Left, control->Top, control->Width, control->Height));
    for (size_t i = 0; i < handles.size(); ++i) {
        handles[i]->move(places[i]);
        handles[i]->show();
        handles[i]->raise();
    }
}

void TVisualDesignForm::AddFromPalette(int button)
{
    QString prefix;
    if (!PaletteEntry(button, prefix)) {
        return;
    }
    LoadDesign(design, {PaletteLine(button, NextControlName(design, prefix))});
    changed = true;
    BuildSurface();
}

void TVisualDesignForm::OpenMenuEditor()
{
    if (menuEditor) {
        menuEditor->raise();
        return;
    }
    auto* editor =
        new TMenuEditorForm(design, ProceduresWithLetters(BuildProcedureList(host.SourceText()), QStringLiteral("S")), this);
    editor->Accepted = [this](const std::vector<TDesignMenuItem>& items) {
        design.Menu.clear();
        for (const TDesignMenuItem& item : items) {
            LoadDesign(design, {AddMenuLine(item)});
        }
        changed = true;
        BuildSurface();
    };
    editor->OpenHandler = [this](const QString& base) {
        QString source = host.SourceText();
        const QString name = NewHandlerName(source, base);
        AppendHandlerProcedure(source, name, QStringLiteral("name:String"));
        host.ShowHandler(source, name);
        return name;
    };
    menuEditor = editor;
    editor->show();
}

void TVisualDesignForm::DeleteSelected()
{
    TDesignControl* control = SelectedControl();
    if (control == nullptr) {
        return;
    }
    const QString key = Key(control->Name);
    delete widgets[key];
    widgets.erase(key);
    design.Controls.erase(design.Controls.begin() + (control - design.Controls.data()));
    surface->update();
    changed = true;
    Select(design.Controls.empty() ? QString() : design.Controls.front().Name);
}

void TVisualDesignForm::MoveSelected(const QPoint& topLeft)
{
    TDesignControl* control = SelectedControl();
    if (control == nullptr || (control->Left == topLeft.x() && control->Top == topLeft.y())) {
        return;
    }
    control->Left = topLeft.x();
    control->Top = topLeft.y();
    widgets[Key(control->Name)]->move(topLeft);
    surface->update();
    changed = true;
}

void TVisualDesignForm::HandleDragged(int number, const QPoint& delta)
{
    TDesignControl* control = SelectedControl();
    if (control == nullptr || delta.isNull()) {
        return;
    }
    THandlePositions places = handlesAtPress;
    DragHandle(places, number, delta);
    const QRect bounds = BoundsOfHandles(places);
    control->Left = bounds.left();
    control->Top = bounds.top();
    control->Width = bounds.width();
    control->Height = bounds.height();
    widgets[Key(control->Name)]->setGeometry(bounds);
    surface->update();
    for (size_t i = 0; i < handles.size(); ++i) {
        handles[i]->move(places[i]);
    }
    changed = true;
    // The inspector shows the new size at once, so that its next edit keeps it.
    RefreshInspector();
}

bool TVisualDesignForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == surface && event->type() == QEvent::Paint) {
        PaintDrawnControls();
        return false;
    }
    // The palette stays as long as the designer: the user cannot close it on its own.
    if (watched == palette.data() && event->type() == QEvent::Close && !toolsClosing) {
        event->ignore();
        return true;
    }
    // Nor minimise it, where the window manager still offers that: no task bar entry brings it back.
    if (watched == palette.data() && event->type() == QEvent::WindowStateChange && palette->isMinimized()) {
        QTimer::singleShot(0, palette.data(), [tools = palette] {
            if (tools)
                tools->setWindowState(tools->windowState() & ~Qt::WindowMinimized);
        });
        return false;
    }
    const auto handle = std::find(handles.begin(), handles.end(), watched);
    const bool onSurface = watched == surface;
    if ((handle == handles.end() && !onSurface) ||
        (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseMove &&
         event->type() != QEvent::MouseButtonRelease)) {
        return QWidget::eventFilter(watched, event);
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint at = mouse->globalPosition().toPoint();
    if (handle != handles.end()) {
        const int number = int(handle - handles.begin()) + 1;
        if (event->type() == QEvent::MouseButtonPress) {
            pressPoint = at;
            if (const TDesignControl* control = SelectedControl()) {
                handlesAtPress = HandlesAround(QRect(control->Left, control->Top, control->Width, control->Height));
            }
        } else if (event->type() == QEvent::MouseMove && mouse->buttons().testFlag(Qt::LeftButton)) {
            HandleDragged(number, at - pressPoint);
        } else if (event->type() == QEvent::MouseButtonRelease && SelectedControl() != nullptr) {
            RefreshInspector();
        }
        return true;
    }
    const QPoint local = mouse->position().toPoint();
    if (event->type() == QEvent::MouseButtonPress) {
        setFocus();
        for (QWidget* h : handles) {
            h->hide();
        }
        selected.clear();
        for (auto control = design.Controls.rbegin(); control != design.Controls.rend(); ++control) {
            if (QRect(control->Left, control->Top, control->Width, control->Height).contains(local)) {
                selected = control->Name;
                pressPoint = local - QPoint(control->Left, control->Top);
                // Controls that take clicks themselves come to the front; drawn ones keep their place.
                if (!DrawnBySurface(control->Kind)) {
                    BringToFront(design, QString(control->Name));
                    Restack();
                }
                break;
            }
        }
        RefreshInspector();
    } else if (event->type() == QEvent::MouseMove && mouse->buttons().testFlag(Qt::LeftButton)) {
        MoveSelected(local - pressPoint);
    } else if (event->type() == QEvent::MouseButtonRelease) {
        ShowHandles();
        RefreshInspector();
    }
    return true;
}

void TVisualDesignForm::PaintDrawnControls()
{
    QPainter painter(surface);
    for (const TDesignControl& control : design.Controls)
        if (DrawnBySurface(control.Kind))
            if (QWidget* widget = widgets[Key(control.Name)])
                widget->render(&painter, QPoint(control.Left, control.Top));
}

void TVisualDesignForm::CloseToolWindows()
{
    toolsClosing = true;
    for (QWidget* window : {palette.data(), static_cast<QWidget*>(inspector.data()), menuEditor.data()})
        if (window)
            window->close();
}

void TVisualDesignForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The tool windows stay on top, so they open beside the window rather than over its controls:
    // the palette below it, the inspector to its right (moved onto the screen where there is no room).
    const QRect frame = frameGeometry();
    if (palette) {
        if (!event->spontaneous()) {
            palette->move(frame.left(), frame.bottom() + ToolWindowGap);
        }
        palette->show();
    }
    if (inspector) {
        if (!event->spontaneous()) {
            inspector->move(frame.right() + ToolWindowGap, frame.top());
        }
        inspector->show();
    }
}

void TVisualDesignForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Only the user's resizing is the window's new size; the program's own (fitting the window on
    // the screen) is not a change of the design.
    if (event->spontaneous() && (width() != design.Width || height() != design.Height)) {
        design.Width = width();
        design.Height = height();
        changed = true;
        selected.clear();
        ShowHandles();
        RefreshInspector();
    }
}

void TVisualDesignForm::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // The window's place is shown among its properties; it is not part of the block.
    design.Left = x();
    design.Top = y();
    if (selected.isEmpty()) {
        RefreshInspector();
    }
}

void TVisualDesignForm::keyPressEvent(QKeyEvent* event)
{
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    if (event->key() == Qt::Key_Delete) {
        DeleteSelected();
    } else if (ctrl && event->key() == Qt::Key_L) {
        if (const QString name = ChooseDesignFileToLoad(); !name.isEmpty()) {
            LoadDesignFile(name);
        }
    } else if (ctrl && event->key() == Qt::Key_S) {
        if (const QString name = ChooseDesignFileToSave(); !name.isEmpty()) {
            SaveDesignFile(name);
        }
    } else {
        QWidget::keyPressEvent(event);
    }
}

bool TVisualDesignForm::LoadDesignFile(const QString& fileName)
{
    QString text;
    QString error;
    if (!LoadScriptFile(fileName, text, error)) {
        ShowMessage(error);
        return false;
    }
    LoadDesign(design, text.split(QRegularExpression(QStringLiteral("\\r\\n|\\n|\\r"))));
    changed = true;
    BuildSurface();
    RefreshInspector();
    return true;
}

bool TVisualDesignForm::SaveDesignFile(const QString& fileName)
{
    QString error;
    if (!SaveScriptFile(fileName, CreateDesignCode(design), error)) {
        ShowMessage(error);
        return false;
    }
    return true;
}

bool TVisualDesignForm::MayCloseWindow()
{
    if (changed) {
        const QMessageBox::StandardButton answer = AskSaveChanges(LangText(SaveChangesText));
        if (answer == QMessageBox::Cancel) {
            return false;
        }
        if (answer == QMessageBox::Yes) {
            host.WriteBack(CreateDesignCode(design));
        }
        // Answered: a second close query (the editor's, after the program's end asked) asks nothing.
        changed = false;
    }
    return true;
}

void TVisualDesignForm::closeEvent(QCloseEvent* event)
{
    if (!ClosingAgreed(this) && !MayCloseWindow()) {
        event->ignore();
        return;
    }
    CloseToolWindows();
    QWidget::closeEvent(event);
    emit Closed();
}
