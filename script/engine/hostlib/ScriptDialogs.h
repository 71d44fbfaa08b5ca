#pragma once

// The dialog functions of the language (ShowMessage, InputBox, ErrorDlg, InformationDlg,
// QuestionDlg, OkCancelDlg) and the service that shows their boxes. The functions never touch
// widgets: in the user-interface thread they call the service, from any other thread the call is
// handed to the user-interface thread and the script waits for the answer. Where nobody can
// answer (no service, no application, or a run marked Unattended: a web request, a job without a
// window) they give the default answer (OK for a message, the default text, No, Cancel) and
// write a program-log line.

#include "core/base/ServiceRegistry.h"

#include <QString>

enum class TScriptDialogKind { Message, Error, Information, Question, OkCancel };

// Shows the boxes; registered by the program's user interface. Called in the user-interface
// thread only.
class IScriptDialogService {
public:
    virtual ~IScriptDialogService() = default;
    // Modal box of the kind; true for Yes or OK (always true for the boxes with OK alone).
    virtual bool ShowDialog(TScriptDialogKind kind, const QString& text) = 0;
    // The edited text on OK; defaultText on Cancel or close.
    virtual QString InputBox(const QString& caption, const QString& prompt, const QString& defaultText) = 0;
};
using ScriptDialogService = TService<IScriptDialogService>;

// What a dialog function answers; unattended: nobody can answer.
bool AskScriptDialog(TScriptDialogKind kind, const QString& text, bool unattended);
QString AskScriptInput(const QString& caption, const QString& prompt, const QString& defaultText, bool unattended);

// Registers the six functions in the unit "Internal".
void RegisterDialogFunctions();
