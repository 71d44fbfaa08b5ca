/*
 * Does the script editor's computing apart from its window: free functions that keep no state
 * between calls and hand results back by value or through reference parameters. Message positions,
 * template error places and loaded text share one convention, CR LF line breaks, so that a
 * position counts the same characters everywhere. Preset variables travel as a row vector: a
 * dropped node or a variables file yields rows, SetPresetVariable merges single values in, and the
 * rows end as script code or as file lines. Saving and loading report failure through a bool with
 * the reason in error.
 */
#include "script/env/ScriptEditorLogic.h"

#include "core/base/FileWrites.h"
#include "core/stations/StationTree.h"
#include "script/engine/adapter/HtmlAdapter.h"
#include "script/engine/base/Msgs.h"
#include "script/engine/compiler/ScriptFiles.h"
#include "script/env/ScriptScrambler.h"

#include <QFile>
#include <QRegularExpression>
#include <stdexcept>

namespace {

// The digits after tag and one blank; 0 when there are none.
int NumberAfter(const QString& message, const QString& tag)
{
    const qsizetype at = message.indexOf(tag);
    if (at < 0) {
        return 0;
    }
    // The extra 1 skips whatever single character follows the tag. In "[line: 12, column: 5]" the
    // tag "[line:" has 6 characters, so reading starts at index 7 and stops at the comma with 12.
    qsizetype i = at + tag.size() + 1;
    int number = 0;
    // The bound is tested before each multiplication, so the result is at most 999999999 and fits
    // an int; further digits are ignored.
    while (i < message.size() && message[i].isDigit() && number < 100000000) {
        number = number * 10 + message[i].digitValue();
        ++i;
    }
    return number;
}

QString WithCrLf(const QString& text)
{
    // CR LF has to be the first alternative: with CR or LF tried first, one pair would match twice
    // and become two line breaks.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    QString result = text;
    return result.replace(lineBreak, QStringLiteral("\r\n"));
}

} // namespace

TMessagePosition MessagePosition(const QString& message)
{
    return {NumberAfter(message, QStringLiteral("[line:")), NumberAfter(message, QStringLiteral("column:")),
            NumberAfter(message, QStringLiteral("pos:"))};
}

QString PresetVariablesScript(const TPresetVariables& rows)
{
    QString script;
    for (const TPresetVariable& row : rows) {
        if (!row.Name.isEmpty()) {
            script += QStringLiteral("SetGlobalVar('") + row.Name + QStringLiteral("',") + row.Value +
                      QStringLiteral(");\r\n");
        }
    }
    return script;
}

QString QuotedScriptText(const QString& text)
{
    // Doubling keeps a quote from ending the literal early: it's becomes 'it''s'.
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

TPresetVariables DroppedNodeVariables(const TTreeNode& node)
{
    static const char* const names[] = {"_WORKSPACE", "_REGION", "_STATION1", "_SENSOR1"};
    // The node's own number and those of the nodes above it, workspace first; a station shown in
    // a region is listed under that region.
    std::vector<const TTreeNode*> path;
    for (const TTreeNode* at = &node; at != nullptr; at = at->Parent()) {
        // The walk goes from the node upwards, so inserting at the front puts the root at index 0,
        // where it lines up with the first entry of names.
        path.insert(path.begin(), at);
    }
    TPresetVariables rows;
    for (size_t level = 0; level < path.size() && level < std::size(names); ++level) {
        const auto& data = path[level]->Data();
        // A node without data still gives a row, with the value '', so the names after it stay
        // with their own levels. Levels below the fourth give no row.
        rows.push_back({QLatin1String(names[level]), QuotedScriptText(data ? data->Number : QString())});
    }
    return rows;
}

QString MemoDropLine(const TTreeNode* node, int workspace)
{
    constexpr int StationLevel = 2;
    constexpr int SensorLevel = 3;
    if (node == nullptr || (node->Level() != StationLevel && node->Level() != SensorLevel) ||
        GetNodeWorkspaceNumber(node) != workspace) {
        return {};
    }
    const auto& data = node->Data();
    if (!data) {
        return {};
    }
    if (node->Level() == StationLevel) {
        return data->Number;
    }
    // A sensor's line needs its station's number; without a parent or the parent's data the result
    // is empty rather than half a line.
    const auto& station = node->Parent() != nullptr ? node->Parent()->Data() : nullptr;
    return station ? station->Number + QLatin1Char('/') + data->Number : QString();
}

void SetPresetVariable(TPresetVariables& rows, const QString& name, const QString& value)
{
    for (TPresetVariable& row : rows) {
        // The first matching row keeps its place and the spelling of its name; only its value
        // changes.
        if (row.Name.compare(name, Qt::CaseInsensitive) == 0) {
            row.Value = value;
            return;
        }
    }
    rows.push_back({name, value});
}

QStringList PresetVariableLines(const TPresetVariables& rows)
{
    QStringList lines;
    for (const TPresetVariable& row : rows) {
        lines.append(row.Name + QLatin1Char('=') + row.Value);
    }
    return lines;
}

TPresetVariables ParsePresetVariableLines(const QStringList& lines)
{
    TPresetVariables rows;
    for (const QString& line : lines) {
        if (line.isEmpty()) {
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Later equals signs stay in the value: "A=B=C" gives name A and value B=C. A line without
        // one becomes a name with an empty value.
        rows.push_back(equals < 0 ? TPresetVariable{line, {}} : TPresetVariable{line.left(equals), line.mid(equals + 1)});
    }
    return rows;
}

QString TranslateTemplatePage(const QString& page)
{
    TvsHtmlAdapter adapter;
    // The adapter's messages end with this local object; the caller gets the translated code only.
    TMsgs messages;
    return adapter.Adapt(page, messages);
}

TTemplateErrorPlace LocateTemplateError(const QString& page, const QString& translatedCode, int pos)
{
    TTemplateErrorPlace place;
    if (pos < 1 || pos > translatedCode.size()) {
        return place;
    }
    const QString rest = translatedCode.mid(pos - 1, 101);
    qsizetype end = 0;
    while (end < rest.size() && rest[end] != QLatin1Char('\r') && rest[end] != QLatin1Char(';')) {
        ++end;
    }
    place.Fragment = rest.left(end);
    // The fragment is empty when the position is on a CR or ";". Searching for an empty string
    // would succeed at index 0 and report a false place, so Start stays -1.
    if (place.Fragment.isEmpty()) {
        return place;
    }
    place.Start = int(page.indexOf(place.Fragment));
    // The second search starts one character after the first hit, so overlapping occurrences count
    // too.
    place.Ambiguous = place.Start >= 0 && page.indexOf(place.Fragment, place.Start + 1) >= 0;
    return place;
}

TProtectionKey ProtectionKeyAt(const QTime& time)
{
    // At 14:37:52 the digits are 7 and 2.
    return {time.minute() % 10, time.second() % 10};
}

bool SaveScriptFile(const QString& fileName, const QString& text, QString& error)
{
    // An empty string stands for success, so error is overwritten on each save, whatever it held
    // before.
    error = ReplaceFileSaying(fileName, EncodeScriptText(text));
    return error.isEmpty();
}

bool LoadScriptFile(const QString& fileName, QString& text, QString& error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    try {
        // Decoding reports unusable content by an exception, which is turned into the error text
        // here; text is assigned only after the whole chain has succeeded.
        text = WithCrLf(PlainScriptText(DecodeScriptText(file.readAll())));
    } catch (const std::invalid_argument& e) {
        error = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}
