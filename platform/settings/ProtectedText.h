#pragma once

#include <QString>
#include <optional>

// Passwords kept in the settings are never stored in the clear: a protected text is
// "{sb1}" + base64(nonce + secretbox ciphertext of the UTF-8 text) under a per-user key kept in
// the settings folder (created on first use, readable by the user only). An empty text stays
// empty. Empty result when the key cannot be made or read: the text is then not stored at all.
std::optional<QString> ProtectText(const QString& plain);

// Reads a stored password: the protected form above, or the older form in which every
// character code c was replaced by 255 - c (its own inverse). Empty when the protected form
// cannot be opened (key file lost or value damaged).
std::optional<QString> UnprotectText(const QString& stored);

// The older complemented form, for reading and for tests.
QString ComplementText(const QString& text);
