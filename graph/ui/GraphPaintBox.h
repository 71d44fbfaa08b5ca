#pragma once

// The graph window's paint box: shows the graph's bitmap and the screen overlays the window
// draws over it, and hands mouse events to the window. It takes the focus when clicked, so the
// arrow keys reach the rulers; keys the window does not take pass on.

#include <QWidget>
#include <functional>

class TGraphPaintBox : public QWidget {
public:
    explicit TGraphPaintBox(QWidget* parent);

    std::function<void(QPainter&)> OnPaint;
    std::function<void(QMouseEvent*)> OnMouseDown;
    std::function<void(QMouseEvent*)> OnMouseMove;
    std::function<void(QMouseEvent*)> OnMouseUp;
    std::function<void(QMouseEvent*)> OnDoubleClick;
    std::function<void()> OnResize;
    std::function<bool(QKeyEvent*)> OnKeyDown; // true: the key was used

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
