/*
 * Chooses and fills the control for a sonde setup entry from its option text, format and value,
 * and turns the user's input back into bytes. DescribeSetupControl tries a list first, then a
 * check box, an edit field and a date, and SetupEntryValue encodes by the kind so chosen. The
 * remaining functions map handles to picture numbers and print sensor values.
 */
#include "sonde/window/SondeSetupControls.h"

#include "core/base/SingleDecimal.h"
#include "core/base/TextHelpers.h"
#include "sonde/link/SondeFrame.h"
#include "sonde/protocol/SondeEncodings.h"

#include <QMap>
#include <cmath>

namespace {

// "Rate (1:Slow 2:Medium 3:Fast)": the caption before "(" and one line per numbered option.
QStringList InlineOptions(const QString& text, QString& caption)
{
    caption = text.left(text.indexOf(QLatin1Char('('))).trimmed();
    QStringList lines;
    // Numbering starts at 0 if the text has a "0:" and at 1 otherwise; the options must then
    // follow without gaps, as the search ends at the first missing number.
    int number = text.contains(QLatin1String("0:")) ? 0 : 1;
    qsizetype at = text.indexOf(QString::number(number) + QLatin1Char(':'));
    while (at >= 0) {
        const qsizetype next = text.indexOf(QString::number(number + 1) + QLatin1Char(':'), at + 2);
        // An option reaches up to the next number. The last one leaves out the text's final
        // character, normally the closing parenthesis, so the example gives "1:Slow", "2:Medium"
        // and "3:Fast".
        QString option = next >= 0 ? text.mid(at, next - at) : text.mid(at, text.size() - 1 - at);
        option = option.trimmed();
        // Removes up to two closing characters still left: in "Rate (1:Slow 2:Fast):" the last
        // option arrives as "2:Fast)" and becomes "2:Fast".
        for (int cut = 0; cut < 2 && (option.endsWith(QLatin1Char(')')) || option.endsWith(QLatin1Char(':'))); ++cut)
            option = option.chopped(1).trimmed();
        lines << option;
        at = next;
        ++number;
    }
    return lines;
}

// A single line with "OFF" in it is not split, so that an on/off entry can still become a check
// box.
bool IsInlineList(const QStringList& lines)
{
    if (lines.size() != 1)
        return false;
    const QString upper = lines[0].toUpper();
    return upper.contains(QLatin1Char('(')) && upper.contains(QLatin1String("1:")) && !upper.contains(QLatin1String("OFF"));
}

}  // namespace

TSetupControl DescribeSetupControl(const QString& options, const QString& format, const QString& name, const QString& unit,
                                   const QByteArray& value, const TSondeTextTranslator& translate)
{
    QStringList lines = options.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString& line : lines)
        line = line.trimmed();
    lines.removeAll(QString());
    QString inlineCaption;
    if (IsInlineList(lines)) {
        lines = InlineOptions(lines[0], inlineCaption);
        inlineCaption = translate(inlineCaption);
    }
    // The current value is looked up in the translated lines, so a translation has to keep the
    // option's leading code.
    for (QString& line : lines)
        line = translate(line);
    const QString upperFormat = format.toUpper();
    const QString nameAndUnit = name.trimmed() + QStringLiteral(" [") + unit.trimmed() + QLatin1Char(']');
    TSetupControl control;
    if (lines.size() >= 2) {
        control.Kind = TSetupControlKind::List;
        control.Caption = inlineCaption.isEmpty() ? nameAndUnit : inlineCaption;
        control.Lines = lines;
        // A value printed as "2" selects "2:Medium". The first match wins, and an empty text is
        // not searched for because it would match the first line.
        const QString shown = FormatSondeValue(format, value).trimmed();
        for (int i = 0; i < lines.size() && !shown.isEmpty(); ++i)
            if (lines[i].startsWith(shown)) {
                control.Selected = i;
                break;
            }
        return control;
    }
    const QString line = lines.value(0);
    const QString upperLine = line.toUpper();
    // Needs a format with "U" and both words in the line: "Logging (1:On 0:Off)" becomes a check
    // box captioned "Logging", checked when the first byte is 1.
    if (upperFormat.contains(QLatin1Char('U')) && upperLine.contains(QLatin1Char('(')) && upperLine.contains(QLatin1String("ON")) &&
        upperLine.contains(QLatin1String("OFF"))) {
        control.Kind = TSetupControlKind::CheckBox;
        control.Caption = line.left(line.indexOf(QLatin1Char('('))).trimmed();
        control.Checked = ReplyByte(value, 0) == 1;
    } else if (upperFormat.contains(QLatin1Char('U')) || upperFormat.contains(QLatin1Char('F'))) {
        control.Kind = TSetupControlKind::Edit;
        control.Caption = nameAndUnit;
        control.Text = FormatSondeValue(format, value).trimmed();
        control.Explanation = line;
    } else if (upperFormat.contains(QLatin1Char('T'))) {
        control.Kind = TSetupControlKind::DateTime;
        control.Time = SondeTimeToDateTime(std::int32_t(ReplyUInt32(value, 0)));
    }
    return control;
}

QByteArray SetupEntryValue(TSetupControlKind kind, const QString& format, const QByteArray& old, const QString& text,
                           bool checked)
{
    switch (kind) {
    case TSetupControlKind::Edit: return EncodeSondeValue(text.trimmed(), format);
    // A list line begins with its code, so the first character is what gets encoded: "2:Medium" is
    // written as "2".
    case TSetupControlKind::List: return EncodeSondeValue(text.left(1), format);
    case TSetupControlKind::CheckBox: {
        // Padding makes sure a first byte exists; the bytes after it keep their old content.
        QByteArray value = old.leftJustified(16, '\0');
        value[0] = char(checked ? 1 : 0);
        return value;
    }
    // Other kinds, DateTime among them, give back the old bytes unchanged.
    default: return old;
    }
}

// Some handles share a picture with another one, as 7, 8 and 9 do with 6; a handle not in the
// table is its own picture number.
int SondePictureNumber(int handle)
{
    static const QMap<int, int> shared = {{7, 6},    {8, 6},    {9, 6},    {12, 11},  {84, 83},  {85, 83},  {87, 86},
                                          {91, 90},  {117, 90}, {118, 90}, {119, 90}, {120, 90}, {106, 105}, {108, 107},
                                          {122, 121}, {124, 123}};
    return shared.value(handle, handle);
}

// Prints sizes from 0.001 to 1000 as plain decimals and others with an exponent: 12345 becomes
// "1.2345E4" and 0.0005 becomes "5E-4".
QString SensorValueText(float value)
{
    const double number = value;
    const double size = std::abs(number);
    // Zero is caught here too, as it has no logarithm for the exponent below.
    if (number == 0 || (size >= 0.001 && size <= 1000))
        return TrimmedDecimals(SingleAsDecimal(value), 6);
    int exponent = int(std::floor(std::log10(size)));
    double mantissa = number / std::pow(10.0, exponent);
    // Rounding the mantissa to six decimals may carry it to 10.
    if (std::abs(std::round(mantissa * 1e6) / 1e6) >= 10) {
        mantissa /= 10;
        ++exponent;
    }
    return TrimmedDecimals(mantissa, 6) + QLatin1Char('E') + QString::number(exponent);
}
