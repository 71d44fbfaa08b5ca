/*
 * Runs small scripts that call the maths functions and compares the printed text: first plain
 * values, then the faults that bad arguments raise, then what the compiler does with such calls
 * when it folds constants or optimises. The last test looks at the compiled tree instead of the
 * output. Tests that compare floats digit by digit call PrintPlainFloats before they run a script,
 * and the fixture's TearDown drops that setting again.
 */
#include "script/engine/runtime/Lowering.h"
#include "script/engine/runtime/ScriptEngine.h"
#include "script/engine/tree/CallExpr.h"
#include "script/engine/tree/OperatorExpr.h"
#include "script/engine/tree/StatementExpr.h"
#include "tests/script_engine_library/LibraryScripts.h"

TEST_F(LibraryScriptTest, MathValues)
{
    PrintPlainFloats();
    // Round takes halves to the even neighbour, so 2.5 gives 2 and 3.5 gives 4, while Trunc and
    // Int cut towards zero and Frac keeps the sign. Some edge arguments give a value instead of a
    // fault: ArcCosh(0.5), below its domain, is 0, Power(0, 0) is 1, Tanh(6000) settles at 1, and
    // Exp(-800) underflows to 0.
    RunScriptTable({
        {"Print(Round(2.5)); Print(' '); Print(Round(3.5)); Print(' '); Print(Round(-2.5)); Print(' '); "
         "Print(Round(2.4999)); Print(' '); Print(Round(-3.5))",
         "2 4 -2 2 -4"},
        {"Print(Trunc(-2.7)); Print(' '); Print(Int(-2.7)); Print(' '); Print(Frac(-2.7))", "-2 -2 -0.7"},
        {"Print(Power(0, 0)); Print(' '); Print(Power(0, 3)); Print(' '); Print(Power(2, -2)); Print(' '); "
         "Print(Power(-2, 3)); Print(' '); Print(Power(2, 0.5)); Print(' '); Print(Power(2, 10))",
         "1 0 0.25 -8 1.4142135623731 1024"},
        {"Print(ArcCosh(0.5)); Print(' '); Print(ArcCosh(1)); Print(' '); Print(ArcTanh(0)); Print(' '); "
         "Print(ArcSinh(-2) + ArcSinh(2)); Print(' '); Print(ArcSinh(2)); Print(' '); Print(ArcTanh(0.5))",
         "0 0 0 0 1.44363547517881 0.549306144334055"},
        {"Print(Tanh(6000)); Print(' '); Print(Tanh(-6000)); Print(' '); Print(Tanh(0.5))",
         "1 -1 0.46211715726001"},
        {"Print(LogN(10, 1000)); Print(' '); Print(LogN(2, 8)); Print(' '); Print(Log10(1000)); Print(' '); "
         "Print(Log2(8)); Print(' '); Print(Ln(Exp(2)))",
         "3 3 3 3 2"},
        {"Print(Max(1.5, 2.7)); Print(' '); Print(Min(1.5, 2.7)); Print(' '); Print(Max(-1, -2))",
         "2.7 1.5 -1"},
        {"Print(Exp(709)); Print(' '); Print(Exp(-800))", "8.21840746155497E307 0"},
        {"Print(Sin(0)); Print(Cos(0)); Print(Tan(0)); Print(Sinh(0)); Print(Cosh(0)); Print(' '); "
         "Print(ArcSin(1)); Print(' '); Print(ArcCos(-1)); Print(' '); Print(ArcTan(1))",
         "01001 1.5707963267949 3.14159265358979 0.785398163397448"},
        {"Print(Sqrt(16)); Print(' '); Print(Sqr(-3)); Print(' '); Print(Abs(-2.5)); Print(' '); "
         "Print(DegToRad(180)); Print(' '); Print(RadToDeg(Pi)); Print(' '); Print(Pi)",
         "4 9 2.5 3.14159265358979 180 3.14159265358979"},
    });
}

TEST_F(LibraryScriptTest, FloatingPointFaultsAreCatchableErrors)
{
    // The message depends on the kind of fault. LogN divides two logarithms, so base 1 gives a
    // division by zero for 5 but the invalid 0/0 for 1. Exp(709) still fits a double and Exp(710)
    // does not. For whole numbers outside Integer the low 32 bits remain: 3000000000 - 4294967296
    // = -1294967296, and -2147483649 + 4294967296 = 2147483647.
    RunCaughtTable({
        {"Ln(0)", "Floating point division by zero"},
        {"Ln(-1)", "Invalid floating point operation"},
        {"Log2(0)", "Floating point division by zero"},
        {"Log10(-5)", "Invalid floating point operation"},
        {"LogN(1, 5)", "Floating point division by zero"},
        {"LogN(1, 1)", "Invalid floating point operation"},
        {"LogN(0, 5)", "Floating point division by zero"},
        {"Sqrt(-1)", "Invalid floating point operation"},
        {"ArcSin(1.5)", "Invalid floating point operation"},
        {"ArcCos(-2)", "Invalid floating point operation"},
        {"ArcTanh(1)", "Floating point overflow"},
        {"ArcTanh(-2)", "Floating point overflow"},
        {"Exp(710)", "Floating point overflow"},
        {"Sinh(1000)", "Floating point overflow"},
        {"Cosh(-1000)", "Floating point overflow"},
        {"Sqr(1e200)", "Floating point overflow"},
        {"Power(-8, 1/3)", "Invalid floating point operation"},
        {"Power(0, -1)", "Floating point division by zero"},
        {"Power(0, -0.5)", "Floating point division by zero"},
        {"Power(10, 400)", "Floating point overflow"},
        // beyond the Integer range the low 32 bits of the whole number; beyond 64 bits an error
        {"Round(3e9)", "-1294967296"},
        {"Trunc(-2147483649.5)", "2147483647"},
        {"Trunc(2147483647.9)", "2147483647"},
        {"Round(1e19)", "Invalid floating point operation"},
        {"Trunc(-1e19)", "Invalid floating point operation"},
    });
}

TEST_F(LibraryScriptTest, ConstantArgumentsFoldWhileCompiling)
{
    PrintPlainFloats();
    // A const declaration needs a value at compile time. Sqrt, Sin and Cos of constants supply
    // one, but Round and Pi do not, even though their results are fixed. Their error points just
    // past the expression, at the semicolon in column 21 or 13, whereas the fault of Ln(0) is
    // reported where the call starts, in column 11.
    RunPlainTable({
        {"const c = Sqrt(2.0); Print(c)", "1.4142135623731"},
        {"const c = Sin(0) + Cos(0); Print(c)", "1"},
        {"const c = Round(2.5); Print(c)", "|Syntax Error: Constant value expected [line: 1, column: 21, "
                                           "pos: 21]|Error: Script compiled with errors. "
                                           "Can't execute!"},
        {"const c = Pi; Print(c)", "|Syntax Error: Constant value expected [line: 1, column: 13, pos: "
                                   "13]|Error: Script compiled with errors. "
                                   "Can't execute!"},
        {"const c = Ln(0); Print(c)", "|Syntax Error: Floating point division by zero [line: 1, column: 11, "
                                      "pos: 11]|Error: Script compiled with "
                                      "errors. Can't execute!"},
    });
    // Optimised, a fault of a direct node is a host error of the statement.
    EXPECT_EQ(RunScript("var x: Float; Print(Ln(x))", coOptimize), "|Error: Floating point division by zero");
    // Compiled without optimisation, the same fault is a runtime error that carries the position
    // of the Ln call, column 21. The variable x is never assigned and so starts at 0.
    EXPECT_EQ(RunScript("var x: Float; Print(Ln(x))"),
              "|Runtime Error: Floating point division by zero [line: 1, column: 21, pos: 21]");
}

// Operators raise the faults too; outside a call such an error ends the run.
TEST_F(LibraryScriptTest, OperatorsRaiseTheSameFloatingPointFaults)
{
    PrintPlainFloats();
    const QString script = QStringLiteral("var x: Float = 1e308; x := %1; Print(x)");
    // The largest double is about 1.8e308, so 1e308 times 10 or added to itself overflows, and -x
    // - x does so on the negative side. Underflow is no fault: 1e308 * 1e-320 is about 1e-12, and
    // a second factor of 1e-320 takes it below the smallest double, which leaves 0.
    const std::pair<const char*, const char*> cases[] = {
        {"x * 10", "|Error: Floating point overflow"},
        {"x + x", "|Error: Floating point overflow"},
        {"-x - x", "|Error: Floating point overflow"},
        {"x / 1e-10", "|Error: Floating point overflow"},
        {"x / 0", "|Error: Floating point division by zero"},
        {"x * 1e-320 * 1e-320", "0"},
    };
    for (const auto& [expr, expected] : cases) {
        EXPECT_EQ(RunScript(script.arg(expr)), expected) << expr;
        // The optimised program has to give the same text, so replacing operators with faster
        // nodes must not lose a fault.
        EXPECT_EQ(RunScript(script.arg(expr), coOptimize), expected) << "optimised: " << expr;
    }
    // the increment the optimising compiler makes of x := x + y
    EXPECT_EQ(RunScript("var x: Float = 1e308; x := x + x", coOptimize), "|Error: Floating point overflow");
}

namespace {

// The node an optimising compilation leaves for the argument of each Print statement.
std::vector<TExpr*> PrintedNodes(TProgramRun& run)
{
    // The pointers are borrowed from the program's tree, so they are valid only as long as the run
    // is. Statements that are not calls with exactly one argument are passed over.
    std::vector<TExpr*> nodes;
    for (const TExprPtr& statement : run.Program().MainBlock->Statements) {
        if (auto* print = dynamic_cast<TFuncExpr*>(statement.get());
            print != nullptr && print->Args.size() == 1) {
            nodes.push_back(print->Args.front().get());
        }
    }
    return nodes;
}

} // namespace

TEST_F(LibraryScriptTest, OptimisedCallsBecomeDirectNodes)
{
    TScriptEngine engine;
    // Has to be set before Compile, since the choice of nodes is made while compiling.
    engine.Config().CompilerOptions = coOptimize;
    auto run =
        engine.Compile("var x: Float; Print(Sin(x)); Print(Pi); Print(Round(x)); Print(FloatToStr(x)); "
                       "Print(Sqrt(4.0))");
    const std::vector<TExpr*> nodes = PrintedNodes(*run);
    // An assertion rather than an expectation, because the lines below index the list up to 4.
    ASSERT_EQ(nodes.size(), 5u);
    // What is left of the five calls, in script order: Sin becomes a unary operator node; Pi is
    // neither a call nor a constant, which fits its refusal in a const declaration; Round stays an
    // ordinary call; FloatToStr becomes a node that lowers itself; and Sqrt(4.0) is folded to the
    // constant 2.0.
    EXPECT_NE(dynamic_cast<TUnaryOpExpr*>(nodes[0]), nullptr);
    EXPECT_EQ(dynamic_cast<TFuncExpr*>(nodes[1]), nullptr);
    EXPECT_EQ(AsConst(nodes[1]), nullptr);
    EXPECT_NE(dynamic_cast<TFuncExpr*>(nodes[2]), nullptr);
    EXPECT_NE(dynamic_cast<ISelfLoweringExpr*>(nodes[3]), nullptr);
    // Stops the test before the next line would dereference a null constant.
    ASSERT_NE(AsConst(nodes[4]), nullptr);
    EXPECT_EQ(AsConst(nodes[4])->Data.front(), TVariant(2.0));
}
