/*
 * Exercises the log files page of the sonde window against a simulated sonde that holds one
 * disabled empty file and one enabled file with scans. The fixture connects during SetUp(), so
 * each test begins with a listed directory and picks a file through Select(), which waits until
 * the sonde has answered. Prompts are replaced by functions in the window's state. Results are
 * checked in the widgets, in the sonde's own file list and write log, and in files on disk, with
 * waits before checks that depend on sonde traffic.
 */
#include "core/ui/ProtocolForm.h"
#include "shell/ShellState.h"
#include "shell/Startup.h"
#include "tests/core/WorkspaceFixture.h"
#include "tests/sonde_ui/SondeFormFixture.h"

#include "core/base/MessageService.h"
#include "core/db/DatabaseUtils.h"
#include "sonde/ui/SondeLogFilesPage.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimeEdit>

namespace {

// Builds a file with one parameter, handle 7, and the given number of scans. Bit 0x80 in flags
// marks the file as disabled; enabling it clears that bit.
TSimLogFile LogFile(int id, const QByteArray& name, std::uint8_t flags, int records)
{
    TSimLogFile file;
    file.Id = id;
    file.Name = name;
    file.Flags = flags;
    file.Parameters = {TSimLogParameter{7, "P", "u", "%.2f"}};
    // The order of the rows matters: the lines below and the tests address start, stop and
    // interval as rows 0, 1 and 2.
    for (const char* group : {"Start DT", "Stop DT", "Interval", "Sensor", "Circltr", "Audio"})
        file.SetupRows << qMakePair(QByteArray(group), QByteArray(16, '\0'));
    // Start and stop are 3600 seconds apart, which is the duration the template test expects to
    // find stored.
    file.SetupRows[0].second = TSimulatedSonde::Bytes(std::uint32_t(1714550400));
    file.SetupRows[1].second = TSimulatedSonde::Bytes(std::uint32_t(1714554000));
    file.SetupRows[2].second = TSimulatedSonde::Bytes(std::uint32_t(30));
    // Scans follow the 30 second interval, so three records lie at 0, 30 and 60 seconds after the
    // start.
    for (int i = 0; i < records; ++i)
        file.Records << TSimulatedSonde::DataRecord(1714550400 + 30 * i, {{0, 1.0f}});
    return file;
}

}  // namespace

// Opens the window in SetUp(), so anything a test changes in the sonde afterwards is not part of
// the first read.
class SondeLogFilesPageTest : public SondeFormFixture {
protected:
    void SetUp() override
    {
        SondeFormFixture::SetUp();
        sonde.LevelPasswords[0] = sonde.LevelPasswords[1] = "";
        sonde.Settings = {{"Files", ""}, {"AutoLog", ""}, {"Date-Time", ""}};
        sonde.SettingFormats = {{0, "%I"}};
        // The stored value 3 corresponds to the choice text "3 files", which the page must show
        // instead of the bare number.
        sonde.SettingValues = {{0, QByteArray(1, '\3')}};
        sonde.SettingChoices = {{0, "1 file\n3 files\n"}};
        sonde.ParameterHandles = {1, 7};
        // Index 0 is the disabled file without scans, which may be edited; index 1 is enabled and
        // has three scans, so it is locked for editing but can be transferred. The tests rely on
        // these positions.
        sonde.LogFiles = {LogFile(1, "Log File", 0x80, 0), LogFile(2, "Log File 1", 0, 3)};
        Open();
        files = form->findChild<QComboBox*>("LogFileComboBox");
        ASSERT_TRUE(files);
    }
    // Emits activated() by hand because Qt sends it only for a choice by the user, then waits
    // until the file's details have been read. A failed ASSERT_TRUE leaves only this function, not
    // the calling test.
    void Select(int index)
    {
        files->setCurrentIndex(index);
        emit files->activated(index);
        ASSERT_TRUE(Settled());
    }

    QComboBox* files = nullptr;
};

TEST_F(SondeLogFilesPageTest, ListsTheFilesAndOffersWhatTheirStateAllows)
{
    EXPECT_EQ(files->count(), 2);
    EXPECT_EQ(Find<QComboBox>("FilesComboBox")->currentText(), "3 files");
    Select(1);
    EXPECT_FALSE(Find<QPushButton>("EnableLogFileButton")->isEnabled());
    EXPECT_TRUE(Find<QPushButton>("DisableLogFileButton")->isEnabled());
    EXPECT_FALSE(Find<QTimeEdit>("IntervalPicker")->isEnabled()) << "an enabled file with scans is not edited";
    Select(0);
    EXPECT_EQ(Find<QListWidget>("LogFileParamsListBox")->count(), 1);
    EXPECT_TRUE(Find<QTimeEdit>("IntervalPicker")->isEnabled());
    EXPECT_EQ(Find<QTimeEdit>("IntervalPicker")->time(), QTime(0, 0, 30));
    EXPECT_TRUE(Find<QPushButton>("EnableLogFileButton")->isEnabled());

    // 15 seconds is below the limit and refused. 20 is accepted, so the limit itself is allowed.
    Find<QTimeEdit>("IntervalPicker")->setTime(QTime(0, 0, 15));
    Find<QPushButton>("UpdateLogFileSettingsButton")->click();
    EXPECT_EQ(messages.value(0), "20 seconds is minimum allowed logging interval!");
    Find<QTimeEdit>("IntervalPicker")->setTime(QTime(0, 0, 20));
    // A stop equal to the start is refused too: it has to be later, not merely no earlier.
    Find<QDateEdit>("StopDatePicker")->setDate(Find<QDateEdit>("StartDatePicker")->date());
    Find<QTimeEdit>("StopTimePicker")->setTime(Find<QTimeEdit>("StartTimePicker")->time());
    Find<QPushButton>("UpdateLogFileSettingsButton")->click();
    EXPECT_EQ(messages.value(1), "Stop Time must be after Start Time!");
    // Both refusals come before any traffic, so the sonde never holds half of a rejected change.
    EXPECT_TRUE(sonde.Writes(80).isEmpty()) << "nothing written for refused entries";

    // The start is 08:00 when read as UTC, so two more hours stay on the same date and only the
    // time needs setting. The sonde must end up with 1714550400 + 7200.
    Find<QTimeEdit>("StopTimePicker")->setTime(Find<QTimeEdit>("StartTimePicker")->time().addSecs(7200));
    Find<QPushButton>("UpdateLogFileSettingsButton")->click();
    ASSERT_TRUE(Settled());
    // Still the two earlier refusals, so the valid entry raised no message.
    EXPECT_EQ(messages.size(), 2) << messages.join('|').toStdString();
    EXPECT_EQ(sonde.LogFiles[0].SetupRows[2].second.left(4), TSimulatedSonde::Bytes(std::uint32_t(20)));
    EXPECT_EQ(sonde.LogFiles[0].SetupRows[1].second.left(4), TSimulatedSonde::Bytes(std::uint32_t(1714550400 + 7200)));
    EXPECT_EQ(Find<QTimeEdit>("IntervalPicker")->time(), QTime(0, 0, 20)) << "shown as read back";
}

TEST_F(SondeLogFilesPageTest, CreatedFileNeedsParametersBeforeItIsEnabled)
{
    QString proposed;
    // Records the proposed name and accepts it unchanged. "Log File" and "Log File 1" are taken,
    // so the proposal is "Log File 2".
    form->State().AskText = [&proposed](const QString&, const QString&, const QString& proposal) {
        proposed = proposal;
        return std::optional<QString>(proposal);
    };
    ASSERT_TRUE(Find<QPushButton>("CreateLogFileButton")->isEnabled());
    Find<QPushButton>("CreateLogFileButton")->click();
    ASSERT_TRUE(Settled());
    EXPECT_EQ(proposed, "Log File 2");
    ASSERT_EQ(files->count(), 3);
    EXPECT_EQ(files->currentText(), "Log File 2");
    EXPECT_EQ(Find<QListWidget>("LogFileParamsListBox")->count(), 0);
    EXPECT_FALSE(Find<QPushButton>("EnableLogFileButton")->isEnabled()) << "an empty parameter list is not enabled";

    auto* source = Find<QListWidget>("LogFileParamsSourceListBox");
    // The source list follows the sonde's handles 1 and 7, so item 1 is handle 7.
    source->item(1)->setSelected(true);
    Find<QPushButton>("AddParamToLogFileButton")->click();
    Find<QTimeEdit>("IntervalPicker")->setTime(QTime(0, 1));
    Find<QTimeEdit>("StopTimePicker")->setTime(Find<QTimeEdit>("StartTimePicker")->time().addSecs(3600));
    Find<QPushButton>("UpdateLogFileSettingsButton")->click();
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    // The new file is the third in the sonde. Its parameter must have arrived there before the
    // page offers to enable it.
    ASSERT_EQ(sonde.LogFiles[2].Parameters.size(), 1);
    EXPECT_EQ(sonde.LogFiles[2].Parameters[0].Handle, 7);
    ASSERT_TRUE(Find<QPushButton>("EnableLogFileButton")->isEnabled());
    Find<QPushButton>("EnableLogFileButton")->click();
    ASSERT_TRUE(Settled());
    // Enabling is seen in the sonde itself as the cleared 0x80 bit.
    EXPECT_EQ(sonde.LogFiles[2].Flags & 0x80, 0);
    EXPECT_TRUE(Find<QPushButton>("DisableLogFileButton")->isEnabled());

    // Differs from the existing "Log File" only in case, so names are compared without regard to
    // it.
    form->State().AskText = [](const QString&, const QString&, const QString&) { return std::optional<QString>("LOG FILE"); };
    Find<QPushButton>("CreateLogFileButton")->click();
    EXPECT_EQ(messages.value(0), "This filename is already used!");
}

TEST_F(SondeLogFilesPageTest, ReadingTheDirectoryShowsItsTextAndHowFarItIs)
{
    QList<QPair<QString, int>> shown;
    // Installed after the window has connected, so only the reading that follows the creation is
    // recorded.
    form->State().ShowStatus = [&shown](const QString& text, int percent) { shown.append({text, percent}); };
    form->State().AskText = [](const QString&, const QString&, const QString& proposal) {
        return std::optional<QString>(proposal);
    };
    Find<QPushButton>("CreateLogFileButton")->click();
    ASSERT_TRUE(Settled());
    ASSERT_EQ(files->count(), 3);
    // With three files the progress starts at 10 and rises by 90 / 3 = 30 per file up to 100. The
    // final empty text with 0 clears the status again.
    const QList<QPair<QString, int>> expected = {{"Reading Log File Info", 10},
                                                 {"Reading Log File Info", 40},
                                                 {"Reading Log File Info", 70},
                                                 {"Reading Log File Info", 100},
                                                 {"", 0}};
    EXPECT_EQ(shown, expected);
}

TEST_F(SondeLogFilesPageTest, TransferNeedsAStationAndReadsNothingWithoutOne)
{
    Select(1);
    ASSERT_TRUE(Find<QPushButton>("TransferLogFileButton")->isEnabled()) << "a file with scans";
    QStringList questions;
    bool answer = false;
    // This fixture has no question sink of its own. The lambda refers to local variables, so the
    // previous sink is put back before they go out of scope.
    const TQuestionSink previous = SetQuestionSink([&](const QString& text) {
        questions << text;
        return answer;
    });
    form->State().AskText = [](const QString&, const QString&, const QString&) { return std::optional<QString>("12"); };
    Find<QPushButton>("TransferLogFileButton")->click();
    // Open() fills in only the port, so the window knows no station. Answering No stops here
    // without a message, as the total of one message at the end confirms.
    EXPECT_EQ(questions.value(0), "Station  has not been entered! Create new entry?");
    // Yes gets one step further, to the attempt to create the station, which fails because no
    // workspace is set. The transfer must stop there too and leave the button usable.
    answer = true;
    Find<QPushButton>("TransferLogFileButton")->click();
    SetQuestionSink(previous);
    EXPECT_EQ(messages.value(0), "Workspace 0 is not available!") << "no station made outside a workspace";
    EXPECT_FALSE(form->State().DownloadRunning) << "nothing read from the sonde";
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(Find<QPushButton>("TransferLogFileButton")->isEnabled());
}

TEST_F(SondeLogFilesPageTest, TemplatesStoreAScheduleAndApplyItAsAnUnsavedEdit)
{
    auto* page = form->findChild<TSondeLogFilesPage*>("LogFilesTabSheet");
    ASSERT_TRUE(page);
    auto* save = form->findChild<QAction*>("SaveLogFileTemplateMenuItem");
    auto* load = form->findChild<QAction*>("LoadLogFileTemplateMenuItem");
    ASSERT_TRUE(save && load);
    Select(1);
    EXPECT_TRUE(save->isEnabled());
    EXPECT_FALSE(load->isEnabled()) << "a file that logs is not changed";
    Select(0);
    EXPECT_TRUE(load->isEnabled());

    // Captured by reference, so the second save is answered with the new spelling. It collides
    // with the first despite the different case, and one template remains in the file.
    QString name = "Harbour";
    form->State().AskText = [&name](const QString&, const QString&, const QString&) { return std::optional<QString>(name); };
    save->trigger();
    name = "harbour";
    save->trigger();
    EXPECT_EQ(messages.value(0), "This filename is already used!");
    const QList<TLogTemplate> stored = ReadLogTemplates(ReadSystemTextFile(home.filePath("LogTemplates.txt")));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].Interval, 30);
    EXPECT_EQ(stored[0].Duration, 3600);
    EXPECT_EQ(stored[0].Parameters, QList<int>{7});

    // Changes both the parameter list and the interval first, so that loading has something to
    // undo and the checks cannot pass on values that were there already.
    auto* parameters = Find<QListWidget>("LogFileParamsListBox");
    parameters->item(0)->setSelected(true);
    Find<QPushButton>("RemoveParamFromLogFileButton")->click();
    Find<QTimeEdit>("IntervalPicker")->setTime(QTime(0, 5));
    // Picks entry 0 only if exactly the one stored template is offered; otherwise -1 selects none.
    page->ChooseTemplate = [](const QStringList& names) { return names == QStringList{"Harbour"} ? 0 : -1; };
    load->trigger();
    ASSERT_EQ(parameters->count(), 1);
    EXPECT_EQ(parameters->item(0)->data(Qt::UserRole).toInt(), 7);
    EXPECT_EQ(Find<QTimeEdit>("IntervalPicker")->time(), QTime(0, 0, 30));
    // A template keeps a duration and no dates, so applying it starts the schedule today.
    EXPECT_EQ(Find<QDateEdit>("StartDatePicker")->date(), QDate::currentDate());
    EXPECT_TRUE(Find<QPushButton>("UpdateLogFileSettingsButton")->isEnabled()) << "to be saved";
    EXPECT_TRUE(sonde.Writes(80).isEmpty()) << "nothing written before Save";
}

TEST_F(SondeLogFilesPageTest, ATransferShowsTheImportsProtocolInALogWindow)
{
    TWorkspaceFixture workspace;
    form->State().Inputs.Workspace = TWorkspaceFixture::Workspace;
    form->State().Inputs.Station = "0000000001";
    // These lists are global, so they are saved here and put back once the transfer has finished.
    const QStringList parameters = SondeParamList, keys = SondeParamKeyList;
    SondeParamList = {"7=Parameter;P;u;0;100"};
    // The key list is derived from the parameter list and has to be rebuilt after it changes,
    // before the transfer uses either.
    SondeParamKeyList = BuildSondeParamKeyList(SondeParamList);
    Select(1);
    QStringList questions;
    const TQuestionSink previous = SetQuestionSink([&](const QString& text) { questions << text; return false; });
    Find<QPushButton>("TransferLogFileButton")->click();
    // Waits for both the end of the download and an empty queue, since either one alone could
    // leave work outstanding.
    ASSERT_TRUE(WaitWithEvents([&] { return !form->State().DownloadRunning && form->State().Idle(); })) << "stuck";
    // The globals are restored before the remaining checks, because a failing ASSERT_TRUE below
    // leaves the test at once.
    SetQuestionSink(previous);
    SondeParamList = parameters;
    SondeParamKeyList = keys;
    EXPECT_TRUE(questions.isEmpty()) << "the station exists: " << questions.join('|').toStdString();
    auto* log = form->findChild<TProtocolForm*>("LogFileTransferProtocol");
    ASSERT_TRUE(log) << messages.join('|').toStdString();
    EXPECT_TRUE(log->isVisible());
    EXPECT_TRUE(log->HighlightErrors());
    // The entry names the station and the parameter with four digits, so 7 appears as 0007.
    EXPECT_TRUE(log->Text().contains("+[0000000001/0007]")) << log->Text().toStdString();
    EXPECT_FALSE(form->State().DownloadRunning);
    EXPECT_TRUE(Find<QPushButton>("TransferLogFileButton")->isEnabled());
}

TEST_F(SondeLogFilesPageTest, ACreateWithAnEmptyNameCreatesNothing)
{
    // The answer does hold a value, so it is the blanks that must count as an empty name, not a
    // missing answer.
    form->State().AskText = [](const QString&, const QString&, const QString&) { return std::optional<QString>("  "); };
    Find<QPushButton>("CreateLogFileButton")->click();
    ASSERT_TRUE(Settled());
    EXPECT_EQ(files->count(), 2);
    EXPECT_EQ(sonde.LogFiles.size(), 2) << "no file without a name reached the sonde";
}
