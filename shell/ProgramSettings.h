#pragma once

#include <QRect>
#include <QString>
#include <functional>
#include <optional>

struct TProgramOptions;

// The program settings in the registry under Software\Zuv-Caldrix\Vantor3: every section is read
// into ProgramOptions (core/base/ProgramOptions.h) once at start and written back by the options
// dialog. Missing keys give the section's defaults; a missing value or one stored with another
// type gives its default (texts: the empty text), never an error.

extern const QString SettingsRootKey;  // "Software\Zuv-Caldrix\Vantor3"

// The main window's stored bounds, as far as they are to be applied: Maximized first; when it is
// false, Left, Top, Width and Height in this order up to the first that is missing.
struct TStoredWindowBounds {
    std::optional<bool> Maximized;
    std::optional<int> Left, Top, Width, Height;
};

// The geometry of a window that is not maximized after the stored bounds are applied to its
// designed geometry, each stored value replacing its part; none when neither the left edge nor
// the width is stored, so the window keeps the place it was given.
std::optional<QRect> StoredWindowGeometry(const TStoredWindowBounds& bounds, QRect designed);

// Reads every section into ProgramOptions. mainWindowBounds is given when the main window exists;
// it receives the stored bounds for the window to apply.
void LoadSettings(TStoredWindowBounds* mainWindowBounds = nullptr);

// Sets the values that follow from stored options: ToleranceFraction, HalfCtrlSize,
// MailViaOutlook and UseRasDialUp.
void UpdateDerivedOptions(TProgramOptions& options);

// Writes the options back. A settings file that cannot be written is reported once per call
// (ShowMessage), so a change is never lost in silence; the options keep their new values for the
// running program either way. Returns false then.
bool SaveSettings();
bool SaveSondeSettings();

// Values that windows write themselves when they close.
bool SaveMainWindowBounds(int left, int top, int width, int height, bool maximized);
bool SavePrintOrientation(bool landscape);
// The search window's overview choices and its place (MarkDataGaps .. Selection_Width).
bool SaveSearchWindowSettings();
// The station dialog's choice of decimal or hexadecimal KVR7000 addresses (KVR_Adr_Dec).
bool SaveKvrAddressEntry(bool decimal);

// Read by the splash window before the settings are loaded: the stored language offset (none
// when the key or value is missing) and Load_Cfg_On_Demand (true when missing).
struct TSplashSettings {
    std::optional<int> LanguageOffset;
    bool Load_Cfg_On_Demand = true;
};
TSplashSettings ReadSplashSettings();

// Whether dial-up networking can be used on this computer; without it Internet_Access_Type reads
// as 0. The default looks for NetworkManager's command-line client; tests replace it.
void SetDialUpAvailableCheck(std::function<bool()> check);
bool DialUpNetworkingAvailable();
