#pragma once

// The map half of the main window: the current workspace's layers (cached as a picture), a
// symbol for every station and sensor, the current values on the heartbeat, the mark on the
// selected symbol, hover texts, the rubber band zoom with its history, panning, the map popup,
// dragging a symbol's node and printing.

#include "core/map/MapLayers.h"
#include "core/series/NewValueServices.h"
#include "core/ui/FormTranslation.h"
#include "shell/admin/MainWindowState.h"
#include "shell/map/LiveValues.h"
#include "shell/map/MapPainter.h"
#include "shell/map/MapSymbols.h"
#include "shell/map/MapZoom.h"

#include <array>
#include <QTimer>
#include <QWidget>
#include <functional>

class QMenu;
class QAction;
class TStationTreePanel;

class TMapView : public QWidget, public IMainMapView, public INewValueViewService, public TTranslatableForm {
    Q_OBJECT
public:
    explicit TMapView(TStationTreePanel* tree, QWidget* parent = nullptr);
    ~TMapView() override;

    void ApplyLanguage() override;

    // IMainMapView
    QImage MapPicture() override;
    QPointF MapPointToPixel(double x, double y) override;
    void RefreshMap() override;
    void LoadWorkspaceMap(int workspace) override;
    void ShowNode(TTreeNode* node) override;
    void RemoveAllLayers() override;
    void ZoomBack() override;
    void FullExtent() override;

    // INewValueViewService: a station's new alarm level recolours its symbol (RefreshMap); a new
    // value updates the sensor's line in the station's current-values window.
    void RefreshSensorValue(QObject* window, const TSensor& sensor) override;
    // The popup's plug-in sub-menu of tree level 2 (stations) or 3 (sensors); none for others.
    QMenu* PluginMenu(int level) const;

    // The heartbeat's pass: the current values of the all-stations region over the map.
    void DrawCurrentValuesInMap();
    // The frame colour of the mark on the selected symbol (Map_Marker_Color).
    void SetMarkColor(int windowsColour);

    // The layers and the configuration window's list of them.
    TMapLayers& Layers() { return map; }
    TLayerList& LayerList() { return layerList; }
    TMapExtent FullMapExtent() const { return fullExtent; }
    // After the layers themselves changed (added, removed, moved, shown or hidden).
    void LayersChanged();
    // The map menu's "Add layer": a shape file or picture on top, stored in WS_MAP.
    void AddLayer();
    void PrintMap();

    // The node at a pixel of the map.
    TTreeNode* SymbolAtPoint(int x, int y) const;
    const TSymbolPlacement& Symbols() const { return placement; }

    // The status bar's second panel; the main window connects it.
    std::function<void(const QString&)> ShowHoverText;
    // Asks for the map name of a first layer (the naming dialog; tests answer it).
    std::function<bool(QString& name)> AskMapName;
    // The colour of a new shape layer (a Windows colour value); a cancelled dialog keeps initial.
    std::function<int(int initial)> AskLayerColor;

signals:
    void LayersReloaded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void PaintMap(QPainter& painter, bool withOverlays);
    TTreeNode* ShownWorkspaceNode() const;
    void PlaceSymbolsNow();
    void SetExtent(const TMapExtent& extent);
    void CentreOn(QPointF point);
    void CentreNode(TTreeNode* node);
    void PreparePopup();
    void OpenPopup(const QPoint& globalPosition);
    void ClickSymbol(TTreeNode* node);
    void HoverTimeout();
    void ShowContourLevel();
    void ReportSkippedLayers(const QStringList& skipped);

    TStationTreePanel* tree;
    TMapLayers map;
    TLayerList layerList;
    TMapExtent fullExtent;
    TMapExtent wantedExtent;  // the last extent set, before it was fitted to the window's shape
    TMapLayerCache cache;
    TMapZoom zoom;
    TSymbolPlacement placement;
    std::vector<TArea> valueBoxAreas;
    TLiveValues live;
    QColor markColour = Qt::yellow;
    int workspace = 0;

    enum class TDrag { None, Band, Pan };
    TDrag drag = TDrag::None;
    QPoint pressPoint;
    QPoint currentPoint;
    TMapExtent pressExtent;
    QPoint hoverPoint;
    QTimer hoverTimer;

    QMenu* popup;
    std::array<QMenu*, 2> pluginMenus{};  // stations and sensors
    QAction* propertiesAction;
    QAction* evaluateAction;
    QAction* reZoomAction;
    QAction* fullExtentAction;
};
