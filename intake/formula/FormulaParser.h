#pragma once

// The text side of the formula language: a formula text becomes an expression tree. Before it is
// read, every "," becomes "." (a decimal comma) and every ";" becomes "," (the argument
// separator), string literals included. Names are case-insensitive; operators bind, from
// lowest to highest: comparisons; + - OR XOR; * / DIV MOD AND SHL SHR; ^; unary NOT + -. Every
// level is left-associative. Failures raise EExpression with the language's own English texts
// (or EConvertError for an integer literal outside 32 bits); nothing partly built survives them.

#include "intake/formula/Expressions.h"

#include <functional>

class TFormelParaSet;

// Asked for a name that no table of the language holds: may take the arguments (or none) and
// return a node; a null result leaves the name unknown.
using TIdentifierResolver =
    std::function<TExpressionPtr(const QString& name, std::unique_ptr<TParameterList>& arguments)>;

// The text as the parser reads it: every "," to "." and every ";" to ",", in literals too.
QString PrepareFormulaText(const QString& text);

// Compiles a formula. Without a parameter set the names of the inputs and the time (DAY to
// INTEGRATE) are unknown. The root gets the parameter set.
TExpressionPtr CreateExpression(const QString& text, TFormelParaSet* params,
                                const TIdentifierResolver& resolver = {});

// Whether the text compiles and gives its root's type; every failure is false.
bool CheckFormulaSyntax(const QString& text, TExprType& type, TFormelParaSet* params,
                        const TIdentifierResolver& resolver = {});
