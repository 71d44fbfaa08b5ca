#pragma once

// The alarm address book: recipients (V3MSGADR: e-mail addresses numbered from 100000, SMS
// numbers from 200000) and named groups of them (V3ADGRPS, numbered from 1, each with its member
// table V3GRPnnn), all in the shared message folder. The address book window edits it through
// this class; the numbers are the recipients the message queue is handed.

#include "core/base/ProgramOptions.h"

#include <QList>
#include <QString>
#include <memory>

class TTable;

enum class TAddressType { Mail, Sms };

struct TAddressEntry {
    int Index = 0;
    QString Name;
    QString Address;
    bool operator==(const TAddressEntry&) const = default;
};

struct TAddressGroup {
    int Index = 0;
    QString Name;
    bool operator==(const TAddressGroup&) const = default;
};

// The type of an entry from its number (anything outside the SMS range counts as e-mail).
TAddressType AddressTypeOf(int index);

// A name and, for SMS, a number that is not blank; for e-mail, an address that holds "@" and
// does not end with it.
bool ValidAddressInput(const QString& name, TAddressType type, const QString& address);
bool ValidGroupInput(const QString& name, int memberCount);

// The four changes of the address book's window.
enum class TAddressBookChange { NewAddress, EditAddress, NewGroup, EditGroup };

// Whether this computer counts as able to send for a change, each pair of buttons with its own
// test: Edit address and New group need a mail server or an SMS service center; New address and
// Edit group are refused only on a modem line (above GSM) that has neither.
bool CanSendMessages(TAddressBookChange change, const TProgramOptions& options);

// Whether the address book may be changed now: with the configuration right, on a computer that
// can send. Shows the refusal (text 629 or 824) and answers false otherwise.
bool MayChangeAddressBook(TAddressBookChange change, bool configurationRight, const TProgramOptions& options);

class TAddressBook {
public:
    explicit TAddressBook(const QString& folder);
    ~TAddressBook();

    // Opens both tables (the table engine's messages on failure); false when one cannot be.
    bool Open();
    bool IsOpen() const;

    QList<TAddressEntry> Entries() const;  // sorted by name
    QList<TAddressGroup> Groups() const;   // sorted by name
    // The members of a group that still exist in the address book, sorted by name; none when
    // its member table cannot be opened (after the open's message).
    QList<TAddressEntry> GroupMembers(int group) const;

    // The number a new entry of the type gets: one above the highest in its range, or the
    // range's first.
    int NextEntryNumber(TAddressType type) const;
    int NextGroupNumber() const;

    enum class TSave { Saved, DuplicateName, Gone };
    // editedIndex 0 saves a new entry (its number in savedIndex); otherwise edits that entry.
    // Names are unique case-insensitively; the name is stored trimmed.
    TSave SaveEntry(int editedIndex, const QString& name, TAddressType type, const QString& address,
                    int* savedIndex = nullptr);
    // group 0 saves a new group (its number in savedGroup) with its member table. The members
    // are written in order; membersSaved is false when the member table could not be opened
    // exclusively (the group row stays saved).
    TSave SaveGroup(int group, const QString& name, const QList<int>& members, int* savedGroup = nullptr,
                    bool* membersSaved = nullptr);

    // The groups (in table order) whose member table holds the entry.
    QList<TAddressGroup> GroupsUsingAddress(int index) const;
    // Removes the entry from those groups, then deletes it.
    void DeleteEntry(int index, const QList<TAddressGroup>& fromGroups);
    // Deletes the group row and its member table's files.
    void DeleteGroup(int group);

private:
    std::unique_ptr<TTable> openMembers(int group, bool exclusive) const;
    bool nameTaken(TTable& table, const QString& name, int exceptIndex) const;

    QString folder;
    std::unique_ptr<TTable> addresses;
    std::unique_ptr<TTable> groups;
};
