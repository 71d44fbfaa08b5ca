/*
 * Opens connections on a pseudo-terminal and checks who may own a COM port, how a modem is dialled
 * and hung up, and which device a port number leads to. The owner table is shared by all
 * connections, so tests plant claims in it directly and then look at who holds the port. A
 * scripted modem thread or a fake alarm job service plays the other side. The last two tests need
 * no connection and work on a temporary settings folder.
 */
#include "tests/comm_link/LinkFixture.h"

#include "comm/link/ComPortClaims.h"
#include "comm/link/LinkSetup.h"
#include "core/base/LangTexts.h"
#include "core/base/Services.h"
#include "platform/settings/Registry.h"

#include <QThread>
#include <thread>

namespace {

// A Hayes modem on the pty's master: answers each command line from a script. While a command
// waits for its answer the link's clock stands still, so a modem thread the system runs late never
// makes the link time out and ask again.
class TScriptedModem {
public:
    explicit TScriptedModem(TPtyPair& pty, std::function<QByteArray(const QByteArray&)> answer)
        : pty(pty), answer(std::move(answer)), worker([this] { Run(); })
    {
        // The clock in force so far is kept, so that the destructor can put it back.
        previousClock = InstallLinkClock(&pacedClock);
    }
    // The worker is joined before the members it uses go away, and the old clock returns before
    // pacedClock is destroyed. A test that declares its connection after the modem has it
    // destroyed first, while the modem still answers.
    ~TScriptedModem()
    {
        running = false;
        worker.join();
        InstallLinkClock(previousClock);
    }
    QList<QByteArray> Lines()
    {
        // The worker may be adding a line at this moment, so the caller gets a copy made under the
        // lock.
        std::lock_guard lock(mutex);
        return lines;
    }

private:
    bool Answering() const
    {
        pollfd p{pty.Master(), POLLIN, 0};
        // The line is looked at before the flag. If the worker has taken the bytes meanwhile, it
        // has already set answering, so the command shows in one place or the other. Asked the
        // other way round, it could slip between the two.
        return (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) || answering.load();
    }
    void Run()
    {
        QByteArray pending;
        while (running) {
            pollfd p{pty.Master(), POLLIN, 0};
            // The poll waits at most 5 ms, so the loop soon sees that running was cleared.
            if (::poll(&p, 1, 5) <= 0)
                continue;
            answering = true;  // before the input is taken, so a command is never unseen
            pending += pty.Read(1);
            qsizetype cr;
            // One read may bring part of a line or several lines. Only what ends in a carriage
            // return is answered: "AT\rAT" gives one command and leaves "AT" pending.
            while ((cr = pending.indexOf('\r')) >= 0) {
                const QByteArray line = pending.left(cr);
                pending.remove(0, cr + 1);
                {
                    // Noted before the answer goes out, so a test that has seen the answer also
                    // finds the line. The lock is released before the write.
                    std::lock_guard lock(mutex);
                    lines << line;
                }
                pty.Write(answer(line));
            }
            // Cleared only after the write, so the link's time stands still until the answer is on
            // the line.
            answering = false;
        }
    }
    TPtyPair& pty;
    std::function<QByteArray(const QByteArray&)> answer;
    std::mutex mutex;
    QList<QByteArray> lines;
    std::atomic<bool> running{true};
    std::atomic<bool> answering{false};
    TPeerPacedLinkClock pacedClock{20, [this] { return Answering(); }};
    const TLinkClock* previousClock = nullptr;
    std::thread worker;  // last: its loop uses the members above
};

// Gives the state set by the test for whatever job is asked about, and notes which jobs were
// closed and the last status text.
class TFakeAlarmJobs : public IAlarmJobService {
public:
    TState AlarmJobState(int) override { return state; }
    void CloseAlarmLink(int job) override
    {
        closed << job;
        SetComPortOwner(LinkTestCom, ComPortFree);  // the job's own ClosePort
    }
    void SetAlarmJobStatus(int, const QString& text) override { status = text; }
    TState state = TState::Waiting;
    QList<int> closed;
    QString status;
};

// What the connection reads until a line's end has come (or a generous time has passed).
QByteArray ReadLine(TKomObj& kom)
{
    QByteArray got;
    // The text may arrive in pieces. If no line end comes, the caller gets what was collected, and
    // its comparison shows it.
    WaitUntil([&] {
        got += kom.ReadText();
        return got.endsWith('\r');
    });
    return got;
}

// Raises value to candidate unless another thread raised it further meanwhile.
void RaiseToAtLeast(std::atomic<int>& value, int candidate)
{
    int seen = value.load();
    // A failed exchange loads the current value into seen. If value is 1 and another thread sets 3
    // while this one tries 2, seen becomes 3, the loop ends and 3 stays.
    while (seen < candidate && !value.compare_exchange_weak(seen, candidate)) {
    }
}

}  // namespace

TEST_F(LinkTest, SecondClaimOfAPortIsRefusedWithTheFirstOwner)
{
    std::unique_ptr<TKomObj> first, second;
    // Thread a is joined before b starts, so the order of the claims is fixed. The claim must
    // outlast the thread that made it, as it belongs to the connection.
    std::thread a([&] { first = NewLink(pkDirect, 9600, ComPortPollingBase + 7); });
    a.join();
    ASSERT_TRUE(first->PortOpen);
    // Starts as true, so the check below holds only if the second thread really reported a closed
    // port.
    bool secondOpen = true;
    std::thread b([&] {
        second = NewLink();
        secondOpen = second->PortOpen;
    });
    b.join();
    EXPECT_FALSE(secondOpen);
    EXPECT_EQ(ComPortOwner(Com), ComPortPollingBase + 7);
    ASSERT_EQ(owner.portMessages.size(), 1);
    EXPECT_EQ(owner.portMessages[0], LangText1(5339, "COM5") + " (" + LangText(5550) + ") 7");
    second.reset();
    EXPECT_EQ(ComPortOwner(Com), ComPortPollingBase + 7) << "the refused object releases nothing";
    first.reset();
    EXPECT_EQ(ComPortOwner(Com), ComPortFree) << "destroying a connection releases its port";
}

TEST_F(LinkTest, ManyThreadsNeverShareAPort)
{
    std::atomic<int> holders{0}, maxHolders{0}, opened{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                TKomObj kom(1, &owner);
                kom.Params.Path = DeliveredCommPaths()[0];
                kom.Params.Path.COMNR = Com;
                if (kom.OpenPort(ComPortPollingBase + t)) {
                    // The raised count includes this thread, so a port held twice at once would
                    // show as 2.
                    RaiseToAtLeast(maxHolders, ++holders);
                    ++opened;
                    // Holds the port a little while, to give the other threads a chance to collide
                    // with it.
                    QThread::usleep(200);
                    // Lowered before the port is closed. Afterwards another thread could already
                    // have opened it and would count 2 without any sharing.
                    --holders;
                    kom.ClosePort();
                }
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(maxHolders, 1);
    // Without a single successful open the maximum would prove nothing.
    EXPECT_GT(opened, 0);
    EXPECT_EQ(ComPortOwner(Com), ComPortFree);
}

TEST_F(LinkTest, WaitingAlarmJobGivesUpItsPortToAManualRun)
{
    TFakeAlarmJobs jobs;
    TService<IAlarmJobService>::Register(&jobs);
    // Plants the claim of alarm job 3 without a connection; the number must come back in the
    // service call.
    SetComPortOwner(Com, ComPortAlarmBase + 3);
    auto kom = NewLink();
    EXPECT_TRUE(kom->PortOpen);
    EXPECT_EQ(jobs.closed, QList<int>{3});
    EXPECT_EQ(jobs.status, LangText(5354) + "5");
    EXPECT_TRUE(owner.portMessages.isEmpty());
    // Destroying the connection frees the port for the next claim.
    kom.reset();

    // A busy alarm job keeps its port; another alarm job asking gets no message.
    jobs.state = IAlarmJobService::TState::Busy;
    SetComPortOwner(Com, ComPortAlarmBase + 3);
    EXPECT_FALSE(NewLink()->PortOpen);
    EXPECT_EQ(owner.portMessages.size(), 1);
    // The count stays at 1 from the manual run before: the refusal of job 4 adds no message.
    EXPECT_FALSE(NewLink(pkDirect, 9600, ComPortAlarmBase + 4)->PortOpen);
    EXPECT_EQ(owner.portMessages.size(), 1);

    // A vanished alarm job's claim is cleared, but only its own.
    jobs.state = IAlarmJobService::TState::NotFound;
    // The claim of job 3 still stands here from the busy case.
    EXPECT_TRUE(NewLink()->PortOpen);
    // The service is a local object, so it is taken out before it goes away.
    TService<IAlarmJobService>::Register(nullptr);
}

TEST_F(LinkTest, DialUpAndSmsClaimsTakeOnlyAWaitingAlarmJobsPort)
{
    TFakeAlarmJobs jobs;
    TService<IAlarmJobService>::Register(&jobs);
    SetComPortOwner(LinkTestCom, ComPortAlarmBase + 5);
    EXPECT_TRUE(ClaimComPort(LinkTestCom, ComPortDialUp));
    EXPECT_EQ(ComPortOwner(LinkTestCom), ComPortDialUp);
    EXPECT_EQ(jobs.status, LangText(5354) + QString::number(LinkTestCom));

    jobs.state = IAlarmJobService::TState::Busy;
    // Overwrites the dial-up claim from above directly.
    SetComPortOwner(LinkTestCom, ComPortAlarmBase + 5);
    EXPECT_FALSE(ClaimComPort(LinkTestCom, ComPortSmsSender));
    SetComPortOwner(LinkTestCom, ComPortPollingBase + 1);
    EXPECT_FALSE(ClaimComPort(LinkTestCom, ComPortSmsSender));
    EXPECT_EQ(ComPortOwner(LinkTestCom), ComPortPollingBase + 1);
    EXPECT_FALSE(ClaimComPort(ComPortCount + 1, ComPortSmsSender));
    // These claims belong to no connection that would release them, so the port is freed by hand.
    SetComPortOwner(LinkTestCom, ComPortFree);
    TService<IAlarmJobService>::Register(nullptr);
}

TEST_F(LinkTest, PortsOutsideTheTableAndUnavailableKindsAreRefusedClearly)
{
    TKomObj kom(1, &owner);
    kom.Params.Path = DeliveredCommPaths()[0];
    kom.Params.Path.COMNR = 33;
    EXPECT_FALSE(kom.OpenPort(ComPortInteractive));
    // The port number is added to the error code, so the code itself tells which port failed.
    EXPECT_EQ(kom.ErrorCode, keOpenPort + 33);

    for (int kind : {pkIsdnCapi, pkTapi}) {
        TKomObj isdn(1, &owner);
        isdn.Params.Path = DeliveredCommPaths()[kind];
        isdn.Params.Path.MDMNAME = "name',X=1";
        // Port 1 gets a foreign owner first, so that a wrong release would show.
        SetComPortOwner(1, ComPortGpsJob);
        EXPECT_FALSE(isdn.OpenPort(ComPortInteractive));
        EXPECT_EQ(isdn.ErrorCode, kind == pkIsdnCapi ? keIsdnCapi : keTapi);
        EXPECT_TRUE(isdn.ErrorText.contains("not available on this system")) << isdn.ErrorText.toStdString();
        isdn.ClosePort();
        EXPECT_EQ(ComPortOwner(1), ComPortGpsJob) << "closing such a path leaves the owner table alone";
        SetComPortOwner(1, ComPortFree);
    }
}

TEST_F(LinkTest, ModemStringsAndDirectLineConnect)
{
    auto kom = NewLink();
    ASSERT_TRUE(kom->PortOpen);
    EXPECT_TRUE(kom->Connect());
    EXPECT_FALSE(kom->Dialled);
    // A tilde sends nothing and ^M becomes a carriage return. A doubled caret sends one caret, and
    // a lone one at the end is sent as it stands.
    kom->WriteModemString("ATZ~^M");
    kom->WriteModemString("a^^b^");
    EXPECT_EQ(pty.Read(5000, "b^"), "ATZ\ra^b^");

    kom->SendText("S0001\r", false);
    EXPECT_EQ(pty.Read(5000, "\r"), "S0001\r");
    pty.Write("*00\r");
    EXPECT_EQ(ReadLine(*kom), "*00\r");
    char buffer[8];
    // The line was taken completely, so a read without waiting finds nothing.
    EXPECT_EQ(kom->ReadBytes(buffer, 4, 0), 0);
    const TPortTexts texts = kom->GetPortTexts();
    EXPECT_EQ(texts.PortName, "COM5");
    EXPECT_EQ(texts.Frame, "8N1");
    EXPECT_EQ(texts.StationSpeed, "19200");
    EXPECT_EQ(texts.StationFrame, "8N1");
}

TEST_F(LinkTest, HayesModemDialsAndHangsUp)
{
    // Only the number 0815 connects; any other dial command fails, and all else, the hang-up
    // included, gets OK.
    TScriptedModem modem(pty, [](const QByteArray& line) -> QByteArray {
        if (line.startsWith("ATD"))
            return line.contains("0815") ? "\r\nCONNECT 9600\r\n" : "\r\nNO CARRIER\r\n";
        return "\r\nOK\r\n";
    });
    auto kom = NewLink(pkHayesModem);
    kom->Params.CallNumber = "0815";
    ASSERT_TRUE(kom->Connect());
    EXPECT_TRUE(kom->Dialled);
    kom->HangUp();
    EXPECT_FALSE(kom->LinkUp);
    EXPECT_EQ(kom->ErrorCode, 0);
    const QList<QByteArray> lines = modem.Lines();
    EXPECT_EQ(lines.mid(0, 3), (QList<QByteArray>{"AT", "AT&FE0V1", "ATD0815"}));
    EXPECT_TRUE(lines.contains("+++ATH")) << "the hang-up command, its pauses written as nothing";

    // The same connection dials again after the hang-up, this time a number the script refuses.
    kom->Params.CallNumber = "4711";
    EXPECT_FALSE(kom->Connect());
    EXPECT_EQ(kom->ErrorCode, keDial + Com);
    EXPECT_EQ(kom->ErrorText, LangText1(5340, "4711"));
}

TEST_F(LinkTest, ModemThatAnswersErrorsIsTriedThreeTimes)
{
    TScriptedModem modem(pty, [](const QByteArray&) -> QByteArray { return "\r\nERROR\r\n"; });
    auto kom = NewLink(pkHayesModem);
    EXPECT_FALSE(kom->Connect());
    EXPECT_EQ(kom->ErrorCode, keNoModem + Com);
    EXPECT_EQ(kom->ErrorText, LangText1(5342, "Hayes"));
    // Three tries of the first command and nothing more: without an OK neither the setup string
    // nor a number is sent.
    EXPECT_EQ(modem.Lines(), (QList<QByteArray>{"AT", "AT", "AT"}));
}

TEST_F(LinkTest, CancelEndsAModemWaitButNotTheHangUp)
{
    TScriptedModem modem(pty, [](const QByteArray& line) -> QByteArray {
        // Only the hang-up gets an answer. The first command would wait up to 60 seconds if the
        // cancel did not end it.
        return line.contains("ATH") ? "OK\r" : QByteArray();
    });
    auto kom = NewLink(pkHayesModem);
    owner.cancel = true;
    EXPECT_FALSE(kom->ModemCommand("AT", "OK", 60000, 3, "ERROR"));
    EXPECT_TRUE(kom->ModemCommand(kom->Params.Path.MDMENDE, "OK", 5000, 1, "ERROR"));
}

TEST(LinkSetup, ComDevicesComeFromTheSettings)
{
    QTemporaryDir settings;
    SetSettingsFolder(settings.path());
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(QString::fromLatin1(ComPortDevicesKey), true));
        registry.WriteString("COM3", "/dev/ttyUSB0");
        registry.WriteString("COM4", "tcp://127.0.0.1:4001");
    }
    LoadComPortDevices();
    EXPECT_EQ(ComPortDevice(3), "/dev/ttyUSB0");
    EXPECT_EQ(ComPortDevice(4), "tcp://127.0.0.1:4001");
    // COM1 is not named in the settings and keeps its default device.
    EXPECT_EQ(ComPortDevice(1), "/dev/ttyS0");
    // The device table outlives the test, so its entries are emptied again.
    SetComPortDevice(3, {});
    SetComPortDevice(4, {});
    SetSettingsFolder({});
}

// Set beside the other communication settings in the machine's settings, a port's device counts
// there first; the user's own value still counts for a port the machine does not name.
TEST(LinkSetup, AComDeviceSetForTheMachineIsUsed)
{
    QTemporaryDir settings;
    SetSettingsFolder(settings.path());
    {
        TRegistry machine(TRegRoot::LocalMachine);
        ASSERT_TRUE(machine.OpenKey(QString::fromLatin1(ComPortDevicesKey), true));
        machine.WriteString("COM2", "/dev/ttyUSB1");
        machine.WriteString("COM3", "/dev/ttyACM0");
        TRegistry user;
        ASSERT_TRUE(user.OpenKey(QString::fromLatin1(ComPortDevicesKey), true));
        user.WriteString("COM3", "/dev/ttyUSB0");
        user.WriteString("COM4", "/dev/ttyUSB2");
    }
    LoadComPortDevices();
    // COM2 is named only for the machine, COM3 for both and COM4 only for the user, so the three
    // ports cover each case of the precedence.
    EXPECT_EQ(ComPortDevice(2), "/dev/ttyUSB1");
    EXPECT_EQ(ComPortDevice(3), "/dev/ttyACM0");
    EXPECT_EQ(ComPortDevice(4), "/dev/ttyUSB2");
    for (int port : {2, 3, 4})
        SetComPortDevice(port, {});
    SetSettingsFolder({});
}
