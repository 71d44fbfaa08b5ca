/*
 * Splits each line at its first equals sign and keeps those that pass both the number and the name
 * test, until the limit is reached.
 */
#include "graph/window/DepthPlotMenu.h"

QList<TDepthPlotItem> DepthPlotItems(const QStringList& stationSensors, const std::function<bool(int)>& isDepthParameter)
{
    QList<TDepthPlotItem> items;
    for (const QString& line : stationSensors) {
        if (items.size() >= MaxDepthPlotItems)
            break;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Without an equals sign the index is -1: left() returns the whole line, and the empty
        // name fails the DEP test below.
        const QString number = line.left(equals).trimmed();
        const QString name = equals < 0 ? QString() : line.mid(equals + 1);
        bool isNumber = false;
        const int value = number.toInt(&isNumber);
        if (isDepthParameter(isNumber ? value : -1) && name.toUpper().startsWith(QLatin1String("DEP")))
            items.push_back({number.rightJustified(4, QLatin1Char('0')), name});
    }
    return items;
}
