/*
 * Compiles formula text into a tree of TExpression nodes by recursive descent. CreateExpression
 * first rewrites the separators, then a parser that lives for that one call walks the text with a
 * single cursor, pos. Four binary levels, from comparison down to power, share ParseBinaryLevel;
 * ParseFactor below them handles signs, literals, brackets and names, and re-enters the top level
 * for a bracket or an argument. Faults travel as exceptions, which free the partly built tree
 * through its unique pointers, and CheckFormulaSyntax turns them into false.
 */
#include "intake/formula/FormulaParser.h"

#include "core/base/DateHelpers.h"
#include "intake/formula/FunctionNodes.h"

namespace {

// Bounds that keep a pathological text from exhausting the stack while it is parsed, evaluated
// or freed; no formula a user writes comes near them.
constexpr int MaxFactorNesting = 256;
// Needed beside the nesting limit because a chain such as 1+1+1 is built in a loop without
// nesting, yet each operator adds a level. 1024 numbers joined by + reach depth 1024 and pass; one
// more fails.
constexpr int MaxTreeDepth = 1024;
constexpr int MaxHexDigits = 255;
constexpr int MaxStringLength = 256;
constexpr int MaxNumberLength = 28;
constexpr int MaxArguments = 3; // the most any function takes

// Each mask holds one bit per TOperator code; the highest, opGTE, is 18, so 32 bits suffice.
// Comparisons bind loosest and AND ranks with multiplication, so X1 = 1 AND X2 = 2 groups as (X1 =
// (1 AND X2)) = 2 unless the comparisons are bracketed.
constexpr std::uint32_t ComparisonLevel =
    1u << opEq | 1u << opNEQ | 1u << opLT | 1u << opGT | 1u << opLTE | 1u << opGTE;
constexpr std::uint32_t AdditionLevel = 1u << opPlus | 1u << opMinus | 1u << opOr | 1u << opXor;
constexpr std::uint32_t MultiplicationLevel =
    1u << opMult | 1u << opDivide | 1u << opDiv | 1u << opMod | 1u << opAnd | 1u << opShl | 1u << opShr;
constexpr std::uint32_t PowerLevel = 1u << opExp;

struct TOperatorWord {
    const char* Name;
    TOperator Op;
};
// Order matters for shortened words: ScanOperator takes the first match, so SH means SHL.
constexpr TOperatorWord OperatorWords[] = {{"NOT", opNot}, {"DIV", opDiv}, {"MOD", opMod}, {"AND", opAnd},
                                           {"SHL", opShl}, {"SHR", opShr}, {"OR", opOr},   {"XOR", opXor}};

bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool IsLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

bool IsNameChar(QChar c)
{
    return IsLetter(c) || IsDigit(c) || c == QLatin1Char('_');
}

int HexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

[[noreturn]] void Fail(const QString& message)
{
    throw EExpression(message);
}

class TFormulaParser {
public:
    // params may be null and stays the caller's. The resolver is held by reference and must
    // outlive the parser.
    TFormulaParser(const QString& text, TFormelParaSet* params, const TIdentifierResolver& resolver)
        : text(text), params(params), resolver(resolver)
    {
    }

    TExpressionPtr ParseAll()
    {
        TExpressionPtr root = ParseExpression();
        // The binary levels skip blanks before they stop, so trailing blanks are already gone and
        // whatever is left is an error: 2 3 fails at the 3.
        if (!AtEnd())
            Fail(QStringLiteral("%1 not appropriate").arg(Current()));
        root->Params = params;
        return root;
    }

private:
    bool AtEnd() const { return pos >= text.size(); }
    // The null character past the end lets callers compare without testing AtEnd first.
    QChar Current() const { return AtEnd() ? QChar() : text.at(pos); }

    void SkipBlanks()
    {
        while (!AtEnd() && text.at(pos).unicode() >= 1 && text.at(pos).unicode() <= 32)
            ++pos;
    }

    // Applied to each new operator or function node, so the limit is noticed at the first node
    // that exceeds it. Literals have depth 1 and need no check.
    TExpressionPtr Checked(TExpressionPtr node)
    {
        if (node->Depth() > MaxTreeDepth)
            Fail(QStringLiteral("Syntax error"));
        return node;
    }

    // ---- Grammar levels

    using TLevel = TExpressionPtr (TFormulaParser::*)();

    TExpressionPtr ParseExpression()
    {
        return ParseBinaryLevel(ComparisonLevel, &TFormulaParser::ParseSimpleExpression);
    }
    TExpressionPtr ParseSimpleExpression()
    {
        return ParseBinaryLevel(AdditionLevel, &TFormulaParser::ParseTerm);
    }
    TExpressionPtr ParseTerm() { return ParseBinaryLevel(MultiplicationLevel, &TFormulaParser::ParsePower); }
    TExpressionPtr ParsePower() { return ParseBinaryLevel(PowerLevel, &TFormulaParser::ParseFactor); }

    // Reads operands from the next tighter level and folds them to the left: 8 - 3 - 2 gives 3,
    // and 2 ^ 3 ^ 2 is (2 ^ 3) ^ 2 = 64.
    TExpressionPtr ParseBinaryLevel(std::uint32_t operators, TLevel next)
    {
        TExpressionPtr left = (this->*next)();
        for (;;) {
            SkipBlanks();
            if (AtEnd() || Current() == QLatin1Char(')') || Current() == QLatin1Char(','))
                break;
            // The scan moves the cursor before the operator's level is known. In 2 * 3 + 4 the
            // multiplication level reads the +, puts the cursor back and returns, and the addition
            // level reads it again.
            const int before = pos;
            TOperator op;
            if (!ScanOperator(op) || !(operators & (1u << op))) {
                pos = before;
                break;
            }
            TExpressionPtr right = (this->*next)();
            // Relies on the comparisons being the last codes of TOperator.
            if (op >= opEq)
                left = Checked(std::make_unique<TRelationalOp>(op, std::move(left), std::move(right)));
            else
                left = Checked(std::make_unique<TBinaryOp>(op, std::move(left), std::move(right)));
        }
        return left;
    }

    // Counts the ParseFactor calls in progress. The grammar's recursion always passes through
    // ParseFactor, so this one counter bounds signs, brackets and nested arguments alike.
    struct TNestingGuard {
        explicit TNestingGuard(int& depth) : depth(depth)
        {
            if (++depth > MaxFactorNesting)
                Fail(QStringLiteral("Syntax error"));
        }
        ~TNestingGuard() { --depth; }
        int& depth;
    };

    TExpressionPtr ParseFactor()
    {
        TNestingGuard guard(nesting);
        SkipBlanks();
        TOperator op;
        // Operators are tried before names, so a word such as MOD at the start of a factor is
        // refused instead of being looked up as an identifier.
        if (ScanOperator(op)) {
            if (op != opNot && op != opPlus && op != opMinus)
                Fail(QStringLiteral("%1 not allowed here").arg(OperatorName(op)));
            // The sign takes only the next factor and so binds tighter than a binary operator: -2
            // ^ 2 is (-2) ^ 2 = 4, and NOT A = B is (NOT A) = B. In 2 ^ -1 the right operand
            // arrives here with its sign.
            return Checked(std::make_unique<TUnaryOp>(op, ParseFactor()));
        }
        const QChar c = Current();
        if (c == QLatin1Char('$'))
            return ScanHexNumber();
        if (c == QLatin1Char('\''))
            return std::make_unique<TStringLiteral>(ScanString());
        if (c == QLatin1Char('(')) {
            ++pos;
            TExpressionPtr inner = ParseExpression();
            // ParseExpression has already skipped the blanks after its last operand, so the
            // bracket must be the current character.
            if (Current() != QLatin1Char(')'))
                Fail(QStringLiteral(" ) expected"));
            ++pos;
            return inner;
        }
        if (IsDigit(c))
            return ScanNumber();
        if (IsLetter(c) || c == QLatin1Char('_'))
            return ParseName();
        if (AtEnd() || c == QLatin1Char(')') || c == QLatin1Char(','))
            Fail(QStringLiteral("Unexpected end of factor"));
        Fail(QStringLiteral("Syntax error"));
    }

    // ---- Scanners

    // A symbol or an operator word at the cursor; the cursor moves past it. A word counts only
    // with two or three characters, compared with as many leading characters of the names.
    bool ScanOperator(TOperator& op)
    {
        if (AtEnd())
            return false;
        const char16_t c = text.at(pos).unicode();
        const char16_t next = pos + 1 < text.size() ? text.at(pos + 1).unicode() : 0;
        switch (c) {
        case '*':
            op = opMult;
            ++pos;
            return true;
        case '+':
            op = opPlus;
            ++pos;
            return true;
        case '-':
            op = opMinus;
            ++pos;
            return true;
        case '/':
            op = opDivide;
            ++pos;
            return true;
        case '^':
            op = opExp;
            ++pos;
            return true;
        case '=':
            op = opEq;
            ++pos;
            return true;
        case '<':
            // The second character decides first; taking < alone would leave the = of <= behind as
            // an operator in the wrong place.
            op = next == '=' ? opLTE : next == '>' ? opNEQ : opLT;
            pos += op == opLT ? 1 : 2;
            return true;
        case '>':
            op = next == '=' ? opGTE : opGT;
            pos += op == opGT ? 1 : 2;
            return true;
        default:
            break;
        }
        const char16_t upper = (c >= 'a' && c <= 'z') ? char16_t(c - 32) : c;
        // These are the first letters of the operator words, so other names leave before a word is
        // collected.
        if (!QStringView(u"ADMNOSX").contains(QChar(upper)))
            return false;
        QString word;
        // Up to four characters are gathered so that longer names can be told apart: NOTE yields
        // four and is no operator. X1 yields two but begins no operator word, so it stays a name,
        // whereas MO reads as MOD.
        for (int i = pos; i < text.size() && word.size() < 4 && IsNameChar(text.at(i)); ++i)
            word += text.at(i).toUpper();
        if (word.size() != 2 && word.size() != 3)
            return false;
        for (const TOperatorWord& candidate : OperatorWords) {
            if (QLatin1String(candidate.Name).left(word.size()) == word) {
                op = candidate.Op;
                pos += int(word.size());
                return true;
            }
        }
        return false;
    }

    // Accepts one point and one exponent, the latter with a minus but not a plus, so 1E+5 is
    // refused. Without either part the result is an Integer: 2 is Integer, while 2.5 and 2E3 are
    // Float.
    TExpressionPtr ScanNumber()
    {
        QString digits;
        bool point = false;
        bool exponent = false;
        auto badFormat = [] { Fail(QStringLiteral("Bad numeric format")); };
        while (!AtEnd()) {
            const QChar c = Current();
            if (IsDigit(c)) {
                digits += c;
                ++pos;
            } else if (c == QLatin1Char('.')) {
                if (point || exponent)
                    badFormat();
                point = true;
                digits += c;
                ++pos;
            } else if ((c == QLatin1Char('e') || c == QLatin1Char('E')) && !exponent) {
                exponent = true;
                digits += QLatin1Char('E');
                ++pos;
                if (Current() == QLatin1Char('-')) {
                    digits += QLatin1Char('-');
                    ++pos;
                }
                // At the end of the text Current is null and no digit, so a bare 1E fails here
                // too.
                if (!IsDigit(Current()))
                    badFormat();
            } else {
                break;
            }
            if (digits.size() > MaxNumberLength)
                badFormat();
        }
        if (!point && !exponent) {
            bool ok = false;
            // There is no fallback to Float: 2147483648 throws. A leading minus is a separate
            // operator, so the digits must fit on their own.
            const int value = digits.toInt(&ok);
            if (!ok)
                throw EConvertError(NotAnIntegerText(digits));
            return std::make_unique<TIntegerLiteral>(value);
        }
        bool ok = false;
        // The C locale expects a point whatever the user's settings; PrepareFormulaText has
        // already turned decimal commas into points.
        const double value = QLocale::c().toDouble(digits, &ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(digits));
        return std::make_unique<TFloatLiteral>(value);
    }

    TExpressionPtr ScanHexNumber()
    {
        ++pos; // "$"
        int count = 0;
        std::uint64_t value = 0;
        bool fits = true;
        for (;;) {
            if (count > MaxHexDigits)
                Fail(QStringLiteral("Hex string too long"));
            const int digit = AtEnd() ? -1 : HexDigitValue(Current());
            if (digit < 0)
                break;
            value = value * 16 + std::uint64_t(digit);
            // Once false, fits stays false. With up to 255 digits value can run past 64 bits and
            // come back small, which a test of the final value alone would miss.
            fits = fits && value <= 0xFFFFFFFFu;
            ++count;
            ++pos;
        }
        if (count == 0 || !fits)
            Fail(QStringLiteral("Invalid char in hex number"));
        // The 32 bits are taken as a signed number, so $FFFFFFFF is -1.
        return std::make_unique<TIntegerLiteral>(std::int32_t(std::uint32_t(value)));
    }

    QString ScanString()
    {
        ++pos; // the opening quote
        QString value;
        for (;;) {
            if (AtEnd())
                Fail(QStringLiteral("Unterminated string"));
            const QChar c = Current();
            ++pos;
            if (c == QLatin1Char('\'')) {
                // The cursor is already past the first quote, so this looks at the character after
                // it: 'it''s' gives it's, and a lone quote ends the literal.
                if (Current() != QLatin1Char('\''))
                    break;
                ++pos; // a doubled quote stands for one
            }
            value += c;
            if (value.size() > MaxStringLength)
                Fail(QStringLiteral("String too long"));
        }
        return value;
    }

    // ---- Names

    TExpressionPtr ParseName()
    {
        const int start = pos;
        while (!AtEnd() && IsNameChar(Current()))
            ++pos;
        // Upper case makes names case-insensitive for the comparisons below and for the resolver.
        const QString name = text.mid(start, pos - start).toUpper();
        if (name == QLatin1String("TRUE") || name == QLatin1String("FALSE"))
            return std::make_unique<TBooleanLiteral>(name == QLatin1String("TRUE"));
        SkipBlanks();
        // Stays null for a name without brackets. After an opening bracket the list gets at least
        // one argument, because empty brackets already fail in ParseFactor.
        std::unique_ptr<TParameterList> arguments;
        if (Current() == QLatin1Char('(')) {
            ++pos;
            arguments = std::make_unique<TParameterList>();
            for (;;) {
                arguments->Add(ParseExpression());
                if (Current() == QLatin1Char(',')) {
                    ++pos;
                    continue;
                }
                if (Current() == QLatin1Char(')')) {
                    ++pos;
                    break;
                }
                Fail(QStringLiteral("Incorrectly formed parameters"));
            }
            CheckDateOrTimeArgument(name, *arguments);
        }
        return Checked(MakeFunctionNode(name, arguments));
    }

    // Rejects a bad date or time while parsing, by evaluating the argument once. Item 0 exists
    // because ParseName calls this only after adding an argument.
    static void CheckDateOrTimeArgument(const QString& name, const TParameterList& arguments)
    {
        const bool date = name == QLatin1String("DATE");
        if (!date && name != QLatin1String("TIME"))
            return;
        if (arguments.ItemType(0) != etString)
            Fail(QStringLiteral("Argument to %1 not a String").arg(name));
        double value = 0;
        const QString argument = arguments.ItemAsString(0);
        if (date ? !DecodeDateString(argument, value) : !DecodeTimeString(argument, value))
            Fail(QStringLiteral("Argument to %1 not a valid %2")
                     .arg(name, date ? QStringLiteral("datestring") : QStringLiteral("timestring")));
    }

    // Built-in names are tried before the resolver, which therefore cannot redefine them. IF
    // precedes the argument limit because TConditional checks its own count. The list comes by
    // reference so that a step that does not match leaves it for the next.
    TExpressionPtr MakeFunctionNode(const QString& name, std::unique_ptr<TParameterList>& arguments)
    {
        if (name == QLatin1String("IF"))
            return std::make_unique<TConditional>(std::move(arguments));
        if (arguments && arguments->Count() > MaxArguments)
            Fail(QStringLiteral("Invalid parameter to %1").arg(name));
        static const QLatin1String casts[] = {QLatin1String("STRING"), QLatin1String("FLOAT"),
                                              QLatin1String("INTEGER"), QLatin1String("BOOLEAN"),
                                              QLatin1String("NONE")};
        // The loop value serves as both index and type, so casts must keep the order of TExprType.
        for (int type = etString; type <= etNone; ++type)
            if (name == casts[type])
                return std::make_unique<TTypeCast>(TExprType(type), std::move(arguments));
        const int math = MathFunctionCode(name);
        // Codes from FirstParameterFunction on need a parameter set. Without one the name passes
        // on to the string functions and the resolver, and may end as an unknown identifier.
        if (math >= 0 && (math < FirstParameterFunction || params))
            return std::make_unique<TMathExpression>(TMathFunction(math), std::move(arguments), params);
        const int string = StringFunctionCode(name);
        if (string >= 0)
            return std::make_unique<TStringExpression>(TStringFunction(string), std::move(arguments));
        if (resolver) {
            if (TExpressionPtr node = resolver(name, arguments))
                return node;
        }
        Fail(QStringLiteral("Unknown Identifier %1").arg(name));
    }

    QString text;
    int pos = 0;
    int nesting = 0;
    TFormelParaSet* params;
    const TIdentifierResolver& resolver;
};

} // namespace

QString PrepareFormulaText(const QString& text)
{
    // Throughout the text, literals included: stored formulas were written for exactly this.
    QString prepared = text;
    // The order matters: 1,5;2 becomes 1.5;2 and then 1.5,2. Reversed, the argument commas would
    // be turned into points as well.
    prepared.replace(QLatin1Char(','), QLatin1Char('.'));
    prepared.replace(QLatin1Char(';'), QLatin1Char(','));
    return prepared;
}

TExpressionPtr CreateExpression(const QString& text, TFormelParaSet* params,
                                const TIdentifierResolver& resolver)
{
    // The parser is gone when this returns; the tree belongs to the caller, and its root keeps
    // params as a plain pointer without owning it.
    return TFormulaParser(PrepareFormulaText(text), params, resolver).ParseAll();
}

bool CheckFormulaSyntax(const QString& text, TExprType& type, TFormelParaSet* params,
                        const TIdentifierResolver& resolver)
{
    try {
        const TExpressionPtr root = CreateExpression(text, params, resolver);
        // Asking for the type is part of the check, since an unsuitable operator at the root, as
        // in 'a' * 2, shows up only now. On failure type keeps its previous value.
        type = root->ExprType();
        return true;
    } catch (...) {
        // Besides EExpression this covers EConvertError from a number out of range and EMathError
        // from a constant IF condition such as 1/0 = 1.
        return false;
    }
}
