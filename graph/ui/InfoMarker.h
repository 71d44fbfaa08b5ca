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
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
