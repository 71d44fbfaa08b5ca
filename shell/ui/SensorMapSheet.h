#pragma once

// The map sheet of the sensor dialog: survey coordinates and heights, the sensor's symbol type,
// and its position on the workspace map, placed with the mouse on a small map of the workspace's
// layers (first click places the symbol, dragging the symbol moves it, a rectangle drawn beside
// it zooms) or typed into the map coordinate edits.

#include "core/map/MapLayers.h"
#include "shell/dialogs/SensorDialogModel.h"
#include "shell/map/MapPainter.h"

#include <QWidget>
#include <array>

class QComboBox;
class QLineEdit;

// The dialog's map: the layers, and the sensor's symbol at its point once the point is set.
class TSensorMapWidget : public QWidget {
    Q_OBJECT
public:
    explicit TSensorMapWidget(QWidget* parent);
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

class TSensorMapSheet : public QWidget {
    Q_OBJECT
public:
    TSensorMapSheet(TSensorDialogModel& model, QWidget* parent);
    void ApplyLanguage();
    void Load(int workspace);  // from the model's record
    void Shown();              // the sheet became visible: layers loaded once
    void Store();              // into the model's record
    QComboBox* SymbolCombo() const { return symbolCombo; }

private:
    void PlacePoint(QPointF point);
    void EditsLeft();
    void Redraw();
    void MarkPositionChanged();

    TSensorDialogModel& model;
    int workspace = 0;
    std::array<QPointF, 5> points{};
    std::array<bool, 5> pointSet{};
    QLineEdit* eastingEdit;
    QLineEdit* northingEdit;
    QLineEdit* height1Edit;
    QLineEdit* height2Edit;
    QLineEdit* mapXEdit;
    QLineEdit* mapYEdit;
    QComboBox* symbolCombo;
    QComboBox* mapCombo;
    TSensorMapWidget* mapWidget;
};
