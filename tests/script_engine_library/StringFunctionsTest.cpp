/*
 * Runs scripts that convert, cut, search and compare strings, and checks the printed text or the
 * error message. The tables dwell on the borders: positions before the first or after the last
 * character, empty strings, negative counts and numbers just outside the Integer range. Positions
 * in strings count from 1. Two tests change the environment first, one to a decimal comma and one
 * to formats that print floats in general form. The last test checks the signatures recorded when
 * the libraries are registered.
 */
#include "script/engine/library/EngineLibraries.h"
#include "script/engine/runtime/ScriptFormats.h"
#include "script/engine/runtime/InternalFunctions.h"
#include "tests/script_engine_library/LibraryScripts.h"

TEST_F(LibraryScriptTest, NumbersAndTexts)
{
    // The width of IntToHex is a minimum, so -1 with width 2 still shows eight digits, and it is
    // capped: 1000 yields 32 characters. Hexadecimal input is read as a 32-bit pattern, which
    // turns $FFFFFFFF into -1. StrToFloat takes both point and comma as the decimal sign, hence
    // 3.5 + 3.5 = 7.00.
    RunScriptTable({
        {"Print(IntToStr(-5) + '|' + IntToHex(255, 4) + '|' + IntToHex(-1, 2) + '|' + IntToHex(10, 0))",
         "-5|00FF|FFFFFFFF|A"},
        {"Print(Length(IntToHex(1, 1000)))", "32"},
        {"Print(StrToInt(' 42')); Print(' '); Print(StrToInt('$1F')); Print(' '); Print(StrToInt('0x1F')); "
         "Print(' '); Print(StrToInt('X1f')); Print(' '); Print(StrToInt('-$10')); Print(' '); "
         "Print(StrToInt('$FFFFFFFF')); Print(' '); Print(StrToInt('-2147483648'))",
         "42 31 31 31 -16 -1 -2147483648"},
        {"Print(StrToIntDef('abc', 7)); Print(' '); Print(StrToIntDef('12', 7))", "7 12"},
        {"Print(StrToFloat('3.5') + StrToFloat('3,5')); Print(' '); Print(StrToFloat(' -1.5E2 ')); Print(' "
         "'); "
         "Print(StrToFloatDef('x', 1.5))",
         "7.00 -150.00 1.50"},
        {"Print(FloatToStr(3.14159) + '|' + FloatToStr(2) + '|' + FloatToStr(-0.001))", "3.14|2.00|0.00"},
    });
}

TEST_F(LibraryScriptTest, ConversionErrors)
{
    // A leading space is accepted by StrToInt but a trailing one is not. 2147483648 is one above
    // the largest Integer, $100000000 needs 33 bits, and a prefix with no digits after it is no
    // number.
    RunCaughtTable({
        {"StrToInt('42 ')", "'42 ' is not a valid integer value"},
        {"StrToInt('')", "'' is not a valid integer value"},
        {"StrToInt('2147483648')", "'2147483648' is not a valid integer value"},
        {"StrToInt('$100000000')", "'$100000000' is not a valid integer value"},
        {"StrToInt('0x')", "'0x' is not a valid integer value"},
        {"StrToFloat('1.2.3')", "'1.2.3' is not a valid floating point value"},
        {"StrToFloat('')", "'' is not a valid floating point value"},
    });
}

TEST_F(LibraryScriptTest, DecimalCommaSystem)
{
    UseDecimalComma();
    // Points are turned into the decimal comma before the text is read. That is why '3.5' still
    // works, and why '1.234,5' fails with a message quoting '1,234,5' instead of the text passed
    // in.
    RunCaughtTable({
        {"StrToFloat('3.5') + StrToFloat('3,5')", "7,00"},
        {"StrToFloat('1.234,5')", "'1,234,5' is not a valid floating point value"},
        {"FloatToStr(2.5)", "2,50"},
    });
}

namespace {

class TGeneralFloats : public IScriptFormatsService {
public:
    TScriptFormats FormatsOf(const TProgramRun&) override { return {".", "", {}, {}}; }
};

} // namespace

TEST_F(LibraryScriptTest, FloatToStrWithoutValueFormatWritesTheShortestText)
{
    TGeneralFloats context;
    // The service holds the address of a local object, so it must be cleared before this test
    // returns.
    TScriptFormatsService::Register(&context);
    RunScriptTable({
        {"Print(FloatToStr(0.1) + '|' + FloatToStr(2) + '|' + FloatToStr(1e20) + '|' + FloatToStr(-1.5e-7) + "
         "'|' + "
         "FloatToStr(0.0001) + '|' + FloatToStr(123456789012345.0))",
         "0.1|2|1E20|-1.5E-7|0.0001|123456789012345"},
    });
    // The fixture's TearDown would clear the service too, but it runs only after context has been
    // destroyed.
    TScriptFormatsService::Register(nullptr);
}

TEST_F(LibraryScriptTest, FunctionsStayInsideTheirText)
{
    // Positions outside the text do no harm. Copy from 0 or -5 starts at the first character,
    // Delete at 0 or past the end changes nothing, and Insert goes to the nearer end, so position
    // 10 appends and -5 prepends. SetCharAt ignores an empty string and uses only the first
    // character of a longer one. Chr keeps the low 8 bits, 321 - 256 = 65 or 'A', and codes follow
    // the Windows code page, where 128 is the euro sign.
    RunScriptTable({
        {"Print(Copy('abcdef', 0, 2) + '|' + Copy('abcdef', 5, 10) + '|' + Copy('abcdef', 7, 1) + '|' + "
         "Copy('abc', 1, -1) + '|' + Copy('abc', -5, 2))",
         "ab|ef|||ab"},
        {"Print(CharAt('abc', 0) + '|' + CharAt('abc', 4) + '|' + CharAt('abc', 2))", "||b"},
        {"Print(Ord('')); Print(' '); Print(Ord('A')); Print(' '); Print(Ord('é')); Print(' '); "
         "Print(Ord('€'));"
         "Print(' ' + Chr(321) + Chr(65) + Chr(128))",
         "0 65 233 128 AA€"},
        {"var i, n: Integer; for i := 0 to 255 do if Length(Chr(i)) = 1 then n := n + 1; Print(n); "
         "Print(Ord(Chr(129)))",
         "256129"},
        {"var s: String = 'abcdef'; Delete(s, 3, 100); Print(s); Delete(s, 0, 1); Delete(s, 3, 1); "
         "Delete(s, 1, -1); Print(' ' + s); s := 'abc'; Insert('xy', s, 10); Print(' ' + s); "
         "Insert('-', s, -5); Insert('', s, 2); Print(' ' + s)",
         "ab ab abcxy -abcxy"},
        {"var s: String = 'abc'; SetCharAt(s, 0, 'x'); SetCharAt(s, 4, 'x'); SetCharAt(s, 2, ''); Print(s); "
         "SetCharAt(s, 2, 'XY'); Print(' ' + s)",
         "abc aXc"},
        {"Print(Pos('', 'abc')); Print(Pos('c', 'abc')); Print(Pos('x', 'abc')); Print(' '); "
         "Print(LastDelimiter('\\', 'C:\\data\\x.txt')); Print(LastDelimiter(';', 'abc')); Print(' '); "
         "Print(IsDelimiter(';,', 'a;b', 2)); Print(IsDelimiter(';,', 'a;b', 0)); Print(IsDelimiter(';,', "
         "'a;b', 4))",
         "030 80 TrueFalseFalse"},
        {"Print(QuotedStr('it''s')); Print(Length(QuotedStr('it''s')))", "'it''s'7"},
        {"Print('[' + Trim(Chr(9) + ' a b ' + Chr(10)) + '][' + TrimLeft('  a ') + '][' + TrimRight('  a ') "
         "+ ']')",
         "[a b][a ][  a]"},
    });
}

TEST_F(LibraryScriptTest, CaseAndComparison)
{
    // LowerCase and UpperCase change only A to Z, so the umlaut keeps its case; the Ansi versions
    // convert it as well. CompareStr returns the difference of the character codes, 97 - 66 = 31
    // for 'a' and 'B', while AnsiCompareStr sorts by language and puts 'a' first.
    RunScriptTable({
        {"Print(LowerCase('ÄBC') + UpperCase('äbc') + AnsiLowerCase('ÄBC') + AnsiUpperCase('äbc'))",
         "ÄbcäBCäbcÄBC"},
        {"Print(CompareText('abc', 'ABD')); Print(' '); Print(CompareText('abc', 'ABC')); Print(' '); "
         "Print(CompareText('ab', 'abc')); Print(' '); Print(CompareStr('a', 'B')); Print(' '); "
         "Print(CompareStr('abc', 'abc'))",
         "-1 0 -1 31 0"},
        {"Print(AnsiCompareText('abc', 'ABC')); Print(' '); Print(AnsiCompareText('a', 'B')); Print(' '); "
         "Print(AnsiCompareStr('a', 'B')); Print(' '); Print(AnsiCompareStr('b', 'a')); Print(' '); "
         "Print(AnsiCompareStr('a', 'a'))",
         "0 -1 -1 1 0"},
    });
}

TEST_F(LibraryScriptTest, RegistrationGivesTheEditorItsSignatures)
{
    PrintPlainFloats();
    RegisterEngineLibraries(); // a second call is harmless
    // In a signature @ marks a parameter passed by reference, and a procedure has no type after
    // the closing bracket.
    const QStringList signatures = InternalFunctionSignatures();
    for (const char* line :
         {"Pi=():Float", "Copy=( str String, start Integer, count Integer):String",
          "DecodeDate=( dt DateTime, @y Integer, @m Integer, @d Integer)",
          "SetCharAt=( @s String, x Integer, c String)", "IncMonth=( dt Float, nb Integer):Float"}) {
        EXPECT_TRUE(signatures.contains(QString::fromLatin1(line))) << line;
    }
    // Shows that the functions still compile and run after the second registration.
    EXPECT_EQ(RunScript("Print(Sqr(3))"), "9");
}
