/*
 * Connects to a sonde and gathers what its window needs. ConnectSonde logs in, reads settings,
 * parameters and the log files, and has the parameter list sorted into lists of handles. Only a
 * failed login ends it early; settings that cannot be read leave a warning and the sequence goes
 * on.
 */
#include "sonde/window/SondeConnect.h"

#include "core/base/LangTexts.h"
#include "sonde/protocol/SondeEncodings.h"
#include "sonde/window/SondeLevels.h"

#include <QSet>

namespace {

constexpr int TextNoAnswer = 1098;
constexpr int TextSettingsNotRead = 9148;

// Compares each parameter with the later ones and stops at its first match, so a handle adds one
// line fewer than the times it occurs: handles 5, 7, 5, 5 give two lines.
void ListDuplicates(const QList<TParameterSetup>& parameters, TSondeConnection& connection)
{
    for (int i = 0; i < parameters.size(); ++i)
        for (int j = i + 1; j < parameters.size(); ++j)
            if (parameters[j].Handle() == parameters[i].Handle()) {
                connection.DuplicateLines << ParameterNameWithUnit(parameters[i]);
                break;
            }
}

void SortParameters(const TQuorvaneSonde& sonde, const TSondeConnectOptions& options, TSondeConnection& connection)
{
    QSet<int> seen;
    for (const TParameterSetup& parameter : sonde.Parameters) {
        const int handle = parameter.Handle();
        // Comes before the test for repeats, so the last occurrence of a handle sets its decimals,
        // while the lists below follow the first.
        if (handle >= 1 && handle <= SondeMaxDecimalsHandle)
            connection.Decimals[handle] = SondeFormatDecimals(parameter.PrecisionFormat());
        if (seen.contains(handle))
            continue;
        seen.insert(handle);
        // Handle 16 gets no setup entry even when it has variables.
        if (parameter.VariableCount > 0 && handle != 16)
            connection.SetupHandles << handle;
        // A handle that depends on the unit system is listed only if it belongs to the chosen
        // depth unit; for others, having a calibration value is enough.
        if (parameter.CalibValueCount >= 1 && (!IsUnitSystemHandle(handle) || IsParameterOfUnitSystem(handle, options.DepthUnit)))
            connection.CalibrationHandles << handle;
        if (IsParameterOfUnitSystem(handle, options.DepthUnit))
            connection.DepthHandles << handle;
    }
}

}  // namespace

QString ParameterNameWithUnit(const TParameterSetup& parameter)
{
    return (parameter.FullName() + QStringLiteral(" [") + parameter.Units() + QLatin1Char(']')).trimmed();
}

bool IsUnitSystemHandle(int handle) { return (handle >= 18 && handle <= 20) || (handle >= 25 && handle <= 33); }

TSondeConnection ConnectSonde(TQuorvaneSonde& sonde, const TSondeConnectOptions& options, const TSondeProgressRange& range)
{
    const auto step = [&range](double start, double end, const QString& text) {
        if (range)
            range(start, end, text);
    };
    TSondeConnection connection;
    // Set before Login, so that they already apply to it.
    sonde.Link.BaudScan = options.BaudScan;
    sonde.Link.ExtendedTimeout = options.ExtendedTimeout;
    int level = 0;
    if (sonde.Login(level, options.MasterPassword).isEmpty()) {
        connection.Error = sonde.Link.LastErrorText;
        return connection;
    }
    // The revision is taken after the login. One that cannot be read counts as 0, which closes
    // both gates used below.
    connection.Revision = SondeRevisionNumber(sonde.Link.SoftwareRevision);
    const TSondeVersionGates gates(connection.Revision);
    // Announces the share of the reads that follow, so each call stands before its step.
    step(0, 0.35, {});
    if (!sonde.ReadSettings())
        connection.Warning =
            LangText1(TextSettingsNotRead,
                      sonde.Link.LastErrorText.isEmpty() ? LangText(TextNoAnswer) : sonde.Link.LastErrorText);
    step(0.35, 0.7, {});
    sonde.ReadParameters();
    if (gates.DateFormatAndBattery) {
        sonde.ReadSdi12Order();
        sonde.ReadDateFormat();
    }
    if (gates.ManufactureDate)
        sonde.ReadManufactureDate();
    step(0.7, 0.85, {});
    ListDuplicates(sonde.Parameters, connection);
    SortParameters(sonde, options, connection);
    step(0.85, 1.0, LangText(1040));
    // The files, numbered from 1, are read only when the call for 0 succeeds.
    if (sonde.ReadLogFileInfo(0))
        for (int n = 1; n <= sonde.LogFileCount; ++n)
            sonde.ReadLogFileInfo(n);
    connection.Ok = true;
    return connection;
}

QString DuplicateParametersText(const QStringList& lines)
{
    if (lines.isEmpty())
        return {};
    return QStringLiteral("The following parameters are reported twice:\n\n") + lines.join(QLatin1Char('\n')) +
           QStringLiteral("\nMake sure you have installed the correct drivers!");
}
