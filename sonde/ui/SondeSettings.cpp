#include "sonde/ui/SondeSettings.h"

#include "platform/settings/ProtectedText.h"
#include "platform/settings/Registry.h"
#include "shell/ProgramSettings.h"

QString SondeMasterPassword()
{
    TRegistry registry(TRegRoot::CurrentUser, true);
    if (registry.OpenKey(SettingsRootKey + QStringLiteral("\\Quorvane"), false))
        if (const std::optional<QString> stored = registry.ReadString(QStringLiteral("SondeMasterPassword")))
            if (const std::optional<QString> plain = UnprotectText(*stored); plain && !plain->isEmpty())
                return *plain;
    return QStringLiteral("4162-0");
}
