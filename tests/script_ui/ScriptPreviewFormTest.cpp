// The preview of a script's pages offscreen: pages counted and shown one at a time by running
// the program again, the track bar and caption, printing a range of pages (one run and one job
// per page), saving the page, properties set by name, and the window closing with its program.

#include "script/engine/runtime/ProgramRun.h"
#include "script/env/functions/FileDialogFunctions.h"
#include "script/ui/ScriptPreviewForm.h"
#include "tests/script_ui/ScriptWindowFixture.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QSlider>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Three pages, red, green and blue; each counts in DRAWN how often it was drawn.
const char ThreePages[] = "BeginGraphic('PREVIEW'); ClearArea(0, 0, 1000, 1000, 'RED'); "
                          "SetGlobalVar('drawn', GetGlobalVar('drawn') + '1'); EndGraphic;\n"
                          "BeginGraphic('PREVIEW'); ClearArea(0, 0, 1000, 1000, 'GREEN'); "
                          "SetGlobalVar('drawn', GetGlobalVar('drawn') + '2'); EndGraphic;\n"
                          "BeginGraphic('PREVIEW'); ClearArea(0, 0, 1000, 1000, 'BLUE'); "
                          "SetGlobalVar('drawn', GetGlobalVar('drawn') + '3'); EndGraphic;\n";

class ScriptPreviewFormTest : public ScriptWindowFixture {
protected:
    void SetUp() override
    {
        RegisterScriptPreviewService(true);
        context->SetVariable("DRAWN", QString());
    }
    void TearDown() override
    {
        CloseContext();
        RegisterScriptPreviewService(false);
    }
    static TScriptPreviewForm* Preview()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* form = dynamic_cast<TScriptPreviewForm*>(widget); form != nullptr && form->isVisible()) {
                return form;
            }
        }
        return nullptr;
    }
    static QSlider* TrackBar() { return Preview()->findChild<QSlider*>("PageTrackBar"); }
    // Handles events until the condition holds or a generous time has passed.
    static bool WaitFor(const std::function<bool()>& condition)
    {
        QDeadlineTimer deadline(10000);
        while (!condition() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return condition();
    }
    QString Drawn() const { return context->GetVariable("DRAWN").ToString(); }
    QColor PageColor() { return Preview()->PagePicture().pixelColor(10, 10); }
};

TEST_F(ScriptPreviewFormTest, PagesAreCountedAndShownOneAtATime)
{
    EXPECT_EQ(Run(ThreePages), "");
    ASSERT_NE(Preview(), nullptr);
    // The first run drew every page; the preview runs again in one-page mode to count them.
    ASSERT_TRUE(WaitFor([&] { return TrackBar()->maximum() == 3; }));
    WaitFor([&] { return Drawn().size() == 4; });
    EXPECT_EQ(Drawn(), "1231");
    EXPECT_TRUE(TrackBar()->isEnabled());
    EXPECT_EQ(Preview()->windowTitle(), "Preview - Page 1 [3]");
    EXPECT_EQ(PageColor(), QColor(Qt::red));

    context->SetVariable("DRAWN", QString());
    TrackBar()->setValue(2);
    EXPECT_EQ(Drawn(), "2");
    EXPECT_EQ(PageColor(), QColor(0, 128, 0));
    EXPECT_EQ(Preview()->windowTitle(), "Preview - Page 2 [3]");

    // Page Down shows the next page without moving the track bar, also when the track bar has
    // the focus; past the last page is empty, and Page Up comes back.
    QKeyEvent pageDown(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QKeyEvent pageUp(QEvent::KeyPress, Qt::Key_PageUp, Qt::NoModifier);
    QApplication::sendEvent(TrackBar(), &pageDown);
    EXPECT_EQ(PageColor(), QColor(Qt::blue));
    EXPECT_EQ(TrackBar()->value(), 2);
    QApplication::sendEvent(Preview(), &pageDown);
    EXPECT_EQ(PageColor(), QColor(Qt::white));
    QApplication::sendEvent(TrackBar(), &pageUp);
    EXPECT_EQ(PageColor(), QColor(Qt::blue));
    EXPECT_EQ(TrackBar()->value(), 2);
    EXPECT_EQ(Drawn(), "233");
}

TEST_F(ScriptPreviewFormTest, OnePageDisablesTheTrackBar)
{
    context->Pages.PreviewMode = true; // as the editor runs with its preview on
    EXPECT_EQ(Run("BeginGraphic('PREVIEW', 1000, 1000, 0, 0, 200, 100); ClearArea(0, 0, 1000, 1000, 'RED'); "
                  "EndGraphic"),
              "");
    ASSERT_NE(Preview(), nullptr);
    EXPECT_EQ(Preview()->PagePicture().size(), QSize(200, 100));
    EXPECT_EQ(PageColor(), QColor(Qt::red));
    Flush();
    EXPECT_FALSE(TrackBar()->isEnabled());
    EXPECT_EQ(Preview()->windowTitle(), "Preview - Page 1 [1]");
}

TEST_F(ScriptPreviewFormTest, PrintingARangeRunsOncePerPage)
{
    std::vector<std::unique_ptr<QImage>> jobs;
    TScriptFileDialogs& dialogs = ScriptFileDialogs();
    const auto realJob = dialogs.PrintJob;
    dialogs.PrintJob = [&]() -> TScriptPrintJob {
        jobs.push_back(std::make_unique<QImage>(100, 100, QImage::Format_RGB32));
        jobs.back()->fill(Qt::white);
        return {jobs.back().get(), {}};
    };
    Run(ThreePages);
    ASSERT_TRUE(WaitFor([&] { return TrackBar()->maximum() == 3; }));
    context->SetVariable("DRAWN", QString());

    Preview()->PrintPages({TPrintRange::Pages, 2, 3});
    dialogs.PrintJob = realJob;
    EXPECT_EQ(Drawn(), "23");
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0]->pixelColor(50, 50), QColor(0, 128, 0));
    EXPECT_EQ(jobs[1]->pixelColor(50, 50), QColor(Qt::blue));
    // The printed page keeps a border: its corner stays white.
    EXPECT_EQ(jobs[0]->pixelColor(1, 1), QColor(Qt::white));
    // Afterwards the preview is the preview again, on the page of its track bar.
    EXPECT_TRUE(context->PageOutput.PreviewEnabled);
    EXPECT_FALSE(context->PageOutput.PrintDirect);
    EXPECT_EQ(context->Pages.PageToShow, 1);
    EXPECT_EQ(context->Pages.PageCount, 3);
    EXPECT_EQ(PageColor(), QColor(Qt::red));
}

TEST_F(ScriptPreviewFormTest, SavesThePageAndSetsPropertiesByName)
{
    context->Pages.PreviewMode = true;
    Run("BeginGraphic('PREVIEW'); ClearArea(0, 0, 1000, 1000, 'RED'); EndGraphic;\n"
        "SetProperty('pagetrackbar', 'ToolTip', 'Pages');\n"
        "SetProperty('PageTrackBar', 'NoSuchProperty', 5);\n"
        "SetProperty('PageTrackBar', 'maximum', 'not a number');");
    ASSERT_NE(Preview(), nullptr);
    EXPECT_EQ(TrackBar()->toolTip(), "Pages");
    EXPECT_EQ(TrackBar()->maximum(), 1);

    QTemporaryDir dir;
    ASSERT_EQ(Preview()->SavePage(dir.filePath("page")), "");
    EXPECT_EQ(QImage(dir.filePath("page.png")).pixelColor(5, 5), QColor(Qt::red));
}

TEST_F(ScriptPreviewFormTest, ClosingThePreviewReleasesItsProgram)
{
    context->Pages.PreviewMode = true;
    Run("BeginGraphic('PREVIEW'); EndGraphic");
    ASSERT_NE(Preview(), nullptr);
    // The preview keeps the program for its reruns.
    EXPECT_TRUE(context->Windows.KeepsProgram());
    Preview()->close();
    Flush();
    EXPECT_EQ(context->Windows.Preview, nullptr);
    EXPECT_FALSE(context->Windows.KeepsProgram());
    EXPECT_FALSE(context->Pages.PageCountChanged);
}

} // namespace
