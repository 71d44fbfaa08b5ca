/*
 * Shows and edits a workspace's map setup: its layers, its name, the station and sensor types
 * drawn and the zoom limits for values. The layer list mirrors two parallel lists held by the map
 * view, and row numbers serve as indexes into both, so a change of order or content has to reach
 * the widget, the view and the stored rows together. Filling code blocks the lists' signals,
 * because an item change is otherwise taken as a user's edit and written back. The type lists stay
 * empty until FillTypeLists runs, and the extent and zoom are read again at each show.
 */
#include "shell/ui/KartenForm.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramState.h"
#include "core/base/Services.h"
#include "core/db/WorkspaceRows.h"
#include "core/stations/WorkspaceLoader.h"
#include "platform/table/Table.h"
#include "shell/admin/TypeConfig.h"
#include "shell/map/MapGeometry.h"
#include "shell/map/MapLayerEdit.h"
#include "shell/map/MapSymbols.h"
#include "shell/ui/MapView.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

namespace {

// Numbers of the language texts; ApplyLanguage looks them up afresh, so the captions follow a
// change of language.
constexpr int CaptionText = 80;
constexpr int MapMenuText = 78;
constexpr int LayerText = 466;
constexpr int StationTypesText = 467;
constexpr int SensorTypesText = 468;
constexpr int MapNameText = 469;
constexpr int CoordinatesText = 269;
constexpr int ShowValuesText = 930;
constexpr int ZoomLevelText = 1226;
constexpr int SaveText = 178;
constexpr int AddLayerText = 8301;
constexpr int RemoveLayerText = 8302;
constexpr int ClearLayersText = 8303;
constexpr int ClearLayersQuestion = 8304;
constexpr int MinZoom = 1;
constexpr int MaxZoom = 150;
// Stands in the zoom boxes until showEvent puts the current workspace's values there.
constexpr int DesignedZoom = 10;
// The map number handed over when the layer rows are renumbered and when the map name is written.
constexpr int WorkspaceMap = 1;
const QString CaptionPrefix = QStringLiteral("VANTOR 3 - ");

QListWidget* CheckList(QWidget* parent, const QString& name, const QString& hint)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    list->setToolTip(hint);
    return list;
}

// Giving the list to the item's constructor appends the item and makes the list its owner. The
// flag and the check state set afterwards can raise itemChanged, so callers block the list's
// signals first.
QListWidgetItem* CheckItem(QListWidget* list, const QString& text, bool checked)
{
    auto* item = new QListWidgetItem(text, list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

// Puts the current map name behind the program prefix in the main window's title; without a
// caption service nothing happens.
void SetCaption()
{
    if (auto* caption = TService<IMainWindowCaption>::Get())
        caption->SetMainCaption(CaptionPrefix + CurrentMapName);
}

} // namespace

TKartenForm::TKartenForm(TMapView& view, QWidget* parent) : QWidget(parent, Qt::Window), view(view)
{
    setObjectName(QStringLiteral("KartenForm"));
    // No is the default button, so pressing Enter at the question leaves everything in place.
    Confirm = [this](const QString& question) {
        return QMessageBox::question(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    };

    auto* menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("MainMenu1"));
    menu = menuBar->addMenu(QString());
    menu->setObjectName(QStringLiteral("KarteMenuItem"));
    addAction = menu->addAction(QString(), &view, &TMapView::AddLayer);
    addAction->setObjectName(QStringLiteral("AddLayerMenuItem"));
    // The row is read when the action is triggered, not when the menu is built; with no current
    // row it is -1 and nothing is removed.
    removeAction = menu->addAction(QString(), this, [this] {
        if (layerBox->currentRow() >= 0)
            RemoveLayer(layerBox->currentRow());
    });
    removeAction->setObjectName(QStringLiteral("RemoveLayerMenuItem"));
    clearAction = menu->addAction(QString(), this, &TKartenForm::ClearLayers);
    clearAction->setObjectName(QStringLiteral("ClearLayersMenuItem"));
    connect(menu, &QMenu::aboutToShow, this,
            [this] { removeAction->setEnabled(layerBox->currentRow() >= 0); });

    layerLabel = new QLabel(this);
    layerBox = CheckList(this, QStringLiteral("ShowLayerBox"),
                         QStringLiteral("Namen und Reihenfolge der Kartenlayer"));
    // Dragging reorders the rows inside the list's own model; the rowsMoved connection below
    // carries the new order to the map.
    layerBox->setDragDropMode(QAbstractItemView::InternalMove);
    // Lets eventFilter see key presses before the list handles them.
    layerBox->installEventFilter(this);
    stationLabel = new QLabel(this);
    stationBox = CheckList(this, QStringLiteral("ShowMSBox"),
                           QStringLiteral("Welche Meßstellentypen sollen in Karte dargestellt werden?"));
    sensorLabel = new QLabel(this);
    sensorBox = CheckList(this, QStringLiteral("ShowSensorBox"),
                          QStringLiteral("Welche Sensortypen sollen in Karte dargestellt werden?"));
    nameLabel = new QLabel(this);
    nameEdit = new QLineEdit(this);
    nameEdit->setObjectName(QStringLiteral("MapName_Edit"));
    nameEdit->setMaxLength(MapNameWidth);
    nameLabel->setBuddy(nameEdit);
    coXLabel = new QLabel(this);
    coXLabel->setObjectName(QStringLiteral("CoXLabel"));
    coYLabel = new QLabel(this);
    coYLabel->setObjectName(QStringLiteral("CoYLabel"));
    xminLabel = new QLabel(this);
    xminLabel->setObjectName(QStringLiteral("xminLabel"));
    xmaxLabel = new QLabel(this);
    xmaxLabel->setObjectName(QStringLiteral("xmaxLabel"));
    yminLabel = new QLabel(this);
    yminLabel->setObjectName(QStringLiteral("yminLabel"));
    ymaxLabel = new QLabel(this);
    ymaxLabel->setObjectName(QStringLiteral("ymaxLabel"));
    for (QLabel* label : {layerLabel, stationLabel, sensorLabel, nameLabel})
        label->setObjectName(label == layerLabel     ? QStringLiteral("LayerLabel")
                             : label == stationLabel ? QStringLiteral("StationTypesLabel")
                             : label == sensorLabel  ? QStringLiteral("SensorTypesLabel")
                                                     : QStringLiteral("MapNameLabel"));

    zoomGroup = new QGroupBox(this);
    zoomGroup->setObjectName(QStringLiteral("ZoomGroupBox"));
    zoomLabel = new QLabel(zoomGroup);
    zoomLabel->setObjectName(QStringLiteral("ZoomLabel"));
    // The start value is set before valueChanged is connected, so building the boxes does not
    // touch the save button; later changes enable it.
    const auto spin = [this](const QString& name, const QString& prefix) {
        auto* box = new QSpinBox(zoomGroup);
        box->setObjectName(name);
        box->setRange(MinZoom, MaxZoom);
        box->setValue(DesignedZoom);
        box->setPrefix(prefix);
        box->setSuffix(QStringLiteral(" [%]"));
        connect(box, &QSpinBox::valueChanged, this, [this] { saveZoomButton->setEnabled(true); });
        return box;
    };
    saveZoomButton = new QPushButton(zoomGroup);
    saveZoomButton->setObjectName(QStringLiteral("SaveZoomButton"));
    xZoom = spin(QStringLiteral("XZoomSpinEdit"), QStringLiteral("x: "));
    yZoom = spin(QStringLiteral("YZoomSpinEdit"), QStringLiteral("y: "));
    connect(saveZoomButton, &QPushButton::clicked, this, &TKartenForm::SaveZoom);
    auto* zoomLayout = new QGridLayout(zoomGroup);
    zoomLayout->addWidget(zoomLabel, 0, 0, 1, 3);
    zoomLayout->addWidget(xZoom, 1, 0);
    zoomLayout->addWidget(yZoom, 1, 1);
    zoomLayout->addWidget(saveZoomButton, 1, 2);

    auto* layout = new QGridLayout(this);
    layout->setMenuBar(menuBar);
    layout->addWidget(layerLabel, 0, 0);
    layout->addWidget(stationLabel, 0, 1);
    layout->addWidget(sensorLabel, 0, 2);
    layout->addWidget(layerBox, 1, 0);
    layout->addWidget(stationBox, 1, 1);
    layout->addWidget(sensorBox, 1, 2);
    layout->addWidget(nameLabel, 2, 0);
    layout->addWidget(nameEdit, 3, 0);
    auto* coordinates = new QGridLayout;
    coordinates->addWidget(coXLabel, 0, 0);
    coordinates->addWidget(xminLabel, 0, 1);
    coordinates->addWidget(xmaxLabel, 0, 2);
    coordinates->addWidget(coYLabel, 1, 0);
    coordinates->addWidget(yminLabel, 1, 1);
    coordinates->addWidget(ymaxLabel, 1, 2);
    layout->addLayout(coordinates, 2, 1, 2, 2);
    layout->addWidget(zoomGroup, 4, 0, 1, 3);
    setMinimumSize(560, 380);

    connect(layerBox, &QListWidget::itemChanged, this, &TKartenForm::LayerChecked);
    // Qt reports the target of a move as the row before which the item goes, counted while it
    // still stands at its old place. Moving row 0 behind row 2 arrives as 3 and becomes 2; moving
    // row 3 up to row 1 arrives as 1 and stays 1.
    connect(layerBox->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int start, int, const QModelIndex&, int row) {
                LayerRowsMoved(start, row > start ? row - 1 : row);
            });
    connect(stationBox, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* item) { TypeChecked(stationBox, item); });
    connect(sensorBox, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* item) { TypeChecked(sensorBox, item); });
    // editingFinished comes on Enter and again when the focus leaves; StoreMapName drops the
    // repeat by comparing with loadedName.
    connect(nameEdit, &QLineEdit::editingFinished, this, &TKartenForm::StoreMapName);
    connect(&view, &TMapView::LayersReloaded, this, &TKartenForm::FillLayerList);
    // Runs last because it sets texts on the widgets created above.
    ApplyLanguage();
}

void TKartenForm::ApplyLanguage()
{
    setWindowTitle(LangText(CaptionText));
    menu->setTitle(LangMenuText(MapMenuText));
    addAction->setText(LangMenuText(AddLayerText));
    removeAction->setText(LangMenuText(RemoveLayerText));
    clearAction->setText(LangMenuText(ClearLayersText));
    layerLabel->setText(LangText(LayerText));
    stationLabel->setText(LangText(StationTypesText));
    sensorLabel->setText(LangText(SensorTypesText));
    nameLabel->setText(LangText(MapNameText));
    coXLabel->setText(LangText(CoordinatesText) + QStringLiteral(" x:"));
    coYLabel->setText(LangText(CoordinatesText) + QStringLiteral(" y:"));
    zoomGroup->setTitle(LangText(ShowValuesText));
    zoomLabel->setText(LangText(ZoomLevelText));
    saveZoomButton->setText(LangMenuText(SaveText));
    // Type 1 carries the program's own name, not the table's; the other names are the tables'.
    for (QListWidget* box : {stationBox, sensorBox}) {
        // Before FillTypeLists has run there is no item 0 to rename.
        if (box->count() == 0)
            continue;
        const QSignalBlocker blocker(box); // a new text is no new check mark to store
        box->item(0)->setText(FirstTypeListName());
    }
}

// Rebuilds both lists, with row i standing for entry i of the type table and for position i of the
// map's checks. Where the map holds fewer checks than there are types, the entry's own state
// counts: with 3 checks and 5 types, rows 3 and 4 take entries[i].Checked.
void TKartenForm::FillTypeLists()
{
    const QSignalBlocker stations(stationBox);
    const QSignalBlocker sensors(sensorBox);
    const auto fill = [](QListWidget* list, const TSymbolTypeTable& table, const QList<bool>& checks) {
        list->clear();
        const QList<TTypeListEntry> entries = TypeListEntries(table, std::nullopt);
        for (int i = 0; i < entries.size(); ++i)
            CheckItem(list, entries[i].Text, i < checks.size() ? checks[i] : entries[i].Checked);
    };
    fill(stationBox, StationTypes, MapTypeChecks.Stations);
    fill(sensorBox, SensorTypes, MapTypeChecks.Sensors);
}

// Rebuilds the rows from the view's list, which also drops the selection. loadedName takes the
// current name together with the edit, so leaving the field untouched writes nothing.
void TKartenForm::FillLayerList()
{
    const QSignalBlocker blocker(layerBox);
    // While this is set LayerChecked ignores item changes, a second guard beside the blocked
    // signals.
    filling = true;
    layerBox->clear();
    for (const TLayerListItem& item : view.LayerList())
        CheckItem(layerBox, item.Name, item.Checked);
    filling = false;
    loadedName = CurrentMapName;
    nameEdit->setText(CurrentMapName);
}

void TKartenForm::showEvent(QShowEvent* event)
{
    // The far edges are computed from the near ones: Left 100 with Width 50 shows 100.000 and
    // 150.000.
    const TMapExtent full = view.FullMapExtent();
    xminLabel->setText(QString::number(full.Left, 'f', 3));
    xmaxLabel->setText(QString::number(full.Left + full.Width, 'f', 3));
    yminLabel->setText(QString::number(full.Bottom, 'f', 3));
    ymaxLabel->setText(QString::number(full.Bottom + full.Height, 'f', 3));
    // An invalid workspace number must not index the zoom arrays; the boxes then keep their
    // values. Signals are blocked because loading a value would count as a change.
    if (ValidWorkspace(CurrentWorkspace)) {
        const QSignalBlocker x(xZoom);
        const QSignalBlocker y(yZoom);
        xZoom->setValue(LiveMapZoomX[static_cast<size_t>(CurrentWorkspace)]);
        yZoom->setValue(LiveMapZoomY[static_cast<size_t>(CurrentWorkspace)]);
    }
    // Freshly loaded values need no saving; the button comes back with the first change.
    saveZoomButton->setEnabled(false);
    QWidget::showEvent(event);
}

bool TKartenForm::eventFilter(QObject* watched, QEvent* event)
{
    // Delete and Backspace remove the current layer, and the view is hidden once no layer is left.
    // Returning true keeps the list from handling the key as well.
    if (watched == layerBox && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Delete || key == Qt::Key_Backspace) && layerBox->currentRow() >= 0) {
            RemoveLayer(layerBox->currentRow());
            view.setVisible(!view.Layers().Layers.empty());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Copies a check mark into the layer and into the view's list entry, both found by the item's row.
// The row is tested against each list separately, so neither is indexed past its end.
void TKartenForm::LayerChecked(QListWidgetItem* item)
{
    const int row = layerBox->row(item);
    TMapLayers& map = view.Layers();
    if (filling || row < 0 || row >= static_cast<int>(map.Layers.size()))
        return;
    map.Layers[static_cast<size_t>(row)].Visible = item->checkState() == Qt::Checked;
    if (row < static_cast<int>(view.LayerList().size()))
        view.LayerList()[static_cast<size_t>(row)].Checked = item->checkState() == Qt::Checked;
    view.LayersChanged();
}

// The common end of a reorder by dragging or by MoveLayer; the widget already shows the new order,
// and to is the layer's final index.
void TKartenForm::LayerRowsMoved(int from, int to)
{
    TMapLayers& map = view.Layers();
    MoveMapLayer(map, view.LayerList(), from, to);
    RenumberMapLayers(WorkspaceMap, MapLayerNames(map));
    // The contour layer may have shifted even when another layer was moved past it, so its index
    // is looked up again; a negative index is left alone.
    if (ContourLayerIndex >= 0)
        ContourLayerIndex = FindContourLayer(map);
    view.LayersChanged();
}

// Moves a layer by code rather than by dragging; to is its final row. With rows A, B, C, moving 0
// to 2 takes A out and inserts it at 2, giving B, C, A. Equal or out-of-range rows are ignored.
void TKartenForm::MoveLayer(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= layerBox->count() || to >= layerBox->count())
        return;
    {
        // Taking an item out and inserting it sends no rowsMoved, so LayerRowsMoved is called by
        // hand after this block.
        const QSignalBlocker blocker(layerBox);
        filling = true;
        QListWidgetItem* item = layerBox->takeItem(from);
        layerBox->insertItem(to, item);
        filling = false;
    }
    LayerRowsMoved(from, to);
}

// Takes a layer out of the view's lists, the widget and the stored rows under the same index,
// which therefore has to mean the same layer in all of them when the call begins.
void TKartenForm::RemoveLayer(int index)
{
    TMapLayers& map = view.Layers();
    if (index < 0 || index >= static_cast<int>(map.Layers.size()))
        return;
    RemoveMapLayer(map, view.LayerList(), index);
    {
        const QSignalBlocker blocker(layerBox);
        // takeItem gives the item up to the caller, who has to delete it.
        delete layerBox->takeItem(index);
    }
    DeleteMapLayer(CurrentWorkspace, index);
    // Layers behind the removed one move up by one place, so the contour index has to be adjusted
    // to the removal.
    ContourLayerIndex = ContourIndexAfterRemoval(ContourLayerIndex, index);
    view.LayersChanged();
}

// Empties the map in the order window, view, table, name. Refusing the question changes nothing; a
// failure at the table ends the method before the map name is cleared.
void TKartenForm::ClearLayers()
{
    if (!Confirm(LangText(ClearLayersQuestion)))
        return;
    {
        const QSignalBlocker blocker(layerBox);
        layerBox->clear();
    }
    view.RemoveAllLayers();
    auto table = OpenWorkspaceTable(WorkspaceFolder(CurrentWorkspace), QStringLiteral("WS_MAP"),
                                    CurrentWorkspace, TOpenMode::Exclusive);
    if (!table)
        return; // the layers stay stored; the opening showed why
    try {
        table->EmptyTable();
    } catch (const std::exception& error) {
        ShowMessage(QString::fromUtf8(error.what()));
        return;
    }
    // Lets go of the exclusively opened table before StoreMapName writes the header row.
    table.reset();
    // clear() raises no editingFinished, so the empty name is stored by the explicit call.
    nameEdit->clear();
    StoreMapName();
}

// Writes only a name that differs from the one last loaded or stored; the main window's title
// follows at once.
void TKartenForm::StoreMapName()
{
    const QString name = nameEdit->text();
    if (name == loadedName)
        return;
    loadedName = name;
    CurrentMapName = name;
    WriteMapHeaderRow(WorkspaceMap, name);
    SetCaption();
}

// Keeps the check under the item's row and redraws the map. The kept list may be shorter than the
// widget and is filled up with true first: with 2 checks and 5 types, unchecking row 3 adds true
// for rows 2 to 4 and then sets row 3 to false.
void TKartenForm::TypeChecked(QListWidget* list, QListWidgetItem* item)
{
    QList<bool>& checks = list == stationBox ? MapTypeChecks.Stations : MapTypeChecks.Sensors;
    const int row = list->row(item);
    while (checks.size() < list->count())
        checks.append(true);
    checks[row] = item->checkState() == Qt::Checked;
    // The first type's state is also stored as a setting of its own, whichever row was changed.
    if (list->count() > 0)
        StoreShowFirstType(list == stationBox ? QStringLiteral("ShowStation1")
                                              : QStringLiteral("ShowSensor1"),
                           list->item(0)->checkState() == Qt::Checked);
    view.RefreshMap();
}

void TKartenForm::SaveZoom()
{
    if (!ValidWorkspace(CurrentWorkspace))
        return;
    LiveMapZoomX[static_cast<size_t>(CurrentWorkspace)] = xZoom->value();
    LiveMapZoomY[static_cast<size_t>(CurrentWorkspace)] = yZoom->value();
    // An empty text means that the values were saved; otherwise it is the message to show.
    const QString error = SaveLiveMapZoom(WorkspaceFolder(CurrentWorkspace), xZoom->value(), yZoom->value());
    if (!error.isEmpty())
        ShowMessage(error);
    saveZoomButton->setEnabled(false);
}
