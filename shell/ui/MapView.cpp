/*
 * Draws the workspace map and turns mouse input into zooming, panning, selection and window
 * requests. Layer changes run through LayersChanged, which rebuilds the cached picture, while
 * zooming, panning and centring run through SetExtent. Both drop the live values, which the next
 * DrawCurrentValuesInMap collects again. Painting places the symbols afresh and keeps their areas
 * and those of the value boxes; the mouse handlers find nodes by these areas, so hits follow what
 * was last painted.
 */
#include "shell/ui/MapView.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramOptions.h"
#include "core/base/ProgramState.h"
#include "core/base/Services.h"
#include "core/stations/WorkspaceLoader.h"
#include "core/ui/PrintDialog.h"
#include "shell/map/MapContour.h"
#include "shell/map/MapGeometry.h"
#include "shell/map/MapLayerEdit.h"
#include "shell/ui/CurrentValueForm.h"
#include "shell/ui/StationTreePanel.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

namespace {

constexpr int HoverMilliseconds = 200;
constexpr int PropertiesText = 110;
constexpr int ReadOperateText = 73;
constexpr int EvaluateText = 117;
constexpr int FullSizeText = 379;
constexpr int ReZoomText = 8300;
constexpr int ContourText = 259;
constexpr int ContourPixels = 5;
constexpr int ContourLevelField = 2;
constexpr int MarkWidth = 16;
constexpr int MarkHeight = 15;
constexpr int NewLayerColour = 0xB0D8C0; // pale green, until the user picks one
const QString CaptionPrefix = QStringLiteral("VANTOR 3 - ");

bool IsStation(const TTreeNode* node)
{
    return node && node->DataAs<TMS>();
}
bool IsSensor(const TTreeNode* node)
{
    return node && node->DataAs<TSensor>();
}

} // namespace

TMapView::TMapView(TStationTreePanel* tree, QWidget* parent) : QWidget(parent), tree(tree)
{
    setObjectName(QStringLiteral("Map1"));
    // Without tracking, Qt reports moves only while a button is down, and neither hover texts nor
    // contour levels would follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Qt then does not erase the background, so PaintMap has to cover the whole widget, which is
    // why it fills it with white when there are no layers.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(50, 50);
    // Each move restarts the timer, so it fires once, after the pointer has rested for the whole
    // interval.
    hoverTimer.setSingleShot(true);
    hoverTimer.setInterval(HoverMilliseconds);
    hoverTimer.setObjectName(QStringLiteral("Timer1"));
    connect(&hoverTimer, &QTimer::timeout, this, &TMapView::HoverTimeout);

    popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("KartePopup"));
    // The actions are made without text: ApplyLanguage supplies the fixed ones, and PreparePopup
    // the evaluate item's, which depends on the selection.
    propertiesAction = popup->addAction(QString(), this, [this] {
        if (this->tree)
            this->tree->ShowProperties();
    });
    propertiesAction->setObjectName(QStringLiteral("EigenschaftenMenuItem"));
    evaluateAction = popup->addAction(QString(), this, [this] {
        if (this->tree)
            this->tree->Evaluate();
    });
    evaluateAction->setObjectName(QStringLiteral("AuswertenMenuItem"));
    const char* const pluginNames[] = {"StationPluginMenuItem2", "SensorPluginMenuItem2"};
    for (size_t i = 0; i < pluginMenus.size(); ++i) {
        pluginMenus[i] = popup->addMenu(QStringLiteral("Plugins"));
        pluginMenus[i]->setObjectName(QLatin1String(pluginNames[i]));
        // Stays hidden until PreparePopup finds that the menu has entries and that the selected
        // node is of its kind.
        pluginMenus[i]->menuAction()->setVisible(false);
    }
    popup->addSeparator();
    reZoomAction = popup->addAction(QString(), this, &TMapView::ZoomBack);
    reZoomAction->setObjectName(QStringLiteral("ReZoomMenuItem"));
    fullExtentAction = popup->addAction(QString(), this, &TMapView::FullExtent);
    fullExtentAction->setObjectName(QStringLiteral("FullExtentMenuItem"));
    connect(popup, &QMenu::aboutToShow, this, &TMapView::PreparePopup);

    map.ClientWidth = width();
    map.ClientHeight = height();
    SetMarkColor(ProgramOptions.Map_Marker_Color);
    ApplyLanguage();
    TService<IMainMapView>::Register(this);
    TService<INewValueViewService>::Register(this);
}

// Each service is withdrawn only while it still points to this view, so another view registered in
// the meantime keeps its place.
TMapView::~TMapView()
{
    if (TService<INewValueViewService>::Get() == this)
        TService<INewValueViewService>::Register(nullptr);
    if (TService<IMainMapView>::Get() == this)
        TService<IMainMapView>::Register(nullptr);
}

void TMapView::ApplyLanguage()
{
    propertiesAction->setText(LangText(PropertiesText));
    reZoomAction->setText(LangText(ReZoomText));
    fullExtentAction->setText(LangText(FullSizeText));
}

// ---- IMainMapView

QImage TMapView::MapPicture()
{
    // The picture has the widget's pixel size and leaves out the mark, the live values and the
    // zoom band.
    QImage picture(size(), QImage::Format_RGB32);
    QPainter painter(&picture);
    PaintMap(painter, false);
    return picture;
}

QPointF TMapView::MapPointToPixel(double x, double y)
{
    return MapToPixel(map, QPointF(x, y));
}

void TMapView::RefreshMap()
{
    live = {}; // drawn again by the next heartbeat
    valueBoxAreas.clear();
    update();
}

// The zoom history is cleared because its extents belong to the previous layers. The extent is set
// before LayersChanged, which draws the cached picture at once and so needs the final view.
void TMapView::LoadWorkspaceMap(int number)
{
    workspace = number;
    LoadMapLayers(map, number, 1, &layerList);
    zoom.Clear();
    placement = {};
    valueBoxAreas.clear();
    live = {};
    fullExtent = FullExtentOf(map);
    SetExtent(fullExtent);
    LayersChanged();
    emit LayersReloaded();
}

void TMapView::ShowNode(TTreeNode* node)
{
    // With no node, or with centring switched off, the view stays where it is and only the mark is
    // painted anew.
    if (ProgramOptions.Center_Map && node)
        CentreNode(node);
    update(); // the mark follows the selection
}

void TMapView::RemoveAllLayers()
{
    map.Clear();
    wantedExtent = {};
    layerList.clear();
    ContourLayerIndex = -1;
    zoom.Clear();
    placement = {};
    valueBoxAreas.clear();
    live = {};
    LayersChanged();
    emit LayersReloaded();
}

// Goes back one zoom step; once the history is empty it shows the full extent instead.
void TMapView::ZoomBack()
{
    TMapExtent extent;
    SetExtent(zoom.Pop(extent) ? extent : fullExtent);
}

// Leaves the zoom history alone, so ZoomBack can still return to an earlier extent afterwards.
void TMapView::FullExtent()
{
    SetExtent(fullExtent);
}

// ---- Layers

void TMapView::LayersChanged()
{
    fullExtent = FullExtentOf(map);
    // The picture is drawn right here rather than at the next paint, to collect the files that
    // could not be drawn and report them once for this change.
    cache.Invalidate();
    QStringList skipped;
    if (!map.Layers.empty())
        cache.Picture(map, &skipped);
    ReportSkippedLayers(skipped);
    RefreshMap();
}

void TMapView::ReportSkippedLayers(const QStringList& skipped)
{
    for (const QString& file : skipped)
        ShowMessage(LangText1(470, file));
}

void TMapView::AddLayer()
{
    const QString file = QFileDialog::getOpenFileName(
        this, QString(), WorkspaceFolder(workspace),
        QStringLiteral("Shape Files (*.shp);;Image Files (*.bmp);;TIFF Image (*.tif)"));
    if (file.isEmpty())
        return;
    const QFileInfo info(file);
    // Three letters are enough to tell the kinds apart: "shp" gives SHP, and both "tif" and "tiff"
    // give TIF.
    const QString kind = info.suffix().left(3).toUpper();
    // Must be counted before the layer is added. Zero marks the first layer, which asks for the
    // map name, may set the caption and fits the view.
    const int before = static_cast<int>(map.Layers.size());
    TNewLayerRow row{info.absolutePath(), info.completeBaseName(), kind, 0};
    if (kind == QLatin1String("SHP")) {
        row.Color = AskLayerColor ? AskLayerColor(NewLayerColour) : NewLayerColour;
        AddShapeLayer(map, info.absolutePath() + QLatin1Char('/') + info.completeBaseName(), row.Color, true,
                      &layerList);
    } else {
        AddImageLayer(map, file, &layerList, true);
    }
    if (before == 0) {
        CurrentMapName.clear();
        if (AskMapName)
            AskMapName(CurrentMapName);
    }
    // The caption changes only if the layer was stored and was the first one; later layers leave
    // the main window's title as it is.
    if (StoreAddedLayer(workspace, row, before, CurrentMapName) && before == 0) {
        if (auto* caption = TService<IMainWindowCaption>::Get())
            caption->SetMainCaption(CaptionPrefix + CurrentMapName);
    }
    if (ContourLayerIndex >= 0)
        ++ContourLayerIndex; // the new layer went on top
    // Only a first layer sets the view; a further one keeps the current zoom. This precedes
    // LayersChanged so that the picture is drawn at the new extent.
    if (before == 0)
        SetExtent(FullExtentOf(map));
    LayersChanged();
    emit LayersReloaded();
}

void TMapView::PrintMap()
{
    if (map.Layers.empty())
        return;
    QPrinter printer;
    printer.setDocName(CurrentMapName);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QImage picture = MapPicture();
    PrintShowingFailure(printer, [&] {
        QPainter painter(&printer);
        const QRect page = painter.viewport();
        QSize target = picture.size();
        // Fits the picture into the page without distortion: 800 x 600 on a page of 3000 x 1800
        // becomes 2400 x 1800, placed at the top left.
        target.scale(page.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRect(page.topLeft(), target), picture);
    });
}

// ---- Drawing

void TMapView::SetExtent(const TMapExtent& extent)
{
    // Keeps the extent as asked for, since resizeEvent fits it again to each new window shape. The
    // live values and their box areas were gathered for the previous view and are dropped with it.
    wantedExtent = extent;
    SetMapExtent(map, extent);
    live = {};
    valueBoxAreas.clear();
    update();
}

TTreeNode* TMapView::ShownWorkspaceNode() const
{
    // A cleared selection takes only the mark away: the workspace's stations stay on its map.
    return SelectedNode ? WorkspaceNodeOf(SelectedNode) : CurrentWorkspaceNode;
}

void TMapView::PlaceSymbolsNow()
{
    // Emptied first, so that an early return leaves no old areas behind for the mouse to hit.
    placement = {};
    if (map.Layers.empty() || width() < 3 || !ShownWorkspaceNode())
        return;
    placement = PlaceSymbols(ShownWorkspaceNode(), map, MapTypeChecks);
}

void TMapView::PaintMap(QPainter& painter, bool withOverlays)
{
    if (map.Layers.empty()) {
        painter.fillRect(rect(), Qt::white);
        return;
    }
    // A layer that cannot be drawn was reported when the layers changed, not at every zoom.
    painter.drawImage(0, 0, cache.Picture(map, nullptr));
    PlaceSymbolsNow();
    PaintSymbols(painter, map, placement);
    if (!withOverlays)
        return;
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const TArea& area : placement.Areas) {
        // Compares the data behind the nodes, not the nodes themselves, so a symbol is also marked
        // when another node with the same data is selected.
        if (SelectedNode && area.Node->Data() == SelectedNode->Data()) {
            painter.setPen(QPen(markColour, 1));
            painter.setBrush(Qt::NoBrush);
            // Top and Bottom may come in either order, so the smaller one is the upper edge. A one
            // pixel pen adds a pixel to each dimension: a rectangle of 15 x 14 frames 16 x 15
            // pixels.
            painter.drawRect(area.Left, std::min(area.Top, area.Bottom), MarkWidth - 1, MarkHeight - 1);
        }
    }
    // The areas returned are kept so that SymbolAtPoint finds a node by its value box as well as
    // by its symbol.
    valueBoxAreas = PaintValueBoxes(painter, map, live.Boxes);
    PaintLabels(painter, map, live.Labels);
    if (drag == TDrag::Band) {
        painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
        painter.setBrush(QColor(0, 0, 255, 30));
        // Normalized because the band may be drawn up or to the left, which would give negative
        // sizes.
        painter.drawRect(QRect(pressPoint, currentPoint).normalized());
    }
}

void TMapView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintMap(painter, true);
}

void TMapView::resizeEvent(QResizeEvent* event)
{
    map.ClientWidth = width();
    map.ClientHeight = height();
    // Fitted again from the extent asked for, not from the last fitted one: a map made low for a
    // while grows back to it once it is high again.
    SetMapExtent(map, wantedExtent.Width > 0 ? wantedExtent : fullExtent);
    QWidget::resizeEvent(event);
}

void TMapView::RefreshSensorValue(QObject* window, const TSensor& sensor)
{
    RefreshCurrentValueWindow(window, sensor);
}

void TMapView::DrawCurrentValuesInMap()
{
    if (map.Layers.empty() || !ShownWorkspaceNode() || !LiveValuesInMap)
        return;
    const int current = CurrentWorkspace;
    TLiveValueSettings settings;
    settings.DisplayAllValues = ProgramOptions.Display_all_values;
    // The zoom factors are indexed by workspace number, starting at 1. Outside the range the
    // settings keep their defaults and the arrays are not touched.
    if (current >= 1 && current <= MaxWorkspaces) {
        settings.XZoom = LiveMapZoomX[static_cast<size_t>(current)];
        settings.YZoom = LiveMapZoomY[static_cast<size_t>(current)];
    }
    live = CollectLiveValues(ShownWorkspaceNode(), map, fullExtent, settings);
    update(); // the layers come from the cache: only symbols and values are painted again
}

void TMapView::SetMarkColor(int windowsColour)
{
    markColour = WindowsColor(windowsColour);
    update();
}

// ---- Centring

void TMapView::CentreOn(QPointF point)
{
    TMapExtent extent = map.Extent;
    // Keeps the size and moves the lower left corner: for an extent 200 wide and 100 high, the
    // point (1000, 500) gives Left 900 and Bottom 450.
    extent.Left = point.x() - extent.Width / 2;
    extent.Bottom = point.y() - extent.Height / 2;
    SetExtent(extent);
}

void TMapView::CentreNode(TTreeNode* node)
{
    if (map.Layers.empty())
        return;
    if (const TSensor* sensor = node->DataAs<TSensor>()) {
        // Type numbers start at 1, and 0 or less counts as type 1. A type switched off in
        // MapTypeChecks leaves the view alone, while a number beyond the list counts as switched
        // on.
        const int type = std::max(1, sensor->MapSymbol);
        if (type <= MapTypeChecks.Sensors.size() && !MapTypeChecks.Sensors[type - 1])
            return;
        // An x of 0 means that the sensor has no map point of its own; the view is then centred on
        // its parent station below.
        if (sensor->MapX[1] != 0) {
            CentreOn(QPointF(sensor->MapX[1], sensor->MapY[1]));
            return;
        }
        node = node->Parent();
    }
    if (const TMS* station = node->DataAs<TMS>()) {
        const int type = std::max(1, station->MapSymbol);
        if (type > MapTypeChecks.Stations.size() || MapTypeChecks.Stations[type - 1])
            CentreOn(QPointF(station->MapX[1], station->MapY[1]));
        return;
    }
    SetExtent(fullExtent); // a workspace or region shows the whole map
}

// ---- Mouse

TTreeNode* TMapView::SymbolAtPoint(int x, int y) const
{
    // The leading :: selects the free function; without it the method's name would hide that one.
    return ::SymbolAtPoint(placement.Areas, valueBoxAreas, x, y);
}

// Runs each time the popup is about to open, so texts, enabling and plug-in menus match the
// current selection and zoom history.
void TMapView::PreparePopup()
{
    const bool station = IsStation(SelectedNode);
    evaluateAction->setText(LangText(station ? ReadOperateText : EvaluateText));
    if (station || IsSensor(SelectedNode))
        EnableWindowItem(evaluateAction, station ? TShellWindow::CommunicationWindow : TShellWindow::EvaluateSensor);
    else
        evaluateAction->setEnabled(false);
    reZoomAction->setEnabled(zoom.HasHistory());
    pluginMenus[0]->menuAction()->setVisible(station && !pluginMenus[0]->isEmpty());
    pluginMenus[1]->menuAction()->setVisible(IsSensor(SelectedNode) && !pluginMenus[1]->isEmpty());
}

QMenu* TMapView::PluginMenu(int level) const
{
    // Level 2 gives entry 0 and level 3 entry 1; other levels have no menu, so callers must expect
    // null.
    return level == 2 || level == 3 ? pluginMenus[size_t(level - 2)] : nullptr;
}

void TMapView::OpenPopup(const QPoint& globalPosition)
{
    popup->popup(globalPosition);
}

// A station opens its current values and a sensor its evaluation; a node of another kind opens
// nothing.
void TMapView::ClickSymbol(TTreeNode* node)
{
    TShellWindowRequest request;
    request.Workspace = CurrentWorkspace;
    request.Node = node;
    request.Shift = ShiftHeld;
    if (TMS* station = node->DataAs<TMS>()) {
        request.Station = station->Number;
        request.Caption = QStringLiteral("Station: ") + station->Name;
        OpenShellWindow(TShellWindow::CurrentValues, request);
    } else if (const TSensor* sensor = node->DataAs<TSensor>()) {
        request.Station = sensor->Station ? sensor->Station->Number : QString();
        request.Sensor = sensor->Number;
        request.Direct = true;  // the map shows the series as stored, at once
        OpenShellWindow(TShellWindow::EvaluateSensor, request);
    }
}

void TMapView::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    ShiftHeld = event->modifiers() & Qt::ShiftModifier;
    TTreeNode* node = SymbolAtPoint(point.x(), point.y());
    DragTreeNode = node;
    pressPoint = currentPoint = point;
    if (event->button() == Qt::RightButton || event->button() == Qt::MiddleButton) {
        if (node) {
            if (tree) {
                tree->View()->setFocus();
                // The node under the pointer is selected before the popup opens, because
                // PreparePopup works from SelectedNode.
                tree->View()->SelectNode(node);
            }
            OpenPopup(event->globalPosition().toPoint());
        } else if (!map.Layers.empty()) {
            drag = TDrag::Pan;
            // Remembers the view at the press; mouseMoveEvent measures the whole pan from it.
            pressExtent = map.Extent;
            setCursor(Qt::ClosedHandCursor);
        }
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    if (!node) {
        if (!map.Layers.empty())
            drag = TDrag::Band;
        return;
    }
    // With Shift the press starts dragging the node; without it the symbol's window opens on the
    // press, not on the release.
    if (ShiftHeld)
        StartTreeNodeDrag(this, node);
    else
        ClickSymbol(node);
}

void TMapView::mouseMoveEvent(QMouseEvent* event)
{
    currentPoint = event->position().toPoint();
    if (drag == TDrag::Band) {
        update();
        return;
    }
    if (drag == TDrag::Pan) {
        const QPointF shift = currentPoint - pressPoint;
        // Starts from the extent at the press with the whole shift so far, so rounding does not
        // add up over many moves. The signs differ because pixel y grows downwards and map y
        // upwards: at 2 units per pixel, 10 pixels right and 5 down lower Left by 20 and raise
        // Bottom by 10.
        TMapExtent extent = pressExtent;
        extent.Left -= PixelsToMapDistance(map, shift.x());
        extent.Bottom += PixelsToMapDistance(map, shift.y());
        SetExtent(extent);
        return;
    }
    hoverPoint = currentPoint;
    hoverTimer.stop();
    // An index of -1 means no contour layer, and the hover text waits for the timer. Otherwise the
    // level is looked up at every move, without delay.
    if (ContourLayerIndex == -1)
        hoverTimer.start();
    else
        ShowContourLevel();
}

void TMapView::ShowContourLevel()
{
    if (!ShowHoverText || map.Layers.empty())
        return;
    // Clears the old level first, so the text disappears when no contour line is near.
    ShowHoverText(QString());
    if (ContourLayerIndex < 0 || ContourLayerIndex >= static_cast<int>(map.Layers.size()))
        return;
    const TMapLayer& contour = map.Layers[static_cast<size_t>(ContourLayerIndex)];
    // The tolerance is given in pixels and converted to map units, so a line is equally easy to
    // hit at any zoom.
    const int record =
        ShapeNear(contour, PixelToMap(map, hoverPoint), PixelsToMapDistance(map, ContourPixels));
    if (record >= 0)
        ShowHoverText(LangText(ContourText) + QStringLiteral(": ") +
                      ShapeAttribute(contour.FileName, record, ContourLevelField));
}

void TMapView::mouseReleaseEvent(QMouseEvent* event)
{
    const TDrag was = drag;
    drag = TDrag::None;
    unsetCursor();
    if (was != TDrag::Band) {
        update();
        return;
    }
    const QRect band = QRect(pressPoint, event->position().toPoint()).normalized();
    // A band this small is taken for a click and leaves view and history alone. QRect counts both
    // end pixels: from x 10 to 11 is 2 wide and ignored, from 10 to 12 is 3 wide and enough.
    if (band.width() < 3 || band.height() < 3) {
        update();
        return;
    }
    // Pushed before the view changes, so ZoomBack returns to it. Panning and centring add nothing
    // to the history.
    zoom.Push(map.Extent);
    const QPointF a = PixelToMap(map, band.topLeft());
    const QPointF b = PixelToMap(map, band.bottomRight());
    SetExtent(ExtentOfRect(QRectF(a, b)));
}

void TMapView::HoverTimeout()
{
    if (!ShowHoverText)
        return;
    IJobSchedulerService* jobs = TService<IJobSchedulerService>::Get();
    // With no scheduler registered the program counts as idle. While jobs run, or while the window
    // is not active, the text is cleared instead of looked up.
    const bool idle = !jobs || jobs->AllJobsIdle();
    if (!idle || !isActiveWindow()) {
        ShowHoverText(QString());
        return;
    }
    // Searches the symbols only, whereas a click also finds a node by its value box.
    for (const TArea& area : placement.Areas) {
        if (AreaContains(area, hoverPoint.x(), hoverPoint.y())) {
            ShowHoverText(area.Node->Text());
            return;
        }
    }
    ShowHoverText(QString());
}

void TMapView::focusInEvent(QFocusEvent* event)
{
    hoverTimer.start();
    QWidget::focusInEvent(event);
}

void TMapView::focusOutEvent(QFocusEvent* event)
{
    hoverTimer.stop();
    if (ShowHoverText)
        ShowHoverText(QString());
    QWidget::focusOutEvent(event);
}

void TMapView::leaveEvent(QEvent* event)
{
    // Stops a pending timeout from looking up a point the pointer has already left.
    hoverTimer.stop();
    QWidget::leaveEvent(event);
}
