/*
 * Keeps the address book in two tables that stay open, plus one member table per group that is
 * opened for each use. An entry's number carries its type, and member tables hold only numbers, so
 * names and addresses are looked up in the address table. Open must have succeeded before anything
 * is saved, deleted or numbered; only the listing methods answer an unopened book with an empty
 * list. Scans and searches move the cursors of the shared tables, so each method positions them
 * anew.
 */
#include "automation/messaging/AddressBook.h"

#include "automation/messaging/MessageQueue.h"
#include "automation/messaging/MessageTables.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageIcons.h"
#include "core/base/MessageService.h"
#include "core/db/DatabaseSessions.h"
#include "core/db/WorkspaceTables.h"
#include "platform/table/Table.h"

#include <QDir>
#include <QFile>
#include <algorithm>

namespace {

constexpr int NoPrivilegeText = 629;
constexpr int CannotSendText = 824;
constexpr int GsmLineType = 1;

const QString IndexField = QStringLiteral("INDEX");
const QString NameField = QStringLiteral("NAME");

// Names that differ only in case count as equal, and std::sort promises no order among them.
template <typename T>
void SortByName(QList<T>& list)
{
    std::sort(list.begin(), list.end(),
              [](const T& a, const T& b) { return QString::compare(a.Name, b.Name, Qt::CaseInsensitive) < 0; });
}

int Index(TTable& table)
{
    return table.FieldByName(IndexField).AsInteger();
}

QString Name(TTable& table)
{
    return table.FieldByName(NameField).AsString();
}

}  // namespace

TAddressType AddressTypeOf(int index)
{
    return RecipientMessageType(index) == 2 ? TAddressType::Sms : TAddressType::Mail;
}

bool ValidAddressInput(const QString& name, TAddressType type, const QString& address)
{
    if (name.trimmed().isEmpty())
        return false;
    if (type == TAddressType::Sms)
        return !address.trimmed().isEmpty();
    // "a@b" passes; "ab" and "a@" do not.
    return address.contains(QLatin1Char('@')) && !address.endsWith(QLatin1Char('@'));
}

bool ValidGroupInput(const QString& name, int memberCount)
{
    return !name.trimmed().isEmpty() && memberCount > 0;
}

bool CanSendMessages(TAddressBookChange change, const TProgramOptions& options)
{
    const bool mailServer = !options.Mailserver_address.trimmed().isEmpty();
    const bool serviceCenter = !options.Send_SMS_Service_Center.trimmed().isEmpty();
    if (change == TAddressBookChange::EditAddress || change == TAddressBookChange::NewGroup)
        return mailServer || serviceCenter;
    // Line types 0 and 1 pass without further settings, while type 2 needs a mail server or a
    // service center.
    return mailServer || options.Send_SMS_Line_Type <= GsmLineType || serviceCenter;
}

bool MayChangeAddressBook(TAddressBookChange change, bool configurationRight, const TProgramOptions& options)
{
    // The right is tested first, so a user without it sees text 629 even on a computer that cannot
    // send.
    if (!configurationRight) {
        ShowMessage(LangText(NoPrivilegeText));
        return false;
    }
    if (!CanSendMessages(change, options)) {
        ShowWarning(LangText(CannotSendText));
        return false;
    }
    return true;
}

TAddressBook::TAddressBook(const QString& folder) : folder(folder)
{
}

// Defined here because unique_ptr needs the complete TTable to delete it, and the header only
// declares that class.
TAddressBook::~TAddressBook() = default;

bool TAddressBook::Open()
{
    // Both opens are tried even if the first fails; IsOpen then judges the pair.
    addresses = OpenMessageTable(folder, QStringLiteral("V3MSGADR"), true);
    groups = OpenMessageTable(folder, QStringLiteral("V3ADGRPS"), true);
    return IsOpen();
}

bool TAddressBook::IsOpen() const
{
    return addresses && groups;
}

QList<TAddressEntry> TAddressBook::Entries() const
{
    QList<TAddressEntry> list;
    if (!addresses)
        return list;
    for (addresses->First(); !addresses->Eof(); addresses->Next())
        list << TAddressEntry{Index(*addresses), Name(*addresses),
                              addresses->FieldByName(QStringLiteral("ADDRESS")).AsString()};
    SortByName(list);
    return list;
}

QList<TAddressGroup> TAddressBook::Groups() const
{
    QList<TAddressGroup> list;
    if (!groups)
        return list;
    for (groups->First(); !groups->Eof(); groups->Next())
        list << TAddressGroup{Index(*groups), Name(*groups)};
    SortByName(list);
    return list;
}

// Each call opens a table of its own, which closes when the caller's pointer goes out of scope.
std::unique_ptr<TTable> TAddressBook::openMembers(int group, bool exclusive) const
{
    return OpenMessageTable(folder, GroupMemberTableName(group), true, exclusive);
}

QList<TAddressEntry> TAddressBook::GroupMembers(int group) const
{
    QList<TAddressEntry> list;
    std::unique_ptr<TTable> members = addresses ? openMembers(group, false) : nullptr;
    if (!members)
        return list;
    // A member whose number is no longer in the address table is skipped, so the list can be
    // shorter than the member table.
    for (members->First(); !members->Eof(); members->Next())
        if (addresses->FindKey({Index(*members)}))
            list << TAddressEntry{Index(*addresses), Name(*addresses),
                                  addresses->FieldByName(QStringLiteral("ADDRESS")).AsString()};
    SortByName(list);
    return list;
}

int TAddressBook::NextEntryNumber(TAddressType type) const
{
    const int base = type == TAddressType::Mail ? FirstMailRecipient : FirstSmsRecipient;
    // The distance between the two first numbers is the size of either range: 100000..199999 for
    // mail, 200000..299999 for SMS.
    const int limit = base + (FirstSmsRecipient - FirstMailRecipient);
    // Starting one below the base makes an empty range give the base itself. Mail entries 100000
    // and 100004 give 100005: gaps are not filled, but the number of a deleted last entry is given
    // out again.
    int highest = base - 1;
    for (addresses->First(); !addresses->Eof(); addresses->Next()) {
        const int index = Index(*addresses);
        if (index >= base && index < limit)
            highest = std::max(highest, index);
    }
    return highest + 1;
}

int TAddressBook::NextGroupNumber() const
{
    // Group numbers start at 1, which leaves 0 free to mean a new group in SaveGroup.
    int highest = 0;
    for (groups->First(); !groups->Eof(); groups->Next())
        highest = std::max(highest, Index(*groups));
    return highest + 1;
}

bool TAddressBook::nameTaken(TTable& table, const QString& name, int exceptIndex) const
{
    const QString wanted = name.trimmed();
    // The row being edited is left out so that it can keep its own name. For a new row exceptIndex
    // is 0, a number the numbering does not give out, so every row is compared.
    for (table.First(); !table.Eof(); table.Next())
        if (Index(table) != exceptIndex && QString::compare(Name(table).trimmed(), wanted, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The type matters only for a new entry, where it picks the number range. An edited entry keeps
// its number, and with it the type AddressTypeOf reads from it.
TAddressBook::TSave TAddressBook::SaveEntry(int editedIndex, const QString& name, TAddressType type,
                                            const QString& address, int* savedIndex)
{
    if (nameTaken(*addresses, name, editedIndex))
        return TSave::DuplicateName;
    int index = editedIndex;
    if (editedIndex == 0) {
        // Numbering scans the whole table and moves its cursor, so it has to come before Append
        // opens the new row.
        index = NextEntryNumber(type);
        addresses->Append();
    } else {
        // The name check has moved the cursor, so the row is searched again. It can be missing by
        // now, as the tables lie in a shared folder.
        if (!addresses->FindKey({editedIndex}))
            return TSave::Gone;
        addresses->Edit();
    }
    addresses->FieldByName(NameField).SetAsString(name.trimmed());
    addresses->FieldByName(IndexField).SetAsInteger(index);
    addresses->FieldByName(QStringLiteral("SUB_TYPE")).SetAsInteger(0);
    addresses->FieldByName(QStringLiteral("ADDRESS")).SetAsString(address);
    addresses->FieldByName(QStringLiteral("V3_ID")).SetAsString(InstallationId);
    addresses->Post();
    if (savedIndex)
        *savedIndex = index;
    return TSave::Saved;
}

// Writes the group row first and its members second. Saved therefore speaks for the row alone, and
// a caller that needs the members written must look at membersSaved.
TAddressBook::TSave TAddressBook::SaveGroup(int group, const QString& name, const QList<int>& members,
                                            int* savedGroup, bool* membersSaved)
{
    if (nameTaken(*groups, name, group))
        return TSave::DuplicateName;
    int number = group;
    if (group == 0) {
        number = NextGroupNumber();
        // The member table is created before the group row is added, so the row does not appear
        // ahead of its table.
        CreateGroupMemberTable(number, folder);
        groups->Append();
    } else {
        if (!groups->FindKey({group}))
            return TSave::Gone;
        groups->Edit();
    }
    groups->FieldByName(NameField).SetAsString(name);
    groups->FieldByName(IndexField).SetAsInteger(number);
    groups->Post();
    if (savedGroup)
        *savedGroup = number;

    // Opened exclusively because the content is emptied and rewritten as a whole; nobody else may
    // be reading it meanwhile.
    std::unique_ptr<TTable> table = openMembers(number, true);
    if (membersSaved)
        *membersSaved = table != nullptr;
    if (!table)
        return TSave::Saved;
    // The passed list replaces the old members, so an address left out of it leaves the group.
    table->EmptyTable();
    for (int member : members) {
        table->Append();
        table->FieldByName(IndexField).SetAsInteger(member);
        table->Post();
    }
    return TSave::Saved;
}

QList<TAddressGroup> TAddressBook::GroupsUsingAddress(int index) const
{
    QList<TAddressGroup> list;
    for (groups->First(); !groups->Eof(); groups->Next()) {
        const TAddressGroup group{Index(*groups), Name(*groups)};
        std::unique_ptr<TTable> members = openMembers(group.Index, false);
        // A group whose member table cannot be opened is left out of the answer.
        if (members && members->FindKey({index}))
            list << group;
    }
    return list;
}

// Only the given groups are cleaned, so the caller normally passes the result of
// GroupsUsingAddress.
void TAddressBook::DeleteEntry(int index, const QList<TAddressGroup>& fromGroups)
{
    // Memberships go before the entry. A number left behind in a group would point to a stranger
    // once NextEntryNumber gives it out again.
    for (const TAddressGroup& group : fromGroups) {
        std::unique_ptr<TTable> members = openMembers(group.Index, false);
        if (members && members->FindKey({index}))
            members->Delete();
    }
    if (addresses->FindKey({index}))
        addresses->Delete();
}

void TAddressBook::DeleteGroup(int group)
{
    if (groups->FindKey({group}))
        groups->Delete();
    // The member table is a data file and its primary index, both named after the group number.
    // They go with the row because NextGroupNumber can hand out the same number again.
    const QString base = QDir(folder).filePath(GroupMemberTableName(group));
    QFile::remove(base + QStringLiteral(".DB"));
    QFile::remove(base + QStringLiteral(".PX"));
}
