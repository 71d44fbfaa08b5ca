#pragma once

#include <QLocale>
#include <optional>

// The program's language: its own texts (core/LangTexts.h) and Qt's (standard buttons, file
// dialogs), which follow it.

// The language offset to start with: a stored setting always wins (any other value than English,
// French or Spanish is German); without one, the system's language where it is German, French or
// Spanish, else English.
int StartLanguageOffset(std::optional<int> stored, const QLocale& system);

// Sets the language of the texts and loads Qt's own translations for it (Debian package
// qt6-translations-l10n), replacing those of the language before. A language switch calls this
// and then RetranslateOpenForms (core/ui/FormTranslation.h). False when Qt has no translation
// for the language (its texts stay English).
bool SetProgramLanguage(int offset);
