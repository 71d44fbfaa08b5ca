#pragma once

// The program's web server: started once by the main window, stopped when the program ends.
// Settings: the web root INetPub in the program folder; the port is the second command-line
// parameter (default 80) and the bind address the third (default any); the limits are read from
// the registry key Software\Zuv-Caldrix\Vantor3\WebServer (values in TWebServerLimits' units).

#include "automation/web/HttpServer.h"

#include <QStringList>

// The settings from the program's parameters (without the program name) and the registry.
TWebServerSettings ReadWebServerSettings(const QStringList& parameters);
// The limits with what the registry key gives instead of the defaults.
TWebServerLimits ReadWebServerLimits();

// Fills (true) or empties (false) the IWebServerService slot.
void RegisterWebServerService(bool on);
