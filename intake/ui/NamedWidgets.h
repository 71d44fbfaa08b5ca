#pragma once

#include "core/ui/FormTranslation.h"

#include <QString>

// Gives a new control its component name and, when there is one, the id of its text.
template <class T> T* Named(T* widget, const char* name, int textId = 0)
{
    widget->setObjectName(QLatin1String(name));
    if (textId)
        SetTag(widget, textId);
    return widget;
}
