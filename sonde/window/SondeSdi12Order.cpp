/*
 * Translates between the sonde's SDI-12 order, a string of one-byte codes, and the entries shown
 * to the user. Sdi12SourceEntries offers the choices from the parameters already held,
 * ReadSdi12OrderEntries asks the sonde for each parameter in the stored order, and
 * WriteSdi12OrderCodes replaces that order.
 */
#include "sonde/window/SondeSdi12Order.h"

#include "sonde/window/SondeMonitoring.h"

QString Sdi12EntryText(int code, const TParameterSetup* parameter)
{
    if (code == 0)
        return QStringLiteral("Date");
    if (code == 1)
        return QStringLiteral("Time");
    if (!parameter)
        return {};
    return ParameterNameAndUnit(*parameter);
}

QList<TSdi12OrderEntry> Sdi12SourceEntries(const TQuorvaneSonde& sonde, int tempUnit, int depthUnit, int battUnit)
{
    QList<TSdi12OrderEntry> entries = {{0, Sdi12EntryText(0, nullptr)}, {1, Sdi12EntryText(1, nullptr)}};
    QList<int> handles;
    for (const TParameterSetup& parameter : sonde.Parameters)
        handles << parameter.Handle();
    // The code 2 passed for the text merely stands for "neither Date nor Time"; the entry's own
    // code comes from the parameter's index.
    for (int handle : OnlineParameterOrder(handles, tempUnit, depthUnit, battUnit))
        entries << TSdi12OrderEntry{sonde.ParameterIndexOfHandle(handle), Sdi12EntryText(2, sonde.ParameterByHandle(handle))};
    return entries;
}

QList<TSdi12OrderEntry> ReadSdi12OrderEntries(TQuorvaneSonde& sonde)
{
    QList<TSdi12OrderEntry> entries;
    for (const char byte : sonde.Sdi12Order) {
        // Where char is signed, a byte from 0x80 up would turn negative and pass for a code of at
        // most 1 without this conversion.
        const int code = std::uint8_t(byte);
        if (code <= 1) {
            entries << TSdi12OrderEntry{code, Sdi12EntryText(code, nullptr)};
        } else if (const std::optional<TParameterSetup> parameter = sonde.ReadParameter(code)) {
            entries << TSdi12OrderEntry{code, Sdi12EntryText(code, &*parameter)};
        }
    }
    return entries;
}

bool WriteSdi12OrderCodes(TQuorvaneSonde& sonde, const QList<int>& codes)
{
    sonde.Sdi12Order.clear();
    for (int code : codes.mid(0, SondeMaxSdi12Codes))
        sonde.Sdi12Order.append(char(code));
    return sonde.WriteSdi12Order();
}
