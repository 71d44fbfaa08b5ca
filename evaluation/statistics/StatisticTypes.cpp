#include "evaluation/statistics/StatisticTypes.h"

#include "core/base/ProgramOptionsLock.h"

void TMomMinMax::TakeMin(float value, double time)
{
    if (value < Min) {
        Min = value;
        MinTime = time;
    }
}

void TMomMinMax::TakeMax(float value, double time)
{
    if (value > Max) {
        Max = value;
        MaxTime = time;
    }
}

EStatisticError::EStatisticError(const QString& message) : std::invalid_argument(message.toStdString()) {}

float CompletenessRatio()
{
    return CurrentProgramOptions().ToleranceFraction;
}

bool MeetsCompletenessRule(int rule, int part, int whole)
{
    switch (rule) {
    case 1:
        // In single precision, as the ratio is kept: 40 % of the values meets a ratio of 0.4. A
        // ratio of 0 still asks for one part: a day without a valid value, or a period without a
        // usable day, has no figure to give.
        return part > 0 && whole > 0 && float(part) / float(whole) >= CompletenessRatio();
    case 2:
        return part >= 1;
    default:
        return part >= whole;
    }
}

double StatisticValueOf(const TPeriodStatistic& stat, int valueKind)
{
    switch (valueKind) {
    case vkMean:
        return stat.Mean;
    case vkWeightedMean:
        return stat.WeightedMean;
    case vkTotal:
        return stat.Total;
    default:
        return 0;
    }
}
