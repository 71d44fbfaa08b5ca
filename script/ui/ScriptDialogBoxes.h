#pragma once

// The boxes of the scripts' dialog functions: modal, above every other window, owned by the main
// window. The message boxes keep their English captions in every language.

#include "script/engine/hostlib/ScriptDialogs.h"

class TScriptDialogBoxes : public IScriptDialogService {
public:
    bool ShowDialog(TScriptDialogKind kind, const QString& text) override;
    QString InputBox(const QString& caption, const QString& prompt, const QString& defaultText) override;
};
