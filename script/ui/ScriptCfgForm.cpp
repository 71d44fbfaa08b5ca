/*
 * Edits one script run configuration: its name, scripts with their output settings, sensors and
 * run mode. Config is the working copy, and the two list boxes mirror its Scripts and Sensors row
 * by row, so every change has to touch both. LoadConfiguration fills the form from an existing
 * configuration, and a new one starts from the empty form. User edits go into Config as they
 * happen, while ScriptsChanged and SensorsChanged record which lists Save has to report as
 * altered. The run counts are worked out again whenever the mode or a list changes.
 */
#include "script/ui/ScriptCfgForm.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramState.h"
#include "core/base/Services.h"
#include "core/stations/StationTree.h"
#include "core/ui/MultiConfigForm.h"
#include "core/ui/ScreenFit.h"
#include "script/ui/ScriptEditorForm.h"
#include "shell/admin/MainWindowState.h"
#include "shell/ui/NamedControl.h"
#include "shell/ui/StationTreePanel.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The constants ending in Text are numbers of texts looked up with LangText.
constexpr int OkText = 46;
constexpr int CancelText = 47;
constexpr int ConfigNameText = 124;
constexpr int SensorsText = 136;
constexpr int PathText = 139;
constexpr int FileNotFoundText = 145;
constexpr int TableNotAccessibleText = 485;
constexpr int ReplaceText = 585;
constexpr int NoPrivilegeText = 629;
constexpr int ScriptsText = 898;
constexpr int ModeText = 899;
constexpr int FirstModeText = 900;
constexpr int CaptionText = 910;
constexpr int OutputNameText = 911;
constexpr int RunsPerScriptText = 912;
constexpr int TotalRunsText = 913;
constexpr int SensorLevel = 3;
constexpr int TooLongText = 9261;

// The column widths of the table rows.
constexpr int ConfigNameMaxLength = 80;
constexpr int ScriptFileMaxLength = 150;
constexpr int OutputNameMaxLength = 50;
constexpr int OutputPathMaxLength = 100;

// Relies on the modes that use the sensor list having consecutive values between these two.
bool UsesSensorList(int mode) { return mode >= scmAllSensorsOnce && mode <= scmCorrespondingSensor; }

}  // namespace

TScriptCfgForm::TScriptCfgForm(int workspace, QWidget* parent)
    : QWidget(parent, Qt::Window), Workspace(workspace), NameEdit(Named(new QLineEdit(this), "ConfignameEdit")),
      ScriptList(Named(new QListWidget(this), "ScriptListBox")),
      SensorList(Named(new QListWidget(this), "SensorListBox")),
      OutputFileEdit(Named(new QLineEdit(this), "OutputFileEdit")),
      OutputPathEdit(Named(new QLineEdit(this), "OutputPathEdit")),
      OverwriteCheckBox(Named(new QCheckBox(LangText(ReplaceText), this), "OverwriteCheckBox")),
      ModeGroup(new QButtonGroup(this)), RunsPerScriptLabel(Named(new QLabel(this), "RunsPerScriptLabel")),
      TotalRunsLabel(Named(new QLabel(this), "TotalRunsLabel"))
{
    setObjectName(QStringLiteral("ScriptCfgForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(LangText(CaptionText));
    // Held in a member so that the file choice can be replaced. A cancelled dialog gives an empty
    // string, which AddScriptFile ignores.
    ChooseScriptFile = [this] {
        QFileDialog dialog(this);
        dialog.setDefaultSuffix(QStringLiteral("bat"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    NameEdit->setMaxLength(ConfigNameMaxLength);
    OutputFileEdit->setMaxLength(OutputNameMaxLength);
    OutputPathEdit->setMaxLength(OutputPathMaxLength);
    SensorList->viewport()->setAcceptDrops(true);
    // Drag and drop events arrive at the list's viewport but key presses at the list itself, so
    // the sensor list needs the filter on both.
    SensorList->viewport()->installEventFilter(this);
    SensorList->installEventFilter(this);
    ScriptList->installEventFilter(this);

    auto* scriptFileButton = Named(new QPushButton(QStringLiteral("..."), this), "ScriptFileButton");
    auto* modeBox = Named(new QGroupBox(LangText(ModeText), this), "ModeRadioGroup");
    auto* modeLayout = new QVBoxLayout(modeBox);
    for (int mode = scmAllSensorsOnce; mode <= scmWithoutParameters; ++mode) {
        // The mode texts are numbered in mode order: mode 1 has text 900 and mode 2 has text 901.
        // A new mode in between needs its text at the matching number.
        auto* button = new QRadioButton(LangText(FirstModeText + mode - 1), modeBox);
        button->setObjectName(QStringLiteral("ModeRadioButton%1").arg(mode));
        // The button's id is the mode itself, so checkedId() can be stored directly as
        // Config.Mode.
        ModeGroup->addButton(button, mode);
        modeLayout->addWidget(button);
    }
    ModeGroup->button(scmAllSensorsOnce)->setChecked(true);

    auto* layout = new QGridLayout(this);
    layout->addWidget(Named(new QLabel(LangText(ConfigNameText), this), "ConfigNameLabel"), 0, 0);
    layout->addWidget(NameEdit, 0, 1, 1, 3);
    layout->addWidget(Named(new QLabel(LangText(ScriptsText), this), "ScriptsLabel"), 1, 0);
    layout->addWidget(scriptFileButton, 1, 1, Qt::AlignLeft);
    layout->addWidget(Named(new QLabel(LangText(SensorsText), this), "SensorsLabel"), 1, 2);
    layout->addWidget(ScriptList, 2, 0, 1, 2);
    layout->addWidget(SensorList, 2, 2, 1, 2);
    layout->addWidget(Named(new QLabel(LangText(OutputNameText), this), "OutputFileLabel"), 3, 0);
    layout->addWidget(OutputFileEdit, 3, 1);
    layout->addWidget(OverwriteCheckBox, 3, 2);
    layout->addWidget(Named(new QLabel(LangText(PathText), this), "OutputPathLabel"), 4, 0);
    layout->addWidget(OutputPathEdit, 4, 1, 1, 3);
    layout->addWidget(modeBox, 5, 0, 1, 4);
    layout->addWidget(Named(new QLabel(LangText(RunsPerScriptText), this), "RunsPerScriptText"), 6, 0, 1, 2);
    layout->addWidget(RunsPerScriptLabel, 6, 2);
    layout->addWidget(Named(new QLabel(LangText(TotalRunsText), this), "TotalRunsText"), 7, 0, 1, 2);
    layout->addWidget(TotalRunsLabel, 7, 2);
    auto* buttons = new QHBoxLayout;
    auto* ok = Named(new QPushButton(LangText(OkText), this), "OKButton");
    auto* cancel = Named(new QPushButton(LangText(CancelText), this), "CancelButton");
    ok->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons, 8, 0, 1, 4);

    connect(scriptFileButton, &QPushButton::clicked, this, [this] { AddScriptFile(ChooseScriptFile()); });
    connect(ScriptList, &QListWidget::currentRowChanged, this, &TScriptCfgForm::ShowSelectedScript);
    connect(ScriptList, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { OpenScriptInEditor(item->text()); });
    // textEdited and clicked fire only for the user's own input. ShowSelectedScript can therefore
    // fill these fields without the values being stored back or the configuration being marked as
    // changed.
    connect(OutputFileEdit, &QLineEdit::textEdited, this, &TScriptCfgForm::StoreSelectedScript);
    connect(OutputPathEdit, &QLineEdit::textEdited, this, &TScriptCfgForm::StoreSelectedScript);
    connect(OverwriteCheckBox, &QCheckBox::clicked, this, &TScriptCfgForm::StoreSelectedScript);
    connect(ModeGroup, &QButtonGroup::idClicked, this, &TScriptCfgForm::ModeClicked);
    connect(ok, &QPushButton::clicked, this, [this] {
        // A failed save leaves the form open with all its input.
        if (Save())
            close();
    });
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    ModeClicked();
}

bool TScriptCfgForm::LoadConfiguration(int index)
{
    QString failedTable;
    TScriptConfiguration config;
    const TScriptConfigRead read = ReadScriptConfiguration(Workspace, index, config, false, failedTable);
    // Returns before Config or a field is touched; the caller decides what becomes of the form.
    if (read == TScriptConfigRead::Failed) {
        ShowMessage(LangText1(TableNotAccessibleText, WorkspaceFolder(Workspace) + failedTable));
        return false;
    }
    if (read == TScriptConfigRead::Missing)
        config.Index.clear();  // gone meanwhile: saving stores it anew
    // Config is replaced before the lists are refilled, because a row change calls
    // ShowSelectedScript, which looks up the row in Config.Scripts.
    Config = config;
    ScriptsChanged = SensorsChanged = false;
    NameEdit->setText(Config.Name);
    ScriptList->clear();
    for (const TScriptConfigScript& script : Config.Scripts)
        ScriptList->addItem(script.File);
    SensorList->clear();
    SensorList->addItems(Config.Sensors);
    // A stored mode without a radio button leaves the present choice checked, and saving then
    // stores that choice.
    if (QAbstractButton* button = ModeGroup->button(Config.Mode))
        button->setChecked(true);
    ScriptList->setCurrentRow(Config.Scripts.isEmpty() ? -1 : 0);
    // Called directly too, since setting the row that is already current sends no signal and would
    // leave the old output settings on show.
    ShowSelectedScript();
    // Checking a button in code does not send idClicked, so the sensor list's state and the counts
    // are updated here.
    ModeClicked();
    return true;
}

// The total assumes the same number of runs for each script: 4 runs per script and 3 scripts give
// 12.
void TScriptCfgForm::UpdateCounts()
{
    const int runs =
        ScriptRunsPerScript(ModeGroup->checkedId(), int(Config.Sensors.size()), WorkspaceSensors, WorkspaceStations);
    RunsPerScriptLabel->setText(QString::number(runs));
    TotalRunsLabel->setText(QString::number(runs * int(Config.Scripts.size())));
}

void TScriptCfgForm::showEvent(QShowEvent* event)
{
    // The workspace is counted when the form is shown rather than at each click. UpdateCounts then
    // works with these stored numbers, so stations or sensors added while the form stays open are
    // not counted.
    WorkspaceSensors = CountWorkspaceSensors(Workspace);
    WorkspaceStations = CountWorkspaceStations(Workspace);
    UpdateCounts();
    QWidget::showEvent(event);
}

void TScriptCfgForm::ModeClicked()
{
    // In the other modes the list is only disabled; its sensors stay in Config and are passed on
    // when saving.
    SensorList->setEnabled(UsesSensorList(ModeGroup->checkedId()));
    UpdateCounts();
}

void TScriptCfgForm::AddScriptFile(const QString& file)
{
    // A script can be listed only once; choosing it again changes nothing.
    if (file.isEmpty() || !ScriptList->findItems(file, Qt::MatchExactly).isEmpty())
        return;
    // The list keeps a script's path whole: a cut one would name another file.
    if (file.size() > ScriptFileMaxLength) {
        ShowMessage(LangText2(TooLongText, LangText(ScriptsText), QString::number(ScriptFileMaxLength)));
        return;
    }
    TScriptConfigScript script;
    script.File = file;
    // Added to Config before the list, because selecting the new row below reads its output
    // settings from there.
    Config.Scripts.append(script);
    ScriptList->addItem(file);
    ScriptList->setCurrentRow(ScriptList->count() - 1);
    ScriptsChanged = true;
    UpdateCounts();
}

void TScriptCfgForm::ShowSelectedScript()
{
    const int row = ScriptList->currentRow();
    // With no row selected a default script is used, which resets the output fields.
    const TScriptConfigScript script = row >= 0 ? Config.Scripts.value(row) : TScriptConfigScript();
    OutputFileEdit->setText(script.OutputName);
    OutputPathEdit->setText(script.OutputPath);
    OverwriteCheckBox->setChecked(script.Replace);
}

void TScriptCfgForm::StoreSelectedScript()
{
    const int row = ScriptList->currentRow();
    // Without a selected script, input in the output fields belongs to nothing and is not stored.
    if (row < 0 || row >= Config.Scripts.size())
        return;
    TScriptConfigScript& script = Config.Scripts[row];
    const TScriptConfigScript before = script;
    script.OutputName = OutputFileEdit->text();
    script.OutputPath = OutputPathEdit->text();
    script.Replace = OverwriteCheckBox->isChecked();
    // The flag is only ever raised here, and only by a real difference. Typing a value and then
    // restoring it still leaves it set, as each keystroke is compared with the one before.
    ScriptsChanged = ScriptsChanged || !(script == before);
}

void TScriptCfgForm::DeleteSelected(QListWidget* list)
{
    const int row = list->currentRow();
    if (row < 0)
        return;
    // The entry leaves Config by the same row number as in the list, which holds only while both
    // have the same order. The lists must therefore not be sorted or filtered on their own.
    if (list == ScriptList) {
        Config.Scripts.removeAt(row);
        ScriptsChanged = true;
    } else {
        Config.Sensors.removeAt(row);
        SensorsChanged = true;
    }
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete list->takeItem(row);
    // The row signal may come while the item is still being taken out, when list rows and Config
    // entries do not match yet. Filling the fields again afterwards shows the right script.
    ShowSelectedScript();
    UpdateCounts();
}

// Gives the id under which the node would be added, or an empty string when it must be refused:
// not a sensor, from another workspace, without station or sensor data, or already listed.
QString TScriptCfgForm::DroppableSensor(const TTreeNode* node) const
{
    if (node == nullptr || node->Level() != SensorLevel || GetNodeWorkspaceNumber(node) != Workspace)
        return {};
    const auto* sensor = node->DataAs<TSensor>();
    const auto* station = node->Parent() != nullptr ? node->Parent()->DataAs<TMS>() : nullptr;
    if (sensor == nullptr || station == nullptr)
        return {};
    // Sensor 3 of station 12 becomes "12/3". The station is part of the id because the sensor
    // number alone does not name its station.
    const QString id = station->Number + QLatin1Char('/') + sensor->Number;
    return Config.Sensors.contains(id) ? QString() : id;
}

bool TScriptCfgForm::AddSensorNode(const TTreeNode* node)
{
    // Checks the node itself instead of relying on an earlier drag event, so a direct call follows
    // the same rules.
    const QString id = DroppableSensor(node);
    if (id.isEmpty())
        return false;
    Config.Sensors.append(id);
    SensorList->addItem(id);
    SensorsChanged = true;
    UpdateCounts();
    return true;
}

bool TScriptCfgForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == SensorList->viewport()) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            // A drag enter event is derived from the move event, so one cast serves both types.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            // The MIME type only shows that a tree node is being dragged; the node itself comes
            // from the shared DragTreeNode.
            if (drag->mimeData()->hasFormat(QLatin1String(TreeNodeMimeType)) && !DroppableSensor(DragTreeNode).isEmpty())
                drag->acceptProposedAction();
            else
                drag->ignore();
            // Consumed even when refused, so that the list's own drag handling does not decide
            // about it.
            return true;
        }
        if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            if (drop->mimeData()->hasFormat(QLatin1String(TreeNodeMimeType)) && AddSensorNode(DragTreeNode))
                drop->acceptProposedAction();
            return true;
        }
    }
    if ((watched == ScriptList || watched == SensorList) && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        // Both lists share the Delete key; the watched object tells DeleteSelected which one is
        // meant.
        DeleteSelected(static_cast<QListWidget*>(watched));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TScriptCfgForm::OpenScriptInEditor(const QString& file)
{
    if (!QFileInfo(file).isFile()) {
        ShowMessage(LangText1(FileNotFoundText, file));
        return;
    }
    // The editor has no parent, so it outlives this form and frees itself on closing. That is also
    // why a failed open calls close() rather than leaving the hidden window behind.
    auto* editor = new TScriptEditorForm(Workspace);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->setWindowFlag(Qt::WindowStaysOnTopHint);
    if (editor->OpenScriptFile(file))
        editor->show();
    else
        editor->close();
}

bool TScriptCfgForm::Save()
{
    if (!CurrentRights.Configuration) {
        ShowMessage(LangText(NoPrivilegeText));
        return false;
    }
    // Takes over the output fields of the selected script once more, before Config is written.
    StoreSelectedScript();
    Config.Name = NameEdit->text().trimmed();
    Config.Mode = ModeGroup->checkedId();
    QString error;
    if (!SaveScriptConfiguration(Workspace, Config, ScriptsChanged, SensorsChanged, error)) {
        ShowMessage(error);
        return false;
    }
    // Cleared only after a successful save, so that another try after an error still reports the
    // changed lists.
    ScriptsChanged = SensorsChanged = false;
    return true;
}

namespace {

class TScriptConfigWindows : public IScriptConfigWindows {
public:
    void OpenScriptConfiguration(QWidget* owner, int workspace, int index) override
    {
        auto* form = new TScriptCfgForm(workspace, owner);
        // The form is loaded before it is shown, so a failed read brings up only the message.
        // close() then deletes the hidden form.
        if (form->LoadConfiguration(index))
            form->show();
        else
            form->close();
    }
};

}  // namespace

void RegisterScriptConfigWindows(bool on)
{
    static TScriptConfigWindows windows;
    TService<IScriptConfigWindows>::Register(on ? &windows : nullptr);
    RegisterShellWindow(TShellWindow::ScriptConfigNew, on ? TShellWindowOpener([](const TShellWindowRequest&) {
        // A new configuration skips LoadConfiguration and keeps the constructor's defaults. The
        // workspace is the one current when the window is opened, not when the opener was
        // registered.
        auto* form = new TScriptCfgForm(CurrentWorkspace, DialogOwner());
        KeepAboveStayOnTopWindows(*form);
        form->show();
        return true;
    })
                                                          : TShellWindowOpener());
}
