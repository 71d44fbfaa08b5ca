/*
 * Keeps the sensor's point on a small map in step with the typed coordinates. The widget holds
 * only a copy of the point for drawing: a mouse action emits PointMoved, the sheet records the
 * point, fills the edits and hands it back through SetSymbol. Load comes first, because Shown
 * loads the layers for the workspace that Load has set. Store then writes the sheet's values into
 * the model.
 */
#include "shell/ui/SensorMapSheet.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/TextHelpers.h"
#include "core/ui/FormTranslation.h"
#include "shell/admin/TypeConfig.h"
#include "shell/map/MapGeometry.h"
#include "shell/map/MapSymbols.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace {

constexpr int InvalidFloatText = 417;
constexpr int SymbolSize = 16;

QString MapNumberText(float value)
{
    // Nine significant digits identify any float exactly, so 0.1f shows as 0.100000001 and a value
    // shown but not edited is not rounded.
    return QString::number(double(value), 'g', 9);
}

// The current map of the main window; a workspace has one map, so this is map 1.
int CurrentMapIndex()
{
    // The result lies between 0 and 4, the valid indexes of points and pointSet: a
    // CurrentMapNumber of 0 gives 0, one of 7 gives 4.
    return qBound(1, CurrentMapNumber, 5) - 1;
}

}  // namespace

TSensorMapWidget::TSensorMapWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Map"));
    setMinimumSize(260, 200);
    setMouseTracking(false);
}

void TSensorMapWidget::LoadLayers(int workspace)
{
    LoadMapLayers(map, workspace, 1, nullptr);
    loaded = true;
    // The cache may still hold a picture drawn from the layers before.
    cache.Invalidate();
    FullExtent();
}

void TSensorMapWidget::FullExtent()
{
    // The present widget size goes into the map first, so that the extent is set for the size on
    // screen.
    map.ClientWidth = width();
    map.ClientHeight = height();
    SetMapExtent(map, FullExtentOf(map));
    update();
}

void TSensorMapWidget::SetSymbol(QPointF mapPoint, bool set, QChar character)
{
    // No PointMoved is emitted here, so the sheet can answer that signal with SetSymbol without
    // starting a loop.
    point = mapPoint;
    pointSet = set;
    symbol = character;
    update();
}

QPointF TSensorMapWidget::PixelToMapPoint(QPoint pixel) const
{
    return PixelToMap(map, pixel);
}

void TSensorMapWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (loaded)
        painter.drawImage(0, 0, cache.Picture(map, nullptr));
    // Cleared on each paint, so that the place of a symbol no longer drawn is not kept for the hit
    // test in mousePressEvent.
    symbolRect = QRect();
    if (loaded && pointSet) {
        // The symbol's square in map units, rounded to the pixels it covers.
        const double half = PixelsToMapDistance(map, SymbolSize) / 2;
        // Map y grows upwards and pixel y downwards, so the upper corner takes point.y() plus
        // half.
        const QPointF topLeft = MapToPixel(map, {point.x() - half, point.y() + half});
        const QPointF bottomRight = MapToPixel(map, {point.x() + half, point.y() - half});
        symbolRect = QRectF(topLeft, bottomRight).toRect().normalized();
        PaintSymbol(painter, MapToPixel(map, point), symbol.isNull() ? QChar(u'?') : symbol, Qt::black, SymbolSize);
    }
    if (drag == TDrag::Band) {
        painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
        painter.drawRect(QRect(pressed, current).normalized());
    }
}

void TSensorMapWidget::resizeEvent(QResizeEvent*)
{
    map.ClientWidth = width();
    map.ClientHeight = height();
    // The same extent is set again, now for the new pixel size; Qt repaints a resized widget by
    // itself.
    SetMapExtent(map, map.Extent);
}

void TSensorMapWidget::mousePressEvent(QMouseEvent* event)
{
    pressed = current = event->position().toPoint();
    if (!pointSet) {
        // The press alone places the symbol. drag stays None, so the release that follows neither
        // moves nor zooms.
        emit PointMoved(PixelToMap(map, pressed));
        return;
    }
    // Strictly inside the symbol: the symbol is dragged; elsewhere a zoom rectangle is drawn.
    const QRect r = symbolRect;
    // QRect's right() is left() plus width minus 1: with left 10 and width 16 it is 25, and x from
    // 11 to 24 hits the symbol. An empty rectangle has right() below left(), so no press hits it.
    const bool onSymbol = r.left() < pressed.x() && pressed.x() < r.right() && r.top() < pressed.y() &&
                          pressed.y() < r.bottom();
    drag = onSymbol ? TDrag::Symbol : TDrag::Band;
}

void TSensorMapWidget::mouseMoveEvent(QMouseEvent* event)
{
    current = event->position().toPoint();
    // Only the zoom rectangle follows the mouse; a dragged symbol stays where it is until the
    // release sends its new point.
    if (drag == TDrag::Band)
        update();
}

void TSensorMapWidget::mouseReleaseEvent(QMouseEvent* event)
{
    current = event->position().toPoint();
    const TDrag ended = drag;
    drag = TDrag::None;
    // A movement shorter than Qt's drag distance counts as a click and has no effect. With a
    // distance of 10, 4 pixels right and 5 down make 9, which is too short.
    const bool moved = (current - pressed).manhattanLength() >= QApplication::startDragDistance();
    // The point goes to the mouse position itself, whatever part of the symbol was gripped.
    if (ended == TDrag::Symbol && moved)
        emit PointMoved(PixelToMap(map, current));
    if (ended == TDrag::Band && moved) {
        const QRectF band(PixelToMap(map, pressed), PixelToMap(map, current));
        // The rectangle may be drawn in any direction, and y is turned round between pixels and
        // map, so it is normalized before it becomes the extent.
        SetMapExtent(map, ExtentOfRect(band.normalized()));
    }
    // Wipes the dashed rectangle, also when the drag was too short to zoom.
    update();
}

TSensorMapSheet::TSensorMapSheet(TSensorDialogModel& dialogModel, QWidget* parent)
    : QWidget(parent), model(dialogModel)
{
    setObjectName(QStringLiteral("Karte_Sheet"));
    setProperty("textId", 78);
    auto* form = new QFormLayout;
    auto addEdit = [this, form](const char* name, int labelId, const QString& label) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        auto* caption = new QLabel(label, this);
        caption->setObjectName(QLatin1String(name) + QStringLiteral("Label"));
        if (labelId)
            SetTag(caption, labelId);
        form->addRow(caption, edit);
        // textEdited comes from typing only, not from setText, so filling the edits in Load does
        // not mark the model modified.
        connect(edit, &QLineEdit::textEdited, this, [this] { model.Modified = true; });
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
            double value = 0;
            // A text that is no number is reported but left in the edit; Store and EditsLeft skip
            // it and keep the former value.
            if (!TryStrToFloatLocal(edit->text().trimmed(), value)) {
                ShowMessage(LangText(InvalidFloatText));
                edit->setFocus();
            }
        });
        return edit;
    };
    eastingEdit = addEdit("rechts_Edit", 375, QString());
    northingEdit = addEdit("hoch_Edit", 376, QString());
    height1Edit = addEdit("h1_Edit", 378, QString());
    height2Edit = addEdit("h2_Edit", 0, QStringLiteral("h2"));
    mapXEdit = addEdit("map_x_Edit", 377, QString());
    mapYEdit = addEdit("map_y_Edit", 0, QStringLiteral("y"));
    symbolCombo = new QComboBox(this);
    symbolCombo->setObjectName(QStringLiteral("MapSymbolComboBox"));
    auto* symbolLabel = new QLabel(this);
    symbolLabel->setObjectName(QStringLiteral("MapSymbolLabel"));
    SetTag(symbolLabel, 380);
    form->addRow(symbolLabel, symbolCombo);
    mapCombo = new QComboBox(this);
    mapCombo->setObjectName(QStringLiteral("MapComboBox"));
    for (int i = 1; i <= 9; ++i)
        mapCombo->addItem(QString::number(i));
    mapCombo->setEnabled(false);  // the map shown is always the main window's current map
    auto* mapLabel = new QLabel(this);
    mapLabel->setObjectName(QStringLiteral("MapComboBoxLabel"));
    SetTag(mapLabel, 366);
    form->addRow(mapLabel, mapCombo);
    auto* fullSize = new QPushButton(this);
    fullSize->setObjectName(QStringLiteral("Voll_Button"));
    SetTag(fullSize, 379);
    form->addRow(QString(), fullSize);
    mapWidget = new TSensorMapWidget(this);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(mapWidget, 1);

    // The two map edits get these handlers on top of those from addEdit: typing marks the position
    // changed, leaving the edit moves the symbol.
    for (QLineEdit* edit : {mapXEdit, mapYEdit}) {
        connect(edit, &QLineEdit::textEdited, this, [this] {
            model.SummaryChanged = true;
            MarkPositionChanged();
        });
        connect(edit, &QLineEdit::editingFinished, this, &TSensorMapSheet::EditsLeft);
    }
    // activated is emitted for a choice by the user, not for the setCurrentIndex in Load.
    connect(symbolCombo, &QComboBox::activated, this, [this] {
        model.Modified = model.SummaryChanged = true;
        MarkPositionChanged();
        Redraw();
    });
    connect(fullSize, &QPushButton::clicked, mapWidget, &TSensorMapWidget::FullExtent);
    connect(mapWidget, &TSensorMapWidget::PointMoved, this, &TSensorMapSheet::PlacePoint);
}

void TSensorMapSheet::ApplyLanguage()
{
    TranslateComponents(this);
}

void TSensorMapSheet::Load(int workspaceNumber)
{
    workspace = workspaceNumber;
    const TSsParameter& r = model.Record;
    eastingEdit->setText(MapNumberText(r.Easting));
    northingEdit->setText(MapNumberText(r.Northing));
    height1Edit->setText(MapNumberText(r.Height1));
    height2Edit->setText(MapNumberText(r.Height2));
    for (int i = 0; i < 5; ++i) {
        // The record's arrays count from 1 and points from 0: MapX[1] goes into points[0].
        points[size_t(i)] = QPointF(r.MapX[i + 1], r.MapY[i + 1]);
        // Both coordinates must differ from 0. With MapX 120 and MapY 0 no symbol is drawn, and
        // the next press on the map places it.
        pointSet[size_t(i)] = r.MapX[i + 1] != 0 && r.MapY[i + 1] != 0;
    }
    mapXEdit->setText(MapNumberText(r.MapX[1]));
    mapYEdit->setText(MapNumberText(r.MapY[1]));
    symbolCombo->clear();
    for (int type = 1; type <= SensorTypes.Count; ++type)
        symbolCombo->addItem(SensorTypes.Type(type).Name);
    // Text 318 takes the place of the first type's name, or becomes the only entry when there are
    // no types. Index 0 therefore exists in either case.
    if (symbolCombo->count() > 0)
        symbolCombo->setItemText(0, LangText(318));
    else
        symbolCombo->addItem(LangText(318));
    // MapSymbol counts from 1: 3 selects index 2, while 0 or a number beyond the list falls back
    // to index 0.
    const int index = r.MapSymbol - 1;
    symbolCombo->setCurrentIndex(index >= 0 && index < symbolCombo->count() ? index : 0);
    mapCombo->setCurrentIndex(CurrentMapIndex());
    Redraw();
}

void TSensorMapSheet::Shown()
{
    // Loading waits until the sheet is first seen, so a dialog closed without visiting it reads no
    // layers.
    if (!mapWidget->Loaded())
        mapWidget->LoadLayers(workspace);
    Redraw();
}

void TSensorMapSheet::PlacePoint(QPointF point)
{
    const size_t current = size_t(CurrentMapIndex());
    points[current] = point;
    pointSet[current] = true;
    // setText raises no textEdited, so the flags that typing would set are set by hand below.
    mapXEdit->setText(MapNumberText(float(point.x())));
    mapYEdit->setText(MapNumberText(float(point.y())));
    model.SummaryChanged = true;
    MarkPositionChanged();
    Redraw();
}

void TSensorMapSheet::EditsLeft()
{
    double x = 0, y = 0;
    // Both edits must hold a number; with one of them unreadable the former point stays on the
    // map.
    if (!TryStrToFloatLocal(mapXEdit->text().trimmed(), x) || !TryStrToFloatLocal(mapYEdit->text().trimmed(), y))
        return;
    const size_t current = size_t(CurrentMapIndex());
    points[current] = QPointF(x, y);
    // Typing 0 into both edits takes the symbol off the map.
    pointSet[current] = x != 0 || y != 0;
    Redraw();
}

void TSensorMapSheet::Redraw()
{
    const size_t current = size_t(CurrentMapIndex());
    const QChar symbol = SensorTypes.Type(symbolCombo->currentIndex() + 1).Symbol;
    mapWidget->SetSymbol(points[current], pointSet[current], symbol);
}

void TSensorMapSheet::MarkPositionChanged()
{
    model.Modified = model.MapPositionChanged = true;
}

void TSensorMapSheet::Store()
{
    TSsParameter& r = model.Record;
    double value = 0;
    const std::pair<QLineEdit*, float TSsParameter::*> fields[] = {{eastingEdit, &TSsParameter::Easting},
                                                                   {northingEdit, &TSsParameter::Northing},
                                                                   {height1Edit, &TSsParameter::Height1},
                                                                   {height2Edit, &TSsParameter::Height2}};
    for (const auto& [edit, field] : fields)
        if (TryStrToFloatLocal(edit->text().trimmed(), value))
            r.*field = float(value);
    for (int i = 0; i < 5; ++i) {
        // The position comes from points, not from the edits, so typed coordinates count only once
        // EditsLeft has taken them over.
        r.MapX[i + 1] = float(points[size_t(i)].x());
        r.MapY[i + 1] = float(points[size_t(i)].y());
    }
    // The symbol goes to the model as the combo's index, which counts from 0; Record.MapSymbol is
    // not written here.
    model.MapSymbolIndex = symbolCombo->currentIndex();
}
