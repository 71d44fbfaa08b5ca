/*
 * Loads and saves the digitising window's state in the registry. Both directions share one key and
 * the same value names, so a name changed in one must change in the other. Reading replaces
 * numbers it cannot use, while writing stores the numbers as given.
 */
#include "intake/digitize/DigitizeSettings.h"

#include "platform/settings/Registry.h"

namespace {

const QString DigitizeKey = QStringLiteral("Software\\Zuv-Caldrix\\Vantor3\\Digitize");
constexpr int FarPosition = 3000;
constexpr int NearPosition = 100;

std::optional<int> KeptPosition(const TRegistry& registry, const QString& name)
{
    const std::optional<int> position = registry.ReadInteger(name);
    // 3001 becomes 100 and 3000 stays; a missing value stays empty, so the caller can tell it from
    // a kept one.
    if (position && *position > FarPosition)
        return NearPosition;
    return position;
}

} // namespace

TDigitizeSettings ReadDigitizeSettings()
{
    TDigitizeSettings settings;
    TRegistry registry(TRegRoot::CurrentUser, true);
    if (!registry.OpenKey(DigitizeKey, false))
        return settings;
    settings.Left = KeptPosition(registry, QStringLiteral("WindowLeft"));
    settings.Top = KeptPosition(registry, QStringLiteral("WindowTop"));
    // A missing mode and one outside 0 to 2 both end as 2, so a stored 7 reads as 2.
    const int mode = registry.ReadInteger(QStringLiteral("DigiType")).value_or(2);
    settings.Mode = mode >= 0 && mode <= 2 ? mode : 2;
    settings.LowerText = registry.ReadString(QStringLiteral("LowerLimit"));
    settings.UpperText = registry.ReadString(QStringLiteral("UpperLimit"));
    return settings;
}

void WriteDigitizeSettings(int left, int top, int mode, const QString& lowerText, const QString& upperText)
{
    TRegistry registry;
    if (!registry.OpenKey(DigitizeKey, true))
        return;
    registry.WriteInteger(QStringLiteral("WindowLeft"), left);
    registry.WriteInteger(QStringLiteral("WindowTop"), top);
    registry.WriteInteger(QStringLiteral("DigiType"), mode);
    registry.WriteString(QStringLiteral("LowerLimit"), lowerText.trimmed());
    registry.WriteString(QStringLiteral("UpperLimit"), upperText.trimmed());
    registry.Flush();
}
