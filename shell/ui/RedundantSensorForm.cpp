/*
 * Lists redundant sensors in a tree widget and lets the user switch their comparison, unlock them,
 * change their data source or open a graph or dialog for them. FillList reads the items and gives
 * each row its position in that vector, and later actions go from the row through that position
 * back to the item. Selecting a row reads the sensor's parameters anew and sets the labels and
 * buttons; an action that changes data repaints the row or refills the list and then runs the same
 * display step.
 */
#include "shell/ui/RedundantSensorForm.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/Services.h"
#include "core/db/DatabaseUtils.h"
#include "core/stations/StationParams.h"
#include "core/stations/StationRecords.h"
#include "core/stations/StationTree.h"
#include "core/ui/ScreenFit.h"
#include "shell/ShellState.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <exception>

namespace {

constexpr int CaptionText = 796;
constexpr int MonitoredColumnText = 793;
constexpr int PartnerColumnText = 760;
constexpr int LockTimeColumnText = 794;
constexpr int LastCheckColumnText = 795;
constexpr int GraphText = 118;
constexpr int ConfigurationText = 126;
constexpr int SensorText = 132;
constexpr int PropertiesText = 110;
constexpr int UnlockText = 9520;
constexpr int UseRedundantDataText = 9521;
constexpr int NotLockedText = 9522;
constexpr int NotLoadedText = 9523;
constexpr int NothingSelectedText = 9524;
// Holds the row's position in items; it stays right only while rows and vector are filled together
// in FillList.
constexpr int ItemIndexRole = Qt::UserRole;

QString DateTimeText(double t)
{
    return FormatDateUser(t) + ' ' + FormatTimeUser(t);
}

QPushButton* Button(const char* name, const QString& text)
{
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    return button;
}

// A disabled control tells why in its tool tip.
void Enable(QWidget* control, bool enabled, const QString& reason)
{
    control->setEnabled(enabled);
    control->setToolTip(enabled ? QString() : reason);
}

}  // namespace

TRedundantSensorForm::TRedundantSensorForm(QWidget* owner) : QWidget(owner, Qt::Window)
{
    setObjectName("RedundantSensorForm");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(LangText(CaptionText));
    leitSensorListView = new QTreeWidget;
    leitSensorListView->setObjectName("LeitSensorListView");
    leitSensorListView->setRootIsDecorated(false);
    leitSensorListView->setHeaderLabels({LangText(MonitoredColumnText), LangText(PartnerColumnText),
                                         LangText(LockTimeColumnText), LangText(LastCheckColumnText)});
    leitSensorListView->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    unlockButton = Button("UnlockButton", LangText(UnlockText));
    graphButton = Button("GraphButton", LangText(GraphText));
    configButton = Button("ConfigButton", LangText(ConfigurationText));
    useRedundantDataCheckBox = new QCheckBox(LangText(UseRedundantDataText));
    useRedundantDataCheckBox->setObjectName("UseRedundantDataCheckBox");
    diff1Label = new QLabel;
    diff1Label->setObjectName("Diff1Label");
    diff2Label = new QLabel;
    diff2Label->setObjectName("Diff2Label");

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(unlockButton);
    buttons->addWidget(graphButton);
    buttons->addWidget(configButton);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(leitSensorListView);
    layout->addWidget(diff1Label);
    layout->addWidget(diff2Label);
    layout->addWidget(useRedundantDataCheckBox);
    layout->addLayout(buttons);
    resize(720, 420);

    connect(leitSensorListView, &QTreeWidget::currentItemChanged, this, [this] { LeitSensorListBoxClick(); });
    // A click on the selected row reads the sensor again: a job or a script may have compared it since.
    connect(leitSensorListView, &QTreeWidget::itemClicked, this, [this] { LeitSensorListBoxClick(); });
    connect(leitSensorListView, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* row, int column) { ItemChanged(row, column); });
    connect(unlockButton, &QPushButton::clicked, this, [this] { UnlockButtonClick(); });
    connect(graphButton, &QPushButton::clicked, this, [this] { GraphButtonClick(); });
    connect(configButton, &QPushButton::clicked, this, [this] { ConfigButtonClick(); });
    // The clicked signal comes from the user's action, not from setChecked, so showing an item's
    // state does not toggle its data source.
    connect(useRedundantDataCheckBox, &QCheckBox::clicked, this, [this] { UseRedundantDataCheckBoxClick(); });
    RefreshList();
}

// The selection is lost here; a caller that wants it back remembers the caption and calls
// SelectCaption afterwards.
void TRedundantSensorForm::RefreshList()
{
    FillList();
    ClearSelectionDisplay(LangText(NothingSelectedText));
}

void TRedundantSensorForm::FillList()
{
    // Without the blocker, clear and the new rows would call the handlers while rows and items do
    // not yet match.
    const QSignalBlocker blocker(leitSensorListView);
    leitSensorListView->clear();
    items = ReadRedundantSensorList();
    for (int i = 0; i < int(items.size()); ++i) {
        auto* row = new QTreeWidgetItem(leitSensorListView);
        row->setData(0, ItemIndexRole, i);
        ShowItem(row, items[size_t(i)]);
    }
}

// The colours follow the flags: riLocked turns all four columns red, riMonitoredShort alone only
// column 0 and riPartnerShort alone only column 1.
void TRedundantSensorForm::ShowItem(QTreeWidgetItem* row, const TRedundantListItem& item)
{
    // Setting texts and the check state raises itemChanged, which would lead back into
    // ItemChanged. A blocker restores the earlier state at its end, so the one in FillList stays
    // in force across calls.
    const QSignalBlocker blocker(leitSensorListView);
    row->setText(0, item.Caption());
    row->setCheckState(0, item.CheckOn ? Qt::Checked : Qt::Unchecked);
    row->setText(1, item.PartnerText());
    row->setText(2, item.LockTime > 0 ? DateTimeText(item.LockTime) : QString());
    row->setText(3, item.LastCheck > 0 ? DateTimeText(item.LastCheck) : QString());
    // Red marks what needs attention: a locked sensor, a side short of usable values.
    const bool locked = item.Flags & riLocked;
    const QBrush red(Qt::red), normal = leitSensorListView->palette().text();
    row->setForeground(0, (item.Flags & (riLocked | riMonitoredShort)) ? red : normal);
    row->setForeground(1, (locked || (item.Flags & riPartnerShort)) ? red : normal);
    row->setForeground(2, locked ? red : normal);
    row->setForeground(3, locked ? red : normal);
}

// The pointer leads into items and is void as soon as FillList replaces the vector; null means
// that no row is current.
const TRedundantListItem* TRedundantSensorForm::SelectedItem() const
{
    const QTreeWidgetItem* row = leitSensorListView->currentItem();
    return row ? &items[size_t(row->data(0, ItemIndexRole).toInt())] : nullptr;
}

void TRedundantSensorForm::ClearSelectionDisplay(const QString& reason)
{
    for (QWidget* control : {static_cast<QWidget*>(unlockButton), static_cast<QWidget*>(graphButton),
                             static_cast<QWidget*>(configButton), static_cast<QWidget*>(useRedundantDataCheckBox)})
        Enable(control, false, reason);
    diff1Label->clear();
    diff2Label->clear();
}

// Also the last step of ItemChanged, UnlockButtonClick and SelectCaption, so the controls follow
// the sensor's stored parameters and not only the list.
void TRedundantSensorForm::LeitSensorListBoxClick()
{
    const TRedundantListItem* item = SelectedItem();
    if (!item) {
        ClearSelectionDisplay(LangText(NothingSelectedText));
        return;
    }
    // A sensor that cannot be read, by a false result or an exception, is shown with default
    // parameters, so values from a half-finished read do not reach the labels.
    TSsParameter p;
    try {
        if (!ReadSensorParams(nullptr, GetStationDir(item->Workspace, item->Station), item->Sensor, item->Workspace,
                              p))
            p = {};
    } catch (const std::exception&) {
        p = {};
    }
    diff1Label->setText(RedundantDifferenceText(p.RedTimeWin1, p.RedDiffValue1, p.RedDiff1));
    diff2Label->setText(RedundantDifferenceText(p.RedTimeWin2, p.RedDiffValue2, p.RedDiff2));
    const bool loaded = WorkspaceLoaded[item->Workspace];
    // The lock comes from the parameters just read, while the row still shows the lock time of the
    // last list fill or unlock.
    Enable(unlockButton, p.RedLockTime > 0, LangText(NotLockedText));
    Enable(graphButton, loaded, LangText(NotLoadedText));
    Enable(configButton, loaded, LangText(NotLoadedText));
    const QSignalBlocker blocker(useRedundantDataCheckBox);
    useRedundantDataCheckBox->setChecked(item->DataFromPartner);
    Enable(useRedundantDataCheckBox, true, {});
}

void TRedundantSensorForm::ItemChanged(QTreeWidgetItem* row, int column)
{
    TRedundantListItem& item = items[size_t(row->data(0, ItemIndexRole).toInt())];
    const bool checked = row->checkState(0) == Qt::Checked;
    if (column != 0 || checked == item.CheckOn)
        return;
    // The function takes the off state, hence the negation. When it fails, CheckOn keeps its old
    // value and ShowItem puts the check mark back.
    if (SetRedundantCheckOff(item.Workspace, item.Station, item.Sensor, !checked))
        item.CheckOn = checked;
    ShowItem(row, item);
    LeitSensorListBoxClick();
}

void TRedundantSensorForm::UseRedundantDataCheckBoxClick()
{
    const TRedundantListItem* item = SelectedItem();
    if (!item)
        return;
    // The caption is copied before the refill, because item points into the vector that
    // RefreshList replaces.
    const QString caption = item->Caption();
    ToggleRedundantDataSource(item->Workspace, item->Station, item->Sensor);
    RefreshList();
    SelectCaption(caption);
}

void TRedundantSensorForm::SelectCaption(const QString& caption)
{
    // The blocker keeps setCurrentItem from running the display step, which the call at the end
    // then does once. If captions are equal the last such row wins; if none matches, the current
    // row stays as it is.
    const QSignalBlocker blocker(leitSensorListView);
    for (int i = 0; i < leitSensorListView->topLevelItemCount(); ++i)
        if (leitSensorListView->topLevelItem(i)->text(0) == caption)
            leitSensorListView->setCurrentItem(leitSensorListView->topLevelItem(i));
    // The new list may have made the same row current already, without a change to tell.
    LeitSensorListBoxClick();
}

void TRedundantSensorForm::UnlockButtonClick()
{
    QTreeWidgetItem* row = leitSensorListView->currentItem();
    if (!row)
        return;
    TRedundantListItem& item = items[size_t(row->data(0, ItemIndexRole).toInt())];
    if (!UnlockRedundantSensor(item.Workspace, item.Station, item.Sensor, CurrentUserName))
        return;
    // The item is updated in place instead of refilling the list, so the row stays selected; the
    // display step then reads the sensor again and sets the unlock button accordingly.
    item.LockTime = 0;
    item.Flags = 0;
    ShowItem(row, item);
    LeitSensorListBoxClick();
}

void TRedundantSensorForm::GraphButtonClick()
{
    // The workspace may have been unloaded since the row was selected, so the button's state alone
    // does not decide.
    if (const TRedundantListItem* item = SelectedItem(); item && WorkspaceLoaded[item->Workspace])
        ShowRedundantSensorGraph(*item);
}

void TRedundantSensorForm::ConfigButtonClick()
{
    const TRedundantListItem* item = SelectedItem();
    TStationTree* tree = MainStationTree();
    if (!item || !tree || !WorkspaceLoaded[item->Workspace])
        return;
    TShellWindowRequest request;
    request.Workspace = item->Workspace;
    request.Station = item->Station;
    request.Sensor = item->Sensor;
    request.Node = FindSensorNode(*tree, item->Workspace, item->Station, item->Sensor);
    request.Caption = LangText(SensorText) + QStringLiteral(": ") + LangText(PropertiesText);
    OpenShellWindow(TShellWindow::SensorDialog, request);
}

void RefreshRedundantSensorForms()
{
    // The form is created with Qt::Window, so it is among the top-level widgets even when it has
    // an owner. Each refill drops that window's selection.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* form = dynamic_cast<TRedundantSensorForm*>(window))
            form->RefreshList();
}

void RegisterRedundantSensorForm()
{
    SetRedundantSensorWindowRefresh(RefreshRedundantSensorForms);
    RegisterShellWindow(TShellWindow::RedundantSensors, [](const TShellWindowRequest&) {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* form = dynamic_cast<TRedundantSensorForm*>(window)) {
                // Brings a minimised window back too; show alone would leave it minimised.
                form->showNormal();
                form->raise();
                form->activateWindow();
                return true;
            }
        auto* form = new TRedundantSensorForm(DialogOwner());
        PlaceOverOwner(*form);
        KeepAboveStayOnTopWindows(*form);
        form->show();
        return true;
    });
}
