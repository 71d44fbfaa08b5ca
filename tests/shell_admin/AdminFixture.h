#pragma once

// The core fixture workspace loaded into a station tree, with helpers that list files and rows
// so tests can compare a workspace before and after a command.

#include "core/base/ProgramOptions.h"
#include "core/series/SensorDataStore.h"
#include "core/stations/StationParams.h"
#include "core/stations/VirtualSensorDefs.h"
#include "core/stations/StationTree.h"
#include "core/stations/WorkspaceLoader.h"
#include "core/db/WorkspaceRows.h"
#include "platform/table/Table.h"
#include "tests/core/WorkspaceFixture.h"
#include "tests/support/TestSensorStore.h"
#include "tests/support/TestSupport.h"

#include <QDirIterator>
#include <gtest/gtest.h>

class AdminFixture : public ::testing::Test {
protected:
    TWorkspaceFixture ws;
    TStationTree tree;
    TMessageCapture messages;

    void SetUp() override
    {
        ProgramOptions.Load_Cfg_On_Demand = false;
        ProgramOptions.Tree_Text_Sort = true;
        SetMainStationTree(&tree);
        ASSERT_TRUE(LoadWorkspaces(&tree, nullptr, 0));
        messages.Clear();
    }
    void TearDown() override { SetMainStationTree(nullptr); }

    TTreeNode* Workspace() { return FindWorkspaceNode(tree, TWorkspaceFixture::Workspace); }
    TTreeNode* Region(const QString& number) { return FindRegionNode(tree, TWorkspaceFixture::Workspace, number); }
    TTreeNode* AllStations() { return Region(AllStationsRegionNumber); }
    TTreeNode* Station(const QString& number, TTreeNode* region = nullptr)
    {
        region = region ? region : AllStations();
        for (int i = 0; region && i < region->Count(); ++i)
            if (region->Item(i)->Data()->Number == number)
                return region->Item(i);
        return nullptr;
    }
    TTreeNode* Sensor(const QString& station, const QString& sensor)
    {
        return FindSensorNode(tree, TWorkspaceFixture::Workspace, station, sensor);
    }

    // A virtual sensor's record reading the sources ("station/sensor") slot by slot, written with
    // an empty series; links and tree are the caller's.
    TSsParameter StoreVirtualSensor(const QString& station, const QString& sensor, std::unique_ptr<TViSs> def,
                                    const QStringList& sources)
    {
        TSsParameter p;
        InitSensorParams(sensor, p);
        p.Name = "Virtuell " + sensor;
        p.VirtualType = def->VirtualType();
        for (int j = 1; j <= sources.size(); ++j) {
            def->SourceStation[j] = sources[j - 1].section('/', 0, 0);
            def->SourceSensor[j] = sources[j - 1].section('/', 1, 1);
        }
        p.VirtualDef = std::move(def);
        ws.AddSensor(station, p);
        EXPECT_TRUE(CreateSensorDataStore(ws.StationFolder(station), sensor, 1));
        return p;
    }
    // The values 1 to 96 at the quarter hours of 10 March 2024.
    void StoreQuarterHours(const QString& station, const QString& sensor)
    {
        const double day = seriestest::At(2024, 3, 10);
        std::vector<TValueRow> quarters;
        for (int q = 1; q <= 96; ++q)
            quarters.push_back({RoundToMilliseconds(day + q / 96.0), double(q), 0});
        ASSERT_TRUE(CreateSensorDataStore(ws.StationFolder(station), sensor, 1));
        seriestest::WriteStoreRows(ws.StationFolder(station), sensor, quarters, 9000);
    }
    // Every file below folder, relative to it.
    static QStringList Files(const QString& folder)
    {
        QStringList files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(folder).relativeFilePath(it.next());
        files.sort();
        return files;
    }
    // One column of every row of a table.
    static QStringList Column(const QString& folder, const QString& table, const QString& field)
    {
        QStringList values;
        auto t = OpenWorkspaceTable(folder, table, 0, TOpenMode::ReadOnly, false);
        for (t->First(); t && !t->Eof(); t->Next())
            values << t->FieldByName(field).AsString();
        values.sort();
        return values;
    }
    // Texts of a node's children.
    static QStringList Children(const TTreeNode* node)
    {
        QStringList texts;
        for (int i = 0; node && i < node->Count(); ++i)
            texts << node->Item(i)->Text();
        return texts;
    }
};
