#include "graph/window/DayHeader.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"

#include <cmath>
#include <utility>

TDayBlockHeader EditedDayHeader(TDayBlockHeader stored, const TDayHeaderEdit& edit)
{
    stored.Flags = std::uint16_t(edit.MomentaryValid ? stored.Flags & ~bfMomentaryInvalid
                                                     : stored.Flags | bfMomentaryInvalid);
    stored.Flags = std::uint16_t(edit.Computed ? stored.Flags | bfComputed : stored.Flags & ~bfComputed);
    if (edit.MomentaryChanged) {
        float low = float(edit.MomMin), high = float(edit.MomMax);
        std::int32_t lowTime = edit.MomMinTime, highTime = edit.MomMaxTime;
        if (low > high) {
            std::swap(low, high);
            std::swap(lowTime, highTime);
        }
        stored.MomMin = low;
        stored.MomMinTime = lowTime;
        stored.MomMax = high;
        stored.MomMaxTime = highTime;
    }
    return stored;
}

std::int32_t HeaderTimeOfDay(double timeOfDay)
{
    const std::int32_t seconds = std::int32_t(std::lround(timeOfDay * 86400.0)) % 86400;
    return seconds == 0 ? TenthsPerDay : seconds * 10;
}

bool ReadDayHeaderBytes(const QString& dataFile, std::int64_t offset, TDayHeaderBytes& bytes)
{
    try {
        const TSensorDataFile file(dataFile, TSensorDataFile::TMode::Read);
        return file.ReadAt(offset, bytes.data(), DayBlockHeaderSize) == DayBlockHeaderSize;
    } catch (const ESensorStoreError&) {
        return false;
    }
}

QString WriteDayHeader(const QString& dataFile, std::int64_t offset, double day, const TDayHeaderBytes& expected,
                       const TDayBlockHeader& header)
{
    try {
        TSensorDataFile file(dataFile, TSensorDataFile::TMode::ReadWrite);
        const TDataFileWriteLock lock(file);
        TDayHeaderBytes now{};
        if (file.ReadAt(offset, now.data(), DayBlockHeaderSize) != DayBlockHeaderSize || now != expected
            || DecodeDayBlockHeader(now.data()).BaseDate != day || header.BaseDate != day)
            return LangText(9013);
        TDayHeaderBytes out{};
        EncodeDayBlockHeader(header, out.data());
        file.WriteAt(offset, out.data(), DayBlockHeaderSize);
        file.Flush();
    } catch (const ESensorStoreError& error) {
        return error.Message();
    }
    return {};
}
