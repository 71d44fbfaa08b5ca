/*
 * Keeps the sondes' master password in the current user's settings, checks a newly entered one and
 * opens the program options on the sondes sheet. A caller changing the password runs
 * MasterPasswordEntryError first, since StoreSondeMasterPassword checks neither length nor
 * repetition.
 */
#include "sonde/ui/SondeSettings.h"

#include "core/base/LangTexts.h"
#include "core/base/Services.h"
#include "platform/settings/ProtectedText.h"
#include "platform/settings/Registry.h"
#include "shell/ProgramSettings.h"

namespace {

constexpr int TextPasswordLength = 9133;
constexpr int TextPasswordsDiffer = 9134;

QString SondeSettingsKey() { return SettingsRootKey + QStringLiteral("\\Quorvane"); }

}  // namespace

QString SondeMasterPassword()
{
    // A missing key, a missing value, a text that cannot be unprotected and an empty password all
    // fall through to the default below.
    TRegistry registry(TRegRoot::CurrentUser, true);
    if (registry.OpenKey(SondeSettingsKey(), false))
        if (const std::optional<QString> stored = registry.ReadString(QStringLiteral("SondeMasterPassword")))
            if (const std::optional<QString> plain = UnprotectText(*stored); plain && !plain->isEmpty())
                return *plain;
    return QStringLiteral("4162-0");
}

QString MasterPasswordEntryError(const QString& password, const QString& repeated)
{
    // Length is judged before the repetition: 1 to 8 characters pass, 9 are refused even when both
    // entries agree.
    if (password.isEmpty() || password.size() > SondeMasterPasswordLength)
        return LangText1(TextPasswordLength, QString::number(SondeMasterPasswordLength));
    if (password != repeated)
        return LangText(TextPasswordsDiffer);
    return {};
}

bool StoreSondeMasterPassword(const QString& password)
{
    // Protecting comes before the registry is opened, so a failure here leaves the stored password
    // as it was.
    const std::optional<QString> locked = ProtectText(password);
    if (!locked || locked->isEmpty())
        return false;
    TRegistry registry(TRegRoot::CurrentUser, false);
    return registry.OpenKey(SondeSettingsKey(), true) && registry.WriteString(QStringLiteral("SondeMasterPassword"), *locked) &&
           registry.Flush();
}

bool OpenSondeOptions()
{
    TShellWindowRequest request;
    request.Text = QStringLiteral("FathomerTabSheet");
    return OpenShellWindow(TShellWindow::OptionsDialog, request);
}
