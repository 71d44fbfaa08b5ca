/*
 * Runs the small logger window against a simulated logger and checks what it displays, what it
 * refuses and which telegram it writes. A test passes Open a parameter block; the simulator
 * answers with it, a second thread serves the link session, and the test thread pumps events until
 * the window has finished reading. Edits go through helpers that emit the signals a user's action
 * would cause. Window, session, link and simulator depend on each other across the two threads, so
 * starting and stopping them follow a fixed order.
 */
#include "comm/ui/SmallLoggerWindow.h"

#include "comm/manual/LinkSession.h"
#include "comm/smalllogger/SmallLoggerMemory.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "tests/comm_link/LinkFixture.h"
#include "tests/comm_link/SimulatedSmallLogger.h"
#include "tests/support/MessageIconCapture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <initializer_list>
#include <thread>

namespace {

// A parameter block as a model sends it (without sum and CR), hourly values stored every 15
// minutes by default.
QByteArray ParameterBlock(int stationType, const QString& version,
                          std::initializer_list<std::pair<int, std::initializer_list<int>>> bytes)
{
    // The block starts as zero bytes, so a test lists just the offsets it cares about. The first
    // 14 bytes are two digit strings, of 10 and 4 characters, joined by the compiler.
    QByteArray block(ParameterReadOf(stationType, version).Length - 3, '\0');
    block.replace(0, 14, "0000012345" "0001");
    // This default is set before the loop, so a test can replace it by giving offset 14 itself, as
    // the Quintarra test does with 10.
    block[14] = char(stationType == SmallLoggerBrontal ? 1 : 9);
    // Each pair is an offset and the bytes that follow from there: {16, {0x05, 0xDC}} fills 16 and
    // 17. The range has to lie inside the block, whose length is fixed above.
    for (const auto& [at, values] : bytes) {
        int i = at;
        for (int v : values)
            block[i++] = char(v);
    }
    return block;
}

// The window on a manual run's link to a simulated small logger, the link served by a thread
// of the test as the run serves it.
class SmallLoggerWindowTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        // The clock is installed after the base fixture's SetUp, so nothing done there can replace
        // it.
        InstallLinkClock(&pacedClock);
    }
    void TearDown() override
    {
        // The order matters. The window goes first, while its session still exists; closing the
        // session lets Serve return, so the join can finish; the link is released once the thread
        // no longer uses it, and the simulator stops last. The checks on window and thread cover
        // an Open that ended early.
        if (window)
            window->close();
        session.Close();
        if (server.joinable())
            server.join();
        kom.reset();
        logger.Stop();
        SetQuestionSink(previousQuestions);
        LinkTest::TearDown();
    }
    void Open(int stationType, const QByteArray& firmware, const QByteArray& block)
    {
        logger.StationTypeCode = stationType;
        logger.Firmware = firmware;
        logger.Parameters = block;
        TParameterBlock values;
        // The simulator has to know how long a write telegram is. The length comes from decoding
        // the block and building a telegram from it with no changes, so it fits each model and
        // firmware.
        DecodeParameterBlock(block, stationType, QString::fromLatin1(firmware), 2000, values);
        logger.TelegramLength = int(BuildParameterTelegram(values, {}).size());
        logger.Start();
        kom = NewLink(pkDirect, 9600);
        ASSERT_TRUE(kom->Connect());
        kom->Params.StationType = stationType;
        // Serving blocks until the session is closed, so it needs its own thread. It starts after
        // the link is connected and before the window, whose first read depends on it.
        server = std::thread([this] { session.Serve(*kom); });
        window = new TUV3KVarrowDlgFrm(session, stationType);
        window->show();
        ASSERT_TRUE(WaitRead());
    }
    bool WaitRead()
    {
        QElapsedTimer waited;
        // The loop pumps events once before it looks at the window, so a read requested by a click
        // just before can begin. It ends when reading is over and ButProg is enabled, or after 30
        // seconds.
        waited.start();
        do
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        while (window && (window->Reading() || !Find<QPushButton>("ButProg")->isEnabled()) && waited.elapsed() < 30000);
        return window && !window->Reading();
    }
    template <class T>
    T* Find(const char* name)
    {
        T* widget = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QString Text(const char* name) { return Find<QLineEdit>(name)->text(); }
    void Leave(const char* name, const QString& text)
    {
        QLineEdit* line = Find<QLineEdit>(name);
        // Setting the text from code does not emit editingFinished, so the signal is sent by hand
        // to run the check that leaving the field triggers.
        line->setText(text);
        emit line->editingFinished();
    }
    void Choose(const char* name, int index)
    {
        QComboBox* box = Find<QComboBox>(name);
        // Changing the index from code does not emit activated, which Qt reserves for a choice by
        // the user, so it is emitted here. The handler may then move the box to another index.
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    void Program()
    {
        // The byte count from before the click keeps the wait from ending before any traffic has
        // begun, when the window may not yet look busy.
        const qsizetype before = logger.Received().size();
        Find<QPushButton>("ButProg")->click();
        QElapsedTimer waited;
        waited.start();
        // The window reads, may write, and reads again.
        while (waited.elapsed() < 30000 && (window->Reading() || logger.Received().size() == before ||
                                            !Find<QPushButton>("ButProg")->isEnabled()))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    TSimulatedSmallLogger logger{pty};
    // The function reads the logger, so the clock is declared after it and destroyed before it.
    TPeerPacedLinkClock pacedClock{20, [this] { return logger.Answering(); }};
    TLinkSession session;
    std::unique_ptr<TKomObj> kom;
    std::thread server;
    QPointer<TUV3KVarrowDlgFrm> window;
    // The sink is installed while the fixture is built and answers with the current value of
    // answer. That starts as false, so questions are declined unless a test changes it.
    TQuestionSink previousQuestions = SetQuestionSink([this](const QString& text) {
        questions << text;
        return answer;
    });
    QStringList questions;
    bool answer = false;
};

}  // namespace

// The values are two-byte numbers in hundredths: 0x05DC is 1500, shown as 15.00, and 0x04D2 is
// 1234, shown as 12.34. The second unit multiplies value and delta by 1000, to 12340 and 50, but
// leaves the length in metres.
TEST_F(SmallLoggerWindowTest, CirrelUnitChangeKeepsTheWaterLevelLengthInMetres)
{
    // Water level in metres: length 15.00 m, delta 0.05 m, value 12.34 m.
    Open(SmallLoggerCirrel, "V211", ParameterBlock(SmallLoggerCirrel, "V211",
                                                   {{16, {0x05, 0xDC, 5}}, {21, {0x01, 0x04, 0xD2, 4, '0'}}}));
    auto* pages = Find<QTabWidget>("PageControlVarrow");
    EXPECT_EQ(pages->currentWidget()->objectName(), "TabSheetCirre");
    EXPECT_FALSE(pages->isTabEnabled(0));
    EXPECT_EQ(Text("EdiMsNr"), "0000012345");
    EXPECT_EQ(Text("EdiProgVersion"), "V211");
    EXPECT_EQ(Text("CirreEdiLength"), "15.00");
    EXPECT_EQ(Text("CirreEdiValue"), "12.34");
    Choose("CirreCmbUnit", 1);
    EXPECT_EQ(Text("CirreEdiLength"), "15.00");
    EXPECT_EQ(Find<QLabel>("CirreLblLengthUnit")->text(), "m");
    EXPECT_EQ(Text("CirreEdiValue"), "12340");
    EXPECT_EQ(Text("CirreEdiDelta"), "50");
    EXPECT_TRUE(Find<QCheckBox>("ChkBoxEraseData")->isChecked());
    EXPECT_TRUE(messages.Messages().isEmpty());
}

// The value bytes 0x80 0x0C appear as dashes and bring up a notice instead of a number. Offset 21
// stays zero here, where the water level test sets 1, and the length shows dashes too.
TEST_F(SmallLoggerWindowTest, CirrelMeasuringNoticeForAPendingValue)
{
    Open(SmallLoggerCirrel, "V211", ParameterBlock(SmallLoggerCirrel, "V211", {{16, {0x05, 0xDC}}, {22, {0x80, 0x0C}}}));
    EXPECT_EQ(Text("CirreEdiValue"), "-------");
    EXPECT_EQ(Text("CirreEdiLength"), "-------") << "depth mode";
    EXPECT_EQ(messages.Messages(), QStringList({LangText1(5180, "6min.")}));
}

TEST_F(SmallLoggerWindowTest, APendingValueIsAWarningAndARefusedValueAnErrorBox)
{
    // The capture has to exist before Open, because the warning appears during the first read. The
    // later refusal then comes second in both lists.
    TMessageIconCapture boxes;
    Open(SmallLoggerCirrel, "V211", ParameterBlock(SmallLoggerCirrel, "V211", {{16, {0x05, 0xDC}}, {22, {0x80, 0x0C}}}));
    // The delta is one byte in hundredths, 5 meaning 0.05 m, so 255 gives the upper limit of 2.55
    // m and 9 is refused.
    Leave("CirreEdiDelta", "9");
    EXPECT_EQ(boxes.Texts(), QStringList({LangText1(5180, "6min."), LangText(5186) + "\n ( 0 - 2.55 m )"}));
    EXPECT_EQ(boxes.Icons(), QList<TMessageIcon>({TMessageIcon::Warning, TMessageIcon::Error}));
}

TEST_F(SmallLoggerWindowTest, BrontalValueCheckAndRefresh)
{
    // The value is sent as 0x0159, which is 345 and appears as 3.45. The field stays read-only
    // until the box for setting a value is ticked.
    Open(SmallLoggerBrontal, "V141", ParameterBlock(SmallLoggerBrontal, "V141", {{16, {0x04, 0xD2}}, {20, {0x01, 0x01, 0x59}}}));
    auto* setValue = Find<QCheckBox>("ChkBoxBrontSetValue");
    EXPECT_TRUE(setValue->isEnabled());
    EXPECT_TRUE(Find<QLineEdit>("BrontEdiValue")->isReadOnly());
    setValue->setChecked(true);
    Leave("BrontEdiValue", "abc");
    EXPECT_EQ(messages.Messages(), QStringList({LangText(5185) + "\n ( 0 - +199.99 m )"}));
    EXPECT_EQ(Text("BrontEdiValue"), "3.45") << "the old value stays";
    Leave("BrontEdiValue", "12.5");
    EXPECT_EQ(Text("BrontEdiValue"), "12.50");

    // Reading again discards the 12.50 that was entered but not programmed: the field returns to
    // the logger's 3.45 and the tick is cleared.
    Find<QPushButton>("ButReadAgain")->click();
    ASSERT_TRUE(WaitRead());
    EXPECT_FALSE(setValue->isEnabled());
    EXPECT_FALSE(setValue->isChecked());
    EXPECT_EQ(Text("BrontEdiValue"), "3.45");
}

TEST_F(SmallLoggerWindowTest, QuintarraProgramWritesTheCheckedSettings)
{
    // Stores every 00:20 (index 10), queried every 00:05 (index 5).
    Open(SmallLoggerQuintarra, "V120",
         ParameterBlock(SmallLoggerQuintarra, "V120", {{14, {10}}, {16, {0x07, 0xD0, 5}}, {21, {3}}, {25, {'1'}}, {35, {5}}}));
    EXPECT_EQ(Find<QComboBox>("QuintCmbQuery")->currentIndex(), 5);
    Choose("QuintCmbQuery", 6);  // 00:06 does not divide 00:20
    // 20 minutes divided by 6 leaves 2, so the choice is not kept; the box moves to index 10, the
    // storage interval itself.
    EXPECT_EQ(Find<QComboBox>("QuintCmbQuery")->currentIndex(), 10);
    Leave("QuintEdiDtr1", "24:00");
    EXPECT_EQ(Text("QuintEdiDtr1"), "29:59");
    Leave("QuintEdiDtr2", "06:30");
    Choose("QuintCmbBaud", 6);  // 38400 is not offered by the logger
    EXPECT_EQ(Find<QComboBox>("QuintCmbBaud")->currentIndex(), 5);
    Find<QCheckBox>("ChkBoxEraseData")->setChecked(true);
    // The question about erasing is declined. That clears the tick, but the other settings are
    // still written.
    answer = false;

    Program();
    EXPECT_EQ(questions, QStringList({LangText(5181)}));
    EXPECT_FALSE(Find<QCheckBox>("ChkBoxEraseData")->isChecked());
    const QByteArray telegram = logger.Telegram();
    ASSERT_EQ(telegram.size(), logger.TelegramLength);
    EXPECT_TRUE(telegram.startsWith("F1003"));
    // The telegram opens with the five characters F1003, so the byte at offset n of the block is
    // found at 5 + n.
    EXPECT_EQ(telegram[5 + 14], char(10)) << "storage interval";
    EXPECT_EQ(telegram[5 + 35], char(10)) << "query interval";
    // Each time takes two bytes as 60 times the first part plus the second: 29 * 60 + 59 = 1799 =
    // 0x0707, and 6 * 60 + 30 = 390 = 0x0186.
    EXPECT_EQ(telegram.mid(5 + 26, 4), QByteArray("\x07\x07\x01\x86", 4)) << "DTR 29:59, 06:30";
    EXPECT_EQ(telegram[5 + 21], char(5)) << "baud rate";
}

TEST_F(SmallLoggerWindowTest, ProgramIsRefusedForAnotherDevice)
{
    // The first read reports V120 and later ones V121. Programming reads the logger again before
    // it writes, notices the difference and sends no F1003 telegram.
    logger.LaterFirmware = "V121";
    Open(SmallLoggerQuintarra, "V120", ParameterBlock(SmallLoggerQuintarra, "V120", {{16, {0x07, 0xD0}}}));
    Program();
    EXPECT_TRUE(logger.Telegram().isEmpty());
    EXPECT_FALSE(logger.Received().contains("F1003"));
    const QStringList shown = messages.Messages();
    // Other messages may be shown as well, and this one may have text in front, so the test looks
    // for any message ending with text 5182.
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const QString& m) { return m.endsWith(LangText(5182)); }));
}
