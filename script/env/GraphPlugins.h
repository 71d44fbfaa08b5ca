#pragma once

// The graph window's plug-in scripts: run with the window's workspace, sensor and period as
// _WORKSPACE, _STATION1, _SENSOR1, _SENSORCOUNT, _STARTTIME and _ENDTIME. Failures and a
// non-empty result are shown to the user.

#include "graph/window/PluginMenus.h"

class TGraphPluginService : public IGraphPluginService {
public:
    void RunPlugin(TPluginKind kind, const QString& scriptFile, const TGraphPluginContext& context) override;
};
