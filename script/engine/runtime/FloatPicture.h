#pragma once

#include <QChar>
#include <QString>

// Numbers in the picture notation of the script's value formats: "0" a digit always shown, "#" a
// digit shown when significant, "." the place of the decimal separator, "," anywhere before it
// groups thousands, "E+00" / "E-00" (either case) an exponent with at least as many digits as
// zeros, its letter as written ("+" shows the sign always, "-" only when negative); text in quotes and other
// characters before and after the digits are copied. Up to three sections separated by ";" are used for
// positive, negative and zero values; a negative value formatted by the first section gets "-"
// unless it rounds to zero.
QString FormatFloatPicture(const QString& picture, double value, QChar decimalSeparator,
                           QChar thousandSeparator);

// The general conversion: up to 15 significant digits without trailing zeros, the exponent form
// ("1E20", "1.5E-7") only for values from 1E15 up or below 1E-4.
QString FormatFloatGeneral(double value, QChar decimalSeparator);
