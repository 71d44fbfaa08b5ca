#include "core/ui/LeaveChecks.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/TextHelpers.h"

#include <QApplication>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabWidget>

namespace {

const char skipProperty[] = "leaveChecksSkipped";
const QString checkName = QStringLiteral("LeaveCheck");

// The check rides on its edit, so it lives and dies with it and a window finds its own.
class TLeaveCheck : public QObject {
public:
    TLeaveCheck(QLineEdit* edit, TTextCheck check) : QObject(edit), Edit(edit), Check(std::move(check))
    {
        setObjectName(checkName);
    }
    QLineEdit* const Edit;
    const TTextCheck Check;
};

// Every stacked page between the edit and the window becomes the current one.
void BringIntoView(QWidget* edit)
{
    QWidget* child = edit;
    for (QWidget* parent = edit->parentWidget(); parent; child = parent, parent = parent->parentWidget())
        if (auto* stack = qobject_cast<QStackedWidget*>(parent)) {
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()); tabs && tabs->indexOf(child) >= 0)
                tabs->setCurrentWidget(child);
            else
                stack->setCurrentWidget(child);
        }
}

void Refuse(QLineEdit* edit, const QString& message)
{
    ShowMessage(message);
    BringIntoView(edit);
    edit->setFocus();
}

}  // namespace

void CheckWhenLeft(QLineEdit* edit, TTextCheck check)
{
    auto* leaveCheck = new TLeaveCheck(edit, std::move(check));
    QObject::connect(edit, &QLineEdit::editingFinished, leaveCheck, [leaveCheck] {
        // The control the focus went to (the window's own record of it serves a window that is
        // not the active one).
        for (const QWidget* next : {QApplication::focusWidget(), leaveCheck->Edit->window()->focusWidget()})
            if (next && next->property(skipProperty).toBool())
                return;
        if (const QString message = leaveCheck->Check(leaveCheck->Edit->text()); !message.isEmpty())
            Refuse(leaveCheck->Edit, message);
    });
}

TTextCheck NumberCheck(int textId)
{
    return [textId](const QString& text) {
        float value = 0;
        return TryStrToSingleLocal(text.trimmed(), value) ? QString() : LangText(textId);
    };
}

void LeaveChecksSkippedFor(QWidget* control)
{
    control->setProperty(skipProperty, true);
}

bool RecheckLeftFields(QWidget* root)
{
    for (const QObject* object : root->findChildren<QObject*>(checkName))
        if (const auto* leaveCheck = dynamic_cast<const TLeaveCheck*>(object); leaveCheck && leaveCheck->Edit->isEnabled())
            if (const QString message = leaveCheck->Check(leaveCheck->Edit->text()); !message.isEmpty()) {
                Refuse(leaveCheck->Edit, message);
                return false;
            }
    return true;
}
