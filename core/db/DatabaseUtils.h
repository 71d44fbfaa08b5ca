#pragma once

// Small routines shared by the database layer and many windows: station folders, number texts,
// "hh:mm:ss" texts, tagged texts, whole text files, alarm-level colours, the user presence log,
// serial port lists and the text scrambler.

#include <QByteArray>
#include <QChar>
#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

class TTable;

// ---- Folders and numbers

// The station's folder in a workspace: WorkspacePaths[workspace] + the station number with "."
// before its last two characters + "/". The number goes through the checking helper of
// core/base/StationNumbers.h (EInvalidNumber for a number that cannot name a folder).
QString GetStationDir(int workspace, const QString& station);

// Turns the first "," into "." when the decimal separator is "." (and the reverse for ","), so a
// number typed or read in the other convention converts. The first form uses the system's
// separator.
QString NormalizeDecimalSeparator(const QString& text);
QString NormalizeDecimalSeparator(const QString& text, QChar decimalSeparator);

// Replaces every occurrence, left to right; a replacement is never searched again.
QString ReplaceAll(const QString& text, const QString& search, const QString& replacement);

// 1-based position of substring at or after the 1-based start; 0 when none.
int PosFrom(const QString& substring, const QString& text, int start);

// The n-th (1-based) field of text split at separator; a run of blanks counts as one separator
// when the separator is a blank. Empty when there are fewer fields.
QString GetSeparatedField(const QString& text, QChar separator, int n);


// ---- Tables

// Empties the open table and refills it through fill in one transaction, so a reader sees the
// old or the new content, never half of it; a failure rolls back and propagates.
void ReplaceTableContent(TTable& table, const std::function<void(TTable&)>& fill);

// ---- Times

// "hh:mm:ss" (hours may have more than two digits).
QString SecondsToHms(qint64 seconds);
// Reverse of SecondsToHms for texts of 8 or more characters; 0 for a shorter text; stops at the
// first part that is not a number and gives the sum of the parts before it.
qint64 HmsToSeconds(const QString& text);

// ---- Tagged texts ("<NAME>value</NAME>")

QString GetTagValue(const QString& tag, const QString& text, bool upperTag);
// A value made safe to stand between tags on one line ("&", "<", ">", CR and LF as entities),
// and back. Text without "&" reads back unchanged, so older files stay readable.
QString EscapeTagText(const QString& text);
QString UnescapeTagText(const QString& text);
// As GetTagValue, and removes the whole element from text.
QString ExtractTagValue(const QString& tag, QString& text, bool upperTag);
// The lines of the block "<TAG>", "<NAME>name</NAME>", ..., "</TAG>", each followed by CR LF;
// empty when the block is not complete.
QString GetTagBlockLines(const QStringList& lines, const QString& tag, const QString& name);

// ---- Files

// Writes text unchanged (no line end added); appends when append is set and the file exists.
// Returns "" on success, "Not enough drive space!" when the disk is full, otherwise the
// system's error text. Never raises.
QString WriteTextFile(const QByteArray& text, const QString& fileName, bool append);
QString WriteTextFile(const QString& text, const QString& fileName, bool append);  // UTF-8

// Path of a stored file of the system in folder, found case-insensitively; folder + "/" + name
// when there is none yet.
QString StoredFilePath(const QString& folder, const QString& fileName);
bool StoredFileExists(const QString& folder, const QString& fileName);
// An absolute path whose folders and file name may differ in case from those on disk (typed in
// upper case, or copied from a case-insensitive file system): the existing file or folder it
// names, each part matched exactly first, else ignoring case; the path unchanged when none is.
QString ExistingPathIgnoringCase(const QString& path);

// The whole file as bytes; raises std::runtime_error when it cannot be opened.
QByteArray LoadFileToString(const QString& fileName);

// Reads a text file of the system that may come from an older installation: UTF-8 when the
// bytes are valid UTF-8, otherwise Windows-1252. Lines without their line ends.
QStringList ReadSystemTextLines(const QByteArray& bytes);
// The lines of such a file; none when the file cannot be opened.
QStringList ReadSystemTextFile(const QString& fileName);
// The lines of such a file that is to be changed and written back: none when it does not exist.
// Returns "" or the error text when it exists but cannot be read, as its other lines would be
// lost if it were taken as empty.
QString ReadSystemTextFileToChange(const QString& fileName, QStringList& lines);
// The "key=value" lines of such a file by key in upper case; the first line of a key counts.
// Empty when the file cannot be opened.
QHash<QString, QString> ReadKeyValueFile(const QString& fileName);

// Sets the line "key=value" (keys compared ignoring case), appending it when the key is new.
void SetKeyValueLine(QStringList& lines, const QString& key, const QString& value);
// Writes the lines, each ended by CR LF (UTF-8). Returns "" or the error text, as WriteTextFile.
QString WriteTextLines(const QStringList& lines, const QString& fileName);

// ---- Colours (Windows colour values: red in the low byte, then green, then blue)

// Colours of alarm levels 1 to 6; index 0 is unused.
extern std::array<int, 7> AlarmLevelColors;
constexpr std::array<int, 7> DefaultAlarmLevelColors = {0, 255, 33023, 65535, 16711680, 15780518, 16776960};

// Defaults, then color1..color6 of limitcolors.txt in the program folder, up to the first value
// that is missing or not a number.
void LoadLimitColors();

// White text goes on a dark colour, black on a light one.
bool IsDarkColor(int colour);

// ---- Network and presence

// First IPv4 address of this computer's name; empty on failure.
QString GetLocalIpAddress();

// The network control folder and the program version written into Userlist.Log lines; the
// shell sets them at start.
extern QString UserLogNetDir;
extern QString UserLogVersion;

// Key of this user's line in Userlist.Log.
QString GetUserKey();

// Set this user's line of the workspace's Userlist.Log to "Active" or "Inactive". The file must
// exist; raises std::runtime_error when it cannot be read or written.
void LogUserActive(int workspace);
void LogUserInactive(int workspace);

// The value of a Userlist.Log line (exposed for the workspace properties window and tests).
QString UserLogValue(const QString& status, double now);

// ---- Serial ports

// Device opener used by ListComPorts: true when the port of the given number (1-based) could be
// opened for reading and writing without sharing, on the device set for it (SetComPortDevice).
// Replaceable for tests.
using TComPortProbe = std::function<bool(int number)>;
TComPortProbe SetComPortProbe(TComPortProbe probe);

// "COM1".."COM16" for every port that opens.
void ListComPorts(QStringList& list);

// "1-3;7" gives COM1, COM2, COM3, COM7; parts that are not a number 1..256 or a range are ignored.
void ParseComPortList(const QString& text, QStringList& list);

// ---- Text scrambler (the web server's user file)

QString ScrambleText(const QString& text);
QString UnscrambleText(const QString& text);
// With the two key digits given (tests).
QString ScrambleText(const QString& text, int a, int b);
