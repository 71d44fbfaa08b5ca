#pragma once

// A condition the code relies on and that only a fault can break. It is checked in every build,
// never compiled away: a broken one fails the operation with the caller's own error type, so it
// ends in the handler that reports that operation's failures instead of corrupting data.

#include <QString>

template <class TError>
inline void CheckInvariant(bool holds, const char* what)
{
    if (!holds) [[unlikely]]
        throw TError(QStringLiteral("Broken invariant: %1").arg(QLatin1String(what)));
}
