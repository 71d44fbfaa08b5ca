#pragma once

#include <QString>
#include <functional>
#include <optional>

// Passwords kept in the settings are never stored in the clear: a protected text is
// "{sb1}" + base64(nonce + secretbox ciphertext of the UTF-8 text) under a per-user key kept in
// the settings folder (created on first use, readable by the user only). An empty text stays
// empty. Empty result when the key cannot be made or read: the text is then not stored at all.
std::optional<QString> ProtectText(const QString& plain);

// The installation-wide form, for secrets that every account and workstation of an installation
// must read (a station's logger access key, used by polling under any account): "{sb2}" + the
// same secretbox under the key "installation.key" in keyFolder (the program folder, beside the
// shared data), created on first use and readable by its owner only.
std::optional<QString> ProtectTextForInstallation(const QString& plain, const QString& keyFolder);

// Reads a stored password: the protected form above, or the older form in which every
// character code c was replaced by 255 - c (its own inverse). Empty when the protected form
// cannot be opened (key file lost, unreadable or damaged, value damaged), also when its prefix
// is damaged. The installation-wide form is opened with the key of installationKeyFolder.
// Reading never creates a key.
std::optional<QString> UnprotectText(const QString& stored, const QString& installationKeyFolder = {});

// The older complemented form, for reading and for tests.
QString ComplementText(const QString& text);

// Where the key's own troubles are reported (a key file that other users can read, once per
// run); the Qt log until set.
void SetProtectionLogSink(std::function<void(const QString&)> sink);
