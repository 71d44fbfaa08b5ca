/*
 * Pins down the formula language by building expression trees from text, evaluating them and
 * comparing type, value or error message. Outcome turns a formula into one string, which lets a
 * single table cover results and failures alike. The tests after the table deal with what one
 * string cannot show: a tree reused over several steps, size limits, custom name resolvers,
 * independence by mode and the registered check service. Input values travel through a parameter
 * set that the tree reads when it is evaluated, so a test fills the set before asking for a value.
 */
#include "core/base/DateHelpers.h"
#include "core/base/FormelParaSet.h"
#include "core/base/Services.h"
#include "intake/formula/FormulaCheckService.h"
#include "intake/formula/FormulaParser.h"

#include <gtest/gtest.h>

namespace {

// "Type:value" of a formula evaluated by its type, or "!" and the message of its failure.
QString Outcome(const QString& text, TFormelParaSet* params)
{
    // Building and evaluating share one try block, so a message does not tell which of the two
    // stages failed.
    try {
        const TExpressionPtr root = CreateExpression(text, params);
        // The tree is asked only for the type it reports itself. This keeps Integer:2 and Float:2
        // apart, which a comparison of plain numbers would not.
        switch (root->ExprType()) {
        case etFloat:
            // Fifteen significant digits hide the last bits of rounding noise, and the g format
            // drops trailing zeros: the root of 2 rounds to 1.41421356237310 and is shown as
            // 1.4142135623731.
            return QStringLiteral("Float:") + QString::number(root->AsFloat(), 'g', 15);
        case etInteger:
            return QStringLiteral("Integer:") + QString::number(root->AsInteger());
        case etBoolean:
            return root->AsBoolean() ? QStringLiteral("Boolean:TRUE") : QStringLiteral("Boolean:FALSE");
        case etString:
            return QStringLiteral("String:") + root->AsString();
        case etNone:
            return QStringLiteral("NONE");
        }
    } catch (const std::exception& error) {
        return QLatin1Char('!') + QString::fromUtf8(error.what());
    }
    // Reached only when the type matches none of the cases above. The empty text equals no
    // expectation in the table, so such a type makes its row fail.
    return QString();
}

// One row of the table: the formula, the two inputs it may read and the exact text Outcome has to
// give. Rows that use no inputs carry zeros.
struct TCase {
    const char* Text;
    double X1;
    double X2;
    const char* Expected;
};

class FormulaCases : public testing::TestWithParam<TCase> {};

// Each row gets its own parameter set, so no value leaks from one row into the next. The inputs
// are stored before Outcome runs, because building and evaluating both happen inside it.
TEST_P(FormulaCases, CompileAndEvaluate)
{
    const TCase& c = GetParam();
    TFormelParaSet params(nullptr);
    // The numbering is shifted by one: X1 in a formula reads X[0], and X2 reads X[1].
    params.X[0] = c.X1;
    params.X[1] = c.X2;
    EXPECT_EQ(Outcome(QString::fromUtf8(c.Text), &params), QString::fromUtf8(c.Expected)) << c.Text;
}

// Some results follow from rules the rows only imply. A comma becomes a point and a semicolon a
// comma before parsing, so MIN(X1,X2) no longer holds two arguments. Powers group from the left,
// 2^3^2 being 8^2 = 64, and a sign binds tighter than a power, so -2^2 is 4. Integers wrap at 32
// bits: 13! is 6227020800, less 4294967296 leaves 1932053504. Shift counts wrap too, 33 acting as
// 1, and SHR fills with zeros, so -1 SHR 28 leaves four set bits, 15. ROUND takes halves to the
// even neighbour.
const TCase Cases[] = {
    // Argument separators and decimal commas
    {"MIN(X1;X2)", 3, 5, "Float:3"},
    {"MIN(X1,X2)", 3, 5, "!Incorrectly formed parameters"},
    {"1,5*2", 0, 0, "Float:3"},
    {"1.5*2", 0, 0, "Float:3"},
    // Literals are no exception: stored formulas rely on the same replacement inside them.
    {"'a,b;c' + UPPER('x;y')", 0, 0, "String:a.b,cX,Y"},
    {"POS(';';'a;b')", 0, 0, "Integer:2"},
    {"COPY('2,5';1;3)", 0, 0, "String:2.5"},
    // Precedence and associativity
    {"7/2", 0, 0, "Float:3.5"},
    {"7 DIV 2", 0, 0, "Integer:3"},
    {"2^3^2", 0, 0, "Float:64"},
    {"1 + 2 * 3 = 7", 0, 0, "Boolean:TRUE"},
    {"x1 + y0", 2, 0, "Float:2"},
    // Integral exponents are exact powers, so negative bases work; other exponents need a
    // positive base.
    {"-2^2", 0, 0, "Float:4"},
    {"(-2)^3", 0, 0, "Float:-8"},
    {"0 ^ 2", 0, 0, "Float:0"},
    {"2 ^ -1", 0, 0, "Float:0.5"},
    {"2 ^ 0.5", 0, 0, "Float:1.4142135623731"},
    {"(-2) ^ 0.5", 0, 0, "!Invalid floating point operation"},
    {"0 ^ -1", 0, 0, "!Floating point division by zero"},
    // Literals
    {"'it''s'", 0, 0, "String:it's"},
    {"'abc", 0, 0, "!Unterminated string"},
    {"$FF", 0, 0, "Integer:255"},
    {"$FFFFFFFF", 0, 0, "Integer:-1"},
    {"$", 0, 0, "!Invalid char in hex number"},
    {"$G", 0, 0, "!Invalid char in hex number"},
    {"$100000000", 0, 0, "!Invalid char in hex number"},
    {"1E5", 0, 0, "Float:100000"},
    {"1.5e-3", 0, 0, "Float:0.0015"},
    {"1E+5", 0, 0, "!Bad numeric format"},
    {"1.2.3", 0, 0, "!Bad numeric format"},
    {"1E5.1", 0, 0, "!Bad numeric format"},
    {".5", 0, 0, "!Syntax error"},
    {"99999999999", 0, 0, "!'99999999999' is not a valid integer value"},
    {"12345678901234567890123456789.5", 0, 0, "!Bad numeric format"},
    // Operator words of two or three letters
    {"2 DI 3", 0, 0, "Integer:0"},
    {"2 DIVX 3", 0, 0, "!D not appropriate"},
    {"NO FALSE", 0, 0, "Boolean:TRUE"},
    // Parser messages
    {"PI", 0, 0, "Float:3.14159265358979"},
    {"PI(1;2)", 0, 0, "Float:3.14159265358979"},
    {"PI()", 0, 0, "!Unexpected end of factor"},
    {"", 0, 0, "!Unexpected end of factor"},
    {"1 2", 0, 0, "!2 not appropriate"},
    {"(1", 0, 0, "! ) expected"},
    {"*3", 0, 0, "!opMult not allowed here"},
    {"1 + #", 0, 0, "!Syntax error"},
    {"'a' < 'b'", 0, 0, "!String not allowed as Operand"},
    {"FOO(1)", 0, 0, "!Unknown Identifier FOO"},
    {"SQRT('a')", 0, 0, "!Invalid parameter to SQRT"},
    {"MIN(1;2;3;4)", 0, 0, "!Invalid parameter to MIN"},
    {"IF(1; 2; 3)", 0, 0, "!Invalid parameters to If"},
    {"IF(TRUE; 2)", 0, 0, "!Invalid parameters to If"},
    {"FLOAT", 0, 0, "!Invalid parameter to FLOAT"},
    {"DATE('20240131')", 0, 0, "Integer:45322"},
    {"DATE('2024013X')", 0, 0, "!Argument to DATE not a valid datestring"},
    {"DATE(1)", 0, 0, "!Argument to DATE not a String"},
    {"TIME('1230')", 0, 0, "Integer:450000"},
    {"TIME('123015')", 0, 0, "Integer:450150"},
    {"TIME('2530')", 0, 0, "!Argument to TIME not a valid timestring"},
    {"TIME(2)", 0, 0, "!Argument to TIME not a String"},
    // Types and operators
    {"TRUE + 1", 0, 0, "Integer:2"},
    {"'A' + 1", 0, 0, "String:A1"},
    {"'a' - 1", 0, 0, "!Operator opMinus incompatible with String"},
    {"NOT 1.5", 0, 0, "!Operator opNot incompatible with Float"},
    {"-7 DIV 2", 0, 0, "Integer:-3"},
    {"-7 MOD 2", 0, 0, "Integer:-1"},
    {"1 SHL 33", 0, 0, "Integer:2"},
    {"-1 SHR 28", 0, 0, "Integer:15"},
    {"NOT 0", 0, 0, "Integer:-1"},
    {"2147483647 + 1", 0, 0, "Integer:-2147483648"},
    {"1 DIV 0", 0, 0, "!Division by zero"},
    {"1 / 0", 0, 0, "!Floating point division by zero"},
    {"(1 < 2) = TRUE", 0, 0, "Boolean:TRUE"},
    {"TRUE < FALSE", 0, 0, "!cannot apply opLT to boolean operands"},
    {"FALSE AND (1 DIV 0 = 0)", 0, 0, "Boolean:FALSE"},
    {"TRUE OR (1 DIV 0 = 0)", 0, 0, "Boolean:TRUE"},
    // Casts
    {"FLOAT(2)", 0, 0, "Float:2"},
    {"STRING(12)", 0, 0, "String:12"},
    {"BOOLEAN(1)", 0, 0, "!Cannot read Integer as boolean"},
    // An operation asked for a type it does not give fails like a literal, never reads 0.
    {"INTEGER(2.5)", 0, 0, "!Cannot read Float as integer"},
    {"INTEGER(2.5 * 1)", 0, 0, "!Cannot read Float as integer"},
    {"INTEGER(-2.5)", 0, 0, "!Cannot read Float as integer"},
    {"FLOAT('a' + 'b')", 0, 0, "!Cannot read String as Float"},
    // A condition that no step changes gives the chosen branch's type.
    {"IF(TRUE; 5; 2,5) DIV 2", 0, 0, "Integer:2"},
    {"IF(FALSE; 'a'; 1) + 1", 0, 0, "Integer:2"},
    {"IF(TRUE; 'a'; 1) + 1", 0, 0, "String:a1"},
    {"IF(1 < 2; 5; 2,5) * 2", 0, 0, "Integer:10"},
    {"IF(NOT (1 < 2); 5; 2,5) * 2", 0, 0, "Float:5"},
    {"IF(FALSE; 5; IF(TRUE; 7; 'x')) MOD 4", 0, 0, "Integer:3"},
    // A condition on the step's values gives the common type of both branches, whatever the
    // inputs are when built.
    {"IF(X1 > 0; 1; 2)", 0, 0, "Integer:2"},
    {"IF(X1 > 0; 1; 2)", 1, 0, "Integer:1"},
    {"IF(X1 > 0; 1.5; 2) + 1", 0, 0, "Float:3"},
    {"IF(X1 > 0; 1.5; 2) + 1", 1, 0, "Float:2.5"},
    {"IF(X1 > 0; IF(X2 > 0; 1; 2.5); 3) * 2", 1, 1, "Float:2"},
    {"IF(X1 > 0; IF(X2 > 0; 1; 2.5); 3) * 2", 1, 0, "Float:5"},
    {"IF(X1 > 0; IF(X2 > 0; 1; 2.5); 3) * 2", 0, 0, "Float:6"},
    {"IF(X1 > 0; TRUE; 2) + 1", 1, 0, "Integer:2"},
    // Mathematical functions
    {"ROUND(2.5)", 0, 0, "Integer:2"},
    {"ROUND(3.5)", 0, 0, "Integer:4"},
    {"ROUND(-2.5)", 0, 0, "Integer:-2"},
    {"ROUND(1E10)", 0, 0, "!Invalid floating point operation"},
    {"EXTROUND(2.5; 0)", 0, 0, "Float:2"},
    {"EXTROUND(1.2345; 2)", 0, 0, "Float:1.23"},
    {"TRUNC(-2.7)", 0, 0, "Integer:-2"},
    {"INT(-2.7)", 0, 0, "Float:-2"},
    {"FRAC(-2.7)", 0, 0, "Float:-0.7"},
    {"ABS(-3)", 0, 0, "Float:3"},
    {"INTEGER(ABS(-3))", 0, 0, "Integer:3"},
    {"MAX(X1; X2)", 4, 2, "Float:4"},
    {"INTEGER(MIN(3; 2))", 0, 0, "Integer:2"},
    {"FACT(5)", 0, 0, "Float:120"},
    {"FACT(13)", 0, 0, "Float:1932053504"},
    {"FACT(0)", 0, 0, "Float:1"},
    {"FACT(-3)", 0, 0, "Float:1"},
    {"FACT(1E12)", 0, 0, "Float:0"},
    {"FACT(-1E20)", 0, 0, "Float:1"},
    {"DAY(1E300)", 0, 0, "!Invalid argument to date encode"},
    {"SQR(3)", 0, 0, "Float:9"},
    {"SQRT(-1)", 0, 0, "!Invalid floating point operation"},
    {"LN(0)", 0, 0, "!Invalid floating point operation"},
    {"LOG10(1000)", 0, 0, "Float:3"},
    {"POWER(2; 3)", 0, 0, "Float:8"},
    {"POWER(0; 2)", 0, 0, "!Invalid floating point operation"},
    {"RADTODEG(PI)", 0, 0, "Float:180"},
    {"DOW(DATE('20240131'))", 0, 0, "Integer:4"},
    {"DOW(DATE('20240127'))", 0, 0, "Integer:7"},
    {"DOY(DATE('20241231'))", 0, 0, "Integer:366"},
    {"DAY(DATE('20240131')) + MONTH(45322) * 100 + YEAR(45322) * 10000", 0, 0, "Integer:20240131"},
    // String functions
    {"UPPER('abc') + LOWER('DEF')", 0, 0, "String:ABCdef"},
    {"COPY('abcdef'; 2; 3)", 0, 0, "String:bcd"},
    {"COPY('abcdef'; 0; 2)", 0, 0, "String:ab"},
    {"COPY('abc'; 2; 'x')", 0, 0, "!Invalid parameter to COPY"},
    {"POS('c'; 'abc') + LENGTH('abcd')", 0, 0, "Integer:7"},
    {"POS('z'; 'abc')", 0, 0, "Integer:0"},
    {"INTEGER(UPPER('a'))", 0, 0, "!Cannot read String as integer"},
    {"SUM(1; 9000)", 0, 0, "!Invalid parameter to SUM"},
    {"SUM(1.5; 9000)", 0, 0, "!Invalid parameter to SUM"},
};

// The generated test names end in the row's position, so a row inserted in the middle renumbers
// those after it. The formula text streamed into the expectation identifies a failing row whatever
// its number.
INSTANTIATE_TEST_SUITE_P(Table, FormulaCases, testing::ValuesIn(Cases));

TEST(FormulaLanguage, InputsAndTimeNeedAParameterSet)
{
    EXPECT_EQ(Outcome(QStringLiteral("X1 * 2"), nullptr), QStringLiteral("!Unknown Identifier X1"));
    // The argument is a constant, yet the name DAY itself is unknown without a parameter set.
    // TRUNC below needs none.
    EXPECT_EQ(Outcome(QStringLiteral("DAY(1)"), nullptr), QStringLiteral("!Unknown Identifier DAY"));
    EXPECT_EQ(Outcome(QStringLiteral("TRUNC(2.5)"), nullptr), QStringLiteral("Integer:2"));
}

// A formula is built once and evaluated at every step: a constant condition gives its chosen
// branch's type, and a condition on the inputs that chooses the other branch at a later step
// still gives a value.
TEST(FormulaLanguage, OneBuiltTreeServesEveryStepWhicheverBranchItsConditionsChoose)
{
    TFormelParaSet params(nullptr);
    // The constant condition makes the first part an Integer, and 5 DIV 2 gives 2 at every step.
    // The second part depends on X1 and must be decided anew at each evaluation. The set is
    // declared before the tree and so outlives it, which matters because the tree goes on reading
    // from it.
    const TExpressionPtr root =
        CreateExpression(QStringLiteral("IF(TRUE; 5; 2,5) DIV 2 + IF(X1 > 0; X1; 0) * 2"), &params);
    // The inputs make the condition true, false, false and true again, so the tree has to switch
    // branches both ways without being rebuilt. For 3.5 the result is 2 + 3.5 * 2 = 9; for 0 and
    // -1 only the 2 remains.
    for (double x : {3.5, 0.0, -1.0, 2.0}) {
        params.X[0] = x;
        EXPECT_DOUBLE_EQ(root->AsFloat(), 2 + (x > 0 ? 2 * x : 0)) << x;
    }
}

TEST(FormulaLanguage, ReadsTheParameterSet)
{
    TFormelParaSet params(nullptr);
    // Date and time are set as one value, which YDATE, YTIME and YDATETIME then read in their own
    // ways.
    params.SetValueTime(EncodeDate(2024, 3, 10) + EncodeTime(12, 30, 0));
    params.Y = 4;
    params.Y0 = 3;
    params.X0 = 2;
    params.VALPOS = 5;
    params.DELTATIME = 9000;
    // Days are counted as in the table's DATE rows: 31 January 2024 is 45322, and 39 days later is
    // 10 March, 45361.
    EXPECT_EQ(Outcome(QStringLiteral("YDATE"), &params), QStringLiteral("Integer:45361"));
    // Times of day count tenths of a second: 12.5 hours * 3600 * 10 = 450000.
    EXPECT_EQ(Outcome(QStringLiteral("YTIME"), &params), QStringLiteral("Integer:450000"));
    EXPECT_EQ(Outcome(QStringLiteral("DAY(YDATETIME)"), &params), QStringLiteral("Integer:10"));
    // Each value takes its own decimal place, 400 + 30 + 2, so a mix-up of Y, Y0 and X0 would show
    // in the digits.
    EXPECT_EQ(Outcome(QStringLiteral("Y * 100 + Y0 * 10 + X0"), &params), QStringLiteral("Float:432"));
    // COUNTER is not set here and adds 0 to 5 + 9000. The sum stays an Integer, unlike the one
    // with Y above.
    EXPECT_EQ(Outcome(QStringLiteral("VALPOS + DELTATIME + COUNTER"), &params),
              QStringLiteral("Integer:9005"));
}

// Recursion over a deep text could exhaust the stack, which no catch block can handle. The parser
// has to refuse such texts with an ordinary error instead.
TEST(FormulaLanguage, DeepTextsAreSyntaxErrorsNotCrashes)
{
    const QString nested =
        QString(5000, QLatin1Char('(')) + QLatin1Char('1') + QString(5000, QLatin1Char(')'));
    EXPECT_EQ(Outcome(nested, nullptr), QStringLiteral("!Syntax error"));
    // Signs nest without any brackets, so a limit on brackets alone would not stop this text.
    EXPECT_EQ(Outcome(QString(5000, QLatin1Char('-')) + QLatin1Char('1'), nullptr),
              QStringLiteral("!Syntax error"));
    // A long flat sum is refused as well, although it has neither brackets nor repeated signs.
    QString chain = QStringLiteral("1");
    for (int i = 0; i < 3000; ++i)
        chain += QStringLiteral("+1");
    EXPECT_EQ(Outcome(chain, nullptr), QStringLiteral("!Syntax error"));
    // The counterpart to the refusals: fifty levels must still work, so a limit must not be
    // lowered below what this text needs.
    EXPECT_EQ(
        Outcome(QString(50, QLatin1Char('(')) + QLatin1Char('1') + QString(50, QLatin1Char(')')), nullptr),
        QStringLiteral("Integer:1"));
}

TEST(FormulaLanguage, LiteralLimits)
{
    // Exactly 256 characters are still accepted and one more is refused, which fixes the edge from
    // both sides.
    EXPECT_EQ(Outcome(QLatin1Char('\'') + QString(256, QLatin1Char('a')) + QLatin1Char('\''), nullptr),
              QStringLiteral("String:") + QString(256, QLatin1Char('a')));
    EXPECT_EQ(Outcome(QLatin1Char('\'') + QString(257, QLatin1Char('a')) + QLatin1Char('\''), nullptr),
              QStringLiteral("!String too long"));
    // Leading zeros count towards the length but not the value: 255 digits are read and give 1.
    // With 256 digits the length error comes, even though the value would be just 0.
    EXPECT_EQ(Outcome(QLatin1Char('$') + QString(254, QLatin1Char('0')) + QLatin1Char('1'), nullptr),
              QStringLiteral("Integer:1"));
    EXPECT_EQ(Outcome(QLatin1Char('$') + QString(256, QLatin1Char('0')), nullptr),
              QStringLiteral("!Hex string too long"));
}

TEST(FormulaLanguage, CheckFormulaSyntaxGivesTheRootType)
{
    TFormelParaSet params(nullptr);
    TExprType type = etNone;
    // The check reports through two channels: the return value says whether the formula is
    // accepted, and type receives the type of the whole expression. The product with an input is a
    // Float, while the comparison below is a Boolean.
    EXPECT_TRUE(CheckFormulaSyntax(QStringLiteral("X1 * 2"), type, &params));
    EXPECT_EQ(type, etFloat);
    EXPECT_TRUE(CheckFormulaSyntax(QStringLiteral("x1 > 5"), type, &params));
    EXPECT_EQ(type, etBoolean);
    // Compiles, but fails when evaluated.
    EXPECT_TRUE(CheckFormulaSyntax(QStringLiteral("TRUE < FALSE"), type, &params));
    // The root alone carries an operator its type does not allow: it compiles, and the check
    // catches the fault.
    EXPECT_NO_THROW(CreateExpression(QStringLiteral("'a' - 1"), &params));
    EXPECT_FALSE(CheckFormulaSyntax(QStringLiteral("'a' - 1"), type, &params));
    // Here the faulty subtraction is no longer the root but an operand of an addition, and the
    // check has to refuse it all the same.
    EXPECT_FALSE(CheckFormulaSyntax(QStringLiteral("('a' - 1) + 2"), type, &params));
    // The number exceeds 32 bits. What Outcome would show as an error message arrives here as a
    // plain false; an exception escaping the check would fail the test.
    EXPECT_FALSE(CheckFormulaSyntax(QStringLiteral("99999999999"), type, &params));
}

TEST(FormulaLanguage, ResolverAnswersUnknownNames)
{
    // Names reach the resolver in capitals, which is why the lower-case answer below matches
    // ANSWER. The argument list is null when the name has no brackets after it. An empty pointer
    // as the result means the name is not known here.
    TIdentifierResolver resolver = [](const QString& name, std::unique_ptr<TParameterList>& arguments) {
        return name == QLatin1String("ANSWER") && !arguments ? std::make_unique<TIntegerLiteral>(42)
                                                             : TExpressionPtr();
    };
    EXPECT_EQ(CreateExpression(QStringLiteral("answer + 1"), nullptr, resolver)->AsInteger(), 43);
    // The resolver returns nothing for this name, so building the tree already throws and no
    // evaluation is needed.
    EXPECT_THROW(CreateExpression(QStringLiteral("QUESTION"), nullptr, resolver), EExpression);
}

// The mode decides which inputs count as a dependency. Among these rows mode 0 accepts only the
// constant formula, mode 1 also allows Y0, and mode 2 allows X1 and X0 but not Y0. RANDOM is
// independent in no mode, while SQRT(2) + 3 reads nothing and is independent in all three.
TEST(FormulaLanguage, IndependenceByMode)
{
    TFormelParaSet params(nullptr);
    struct TRow {
        const char* Text;
        bool Mode0, Mode1, Mode2;
    };
    const TRow rows[] = {{"X1 * 2", false, false, true},
                         {"Y0 + 1", false, true, false},
                         {"RANDOM", false, false, false},
                         {"IF(X0 > 1; 2; 3)", false, false, true},
                         {"SQRT(2) + 3", true, true, true}};
    for (const TRow& row : rows) {
        const TExpressionPtr e = CreateExpression(QString::fromLatin1(row.Text), &params);
        EXPECT_EQ(IsIndependentExpression(*e, 0), row.Mode0) << row.Text;
        EXPECT_EQ(IsIndependentExpression(*e, 1), row.Mode1) << row.Text;
        EXPECT_EQ(IsIndependentExpression(*e, 2), row.Mode2) << row.Text;
    }
}

TEST(FormulaLanguage, RandomStaysInItsRange)
{
    // One tree is evaluated a hundred times. The range is half open: 0 may occur, 1 may not.
    const TExpressionPtr e = CreateExpression(QStringLiteral("RANDOM"), nullptr);
    for (int i = 0; i < 100; ++i) {
        const double r = e->AsFloat();
        EXPECT_GE(r, 0);
        EXPECT_LT(r, 1);
    }
}

} // namespace

TEST(FormulaCheckService, AnswersWithTheResultTypeOfTheFormula)
{
    // Registration has to come before Get, and the ASSERT stops the test before a null service
    // could be used.
    RegisterFormulaCheckService();
    IFormulaCheckService* service = TService<IFormulaCheckService>::Get();
    ASSERT_TRUE(service);
    // Neither type check below accepts -1, so a call that returned true without writing the type
    // would be noticed.
    int type = -1;
    // The caller passes no parameter set, yet X1 and X3 have to be known to the service.
    EXPECT_TRUE(service->CheckFormulaSyntax("X1*2+X3", type));
    // Either of two codes will do for the arithmetic result, while the comparison below must give
    // exactly 3.
    EXPECT_TRUE(type == 1 || type == 2) << type;
    EXPECT_TRUE(service->CheckFormulaSyntax("X1>2", type));
    EXPECT_EQ(type, 3);
    EXPECT_FALSE(service->CheckFormulaSyntax("X1+", type));
    // The registration is shared beyond this test, so it is cleared at the end and does not carry
    // over into later ones.
    TService<IFormulaCheckService>::Register(nullptr);
}
