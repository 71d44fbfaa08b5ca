#pragma once

// What the script editor window computes: where a message points, the preset-variables script,
// the variables of a dropped station tree node, the place of an HTML template error in the page,
// the key digits of a protected save and the editor's files. Positions follow the compiler's
// messages: 1-based characters of the text with line breaks as CR LF.

#include <QString>
#include <QStringList>
#include <QTime>
#include <vector>

class TTreeNode;

// The numbers of a message's "[line: %d, column: %d, pos: %d ...]"; 0 where a tag or its number
// is missing.
struct TMessagePosition {
    int Line = 0;
    int Column = 0;
    int Pos = 0;
};
TMessagePosition MessagePosition(const QString& message);

// One row of the editor's Variables grid.
struct TPresetVariable {
    QString Name;
    QString Value;
    bool operator==(const TPresetVariable&) const = default;
};
using TPresetVariables = std::vector<TPresetVariable>;

// One SetGlobalVar line (CR LF) per row with a name; the value is the user's own script code.
// Empty when no row has a name.
QString PresetVariablesScript(const TPresetVariables& rows);

// text as a script string literal: in single quotes, every quote inside doubled.
QString QuotedScriptText(const QString& text);

// The preset variables a node of the station tree stands for (workspace, region, station,
// sensor by level), each value a quoted script string.
TPresetVariables DroppedNodeVariables(const TTreeNode& node);
// The line a station or sensor node dragged from the main window adds to a script window's memo:
// the station number, for a sensor station "/" sensor. Empty for any other node and for a node of
// another workspace, which the memo refuses.
QString MemoDropLine(const TTreeNode* node, int workspace);
// Sets name to value: the row of that name (any case) is replaced, else a row appended.
void SetPresetVariable(TPresetVariables& rows, const QString& name, const QString& value);

// The variables file: one "name=value" line per row; reading splits at the first "=".
QStringList PresetVariableLines(const TPresetVariables& rows);
TPresetVariables ParsePresetVariableLines(const QStringList& lines);

// Where an error of a template page lies in the page: the fragment of the translated code that
// starts at the message's 1-based position (at most 101 characters, ending before a CR or ";"),
// its first place in the page (Start 0-based, -1 when absent) and whether it occurs again after
// that place, so the page alone cannot tell where the error is.
struct TTemplateErrorPlace {
    QString Fragment;
    int Start = -1;
    bool Ambiguous = false;
};
TTemplateErrorPlace LocateTemplateError(const QString& page, const QString& translatedCode, int pos);
// The page as script code, as the compiler sees it.
QString TranslateTemplatePage(const QString& page);

// The two key digits of a protected save: the last digit of the minute and of the second.
struct TProtectionKey {
    int Digit1 = 0;
    int Digit2 = 0;
};
TProtectionKey ProtectionKeyAt(const QTime& time);

// Writes text to fileName beside the old file and renames it, so a failed save leaves the old
// file as it was. False with the reason in error.
bool SaveScriptFile(const QString& fileName, const QString& text, QString& error);
// The text of a script file (plain, or the plain form of a protected one). False with the reason.
bool LoadScriptFile(const QString& fileName, QString& text, QString& error);
