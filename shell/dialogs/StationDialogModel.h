#pragma once

// What the station dialog edits, without its widgets: the station record with the few texts the
// dialog keeps apart from it, the input check, and the work list that stores a station on OK.
// Saving is all or nothing for the station's own data: a renumbering moves the folder first and
// touches rows only when the move succeeded; a new station's folder is removed again when its row
// cannot be written.

#include "core/base/Services.h"
#include "core/stations/StationRecords.h"

#include <QString>
#include <QStringList>

class TStationTree;
class TTreeNode;

// The last character of text that may not stand in a station number (allowed: "(", ")", "-",
// digits, letters A-Z and a-z, "_"); empty when there is none.
QString InvalidStationNumberChar(const QString& text);
// The last character of text below 32 or above 126; empty when there is none.
QString InvalidPhoneNumberChar(const QString& text);
// Trimmed, upper case, left-padded with "0" to 10 characters (not cut).
QString PaddedStationNumber(const QString& text);
// The value of the line "UVFNR=" among the variables lines, cut to 15 characters.
QString UvfNumberOf(const QString& variables);

struct TStationDialogModel {
    bool Existing = false;        // opened on a station node
    QString OpenedNumber;         // 10 characters; empty for a new station
    TMsParameter Record;          // the fields the sheets edit
    QString NumberText;           // as typed
    QString NameText;             // as typed
    int MapSymbolIndex = 0;       // -1: none chosen
    int SelectedDeviceCode = -1;  // -1: no device selected
    int ShownProtocol = 0;        // the protocol list's choice
    QString KvrCommuneText;       // KVR7000 address as entered (decimal or "$" + hex)
    QString KvrReceiverText;
    QString OldUvfNumber;         // at loading
    bool Modified = false;
    bool VariablesChanged = false;
    // A new KVR7000 logger: the receiver names its three stations on OK.
    bool RegistrationMode = false;

    // Fills the record of a new station (defaults) or of the stored station number in the
    // workspace (a missing row leaves the defaults).
    void Load(int workspace, const QString& station);
    // Copies the texts kept apart back into the record (before saving).
    void StoreTexts();
    // The number that will be stored.
    QString NewNumber() const { return PaddedStationNumber(NumberText); }
};

// Whether the workspace's all-stations region lists the number (exact comparison); loads the
// workspace's content first when it is not loaded.
bool StationExistsInWorkspace(TStationTree& tree, const QString& number, int workspace);

// The input check: empty when OK may close the dialog, else the message of the last failing check.
QString StationInputProblem(const TStationDialogModel& model, TStationTree& tree, int workspace);

// Why OK cannot store anything for this user (empty when it can).
QString StationSaveBlockedReason(bool rightConfiguration);

// Stores the station of the dialog opened on node (a region node for a new station) in the
// workspace: folder, tables, region memberships, tree nodes and UVF number. On failure returns
// false with what failed in error, and the stored station is as it was before. A renumbered
// station whose other tables or live_map.txt could not all follow is saved, and the user is told
// which ones still name the old number.
bool SaveStation(TStationTree& tree, TTreeNode* node, int workspace, TStationDialogModel& model, QString& error);

// Registers the dialog's KVR7000 logger with the receiver (IKvr7000Service) and stores the three
// stations it names (collection file, sliding file, mass memory) as new stations with the
// dialog's record. False with the reason when no receiver is there, it registers nothing, or a
// station cannot be stored (the stations stored before it stay).
bool SaveRegisteredStations(TStationTree& tree, TTreeNode* node, int workspace, TStationDialogModel& model,
                            const TKvr7000LinkSettings& link, QString& error);

// Renames a station's rows in the workspace's sensor summary, redundant-sensor and source-link
// tables, the sources in the virtual sensors' definitions and its live_map.txt entries (tables
// that do not exist are skipped). Returns the tables and files that could not be updated.
QStringList RenameStationInWorkspaceRows(const QString& workspaceFolder, const QString& oldNumber,
                                         const QString& newNumber);
