/*
 * Edits a position both as typed numbers and as a symbol on a small map. TMapPositionSheet keeps
 * the input fields and a list of points indexed by map; TPlacementMap draws the layers and the
 * symbol, and reports a newly chosen place through PointMoved without storing it. The sheet takes
 * that place into its list, refreshes the fields and hands the point back through Redraw. Load
 * fills the sheet, Shown loads the map layers at the first display, and Store copies the entries
 * out. Load has to run before Shown, which uses the workspace number it sets.
 */
#include "shell/ui/MapPositionSheet.h"

#include "core/base/LangTexts.h"
#include "core/ui/LeaveChecks.h"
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

// Side of the symbol's square in pixels, used both for painting and for the area that can be
// grabbed with the mouse.
constexpr int SymbolSize = 16;

// Heights are shown as "0.##".
constexpr int HeightDecimals = 2;

// The current map of the main window; a workspace has one map, so this is map 1.
int CurrentMapIndex()
{
    // Clamps the map number to 1 to 5 and makes it zero-based, so that it can index the point
    // list: 0 gives 0, 3 gives 2 and 9 gives 4.
    return qBound(1, CurrentMapNumber, 5) - 1;
}

}  // namespace

TPlacementMap::TPlacementMap(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Map"));
    setMinimumSize(260, 200);
    setMouseTracking(false);
}

void TPlacementMap::LoadLayers(int workspace)
{
    LoadMapLayers(map, workspace, 1, nullptr);
    loaded = true;
    // The cached picture still shows the previous layers; without this, painting could reuse it.
    cache.Invalidate();
    FullExtent();
}

void TPlacementMap::FullExtent()
{
    map.ClientWidth = width();
    map.ClientHeight = height();
    SetMapExtent(map, FullExtentOf(map));
    update();
}

// Takes over the point to draw without emitting PointMoved, so the sheet can call it from its own
// handler for that signal without a loop.
void TPlacementMap::SetSymbol(QPointF mapPoint, bool set, QChar character)
{
    point = mapPoint;
    pointSet = set;
    symbol = character;
    update();
}

QPointF TPlacementMap::PixelToMapPoint(QPoint pixel) const
{
    return PixelToMap(map, pixel);
}

void TPlacementMap::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (loaded)
        painter.drawImage(0, 0, cache.Picture(map, nullptr));
    // The grab area is rebuilt with each paint, so mousePressEvent tests against what is on
    // screen. It stays empty while no symbol is drawn.
    symbolRect = QRect();
    if (loaded && pointSet) {
        // The symbol's square in map units, rounded to the pixels it covers.
        const double half = PixelsToMapDistance(map, SymbolSize) / 2;
        // Map y grows upwards and pixel y downwards, so the top edge is point.y() plus half. At 2
        // map units per pixel, half is 16 * 2 / 2 = 16 units, which is 8 pixels to each side.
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

void TPlacementMap::resizeEvent(QResizeEvent*)
{
    map.ClientWidth = width();
    map.ClientHeight = height();
    // Applies the same extent again for the new widget size, so a resize keeps the zoomed area
    // instead of returning to the full map.
    SetMapExtent(map, map.Extent);
}

void TPlacementMap::mousePressEvent(QMouseEvent* event)
{
    pressed = current = event->position().toPoint();
    // With no point yet, the press itself places it. The drag state stays None, so the release
    // that follows neither moves the symbol nor zooms.
    if (!pointSet) {
        emit PointMoved(PixelToMap(map, pressed));
        return;
    }
    // Strictly inside the symbol: the symbol is dragged; elsewhere a zoom rectangle is drawn.
    const QRect r = symbolRect;
    // A square with left 10 and right 25 is hit from x = 11 to 24. An empty rectangle has its
    // right edge left of its left edge, so nothing hits it and the press starts a zoom rectangle.
    const bool onSymbol = r.left() < pressed.x() && pressed.x() < r.right() && r.top() < pressed.y() &&
                          pressed.y() < r.bottom();
    drag = onSymbol ? TDrag::Symbol : TDrag::Band;
}

void TPlacementMap::mouseMoveEvent(QMouseEvent* event)
{
    // Mouse tracking is off, so moves arrive while a button is held. Only the zoom rectangle is
    // repainted on the way; a dragged symbol stays put until the release.
    current = event->position().toPoint();
    if (drag == TDrag::Band)
        update();
}

void TPlacementMap::mouseReleaseEvent(QMouseEvent* event)
{
    current = event->position().toPoint();
    const TDrag ended = drag;
    drag = TDrag::None;
    // Compares press and release points only, so dragging away and back counts as a click. With a
    // drag distance of 10, 6 pixels across and 5 down (11) is a move, while 4 and 5 (9) changes
    // nothing.
    const bool moved = (current - pressed).manhattanLength() >= QApplication::startDragDistance();
    if (ended == TDrag::Symbol && moved)
        emit PointMoved(PixelToMap(map, current));
    if (ended == TDrag::Band && moved) {
        // The rectangle can be drawn in any direction and map y runs against pixel y, so width or
        // height may be negative until normalized.
        const QRectF band(PixelToMap(map, pressed), PixelToMap(map, current));
        SetMapExtent(map, ExtentOfRect(band.normalized()));
    }
    // Also wipes the dashed rectangle when the drag was too short to zoom.
    update();
}

// The variant with heights shows eastings and northings with 3 decimals, the other with 5. A
// mapDecimals of -1 makes ShowMapPoint format the map coordinates without a fixed number of
// decimals.
TMapPositionSheet::TMapPositionSheet(bool withHeights, const TSymbolTypeTable& symbolTypes, int invalidText,
                                     QWidget* parent)
    : QWidget(parent), types(symbolTypes), invalidNumberText(invalidText), coordinateDecimals(withHeights ? 3 : 5),
      mapDecimals(withHeights ? -1 : 5)
{
    setObjectName(QStringLiteral("Karte_Sheet"));
    setProperty("textId", 78);
    auto* form = new QFormLayout;
    eastingEdit = AddEdit(form, "rechts_Edit", 375, QString());
    northingEdit = AddEdit(form, "hoch_Edit", 376, QString());
    if (withHeights) {
        height1Edit = AddEdit(form, "h1_Edit", 378, QString());
        height2Edit = AddEdit(form, "h2_Edit", 0, QStringLiteral("h2"));
    }
    mapXEdit = AddEdit(form, "map_x_Edit", 377, QString());
    mapYEdit = AddEdit(form, "map_y_Edit", 0, QStringLiteral("y"));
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
    mapLabel->setEnabled(false);
    form->addRow(mapLabel, mapCombo);
    auto* fullSize = new QPushButton(this);
    fullSize->setObjectName(QStringLiteral("Voll_Button"));
    SetTag(fullSize, 379);
    form->addRow(QString(), fullSize);
    mapWidget = new TPlacementMap(this);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(mapWidget, 1);

    // While typing, these two fields report PositionChanged, but the point and the symbol follow
    // only when editing is finished, in EditsLeft.
    for (QLineEdit* edit : {mapXEdit, mapYEdit}) {
        connect(edit, &QLineEdit::textEdited, this, &TMapPositionSheet::PositionChanged);
        connect(edit, &QLineEdit::editingFinished, this, &TMapPositionSheet::EditsLeft);
    }
    // The activated signal comes from a user's choice and not from setCurrentIndex, so Load can
    // select a type without reporting an edit.
    connect(symbolCombo, &QComboBox::activated, this, [this] {
        emit Edited();
        emit PositionChanged();
        Redraw();
    });
    connect(fullSize, &QPushButton::clicked, mapWidget, &TPlacementMap::FullExtent);
    connect(mapWidget, &TPlacementMap::PointMoved, this, &TMapPositionSheet::PlacePoint);
}

// Adds a captioned number field. A labelId of 0 leaves the caption as the fixed text in label,
// without a translation tag. Edited is tied to textEdited, which setText does not emit, so filling
// fields from code does not count as an edit.
QLineEdit* TMapPositionSheet::AddEdit(QFormLayout* form, const char* name, int labelId, const QString& label)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(name));
    auto* caption = new QLabel(label, this);
    caption->setObjectName(QLatin1String(name) + QStringLiteral("Label"));
    if (labelId)
        SetTag(caption, labelId);
    form->addRow(caption, edit);
    connect(edit, &QLineEdit::textEdited, this, &TMapPositionSheet::Edited);
    CheckWhenLeft(edit, NumberCheck(invalidNumberText));
    return edit;
}

void TMapPositionSheet::ApplyLanguage()
{
    TranslateComponents(this);
    if (symbolCombo->count() > 0)
        symbolCombo->setItemText(0, LangText(318));
}

void TMapPositionSheet::Load(int workspaceNumber, const TMapPosition& position)
{
    workspace = workspaceNumber;
    eastingEdit->setText(SingleToText(position.Easting, coordinateDecimals));
    northingEdit->setText(SingleToText(position.Northing, coordinateDecimals));
    if (height1Edit) {
        height1Edit->setText(SingleToText(position.Height1, HeightDecimals));
        height2Edit->setText(SingleToText(position.Height2, HeightDecimals));
    }
    points = position.Points;
    for (size_t i = 0; i < points.size(); ++i)
        pointSet[i] = points[i].x() != 0 && points[i].y() != 0;
    ShowMapPoint(points[0]);
    // The type names of the map configuration; the first type is always "Unspecific".
    symbolCombo->clear();
    // Types are numbered from 1 and combo entries from 0, so entry n stands for type n + 1; Redraw
    // relies on this.
    for (int type = 1; type <= types.Count; ++type)
        symbolCombo->addItem(types.Type(type).Name);
    if (symbolCombo->count() > 0)
        symbolCombo->setItemText(0, LangText(318));
    else
        symbolCombo->addItem(LangText(318));
    const int index = position.SymbolIndex;
    // An index outside the list falls back to the first entry: with 4 types, 3 picks the last one,
    // while 4 or -1 picks entry 0.
    symbolCombo->setCurrentIndex(index >= 0 && index < symbolCombo->count() ? index : 0);
    mapCombo->setCurrentIndex(CurrentMapIndex());
    Redraw();
}

void TMapPositionSheet::ShowMapPoint(QPointF point)
{
    const auto text = [this](double value) {
        return mapDecimals < 0 ? SingleToText(float(value)) : SingleToText(float(value), mapDecimals);
    };
    mapXEdit->setText(text(point.x()));
    mapYEdit->setText(text(point.y()));
}

void TMapPositionSheet::Shown()
{
    // The layers are loaded once, at the first display, so a sheet that is never opened does not
    // load them.
    if (!mapWidget->Loaded())
        mapWidget->LoadLayers(workspace);
    Redraw();
}

void TMapPositionSheet::PlacePoint(QPointF point)
{
    const size_t current = size_t(CurrentMapIndex());
    // The point is stored before the signals go out, so a receiver that calls Store already gets
    // the new place. Both signals are emitted by hand because ShowMapPoint's setText raises
    // neither.
    points[current] = point;
    pointSet[current] = true;
    ShowMapPoint(point);
    emit Edited();
    emit PositionChanged();
    Redraw();
}

void TMapPositionSheet::EditsLeft()
{
    float x = 0, y = 0;
    // If either text is not a number, the last point stays in place, and so does the symbol.
    if (!TryStrToSingleLocal(mapXEdit->text(), x) || !TryStrToSingleLocal(mapYEdit->text(), y))
        return;
    const size_t current = size_t(CurrentMapIndex());
    points[current] = QPointF(x, y);
    // Entering 0 for both coordinates takes the symbol off the map, and the next press on the map
    // then places a new one.
    pointSet[current] = x != 0 || y != 0;
    Redraw();
}

void TMapPositionSheet::Redraw()
{
    const size_t current = size_t(CurrentMapIndex());
    const QChar symbol = types.Type(symbolCombo->currentIndex() + 1).Symbol;
    mapWidget->SetSymbol(points[current], pointSet[current], symbol);
}

void TMapPositionSheet::Store(TMapPosition& position) const
{
    float value = 0;
    const std::pair<QLineEdit*, float TMapPosition::*> fields[] = {{eastingEdit, &TMapPosition::Easting},
                                                                   {northingEdit, &TMapPosition::Northing},
                                                                   {height1Edit, &TMapPosition::Height1},
                                                                   {height2Edit, &TMapPosition::Height2}};
    // The height fields are null in a sheet without heights. Their values, and those whose text is
    // not a number, stay as the caller passed them, so position should come in with its previous
    // content.
    for (const auto& [edit, field] : fields)
        if (edit && TryStrToSingleLocal(edit->text(), value))
            position.*field = value;
    // The map point is taken from the list and not from the two fields, so typed coordinates count
    // once EditsLeft has accepted them.
    position.Points = points;
    position.SymbolIndex = symbolCombo->currentIndex();
}
