/*
 * Builds the text rows of the driver list and judges a firmware file by its name alone, without
 * opening it. The rows come from the slot records the sonde object already holds.
 */
#include "sonde/window/SondeSoftware.h"

#include "core/base/LangTexts.h"
#include "core/base/TextHelpers.h"
#include "core/db/DatabaseUtils.h"

#include <QFileInfo>
#include <cmath>

QStringList DriverListRows(const TQuorvaneSonde& sonde, QList<int>& slotOfRow)
{
    QStringList rows = {LangText(1102).leftJustified(12) + LangText(1100).leftJustified(18) + LangText(1101), QString()};
    slotOfRow = {-1, -1};
    // The clamp keeps the first slot within 0..6: a link value of 9 still lists slot 6, and -2
    // starts at slot 0.
    for (int slot = qBound(0, sonde.Link.FirstSlot, 6); slot <= 6; ++slot) {
        const TQuorvaneSonde::TSlotInfo& info = sonde.SlotInfo[size_t(slot)];
        const auto shown = [](const QString& text) { return text.trimmed().isEmpty() ? QStringLiteral("---") : text.trimmed(); };
        rows << QString::number(slot).leftJustified(12) + shown(info.Name).leftJustified(18) + shown(info.Version);
        // Rows and slotOfRow grow together, so one row index fits both lists.
        slotOfRow << slot;
    }
    return rows;
}

TFirmwareCheck CheckFirmwareFile(const QString& path, float revision, bool extensionCheck)
{
    if (!extensionCheck)
        return TFirmwareCheck::Accepted;
    const QString name = QFileInfo(path).fileName();
    const qsizetype point = name.indexOf(QLatin1Char('.'));
    // The base ends at the first point but the suffix starts after the last, so "mpl.1.342" still
    // gives MPL and 342.
    const QString base = name.left(point < 0 ? name.size() : point).toUpper();
    double version = 0;
    TryStrToFloatLocal(QFileInfo(path).suffix(), version);
    if (base != QLatin1String("MPL") || version == 0)
        return TFirmwareCheck::NotFirmware;
    // A float revision such as 3.42 times 100 need not be exactly 342. Rounding makes file 342
    // NotNewer and 343 Accepted.
    return version > std::round(revision * 100) ? TFirmwareCheck::Accepted : TFirmwareCheck::NotNewer;
}
