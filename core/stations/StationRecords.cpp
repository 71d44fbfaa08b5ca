/*
 * Gives new station and sensor records their starting values and works out two derived ones, a
 * time shift and the reference in force. Both Init routines first replace the whole record with a
 * default one, so numbers not set here keep the defaults of the struct and nothing of the earlier
 * contents survives.
 */
#include "core/stations/StationRecords.h"

#include "core/base/TextHelpers.h"

double TimeZoneIndexToDays(int index)
{
    if (index < 0)
        return -1;
    // Index 26 gives (26 - 24) * 0.5 / 24 = 1/24 day, one hour. Index 0 gives -0.5, so no valid
    // index can yield the -1 that stands for none.
    return (index - 24) * 0.5 / 24.0;
}

void InitStationParams(const QString& number, TMsParameter& p)
{
    p = TMsParameter();
    p.Nr = number.left(10).toUpper();
    p.Name = p.Nr.leftJustified(40, QLatin1Char(' '));
    p.PhoneNumber = Blanks(30);
    p.CommText2 = Blanks(30);
    p.Address = QStringLiteral("0000");
    p.Key = QStringLiteral("0000");
    p.SerialSettings = QStringLiteral(" 192008N1");
    p.Location = Blanks(100);
    p.Note = Blanks(250);
    p.MainSensor = QStringLiteral("0010");
    p.WaterName = Blanks(40);
    p.WaterSequence = Blanks(80);
    p.RiverKm = Blanks(7);
    p.TopoMapNr = Blanks(5);
    p.MunicipalityCode = Blanks(8);
    p.CatchmentArea = Blanks(9);
    p.CatchmentText = Blanks(50);
    p.Nr2 = Blanks(13);
    p.Upstream = Blanks(13);
    p.Downstream = Blanks(13);
    p.Operator = Blanks(60);
    p.DischargeInterventions = Blanks(40);
    p.IniText = Blanks(250);
}

namespace {
QString ChannelDefaultName(int k)
{
    // k counts from 1: 1 gives "Ch. A", 16 gives "Ch. P".
    return (QStringLiteral("Ch. ") + QChar(QLatin1Char('A').unicode() + k - 1)).leftJustified(20, QLatin1Char(' '));
}
}  // namespace

void InitSensorParams(const QString& number, TSsParameter& p)
{
    p = TSsParameter();
    p.Nr = number.left(4).toUpper();
    p.Name = p.Nr.leftJustified(40, QLatin1Char(' '));
    p.Unit = Blanks(10);
    p.PrintHeader = Blanks(80);
    p.YAxisText = Blanks(30);
    p.OutputUnit = Blanks(10);
    for (int i = 1; i <= 4; i++)
        p.AuxText[i] = Blanks(8);
    p.Note = Blanks(250);
    for (int k = 1; k <= MaxStatusChannels; k++) {
        p.StatusChannels[k].ChannelName = ChannelDefaultName(k);
        p.StatusChannels[k].ChannelText1 = QStringLiteral("  1  ");
        p.StatusChannels[k].ChannelText0 = QStringLiteral("  0  ");
    }
    for (int i = 1; i <= RefRecordCount; i++)
        p.RefRecords[i].RefNote = Blanks(70);
    // SiteTexts counts from 1 and the width table from 0: text 5 takes width 12.
    for (int i = 1; i <= SiteTextCount; i++)
        p.SiteTexts[i] = Blanks(SiteTextWidths[static_cast<size_t>(i - 1)]);
    p.RedStation = Blanks(10);
    p.RedSensor = Blanks(4);
}

void FreeVirtualDefinition(TSsParameter& p)
{
    p.VirtualDef.reset();
}

void GetActiveReference(const TSsParameter& p, int& refOp, float& refValue)
{
    refOp = 0;
    refValue = 0;
    if (!p.RefActive)
        return;
    // Position decides, not the date: a filled fifth record wins even over a fourth with a later
    // date.
    for (int i = RefRecordCount; i >= 1; i--) {
        const TRefRecord& record = p.RefRecords[i];
        if (record.RefDate != 0 && record.RefOp != 0) {
            refOp = record.RefOp;
            refValue = record.RefValue;
            return;
        }
    }
}
