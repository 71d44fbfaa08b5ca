#pragma once

// The map sheet of the station and sensor dialogs: survey coordinates (and a sensor's heights),
// the symbol type, and the position on the workspace map, placed with the mouse on a small map of
// the workspace's layers (first click places the symbol, dragging the symbol moves it, a rectangle
// drawn beside it zooms) or typed into the map coordinate edits.

#include "core/map/MapLayers.h"
#include "shell/map/MapPainter.h"

#include <QWidget>
#include <array>

class QComboBox;
class QLineEdit;
struct TSymbolTypeTable;

// The dialog's map: the layers, and the symbol at its point once the point is set.
class TPlacementMap : public QWidget {
    Q_OBJECT
public:
    explicit TPlacementMap(QWidget* parent);
    void LoadLayers(int workspace);
    bool Loaded() const { return loaded; }
    void FullExtent();
    void SetSymbol(QPointF point, bool set, QChar symbol);
    // Pixel rectangle of the symbol drawn last; empty when none is drawn.
    QRect SymbolRect() const { return symbolRect; }
    QPointF PixelToMapPoint(QPoint pixel) const;

signals:
    void PointMoved(QPointF point);  // placed or moved by the user, in map units

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class TDrag { None, Symbol, Band };
    TMapLayers map;
    TMapLayerCache cache;
    bool loaded = false;
    QPointF point;
    bool pointSet = false;
    QChar symbol;
    QRect symbolRect;
    TDrag drag = TDrag::None;
    QPoint pressed;
    QPoint current;
};

// What the sheet shows and edits of a station or sensor record.
struct TMapPosition {
    float Easting = 0;
    float Northing = 0;
    float Height1 = 0;  // sensors only
    float Height2 = 0;
    std::array<QPointF, 5> Points{};  // maps 1 to 5
    int SymbolIndex = 0;              // type number - 1
};

// The coordinates and map points both station and sensor records carry.
template <typename TRecord>
TMapPosition MapPositionOf(const TRecord& record, int symbolIndex)
{
    TMapPosition position;
    position.Easting = record.Easting;
    position.Northing = record.Northing;
    for (int i = 0; i < 5; ++i)
        position.Points[size_t(i)] = QPointF(record.MapX[i + 1], record.MapY[i + 1]);
    position.SymbolIndex = symbolIndex;
    return position;
}

template <typename TRecord>
void StoreMapPosition(const TMapPosition& position, TRecord& record)
{
    record.Easting = position.Easting;
    record.Northing = position.Northing;
    for (int i = 0; i < 5; ++i) {
        record.MapX[i + 1] = float(position.Points[size_t(i)].x());
        record.MapY[i + 1] = float(position.Points[size_t(i)].y());
    }
}

class TMapPositionSheet : public QWidget {
    Q_OBJECT
public:
    // withHeights: a sensor's two heights are edited too; types: the symbol types offered;
    // invalidNumberText: the message shown when a number edit is left with something else.
    TMapPositionSheet(bool withHeights, const TSymbolTypeTable& types, int invalidNumberText, QWidget* parent);
    void ApplyLanguage();
    void Load(int workspace, const TMapPosition& position);
    void Shown();  // the sheet became visible: layers loaded once
    // Edits that do not hold a number leave their value in position as it was.
    void Store(TMapPosition& position) const;
    QComboBox* SymbolCombo() const { return symbolCombo; }

signals:
    void Edited();           // any value changed
    void PositionChanged();  // the map position or the symbol changed

private:
    QLineEdit* AddEdit(class QFormLayout* form, const char* name, int labelId, const QString& label);
    void PlacePoint(QPointF point);
    void ShowMapPoint(QPointF point);
    void EditsLeft();
    void Redraw();

    const TSymbolTypeTable& types;
    const int invalidNumberText;
    // Decimals shown at most: the survey coordinates ("0.###" for a sensor, "0.#####" for a
    // station) and the map point (a station's "0.#####"; -1: a sensor's general number format).
    const int coordinateDecimals;
    const int mapDecimals;
    int workspace = 0;
    std::array<QPointF, 5> points{};
    std::array<bool, 5> pointSet{};
    QLineEdit* eastingEdit;
    QLineEdit* northingEdit;
    QLineEdit* height1Edit = nullptr;
    QLineEdit* height2Edit = nullptr;
    QLineEdit* mapXEdit;
    QLineEdit* mapYEdit;
    QComboBox* symbolCombo;
    QComboBox* mapCombo;
    TPlacementMap* mapWidget;
};
