#pragma once

// Checks of where a window opens: over the window it was opened from, whole on the screen.

#include <QRect>
#include <QWidget>
#include <gtest/gtest.h>

// A window shown and made the active one, at geometry, for windows that open over the window
// they were opened from.
class TActiveOwner {
public:
    explicit TActiveOwner(const QRect& geometry);
    QWidget& Window() { return window; }

private:
    QWidget window;
};

// Whether window lies whole in the free area of owner's screen, centred over owner as far as that
// allows (within a pixel); the message says where it lies otherwise.
::testing::AssertionResult PlacedOverOwner(const QWidget& window, const QWidget& owner);
