/*
 * Supplies the sonde menus with ports and with the names, units and scale limits of parameters.
 * Parameter getters go through SondeParamValue, which searches SondeParamList for a line of the
 * form number=fields, and then pick one field.
 */
#include "shell/admin/SondeMenus.h"

#include "core/db/DatabaseUtils.h"
#include "core/base/ProgramOptions.h"
#include "core/base/TextHelpers.h"
#include "shell/ShellState.h"

#include <QRegularExpression>

namespace {

// The value of the parameter line named by n (its fields joined by ";"); empty when none.
QString SondeParamValue(int n)
{
    const QString key = QString::number(n);
    for (const QString& line : SondeParamList) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0 && line.left(equals).trimmed() == key)
            return line.mid(equals + 1);
    }
    return {};
}

QString SondeParamField(int n, int field)
{
    return GetSeparatedField(SondeParamValue(n), QLatin1Char(';'), field);
}

float SondeParamNumber(int n, int field, float whenEmpty, float whenInvalid)
{
    const QString text = SondeParamField(n, field).trimmed();
    if (text.isEmpty())
        return whenEmpty;
    float value = 0;
    // An empty field and an unreadable one have separate fallbacks, so callers can tell them
    // apart.
    return TryStrToSingleLocal(text, value) ? value : whenInvalid;
}

}  // namespace

QStringList SondeMenuPortList()
{
    if (ProgramOptions.ScanMode > 0) {
        QStringList ports;
        ParseComPortList(ProgramOptions.ScanString, ports);
        return ports;
    }
    return ComPortList;
}

bool PortNamed(const QStringList& portNames, int n)
{
    // Whole names are compared, so COM1 is not found in a list holding only COM10.
    return portNames.contains(QStringLiteral("COM%1").arg(n), Qt::CaseInsensitive);
}

int PortOfCaption(const QString& caption)
{
    static const QRegularExpression nonDigits(QStringLiteral("[^0-9]"));
    // All digits are joined, so a caption should hold one number: COM12 gives 12. No digits, or
    // too many for an int, give port 1.
    const QString digits = QString(caption).remove(nonDigits);
    bool ok = false;
    const int port = digits.toInt(&ok);
    return ok ? port : 1;
}

QString GetSondeParamLongName(int n)
{
    return SondeParamField(n, 1);
}

QString GetSondeParamShortName(int n)
{
    return SondeParamField(n, 2);
}

QString GetSondeParamUnit(int n)
{
    return SondeParamField(n, 3);
}

float GetSondeParamScaleMin(int n)
{
    return SondeParamNumber(n, 4, 0.0f, 0.0f);
}

float GetSondeParamScaleMax(int n)
{
    // An empty maximum gives 1, an unreadable one 50.
    return SondeParamNumber(n, 5, 1.0f, 50.0f);
}
