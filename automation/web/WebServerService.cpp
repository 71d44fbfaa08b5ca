/*
 * Puts the web server behind the IWebServerService slot and gathers what it needs to run. The slot
 * holds one service object, whose StartWebServer loads the web users, builds the settings from the
 * command line and the registry, and keeps the server only once it has started. Stopping can go in
 * two steps, where BeginWebServerStop asks for the end and WebServerEnded tells when no connection
 * is left, or in one through StopWebServer, which also drops the server object.
 */
#include "automation/web/WebServerService.h"

#include "automation/web/WebLogin.h"
#include "automation/web/WebPages.h"
#include "automation/web/WebRootPictures.h"
#include "automation/web/WebUsers.h"
#include "core/base/MessageIcons.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ServiceRegistry.h"
#include "core/base/Services.h"
#include "platform/settings/Registry.h"
#include "shell/ProgramSettings.h"
#include "shell/Startup.h"

#include <QCoreApplication>
#include <memory>

namespace {

const QString LimitsKey = QStringLiteral("\\WebServer");

// A stored value counts only when it is above 0. A missing, zero or negative one leaves value
// untouched, so the caller passes in the default.
template <typename T>
void ReadLimit(const TRegistry& registry, const char* name, T& value)
{
    if (const std::optional<int> stored = registry.ReadInteger(QLatin1String(name)); stored && *stored > 0)
        value = T(*stored);
}

class TWebServerService : public IWebServerService {
public:
    bool StartWebServer() override
    {
        // A second start while the server is kept changes nothing and reports success; new
        // settings are read only after StopWebServer.
        if (server)
            return true;
        LoadWebUserList();
        const TWebServerSettings settings =
            ReadWebServerSettings(ProgramParameters(QCoreApplication::arguments()));
        // Pictures that can't be written are only logged; the server starts without them.
        if (!WriteWebRootPictures(QString::fromUtf8(settings.WebRoot)))
            LogProgramLine(QStringLiteral("Web server: the pictures of %1 could not be written")
                               .arg(QString::fromUtf8(settings.WebRoot)));
        // A restart (the setting turned off and on) keeps what the throttle knows of the addresses.
        WebLoginThrottle().SetLimits({settings.Limits.LoginFailures, settings.Limits.LoginLockMs});
        // Started as a local first: when Start fails, the candidate is destroyed on return, server
        // stays null and a later call can try again.
        auto candidate = std::make_unique<TWebServer>(settings);
        QString error;
        if (!candidate->Start(error)) {
            LogProgramLine(QStringLiteral("Web server: %1").arg(error));
            ShowError(error, QLatin1String(WebServerName));
            return false;
        }
        server = std::move(candidate);
        return true;
    }
    void StopWebServer() override
    {
        // Must come before Stop, so that running page scripts have been told to end by the time
        // Stop is called.
        BeginWebServerStop();
        if (server)
            server->Stop();
        server.reset();
    }
    // Leaves the server object in place, so that WebServerEnded can still ask it for its
    // connections.
    void BeginWebServerStop() override
    {
        if (server)
            server->BeginStop();
        // A running page script would keep its connection, and so the stop, waiting.
        if (IWebScriptPageService* scripts = TService<IWebScriptPageService>::Get())
            scripts->StopRunningPages();
    }
    bool WebServerEnded() const override { return !server || server->LiveConnections() == 0; }

private:
    std::unique_ptr<TWebServer> server;
};

TWebServerService& Service()
{
    // Made on the first call and kept from then on. Emptying the slot neither stops a running
    // server nor destroys this object.
    static TWebServerService service;
    return service;
}

}  // namespace

TWebServerLimits ReadWebServerLimits()
{
    TWebServerLimits limits;
    TRegistry registry(TRegRoot::CurrentUser, true);
    if (!registry.OpenKey(SettingsRootKey + LimitsKey, false))
        return limits;
    ReadLimit(registry, "HeaderBytes", limits.HeaderBytes);
    ReadLimit(registry, "HeaderTimeoutMs", limits.HeaderTimeoutMs);
    ReadLimit(registry, "HostLookupMs", limits.HostLookupMs);
    ReadLimit(registry, "RequestTimeoutMs", limits.RequestTimeoutMs);
    ReadLimit(registry, "BodyMinBytesPerSecond", limits.BodyMinBytesPerSecond);
    ReadLimit(registry, "BodyBytes", limits.BodyBytes);
    ReadLimit(registry, "BodyMemoryBytes", limits.BodyMemoryBytes);
    ReadLimit(registry, "BodyMemoryPerAddressBytes", limits.BodyMemoryPerAddressBytes);
    ReadLimit(registry, "SmallBodyReserveBytes", limits.SmallBodyReserveBytes);
    ReadLimit(registry, "SmallBodyBytes", limits.SmallBodyBytes);
    ReadLimit(registry, "Connections", limits.Connections);
    ReadLimit(registry, "ConnectionsPerAddress", limits.ConnectionsPerAddress);
    ReadLimit(registry, "WaitingEvictMs", limits.WaitingEvictMs);
    ReadLimit(registry, "CgiTimeoutMs", limits.CgiTimeoutMs);
    ReadLimit(registry, "CgiOutputBytes", limits.CgiOutputBytes);
    ReadLimit(registry, "PageTimeoutMs", limits.PageTimeoutMs);
    ReadLimit(registry, "PageQueue", limits.PageQueue);
    ReadLimit(registry, "WorkSlots", limits.WorkSlots);
    ReadLimit(registry, "WorkSlotsPerAddress", limits.WorkSlotsPerAddress);
    ReadLimit(registry, "TurnQueue", limits.TurnQueue);
    ReadLimit(registry, "ReplyTimeoutMs", limits.ReplyTimeoutMs);
    ReadLimit(registry, "LoginFailures", limits.LoginFailures);
    ReadLimit(registry, "LoginLockMs", limits.LoginLockMs);
    return limits;
}

TWebServerSettings ReadWebServerSettings(const QStringList& parameters)
{
    TWebServerSettings settings;
    settings.WebRoot = (ProgramDir() + QStringLiteral("/INetPub")).toUtf8();
    if (parameters.size() > 1) {
        // With the parameters "x", "8080" the port becomes 8080. 70000 is logged and a negative
        // result is passed over silently; both leave the port that settings began with.
        const int port = StrToPort(parameters[1].toLatin1());
        if (port >= 0 && port <= 65535)
            settings.Port = uint16_t(port);
        else if (port > 65535)
            LogProgramLine(QStringLiteral("Web server: port %1 is beyond 65535; port 80 is used").arg(port));
    }
    if (parameters.size() > 2)
        settings.BindAddress = ParseDottedAddress(parameters[2].toLatin1()).value_or(0);
    settings.Limits = ReadWebServerLimits();
    return settings;
}

void RegisterWebServerService(bool on)
{
    TService<IWebServerService>::Register(on ? &Service() : nullptr);
}
