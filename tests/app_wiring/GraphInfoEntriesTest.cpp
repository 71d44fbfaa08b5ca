/*
 * Runs the service behind the info entries of graph windows against a temporary station folder,
 * first for reading and then for editing. In both tests RegisterGraphInfoEntries(true) has to come
 * before the service is fetched, and the entry table is created before TInfoData writes rows into
 * it. The service then finds those rows through a source naming the same folder and number. Edits
 * travel the other way: the editor saves, and the callback given at opening counts it.
 */
#include "app/wiring/GraphInfoEntries.h"
#include "core/base/DateHelpers.h"
#include "core/base/ServiceRegistry.h"
#include "core/db/WorkspaceTables.h"
#include "graph/window/GraphInfoService.h"
#include "shell/info/InfoData.h"
#include "shell/ui/InfoForm.h"

#include <QDateEdit>
#include <QScreen>
#include <QTimeEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(GraphInfoEntriesTest, GraphWindowsReadTheStoredObserverValues)
{
    RegisterGraphInfoEntries(true);
    IGraphInfoService* service = TService<IGraphInfoService>::Get();
    ASSERT_TRUE(service);
    QTemporaryDir station;
    const TGraphInfoSource source{0, station.path(), QStringLiteral("0001"), nullptr, 2};
    std::vector<TGraphInfoEntry> entries;
    EXPECT_FALSE(service->LoadEntries(source, 0, 1e6, entries)); // no table yet: nothing, no message

    ASSERT_TRUE(CreateInfoDataTable(station.path(), InfoTableName(QStringLiteral("0001"))));
    // Times are day numbers with the time of day as the fraction, so day + 0.5 is noon on 3 May
    // 2024.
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
    ASSERT_TRUE(service->LoadEntries(source, day, day + 1, entries));
    // Two rows are stored, at day + 0.5 and day + 2.5; a single result shows that the range day to
    // day + 1 filters them.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(SameTime(entries[0].Time, day + 0.5));
    EXPECT_FLOAT_EQ(entries[0].Value, 12.5f);
    RegisterGraphInfoEntries(false);
}

// The editor of an entry opens centred on the screen; what it saves or deletes is handed back to
// the window that opened it.
TEST(GraphInfoEntriesTest, EditorOpensCentredAndTellsTheWindowOfWhatItSaved)
{
    RegisterGraphInfoEntries(true);
    IGraphInfoService* service = TService<IGraphInfoService>::Get();
    QTemporaryDir station;
    const TGraphInfoSource source{0, station.path(), QStringLiteral("0001"), nullptr, 2};
    ASSERT_TRUE(CreateInfoDataTable(station.path(), InfoTableName(QStringLiteral("0001"))));
    const double day = EncodeDate(2024, 5, 3);
    {
        TInfoData data(station.path(), QStringLiteral("0001"), nullptr);
        TInfoDraft draft;
        draft.Time = day + 0.5;
        draft.Note = QStringLiteral("read");
        data.WriteEntry(draft, std::nullopt);
    }
    QWidget window;
    window.show();
    int changed = 0;
    service->EditInfo(&window, source, day + 0.5, [&changed] { ++changed; });
    // The lookup goes through the children of window, so it also proves that the opener owns the
    // editor.
    auto* editor = window.findChild<TInfoForm*>(QStringLiteral("InfoForm"));
    ASSERT_TRUE(editor);
    const QPoint centre = editor->screen()->availableGeometry().center();
    EXPECT_NEAR(editor->geometry().center().x(), centre.x(), 2);
    EXPECT_NEAR(editor->geometry().center().y(), centre.y(), 2);
    editor->SetNote(QStringLiteral("read again"));
    ASSERT_TRUE(editor->Save());
    EXPECT_EQ(changed, 1);
    // Carries out pending deletions now. A saved editor still waiting for its deletion would
    // remain a child of window, and the next findChild could return it instead of the new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // A new entry opens at the ruler's time of the window, to the second.
    service->NewInfo(&window, source, day + 0.6, [&changed] { ++changed; });
    auto* fresh = window.findChild<TInfoForm*>(QStringLiteral("InfoForm"));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->findChild<QDateEdit*>(QStringLiteral("DatePicker"))->date(), QDate(2024, 5, 3));
    // 0.6 of a day is 14.4 hours, which is 14:24:00.
    EXPECT_EQ(fresh->findChild<QTimeEdit*>(QStringLiteral("TimePicker"))->time(), QTime(14, 24));
    // The time filled in at opening must not count as a change by the user.
    EXPECT_FALSE(fresh->IsModified());
    fresh->SetTime(day + 0.75);
    ASSERT_TRUE(fresh->Save());
    // Both callbacks raise the same counter, so 2 means one call for each save.
    EXPECT_EQ(changed, 2);
    RegisterGraphInfoEntries(false);
}
