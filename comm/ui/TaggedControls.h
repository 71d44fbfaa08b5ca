#pragma once

// New controls with their component name (tests find them by it) and the id of their text.

#include "core/ui/FormTranslation.h"

#include <QLabel>

template <class T>
T* Named(T* widget, const char* name, int textId = 0)
{
    widget->setObjectName(QLatin1String(name));
    if (textId)
        SetTag(widget, textId);
    return widget;
}

inline QLabel* TaggedLabel(const char* name, int textId, QWidget* parent)
{
    return Named(new QLabel(parent), name, textId);
}
