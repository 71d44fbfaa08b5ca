// Scripts that draw into pictures: the picture targets and their bytes, the logical page with
// y-up, the ranges of TimeToX and ValueToY, and the primitives checked by their pixels.

#include "tests/script_env_functions/FunctionScripts.h"

#include "core/base/FileWrites.h"
#include "core/base/MessageService.h"
#include "evaluation/statistics/PeriodStatisticService.h"
#include "script/env/GraphPlugins.h"
#include "script/env/functions/FileDialogFunctions.h"
#include "tests/support/FullDisk.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <cerrno>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPicture>
#include <QPrinter>
#include <QTemporaryDir>

namespace {

class DrawingFunctionsTest : public FunctionScriptTest {
protected:
    // Runs the drawing statements into "PNG" bytes of a picture of pixels × pixels over a
    // 1000 × 1000 page (y-up) and decodes them; messages go to out.
    QImage Draw(const QString& statements, std::string* out = nullptr, int pixels = 100)
    {
        const std::string printed =
            Run(QStringLiteral("BeginGraphic('PNG', 1000, 1000, 0, 0, %1, %1); ").arg(pixels) + statements +
                "; SetGlobalVar('picture', EndGraphic)");
        if (out) {
            *out = printed;
        }
        return QImage::fromData(ScriptTextBytes(context->GetVariable("PICTURE").ToString()), "PNG");
    }
};

QRgb Rgb(const char* name)
{
    return QColor(QString::fromLatin1(name)).rgb();
}

} // namespace

TEST_F(DrawingFunctionsTest, PictureBytesComeBackInTheirFormat)
{
    const QDir before = QDir::current();
    for (const char* type : {"PNG", "BMP", "GIF", "JPG", "jpeg"}) {
        Run(QString("BeginGraphic('%1', 8000, 10000, 0, 0, 400, 300); ClearArea(0, 0, 8000, 10000, 'RED'); "
                    "SetGlobalVar('picture', EndGraphic)")
                .arg(type));
        const QImage image = QImage::fromData(ScriptTextBytes(context->GetVariable("PICTURE").ToString()));
        ASSERT_FALSE(image.isNull()) << type;
        EXPECT_EQ(image.size(), QSize(400, 300)) << type;
        const QColor centre = image.pixelColor(200, 150);
        EXPECT_GT(centre.red(), 240) << type;
        EXPECT_LT(centre.blue(), 20) << type;
    }
    EXPECT_EQ(context->Drawing.LogicalWidth, 8000);
    EXPECT_EQ(QDir::current(), before);
}

TEST_F(DrawingFunctionsTest, PictureBytesWrittenWithSaveStringToFileKeepEveryByte)
{
    // PNG bytes begin with 0x89, a byte that the 8-bit code page of script texts maps to a
    // character of its own; the file must get that byte back.
    QTemporaryDir dir;
    const QString file = dir.filePath("bytes.png");
    EXPECT_EQ(Run(QString("BeginGraphic('PNG', 1000, 1000, 0, 0, 40, 30); ClearArea(0, 0, 1000, 1000, 'RED'); "
                          "SaveStringToFile('%1', EndGraphic)")
                      .arg(file)),
              "");
    EXPECT_TRUE(ReadAll(file).startsWith("\x89PNG\r\n\x1a\n"));
    const QImage image(file, "PNG");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(40, 30));
    EXPECT_GT(image.pixelColor(20, 15).red(), 240);
}

TEST_F(DrawingFunctionsTest, ImageFilesAreSavedByTheirExtension)
{
    QTemporaryDir dir;
    const QString gif = dir.filePath("pic.gif");
    const QString jpeg = dir.filePath("pic.jpeg");
    EXPECT_EQ(Run(QString("BeginGraphic('%1', 2000, 1000); Print('[' + EndGraphic + ']')").arg(gif)), "[]");
    EXPECT_EQ(QImage(gif).size(), QSize(640, 480));
    // Only the first three characters of the extension count.
    EXPECT_EQ(Run(QString("BeginGraphic('%1'); EndGraphic").arg(jpeg)),
              "|Runtime Error: Unknown filetype [line: 1, column: 65, pos: 65]");
    EXPECT_FALSE(QFile::exists(jpeg));
    // The end of the run saves a picture the script left open.
    const QString png = dir.filePath("open.PNG");
    EXPECT_EQ(Run(QString("BeginGraphic('%1', 1000, 1000, 0, 0, 30, 20)").arg(png)), "");
    EXPECT_EQ(QImage(png).size(), QSize(30, 20));
}

TEST_F(DrawingFunctionsTest, BeginGraphicTakesTheGivenPageArguments)
{
    context->Drawing.OriginX = 5;
    context->Drawing.OriginY = 7;
    Run("BeginGraphic('PNG', 2000, 1000); EndGraphic");
    // A picture keeps the origin; a page starts at 0, 0 and keeps the extent.
    EXPECT_EQ(context->Drawing.LogicalWidth, 2000);
    EXPECT_EQ(context->Drawing.LogicalHeight, 1000);
    EXPECT_EQ(context->Drawing.OriginX, 5);
    Run("BeginGraphic('PREVIEW', 8000)");
    EXPECT_EQ(context->Drawing.LogicalWidth, 8000);
    EXPECT_EQ(context->Drawing.LogicalHeight, 1000);
    EXPECT_EQ(context->Drawing.OriginX, 0);
    EXPECT_EQ(context->Drawing.OriginY, 0);
}

TEST_F(DrawingFunctionsTest, OversizedPicturesAreRefused)
{
    const std::string out = Run("BeginGraphic('PNG', 1000, 1000, 0, 0, 20000, 100); Print(Length(EndGraphic))");
    EXPECT_EQ(out.substr(0, 2), "0|") << out;
    EXPECT_FALSE(context->Drawing.HasCanvas());
}

TEST_F(DrawingFunctionsTest, YUpPutsTheLogicalOriginAtTheBottom)
{
    const QImage up = Draw("ClearArea(0, 0, 500, 500, 'BLUE')");
    EXPECT_EQ(up.pixel(10, 90), Rgb("blue"));
    EXPECT_EQ(up.pixel(10, 10), Rgb("white"));
    Run("SetGlobalVar('_YUP', False)");
    const QImage down = Draw("ClearArea(0, 0, 500, 500, 'BLUE')");
    EXPECT_EQ(down.pixel(10, 10), Rgb("blue"));
    EXPECT_EQ(down.pixel(10, 90), Rgb("white")); // drawn on the first picture's pixels, made white
}

TEST_F(DrawingFunctionsTest, PrimitivesDrawWithPenAndBrush)
{
    // A filled rectangle in the left half, an ellipse on the right, a line along the top.
    const QImage image = Draw("BrushColor('GREEN'); PenColor('GREEN'); Rectangle(100, 100, 300, 300); "
                              "BrushColor('RED'); Ellipse(600, 100, 300, 300); "
                              "PenColor('BLUE'); PenWidth(3); Move(0, 900); Line(1000, 900)");
    EXPECT_EQ(image.pixel(25, 75), Rgb("green"));
    EXPECT_EQ(image.pixel(75, 75), Rgb("red"));
    EXPECT_EQ(image.pixel(50, 75), Rgb("white"));
    EXPECT_EQ(image.pixel(50, 10), Rgb("blue"));
}

TEST_F(DrawingFunctionsTest, CallsWithTooFewArgumentsDrawNothing)
{
    const QImage image = Draw("ClearArea(0, 0, 1000, 1000, 'BLACK'); ClearArea(0, 0); Line(10, 10, 900); "
                              "Rectangle(0, 0, 500); PenColor('WHITE'); Move(500, 500); Line(500, 500, 500)");
    EXPECT_EQ(image.pixel(50, 50), Rgb("black"));
    // Without arguments ClearArea whitens the whole page.
    EXPECT_EQ(Draw("ClearArea(0, 0, 1000, 1000, 'BLACK'); ClearArea").pixel(50, 50), Rgb("white"));
}

TEST_F(DrawingFunctionsTest, ArrowHeadsPointAtTheTip)
{
    // A filled head at (900, 500) pointing right: filled just before the tip, not beyond it.
    const QImage image = Draw("PenColor('RED'); Arrow(100, 500, 800, 0, True); Arrow(50, 50, 0, 0)");
    EXPECT_EQ(image.pixel(80, 50), Rgb("red"));
    EXPECT_EQ(image.pixel(70, 45), Rgb("red"));
    EXPECT_EQ(image.pixel(80, 40), Rgb("white"));
    EXPECT_EQ(image.pixel(95, 50), Rgb("white"));
    EXPECT_EQ(image.pixel(40, 40), Rgb("white"));
}

TEST_F(DrawingFunctionsTest, TextsAreWrittenUprightAndAligned)
{
    auto inkColumns = [](const QImage& image) {
        int first = image.width();
        int last = -1;
        for (int x = 0; x < image.width(); ++x) {
            for (int y = 0; y < image.height(); ++y) {
                if (qGray(image.pixel(x, y)) < 128) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
            }
        }
        return std::pair(first, last);
    };
    const auto [leftStart, leftEnd] = inkColumns(Draw("Text('WWW', 500, 600)"));
    EXPECT_GE(leftStart, 49);
    EXPECT_GT(leftEnd, 55);
    const auto [rightStart, rightEnd] = inkColumns(Draw("Text('WWW', 500, 600, 'RIGHT')"));
    EXPECT_LE(rightEnd, 51);
    const auto [centreStart, centreEnd] = inkColumns(Draw("Text('WWW', 500, 600, 'CENTER')"));
    EXPECT_NEAR((centreStart + centreEnd) / 2.0, 50, 2);
    // Two arguments: the text goes to the pen position.
    const auto [movedStart, movedEnd] = inkColumns(Draw("Move(100, 600); Text('WWW', 700)"));
    EXPECT_NEAR(movedStart, 10, 2);
    EXPECT_LT(movedEnd, 40);
}

TEST_F(DrawingFunctionsTest, RangesMapTimesAndValues)
{
    RunTable({
        {"SetRange(100, 100, 800, 800, 0, 100, EncodeDate(2024, 1, 10), EncodeDate(2024, 1, 20)); "
         "Print(TimeToX(EncodeDate(2024, 1, 15))); Print(' '); Print(ValueToY(25))",
         "500 300"},
        {"SetGlobalVar('_YUP', False); SetRange(100, 100, 800, 800, 0, 100); Print(ValueToY(25))", "700"},
        // An empty time or value range gives 0 and the plot's lower edge; far times are limited.
        {"SetRange(100, 100, 800, 800, 5, 5, EncodeDate(2024, 1, 10), EncodeDate(2024, 1, 10)); "
         "Print(TimeToX(EncodeDate(2024, 1, 15))); Print(' '); Print(ValueToY(7))",
         "0 100"},
        {"SetRange(0, 0, 1000, 1000, 0, 1, EncodeDate(2024, 1, 10), EncodeDate(2024, 1, 11)); "
         "Print(TimeToX(EncodeDate(2025, 1, 1))); Print(' '); Print(TimeToX(EncodeDate(2023, 1, 1)))",
         "32767 -32768"},
        {"SetGlobalVar('_GRAPHINCLUDINGLEGEND', True); "
         "SetRange(0, 0, 800, 800, 0, 100, EncodeDate(2024, 1, 10), EncodeDate(2024, 1, 11)); "
         "Print(TimeToX(EncodeDate(2024, 1, 10)))",
         "100"},
    });
}

TEST_F(DrawingFunctionsTest, GraphfileRendersASensorCurve)
{
    QTemporaryDir dir;
    const QString png = dir.filePath("curve.png");
    EXPECT_EQ(Run(QString("Graphfile('%1', '1', '1', 320, 200, EncodeDate(2024, 1, 10), EncodeDate(2024, 1, 11), 0, 0)")
                      .arg(png)),
              "");
    EXPECT_EQ(QImage(png).size(), QSize(320, 200));
    EXPECT_LE(context->GetVariable("_YMINAUTO").ToFloat(), 1);
    EXPECT_GE(context->GetVariable("_YMAXAUTO").ToFloat(), 23);
    const std::string out = Run(QString("Graphfile('%1', '1', '1', 320, 200000)").arg(png));
    EXPECT_NE(out.find("out of range"), std::string::npos) << out;
    EXPECT_NE(Run(QString("Graphfile('%1', '../x', '1')").arg(png)).find("Invalid sensor"), std::string::npos);
}

TEST_F(DrawingFunctionsTest, GraphfileTakesTheScriptsHeadlineAndAxisSettings)
{
    QTemporaryDir dir;
    const QString call = "Graphfile('%1', '1', '1', 640, 480, EncodeDate(2024, 1, 10), EncodeDate(2024, 1, 11), 0, 0);";
    const QString plain = dir.filePath("plain.png");
    const QString set = dir.filePath("set.png");
    EXPECT_EQ(Run(call.arg(plain)), "");
    // The values 1..24 would give an axis from 0; the script's lower limit holds it at 5.
    EXPECT_EQ(Run("SetGlobalVar('_headline', 'WWWWWWWWWWWWWWWWWWWWWWWWWWWW'); SetGlobalVar('_AXISMIN', 5); " +
                  call.arg(set)),
              "");
    EXPECT_FLOAT_EQ(context->GetVariable("_YMINAUTO").ToFloat(), 5);
    // The headline stands in the top tenth of the picture.
    const QRect headline(0, 0, 640, 48);
    EXPECT_GT(InkIn(QImage(set), headline), 2 * InkIn(QImage(plain), headline));
}

TEST_F(DrawingFunctionsTest, DevicePointsBecomeLogicalOnAPicture)
{
    RunTable({
        {"var x, y: Integer; BeginGraphic('PNG', 1000, 1000, 0, 0, 100, 100); x := 10; y := 90; "
         "DeviceToVirtual(x, y); EndGraphic; Print(x); Print(' '); Print(y)",
         "100 100"},
        {"var x, y: Integer; x := 10; y := 90; DeviceToVirtual(x, y); Print(x); Print(' '); Print(y)", "10 90"},
    });
}

// Without a printer a printed page becomes a PDF file: a folder not yet made is made, and a file
// that cannot be written is a run-time error of EndGraphic, naming the file, after which the
// script goes on.
TEST_F(DrawingFunctionsTest, APrintedPageReachesItsFileOrSaysItCannot)
{
    QTemporaryDir dir;
    QFile(dir.filePath("taken")).open(QIODevice::WriteOnly);
    QPrinter& printer = ScriptPrinter();
    const QPrinter::OutputFormat format = printer.outputFormat();
    const QString name = printer.outputFileName();
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString script = "BeginGraphic('PRINT'); Line(0, 0, 100, 100); EndGraphic; Print('end')";

    printer.setOutputFileName(dir.filePath("new/folder/page.pdf"));
    context->PageOutput.PrintDirect = true;
    EXPECT_EQ(Run(script), "end");
    EXPECT_GT(QFileInfo(dir.filePath("new/folder/page.pdf")).size(), 0);

    printer.setOutputFileName(dir.filePath("taken/page.pdf"));
    context->PageOutput.PrintDirect = true;
    const QString notWritten = FileWriteFailureText(dir.filePath("taken/page.pdf"), ENOTDIR);
    EXPECT_EQ(Run(script), ("end|Runtime Error: " + notWritten + " [line: 1, column: 46, pos: 46]").toStdString());
    EXPECT_EQ(printer.outputFileName(), dir.filePath("taken/page.pdf"));

    printer.setOutputFormat(format);
    printer.setOutputFileName(name);
}

TEST_F(DrawingFunctionsTest, APrintedPageOnAFullDiskIsARunTimeErrorAndLeavesNoFile)
{
    QTemporaryDir dir;
    QPrinter& printer = ScriptPrinter();
    const QPrinter::OutputFormat format = printer.outputFormat();
    const QString name = printer.outputFileName();
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString path = dir.filePath("page.pdf");
    printer.setOutputFileName(path);
    const int failed = OnAFullDisk(dir.path(), [&] {
        TChildChecks checks;
        context->PageOutput.PrintDirect = true;
        const std::string shown = Run("BeginGraphic('PRINT'); Line(0, 0, 100, 100); EndGraphic; Print('end')");
        checks.Check(QString::fromStdString(shown).startsWith("end|Runtime Error: " + FileWriteFailureText(path, ENOSPC)),
                     "the full disk is a run-time error: " + QString::fromStdString(shown));
        checks.Check(!QFileInfo::exists(path), "no page file is left");
        return checks.Failed();
    });
    printer.setOutputFormat(format);
    printer.setOutputFileName(name);
    if (failed == NoFullDiskHere)
        GTEST_SKIP() << "no full disk can be made here (root only)";
    EXPECT_EQ(failed, 0);
}

TEST_F(DrawingFunctionsTest, TextHeightDefaultsToATwentiethOfThePage)
{
    auto inkRows = [](const QImage& image) {
        int rows = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qGray(image.pixel(x, y)) < 200) {
                    ++rows;
                    break;
                }
            }
        }
        return rows;
    };
    // Twice the height set before any picture exists gives about twice the ink.
    const int automatic = inkRows(Draw("Text('HH', 100, 900)"));
    Run("FontHeight(100)");
    const int doubled = inkRows(Draw("Text('HH', 100, 900)"));
    EXPECT_GT(automatic, 2);
    EXPECT_NEAR(doubled, 2 * automatic, 2);
}

TEST_F(DrawingFunctionsTest, AxesAreDrawnInTheirRectangle)
{
    std::string out;
    const QImage image =
        Draw("SetGlobalVar('_AxisStep', 25); Print(DrawValueAxis(0, 100, 'LEFT', 'BLUE', '', '', 300, 200, 600, 600)); "
             "Print(' '); Print(DrawTimeAxis(EncodeDate(2024, 1, 10), EncodeDate(2024, 1, 11), 'BOTTOM', 'RED'))",
             &out);
    EXPECT_EQ(out.substr(0, 6), "25,00 ") << out;
    // The value axis runs up the rectangle's left edge, the time axis along its lower edge.
    EXPECT_EQ(image.pixel(30, 50), Rgb("blue"));
    EXPECT_EQ(image.pixel(60, 80), Rgb("red"));
    EXPECT_EQ(context->Drawing.Range.X2, 900);
}

// The axes a script draws, alone or under Graph, size labels and ticks by the rectangle they stand
// at (labels a twentieth of its height), not by the page, so the labels stay next to the axes.
TEST_F(DrawingFunctionsTest, AxisLabelsAndTicksStayNextToTheirRectangle)
{
    const struct {
        const char* statements;
        QList<QRect> inked; // next to the axes
        QList<QRect> blank; // farther off
    } cases[] = {
        // The value axis at x 150 (pixels) from row 100 to 400, the time axis along row 400.
        {"DrawValueAxis(0, 100, 'LEFT', 'BLACK', '', '', 300, 200, 600, 600); "
         "DrawTimeAxis(EncodeDate(2024, 1, 10), EncodeDate(2024, 1, 11), 'BOTTOM', 'BLACK')",
         {QRect(75, 0, 73, 500), QRect(160, 402, 340, 48)},
         {QRect(0, 0, 75, 500), QRect(0, 470, 500, 30)}},
        // The value axis at x 150 from row 250 to 350, the time axis along row 350.
        {"SetGlobalVar('_VALUEAXIS', True); Graph('1', '1', 300, 300, 600, 200, "
         "EncodeDate(2024, 1, 10), EncodeDate(2024, 1, 11), 0, 0)",
         {QRect(110, 240, 38, 100)},
         {QRect(0, 0, 100, 500), QRect(0, 390, 500, 110)}},
    };
    for (const auto& c : cases) {
        const QImage image = Draw(c.statements, nullptr, 500);
        ASSERT_EQ(image.width(), 500) << c.statements;
        for (const QRect& near : c.inked) {
            EXPECT_GT(InkIn(image, near), 0) << c.statements;
        }
        for (const QRect& far : c.blank) {
            EXPECT_EQ(InkIn(image, far), 0) << c.statements;
        }
    }
}

TEST_F(DrawingFunctionsTest, AnimationFramesBecomeALoopingGif)
{
    QTemporaryDir dir;
    const QString gif = dir.filePath("anim.gif");
    // Three frames of a square moving right, and a fourth left open.
    EXPECT_EQ(Run(QString("var i: Integer; for i := 0 to 2 do begin BeginGraphic('ANIMATION', 1000, 1000, 0, 0, 60, 40); "
                          "ClearArea(i * 300, 0, 300, 1000, 'RED'); EndGraphic; end; "
                          "BeginGraphic('ANIMATION', 1000, 1000, 0, 0, 60, 40); ClearArea(600, 0, 300, 1000, 'RED'); "
                          "SaveAnimation('%1'); SaveAnimation('%1')")
                      .arg(gif)),
              "");
    // The frame left open joins a new animation when the run ends.
    EXPECT_EQ(context->Drawing.AnimationFrames().size(), 1u);
    QImageReader reader(gif);
    EXPECT_EQ(reader.imageCount(), 3);
    EXPECT_EQ(reader.loopCount(), -1);
    std::vector<QImage> frames;
    for (QImage frame; reader.read(&frame);) {
        frames.push_back(frame);
        EXPECT_EQ(reader.nextImageDelay(), 100);
    }
    ASSERT_EQ(frames.size(), 3u);
    // Cropped frames are laid over the one before: each frame shows its square on white.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(frames[size_t(i)].size(), QSize(60, 40));
        EXPECT_EQ(frames[size_t(i)].pixelColor(i * 18 + 9, 20), QColor(Qt::red)) << i;
        EXPECT_EQ(frames[size_t(i)].pixelColor(((i + 1) % 3) * 18 + 9, 20), QColor(Qt::white)) << i;
    }
}

// An animation that cannot be written is an error of the script, and it is gone all the same.
TEST_F(DrawingFunctionsTest, AnAnimationThatCannotBeSavedIsReportedAndDiscarded)
{
    const std::string out = Run("BeginGraphic('ANIMATION', 1000, 1000, 0, 0, 60, 40); ClearArea(0, 0, 300, 1000, 'RED');"
                                "EndGraphic; SaveAnimation('/no/such/folder/anim.gif'); Print('on')");
    EXPECT_EQ(out.substr(0, 18), "on|Runtime Error: ") << out;
    EXPECT_NE(out.find("anim.gif"), std::string::npos) << out;
    EXPECT_TRUE(context->Drawing.AnimationFrames().empty());
    EXPECT_FALSE(QFileInfo::exists("/no/such/folder/anim.gif"));
}

TEST_F(DrawingFunctionsTest, GraphDrawsTheCurveIntoThePlotOfTheLegend)
{
    std::string out;
    const QImage image = Draw("SetGlobalVar('_GRAPHCOLOR', 'RED'); SetGlobalVar('_GRAPHINCLUDINGLEGEND', True); "
                              "SetGlobalVar('_VALUEAXIS', False); SetGlobalVar('_TIMEAXIS', False); "
                              "Graph('1', '1', 0, 0, 1000, 1000, EncodeDate(2024, 1, 10), EncodeDate(2024, 1, 11), 0, 0)",
                              &out);
    EXPECT_EQ(out, "");
    EXPECT_EQ(context->Drawing.Range.Plot, QRect(125, 125, 750, 750));
    // The automatic range holds the day's values and becomes the context's.
    const double min = context->GetVariable("_YMINAUTO").ToFloat();
    const double max = context->GetVariable("_YMAXAUTO").ToFloat();
    EXPECT_LE(min, 1);
    EXPECT_GE(max, 23);
    EXPECT_EQ(context->YMin, float(min));
    EXPECT_EQ(context->YMax, float(max));
    // Every red pixel lies in the plot (12..88 on the 100-pixel picture); the curve rises to the right.
    int red = 0, left = 100, right = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            if (image.pixel(x, y) == Rgb("red")) {
                ++red;
                EXPECT_TRUE(x >= 11 && x <= 89 && y >= 11 && y <= 89) << x << "," << y;
                if (y > 70) left = std::min(left, x);
                if (y < 30) right = std::max(right, x);
            }
        }
    }
    EXPECT_GT(red, 20);
    EXPECT_LT(left, 40);
    EXPECT_GT(right, 60);
    EXPECT_NE(Run("BeginGraphic('PNG'); Graph('1', '99', 0, 0, 100, 100); EndGraphic").find("Error"), std::string::npos);
}

TEST_F(DrawingFunctionsTest, GraphTakesTheScriptsBarWidthAndRangeLimits)
{
    // The day's hourly values as filled bars side by side, each half as wide with _BARWIDTH 50.
    const QString bar = "SetGlobalVar('_GRAPHCOLOR', 'RED'); SetGlobalVar('_GRAPHFILL', True); "
                        "SetGlobalVar('_VALUEAXIS', False); SetGlobalVar('_TIMEAXIS', False); %1"
                        "Graph('1', '1', 0, 0, 1000, 1000, EncodeDate(2024, 1, 10), EncodeDate(2024, 1, 11), 0, 0, 2, 0, 0)";
    auto redWidth = [](const QImage& image) {
        int red = 0;
        for (int x = 0; x < image.width(); ++x)
            red += image.pixel(x, 320) == Rgb("red") ? 1 : 0;
        return red;
    };
    const int full = redWidth(Draw(bar.arg(""), nullptr, 400));
    const int half = redWidth(Draw(bar.arg("SetGlobalVar('_BARWIDTH', 50); "), nullptr, 400));
    EXPECT_GT(full, 300);
    EXPECT_NEAR(half, full / 2, full / 10); // the bars' outlines widen them a little
    // The automatic range keeps within the script's limits.
    Draw("SetGlobalVar('_AXISMIN', 5); SetGlobalVar('_VALUEAXIS', False); SetGlobalVar('_TIMEAXIS', False); "
         "Graph('1', '1', 0, 0, 1000, 1000, EncodeDate(2024, 1, 10), EncodeDate(2024, 1, 11), 0, 0)");
    EXPECT_GE(context->GetVariable("_YMINAUTO").ToFloat(), 5);
}

TEST_F(DrawingFunctionsTest, SumGraphFileWritesASumsDiagram)
{
    RegisterPeriodStatisticService();
    QTemporaryDir dir;
    const QString png = dir.filePath("sums.png");
    EXPECT_EQ(Run(QString("SetGlobalVar('_GRAPHCOLOR', 'BLUE'); SetGlobalVar('_GRAPHFILL', True); "
                          "SumGraphFile('%1', '1', '1', 300, 200, EncodeDate(2024, 1, 10), EncodeDate(2024, 1, 11), "
                          "0, 0, 2, 21600)")
                      .arg(png)),
              "");
    const QImage image(png);
    ASSERT_EQ(image.size(), QSize(300, 200));
    int blue = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 300; ++x) {
            blue += image.pixel(x, y) == Rgb("blue") ? 1 : 0;
        }
    }
    EXPECT_GT(blue, 100);
    EXPECT_FALSE(context->Curves.IncludeLegend);
    EXPECT_GE(context->GetVariable("_YMAXAUTO").ToFloat(), 5 * 24 / 2);
    EXPECT_NE(Run(QString("SumGraphFile('%1', '1', '1', 30, 20)").arg(dir.filePath("s.tif"))).find("Unknown filetype"),
              std::string::npos);
    PeriodStatisticService::Register(nullptr);
}

// The sums diagram is kept as GIF, BMP or PNG; a JPEG name, a picture type alone or another
// extension writes nothing.
TEST_F(DrawingFunctionsTest, SumGraphFileRefusesJpegAndOtherTypes)
{
    RegisterPeriodStatisticService();
    QTemporaryDir dir;
    const auto sums = [&](const QString& name) {
        return Run(QString("SumGraphFile('%1', '1', '1', 30, 20, EncodeDate(2024, 1, 10), EncodeDate(2024, 1, 11))")
                       .arg(name));
    };
    for (const char* name : {"s.jpg", "s.JPEG", "s.tif", "png", "s"}) {
        const QString file = QString::fromLatin1(name).contains('.') ? dir.filePath(name) : QString::fromLatin1(name);
        EXPECT_NE(sums(file).find("Unknown filetype"), std::string::npos) << name;
        EXPECT_FALSE(QFile::exists(file)) << name;
    }
    for (const char* name : {"s.gif", "s.bmp", "s.PNG"}) {
        EXPECT_EQ(sums(dir.filePath(name)), "") << name;
        EXPECT_EQ(QImage(dir.filePath(name)).size(), QSize(30, 20)) << name;
    }
    PeriodStatisticService::Register(nullptr);
}

// A graph type of -1 is the sensor's own, as a type left out is; before, it drew no sums at all.
TEST_F(DrawingFunctionsTest, SumGraphOfTypeMinusOneDrawsTheSensorsOwnType)
{
    RegisterPeriodStatisticService();
    QTemporaryDir dir;
    const auto sums = [&](const QString& graphType) {
        const QString png = dir.filePath(graphType + ".png");
        Run(QString("SumGraphFile('%1', '1', '1', 300, 200, EncodeDate(2024, 1, 10), EncodeDate(2024, 1, "
                    "11), 0, 0, "
                    "%2, 21600)")
                .arg(png, graphType));
        return QImage(png);
    };
    const QString own = QString::fromStdString(Run("Print(GetSensorConfig('GraphType', '1', '1'))"));
    const QImage ownType = sums(own);
    ASSERT_FALSE(ownType.isNull()) << own.toStdString();
    EXPECT_NE(ownType, sums("99"));
    EXPECT_EQ(sums("-1"), ownType);
    PeriodStatisticService::Register(nullptr);
}

TEST_F(DrawingFunctionsTest, DrawingWithoutDestinationGoesOverThePluginsGraph)
{
    QTemporaryDir dir;
    QFile script(dir.filePath(QStringLiteral("Draw.pas")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Two pages on the window: the second replaces the first; the run ends with its page open.
    script.write("BeginGraphic(''); ClearArea(1000, 1000, 1000, 1000, 'BLUE'); EndGraphic;\n"
                 "BeginGraphic(''); ClearArea(1000, 1000, 1000, 1000, 'RED');\n");
    script.close();
    std::vector<std::shared_ptr<const QPicture>> shown;
    TGraphPluginContext context;
    context.Surface.Size = [] { return QSize(800, 1000); };
    context.Surface.Show = [&](std::shared_ptr<const QPicture> drawing) { shown.push_back(std::move(drawing)); };
    TMessageCapture messages;
    TGraphPluginService().RunPlugin(pkGraph, script.fileName(), context);
    EXPECT_TRUE(messages.Messages().isEmpty()) << messages.Messages().join('|').toStdString();
    ASSERT_EQ(shown.size(), 2u); // the page left open is shown when the run ends, and stays
    EXPECT_TRUE(shown[0] && shown[1]);

    // The window's page of 8000 x 10000, from (0, 0) for a page, with y up: logical (1000, 1000)
    // lies at pixel (100, 900) of an 800 x 1000 surface.
    QImage surface(800, 1000, QImage::Format_RGB32);
    surface.fill(Qt::white);
    QPainter painter(&surface);
    painter.drawPicture(0, 0, *shown[1]);
    painter.end();
    EXPECT_EQ(surface.pixelColor(150, 850), QColor(Qt::red));
    EXPECT_EQ(surface.pixelColor(95, 850), QColor(Qt::white));
    EXPECT_EQ(surface.pixelColor(150, 905), QColor(Qt::white));
}
