/*
 * Shows the address book's entries and groups in two lists and edits one of them at a time. The
 * state decides what is possible: startEdit leaves Idle, and a successful save or a Cancel returns
 * to it through cancel(). Each list item carries its recipient number, which links the lists to
 * the book. updateControls derives what is enabled from the state, the selections and the inputs,
 * so it has to run after a change to these. Members are dragged from the address list while a
 * group is edited; the event filter handles this and the Delete key.
 */
#include "automation/ui/AlarmAddressForm.h"

#include "automation/ui/JobWindows.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/Services.h"
#include "core/db/DatabaseSessions.h"
#include "core/ui/ScreenFit.h"
#include "shell/admin/MainWindowState.h"
#include "shell/ui/NamedControl.h"

#include <QApplication>
#include <QComboBox>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

constexpr int AddressBookTextLength = 100;  // NAME and ADDRESS of V3MSGADR, NAME of V3ADGRPS
// The constants from here to TestMessageText are text numbers for LangText.
constexpr int CaptionText = 810;
constexpr int AddressesText = 814;
constexpr int GroupsText = 815;
constexpr int NewText = 389;
constexpr int EditText = 62;
constexpr int OkText = 46;
constexpr int CancelText = 47;
constexpr int IdentifierText = 811;
constexpr int AddressTypeText = 812;
constexpr int MailAddressText = 813;
constexpr int SmsNumberText = 867;
constexpr int MembersText = 816;
constexpr int TestText = 828;
constexpr int DuplicateNameText = 823;
constexpr int DeleteQuestionText = 825;
constexpr int StillUsedText = 826;
constexpr int RemoveFromGroupsText = 827;
constexpr int TestQuestionText = 829;
constexpr int TestMessageText = 830;
const QString TestSubject = QStringLiteral("VANTOR3 MESSAGE");

// Deleting an entry or a group: OK or Cancel, Cancel the default.
TQuestion DeleteQuestion()
{
    return {.Text = LangText(DeleteQuestionText), .Buttons = TQuestionButtons::OkCancel, .NoByDefault = true};
}

QPushButton* Button(int text, const char* name)
{
    return Named(new QPushButton(LangText(text)), name);
}

// The list takes ownership of the item. The number is kept with the item because sorting moves
// rows, so a row does not identify an entry.
void AddNumbered(QListWidget* list, const QString& name, int number)
{
    auto* item = new QListWidgetItem(name, list);
    item->setData(Qt::UserRole, number);
}

}  // namespace

// Qt::Window makes this a window of its own even with a parent. Closing deletes it, so a pointer
// to the form must not be used after that.
TAlarmAddressForm::TAlarmAddressForm(const QString& folder, QWidget* parent)
    : QWidget(parent, Qt::Window), book(folder)
{
    setObjectName(QStringLiteral("AlarmAddressForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(LangText(CaptionText));
    buildControls();
    // When the book does not open, both lists stay empty.
    if (book.Open()) {
        fillAddresses();
        fillGroups();
    }
    // The first type became current when the items were added, before the signal was connected. So
    // this emits nothing, and typeChanged is called directly to set the label and the first
    // enabled state.
    addressTypeCombo->setCurrentIndex(0);
    typeChanged();
}

// All widgets are created before the signals are connected, because updateControls, which most of
// the slots end in, touches nearly all of them.
void TAlarmAddressForm::buildControls()
{
    addressList = Named(new QListWidget, "AddressListBox");
    addressList->setSortingEnabled(true);
    addressList->setDragEnabled(true);
    groupList = Named(new QListWidget, "GroupListBox");
    groupList->setSortingEnabled(true);

    addressPanel = Named(new QWidget, "AddressPanel");
    addressNameEdit = Named(new QLineEdit, "AddressNameEdit");
    addressTypeCombo = Named(new QComboBox, "AddresstypeComboBox");
    // The order matters: selectedType takes index 1 for SMS, and showAddress sets the index by the
    // same rule.
    addressTypeCombo->addItems({QStringLiteral("E-Mail"), QStringLiteral("SMS")});
    addressLabel = Named(new QLabel, "EmailAddressLabel");
    addressEdit = Named(new QLineEdit, "EmailAddressEdit");
    auto* addressForm = new QGridLayout(addressPanel);
    addressForm->addWidget(Named(new QLabel(LangText(IdentifierText)), "AddressNameLabel"), 0, 0);
    addressForm->addWidget(addressNameEdit, 0, 1);
    addressForm->addWidget(Named(new QLabel(LangText(AddressTypeText)), "AddresstypeLabel"), 1, 0);
    addressForm->addWidget(addressTypeCombo, 1, 1);
    addressForm->addWidget(addressLabel, 2, 0);
    addressForm->addWidget(addressEdit, 2, 1);

    groupPanel = Named(new QWidget, "GroupPanel");
    groupNameEdit = Named(new QLineEdit, "GroupNameEdit");
    membersList = Named(new QListWidget, "GroupMembersListBox");
    membersList->setSortingEnabled(true);
    membersList->setAcceptDrops(true);
    // Drag and drop events reach a list through its viewport, key events through the list itself,
    // so the member list is watched in both places.
    membersList->viewport()->installEventFilter(this);
    membersList->installEventFilter(this);
    addressList->installEventFilter(this);
    groupList->installEventFilter(this);
    auto* groupForm = new QGridLayout(groupPanel);
    groupForm->addWidget(Named(new QLabel(LangText(IdentifierText)), "GroupNameLabel"), 0, 0);
    groupForm->addWidget(groupNameEdit, 0, 1);
    groupForm->addWidget(Named(new QLabel(LangText(MembersText)), "GroupMembersLabel"), 1, 0, 1, 2);
    groupForm->addWidget(membersList, 2, 0, 1, 2);

    addressNew = Button(NewText, "AddressNewButton");
    addressEditButton = Button(EditText, "AddressEditButton");
    addressOk = Button(OkText, "AddressOKButton");
    addressCancel = Button(CancelText, "AddressCancelButton");
    addressTest = Button(TestText, "AddressTestButton");
    groupNew = Button(NewText, "GroupNewButton");
    groupEditButton = Button(EditText, "GroupEditButton");
    groupOk = Button(OkText, "GroupOKButton");
    groupCancel = Button(CancelText, "GroupCancelButton");
    groupTest = Button(TestText, "GroupTestButton");

    auto* layout = new QGridLayout(this);
    layout->addWidget(Named(new QLabel(LangText(AddressesText)), "AddressListLabel"), 0, 0);
    layout->addWidget(Named(new QLabel(LangText(GroupsText)), "GroupListLabel"), 0, 1);
    layout->addWidget(addressList, 1, 0);
    layout->addWidget(groupList, 1, 1);
    // The row has no owner until addLayout puts it into the window's layout.
    auto buttonRow = [](std::initializer_list<QPushButton*> buttons) {
        auto* row = new QHBoxLayout;
        for (QPushButton* button : buttons)
            row->addWidget(button);
        return row;
    };
    layout->addLayout(buttonRow({addressNew, addressEditButton, addressTest}), 2, 0);
    layout->addLayout(buttonRow({groupNew, groupEditButton, groupTest}), 2, 1);
    layout->addWidget(addressPanel, 3, 0, Qt::AlignTop);
    layout->addWidget(groupPanel, 3, 1, Qt::AlignTop);
    // OK and Cancel lie outside the panels, so the loops in updateControls that switch a whole
    // panel do not reach them.
    layout->addLayout(buttonRow({addressOk, addressCancel}), 4, 0);
    layout->addLayout(buttonRow({groupOk, groupCancel}), 4, 1);

    connect(addressList, &QListWidget::itemSelectionChanged, this, &TAlarmAddressForm::showAddress);
    connect(groupList, &QListWidget::itemSelectionChanged, this, &TAlarmAddressForm::showGroup);
    // A click on the entry already selected shows it again after a Cancel emptied the inputs.
    connect(addressList, &QListWidget::itemClicked, this, &TAlarmAddressForm::showAddress);
    connect(groupList, &QListWidget::itemClicked, this, &TAlarmAddressForm::showGroup);
    connect(addressNew, &QPushButton::clicked, this, [this] { startEdit(TState::NewAddress); });
    connect(addressEditButton, &QPushButton::clicked, this, [this] { startEdit(TState::EditAddress); });
    connect(groupNew, &QPushButton::clicked, this, [this] { startEdit(TState::NewGroup); });
    connect(groupEditButton, &QPushButton::clicked, this, [this] { startEdit(TState::EditGroup); });
    connect(addressOk, &QPushButton::clicked, this, &TAlarmAddressForm::saveAddress);
    connect(groupOk, &QPushButton::clicked, this, &TAlarmAddressForm::saveGroup);
    connect(addressCancel, &QPushButton::clicked, this, &TAlarmAddressForm::cancel);
    connect(groupCancel, &QPushButton::clicked, this, &TAlarmAddressForm::cancel);
    connect(addressTest, &QPushButton::clicked, this, [this] { sendTest(addressList); });
    connect(groupTest, &QPushButton::clicked, this, [this] { sendTest(groupList); });
    connect(addressTypeCombo, &QComboBox::currentIndexChanged, this, &TAlarmAddressForm::typeChanged);
    for (QLineEdit* edit : {addressNameEdit, addressEdit, groupNameEdit}) {
        // As long as the table's column: what is typed is what is stored and sent to.
        edit->setMaxLength(AddressBookTextLength);
        // Each keystroke checks the inputs again, so OK follows what is typed.
        connect(edit, &QLineEdit::textChanged, this, &TAlarmAddressForm::updateControls);
    }
}

void TAlarmAddressForm::fillAddresses()
{
    // Signals are held back so that showAddress does not run while the list is being refilled. The
    // old selection is lost, and the callers bring the buttons up to date afterwards through
    // updateControls.
    const QSignalBlocker blocker(addressList);
    addressList->clear();
    for (const TAddressEntry& entry : book.Entries())
        AddNumbered(addressList, entry.Name, entry.Index);
}

void TAlarmAddressForm::fillGroups()
{
    const QSignalBlocker blocker(groupList);
    groupList->clear();
    for (const TAddressGroup& group : book.Groups())
        AddNumbered(groupList, group.Name, group.Index);
}

// The current item can be unselected, so both are checked. 0 means nothing is selected, and
// callers rely on no entry or group having that number.
int TAlarmAddressForm::selectedNumber(QListWidget* list) const
{
    QListWidgetItem* item = list->currentItem();
    return item && item->isSelected() ? item->data(Qt::UserRole).toInt() : 0;
}

TAddressType TAlarmAddressForm::selectedType() const
{
    return addressTypeCombo->currentIndex() == 1 ? TAddressType::Sms : TAddressType::Mail;
}

// The numbers come in the sorted order of the list, not in the order the members were added.
QList<int> TAlarmAddressForm::memberNumbers() const
{
    QList<int> numbers;
    for (int i = 0; i < membersList->count(); ++i)
        numbers << membersList->item(i)->data(Qt::UserRole).toInt();
    return numbers;
}

void TAlarmAddressForm::showAddress()
{
    // While a group is edited the address list stays usable for dragging, and selecting there must
    // not change the inputs. Without a selection the number is 0, no entry matches and the inputs
    // keep their text.
    if (state == TState::Idle) {
        const int number = selectedNumber(addressList);
        for (const TAddressEntry& entry : book.Entries())
            if (entry.Index == number) {
                addressNameEdit->setText(entry.Name);
                addressEdit->setText(entry.Address);
                // The type is derived from the recipient number, not from a field of the entry.
                addressTypeCombo->setCurrentIndex(AddressTypeOf(number) == TAddressType::Sms ? 1 : 0);
            }
    }
    updateControls();
}

void TAlarmAddressForm::showGroup()
{
    const int number = selectedNumber(groupList);
    // Outside Idle the member list may hold unsaved changes, which a refill from the book would
    // lose.
    if (state == TState::Idle && number > 0) {
        groupNameEdit->setText(groupList->currentItem()->text());
        membersList->clear();
        for (const TAddressEntry& member : book.GroupMembers(number))
            AddNumbered(membersList, member.Name, member.Index);
    }
    updateControls();
}

// Begins an edit from Idle if the user's rights allow this kind of change; otherwise nothing
// happens.
void TAlarmAddressForm::startEdit(TState next)
{
    const TAddressBookChange change = next == TState::NewAddress    ? TAddressBookChange::NewAddress
                                      : next == TState::EditAddress ? TAddressBookChange::EditAddress
                                      : next == TState::NewGroup    ? TAddressBookChange::NewGroup
                                                                    : TAddressBookChange::EditGroup;
    if (state != TState::Idle || !MayChangeAddressBook(change, CurrentRights.Configuration, ProgramOptions))
        return;
    // An edit starts from what is stored, also when a Cancel or a save emptied the inputs since.
    if (next == TState::EditAddress)
        showAddress();
    else if (next == TState::EditGroup)
        showGroup();
    // Set only after the stored values are shown, because showAddress and showGroup fill the
    // inputs only while Idle.
    state = next;
    // A new address starts with empty texts, but the type stays as it was last chosen or shown.
    if (next == TState::NewAddress) {
        addressNameEdit->clear();
        addressEdit->clear();
    } else if (next == TState::NewGroup) {
        groupNameEdit->clear();
        membersList->clear();
    }
    // The number tells the save what to replace; 0 stands for a new entry or group. It is noted
    // here, so later selections in the address list do not affect it.
    editedNumber = next == TState::EditAddress ? selectedNumber(addressList)
                 : next == TState::EditGroup   ? selectedNumber(groupList)
                                               : 0;
    // Has to come before setFocus: the name edits are disabled while Idle, and a disabled widget
    // takes no focus.
    updateControls();
    // What the user types next is the name.
    if (next == TState::NewAddress || next == TState::EditAddress)
        addressNameEdit->setFocus();
    else
        groupNameEdit->setFocus();
}

void TAlarmAddressForm::saveAddress()
{
    int saved = 0;
    const auto result =
        book.SaveEntry(editedNumber, addressNameEdit->text(), selectedType(), addressEdit->text(), &saved);
    // A name already in use keeps the edit open with its inputs, so the user can correct the name
    // and press OK again.
    if (result == TAddressBook::TSave::DuplicateName) {
        ShowMessage(LangText(DuplicateNameText));
        addressNameEdit->setFocus();
        return;
    }
    // A new entry is just added at its sorted place, under the number that SaveEntry returned in
    // saved. After an edit the name may have changed, so the list is rebuilt from the book.
    if (state == TState::NewAddress)
        AddNumbered(addressList, addressNameEdit->text().trimmed(), saved);
    else
        fillAddresses();
    // Comes last because it empties the name edit and resets the state, both of which are read
    // just above.
    cancel();
}

void TAlarmAddressForm::saveGroup()
{
    // The whole member list is passed on each save. Drops and removals made during the edit reach
    // the book only here.
    if (book.SaveGroup(editedNumber, groupNameEdit->text(), memberNumbers()) ==
        TAddressBook::TSave::DuplicateName) {
        ShowMessage(LangText(DuplicateNameText));
        groupNameEdit->setFocus();
        return;
    }
    fillGroups();
    cancel();
}

// Also ends a successful save. The selections in the lists stay, so the buttons for the selected
// entry are available again although the inputs are empty.
void TAlarmAddressForm::cancel()
{
    // Set before the inputs are emptied, since each clear that changes a text runs updateControls
    // through textChanged.
    state = TState::Idle;
    editedNumber = 0;
    for (QLineEdit* edit : {addressNameEdit, addressEdit, groupNameEdit})
        edit->clear();
    membersList->clear();
    updateControls();
}

bool TAlarmAddressForm::AddMember(int index)
{
    if ((state != TState::NewGroup && state != TState::EditGroup) || memberNumbers().contains(index))
        return false;
    // Only numbers of book entries are accepted. A group's number, or the 0 of an empty selection,
    // matches no entry and gives false.
    for (const TAddressEntry& entry : book.Entries())
        if (entry.Index == index) {
            AddNumbered(membersList, entry.Name, index);
            updateControls();
            return true;
        }
    return false;
}

// Works only while Idle. An entry that is still in groups needs a second confirmation, and nothing
// is deleted before both are given.
void TAlarmAddressForm::DeleteSelectedAddress()
{
    const int number = selectedNumber(addressList);
    if (state != TState::Idle || number == 0 || !AskUser(DeleteQuestion()))
        return;
    const QList<TAddressGroup> groups = book.GroupsUsingAddress(number);
    if (!groups.isEmpty()) {
        // One line each: for the groups Night and Office the question has five lines, namely the
        // heading, an empty line, Night, Office and the closing question.
        QStringList lines{LangText(StillUsedText), QString()};
        for (const TAddressGroup& group : groups)
            lines << group.Name;
        lines << LangText(RemoveFromGroupsText);
        if (!AskUser({.Text = lines.join(QLatin1Char('\n')),
                      .Icon = TQuestionIcon::Warning,
                      .Buttons = TQuestionButtons::YesNoCancel,
                      .NoByDefault = true}))
            return;
    }
    // The groups go along so that the book can take the entry out of them.
    book.DeleteEntry(number, groups);
    // Deleting the item also removes it from the list. Qt may then select a neighbouring row,
    // which shows that entry through showAddress, so the inputs are emptied only afterwards.
    delete addressList->currentItem();
    addressNameEdit->clear();
    addressEdit->clear();
    updateControls();
}

void TAlarmAddressForm::DeleteSelectedGroup()
{
    const int number = selectedNumber(groupList);
    if (state != TState::Idle || number == 0 || !AskUser(DeleteQuestion()))
        return;
    book.DeleteGroup(number);
    // As with addresses, a neighbouring group may become selected and be shown, so the inputs are
    // cleared after this.
    delete groupList->currentItem();
    groupNameEdit->clear();
    membersList->clear();
    updateControls();
}

// Serves both lists, because the queue accepts the number of an entry as well as that of a group.
// The message is only queued here; without a queue service nothing happens.
void TAlarmAddressForm::sendTest(QListWidget* list)
{
    const int number = selectedNumber(list);
    if (number == 0 || !AskUser({.Text = LangText(TestQuestionText), .Buttons = TQuestionButtons::YesNoCancel}))
        return;
    if (IMessageQueueService* queue = TService<IMessageQueueService>::Get())
        queue->QueueMessageForRecipient(number, TestSubject, LangText(TestMessageText));
}

void TAlarmAddressForm::typeChanged()
{
    // The same input holds a mail address or a phone number, so its label follows the type. The
    // validity check depends on the type too, hence the update below.
    addressLabel->setText(LangText(selectedType() == TAddressType::Sms ? SmsNumberText : MailAddressText));
    updateControls();
}

void TAlarmAddressForm::updateControls()
{
    const bool idle = state == TState::Idle;
    const bool editingAddress = state == TState::NewAddress || state == TState::EditAddress;
    const bool editingGroup = state == TState::NewGroup || state == TState::EditGroup;
    const bool addressSelected = selectedNumber(addressList) != 0;
    const bool groupSelected = selectedNumber(groupList) != 0;
    addressNew->setEnabled(idle);
    groupNew->setEnabled(idle);
    addressEditButton->setEnabled(idle && addressSelected);
    addressTest->setEnabled(idle && addressSelected);
    groupEditButton->setEnabled(idle && groupSelected);
    groupTest->setEnabled(idle && groupSelected);
    // OK needs both an edit in progress and valid input, so saveAddress can rely on the check
    // having passed.
    addressOk->setEnabled(editingAddress &&
                          ValidAddressInput(addressNameEdit->text(), selectedType(), addressEdit->text()));
    addressCancel->setEnabled(editingAddress);
    groupOk->setEnabled(editingGroup && ValidGroupInput(groupNameEdit->text(), membersList->count()));
    groupCancel->setEnabled(editingGroup);
    // Switches the labels and inner widgets along with the inputs.
    for (QWidget* widget : addressPanel->findChildren<QWidget*>())
        widget->setEnabled(editingAddress);
    // Must follow the loop, which would enable the type for an edit as well. The type belongs to
    // the number of an existing entry, so it can be chosen only for a new one.
    addressTypeCombo->setEnabled(state == TState::NewAddress);
    for (QWidget* widget : groupPanel->findChildren<QWidget*>())
        widget->setEnabled(editingGroup);
    // The address list is the source of the drags while a group is edited. The group list is
    // locked then, so the group being edited stays the selected one.
    addressList->setEnabled(idle || editingGroup);
    groupList->setEnabled(idle);
}

bool TAlarmAddressForm::eventFilter(QObject* watched, QEvent* event)
{
    // The delete methods check the state themselves, so Delete in the address list does nothing
    // during a group edit. The event is passed on to the list in any case.
    if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        if (watched == addressList)
            DeleteSelectedAddress();
        else if (watched == groupList)
            DeleteSelectedGroup();
        else if (watched == membersList && (state == TState::NewGroup || state == TState::EditGroup)) {
            // Takes the member out of the edited list only; the book keeps it until the group is
            // saved. Without a current item the delete has no effect.
            delete membersList->currentItem();
            updateControls();
        }
        return false;
    }
    if (watched != membersList->viewport())
        return false;
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        // QDragEnterEvent derives from QDragMoveEvent, so the cast fits both event types.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        const int number = selectedNumber(addressList);
        // The same conditions as in AddMember, so the cursor shows beforehand whether a drop will
        // be taken.
        const bool fits = drag->source() == addressList && number != 0 && !memberNumbers().contains(number) &&
                          (state == TState::NewGroup || state == TState::EditGroup);
        fits ? drag->acceptProposedAction() : drag->ignore();
        return true;
    }
    if (event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        if (drop->source() == addressList && AddMember(selectedNumber(addressList)))
            drop->acceptProposedAction();
        // Handled here even when refused; otherwise the list's own drop handling would run as
        // well.
        return true;
    }
    return false;
}

void RegisterAutomationWindows()
{
    RegisterJobWindows();
    // One address book at a time; a new one is modal over the window it was opened from.
    RegisterShellWindow(TShellWindow::AddressBook, [](const TShellWindowRequest&) {
        // A closed form may still exist until its deferred deletion, so only a visible one is
        // brought to the front.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* open = qobject_cast<TAlarmAddressForm*>(window); open && open->isVisible()) {
                BringToFront(*open);
                return true;
            }
        QWidget* owner = DialogOwner();
        // No pointer is kept, as the form deletes itself on closing. The folder is chosen at each
        // opening, so a changed setting applies to the next window.
        auto* form = new TAlarmAddressForm(UseLocalMessageTables ? LocalMessageDir : SharedMessageDir, owner);
        // Modality takes effect only when set before the window is shown.
        form->setWindowModality(Qt::ApplicationModal);
        KeepAboveStayOnTopWindows(*form);
        PlaceOverOwner(*form, owner);
        form->show();
        return true;
    });
}
