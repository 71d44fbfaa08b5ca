#pragma once

// The marker of an information entry on the graph: a small picture of the entry's kind (text,
// sound, image) whose hint names time, value and note; a double click opens the entry.

#include <QLabel>
#include <functional>

class TInfoMarker : public QLabel {
public:
    TInfoMarker(int kind, const QString& hint, QWidget* paintBox);

    std::function<void()> OnDoubleClick;

protected:
    // The presses of a double click stay with the marker: passed on to the graph, the first would
    // move a ruler or start a zoom under it.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
