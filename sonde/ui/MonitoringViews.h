#pragma once

// Opening the live views of a monitoring run, and the keys every view shares.

#include "sonde/window/MonitoringViewRules.h"
#include "sonde/window/OnlineMonitoringManager.h"

#include <QStringList>

class QKeyEvent;
class QWidget;

// Opens a table, graph window or depth diagram over the named sensors (upper-cased in place) and
// adds it to the manager's views; null for an empty list, a graph whose first sensor is not
// monitored, or an unknown kind. Tables and graphs show themselves, the caller shows a depth
// diagram. owner: the window the new one belongs to (may be null).
QWidget* OpenMonitoringView(TOnlineMonitoringManager& manager, QStringList& names, TMonitoringViewKind kind,
                            const QString& depthSensor, QWidget* owner);

// Space goes to the run's owner; F5 arranges the evaluation windows, F6 brings the next one to
// the front (with Shift the main window). True when the key was one of them.
bool MonitoringViewKey(const TOnlineMonitoringManager* manager, const QKeyEvent* event);
