/*
 * Shows one page of a script's drawing and gets another page by running the program again. The
 * page wanted goes into the context's Pages.PageToShow, Rerun executes the program, and PImage
 * repaints from Picture. Page counts come back through PageCountChanged into SetPageCount, which
 * adjusts the track bar and the caption. The context is held weakly and the program is looked up
 * for each use, so the methods have to cope with either being gone. Finish detaches the window
 * from the context and has to run while Picture still exists.
 */
#include "script/ui/ScriptPreviewForm.h"

#include "core/base/FileWrites.h"
#include "core/base/MessageService.h"
#include "core/base/PrintSetup.h"
#include "core/ui/FormTranslation.h"
#include "script/engine/runtime/ProgramRun.h"
#include "script/env/ScriptContext.h"
#include "script/env/ScriptRuns.h"
#include "script/env/functions/FileDialogFunctions.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QMetaProperty>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSlider>
#include <QVBoxLayout>

namespace {

// Text numbers that SetTag attaches to the menu entries before TranslateComponents runs.
constexpr int FileText = 65;
constexpr int SaveText = 178;
constexpr int PrintText = 81;
const QSize DefaultPageSize(640, 480);

// Shows the page picture as drawn, from its top left corner, unscaled.
class TPagePicture : public QWidget {
public:
    TPagePicture(const QImage& picture, QWidget* parent) : QWidget(parent), Picture(picture) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The widget can be larger than the picture, so the area outside it is painted white as
        // well.
        painter.fillRect(rect(), Qt::white);
        painter.drawImage(0, 0, Picture);
    }

private:
    // A reference, not a copy: when resizeEvent assigns a new image to the form's Picture, the
    // next paint shows it without this widget being told.
    const QImage& Picture;
};

// Works on the shared ScriptPrinter, so the printer chosen in the dialog is the one later used. A
// page count of 0 is treated as 1, which gives the range 1 to 1. Cancelling returns nullopt and
// leaves the print setup's orientation untouched.
std::optional<TPrintRange> AskPrintRangeWithDialog(int pageCount, QWidget* parent)
{
    QPrinter& printer = ScriptPrinter();
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintCurrentPage);
    dialog.setMinMax(1, std::max(pageCount, 1));
    dialog.setFromTo(1, std::max(pageCount, 1));
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    SetPrintSetupOrientation(printer.pageLayout().orientation());
    switch (dialog.printRange()) {
    case QAbstractPrintDialog::CurrentPage:
        return TPrintRange{TPrintRange::Current};
    case QAbstractPrintDialog::PageRange:
        return TPrintRange{TPrintRange::Pages, dialog.fromPage(), dialog.toPage()};
    // Whatever is neither the current page nor a page range counts as all pages.
    default:
        return TPrintRange{TPrintRange::All};
    }
}

QString AskSaveNameWithDialog(QWidget* parent)
{
    return QFileDialog::getSaveFileName(parent, {}, {}, QStringLiteral("PNG (*.png)"));
}

} // namespace

std::function<std::optional<TPrintRange>(int, QWidget*)> TScriptPreviewForm::AskPrintRange = AskPrintRangeWithDialog;
std::function<QString(QWidget*)> TScriptPreviewForm::AskSaveName = AskSaveNameWithDialog;

// A missing size becomes 640 x 480, and a size such as 0 x 200 is raised to 1 x 200, because a
// QImage without width or height is null and cannot be painted on.
TScriptPreviewForm::TScriptPreviewForm(const std::shared_ptr<TScriptContext>& context, TProgramRun& program,
                                       const std::optional<QSize>& size)
    : Context(context), ProgramRun(&program), ProgramSerial(program.Serial),
      Picture(size.value_or(DefaultPageSize).expandedTo(QSize(1, 1)), QImage::Format_RGB32),
      PImage(new TPagePicture(Picture, this)), PageTrackBar(new QSlider(Qt::Horizontal, this))
{
    // The window deletes itself after closing, so nobody who holds the pointer may delete it or
    // keep using it.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("ScriptPreviewForm"));
    Picture.fill(Qt::white);

    auto* central = new QWidget(this);
    // The object names are more than labels: SetPreviewProperty finds its component by them, so
    // renaming one breaks scripts that set its properties.
    central->setObjectName(QStringLiteral("PreviewClient"));
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* panel = new QWidget(central);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto* panelLayout = new QVBoxLayout(panel);
    PageTrackBar->setObjectName(QStringLiteral("PageTrackBar"));
    // Moves the slider from its initial value 0 to 1. This happens before valueChanged is
    // connected below; otherwise the program would be run from inside the constructor.
    PageTrackBar->setRange(1, 1);
    PageTrackBar->setEnabled(false);
    PageTrackBar->setTickPosition(QSlider::TicksBelow);
    panelLayout->addWidget(PageTrackBar);
    PImage->setObjectName(QStringLiteral("PImage"));
    PImage->setMinimumSize(1, 1);
    layout->addWidget(panel);
    layout->addWidget(PImage, 1);
    setCentralWidget(central);
    connect(PageTrackBar, &QSlider::valueChanged, this, &TScriptPreviewForm::ChangePage);
    PageTrackBar->installEventFilter(this);

    menuBar()->setObjectName(QStringLiteral("MainMenu"));
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("Datei1"));
    SetTag(file, FileText);
    QAction* save = file->addAction(QStringLiteral("&Save"));
    save->setObjectName(QStringLiteral("SaveGIFMenuItem"));
    SetTag(save, SaveText);
    connect(save, &QAction::triggered, this, [this] {
        if (const QString name = AskSaveName(this); !name.isEmpty()) {
            if (const QString error = SavePage(name); !error.isEmpty())
                ShowMessage(error);
        }
    });
    QAction* print = file->addAction(QStringLiteral("&Print"));
    print->setObjectName(QStringLiteral("PrintMenuItem"));
    SetTag(print, PrintText);
    connect(print, &QAction::triggered, this, [this] {
        // The track bar's maximum serves as the page count, as SetPageCount keeps the two equal,
        // with 1 as the least.
        if (const std::optional<TPrintRange> range = AskPrintRange(PageTrackBar->maximum(), this)) {
            PrintPages(*range);
        }
    });
    QAction* animate = file->addAction(QStringLiteral("Animate"));
    animate->setObjectName(QStringLiteral("Animate1"));
    connect(animate, &QAction::triggered, this, &TScriptPreviewForm::Animate);
    TranslateComponents(this);

    // Without a setting the attribute keeps Qt's default; a setting of true turns painting
    // directly on screen off.
    if (const std::optional<bool> doubleBuffered = DoubleBufferedSetting(*context)) {
        setAttribute(Qt::WA_PaintOnScreen, !*doubleBuffered);
    }
    // The callback captures this, so Finish has to clear it before the window goes. Called from
    // the window's own thread it takes effect at once; from another thread it is queued.
    context->Pages.PageCountChanged = [this](int count) {
        // Runs end in their own thread; the window counts its pages in its own.
        QMetaObject::invokeMethod(this, [this, count] { SetPageCount(count); });
    };
    // Adds the menu and the track bar panel to the picture's height, so that PImage gets about the
    // picture's own size and the page need not be drawn again on opening.
    resize(Picture.width(), Picture.height() + menuBar()->sizeHint().height() + panel->sizeHint().height());
    UpdateCaption();
}

TScriptPreviewForm::~TScriptPreviewForm()
{
    Finish();
}

// The stored pointer is never dereferenced directly. LiveProgram checks it together with the
// serial, and callers have to test the result for null.
TProgramRun* TScriptPreviewForm::Program() const
{
    return LiveProgram(ProgramRun, ProgramSerial);
}

void TScriptPreviewForm::ShowPage()
{
    PImage->update();
}

void TScriptPreviewForm::UpdateCaption()
{
    const std::shared_ptr<TScriptContext> context = Context.lock();
    setWindowTitle(PreviewCaption(PageTrackBar->value(), context ? context->Pages.PageCount : 1));
}

void TScriptPreviewForm::SetPageCount(int count)
{
    {
        // Lowering the maximum can move the slider: at page 5, a count of 3 pulls it to 3.
        // Unblocked, that would call ChangePage and run the program again while it may still be
        // reporting its count.
        const QSignalBlocker quiet(PageTrackBar);
        PageTrackBar->setEnabled(count > 1);
        PageTrackBar->setMaximum(std::max(count, 1));
    }
    UpdateCaption();
    const std::shared_ptr<TScriptContext> context = Context.lock();
    // The exchange clears the request as it is read, so one request leads to one rerun, even
    // though that rerun may report a count again.
    if (context && std::exchange(context->PageOutput.RecountPages, false)) {
        // Once the run that opened the window is over.
        QMetaObject::invokeMethod(this, [this] { Rerun(true); }, Qt::QueuedConnection);
    }
}

// Does nothing while the program is already running, which also stops a rerun from starting inside
// another. The page to show must be set in the context beforehand. A failing run is logged, not
// shown in a message, and whatever was drawn until then stays visible.
void TScriptPreviewForm::Rerun(bool clear)
{
    TProgramRun* program = Program();
    const std::shared_ptr<TScriptContext> context = Context.lock();
    if (program == nullptr || context == nullptr || program->IsRunning()) {
        return;
    }
    context->Pages.BlockCounter = 0;
    if (clear) {
        Picture.fill(Qt::white);
    }
    QStringList messages;
    QString result;
    if (!ExecuteScriptProgram(*program, &messages, false, 0, result)) {
        LogProgramLine(QStringLiteral("Script preview: ") + messages.join(QLatin1Char(' ')));
    }
    PImage->update();
}

// The page is stored even if Rerun then declines, so the next run that does take place draws it.
void TScriptPreviewForm::ChangePage(int page)
{
    if (const std::shared_ptr<TScriptContext> context = Context.lock()) {
        context->Pages.PageToShow = page;
    }
    UpdateCaption();
    Rerun(true);
}

void TScriptPreviewForm::Animate()
{
    for (int page = 1; page <= PageTrackBar->maximum(); ++page) {
        // The signal is blocked and ChangePage called directly because setValue emits nothing when
        // the value stays the same: starting on page 1, the first step would otherwise draw
        // nothing. It also avoids drawing the other pages twice.
        const QSignalBlocker quiet(PageTrackBar);
        PageTrackBar->setValue(page);
        ChangePage(page);
    }
}

void TScriptPreviewForm::PrintPages(const TPrintRange& range)
{
    const std::shared_ptr<TScriptContext> context = Context.lock();
    if (context == nullptr || Program() == nullptr) {
        return;
    }
    // PrintScriptPages gets the rerun as a callback and calls for runs as the range needs. The
    // picture is not cleared for them, so the page on screen stays.
    PrintScriptPages(*context, range, PageTrackBar->value(), [this] { Rerun(false); });
    // The print runs told other counts; the preview keeps its own.
    SetPageCount(context->Pages.PageCount);
}

QString TScriptPreviewForm::SavePage(const QString& fileName)
{
    // "page" becomes "page.png", while "page.img" keeps its name; the content is PNG in both
    // cases.
    const QString name = QFileInfo(fileName).suffix().isEmpty() ? fileName + QStringLiteral(".png") : fileName;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString error = SaveImageFileSaying(Picture, name, "PNG");
    QApplication::restoreOverrideCursor();
    return error;
}

// Names are compared without regard to case, so "pagetrackbar" and "ENABLED" reach the slider's
// enabled property. If several children share a name, the last one found is used. An unknown
// component or property, or a value with no Qt counterpart, is ignored silently.
void TScriptPreviewForm::SetPreviewProperty(const QString& component, const QString& property, const TVariant& value)
{
    QObject* found = nullptr;
    for (QObject* child : findChildren<QObject*>()) {
        if (child->objectName().compare(component, Qt::CaseInsensitive) == 0) {
            found = child;
        }
    }
    const QVariant written = QtPropertyValue(value);
    if (found == nullptr || !written.isValid()) {
        return;
    }
    const QMetaObject* meta = found->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty candidate = meta->property(i);
        if (QString::fromLatin1(candidate.name()).compare(property, Qt::CaseInsensitive) == 0) {
            candidate.write(found, written);
            return;
        }
    }
}

// Changes PageToShow relative to the page shown, not to the slider: from page 2, Page Down asks
// for 3. True means the key is used up, even if Rerun declined to run.
bool TScriptPreviewForm::StepPage(const QKeyEvent& key)
{
    const int step = key.key() == Qt::Key_PageDown ? 1 : key.key() == Qt::Key_PageUp ? -1 : 0;
    const std::shared_ptr<TScriptContext> context = Context.lock();
    if (step == 0 || context == nullptr) {
        return false;
    }
    context->Pages.PageToShow += step;
    Rerun(true);
    return true;
}

void TScriptPreviewForm::keyPressEvent(QKeyEvent* event)
{
    if (!StepPage(*event)) {
        QMainWindow::keyPressEvent(event);
    }
}

bool TScriptPreviewForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == PageTrackBar && event->type() == QEvent::KeyPress) {
        // True keeps Page Up/Down from the slider, which would otherwise move by its own page
        // step. Other keys, such as the arrows, give false and still reach it.
        return StepPage(static_cast<const QKeyEvent&>(*event));
    }
    return QMainWindow::eventFilter(watched, event);
}

void TScriptPreviewForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    TProgramRun* program = Program();
    const std::shared_ptr<TScriptContext> context = Context.lock();
    const QSize size = PImage->size().expandedTo(QSize(1, 1));
    // A page being drawn keeps its picture; the new size shows from the next run.
    if (program == nullptr || context == nullptr || program->IsRunning() || size == Picture.size()) {
        return;
    }
    Picture = QImage(size, QImage::Format_RGB32);
    Picture.fill(Qt::white);
    // Set just around the rerun, which redraws the page at the new size. The picture is already
    // white, hence no clearing there.
    context->PageOutput.SuppressRepaint = true;
    Rerun(false);
    context->PageOutput.SuppressRepaint = false;
}

void TScriptPreviewForm::ClosePreview()
{
    // Must be set before close(), because closeEvent runs Finish within that call and Finish reads
    // the flag.
    ClosedByContext = true;
    close();
}

void TScriptPreviewForm::closeEvent(QCloseEvent* event)
{
    Finish();
    event->accept();
}

// Reached from closeEvent and again from the destructor; Finished makes the second call do
// nothing. The destructor covers a window destroyed without having been closed.
void TScriptPreviewForm::Finish()
{
    if (std::exchange(Finished, true)) {
        return;
    }
    const std::shared_ptr<TScriptContext> context = Context.lock();
    if (context == nullptr) {
        return;
    }
    // A page still drawn on this picture ends with it.
    if (context->PageOutput.PageOpen && !context->PageOutput.PrintDirect) {
        context->Drawing.EndDevice();
        context->PageOutput.PageOpen = false;
    }
    context->Pages.PageCountChanged = nullptr;
    // The context may already point to a newer preview, which must not be cleared.
    if (context->Windows.Preview == this) {
        context->Windows.Preview = nullptr;
    }
    // Comes last, when the context no longer refers to this window. If the context itself closed
    // the window, releasing the program is left to it.
    if (!ClosedByContext) {
        context->Windows.ReleaseProgramIfIdle();
    }
}

namespace {

class TScriptPreviewService : public IScriptPreviewService {
public:
    IScriptPreview* CreatePreview(const std::shared_ptr<TScriptContext>& context, TProgramRun& program,
                                  const std::optional<QSize>& size) override
    {
        auto* form = new TScriptPreviewForm(context, program, size);
        form->show();
        return form;
    }
};

} // namespace

void RegisterScriptPreviewService(bool on)
{
    // Static, so the registered pointer stays valid until it is replaced by null.
    static TScriptPreviewService service;
    ScriptPreviewService::Register(on ? &service : nullptr);
}
