#pragma once

// The script editor's help with the system's functions: the signature hint of the function whose
// arguments are being typed, its parameter list to insert, and the completion list chosen from
// what stands before the caret (functions, methods of script classes, names and values of the
// system's global variables, fixed argument values). Everything works on the text near the caret;
// nothing is compiled but the class library's symbols for member completion.
//
// Positions are 1-based characters of the whole text with line breaks as CR LF; the caret position
// is the position of the character at which the caret stands.

#include <QString>
#include <QStringList>
#include <functional>

// The names of the system's global variables that begin with prefix (any case), sorted.
QStringList ListGlobalVarNames(const QString& prefix);
// The values offered for a global variable (colours, True/False, fixed values), in table order.
QStringList ListGlobalVarValues(const QString& name);
bool IsValueCompletionFunction(const QString& name);
// The function's argument values that begin with prefix (any case), quoted and sorted; false
// when the function has no values.
bool ListArgumentValues(const QString& function, const QString& prefix, QStringList& values);

// The identifier that ends at p - 1 (one blank before p skipped first) and its start; an empty
// word for p = 1 or where none stands.
struct TWordBefore {
    QString Word;
    int Start = 0;
};
TWordBefore WordBeforeCaret(const QString& text, int p);

// The declared type of a variable found by a plain search of the text, upper case; empty when
// there is none.
QString FindDeclaredType(const QString& text, const QString& name);

// A function's signature from the signature list ("( station String, sensor String):Float" of
// "LastValue"), found in any case; empty when it is not there.
QString FunctionSignature(const QStringList& signatures, const QString& name);
// The status text after a key: the function before a "(" at the caret and its signature; empty
// when the character before the caret is no "(".
QString SignatureHint(const QString& text, int caret, const QStringList& signatures);
// What Ctrl+Space inserts from the status text: its parameter list up to the closing parenthesis;
// empty when the text holds no "(".
QString ParameterListOfHint(const QString& status);

// The methods of script classes: names with a prefix, and a method's signature from its "(" on.
struct TClassMethods {
    std::function<QStringList(const QString& typeName, const QString& prefix)> Names;
    std::function<QString(const QString& typeName, const QString& method)> Signature;
};
// Member completion over the script class library (the unit "Classes").
TClassMethods ScriptClassMethods();

enum class TCompletionKind { Function = 0, Member = 1, GlobalVarName = 2, GlobalVarValue = 3, ArgumentValue = 4 };

// A completion list: its choices, what they are and where the text they replace starts; with the
// member's type for member completion.
struct TCompletion {
    TCompletionKind Kind = TCompletionKind::Function;
    int Start = 0;
    QStringList Choices;
    QString TypeName;
};
// The list Ctrl+T opens at the caret (no choices: none is shown).
TCompletion CompletionAt(const QString& text, int caret, const QStringList& signatures,
                         const TClassMethods& methods);

// What inserting a choice does: the text from ReplaceStart up to the caret becomes Text, then
// SelectionStart..SelectionEnd (end exclusive) is selected with the caret at its start: a
// function's or method's parameters without the closing parenthesis, ready to be typed over; after
// a quoted name or value the caret simply stands behind it.
struct TCompletionEdit {
    int ReplaceStart = 0;
    int ReplaceEnd = 0;
    QString Text;
    int SelectionStart = 0;
    int SelectionEnd = 0;
};
TCompletionEdit InsertCompletion(const TCompletion& completion, const QString& choice, int caret,
                                 const QStringList& signatures, const TClassMethods& methods);
