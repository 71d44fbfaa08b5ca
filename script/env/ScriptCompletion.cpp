/*
 * Reads the text backwards from the caret to find out what is being typed, and offers matching
 * entries from fixed tables, the signature list or the class library's symbols. CompletionAt tries
 * members, variable names, variable values and argument values in that order, then falls back to
 * function names; the first case that applies fills the TCompletion. InsertCompletion later turns
 * that result and the chosen entry into a text edit with a selection, so the text before its Start
 * must not change in between. The tables are built once and only read afterwards.
 */
#include "script/env/ScriptCompletion.h"

#include "core/db/DatabaseUtils.h"
#include "script/engine/symbols/ClassSymbols.h"
#include "script/engine/symbols/FuncSymbols.h"
#include "script/env/ScriptRuns.h"

#include <algorithm>

namespace {

// Names without values: ListGlobalVarValues finds no row for them and returns an empty list. A
// variable that has values belongs in one of the row tables instead; a name in both would be
// listed twice by ListGlobalVarNames.
const char* const GlobalVars[] = {
    "_YMin", "_YMax", "_YMinAuto", "_YMaxAuto", "_StartTime", "_EndTime", "_LeftRulerTime", "_LeftRulerValue",
    "_RightRulerTime", "_RightRulerValue", "_CurrentRulerTime", "_CurrentRulerValue", "_Station1", "_Sensor1",
    "_SensorCount", "_GraphWidth", "_GraphWindowCount", "_BarWidth", "_AxisUnit", "_AxisLabel", "_AxisStep",
    "_ApplicationPath", "_WorkspaceName", "_WorkspacePath", "_ImportSeparator", "_ImportDateFormat",
    "_ImportDateColumn", "_ImportTimeColumn", "_ImportValueColumn"};

// A table row: a name and the values it offers.
struct TValueRow {
    const char* Name;
    // Held without quotes; Quoted adds them where the script needs a string.
    QStringList Values;
};

const QStringList Colours{"Red", "Blue", "Green", "Black", "Grey", "White"};
// The order here is never seen, because ListArgumentValues sorts what it returns, while Colours is
// offered in the order written.
const QStringList DrawingColours{"Red", "Green", "Blue", "Black", "White", "Grey"};

// The rows are built on the first call and live until the program ends, so pointers that FindRow
// returns into this and the other tables stay valid.
const std::vector<TValueRow>& ColourVars()
{
    static const std::vector<TValueRow> rows{{"_GraphColor", Colours}, {"_GraphFillColor", Colours}};
    return rows;
}

// Kept apart from the other tables because ListGlobalVarValues returns these values unquoted: True
// and False go into the script as words, not as strings.
const std::vector<TValueRow>& BooleanVars()
{
    static const QStringList values{"True", "False"};
    static const std::vector<TValueRow> rows{{"_GraphFill", values},      {"_VerticalGrid", values},
                                             {"_HorizontalGrid", values}, {"_GraphIncludingLegend", values},
                                             {"_ValueAxis", values},      {"_TimeAxis", values}};
    return rows;
}

const std::vector<TValueRow>& ValueVars()
{
    static const std::vector<TValueRow> rows{{"_GraphType", {"Polygon", "Steps", "Bars"}},
                                             {"_ValueFormat", {"0.00"}},
                                             {"_TimeFormat", {"HH:NN:SS"}},
                                             {"_DecimalSeparator", {".", ","}},
                                             {"_DateFormat", {"MM.DD.YYYY"}}};
    return rows;
}

// Keyed by function: the values are those offered for its quoted first argument. A function listed
// here also passes IsValueCompletionFunction, so a bare "(" behind it opens the value list.
const std::vector<TValueRow>& FunctionValues()
{
    static const QStringList persistence{"Application", "Workspace", "Shared"};
    static const QStringList jobs{"AnyJob", "ReadJob", "ScriptJob", "BatchJob", "ExportJob"};
    static const std::vector<TValueRow> rows{
        {"PenStyle", {"Solid", "Dash", "Dot", "DashDot", "Clear"}},
        {"PenMode", {"Copy", "Xor", "NotXor"}},
        {"BrushStyle", {"Solid", "Clear", "Diagonal", "Cross", "Vertical", "Horizontal"}},
        {"FontStyle", {"Bold", "Italic", "Underline"}},
        {"PenColor", DrawingColours},
        {"FontColor", DrawingColours},
        {"BrushColor", DrawingColours},
        {"GetStationConfig", {"Path", "Name", "Note", "Location", "River", "TimeZone", "MapX", "MapY"}},
        {"GetSensorStatus", {"AlarmLevel", "LastTime", "LastValue", "Name", "Unit"}},
        {"LoadPersistentVars", persistence},
        {"SavePersistentVars", persistence},
        {"GetNextExecutionTime", jobs},
        {"RegisterJobDoneHandler", jobs},
        {"GetSensorConfig",
         {"RefPoint",        "RefMethod",        "Unit",          "Name",
          "TransformActive", "TransformFactor",  "TransformOffset", "TransformedUnit",
          "LockTime",        "RedundantSensor",  "UpperLimitCount", "LowerLimitCount",
          "UpperLimitX",     "LowerLimitX",      "UpperLimitTextX", "LowerLimitTextX",
          "LimitColorX",     "Interval",         "AxisLabel",     "HeadLine",
          "DataStart",       "DataEnd",          "DataNew",       "RightDigits",
          "YMin",            "YMax",             "GraphType",     "Note",
          "PlausibilityCheck", "PlausibilityMin", "PlausibilityMax", "PlausibilityGradient",
          "FormatString",    "VirtualType"}}};
    return rows;
}

// Compares the whole name in any case and returns the first matching row, or null. The pointer
// leads into rows, which must outlive its use.
const TValueRow* FindRow(const std::vector<TValueRow>& rows, const QString& name)
{
    const auto found = std::find_if(rows.begin(), rows.end(), [&name](const TValueRow& row) {
        return name.compare(QLatin1String(row.Name), Qt::CaseInsensitive) == 0;
    });
    return found != rows.end() ? &*found : nullptr;
}

// Nothing is escaped, so the table values must not contain a quote themselves.
QStringList Quoted(const QStringList& values)
{
    QStringList quoted;
    for (const QString& value : values) {
        quoted << QLatin1Char('\'') + value + QLatin1Char('\'');
    }
    return quoted;
}

// ASCII only, so an accented letter ends an identifier. The null QChar that At returns outside the
// text is no identifier character either, which stops the backward scan at the text's edge.
bool IsIdentifierChar(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c == QLatin1Char('_');
}

// Reading a text backwards by 1-based positions; a position outside the text reads as nothing.
class TBackwardReader {
public:
    // Keeps a reference, not a copy: the text must outlive the reader.
    explicit TBackwardReader(const QString& text) : Text(text) {}
    QChar At(int position) const
    {
        return position >= 1 && position <= Text.size() ? Text[position - 1] : QChar();
    }
    // The first position of the identifier characters that end at last (last + 1 when none).
    int IdentifierStart(int last) const
    {
        int position = last;
        while (position >= 1 && IsIdentifierChar(At(position))) {
            --position;
        }
        return position + 1;
    }
    int SkipBlanks(int position) const
    {
        while (position >= 1 && At(position) == QLatin1Char(' ')) {
            --position;
        }
        return position;
    }
    // When no identifier is there, IdentifierStart returns last + 1, so the length is 0 and the
    // result empty. If to were one smaller still, the length would be -1, which QString::mid takes
    // as the whole rest.
    QString Mid(int from, int to) const { return Text.mid(from - 1, to - from + 1); } // both ends included

private:
    const QString& Text;
};

// The function name before the "(" at position bracket (blanks skipped between); empty when none.
QString FunctionBefore(const TBackwardReader& reader, int bracket)
{
    const int nameEnd = reader.SkipBlanks(bracket - 1);
    return reader.Mid(reader.IdentifierStart(nameEnd), nameEnd);
}

bool IsGlobalVarFunction(const QString& name)
{
    return name.compare(QLatin1String("GetGlobalVar"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("SetGlobalVar"), Qt::CaseInsensitive) == 0;
}

// A quoted first argument read backwards from last: its identifier part and the character before
// it (the start character, at StartCharAt), then blanks, "(", blanks and the function's name.
struct TArgumentBefore {
    // Set only when both the bracket and a function name were found; Prefix and StartCharAt can be
    // filled without it.
    bool Found = false;
    QString Prefix;
    int StartCharAt = 0;
    QString Function;
};

// For GetGlobalVar('_Gr with last = 17 the prefix "_Gr" starts at 15, StartCharAt is 14 (the
// quote), the bracket is at 13 and Function is GetGlobalVar. The start character itself is not
// tested here; the callers decide what a missing quote means.
TArgumentBefore ArgumentBefore(const TBackwardReader& reader, int last)
{
    TArgumentBefore argument;
    const int prefixStart = reader.IdentifierStart(last);
    argument.StartCharAt = prefixStart - 1;
    // A start character at position 1 leaves no room for a bracket before it.
    if (argument.StartCharAt <= 1) {
        return argument;
    }
    argument.Prefix = reader.Mid(prefixStart, last);
    const int bracket = reader.SkipBlanks(argument.StartCharAt - 1);
    if (reader.At(bracket) != QLatin1Char('(')) {
        return argument;
    }
    argument.Function = FunctionBefore(reader, bracket);
    argument.Found = !argument.Function.isEmpty();
    return argument;
}

// Claims the caret as soon as a dot stands before the identifier, even when the object's type is
// unknown. The list is then empty, and no function names are offered behind a dot. For "List.Ad"
// with p = 7 the prefix starts at 6, the dot is at 5 and the object is "List".
bool MemberCompletion(const QString& text, int p, const TClassMethods& methods, TCompletion& completion)
{
    const TBackwardReader reader(text);
    const int prefixStart = reader.IdentifierStart(p);
    const int dot = prefixStart - 1;
    if (reader.At(dot) != QLatin1Char('.')) {
        return false;
    }
    completion.Kind = TCompletionKind::Member;
    completion.Start = prefixStart;
    const QString object = reader.Mid(reader.IdentifierStart(dot - 1), dot - 1);
    completion.TypeName = object.isEmpty() ? QString() : FindDeclaredType(text, object);
    if (!completion.TypeName.isEmpty() && methods.Names) {
        completion.Choices = methods.Names(completion.TypeName, reader.Mid(prefixStart, p));
    }
    return true;
}

// Applies right behind the "(" or inside the first argument once its start character is typed. On
// false, completion is untouched, so the next case begins with a fresh one; the other cases keep
// to this too.
bool GlobalVarNameCompletion(const QString& text, int p, TCompletion& completion)
{
    const TBackwardReader reader(text);
    QString prefix;
    QChar startChar;
    if (reader.At(p) == QLatin1Char('(')) {
        if (!IsGlobalVarFunction(FunctionBefore(reader, p))) {
            return false;
        }
        completion.Start = p + 1;
    } else {
        const TArgumentBefore argument = ArgumentBefore(reader, p);
        if (!argument.Found || !IsGlobalVarFunction(argument.Function)) {
            return false;
        }
        prefix = argument.Prefix;
        startChar = reader.At(argument.StartCharAt);
        completion.Start = argument.StartCharAt + 1;
    }
    completion.Kind = TCompletionKind::GlobalVarName;
    const QStringList names = ListGlobalVarNames(prefix);
    completion.Choices = names;
    // Behind a typed quote the choice goes in bare. After a blank, as in GetGlobalVar( _Gr, or
    // directly behind the bracket, the choice brings its own opening quote. InsertCompletion adds
    // the closing one either way.
    if (startChar != QLatin1Char('\'')) {
        for (QString& name : completion.Choices) {
            name.prepend(QLatin1Char('\''));
        }
    }
    return true;
}

bool GlobalVarValueCompletion(const QString& text, int p, TCompletion& completion)
{
    const TBackwardReader reader(text);
    if (reader.At(p) != QLatin1Char(',')) {
        return false;
    }
    // Steps over the comma and the closing quote: in SetGlobalVar('_GraphFill', the comma is at
    // 26, the name ends at 24 and Start becomes 27. A blank between quote and comma means the
    // argument is not found.
    const TArgumentBefore argument = ArgumentBefore(reader, p - 2);
    if (!argument.Found || argument.Function.compare(QLatin1String("SetGlobalVar"), Qt::CaseInsensitive) != 0) {
        return false;
    }
    completion.Kind = TCompletionKind::GlobalVarValue;
    completion.Start = p + 1;
    completion.Choices = ListGlobalVarValues(argument.Prefix);
    return true;
}

// Claims any function whose quoted first argument has been begun, even one without values; the
// list is then empty and no function names appear inside the quotes. It must therefore run after
// the global variable cases, or GetGlobalVar('_Gr would end here with nothing to offer.
bool ArgumentValueCompletion(const QString& text, int p, TCompletion& completion)
{
    const TBackwardReader reader(text);
    if (reader.At(p) == QLatin1Char('(')) {
        const QString function = WordBeforeCaret(text, p).Word;
        // Unlike the quoted branch, this one refuses a function without values, so that
        // FunctionCompletion can still offer functions as the argument, as behind "Abs(".
        if (!IsValueCompletionFunction(function)) {
            return false;
        }
        completion.Start = p + 1;
        ListArgumentValues(function, {}, completion.Choices);
    } else {
        const TArgumentBefore argument = ArgumentBefore(reader, p);
        if (!argument.Found || argument.Prefix.isEmpty() || reader.At(argument.StartCharAt) != QLatin1Char('\'')) {
            return false;
        }
        // The opening quote is replaced together with the prefix, because the choices carry both
        // quotes: PenColor('Gr starts at 10 and offers 'Green' and 'Grey'.
        completion.Start = argument.StartCharAt;
        ListArgumentValues(argument.Function, argument.Prefix, completion.Choices);
    }
    completion.Kind = TCompletionKind::ArgumentValue;
    return true;
}

// With no word before the caret the whole signature list is offered. A single blank between word
// and caret is replaced too, since Start is the word's and the edit ends at the caret.
void FunctionCompletion(const QString& text, int caret, const QStringList& signatures, TCompletion& completion)
{
    const TWordBefore word = WordBeforeCaret(text, caret);
    completion.Kind = TCompletionKind::Function;
    completion.Start = word.Word.isEmpty() ? caret : word.Start;
    for (const QString& line : signatures) {
        if (line.startsWith(word.Word, Qt::CaseInsensitive)) {
            // A line without "=" is offered whole, because left(-1) returns the entire string.
            completion.Choices << line.left(line.indexOf(QLatin1Char('=')));
        }
    }
}

} // namespace

// Collects from the four variable tables and sorts at the end, so the order of the tables does not
// show. An empty prefix gives every name.
QStringList ListGlobalVarNames(const QString& prefix)
{
    QStringList names;
    const auto offer = [&names, &prefix](const char* name) {
        if (QLatin1String(name).startsWith(prefix, Qt::CaseInsensitive)) {
            names << QLatin1String(name);
        }
    };
    for (const char* name : GlobalVars) {
        offer(name);
    }
    for (const auto* rows : {&ColourVars(), &BooleanVars(), &ValueVars()}) {
        for (const TValueRow& row : *rows) {
            offer(row.Name);
        }
    }
    names.sort(Qt::CaseInsensitive);
    return names;
}

// _GraphColor gives 'Red' and the others in quotes, _GraphFill gives True and False bare, and a
// name without a row gives an empty list.
QStringList ListGlobalVarValues(const QString& name)
{
    if (const TValueRow* row = FindRow(ColourVars(), name)) {
        return Quoted(row->Values);
    }
    if (const TValueRow* row = FindRow(BooleanVars(), name)) {
        return row->Values;
    }
    if (const TValueRow* row = FindRow(ValueVars(), name)) {
        return Quoted(row->Values);
    }
    return {};
}

bool IsValueCompletionFunction(const QString& name)
{
    return FindRow(FunctionValues(), name) != nullptr;
}

// On false, values is left as it was. A known function with no matching value gives true and an
// empty list.
bool ListArgumentValues(const QString& function, const QString& prefix, QStringList& values)
{
    const TValueRow* row = FindRow(FunctionValues(), function);
    if (row == nullptr) {
        return false;
    }
    QStringList matching;
    for (const QString& value : row->Values) {
        if (value.startsWith(prefix, Qt::CaseInsensitive)) {
            matching << value;
        }
    }
    matching.sort(Qt::CaseInsensitive);
    values = Quoted(matching);
    return true;
}

// For "x := Abs" and p = 9 the word is "Abs" with Start 6. Given the position of a "(", it returns
// the name before that bracket, which is how SignatureHint and ArgumentValueCompletion use it.
TWordBefore WordBeforeCaret(const QString& text, int p)
{
    if (p <= 1) {
        return {};
    }
    const TBackwardReader reader(text);
    int last = p - 1;
    if (reader.At(last) == QLatin1Char(' ')) {
        --last;
    }
    const int start = reader.IdentifierStart(last);
    return {reader.Mid(start, last), start};
}

// "var List: TStringList;" gives "TSTRINGLIST". For A in "var A, B: T;" the comma form hits, and
// the next colon leads to the shared type.
QString FindDeclaredType(const QString& text, const QString& name)
{
    if (name.isEmpty()) {
        return {};
    }
    const QString upper = text.toUpper();
    const QString upperName = name.toUpper();
    const QString var = QStringLiteral("VAR ");
    int from = 1; // 1-based, as PosFrom counts
    for (const QString& form : {upperName + QLatin1Char(':'), upperName + QStringLiteral(" :"),
                                upperName + QLatin1Char(','), upperName + QStringLiteral(" ,")}) {
        for (int position = PosFrom(form, upper, from); position > 0; position = PosFrom(form, upper, from)) {
            // Moved on before the test below, so a rejected hit is not found again.
            from = position + 1;
            const qsizetype hit = position - 1;
            const qsizetype lineStart = upper.lastIndexOf(QLatin1Char('\n'), hit) + 1;
            // A hit counts when "VAR " stands before it on its line, or when none follows from the
            // line's start on, as in a var section with its variables on lines of their own.
            const bool declared = upper.mid(lineStart, hit - lineStart).contains(var) ||
                                  upper.indexOf(var, lineStart) < 0;
            if (!declared) {
                continue;
            }
            const qsizetype colon = upper.indexOf(QLatin1Char(':'), hit);
            if (colon < 0) {
                return {};
            }
            qsizetype end = upper.indexOf(QLatin1Char(';'), colon + 1);
            if (end < 0) {
                end = upper.size() - 1;
            }
            return upper.mid(colon + 1, end - colon - 1).trimmed();
        }
    }
    return {};
}

// The "=" is part of the key, so "Last" does not match the line of "LastValue". The first match
// wins.
QString FunctionSignature(const QStringList& signatures, const QString& name)
{
    const QString key = name + QLatin1Char('=');
    for (const QString& line : signatures) {
        if (line.startsWith(key, Qt::CaseInsensitive)) {
            return line.mid(key.size());
        }
    }
    return {};
}

QString SignatureHint(const QString& text, int caret, const QStringList& signatures)
{
    // The caret is 1-based, so index caret - 2 is the character before it; the bounds are tested
    // first.
    if (caret <= 1 || caret - 2 >= text.size() || text[caret - 2] != QLatin1Char('(')) {
        return {};
    }
    // caret - 1 is the bracket's own position. An unknown function gives its bare name, from which
    // ParameterListOfHint gets nothing, as it holds no "(".
    const QString function = WordBeforeCaret(text, caret - 1).Word;
    return function + FunctionSignature(signatures, function);
}

QString ParameterListOfHint(const QString& status)
{
    const qsizetype open = status.indexOf(QLatin1Char('('));
    if (open < 0) {
        return {};
    }
    const qsizetype close = status.indexOf(QLatin1Char(')'), open);
    // Skips the bracket and the blank behind it: "LastValue( station String):Float" gives "station
    // String)". For "F():Float" the start lies behind the ")" and the length becomes 0.
    const qsizetype from = open + 2;
    return close < 0 ? status.mid(from) : status.mid(from, close - from + 1);
}

TCompletion CompletionAt(const QString& text, int caret, const QStringList& signatures, const TClassMethods& methods)
{
    TCompletion completion;
    if (caret < 2) {
        return completion;
    }
    const int p = caret - 1;
    if (MemberCompletion(text, p, methods, completion) || GlobalVarNameCompletion(text, p, completion) ||
        GlobalVarValueCompletion(text, p, completion) || ArgumentValueCompletion(text, p, completion)) {
        return completion;
    }
    FunctionCompletion(text, caret, signatures, completion);
    return completion;
}

TCompletionEdit InsertCompletion(const TCompletion& completion, const QString& choice, int caret,
                                 const QStringList& signatures, const TClassMethods& methods)
{
    QString tail;
    switch (completion.Kind) {
    case TCompletionKind::Function:
        tail = FunctionSignature(signatures, choice);
        break;
    case TCompletionKind::Member:
        tail = methods.Signature ? methods.Signature(completion.TypeName, choice) : QString();
        // The signature begins with the method's name, which choice already holds. qMax turns a
        // missing "(" into 0 and so keeps the text whole.
        tail = tail.mid(qMax<qsizetype>(0, tail.indexOf(QLatin1Char('('))));
        break;
    case TCompletionKind::GlobalVarName:
        tail = QStringLiteral("'");
        break;
    default:
        break;
    }
    // Drops the result type, which is no part of a call. Only the tail is cut, so a colon inside
    // the choice, as in 'HH:NN:SS', stays.
    if (const qsizetype colon = tail.indexOf(QLatin1Char(':')); colon >= 0) {
        tail.truncate(colon);
    }
    TCompletionEdit edit{completion.Start, caret, choice + tail, 0, 0};
    const int start = completion.Start;
    const int inserted = int(edit.Text.size());
    if (completion.Kind == TCompletionKind::Function || completion.Kind == TCompletionKind::Member) {
        // LastValue at Start 1 with the tail "( station String)" inserts 26 characters: the
        // selection runs from 11, behind the "(", to 26, the position of the ")".
        edit.SelectionStart = start + int(choice.size()) + 1;
        // qMax keeps the end from falling before the start when no signature was found.
        edit.SelectionEnd = qMax(edit.SelectionStart, start + inserted - 1);
    } else {
        edit.SelectionStart = edit.SelectionEnd = start + inserted;
    }
    return edit;
}

// Each call of either function compiles an empty program and looks the class up in its symbol
// table; nothing is kept between calls. Both capture withClass by copy, because they outlive this
// function.
TClassMethods ScriptClassMethods()
{
    // The symbols of the class library, from a program that declares nothing.
    const auto withClass = [](const QString& typeName, const std::function<void(const TClassSymbol&)>& use) {
        // Declared before the program, so it is destroyed after it. The symbols are reached
        // through that program, so use must copy what it needs before it returns.
        const std::unique_ptr<TScriptEngine> engine = CreateScriptEngine();
        const std::unique_ptr<TProgramRun> program = CompileScript({}, QString(), nullptr, *engine);
        if (!program) {
            return;
        }
        // Walks from the class up through its parents, nearest first. A name that is no class
        // makes the cast null, and use is not called.
        for (auto* cls = dynamic_cast<TClassSymbol*>(program->Program().Table->FindSymbol(typeName)); cls != nullptr;
             cls = cls->Parent) {
            use(*cls);
        }
    };
    TClassMethods methods;
    methods.Names = [withClass](const QString& typeName, const QString& prefix) {
        QStringList names;
        withClass(typeName, [&names, &prefix](const TClassSymbol& cls) {
            for (int i = 0; i < cls.Members.Count(); ++i) {
                const TSymbol* member = cls.Members.Symbol(i);
                // A method redeclared in a derived class turns up again in the parent; the
                // contains test lists it once.
                if (dynamic_cast<const TMethodSymbol*>(member) != nullptr &&
                    member->Name.startsWith(prefix, Qt::CaseInsensitive) && !names.contains(member->Name)) {
                    names << member->Name;
                }
            }
        });
        return names;
    };
    methods.Signature = [withClass](const QString& typeName, const QString& methodName) {
        QString signature;
        withClass(typeName, [&signature, &methodName](const TClassSymbol& cls) {
            const auto* method = dynamic_cast<const TMethodSymbol*>(cls.Members.FindLocal(methodName));
            // Once the nearest class has supplied the signature, the parents' versions are passed
            // over.
            if (method == nullptr || !signature.isEmpty()) {
                return;
            }
            QStringList params;
            for (int i = 0; i < method->Params.Count(); ++i) {
                const TSymbol* param = method->Params.Symbol(i);
                // The blank before each name gives the form of the signature list, such as "(
                // station String, sensor String)".
                params << QLatin1Char(' ') + param->Name + QLatin1Char(' ') + TypeCaption(param->Typ);
            }
            signature = method->Name + QLatin1Char('(') + params.join(QLatin1Char(',')) + QLatin1Char(')');
            if (method->Result != nullptr) {
                signature += QLatin1Char(':') + TypeCaption(method->Result->Typ);
            }
        });
        return signature;
    };
    return methods;
}
