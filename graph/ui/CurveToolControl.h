#pragma once

// The running curve tool of a graph window's editor on screen: its curve and control points are
// painted over the graph's bitmap, a click in the range adds a point, a point is dragged with
// the left button (its value and time shown in a hint) and edited in the date, time and value
// dialog with the right one.

#include "graph/editor/CurveTools.h"

#include <QPoint>
#include <functional>
#include <memory>

class QLabel;
class QMouseEvent;
class QPainter;
class TGraphForm;
class TTmpSensorData;

class TCurveToolControl {
public:
    explicit TCurveToolControl(TGraphForm& form);
    ~TCurveToolControl();

    bool Running() const { return tool != nullptr; }
    const TCurveTool* Tool() const { return tool.get(); }
    // The window caption while the tool runs.
    QString Caption() const;

    // Starts a tool on the range between the rulers after the checks (a message and no tool when
    // one fails); with adoption the existing values there become control points. False when no
    // tool started.
    bool Start(TCurveKind kind, TTmpSensorData& buffer);
    // A sliding correction from ruler to ruler through the observer values between them (none
    // when there are none: apply then discards it); false, after a message, when a check fails.
    bool StartAtObservations(const std::vector<TCurvePoint>& observations);
    // Writes the tool's curve into the buffer (where new values go asked unless the kind or a
    // periodic sensor says it) and ends the tool. True when the buffer changed.
    bool Apply(TTmpSensorData& buffer, double periodicStep);
    void Discard();
    void DeleteSelectedPoint();

    void Paint(QPainter& painter) const;
    // Mouse events on the paint box; true when the tool used the event.
    bool MouseDown(QMouseEvent* event);
    bool MouseMove(QMouseEvent* event);
    bool MouseUp(QMouseEvent* event);

    // The question whether existing values become control points: 1 yes, 0 no, -1 cancel. A
    // message box unless replaced (tests).
    std::function<int()> AskAdoption;
    // Where new values go; false on Cancel. The mode dialog unless replaced (tests).
    std::function<bool(TCurveFillMode& mode, double& step)> AskFillMode;

private:
    TGraphForm& form;
    std::unique_ptr<TCurveTool> tool;
    int dragged = -1;
    QPoint grab;                 // mouse position relative to the dragged point's centre
    QLabel* hint = nullptr;

    // The rulers refreshed on their times, left first, and the shown range and value axis.
    TCurveStartCheck RulerCheck();
    QPoint PointCentre(const TCurvePoint& p) const;
    int PointAt(QPoint device) const;
    void EditPointInDialog(int i);
    void ShowHint(int i);
};
