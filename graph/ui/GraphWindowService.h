#pragma once

// The graph windows' side of the graph window service: the main window opens sensors and stored
// multigraphs through it and closes all graph windows at shut-down; scripts of a graph window
// read its period, axis and rulers and move its rulers through it.

#include "core/base/Services.h"

#include <QList>
#include <QPointer>

class TGraphForm;

class TGraphWindowService : public IGraphWindowService {
public:
    bool CloseAllGraphWindows() override;
    bool OpenSensorGraph(int workspace, const QString& station, const QString& sensor, bool addToOpenWindow,
                         bool ownSeries, double start, double end) override;
    bool OpenMultiGraph(int workspace, const QString& name) override;
    // Windows with AutoRepaint off are left alone; a window that fails is skipped.
    void RefreshAfterNewData() override;
    void SensorSeriesChanged(const QString& stationFolder, const QString& sensor) override;
    int GraphWindowCount() override;
    std::optional<TGraphWindowView> GraphWindowView(const QObject* window) override;
    bool MoveGraphRuler(QObject* window, bool right, double time) override;

    QList<TGraphForm*> Windows() const;

private:
    QList<QPointer<TGraphForm>> windows;
    TGraphForm* NewestWindowOf(int workspace) const;
};

// Registers the program's graph window service (at start-up).
void RegisterGraphWindowService();
