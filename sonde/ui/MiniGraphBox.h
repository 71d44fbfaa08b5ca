#pragma once

// The paint box of the online page's small live graphs: draws them into an off-screen picture of
// its size when asked and shows that picture when painted.

#include "sonde/window/MiniGraphs.h"

#include <QImage>
#include <QWidget>

class TMiniGraphBox : public QWidget {
    Q_OBJECT
public:
    explicit TMiniGraphBox(QWidget* parent);
    void Redraw(const QList<TMiniGraphCurve>& curves, TDateTime stamp);
    const QImage& Picture() const { return picture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture;
};
