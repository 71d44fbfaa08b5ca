#pragma once

// The formula virtual sensor: up to six inputs X1 to X6, a main formula and five
// condition/formula pairs in the formula language, evaluated once per time step. The last true
// condition decides; an input that is invalid in a step makes the formulas and conditions that
// read it give the fallback value with flags 0x3000.

#include "core/base/FormelParaSet.h"
#include "intake/formula/Expressions.h"
#include "intake/virtual/VirtualSensor.h"

class TViFormel;

class TVirtualFormelSensor : public TVirtualSensor {
public:
    // Compiles every formula and condition; raises the parser's exception for one that does not.
    TVirtualFormelSensor(const TSsParameter& params, int workspace, std::unique_ptr<TBinSensorData> ownSeries,
                         const QString& station, const QString& workspaceFolder);

    bool OpenSources(QString& error) override;
    void CalcAvailableRange() override;
    void CalcValue(float value) override;
    void Calculate(double start, double end) override;
    double ReachBackDays() const override;

    // One time step at t after the result previous; the result is left in ResultValue and
    // ResultFlags.
    void ComputeStep(double t, float previous);

    // SUM and INTEGRATE of the step being computed: input (1 to 6, opened) over the window of
    // tenths ending at the step's time; mode 0 sum, 1 integral in value times unitSeconds.
    double FormulaRangeSum(int input, int tenths, int mode, int unitSeconds);

private:
    static constexpr int Pairs = 6; // index 0: the main formula; 1..5 conditions and formulas 2..6
    float EvaluateFormula(int k, float fallback, std::uint16_t& flags) const;
    bool EvaluateCondition(int k) const;
    double PreviousFromOwnSeries(double start, double fallback);

    const TViFormel& definition;
    TFormelParaSet params;
    std::array<bool, 6> used{};
    // The inputs each formula and condition reads, one bit per input (bit 0: X1): a step
    // matches them against the inputs without a value at once.
    std::array<unsigned, Pairs> formulaInputs{};
    std::array<unsigned, Pairs> conditionInputs{};
    std::array<bool, Pairs> conditionActive{};
    std::array<TExpressionPtr, Pairs> formulas;
    std::array<TExpressionPtr, Pairs> conditions; // index 0 unused
    bool mainReadsEarlierResults = false;
    bool firstStep = true;
    float inputCell = 0;
};

// SUM and INTEGRATE of the formula language read the inputs of formula sensors through this.
void RegisterFormulaSeriesService();
