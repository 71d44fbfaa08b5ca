/*
 * Builds the common parts of tabbed dialogs: sheets with a form layout, labelled rows on them, and
 * the frame with OK and Cancel. A sheet comes from AddDialogSheet first, because the row functions
 * rely on the layout it installs. Caption ids stay on the sheets as a property, from which
 * TranslateSheetCaptions can set the tabs again after a language change.
 */
#include "shell/ui/DialogSheets.h"

#include "core/ui/LeaveChecks.h"
#include "core/base/LangTexts.h"
#include "core/ui/FormTranslation.h"
#include "shell/Heartbeat.h"
#include "shell/admin/MainWindowState.h"
#include "shell/ui/Vantor3Form.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>

namespace {

// The cast is unchecked, so the sheet must carry a QFormLayout, as AddDialogSheet gives it. A
// control named "City" gets a caption named "CityLabel".
QLabel* AddRow(QWidget* sheet, QWidget* control, const char* name, int labelId, const QString& label)
{
    auto* caption = new QLabel(label, sheet);
    caption->setObjectName(QLatin1String(name) + QStringLiteral("Label"));
    if (labelId)
        SetTag(caption, labelId);
    caption->setBuddy(control);
    static_cast<QFormLayout*>(sheet->layout())->addRow(caption, control);
    return caption;
}

}  // namespace

QWidget* AddDialogSheet(QTabWidget* pages, const char* name, int textId)
{
    auto* sheet = new QWidget(pages);
    sheet->setObjectName(QLatin1String(name));
    sheet->setProperty("textId", textId);
    // The layout installs itself on the sheet given as its parent, where AddRow fetches it again.
    new QFormLayout(sheet);
    pages->addTab(sheet, textId ? LangText(textId) : QString::fromLatin1(name));
    return sheet;
}

QLineEdit* AddSheetEdit(QWidget* sheet, const char* name, int labelId, int maxLength, const QString& label)
{
    auto* edit = new QLineEdit(sheet);
    edit->setObjectName(QLatin1String(name));
    // With 0 or less the edit keeps Qt's own length limit.
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    AddRow(sheet, edit, name, labelId, label);
    return edit;
}

QComboBox* AddSheetCombo(QWidget* sheet, const char* name, int labelId, const QStringList& items)
{
    auto* combo = new QComboBox(sheet);
    combo->setObjectName(QLatin1String(name));
    combo->addItems(items);
    AddRow(sheet, combo, name, labelId, QString());
    return combo;
}

void SetSheetShown(QTabWidget* pages, QWidget* sheet, bool shown)
{
    // The sheet must be a page of these tabs; for another widget indexOf gives -1.
    const int index = pages->indexOf(sheet);
    pages->setTabVisible(index, shown);
    // The tab bar's flag only: the sheet's own controls keep their enabled state.
    pages->tabBar()->setTabEnabled(index, shown);
}

void TranslateSheetCaptions(QTabWidget* pages)
{
    // A sheet with id 0 is passed over and so keeps its name as caption.
    for (int i = 0; i < pages->count(); ++i)
        if (const int id = pages->widget(i)->property("textId").toInt())
            pages->setTabText(i, LangText(id));
}

TDialogFrame BuildDialogFrame(QDialog* dialog, QWidget* pages, const char* okName, const char* cancelName)
{
    auto* rights = new QLabel(dialog);
    rights->setObjectName(QStringLiteral("RightsLabel"));
    rights->setStyleSheet(QStringLiteral("color: #a00000"));
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->setObjectName(QStringLiteral("ButtonBox"));
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QLatin1String(okName));
    SetTag(ok, 46);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QLatin1String(cancelName));
    SetTag(cancel, 47);
    // Only Cancel is connected here. The caller connects the returned OK button itself, so it can
    // check and store before it accepts the dialog.
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // OK runs the fields' checks itself; Cancel keeps nothing.
    LeaveChecksSkippedFor(ok);
    LeaveChecksSkippedFor(cancel);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(rights, 1);
    bottom->addWidget(buttons);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(pages);
    layout->addLayout(bottom);
    // Both widgets belong to the dialog's object tree; the caller uses the pointers but must not
    // delete them.
    return {ok, rights};
}

void DrawLiveValuesWhenFinished(QDialog* dialog)
{
    // QDialog emits finished after accept and reject alike. The globals are read at that moment,
    // not when connecting, so a main window that is gone by then is passed over.
    QObject::connect(dialog, &QDialog::finished, dialog, [] {
        if (LiveValuesInMap && Vantor3Form)
            Vantor3Form->Heartbeat().TickSoon();
    });
}
