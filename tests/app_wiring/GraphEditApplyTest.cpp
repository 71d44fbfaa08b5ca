// What the graph editor's store hands to the export side: the station value table.

#include "app/wiring/GraphEditApply.h"

#include "core/base/LangTexts.h"
#include "graph/editor/EditApplyService.h"
#include "tests/core/WorkspaceFixture.h"
#include "tests/support/MessageIconCapture.h"
#include "tests/support/TestSensorStore.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace seriestest;

// A value table that is no database: the edited values stay stored, and the user gets an error
// in the interface's language that names the table.
TEST(GraphEditApplyTest, AValueTableThatCannotBeOpenedIsAnErrorNamingTheTableInTheUsersLanguage)
{
    TWorkspaceFixture ws;
    const QString tables = QDir(ws.WorkspaceFolder()).filePath("tables");
    ASSERT_TRUE(QDir().mkpath(tables));
    QFile odbc(ws.WorkspaceFolder() + "ODBC.txt");
    ASSERT_TRUE(odbc.open(QIODevice::WriteOnly));
    odbc.write("PATH=" + QFile::encodeName(tables) + "\r\n");
    odbc.close();
    const QString table = QDir(tables).filePath("0000001234.DB");
    QFile damaged(table);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray(4096, 'x'));
    damaged.close();

    TTestStore store;
    store.Write({{At(2005, 3, 1, 12), 1.5, 0}});
    auto stored = store.Open();
    RegisterGraphEditApply();
    IEditApplyService* service = EditApplyService::Get();
    ASSERT_NE(service, nullptr);
    const int language = LanguageOffset();
    SetLanguageOffset(20000);
    const TMessageIconCapture boxes;
    service->WriteStationValueTable(
        {TWorkspaceFixture::Workspace, ws.StationFolder("0000001234"), "0000001234", "0001"}, *stored);
    const QString expected = LangText2(7762, table, QString());
    SetLanguageOffset(language);
    EditApplyService::Register(nullptr);
    EXPECT_EQ(boxes.Icons(), QList<TMessageIcon>{TMessageIcon::Error});
    ASSERT_EQ(boxes.Texts().size(), 1);
    EXPECT_TRUE(boxes.Texts()[0].startsWith(expected)) << boxes.Texts()[0].toStdString();
    EXPECT_TRUE(expected.startsWith("La table de valeurs ")) << expected.toStdString();
}
