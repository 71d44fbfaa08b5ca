/*
 * Reduces both forms of line break to a line feed, pairs first so that none doubles.
 */
#include "core/ui/BoxText.h"

QString BoxText(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}
