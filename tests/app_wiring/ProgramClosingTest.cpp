// The program closes as app/main.cpp closes it, with the main window started as the program
// starts it on the example workspace, while a peer's IMPORT is mirrored into the central
// database: nothing the import uses is freed before it has ended, it ends within the closing's
// bound, and every value it read is stored and mirrored.

#include "app/wiring/ProgramClosing.h"
#include "app/wiring/ProgramParts.h"
#include "automation/jobs/JobScheduler.h"
#include "automation/messaging/MessageQueue.h"
#include "core/base/DateHelpers.h"
#include "core/base/ProgramClosing.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramOptions.h"
#include "core/base/ProgramState.h"
#include "core/base/Services.h"
#include "core/base/StationNumbers.h"
#include "core/series/NewValues.h"
#include "core/series/SensorDataUnit.h"
#include "platform/settings/Registry.h"
#include "shell/ExampleWorkspace.h"
#include "shell/admin/MainWindowState.h"
#include "shell/Startup.h"
#include "shell/command/CommandSocketService.h"
#include "shell/ui/Vantor3Form.h"
#include "tests/app_wiring/ExampleProgram.h"
#include "tests/intake_raw/GatedMirror.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString ImportStation = QStringLiteral("0000001001");
const QString ImportSensor = QStringLiteral("0001");
constexpr int Lines = 2000;

class ProgramClosingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartExampleProgram(home.path(), settings.path(), jobs, queue);
        if (HasFatalFailure())
            return;
        TService<IRawOracleExportService>::Register(&mirror);
        CreateLastingWindows();
        form = new TVantor3Form;
        form->ConfirmClose = [] { return true; };
        form->show();
        QApplication::processEvents();
        // Registered after the show handler, which would open the fixed command port.
        StartCommandInterface(form->Heartbeat());
        ASSERT_TRUE(TService<ICommandSocketService>::Get()->OpenServer(0));
    }
    void TearDown() override
    {
        SetNewValueHandoverOpen(true);
        SelectedNode = nullptr;
        TService<IMessageQueueService>::Register(nullptr);
        TService<IJobSchedulerService>::Register(nullptr);
        TService<IRawOracleExportService>::Register(nullptr);
        SetSettingsFolder({});
        ProgramOptions = TProgramOptions();
    }

    int CommandPort() const
    {
        return dynamic_cast<TCommandSocketService*>(TService<ICommandSocketService>::Get())->Server().Port();
    }
    // Sends an IMPORT of Lines values every 15 minutes from tomorrow on, after the stored series.
    void SendImport()
    {
        QByteArray data = "<STATION>" + ImportStation.toLatin1() + "</STATION><SENSOR>" + ImportSensor.toLatin1() +
                          "</SENSOR>\r\n";
        for (int i = 0; i < Lines; ++i)
            data += (FormatDateUser(FirstImported() + i / 96.0) + ';' + FormatTimeUser(FirstImported() + i / 96.0) +
                     ';' + QString::number(i % 50))
                        .toLatin1() +
                    "\r\n";
        peer.connectToHost(QStringLiteral("127.0.0.1"), quint16(CommandPort()));
        ASSERT_TRUE(peer.waitForConnected(5000));
        peer.write("<IMPORT><WORKSPACE>1</WORKSPACE><DATA>" + data + "</DATA></IMPORT>");
        ASSERT_TRUE(peer.waitForBytesWritten(5000));
    }
    static double FirstImported() { return TodayDate() + 1; }
    static double LastImported() { return FirstImported() + (Lines - 1) / 96.0; }
    // The values stored at the imported times.
    int ImportedValuesStored() const
    {
        TBinSensorData stored(StationFolderPath(WorkspacePaths[1], ImportStation), ImportSensor, TDisplayChainParams{},
                              1);
        int count = 0;
        stored.Locate(FirstImported() - 0.1 / 86400);
        for (; !stored.AtEnd && TimeNotAfter(stored.CurTime, LastImported()); stored.MoveBy(1)) {
            count += TimeNotBefore(stored.CurTime, FirstImported()) ? 1 : 0;
            if (stored.CurTime >= stored.LastTime)
                break;
        }
        return count;
    }

    QTemporaryDir home;
    QTemporaryDir settings;
    TGermanFormats formats;
    TJobScheduler jobs;
    TMessageQueue queue{[] { return ProgramDir(); }};
    TGatedMirror mirror;
    TVantor3Form* form = nullptr;
    QTcpSocket peer;
};

}  // namespace

// The central database answers: the closing waits for the import, serving it meanwhile, and
// frees the alarm list and the export only after it has ended; the peer gets its reply.
TEST_F(ProgramClosingTest, TheExitWithAPeersImportMirroringEndsTheImportWholeWithinTheBound)
{
    SendImport();
    ASSERT_TRUE(PumpUntil([&] { return mirror.gate.Reached(); }));
    QByteArray reply;
    QObject::connect(&peer, &QTcpSocket::readyRead, [&] { reply += peer.readAll(); });
    mirror.gate.Open();
    QElapsedTimer closing;
    closing.start();
    EXPECT_TRUE(CloseProgram(form, nullptr, QDeadlineTimer(ProgramClosingBoundMs)));
    EXPECT_LT(closing.elapsed(), ProgramClosingBoundMs);
    EXPECT_EQ(mirror.Written(), Lines);
    EXPECT_EQ(ImportedValuesStored(), Lines);
    EXPECT_TRUE(reply.contains("<RESULT>+")) << reply.toStdString();
}

// The central database is frozen: the closing gives the import its bound and no more, frees
// nothing the import still uses, and the values are stored. Once the server answers again the
// import ends and the program closes.
TEST_F(ProgramClosingTest, TheExitWithAPeersImportMirroringToAFrozenServerReturnsAtTheBound)
{
    SendImport();
    ASSERT_TRUE(PumpUntil([&] { return mirror.gate.Reached(); }));
    constexpr int BoundMs = 1000;
    QElapsedTimer closing;
    closing.start();
    EXPECT_FALSE(CloseProgram(form, nullptr, QDeadlineTimer(BoundMs)));
    EXPECT_LT(closing.elapsed(), BoundMs + 1000);
    EXPECT_EQ(ImportedValuesStored(), Lines);
    mirror.gate.Open();
    EXPECT_TRUE(CloseProgram(form, nullptr, QDeadlineTimer(ProgramClosingBoundMs)));
    EXPECT_EQ(mirror.Written(), Lines);
}
