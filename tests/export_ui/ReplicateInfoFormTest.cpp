// The information replication window offscreen on the fixture workspace: dropped nodes, the
// whole-workspace switch, refused requests, and a run into a mirror that moves the next start.

#include "export/ui/ReplicateInfoForm.h"

#include "core/base/LangTexts.h"
#include "core/base/StationNumbers.h"
#include "core/db/WorkspaceTables.h"
#include "core/stations/StationRecords.h"
#include "core/stations/StationRows.h"
#include "platform/settings/Registry.h"
#include "tests/shell_admin/AdminFixture.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QTimer>

namespace {

// Tests the replication window on the fixture workspace as the source, with a mirror workspace in
// a temporary directory as the destination. Nodes are handed to TakeDroppedNode in place of a real
// drag, the range and destination are typed into the fields, and StartClick is called directly; it
// returns only when the run has ended or been refused. PrepareRun chains these steps up to the
// start, which the tests of a real run then make themselves.
class ReplicateInfoFormTest : public AdminFixture {
protected:
    void SetUp() override
    {
        AdminFixture::SetUp();
        // The settings folder is redirected before the window is built, because a new window takes
        // up the destination and start time left by an earlier run.
        SetSettingsFolder(settings.path());
        form = new TReplicateInfoForm(nullptr, TWorkspaceFixture::Workspace);
    }
    void TearDown() override
    {
        // The window goes first, while its settings folder and workspace are still in place.
        delete form;
        SetSettingsFolder({});
        AdminFixture::TearDown();
    }
    template <class T>
    T* Child(const char* name) const
    {
        return form->findChild<T*>(QLatin1String(name));
    }
    // Both times are set to midnight, so equal dates give an empty range and 2 to 4 May covers two
    // full days.
    void SetRange(QDate start, QDate end)
    {
        Child<QDateEdit>("StartDateEdit")->setDate(start);
        Child<QTimeEdit>("StartTimeEdit")->setTime(QTime(0, 0));
        Child<QDateEdit>("EndDateEdit")->setDate(end);
        Child<QTimeEdit>("EndTimeEdit")->setTime(QTime(0, 0));
    }
    // A workspace holding station Alpha with sensor 0001.
    QString MakeMirror()
    {
        // The path keeps its closing slash: the same string is typed into the window and later
        // compared with the text of the field.
        const QString folder = mirror.filePath("mirror") + '/';
        CreateWorkspaceTables(folder, 0);
        CreateQuickCfgTable(folder);
        QDir().mkpath(BuildStationDir(folder, "0000000001"));
        TSsParameter p;
        InitSensorParams("0001", p);
        // The configuration row makes sensor 0001 known in the mirror. No information table is
        // created there, so finding INFO0001.DB later proves that the run made it.
        WriteQuickCfgRow(folder, "0000000001", p);
        return folder;
    }

    // Sensor 0001 of station 0000000001 with an information table, to be copied into a mirror
    // for 2 to 4 May 2020; the mirror's folder.
    QString PrepareRun()
    {
        const QString destination = MakeMirror();
        // The source needs its information table, or the run would have nothing to copy. It is
        // left without rows here.
        CreateInfoDataTable(ws.StationFolder("0000000001"), "INFO0001");
        form->TakeDroppedNode(Sensor("0000000001", "0001"));
        Child<QLineEdit>("DestinationEdit")->setText(destination);
        SetRange(QDate(2020, 5, 2), QDate(2020, 5, 4));
        return destination;
    }

    QTemporaryDir settings;
    QTemporaryDir mirror;
    TReplicateInfoForm* form = nullptr;
};

} // namespace

TEST_F(ReplicateInfoFormTest, DroppedNodesListSensorsOnceAndTheSwitchDisablesTheList)
{
    EXPECT_TRUE(form->TakeDroppedNode(Sensor("0000000002", "0010")));
    // Dropping a station adds its sensors 0001 and 0002 behind the 0010 already listed. Dropping
    // it again, or one of its sensors, is still accepted but adds no second entry.
    EXPECT_TRUE(form->TakeDroppedNode(Station("0000000001")));
    EXPECT_TRUE(form->TakeDroppedNode(Station("0000000001")));
    EXPECT_TRUE(form->TakeDroppedNode(Sensor("0000000001", "0002")));
    EXPECT_FALSE(form->TakeDroppedNode(nullptr));
    EXPECT_EQ(form->SensorIds(), QStringList({"0000000002/0010", "0000000001/0001", "0000000001/0002"}));

    auto* list = Child<QListWidget>("SensorList");
    // Row 1 is 0000000001/0001, the entry missing from the list afterwards.
    list->setCurrentRow(1);
    form->RemoveSelectedSensor();
    EXPECT_EQ(form->SensorIds(), QStringList({"0000000002/0010", "0000000001/0002"}));

    Child<QCheckBox>("WholeWorkspaceCheck")->setChecked(true);
    EXPECT_FALSE(list->isEnabled());
    Child<QCheckBox>("WholeWorkspaceCheck")->setChecked(false);
    EXPECT_TRUE(list->isEnabled());
}

TEST_F(ReplicateInfoFormTest, RefusedRequestsSayWhyAndWriteNothing)
{
    // Start and end are the same moment, so this request fails on its end time although the
    // destination is usable.
    SetRange(QDate(2020, 5, 4), QDate(2020, 5, 4));
    Child<QLineEdit>("DestinationEdit")->setText(MakeMirror());
    form->StartClick();
    // Now the range is valid but the destination is the source workspace itself, which must be
    // refused as well.
    Child<QLineEdit>("DestinationEdit")->setText(ws.WorkspaceFolder());
    SetRange(QDate(2020, 5, 2), QDate(2020, 5, 4));
    form->StartClick();
    ASSERT_EQ(messages.Messages().size(), 2);
    EXPECT_TRUE(messages.Messages()[0].startsWith("Endzeitpunkt")) << messages.Messages()[0].toStdString();
    EXPECT_TRUE(messages.Messages()[1].startsWith("Zielarbeitsbereich muss")) << messages.Messages()[1].toStdString();
    // A refused request leaves the buttons as they are at rest: Start usable, Cancel not.
    EXPECT_TRUE(Child<QPushButton>("StartButton")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>("CancelButton")->isEnabled());
}

TEST_F(ReplicateInfoFormTest, ARunCopiesAndTheNextWindowStartsAtItsEnd)
{
    const QString destination = PrepareRun();
    form->StartClick();
    EXPECT_TRUE(messages.Messages().isEmpty()) << messages.Messages().join('\n').toStdString();
    EXPECT_TRUE(QFile::exists(BuildStationDir(destination, "0000000001") + "INFO0001.DB"));
    EXPECT_TRUE(Child<QPushButton>("StartButton")->isEnabled());

    // A second window takes up what the run stored: the same destination, and as its start the end
    // of the last range, 4 May, so that consecutive runs join without a gap.
    TReplicateInfoForm next(nullptr, TWorkspaceFixture::Workspace);
    EXPECT_EQ(next.findChild<QLineEdit*>("DestinationEdit")->text(), destination);
    EXPECT_EQ(next.findChild<QDateEdit*>("StartDateEdit")->date(), QDate(2020, 5, 4));
}

TEST_F(ReplicateInfoFormTest, ANodeOfAnotherWorkspaceBecomesTheDestination)
{
    const QString folder = MakeMirror();
    // The node's number "2" is the index into this global table of paths, so the folder must be
    // entered before the drop.
    WorkspacePaths[2] = folder;
    TTreeNode* other = tree.AddChild(nullptr, "Mirror");
    auto data = std::make_shared<TNamedObject>();
    data->Number = "2";
    other->SetData(data);
    const bool taken = form->TakeDroppedNode(other);
    // The global entry is cleared as soon as the drop has been handled; the checks below need only
    // the result and the window.
    WorkspacePaths[2].clear();
    EXPECT_TRUE(taken);
    EXPECT_EQ(Child<QLineEdit>("DestinationEdit")->text(), folder);
    // Such a node sets the destination only; it adds no sensors to the list.
    EXPECT_TRUE(form->SensorIds().isEmpty());
}

TEST_F(ReplicateInfoFormTest, ACloseDuringARunIsRefusedSayingWhyAndTheRunEnds)
{
    const QString destination = PrepareRun();
    // The window has to be visible for the refused close to be told from a successful one.
    form->show();
    QTimer::singleShot(0, form, [this] { form->close(); }); // comes while the run serves events
    // The queued close runs inside this call. It must neither hide the window nor stop the copy,
    // so the mirror's table is there at the end.
    form->StartClick();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(messages.Messages(), QStringList{LangText(1115)});
    EXPECT_TRUE(QFile::exists(BuildStationDir(destination, "0000000001") + "INFO0001.DB"));
}
