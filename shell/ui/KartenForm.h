#pragma once

// The map configuration window: the current workspace's layers in drawing order with their
// visibility, reordering, adding and removing them, the map's name, which station and sensor
// types the map draws, and the zoom level from which the current values are drawn. Created once
// and shown without blocking.

#include "core/ui/FormTranslation.h"

#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QAction;
class QGroupBox;
class QPushButton;
class QSpinBox;
class TMapView;

class TKartenForm : public QWidget, public TTranslatableForm {
    Q_OBJECT
public:
    explicit TKartenForm(TMapView& view, QWidget* parent = nullptr);
    void ApplyLanguage() override;

    // The type lists from the type tables and the map's checks (after the types are read).
    void FillTypeLists();
    // The layer list from the map's layers (after a workspace's map was loaded or changed).
    void FillLayerList();

    void RemoveLayer(int index);
    void ClearLayers();
    void MoveLayer(int from, int to);
    void StoreMapName();
    void SaveZoom();

    // Asks before every layer goes; message boxes unless a test replaces it.
    std::function<bool(const QString& question)> Confirm;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LayerChecked(QListWidgetItem* item);
    void TypeChecked(QListWidget* list, QListWidgetItem* item);
    void LayerRowsMoved(int from, int to);

    TMapView& view;
    QMenu* menu;
    QAction* addAction;
    QAction* removeAction;
    QAction* clearAction;
    QLabel* layerLabel;
    QLabel* stationLabel;
    QLabel* sensorLabel;
    QLabel* nameLabel;
    QListWidget* layerBox;
    QListWidget* stationBox;
    QListWidget* sensorBox;
    QLineEdit* nameEdit;
    QLabel* coXLabel;
    QLabel* coYLabel;
    QLabel* xminLabel;
    QLabel* xmaxLabel;
    QLabel* yminLabel;
    QLabel* ymaxLabel;
    QGroupBox* zoomGroup;
    QLabel* zoomLabel;
    QSpinBox* xZoom;
    QSpinBox* yZoom;
    QPushButton* saveZoomButton;
    QString loadedName;
    bool filling = false;
};
