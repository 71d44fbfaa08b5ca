#pragma once

#include <QString>

// The password of the sondes' highest login, kept protected in the sonde settings (value
// SondeMasterPassword of the Quorvane key); "4162-0" while none is stored or it cannot be read.
QString SondeMasterPassword();

constexpr int SondeMasterPasswordLength = 8;  // the sonde's login takes at most 8 characters

// The program options dialog on its sondes sheet, modal; true when the user confirmed it.
bool OpenSondeOptions();

// Why a new master password and its repetition are refused; empty when they are fine.
QString MasterPasswordEntryError(const QString& password, const QString& repeated);
// Stores the password protected; false (nothing stored) when it cannot be protected or written.
bool StoreSondeMasterPassword(const QString& password);
