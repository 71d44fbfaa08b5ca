/*
 * Runs the multiple import window on real files in a temporary workspace and checks what each line
 * of its list shows and what the series store holds afterwards. Files are added as paths, the
 * Import button starts a run in a worker, and ImportFinished marks its end, so tests pump events
 * until then. List columns carry the file, type, target sensor and result text. Refused actions
 * show up as captured messages, and one test closes the window in the middle of a run.
 */
#include "intake/ui/MultiImportForm.h"

#include "core/base/LangTexts.h"
#include "core/base/ProgramOptions.h"
#include "tests/intake_import/ImportTestUtil.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace importtest;

namespace {

class MultiImportFormTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetLanguageOffset(EnglishOffset);
        AddImportStation(ws);
        folder = ws.ProgramFolder() + "/drop";
        QDir().mkpath(folder + "/sub");
        // Both files have the same content, so only their names can make one importable and the
        // other an unknown type. The subfolder shows that a folder is searched in depth.
        QFile::copy(TestDataPath("intake/import/freetext.txt"), folder + "/sub/tagged.TXT");
        QFile::copy(TestDataPath("intake/import/freetext.txt"), folder + "/other.dat");
    }
    void TearDown() override
    {
        // Language and program options are global; one test switches the options off, and a failed
        // assertion there would skip a reset at its end.
        SetLanguageOffset(GermanOffset);
        ProgramOptions.With_Date = ProgramOptions.With_Time = true;
    }
    static QTreeWidget* List(TMultiImportForm& form) { return form.findChild<QTreeWidget*>("SensorList"); }
    // Runs Import and waits for the run (in its worker) to end.
    static void Import(TMultiImportForm& form)
    {
        bool finished = false;
        // Connected before the click so that the signal cannot be missed, and disconnected
        // afterwards because the lambda refers to a local variable.
        const QMetaObject::Connection done =
            QObject::connect(&form, &TMultiImportForm::ImportFinished, [&] { finished = true; });
        form.findChild<QPushButton*>("ImportButton")->click();
        EXPECT_TRUE(PumpUntil([&] { return finished; }));
        QObject::disconnect(done);
    }
    // Finds a line by the end of its file path; the first match wins, and null means there is
    // none.
    static QTreeWidgetItem* Line(TMultiImportForm& form, const QString& name)
    {
        for (int row = 0; row < List(form)->topLevelItemCount(); ++row)
            if (List(form)->topLevelItem(row)->text(0).endsWith(name))
                return List(form)->topLevelItem(row);
        return nullptr;
    }

    TGermanFormats formats;
    TWorkspaceFixture ws;
    TMessageCapture messages;
    QString folder;
};

} // namespace

TEST_F(MultiImportFormTest, ImportsEveryLineByItsTypeAndSkipsImportedOnesNextTime)
{
    TMultiImportForm form(TWorkspaceFixture::Workspace, nullptr);
    EXPECT_EQ(form.windowTitle(), "Multiple Import");
    form.AddPaths({folder});
    ASSERT_EQ(List(form)->topLevelItemCount(), 2);
    QTreeWidgetItem* tagged = Line(form, "tagged.TXT");
    QTreeWidgetItem* other = Line(form, "other.dat");
    ASSERT_TRUE(tagged && other);
    EXPECT_EQ(tagged->text(1), "TXT");
    EXPECT_EQ(TMultiImportForm::State(tagged), TMultiImportForm::NotImported);

    Import(form);
    EXPECT_EQ(TMultiImportForm::State(tagged), TMultiImportForm::Imported) << tagged->text(3).toStdString();
    EXPECT_EQ(tagged->text(2), Station + "/0003");
    // The failed file does not keep the other one from being imported.
    EXPECT_EQ(TMultiImportForm::State(other), TMultiImportForm::Failed);
    EXPECT_EQ(other->text(3), "unknown type");
    EXPECT_EQ(StoredValues(ws, "0003").size(), 6u);

    // The imported line is not imported again.
    tagged->setText(3, "kept");
    List(form)->clearSelection();
    Import(form);
    EXPECT_EQ(tagged->text(3), "kept");
}

TEST_F(MultiImportFormTest, UvfTagLineAndRawFilesTakeTheirOwnRoads)
{
    // A folder apart from the fixture's, so that the list holds just these three files.
    const QString more = ws.ProgramFolder() + "/more";
    QDir().mkpath(more);
    QFile::copy(TestDataPath("intake/import/uvf.txt"), more + "/level.UVF");
    QFile::copy(TestDataPath("intake/import/taglines.txt"), more + "/tags.EXP");
    QFile::copy(TestDataPath("intake/raw/periodic15.raw"), more + "/ED000");
    TMultiImportForm form(TWorkspaceFixture::Workspace, nullptr);
    form.AddPaths({more});
    ASSERT_EQ(List(form)->topLevelItemCount(), 3);
    QTreeWidgetItem* uvf = Line(form, "level.UVF");
    QTreeWidgetItem* tags = Line(form, "tags.EXP");
    QTreeWidgetItem* raw = Line(form, "ED000");
    ASSERT_TRUE(uvf && tags && raw);
    // Without an extension the type column stays empty, yet the file is imported as raw data
    // below.
    EXPECT_EQ(raw->text(1), "");
    uvf->setText(2, Station + "/0003");  // as a sensor dropped on the line names it

    Import(form);
    for (QTreeWidgetItem* line : {uvf, tags, raw})
        EXPECT_EQ(TMultiImportForm::State(line), TMultiImportForm::Imported) << line->text(3).toStdString();
    EXPECT_EQ(tags->text(2), Station + "/0003");  // from the file's own tags
    EXPECT_EQ(raw->text(2), Station + "/0001");
    // Only the part of the text before the first '~' is compared, as the rest varies with the run.
    EXPECT_TRUE(raw->text(3).startsWith(LangText(627).section('~', 0, 0))) << raw->text(3).toStdString();
    // Four UVF lines with two interpolated days, and the tag line of the first measuring point
    // (the second point ends the reading).
    EXPECT_EQ(StoredValues(ws, "0003").size(), 7u);
    // A day has 96 quarter hours, so two days give 192 values.
    EXPECT_EQ(StoredValues(ws, "0001").size(), 192u); // two logger days of quarter hours
}

TEST_F(MultiImportFormTest, ValuesOnlyModeAndClearingWithoutSelectionAreRefused)
{
    TMultiImportForm form(TWorkspaceFixture::Workspace, nullptr);
    form.AddPaths({folder + "/other.dat"});
    ProgramOptions.With_Date = ProgramOptions.With_Time = false;
    // Clicked directly instead of through Import(), which would wait for the end of a run that is
    // refused here.
    form.findChild<QPushButton*>("ImportButton")->click();
    ASSERT_EQ(messages.Messages().size(), 1);
    EXPECT_EQ(messages.Messages()[0], LangText(628));
    // The empty result column shows that the line was not touched.
    EXPECT_EQ(List(form)->topLevelItem(0)->text(3), "");

    List(form)->clearSelection();
    form.findChild<QPushButton*>("ClearButton")->click();
    EXPECT_EQ(messages.Messages().last(), LangText(620));
    // Clearing removes selected lines, so the same button works once the line is selected.
    List(form)->topLevelItem(0)->setSelected(true);
    form.findChild<QPushButton*>("ClearButton")->click();
    EXPECT_EQ(List(form)->topLevelItemCount(), 0);
}

// The run ends after the file in work, as with Escape, and the window goes then.
TEST_F(MultiImportFormTest, ClosingTheWindowDuringARunStopsItAfterTheCurrentFile)
{
    // Created with new because the window deletes itself after closing; on the stack it would be
    // destroyed twice. The QPointer below turns null when it is gone.
    auto* form = new TMultiImportForm(TWorkspaceFixture::Workspace, nullptr);
    form->AddPaths({folder});
    // The test depends on this order: other.dat is in work when the window closes, and tagged.TXT
    // is still waiting.
    ASSERT_TRUE(List(*form)->topLevelItem(0)->text(0).endsWith("other.dat"));
    QPointer<TMultiImportForm> alive(form);
    // Starts with the wrong state, so the last check fails if ImportFinished never comes.
    TMultiImportForm::TState taggedState = TMultiImportForm::Imported;
    // The state is read when the signal arrives, since the list no longer exists after the wait.
    QObject::connect(form, &TMultiImportForm::ImportFinished,
                     [&] { taggedState = TMultiImportForm::State(Line(*form, "tagged.TXT")); });
    form->findChild<QPushButton*>("ImportButton")->click();
    form->close();
    EXPECT_TRUE(PumpUntil([&] {
        // Outside a running event loop, processing events leaves deferred deletions in the queue,
        // so they are sent explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return alive.isNull();
    }));
    EXPECT_EQ(taggedState, TMultiImportForm::NotImported);
}
