/*
 * Edits the automatic-import section of one workspace. The constructor builds the controls and
 * calls FormShow, which reads the stored section into them; OKButtonClick checks right and folder,
 * collects the controls into a new section and saves it. Most combo boxes carry their meaning in
 * the index, so the order of their entries is part of the stored format and FormShow and
 * OKButtonClick must convert in opposite ways. The window is not modal and deletes itself when it
 * closes.
 */
#include "shell/ui/AutoImportForm.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/Services.h"
#include "core/db/WorkspaceRows.h"
#include "core/stations/WorkspaceLoader.h"
#include "core/ui/ScreenFit.h"
#include "shell/Heartbeat.h"
#include "shell/admin/MainWindowState.h"
#include "shell/autoimport/AutoImportSettings.h"
#include "shell/autoimport/AutoImportStart.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int NoPrivilegeText = 629;
constexpr int SeparatorText = 9000;
constexpr int DateOrderText = 9001;
// Position n belongs to entry n of separatorList, whose captions are added in the constructor.
// Change both together, or the window shows one separator and saves another.
const QStringList SeparatorValues = {" ", ";", "T", ","};

// Fills a combo box with 1 to count. Number n sits at index n - 1, hence the - 1 in FormShow and
// the + 1 in OKButtonClick.
QComboBox* NumberList(const QString& name, int count)
{
    auto* list = new QComboBox;
    list->setObjectName(name);
    for (int n = 1; n <= count; ++n)
        list->addItem(QString::number(n));
    return list;
}

QCheckBox* Box(const QString& name, const QString& text)
{
    auto* box = new QCheckBox(text);
    box->setObjectName(name);
    return box;
}

} // namespace

TAutoImportForm::TAutoImportForm(QWidget* owner, int workspace) : QDialog(owner), workspace(workspace)
{
    setObjectName("AutoImportForm");
    // The window is freed on closing, so it must be created with new and not on the stack.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(LangText(923));
    workspaceLabel = new QLabel;
    workspaceLabel->setObjectName("WorkspaceLabel");
    pathEdit = new QLineEdit;
    pathEdit->setObjectName("PathEdit");
    selectButton = new QPushButton("...");
    selectButton->setObjectName("SelectButton");
    selectButton->setFixedWidth(selectButton->fontMetrics().horizontalAdvance(QStringLiteral("...")) * 4);
    separatorList = new QComboBox;
    separatorList->setObjectName("SeparatorList");
    // Same order as SeparatorValues.
    separatorList->addItems({LangText(538), LangText(539), LangText(540), LangText(541)});
    dateColumnList = NumberList("DateColumnList", 9);
    timeColumnList = NumberList("TimeColumnList", 9);
    valueColumnList = NumberList("ValueColumnList", 30);
    dateOrderList = new QComboBox;
    dateOrderList->setObjectName("DateOrderList");
    const QString y = LangText(205), m = LangText(203), d = LangText(202);
    // The index is stored unchanged as DateOrder: 0 is text 577, 1 year-month-day, 2
    // day-month-year and 3 month-day-year. The captions are built from the translated letters for
    // year, month and day.
    dateOrderList->addItems({LangText(577), y + '-' + m + '-' + d, d + '-' + m + '-' + y, m + '-' + d + '-' + y});
    yearModeList = new QComboBox;
    yearModeList->setObjectName("YearModeList");
    // The index is stored unchanged as TwoDigitYearMode, so new entries may only go at the end.
    yearModeList->addItems({LangText(549), LangText(550), "1800 - 1899", "1900 - 1999", "2000 - 2099"});
    moveToDoneBox = Box("MoveToDoneBox", LangText(935));
    overwriteBox = Box("OverwriteBox", LangText(590));
    rawTestBox = Box("RawTestBox", LangText(551));
    notifyList = new QComboBox;
    notifyList->setObjectName("NotifyList");
    okButton = new QPushButton("OK");
    okButton->setObjectName("OKButton");
    okButton->setDefault(true);
    cancelButton = new QPushButton(LangText(47));
    cancelButton->setObjectName("CancelButton");

    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(pathEdit, 1);
    pathRow->addWidget(selectButton);
    auto* form = new QFormLayout;
    form->addRow(LangText(129), workspaceLabel);
    form->addRow(LangText(139), pathRow);
    form->addRow(LangText(SeparatorText), separatorList);
    form->addRow(LangText(143), dateColumnList);
    form->addRow(LangText(144), timeColumnList);
    form->addRow(LangText(54), valueColumnList);
    form->addRow(LangText(DateOrderText), dateOrderList);
    auto* yearGroup = new QGroupBox(LangText(548));
    yearGroup->setObjectName("YearGroup");
    auto* yearLayout = new QVBoxLayout(yearGroup);
    yearLayout->addWidget(yearModeList);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(yearGroup);
    layout->addWidget(moveToDoneBox);
    layout->addWidget(overwriteBox);
    layout->addWidget(rawTestBox);
    layout->addWidget(new QLabel(LangText(1232)));
    layout->addWidget(notifyList);
    layout->addLayout(buttons);

    connect(okButton, &QPushButton::clicked, this, &TAutoImportForm::OKButtonClick);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(selectButton, &QPushButton::clicked, this, &TAutoImportForm::SelectButtonClick);
    // Comes last, because it writes to nearly all the controls made above.
    FormShow();
}

// Can be called again: the notify list is emptied and refilled, and the fields are read from the
// file anew. The address list has to be filled before the stored id is looked up in it.
void TAutoImportForm::FormShow()
{
    TObjectItemList addresses;
    try {
        FillMessageAddressList(addresses);
    } catch (const std::exception&) {
        // No address book: nobody can be notified.
    }
    notifyList->clear();
    for (const TObjectItem& item : addresses)
        notifyList->addItem(item.Text, item.Object);
    notifyList->setCurrentIndex(-1); // nobody is notified until an entry is chosen
    // Workspace numbers start at 1; a number outside the range gives an empty label instead of a
    // read beyond WorkspaceNames.
    workspaceLabel->setText(workspace >= 1 && workspace <= MaxWorkspaces ? WorkspaceNames[size_t(workspace)] : QString());

    TAutoImportSection s;
    // The result tells whether the check boxes and the notified person are taken over. The other
    // controls show what s holds in either case.
    const bool stored = ReadAutoImportSection(workspace, s);
    pathEdit->setText(s.Folder);
    // An empty separator is shown as a blank, the first entry.
    const QString separator = s.Separator.isEmpty() ? QStringLiteral(" ") : s.Separator;
    // A separator that is not in the list leaves the combo box without a selection instead of
    // showing a wrong one.
    if (SeparatorValues.contains(separator))
        separatorList->setCurrentIndex(int(SeparatorValues.indexOf(separator)));
    else
        separatorList->setCurrentIndex(-1);
    // Column 3 selects index 2. Column 0 gives -1, no selection, which OKButtonClick turns back
    // into 0.
    dateColumnList->setCurrentIndex(s.DateColumn - 1);
    timeColumnList->setCurrentIndex(s.TimeColumn - 1);
    valueColumnList->setCurrentIndex(s.ValueColumn - 1);
    yearModeList->setCurrentIndex(s.TwoDigitYearMode);
    dateOrderList->setCurrentIndex(s.DateOrder);
    if (stored) {
        moveToDoneBox->setChecked(s.MoveToDone);
        overwriteBox->setChecked(s.Overwrite);
        rawTestBox->setChecked(s.RawTest);
        // findData looks for the id stored with each address. If it is not in the list the result
        // is -1 and nobody is selected.
        if (s.NotifyAlarmId > 0)
            notifyList->setCurrentIndex(notifyList->findData(s.NotifyAlarmId));
    }
}

// Checks the right first and the folder second, and saves only when both pass. Each return before
// the save leaves the window open and the stored section untouched.
void TAutoImportForm::OKButtonClick()
{
    if (!CurrentRights.Import) {
        ShowMessage(LangText(NoPrivilegeText));
        return;
    }
    const QString path = pathEdit->text().trimmed();
    switch (CheckAutoImportPath(path)) {
    // The focus goes back to the path, as that is the field to correct.
    case TAutoImportPathCheck::Missing:
        ShowMessage(LangText1(924, path));
        pathEdit->setFocus();
        return;
    case TAutoImportPathCheck::Root:
        // A root folder is allowed, but only after the user has agreed; No is the preselected
        // answer.
        if (!AskUser({.Text = LangText1(1274, path), .Buttons = TQuestionButtons::YesNoCancel, .NoByDefault = true}))
            return;
        break;
    case TAutoImportPathCheck::Ok:
        break;
    }
    // The section is built completely from the controls, so nothing of the previously stored one
    // is carried over.
    TAutoImportSection s;
    s.Folder = path;
    const int separator = separatorList->currentIndex();
    // Without a selection the index is -1, which must not reach SeparatorValues; an empty
    // separator is saved instead.
    s.Separator = separator >= 0 ? SeparatorValues[separator] : QString();
    s.DateColumn = dateColumnList->currentIndex() + 1;
    s.TimeColumn = timeColumnList->currentIndex() + 1;
    s.ValueColumn = valueColumnList->currentIndex() + 1;
    s.DateOrder = dateOrderList->currentIndex();
    s.TwoDigitYearMode = yearModeList->currentIndex();
    s.MoveToDone = moveToDoneBox->isChecked();
    s.Overwrite = overwriteBox->isChecked();
    s.RawTest = rawTestBox->isChecked();
    // Without a selection currentData is an invalid QVariant, and toInt gives 0: nobody is
    // notified. A negative id is raised to 0 as well.
    s.NotifyAlarmId = std::max(0, notifyList->currentData().toInt());
    const TAutoImportSave saved = SetAutoImportFolder(workspace, s);
    // Runs before the message and whether or not the save succeeded.
    SyncAutoImportActive();
    // Problem and Saved are looked at separately: a save can succeed and still have something to
    // report, and then the message appears before the window closes.
    if (!saved.Problem.isEmpty())
        ShowMessage(saved.Problem);
    if (saved.Saved) // else the typed settings stay for another try
        accept();
}

void TAutoImportForm::SelectButtonClick()
{
    // The dialog starts in the folder typed so far. Cancelling returns an empty string, and the
    // typed path stays.
    const QString folder = QFileDialog::getExistingDirectory(this, LangText(139), pathEdit->text());
    if (!folder.isEmpty())
        pathEdit->setText(folder);
}

void RegisterAutoImportForm()
{
    RegisterShellWindow(TShellWindow::AutoImport, [](const TShellWindowRequest& request) {
        // An unavailable workspace ends the request with false before a window is made.
        if (!CheckWorkspaceAvailable(request.Workspace, true))
            return false;
        // No pointer is kept, because the window deletes itself on closing. show returns at once,
        // so true means that the window was opened, not that anything was saved.
        auto* form = new TAutoImportForm(DialogOwner(), request.Workspace);
        KeepAboveStayOnTopWindows(*form);
        form->show();
        return true;
    });
}
