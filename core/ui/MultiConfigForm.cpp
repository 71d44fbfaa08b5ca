/*
 * Lists the stored configurations of one kind and workspace and passes the chosen one to the
 * subsystem that can open it. ShowConfigs sets the workspace, kind and table that the later button
 * handlers work with, so it comes before them. The window is hidden rather than destroyed and is
 * refilled at each ShowConfigs. Other subsystems are reached through registered services or the
 * contour window pointer, and a missing one means that nothing opens.
 */
#include "core/ui/MultiConfigForm.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramState.h"
#include "core/base/ServiceRegistry.h"
#include "core/db/WorkspaceRows.h"
#include "core/map/ConfigPicker.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

TMultiConfigForm* MultiConfigForm = nullptr;

namespace {

// Each entry carries the number supplied with its name, because sorting makes the row position
// useless as an index.
constexpr int IndexRole = Qt::UserRole;

} // namespace

TMultiConfigForm::TMultiConfigForm(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setObjectName("MultiConfigForm");
    setModal(false);

    label = new QLabel("Konfigurationen", this);
    label->setObjectName("ConfigLabel");
    SetTag(label, 127);
    configList = new QListWidget(this);
    configList->setObjectName("ConfigList");
    configList->setSelectionMode(QAbstractItemView::SingleSelection);
    configList->setSortingEnabled(true);
    label->setBuddy(configList);

    auto* okButton = new QPushButton("OK", this);
    okButton->setObjectName("OKButton");
    okButton->setDefault(true);
    SetTag(okButton, 46);
    auto* removeButton = new QPushButton("Entfernen", this);
    removeButton->setObjectName("RemoveButton");
    SetTag(removeButton, 304);
    auto* cancelButton = new QPushButton("Abbrechen", this);
    cancelButton->setObjectName("CancelButton");
    SetTag(cancelButton, 47);

    auto* layout = new QGridLayout(this);
    layout->addWidget(label, 0, 0, 1, 3);
    layout->addWidget(configList, 1, 0, 1, 3);
    layout->addWidget(okButton, 2, 0);
    layout->addWidget(removeButton, 2, 1);
    layout->addWidget(cancelButton, 2, 2);
    resize(300, 320);

    connect(okButton, &QPushButton::clicked, this, &TMultiConfigForm::OKButtonClick);
    connect(configList, &QListWidget::itemDoubleClicked, this, &TMultiConfigForm::OKButtonClick);
    connect(removeButton, &QPushButton::clicked, this, &TMultiConfigForm::RemoveButtonClick);
    // Hiding keeps the one instance ready for the next ShowConfigs.
    connect(cancelButton, &QPushButton::clicked, this, &QWidget::hide);
    // The kind is still -1 here; ShowConfigs sets the caption once a known kind is asked for.
    ApplyLanguage();
}

void TMultiConfigForm::ApplyLanguage()
{
    TranslateComponents(this);
    // The caption depends on the kind shown, so it is looked up here instead of being tied to a
    // fixed tag on the window.
    if (const TConfigKind* k = FindConfigKind(kind)) {
        setWindowTitle(LangText(k->CaptionId));
    }
}

void TMultiConfigForm::ShowConfigs(int workspace, int newKind)
{
    WorkspaceNumber = workspace;
    // For an unknown kind the kind, table and caption stay together as they were, while the
    // workspace has already changed: the old table is then listed for the new workspace. If no
    // known kind came before, TableName is empty and so is the list.
    if (const TConfigKind* k = FindConfigKind(newKind)) {
        kind = newKind;
        TableName = k->TableName;
        setWindowTitle(LangText(k->CaptionId));
    }
    configList->clear();
    if (!TableName.isEmpty()) {
        TObjectItemList items;
        FillConfigNameList(workspace, items, TableName);
        for (const TObjectItem& item : items) {
            auto* entry = new QListWidgetItem(item.Text, configList);
            entry->setData(IndexRole, item.Object);
        }
    }
    show();
    // When the picker is already visible show changes nothing, so raise is what brings it to the
    // front.
    raise();
}

void TMultiConfigForm::OKButtonClick()
{
    const QList<QListWidgetItem*> selected = configList->selectedItems();
    if (!selected.isEmpty()) {
        // Whatever the opened window's loader raises is shown; the picker is hidden in any case.
        try {
            OpenConfiguration(selected.first()->text(), selected.first()->data(IndexRole).toInt());
        } catch (const std::exception& e) {
            ShowMessage(QString::fromUtf8(e.what()));
        }
    }
    // Reached with nothing selected and after a reported exception as well, so OK closes the
    // picker in these cases too.
    hide();
}

void TMultiConfigForm::OpenConfiguration(const QString& name, int index)
{
    // Script runs are opened by the stored index, the other kinds by name.
    switch (kind) {
    case MultiGraphConfigs:
        if (auto* opener = TService<IMultiGraphOpener>::Get()) {
            opener->OpenMultiGraph(WorkspaceNumber, name);
        }
        break;
    case ContourConfigs:
        // The QPointer turns null when the contour window is destroyed, and the cast then gives
        // null as well, so a picker that outlives that window opens nothing.
        if (auto* loader = dynamic_cast<IContourConfigLoader*>(ContourForm.data())) {
            loader->LoadConfiguration(name);
        }
        break;
    case AutoExportConfigs:
        if (auto* windows = TService<IAutoExportWindows>::Get()) {
            windows->OpenAutoExportConfiguration(this, WorkspaceNumber, WorkspaceFolder(WorkspaceNumber),
                                                 name);
        }
        break;
    case ScriptRunConfigs:
        if (auto* windows = TService<IScriptConfigWindows>::Get()) {
            windows->OpenScriptConfiguration(this, WorkspaceNumber, index);
        }
        break;
    default:
        break;
    }
}

void TMultiConfigForm::RemoveButtonClick()
{
    const QList<QListWidgetItem*> selected = configList->selectedItems();
    const TConfigKind* k = FindConfigKind(kind);
    // The kind is looked up again because removal needs its whole description, not just the table
    // name.
    if (selected.isEmpty() || !k) {
        return;
    }
    // The entry goes only after the removal reports success, so the list keeps showing what is
    // still stored. Deleting a list item also takes it out of its list widget.
    if (RemoveConfiguration(WorkspaceNumber, *k, selected.first()->text())) {
        delete selected.first();
    }
}
