#pragma once

#include <QLatin1String>

// A new control with its component name, for tests that find it by findChild.
template <typename T>
T* Named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}
