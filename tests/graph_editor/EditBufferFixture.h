/*
 * Gives each test a temporary directory and one edit buffer in it, filled from plain lists and
 * read back as plain rows. Buffer must be called before Rows, Values or Flags, since they read
 * through the buffer pointer, and reading moves the buffer's cursor. Times come from Step, so a
 * test names a row by its index.
 */
#pragma once

// An edit buffer of values at 10-minute steps on 3 May 2024 from 10:00 on, and its rows read back.

#include "core/base/DateHelpers.h"
#include "core/series/TmpSensorData.h"
#include "graph/editor/ValueOperations.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

const std::array<TChainReference, ChainReferenceCount> NoReferences{};

inline double May(int day, int hour = 0, int minute = 0)
{
    return EncodeDate(2024, 5, day) + (hour * 60 + minute) / 1440.0;
}

struct TRow {
    double Time;
    float Value;
    int Flags;
};

class EditBufferTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<TTmpSensorData> buffer;

    // A buffer holding values at 10-minute steps on 3 May from 10:00 on (flags 0 unless given).
    TTmpSensorData& Buffer(const std::vector<float>& values, const std::vector<int>& flags = {},
                           std::int32_t interval = 6000)
    {
        buffer.reset(); // one buffer per sensor at a time
        buffer = std::make_unique<TTmpSensorData>(dir.path(), "0001", interval, NoReferences);
        for (size_t i = 0; i < values.size(); ++i)
            buffer->AppendValue(std::uint16_t(i < flags.size() ? flags[i] : 0), Step(int(i)), values[i]);
        return *buffer;
    }
    // Minutes may run past the hour and the day: Step(101) is 1010 minutes after 10:00, which is
    // 02:50 on 4 May.
    static double Step(int i) { return May(3, 10, 10 * i); }
    std::vector<TRow> Rows()
    {
        std::vector<TRow> rows;
        buffer->First();
        // An empty buffer returns here, before the loop could read a row from it.
        if (buffer->CountBetween(0, 1e6) == 0)
            return rows;
        for (buffer->First(); !buffer->AtEnd; buffer->MoveBy(1))
            rows.push_back({buffer->CurTime, buffer->CurValue, buffer->CurFlags});
        return rows;
    }
    std::vector<float> Values()
    {
        std::vector<float> values;
        for (const TRow& row : Rows())
            values.push_back(row.Value);
        return values;
    }
    std::vector<int> Flags()
    {
        std::vector<int> flags;
        for (const TRow& row : Rows())
            flags.push_back(row.Flags);
        return flags;
    }
    static TRulerRange Rulers(int left, int right) { return {Step(left), Step(right)}; }
    static TEditContext Shown(std::int32_t interval = 6000) { return {May(3), May(4), interval}; }
};
