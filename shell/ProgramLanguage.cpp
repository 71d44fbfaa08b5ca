/*
 * Chooses the language offset for the start and switches the running program to a language.
 * SetProgramLanguage sets the offset of the program's own texts and exchanges the one QTranslator
 * that QtTranslator keeps between calls. An offset other than the English, French or Spanish one
 * counts as German.
 */
#include "shell/ProgramLanguage.h"

#include "core/base/LangTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace {

bool IsForeignOffset(int offset)
{
    return offset == EnglishOffset || offset == FrenchOffset || offset == SpanishOffset;
}

QLocale::Language LanguageOf(int offset)
{
    switch (offset) {
    case EnglishOffset:
        return QLocale::English;
    case FrenchOffset:
        return QLocale::French;
    case SpanishOffset:
        return QLocale::Spanish;
    default:
        return QLocale::German;
    }
}

std::unique_ptr<QTranslator>& QtTranslator()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

}  // namespace

int StartLanguageOffset(std::optional<int> stored, const QLocale& system)
{
    if (stored)
        return IsForeignOffset(*stored) ? *stored : GermanOffset;
    switch (system.language()) {
    case QLocale::German:
        return GermanOffset;
    case QLocale::French:
        return FrenchOffset;
    case QLocale::Spanish:
        return SpanishOffset;
    default:
        return EnglishOffset;
    }
}

bool SetProgramLanguage(int offset)
{
    SetLanguageOffset(IsForeignOffset(offset) ? offset : GermanOffset);
    std::unique_ptr<QTranslator>& current = QtTranslator();
    // The old translator is uninstalled while it still exists, then destroyed. This comes before
    // the new one loads, so a failed load leaves none installed instead of the previous language's
    // texts.
    if (current) {
        QCoreApplication::removeTranslator(current.get());
        current.reset();
    }
    const QLocale::Language language = LanguageOf(offset);
    if (language == QLocale::English)
        return true;  // Qt's own texts are English
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    // Qt does not take ownership of an installed translator, so current has to keep it alive.
    QCoreApplication::installTranslator(translator.get());
    current = std::move(translator);
    return true;
}
