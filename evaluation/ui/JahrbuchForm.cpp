/*
 * Shows one yearbook, long-term or customer page, and lets the user edit, print and save it.
 * ShowYearbookPage asks the years, computes a complete page apart and then moves it into content,
 * which painting, printing, the picture export and the edits all share. The flag ready says
 * whether content holds a computed page: it is set after that move and cleared on closing, and
 * painting, printing and saving check it first. Edits change content directly and then call
 * Redraw, so the next paint shows them. One window serves all graph windows through
 * YearbookWindow.
 */
#include "evaluation/ui/JahrbuchForm.h"

#include "core/base/DateHelpers.h"
#include "core/base/FileWrites.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramState.h"
#include "core/stations/StationTree.h"
#include "core/ui/InputMemoForm.h"
#include "core/ui/PrintDialog.h"
#include "evaluation/ui/EvaluationWindowParts.h"
#include "graph/window/GraphSensor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QScrollArea>

namespace {

// Smallest page size in full-size mode; SetZoomMode enlarges it to the viewport where that is
// bigger.
constexpr int FullSizeMinWidth = 1280;
constexpr int FullSizeMinHeight = 1600;

TYearbookDialogs StandardDialogs(QWidget* owner)
{
    TYearbookDialogs d;
    d.AskText = InputBoxOver(owner);
    d.OpenFileName = [owner](const QString& caption, const QString& filter) {
        return QFileDialog::getOpenFileName(owner, caption, {}, filter);
    };
    d.SaveFileName = [owner](const QString& caption, const QString& filter) {
        return QFileDialog::getSaveFileName(owner, caption, {}, filter);
    };
    d.EditNote = [owner](QString& note) {
        TInputMemoForm memo(owner);
        memo.setWindowTitle(QStringLiteral("Notiz"));
        memo.SetText(note);
        // The caller's note is written only on acceptance, so a cancelled dialog leaves it
        // unchanged.
        if (memo.exec() != QDialog::Accepted)
            return false;
        note = memo.Text();
        return true;
    };
    d.SetUpPrinter = PrinterDialogOver(owner);
    return d;
}

QAction* AddItem(QMenu* menu, const char* name, const QString& caption, int tag)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    // Tag 0 means no tag is set; such items keep the caption given here unless it is changed
    // elsewhere.
    if (tag)
        SetTag(action, tag);
    return action;
}

} // namespace

TJahrbuchForm::TJahrbuchForm()
{
    setObjectName(QStringLiteral("JahrbuchForm"));
    // Closing this window must not count as closing the application's last window.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFocusPolicy(Qt::StrongFocus);
    Dialogs = StandardDialogs(this);
    image = new TPagePaintBox(
        QStringLiteral("Paintbox1"),
        [this](QPainter& painter, QSize size) {
            // The paint box is marked opaque, so Qt does not clear it beforehand. Without a page
            // the white fill is needed, or old pixels could remain.
            if (ready)
                RenderYearbookPage(painter, size, true, content);
            else
                painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
        },
        [this](QPoint device) { PressPageAt(device); });
    scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("ScrollBox1"));
    // The scroll area takes no focus, so that keys reach this window's keyPressEvent, which
    // scrolls the page's content itself.
    scroller->setFocusPolicy(Qt::NoFocus);
    scroller->setWidget(image);
    scroller->setWidgetResizable(true);
    setCentralWidget(scroller);
    BuildMenus();
    resize(700, 900);
}

TJahrbuchForm::~TJahrbuchForm() = default;

void TJahrbuchForm::BuildMenus()
{
    fileMenu = menuBar()->addMenu(QStringLiteral("Datei"));
    fileMenu->setObjectName(QStringLiteral("Datei"));
    SetTag(fileMenu, 65);
    connect(AddItem(fileMenu, "Drucken1", QStringLiteral("Drucken"), 81), &QAction::triggered, this, [this] {
        QPrinter printer(QPrinter::HighResolution);
        // The dialog sets up this same printer object, and Print then draws on it; cancelling
        // prints nothing.
        if (Dialogs.SetUpPrinter && Dialogs.SetUpPrinter(printer))
            PrintShowingFailure(printer, [&] { Print(printer); });
    });
    loadTextsItem = AddItem(fileMenu, "LoadTextsMenuItem", QStringLiteral("Texte laden"), 862);
    connect(loadTextsItem, &QAction::triggered, this, [this] {
        const QString name = Dialogs.OpenFileName(LangMenuText(862), QStringLiteral("*.txt;;*"));
        if (name.isEmpty())
            return;
        // Loads straight into the page on show, then stores the name for later long-term pages.
        // The item is visible for the long-term layout only, the one for which LoadPageTexts reads
        // a file.
        LoadPageTexts(content, name);
        StoreYearbookTextsFileName(name);
        Redraw();
    });
    saveTextsItem = AddItem(fileMenu, "SaveTextsMenuItem", QStringLiteral("Texte speichern"), 863);
    connect(saveTextsItem, &QAction::triggered, this, [this] {
        const QString name = Dialogs.SaveFileName(LangMenuText(863), QStringLiteral("*.txt;;*"));
        if (!name.isEmpty())
            SaveTexts(name);
    });
    savePngItem = new QAction(QStringLiteral("Speichern (PNG)"), this); // added after the customer page's items
    savePngItem->setObjectName(QStringLiteral("SavePNGMenuItem"));
    connect(savePngItem, &QAction::triggered, this, [this] {
        const QString name = Dialogs.SaveFileName(savePngItem->text(), QStringLiteral("*.png"));
        if (name.isEmpty())
            return;
        const QString error = SavePicture(name);
        if (!error.isEmpty())
            ShowMessage(error);
    });
    noteItem = AddItem(fileMenu, "NotizDornelMenuItem", QStringLiteral("Notiz"), 0);
    connect(noteItem, &QAction::triggered, this, [this] { EditNote(); });
    symbolMenu = fileMenu->addMenu(QStringLiteral("Grafiksymbol"));
    symbolMenu->setObjectName(QStringLiteral("SymbolDornelMenuItem"));
    for (const TDornelSymbol& symbol : DornelSymbols())
        AddItem(symbolMenu, symbol.ItemName, QString::fromLatin1(symbol.Name), 0);
    AddItem(symbolMenu, "KeinSymbolMenuItem", NoDornelSymbol, 0);
    // One handler serves all symbol items and finds the symbol by the item's caption. The captions
    // therefore have to stay as created, which is why these items carry no tag.
    connect(symbolMenu, &QMenu::triggered, this, [this](QAction* item) {
        content.SetSymbol(DornelSymbolOfCaption(item->text()), ProgramDir());
        Redraw();
    });
    saveSettingsItem = AddItem(fileMenu, "DornelSaveSettingsMenuItem", QStringLiteral("Einstellungen speichern"), 0);
    connect(saveSettingsItem, &QAction::triggered, this, [this] { SaveCustomerSettings(); });
    fileMenu->addSeparator();
    fileMenu->addAction(savePngItem);
    connect(fileMenu, &QMenu::aboutToShow, this, [this] { UpdateFileMenu(); });

    QMenu* zoom = menuBar()->addMenu(QStringLiteral("Ansicht"));
    zoom->setObjectName(QStringLiteral("ZoomMenuItem"));
    SetTag(zoom, 864);
    winSizeItem = AddItem(zoom, "WinSizeMenuItem", QStringLiteral("Fenstergröße"), 865);
    fullSizeItem = AddItem(zoom, "FullSizeMenuItem", QStringLiteral("Volle Größe"), 866);
    winSizeItem->setCheckable(true);
    fullSizeItem->setCheckable(true);
    connect(winSizeItem, &QAction::triggered, this, [this] { SetZoomMode(0); });
    connect(fullSizeItem, &QAction::triggered, this, [this] { SetZoomMode(1); });
    // A click toggles a checkable action by itself, so choosing the current mode again would
    // remove its mark. Setting both marks from zoomMode at each opening keeps exactly the current
    // one checked.
    connect(zoom, &QMenu::aboutToShow, this, [this] {
        winSizeItem->setChecked(zoomMode == 0);
        fullSizeItem->setChecked(zoomMode == 1);
    });
    UpdateFileMenu();
}

// Runs at each opening of the file menu, because the same window changes its layout from one page
// to the next. Texts belong to the long-term page; note, symbol and settings belong to the
// customer page.
void TJahrbuchForm::UpdateFileMenu()
{
    loadTextsItem->setVisible(content.Layout == ylLongTerm);
    saveTextsItem->setVisible(content.Layout == ylLongTerm);
    const bool customer = content.Layout == ylCustomer;
    noteItem->setVisible(customer);
    symbolMenu->menuAction()->setVisible(customer);
    saveSettingsItem->setVisible(customer);
}

void TJahrbuchForm::EditNote()
{
    if (Dialogs.EditNote && Dialogs.EditNote(content.Note))
        Redraw();
}

void TJahrbuchForm::SaveCustomerSettings()
{
    if (!ready || content.Layout != ylCustomer)
        return;
    // Texts[0] is no page text but the workspace folder, put there by ShowYearbookPage. The
    // settings are written for the same folder, sensor and year that the page was read with.
    const QString error =
        WriteDornelSettings(content.Texts[0], content.Sensor.Nr, content.Year, content.CustomerSettings());
    if (!error.isEmpty())
        ShowMessage(LangText1(9870, DornelSettingsFileName) + QLatin1Char(' ') + error);
}

void TJahrbuchForm::ApplyLanguage()
{
    TranslateComponents(this);
    savePngItem->setText(LangText(178).remove(QLatin1Char('&')) + QStringLiteral(" (PNG)"));
    setWindowTitle(LangText(852));
}

// Every page reaches 1 January of the year after its year, and dates end with the year 9999.
constexpr int LastPageYear = 9998;

// Repeats the question until the year is acceptable or the box is cancelled, which gives nullopt.
// The rejected text stays in the box for correction. An end year before the data is refused, while
// a start year before it is raised to the first data year: with data from 1990, the input 1980 is
// asked again as an end year but gives 1990 as a start year. A start year after endYear is
// refused; endYear is ignored for an end year.
std::optional<int> TJahrbuchForm::AskYear(const QString& caption, const QString& prompt, int preset, int dataStart,
                                          bool startYear, int endYear)
{
    QString text = QString::number(preset);
    for (;;) {
        if (!Dialogs.AskText(caption, prompt, text))
            return std::nullopt;
        bool number = false;
        const int year = text.trimmed().toInt(&number);
        if (!number || year > LastPageYear || (startYear && year > endYear))
            ShowMessage(LangText(565));
        else if (!startYear && year < dataStart)
            ShowMessage(LangText(853));
        else
            return startYear ? std::max(year, dataStart) : year;
    }
}

// Returns false without touching the page on show when the sensor cannot be opened or has no data,
// a year is cancelled, or the yearbook computation gives no page. The window's captions are
// translated before that, so they may change even then.
bool TJahrbuchForm::ShowYearbookPage(const TEvaluationContext& context, int layout)
{
    std::unique_ptr<TGraphSensor> sensor = OpenContextSensor(context);
    if (!sensor)
        return false;
    // The new page is built apart, so a page on show stays whole when the opening is cancelled.
    TYearbookPageContent page;
    page.Layout = layout;
    page.Scroll = InitialPageScroll(layout);
    page.Texts = content.Texts;
    page.Texts[0] = WorkspaceFolder(context.Workspace);
    page.Sensor = sensor->Params;
    page.Station = ReadContextStation(context, sensor->Settings.StationNr);
    page.YMin = page.YMin2 = sensor->Params.YMin;
    page.YMax = page.YMax2 = sensor->Params.YMax;
    ApplyLanguage();
    // The customer page prints "." as its decimal separator; the program's separator stays.
    page.Separator = layout == ylCustomer ? QLatin1Char('.') : FormatSettings().DecimalSeparator;
    page.Decimals = layout == ylCustomer ? CustomerPageDecimals(sensor->Params.Nr) : sensor->Params.Decimals;
    // A start of 0 stands for a sensor without data; there would be no years to offer.
    if (sensor->Params.DataFrom == 0) {
        ShowMessage(LangText(850));
        return false;
    }
    const int dataStart = YearPartOf(sensor->Params.DataFrom);
    const QString caption = layout == ylYearbook ? QStringLiteral("Jahrbuchseite") : LangText(852);
    const std::optional<int> year =
        AskYear(caption, LangText(851), YearPartOf(sensor->Params.DataTo), dataStart, false, 0);
    if (!year)
        return false;
    // A yearbook page covers a single year, so first and last year agree; the other layouts
    // replace FirstYear below.
    page.Year = page.FirstYear = *year;
    if (layout != ylYearbook) {
        // The long-term preset spans twelve years, both ends included, but does not start before
        // the data: 2005 offers 1994, or 1998 if the data begin then. The customer page offers the
        // whole period from the first data year.
        const int preset = layout == ylCustomer ? dataStart : std::max(*year - 11, dataStart);
        const std::optional<int> start = AskYear(caption, LangText(854), preset, dataStart, true, *year);
        if (!start)
            return false;
        page.FirstYear = *start;
    }
    LoadPageTexts(page, layout == ylLongTerm ? YearbookTextsFileName() : QString());
    const TReportRunHost host = GraphWindowHost(context.Parent);
    // The graph window is redrawn now that the input boxes are gone, before the computation keeps
    // the program busy.
    if (host.Repaint)
        host.Repaint();
    const TStationArea area = StationAreaOf(context.Workspace, context.Station);
    page.AreaName = area.Name;
    // Only the results of the chosen layout are filled: Yearbook here, YearStat and LongTerm for
    // the other two. The rest stay empty in the new page.
    if (layout == ylYearbook) {
        page.Yearbook = ComputeYearbookPage({*sensor->Data, page.Station, page.Sensor, area.Number}, host, *year);
        if (!page.Yearbook)
            return false;
    } else {
        const int rule = sensor->Params.Tolerance;
        page.YearStat = std::make_unique<TYearStatistic>(*sensor->Data, *year, rule, false);
        page.LongTerm = std::make_unique<TLongTermStatistic>(*sensor->Data, page.FirstYear, *year, rule,
                                                             host.ShowProgress, false);
    }
    if (layout == ylCustomer) {
        page.TakeCustomerSettings(ReadDornelSettings(page.Texts[0], page.Sensor, *year), ProgramDir());
        page.Head = ReadCustomerHeadTexts();
    }
    // From here nothing can cancel the opening. The move replaces the old page and its results as
    // a whole, and ready allows painting only afterwards.
    content = std::move(page);
    ready = true;
    // The empty text lets the graph window's caption return to what it was before the progress
    // messages.
    ReportProgress(host, {});
    show();
    raise();
    activateWindow();
    // Each new page starts fitted to the window, whatever zoom the previous one had; this also
    // requests the repaint.
    SetZoomMode(0);
    return true;
}

void LoadPageTexts(TYearbookPageContent& page, const QString& fileName)
{
    // Other layouts have no editable texts: the slot count becomes 0, and the file name is
    // ignored.
    if (page.Layout != ylLongTerm) {
        page.TextSlotCount = 0;
        return;
    }
    // The defaults go in before the file is read into the same texts, so earlier edits do not
    // carry over.
    SetDefaultPageTexts(page.Texts);
    page.TextSlotCount = PageTextSlotCount;
    LoadPageTextsFile(fileName, page.Texts);
}

void TJahrbuchForm::SaveTexts(const QString& fileName)
{
    const QString error = SavePageTextsFile(fileName, content.Texts);
    if (!error.isEmpty()) {
        ShowMessage(LangText1(9870, fileName) + QLatin1Char(' ') + error);
        return;
    }
    // The name is stored only after a successful write, so a failed save does not replace the
    // stored one.
    StoreYearbookTextsFileName(fileName);
}

void TJahrbuchForm::SetZoomMode(int mode)
{
    zoomMode = mode;
    if (mode == 0) {
        scroller->setWidgetResizable(true);
    } else {
        // Automatic resizing has to be off before the resize, or the scroll area would go on
        // fitting the page to its viewport. A viewport of 700 by 850 gives a page of 1280 by 1600,
        // one of 1900 by 1000 gives 1900 by 1600.
        scroller->setWidgetResizable(false);
        const QSize client = scroller->viewport()->size();
        image->resize(std::max(client.width(), FullSizeMinWidth), std::max(client.height(), FullSizeMinHeight));
    }
    Redraw();
}

void TJahrbuchForm::Redraw()
{
    image->update();
}

void TJahrbuchForm::Print(QPrinter& printer)
{
    if (!ready)
        return;
    QPainter painter(&printer);
    // The page size is the printable area in device pixels at the printer's resolution, not the
    // size of the paint box.
    const QSize page = printer.pageLayout().paintRectPixels(printer.resolution()).size();
    RenderYearbookPage(painter, page, false, content);
}

// Returns the error text. An empty result means success, but also that there was no page to save.
QString TJahrbuchForm::SavePicture(const QString& fileName)
{
    if (!ready)
        return {};
    const QString name = PngFileName(fileName);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString error = SaveImageFileSaying(YearbookPagePicture(content), name, "PNG");
    QApplication::restoreOverrideCursor();
    return error;
}

void TJahrbuchForm::PressPageAt(QPoint device)
{
    if (!ready || content.Layout == ylYearbook)
        return;
    // The press is converted with the mapping for the paint box's current size, the same size the
    // page is painted with; otherwise the hit areas would not match the drawing.
    const QPoint logical = PageDeviceToLogical(content.Mapping(image->size()), device);
    // Slot 0 means that no text was hit, which fits with Texts[0] holding the folder. Texts are
    // tried before the scale limits, so a text wins where both lie under the press.
    if (const int slot = FindTextSlot(content.Boxes, content.TextSlotCount, logical)) {
        QString text = content.Texts[size_t(slot)];
        if (Dialogs.AskText({}, {}, text))
            content.Texts[size_t(slot)] = text;
        Redraw();
        return;
    }
    EditLimit(PageLimitAt(content.Layout, logical));
}

// Points at the limit inside content, so the input changes the page directly. A press that hit no
// limit gives null and ends without a question.
void TJahrbuchForm::EditLimit(TPageLimit limit)
{
    float* value = limit == TPageLimit::YMin    ? &content.YMin
                   : limit == TPageLimit::YMax  ? &content.YMax
                   : limit == TPageLimit::YMin2 ? &content.YMin2
                   : limit == TPageLimit::YMax2 ? &content.YMax2
                                                : nullptr;
    if (!value)
        return;
    QString text = FormatYearbookValue(*value, content.Decimals, content.Separator);
    if (!Dialogs.AskText({}, {}, text))
        return;
    *value = ReadPageLimitInput(text);
    Redraw();
}

void TJahrbuchForm::keyPressEvent(QKeyEvent* event)
{
    // A key that moves the page's scroll position is used up here; others go on to the main
    // window's normal handling.
    if (ApplyPageScrollKey(event->key(), content.Scroll)) {
        Redraw();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

// Frees the computed results but keeps the window object, which YearbookWindow hands out again.
// Clearing ready makes a later paint draw white instead of using the released results.
void TJahrbuchForm::closeEvent(QCloseEvent* event)
{
    ready = false;
    content.Yearbook.reset();
    content.YearStat.reset();
    content.LongTerm.reset();
    event->accept();
}

void TJahrbuchForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Only the fitted page follows the window's size; in full size the page keeps the size set by
    // SetZoomMode.
    if (zoomMode == 0)
        Redraw();
}

TJahrbuchForm* YearbookWindow()
{
    // The pointer turns null if the window is destroyed, and the next call then creates a new one.
    // The window has no parent to delete it, so it is deleted when the application is about to
    // quit, while Qt can still destroy widgets.
    static QPointer<TJahrbuchForm> window;
    if (!window) {
        window = new TJahrbuchForm;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { delete window.data(); });
    }
    return window;
}
