/*
 * Evaluates a main formula and up to five conditional formulas for the stamps of a period. The
 * constructor compiles the texts against one shared parameter set and notes which inputs they
 * name; OpenSources then opens the inputs needed. Calculate walks the period and hands each result
 * to the next ComputeStep, which fills the parameter set before evaluating, so the order of
 * assignments there matters. SUM and INTEGRATE come back from the formula language through the
 * registered service into FormulaRangeSum, which reads the step's time from the same parameter
 * set.
 */
#include "intake/virtual/FormelSensor.h"

#include "core/base/ServiceRegistry.h"
#include "core/base/SingleDecimal.h"
#include "core/series/ValueReaders.h"
#include "core/stations/VirtualSensorDefs.h"
#include "intake/formula/FormulaParser.h"
#include "intake/formula/FormulaSeries.h"

#include <algorithm>
#include <cmath>

namespace {

// Whether text names input n as "X" + n (or, in the joined text, as the first argument of SUM
// or INTEGRATE).
bool RefersToInput(const QString& upperText, int n)
{
    return upperText.contains(QLatin1Char('X') + QString::number(n));
}

unsigned InputBit(int n)
{
    // X1 gives 1, X3 gives 4; a text naming both has the mask 5.
    return 1u << (n - 1);
}

// The inputs X1..X6 that text names, one bit each.
unsigned InputsReferredTo(const QString& upperText)
{
    unsigned inputs = 0;
    for (int n = 1; n <= 6; ++n)
        if (RefersToInput(upperText, n))
            inputs |= InputBit(n);
    return inputs;
}

// Leads SUM and INTEGRATE from an expression back to the sensor being computed. The unit of 1
// passed for SUM has no effect, since mode 0 does not divide by it.
class TFormulaSeriesService : public IFormulaSeriesService {
public:
    double FormulaSum(TVirtualSensor& sensor, int input, int tenths) override
    {
        return FormelOf(sensor, "SUM").FormulaRangeSum(input, tenths, 0, 1);
    }
    double FormulaIntegrate(TVirtualSensor& sensor, int input, int tenths, int unitSeconds) override
    {
        return FormelOf(sensor, "INTEGRATE").FormulaRangeSum(input, tenths, 1, unitSeconds);
    }

private:
    static TVirtualFormelSensor& FormelOf(TVirtualSensor& sensor, const char* name)
    {
        auto* formel = dynamic_cast<TVirtualFormelSensor*>(&sensor);
        // During evaluation this exception is caught by EvaluateFormula or EvaluateCondition and
        // costs the step its value or the condition its truth, not the whole run.
        if (!formel)
            throw EExpression(QStringLiteral("Invalid parameter to %1").arg(QLatin1String(name)));
        return *formel;
    }
};

} // namespace

void RegisterFormulaSeriesService()
{
    static TFormulaSeriesService service;
    TService<IFormulaSeriesService>::Register(&service);
}

// The definition must be a TViFormel; the reference cast throws otherwise. The expressions keep
// working on params by its address, so params has to outlive them, which its place before them
// among the members ensures.
TVirtualFormelSensor::TVirtualFormelSensor(const TSsParameter& p, int workspace,
                                           std::unique_ptr<TBinSensorData> own, const QString& station,
                                           const QString& workspaceFolder)
    : TVirtualSensor(p, workspace, std::move(own), station, workspaceFolder),
      definition(dynamic_cast<const TViFormel&>(*Params.VirtualDef)), params(this)
{
    RegisterFormulaSeriesService();
    // The underscore keeps the end of one text and the start of the next from forming a name
    // together, such as X followed by 1. Spaces go so that "SUM( 1" is found as "SUM(1".
    QString joined;
    for (int k = 1; k <= Pairs; ++k) {
        joined += definition.Formula[k] + QLatin1Char('_');
        if (k >= 2)
            joined += definition.Condition[k] + QLatin1Char('_');
    }
    joined = joined.remove(QLatin1Char(' ')).toUpper();
    for (int n = 1; n <= 6; ++n) {
        const QString digit = QString::number(n);
        used[size_t(n - 1)] = RefersToInput(joined, n) || joined.contains(QStringLiteral("SUM(") + digit) ||
                              joined.contains(QStringLiteral("INTEGRATE(") + digit);
    }
    for (int k = 1; k <= Pairs; ++k) {
        const QString formula = definition.Formula[k].toUpper();
        // Just the X names count here. A formula that reads input 1 through SUM alone is still
        // evaluated in a step where input 1 has no value.
        formulaInputs[size_t(k - 1)] = InputsReferredTo(formula);
        formulas[size_t(k - 1)] = CreateExpression(definition.Formula[k], &params);
        if (k == 1)
            continue;
        const QString condition = definition.Condition[k].toUpper();
        conditionInputs[size_t(k - 1)] = InputsReferredTo(condition);
        // A condition that is the constant FALSE switches its pair off, which spares evaluating it
        // at each step.
        conditionActive[size_t(k - 1)] = condition.trimmed() != QLatin1String("FALSE");
        conditions[size_t(k - 1)] = CreateExpression(definition.Condition[k], &params);
    }
    // Decides two things later: whether Calculate looks for a starting value in the sensor's own
    // series, and whether a step without a value falls back to the previous result or to 0.
    mainReadsEarlierResults = !IsIndependentExpression(*formulas[0], 2);
}

// The longest look back of the formulas and active conditions, in days. Formulas of switched-off
// pairs count too; index 0 has no condition to ask.
double TVirtualFormelSensor::ReachBackDays() const
{
    std::int64_t tenths = 0;
    for (int k = 0; k < Pairs; ++k) {
        tenths = std::max(tenths, formulas[size_t(k)]->ReachBackTenths());
        if (k > 0 && conditionActive[size_t(k)])
            tenths = std::max(tenths, conditions[size_t(k)]->ReachBackTenths());
    }
    return double(tenths) / TenthsPerDay;
}

bool TVirtualFormelSensor::OpenSources(QString& error)
{
    error.clear();
    for (int n = 1; n <= 6; ++n) {
        // The stamps of an aperiodic sensor are those of input 1.
        if (!used[size_t(n - 1)] && !(n == 1 && Interval == 0))
            continue;
        if (!OpenSource(n, error))
            return false;
    }
    CalcAvailableRange();
    return true;
}

void TVirtualFormelSensor::CalcAvailableRange()
{
    CoverOpenSources(true);
}

// An exception during evaluation, whatever its type, becomes the fallback with the no-value flag,
// so one step that fails does not end the period.
float TVirtualFormelSensor::EvaluateFormula(int k, float fallback, std::uint16_t& flags) const
{
    try {
        const float value = float(formulas[size_t(k)]->AsFloat());
        flags = 0;
        return value;
    } catch (...) {
        flags = vfNoValueAtTime;
        return fallback;
    }
}

bool TVirtualFormelSensor::EvaluateCondition(int k) const
{
    try {
        return conditions[size_t(k)]->AsBoolean();
    } catch (...) {
        return false; // a condition that cannot be evaluated does not hold
    }
}

void TVirtualFormelSensor::ComputeStep(double t, float previous)
{
    unsigned inputsWithoutValue = 0;
    // Kept before the loop overwrites inputCell: X0 is to be input 1 of the step before. The first
    // step has none and takes its own input 1.
    const float cellOnEntry = inputCell;
    const int rule = definition.InvalidSourceMode;
    // Inputs mostly share one offset: their reading time is rounded once.
    double roundedOffset = 0;
    double e = 0;
    bool rounded = false;
    for (int n = 1; n <= 6; ++n) {
        if (!used[size_t(n - 1)] || !Sources[size_t(n - 1)].Series)
            continue;
        const double offset = Sources[size_t(n - 1)].Offset;
        if (!rounded || offset != roundedOffset) {
            e = offset == 0 ? RoundedStamp(t) : RoundToMilliseconds(t + offset);
            roundedOffset = offset;
            rounded = true;
        }
        std::uint16_t flags = 0;
        double value = ReadSource(n, e, flags);
        double& lastValid = params.LastValid[size_t(n - 1)];
        // For readings 5, none, 7, rule 0 computes with 5, 0, 7 and rule 1 with 5, 5, 7. Under
        // other rules the input is marked, and what names it counts as lacking a value. Rule 1
        // before a first valid reading gives 0, as Calculate clears LastValid.
        if (flags & vfNoValue) {
            if (rule == 0 || rule == 1)
                value = rule == 0 ? 0 : lastValid;
            else
                inputsWithoutValue |= InputBit(n);
        } else {
            lastValid = value;
        }
        params.X[size_t(n - 1)] = value;
        if (n == 1)
            inputCell = float(value);
    }
    // Both begin as the previous result; Y is replaced below as formulas of this step deliver,
    // while Y0 stays.
    params.Y = params.Y0 = previous;
    params.X0 = AsStoredDecimal(firstStep ? inputCell : cellOnEntry);
    std::int32_t day = 0;
    std::int32_t tenth = 0;
    StampDayAndTenth(t, day, tenth);
    // Has to come before the evaluation, as FormulaRangeSum derives the end of its window from the
    // time in params.
    params.SetValueTime(t, day, tenth);

    const float fallback = mainReadsEarlierResults ? previous : 0;
    std::uint16_t flags = 0;
    const auto formulaLacksValue = [&](int k) { return (formulaInputs[size_t(k)] & inputsWithoutValue) != 0; };
    const auto conditionLacksValue = [&](int k) {
        return (conditionInputs[size_t(k)] & inputsWithoutValue) != 0;
    };
    if (formulaLacksValue(0)) {
        ResultValue = fallback;
        ResultFlags = vfNoValueAtTime;
        // Without a main result, a pair can still supply the value if its condition and formula
        // are both independent expressions and none of their inputs is marked. A later true
        // condition overwrites an earlier one.
        for (int k = 1; k < Pairs; ++k) {
            if (!conditionActive[size_t(k)] || !IsIndependentExpression(*conditions[size_t(k)], 2) ||
                !IsIndependentExpression(*formulas[size_t(k)], 2) ||
                conditionLacksValue(k) || formulaLacksValue(k))
                continue;
            if (EvaluateCondition(k)) {
                ResultValue = EvaluateFormula(k, fallback, flags);
                ResultFlags = flags;
            }
        }
    } else {
        ResultValue = EvaluateFormula(0, fallback, flags);
        ResultFlags = flags;
        // The pairs work on the result so far: if the main formula gives 12 and the second formula
        // then replaces it with 10, the third condition sees Y as 10.
        params.Y = ResultValue;
        for (int k = 1; k < Pairs; ++k) {
            if (!conditionActive[size_t(k)] || conditionLacksValue(k) ||
                !EvaluateCondition(k))
                continue;
            // A condition that holds decides even if its formula lacks an input: the step then
            // loses the value it had from an earlier formula.
            if (formulaLacksValue(k)) {
                ResultValue = fallback;
                ResultFlags = vfNoValueAtTime;
            } else {
                ResultValue = EvaluateFormula(k, fallback, flags);
                ResultFlags = flags;
            }
            params.Y = ResultValue;
        }
    }
    firstStep = false;
}

// The result to start from: the entry at the start of the day, or 0 if that has no value; failing
// such an entry, the one before it, provided it has a value and belongs to the preceding day. The
// fallback serves just sensors without an own series; otherwise the last resort is 0.
double TVirtualFormelSensor::PreviousFromOwnSeries(double start, double fallback)
{
    if (!ownSeries)
        return fallback;
    TBinSensorData& own = *ownSeries;
    own.Transform = false;
    own.UseReference = false;
    const double day = WholePart(start);
    if (own.Locate(day))
        return (own.CurFlags & vfNoValue) ? 0 : own.CurValue;
    own.MoveBy(-1);
    if (!(own.CurFlags & vfNoValue) && !own.AtBegin && DayOfTimeStamp(own.CurTime) == day - 1)
        return own.CurValue;
    return 0;
}

void TVirtualFormelSensor::Calculate(double start, double end)
{
    // Cleared so that a run does not carry over readings from an earlier one.
    params.LastValid.fill(0);
    float previous = definition.Y0;
    if (mainReadsEarlierResults)
        previous = float(PreviousFromOwnSeries(start, previous));
    firstStep = true;
    ComputeSteps(start, end, Sources[0].Offset, [&](double t, int position, std::int32_t delta) {
        params.VALPOS = position;
        params.DELTATIME = delta;
        ComputeStep(t, previous);
        // Passed on even when the step has no value. If the main formula reads earlier results, a
        // result of 7 before a gap is repeated as the fallback and is still 7 after it; otherwise
        // the gap passes on 0.
        previous = ResultValue;
        return true;
    });
}

// Tries the formulas on one value at the current time: input 1 gets it, the other used inputs are
// 0, and the fallback is 0. The pairs chain through Y as in ComputeStep, but no input counts as
// missing.
void TVirtualFormelSensor::CalcValue(float value)
{
    const double input = AsStoredDecimal(value);
    for (int n = 1; n <= 6; ++n)
        if (used[size_t(n - 1)])
            params.X[size_t(n - 1)] = n == 1 ? input : 0;
    params.X0 = input;
    params.SetValueTime(NowDateTime());
    std::uint16_t flags = 0;
    ResultValue = EvaluateFormula(0, 0, flags);
    ResultFlags = flags;
    params.Y = ResultValue;
    for (int k = 1; k < Pairs; ++k) {
        if (conditionActive[size_t(k)] && EvaluateCondition(k)) {
            ResultValue = EvaluateFormula(k, 0, flags);
            ResultFlags = flags;
            params.Y = ResultValue;
        }
    }
}

double TVirtualFormelSensor::FormulaRangeSum(int input, int tenths, int mode, int unitSeconds)
{
    const char* name = mode == 0 ? "SUM" : "INTEGRATE";
    IRangeStatisticService* statistics = TService<IRangeStatisticService>::Get();
    // The range is tested first because it guards the index into Sources.
    if (input < 1 || input > 6 || !Sources[size_t(input - 1)].Series || !statistics)
        throw EExpression(QStringLiteral("Invalid parameter to %1").arg(QLatin1String(name)));
    const double now = RoundToMilliseconds(params.YDATE + double(params.YTIME) / TenthsPerDay);
    // The input's offset shifts the window just as ComputeStep shifts the reading time. It reaches
    // back from there: tenths equal to TenthsPerDay cover one day.
    const double c = RoundToMilliseconds(now + Sources[size_t(input - 1)].Offset);
    const double from = RoundToMilliseconds(c - double(tenths) / TenthsPerDay);
    const double value = statistics->CalcRangeSum(*Sources[size_t(input - 1)].Series, mode, from, c);
    // An integral of 7200 with unitSeconds 3600 gives 2.
    return mode == 0 ? value : value / unitSeconds;
}
