#pragma once

// Recomputing the virtual sensor a graph window shows, over whole days, belongs to data intake;
// the program registers this service at start-up. While the slot is empty the window's item
// stays disabled.

#include "core/base/ServiceRegistry.h"

#include <QString>
#include <functional>

class QWidget;

struct TGraphRecomputeRequest {
    int Workspace = 0;
    QString StationDir;
    QString Station;
    QString Sensor;
    double FromDay = 0; // whole days, both included
    double ToDay = 0;
    QWidget* Window = nullptr; // owns the progress
};

class IGraphRecomputeService {
public:
    virtual ~IGraphRecomputeService() = default;
    // Starts the recomputation; done runs in the user-interface thread when it has ended, however
    // it ended. False, after a message, when it could not start.
    virtual bool StartRecompute(const TGraphRecomputeRequest& request, std::function<void()> done) = 0;
};
using GraphRecomputeService = TService<IGraphRecomputeService>;
