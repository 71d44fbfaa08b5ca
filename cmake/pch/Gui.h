// The common headers and the painting headers that the drawing units of libraries below the
// windows include. The widget headers stay out: they bring the window system's global names along.
#pragma once

#include "Common.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <QTransform>
