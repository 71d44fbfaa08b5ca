/*
 * Connects the station dialog to the driver: it converts between the dialog's and the driver's
 * link settings and passes loading, saving and registration on to the station table. The ini file
 * holds one set of settings for the whole program, read when a station has no row and rewritten at
 * each save.
 */
#include "KvrService.h"

#include "KvrRegistry.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ServiceRegistry.h"
#include "core/base/Services.h"

#include <QSettings>

namespace {

QString IniPath() { return ProgramDir() + QStringLiteral("/KVR.ini"); }

// A missing key reads as an empty text, which toInt rejects just like "12x", so both give the
// fallback.
int IniNumber(const QSettings& ini, const QString& key, int fallback)
{
    bool ok = false;
    const int value = ini.value(key).toString().trimmed().toInt(&ok);
    return ok ? value : fallback;
}

// The values are matched by position, here pause, attempts, time-out, acknowledge interval. The
// target fields are all int, so a changed field order would still compile and swap them.
TKvrLinkSettings FromDialog(const TKvr7000LinkSettings& s) { return {s.Pause, s.Attempts, s.TimeOut, s.AckInterval}; }
TKvr7000LinkSettings ToDialog(const TKvrLinkSettings& s) { return {s.TimeoutMs, s.PauseMs, s.Attempts, s.AckInterval}; }

int WorkspaceNumber(const QString& workspace) { return StripLeadingZeros(workspace.trimmed()).toInt(); }

class TKvr7000Service : public IKvr7000Service {
public:
    TKvr7000LinkSettings LoadLinkSettings(const QString& workspace, const QString& station, bool& hasRow) override
    {
        const std::optional<TKvrParamRow> row = LoadParamRow(WorkspaceNumber(workspace), station);
        hasRow = row.has_value();
        return ToDialog(row ? row->Link : LoadLastLinkSettings());
    }

    void SaveLinkSettings(const QString& workspace, const QString& station, const TKvr7000LinkSettings& settings) override
    {
        // Saved even when the station has no row, so the next station without one starts from
        // these values.
        SaveLastLinkSettings(FromDialog(settings));
        SaveParamRow(WorkspaceNumber(workspace), station, FromDialog(settings));
    }

    QStringList RegisterStation(int country, int commune, int receiver, const QString& workspace,
                                const TKvr7000LinkSettings& settings) override
    {
        // The leading :: picks the registry's function; the bare name would find this method.
        return ::RegisterStation({country, commune, receiver}, WorkspaceNumber(workspace), FromDialog(settings));
    }
};

}  // namespace

TKvrLinkSettings LoadLastLinkSettings()
{
    const TKvrLinkSettings defaults;
    QSettings ini(IniPath(), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("KVR"));
    return {IniNumber(ini, QStringLiteral("PAUSE"), defaults.PauseMs), IniNumber(ini, QStringLiteral("EFFORTS"), defaults.Attempts),
            IniNumber(ini, QStringLiteral("TIMEOUT"), defaults.TimeoutMs), IniNumber(ini, QStringLiteral("ACK"), defaults.AckInterval)};
}

void SaveLastLinkSettings(const TKvrLinkSettings& link)
{
    QSettings ini(IniPath(), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("KVR"));
    ini.setValue(QStringLiteral("TIMEOUT"), QString::number(link.TimeoutMs));
    ini.setValue(QStringLiteral("PAUSE"), QString::number(link.PauseMs));
    ini.setValue(QStringLiteral("EFFORTS"), QString::number(link.Attempts));
    ini.setValue(QStringLiteral("ACK"), QString::number(link.AckInterval));
}

void RegisterKvr7000Service()
{
    // Static because the registry is handed a pointer that must stay valid after this returns.
    static TKvr7000Service service;
    TService<IKvr7000Service>::Register(&service);
}
