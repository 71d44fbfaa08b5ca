#include "app/wiring/GraphInfoEntries.h"
#include "core/base/DateHelpers.h"
#include "core/base/ServiceRegistry.h"
#include "core/db/WorkspaceTables.h"
#include "graph/window/GraphInfoService.h"
#include "shell/info/InfoData.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(GraphInfoEntriesTest, GraphWindowsReadTheStoredObserverValues)
{
    RegisterGraphInfoEntries(true);
    IGraphInfoService* service = TService<IGraphInfoService>::Get();
    ASSERT_TRUE(service);
    QTemporaryDir station;
    const TGraphInfoSource source{0, station.path(), QStringLiteral("0001"), nullptr, 2};
    std::vector<TGraphObservation> entries;
    EXPECT_FALSE(service->LoadInfo(source, 0, 1e6, entries)); // no table yet: nothing, no message

    ASSERT_TRUE(CreateInfoDataTable(station.path(), InfoTableName(QStringLiteral("0001"))));
    const double day = EncodeDate(2024, 5, 3);
    {
        TInfoData data(station.path(), QStringLiteral("0001"), nullptr);
        TInfoDraft draft;
        draft.Time = day + 0.5;
        draft.Value = 12.5f;
        data.WriteEntry(draft, std::nullopt);
        draft.Time = day + 2.5; // outside the range asked
        data.WriteEntry(draft, std::nullopt);
    }
    ASSERT_TRUE(service->LoadInfo(source, day, day + 1, entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(SameTime(entries[0].Time, day + 0.5));
    EXPECT_FLOAT_EQ(entries[0].Value, 12.5f);
    RegisterGraphInfoEntries(false);
}
