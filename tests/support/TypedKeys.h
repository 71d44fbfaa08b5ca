#pragma once

#include <QString>
#include <QWidget>

// A key typed by the user: the shortcuts of the active window see it first, then the focus widget
// (without one, target) gets it, as on a desktop. Returns whether a shortcut took it.
bool TypeKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {});
