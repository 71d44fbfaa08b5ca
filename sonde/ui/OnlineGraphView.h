#pragma once

// A graph window as a live view of a monitoring run: its period slides to end at the newest
// reading, and a curve's value range widens to take in a reading outside it. Each curve draws
// from a copy of its sensor's readings in memory that takes in every new reading as the run's
// table row does, so a paint never reads the table. The view lives as long as its window.

#include "graph/window/LiveSeries.h"
#include "graph/window/OnlineView.h"
#include "sonde/window/OnlineMonitoringManager.h"

#include <QObject>
#include <QPointer>
#include <memory>

class TGraphForm;
struct TGraphSensor;

class TOnlineGraphView : public QObject, public IMonitoringView, public IOnlineGraphHost {
    Q_OBJECT
public:
    // Opens the window over the sensors of names that the run monitors; null when the first is
    // not monitored.
    static TOnlineGraphView* Open(TOnlineMonitoringManager& manager, const QStringList& names, QWidget* owner);
    TGraphForm* Form() const;
    // The run the window shows; null once the run is gone.
    TOnlineMonitoringManager* Manager() const { return manager; }

    void NewValue(const QString& sensor, bool redraw, float value, TDateTime time, std::uint16_t flags) override;
    void Redraw() override;
    void CloseView() override;
    void SpaceKey() override;
    void ViewClosed(QWidget* view) override;

private:
    TOnlineGraphView(TOnlineMonitoringManager& manager, TGraphForm* form);
    // A curve over the sensor's readings so far; null when the run does not monitor it.
    std::unique_ptr<TGraphSensor> LiveCurve(const QString& name);
    // Widens the slot's range when the value lies outside it.
    void TakeIn(int slot, double min, double max, float value);

    TOnlineMonitoringManager* manager;
    QPointer<TGraphForm> form;
    TLiveRunCopies copies;
};
