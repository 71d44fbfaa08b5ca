#pragma once

#include <QString>

// A number in a pattern of the form "0", "0." or "0.00##...": as many decimals as the pattern has
// zeros after its point, then up to one more per "#" where it is not a trailing zero; the
// system's decimal separator, a minus sign only where the rounded text is not zero.
QString FormatFloatPattern(double value, const QString& pattern);

// "0." followed by decimals zeros of at most eight (the graph's value labels).
QString DecimalsPattern(int decimals, int maxDecimals = 8);

// The value with decimals decimals (at most eight), filled in front with "0" or " " to width
// characters; a negative value gets its minus sign in front of the fill.
QString FormatFixedWidth(int width, int decimals, bool padWithZeros, double value);
