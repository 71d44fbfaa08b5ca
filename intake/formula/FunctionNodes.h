#pragma once

// The mathematical and string functions of the formula language, and the names by which the
// parser finds them.

#include "intake/formula/Expressions.h"

// Codes of the 47 mathematical names, in the order of their name table.
enum TMathFunction : std::uint8_t {
    mfTrunc,
    mfRound,
    mfAbs,
    mfFact,
    mfCotan,
    mfArcSin,
    mfArcCos,
    mfArcTan,
    mfCos,
    mfExp,
    mfFrac,
    mfInt,
    mfLn,
    mfLog10,
    mfPi,
    mfSin,
    mfSqr,
    mfSqrt,
    mfPower,
    mfMin,
    mfMax,
    mfExtRound,
    mfRandom,
    mfDegToRad,
    mfRadToDeg,
    mfDay,
    mfMonth,
    mfYear,
    mfDow,
    mfDoy,
    mfValPos,
    mfX1,
    mfX2,
    mfX3,
    mfX4,
    mfX5,
    mfX6,
    mfY,
    mfY0,
    mfX0,
    mfYDate,
    mfYTime,
    mfYDateTime,
    mfCounter,
    mfDeltaTime,
    mfSum,
    mfIntegrate,
    mfCount
};

// The first name that only a formula compiled for a sensor (with a parameter set) knows.
constexpr int FirstParameterFunction = mfDay;

enum TStringFunction : std::uint8_t { sfUpper, sfLower, sfCopy, sfPos, sfLength, sfDate, sfTime, sfCount };

// The code of a mathematical or string name (upper case), -1 when it is none.
int MathFunctionCode(const QString& name);
int StringFunctionCode(const QString& name);

class TMathExpression : public TFunction {
public:
    // Raises "Invalid parameter to %s" when the arguments do not fit the function.
    TMathExpression(TMathFunction code, std::unique_ptr<TParameterList> arguments, TFormelParaSet* params);
    double AsFloat() const override;
    std::int32_t AsInteger() const override;
    TExprType ExprType() const override { return type; }
    bool IsIndependent(int mode) const override;
    std::int64_t ReachBackTenths() const override;

private:
    double FloatValue() const;
    std::int32_t IntegerValue() const;
    double SeriesValue() const; // SUM and INTEGRATE
    double X(int index) const { return Argument(index)->AsFloat(); }

    TMathFunction code;
    TExprType type;
};

class TStringExpression : public TFunction {
public:
    TStringExpression(TStringFunction code, std::unique_ptr<TParameterList> arguments);
    QString AsString() const override;
    std::int32_t AsInteger() const override;
    TExprType ExprType() const override { return code <= sfCopy ? etString : etInteger; }

private:
    TStringFunction code;
};

// A date text YYYYMMDD and a time text hhmm or hhmmss; false when it does not decode.
bool DecodeDateString(const QString& text, double& date);
bool DecodeTimeString(const QString& text, double& time);
