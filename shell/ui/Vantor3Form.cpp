/*
 * Builds the main window and wires its parts together: the alarm list on top, the station tree and
 * the map side by side below it, with a menu and a status bar. The window owns the tree, the alarm
 * list, the heartbeat and the dial-up session, and makes some of its objects reachable through
 * globals and registered services. The constructor creates data objects before the views and
 * callbacks that refer to them. The program start itself runs at the first show event, and its
 * success decides whether closing asks questions and stores the window bounds.
 */
#include "shell/ui/Vantor3Form.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramOptions.h"
#include "core/base/Services.h"
#include "core/db/DatabaseSessions.h"
#include "core/stations/StationTree.h"
#include "core/stations/WorkspaceLoader.h"
#include "core/ui/ProgramEnd.h"
#include "platform/dialup/DialUp.h"
#include "shell/AlarmList.h"
#include "shell/DialUpSession.h"
#include "shell/Heartbeat.h"
#include "shell/ProgramSettings.h"
#include "shell/ShellState.h"
#include "shell/Startup.h"
#include "shell/admin/MainWindowState.h"
#include "shell/admin/TypeConfig.h"
#include "shell/ui/AlarmListView.h"
#include "shell/ui/KartenForm.h"
#include "shell/ui/MainMenu.h"
#include "shell/ui/MapRefForm.h"
#include "shell/ui/MapView.h"
#include "shell/ui/StationTreePanel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>

// Set first in the constructor and cleared last in the destructor, so code called from either can
// find the window while some of its parts do not exist yet or any more.
TVantor3Form* Vantor3Form = nullptr;

namespace {

// Text numbers for LangText and LangMenuText. The leave question is looked up each time it is
// asked, so it follows a language change.
constexpr int LeaveProgramText = 160;
constexpr int MapViewText = 80;
constexpr int PrintText = 286;
constexpr int AddLayerText = 8301;
// Starting height in pixels, used until the stored entries are loaded and the height is worked out
// from their count.
constexpr int DesignedAlarmListHeight = 60;
const QString ProgramCaption = QStringLiteral("VANTOR 3");

// What loading the workspaces shows in the main window.
class TWorkspaceLoadView : public IWorkspaceLoadView {
public:
    explicit TWorkspaceLoadView(QStatusBar* statusBar) : statusBar(statusBar) {}
    void ShowLoadStatus(const QString& text) override
    {
        // An empty text ends the display. While a message shows, Qt hides the ordinary status
        // widgets, here StatusPanel0; the permanent hover panel stays visible.
        if (text.isEmpty())
            statusBar->clearMessage();
        else
            statusBar->showMessage(text);
    }

private:
    QStatusBar* statusBar;
};

TWorkspaceLoadView* LoadView = nullptr;

} // namespace

TVantor3Form::TVantor3Form(QWidget* parent) : QMainWindow(parent)
{
    Vantor3Form = this;
    setObjectName(QStringLiteral("Vantor3Form"));
    SetMainCaption(ProgramCaption);
    TService<IMainWindowCaption>::Register(this);
    resize(1024, 700);

    // The tree comes first because the alarm list's name lookup and the tree panel both take a
    // reference to it.
    stationTree = std::make_unique<TStationTree>();
    SetMainStationTree(stationTree.get());
    alarmList = std::make_unique<TAlarmList>(ProgramDataDir.isEmpty() ? ProgramDir() : ProgramDataDir);
    ::AlarmList = alarmList.get();
    TService<IAlarmListService>::Register(alarmList.get());
    alarmList->SetBeep([] { QApplication::beep(); });
    alarmList->SetNameLookup(StationTreeNameLookup(*stationTree));
    heartbeat = std::make_unique<THeartbeat>();
    heartbeat->AlarmCount = [this] { return alarmList->Count(); };
    heartbeat->Beep = [] { QApplication::beep(); };
    // The folder is chosen at each call, so a later change of UseLocalMessageTables takes effect
    // without setting the callback again.
    heartbeat->MessageQueueFolder = [] { return UseLocalMessageTables ? LocalMessageDir : SharedMessageDir; };

    mainSplitter = new QSplitter(Qt::Vertical, this);
    mainSplitter->setObjectName(QStringLiteral("Splitter2"));
    mainSplitter->setChildrenCollapsible(false);
    // Widgets join a splitter in the order they are created. The alarm list must stay the first
    // child, since AlarmListHeight and SetAlarmListHeight treat index 0 as its pane.
    alarmListBox = new TAlarmListView(*alarmList, mainSplitter);
    connect(alarmListBox, &TAlarmListView::EntryShown, this, &TVantor3Form::EntryShown);
    // The start height follows the stored entries alone; entries of the later start steps (start-up
    // scripts, services) grow the list by the entry rule.
    connect(alarmList.get(), &TAlarmList::ListLoaded, this,
            [this] { SetAlarmListHeight(AlarmListHeightAfterLoad(AlarmListHeight(), alarmList->Count())); });
    workSplitter = new QSplitter(Qt::Horizontal, mainSplitter);
    workSplitter->setObjectName(QStringLiteral("Splitter1"));
    treePanel = new TStationTreePanel(*stationTree, workSplitter);
    treePanel->setMinimumWidth(120);
    mainMenu = new TMainMenu(*this, *treePanel);
    mainMenu->AlivePeerCount = [this] { return heartbeat->AlivePeerCount; };
    mapView = new TMapView(treePanel, workSplitter);
    // Extra width goes to the map and, by the same factors below, extra height to the lower pane;
    // the tree and the alarm list keep their sizes when the window grows.
    workSplitter->setStretchFactor(0, 0);
    workSplitter->setStretchFactor(1, 1);
    workSplitter->setSizes({280, 744});
    mainSplitter->setStretchFactor(0, 0);
    mainSplitter->setStretchFactor(1, 1);
    setCentralWidget(mainSplitter);
    SetAlarmListHeight(DesignedAlarmListHeight);

    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    statusPanel0 = new QLabel(statusBar());
    statusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    statusBar()->addWidget(statusPanel0);
    dialUp = std::make_unique<TDialUp>();
    dialUpSession = std::make_unique<TDialUpSession>(
        *dialUp, TDialUpSession::THooks{[this](const QString& text) { statusPanel0->setText(text); },
                                        [this](const QString& text) {
                                            alarmList->AddAlarmListEntry(0, 0, NowDateTime(), 0, QString(),
                                                                         QString(), text, 0, 0, 0);
                                        }});
    // The heartbeat gets a plain pointer to the session, so the destructor frees the heartbeat
    // first.
    heartbeat->DialUp = dialUpSession.get();
    auto* hoverPanel = new QLabel(statusBar());
    hoverPanel->setObjectName(QStringLiteral("StatusPanel2"));
    statusBar()->addPermanentWidget(hoverPanel, 1);
    mapView->ShowHoverText = [hoverPanel](const QString& text) { hoverPanel->setText(text); };
    mapView->AskLayerColor = [this](int initial) {
        const QColor colour = QColorDialog::getColor(WindowsColor(initial), this);
        // A cancelled colour dialog returns an invalid colour; the layer then gets its initial
        // colour back.
        return colour.isValid() ? WindowsColorValue(colour) : initial;
    };
    heartbeat->DrawCurrentValuesInMap = [this] { mapView->DrawCurrentValuesInMap(); };
    mapView->AskMapName = [this](QString& name) { return TMapRefForm::ShowDlg(name, this); };
    kartenForm = new TKartenForm(*mapView, this);
    AddMapMenuItems();
    LoadView = new TWorkspaceLoadView(statusBar());
    TService<IWorkspaceLoadView>::Register(LoadView);
    TService<ISondeService>::Register(this);

    // Asked through the message service, whose box opens over a stay-on-top window (the
    // communication window) that would hide a box of the main window from its user.
    ConfirmClose = [this] {
        return AskUser({.Text = LangText(LeaveProgramText), .Caption = caption, .Buttons = TQuestionButtons::OkCancel});
    };

    TStoredWindowBounds bounds;
    RunCreateHandler(bounds);
    mapView->SetMarkColor(ProgramOptions.Map_Marker_Color);
    // A stored maximized state takes precedence and the stored rectangle is not applied. With
    // neither, the window keeps the size set at the top of the constructor.
    if (bounds.Maximized.value_or(false))
        setWindowState(windowState() | Qt::WindowMaximized);
    else if (const std::optional<QRect> stored = StoredWindowGeometry(bounds, geometry()))
        setGeometry(*stored);
    // Comes last because it reaches into the alarm list view, the tree panel and the map view,
    // which must all exist.
    ApplyLanguage();
}

TVantor3Form::~TVantor3Form()
{
    alarmList->DrainPending(); // entries that worker threads queued while the program closed
    // The tree view goes before the tree is freed: freeing thousands of nodes then updates no
    // view and moves no selection.
    delete treePanel;
    treePanel = nullptr;
    // Uses the tree and the heartbeat, so it has to run before either is freed.
    RunDestroyHandler(stationTree.get(), *heartbeat);
    // Services are withdrawn before the objects behind them are freed, so that a late lookup does
    // not reach a deleted object.
    TService<ISondeService>::Register(nullptr);
    TService<IWorkspaceLoadView>::Register(nullptr);
    delete LoadView;
    LoadView = nullptr;
    TService<IAlarmListService>::Register(nullptr);
    TService<IMainWindowCaption>::Register(nullptr);
    delete alarmListBox; // the view refers to the list; it goes first
    alarmListBox = nullptr;
    // Users go before what they use: the heartbeat refers to the session and the list, the session
    // to the dial-up object, and the session's hook writes into the alarm list.
    heartbeat.reset();
    dialUpSession.reset();
    dialUp.reset();
    alarmList.reset();
    SetMainStationTree(nullptr);
    stationTree.reset();
    Vantor3Form = nullptr;
}

void TVantor3Form::ApplyLanguage()
{
    TranslateComponents(this);
    // The title is set again from the stored caption, so a text given to SetMainCaption survives
    // the translation.
    setWindowTitle(caption);
    alarmListBox->ApplyLanguage();
    treePanel->ApplyLanguage();
    mapView->ApplyLanguage();
    FitTreePane(); // the region of all stations has a new name
}

void TVantor3Form::SetMainCaption(const QString& text)
{
    caption = text;
    setWindowTitle(caption);
}

void TVantor3Form::PrepareSondeMenus()
{
    mainMenu->PrepareSondeMenus();
}

int TVantor3Form::AlarmListHeight() const
{
    return mainSplitter->sizes().value(0);
}

void TVantor3Form::SetAlarmListHeight(int height)
{
    // The lower pane is given at least 100 pixels, which also covers a splitter not laid out yet.
    // With height 60, a splitter 700 high gets 60 and 640; one 30 high gets 60 and 100, which Qt
    // then scales to the real size.
    const int total = std::max(mainSplitter->height(), height + 100);
    mainSplitter->setSizes({height, total - height});
}

void TVantor3Form::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (shown)
        return;
    // Show events also come when the window is shown again. The flag is set before FormShow, so an
    // event arriving while the start is still running does not start the program twice.
    shown = true;
    FormShow();
}

void TVantor3Form::FormShow()
{
    // Deleted now, not later: a deletion posted from here would wait for an event loop that is
    // not running yet, and the splash would stay on top of the main window.
    delete splash.data();
    startSucceeded = RunShowHandler(ProgramParameters(QCoreApplication::arguments()), stationTree.get(),
                                    *alarmList, *heartbeat);
    if (!startSucceeded) {
        // Queued so that the window closes once the event loop runs, not from inside its own show
        // event.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    ReadTypConfig();
    MapTypeChecks = ReadMapTypeChecks();
    kartenForm->FillTypeLists();
    treePanel->SelectStartNode();
    FitTreePane();
}

void TVantor3Form::FitTreePane()
{
    // Region names are longer in some languages than in others: the pane takes the width its
    // shown nodes need, up to half the window.
    const QAbstractItemView* view = treePanel->View();  // the column hint is public here
    // Adds to the column's width the view's frame, room for a scroll bar and the margin between
    // panel and view. A hint of 300, a frame of 1, a bar of 16, and a panel of 280 around a view
    // of 270 need 300 + 2 + 16 + 10 = 328.
    const int needed = view->sizeHintForColumn(0) + 2 * view->frameWidth() +
                       view->verticalScrollBar()->sizeHint().width() + treePanel->width() - view->width();
    QList<int> sizes = workSplitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    // The count is tested before sizes[0] is read. A pane that is already wide enough is left as
    // it is.
    if (sizes.size() != 2 || needed <= sizes[0])
        return;
    // With panes of 280 and 744 the limit is 512: a need of 328 gives 328 and 696, a need of 600
    // gives 512 and 512.
    sizes[0] = std::min(needed, total / 2);
    sizes[1] = total - sizes[0];
    workSplitter->setSizes(sizes);
}

void TVantor3Form::AddMapMenuItems()
{
    QMenu* menu = menuBar()->findChild<QMenu*>(QStringLiteral("KarteMenu"));
    if (!menu)
        return;
    // New items go in front of the present first action, in the order of the add calls, followed
    // by a separator. In an empty menu this is null, and insertAction then appends.
    QAction* first = menu->actions().value(0);
    const auto add = [&](const char* name, int text, auto run) {
        auto* action = new QAction(LangMenuText(text), menu);
        action->setObjectName(QLatin1String(name));
        SetTag(action, text); // translated with the menu
        connect(action, &QAction::triggered, this, run);
        menu->insertAction(first, action);
        return action;
    };
    QAction* addLayer = add("AddLayerMenuItem", AddLayerText, [this] { mapView->AddLayer(); });
    QAction* mapViewItem = add("MapViewMenuItem", MapViewText, [this] {
        kartenForm->show();
        kartenForm->raise();
    });
    QAction* print = add("KarteDruckenMenuItem", PrintText, [this] { mapView->PrintMap(); });
    menu->insertSeparator(first);
    QAction* refresh = menu->findChild<QAction*>(QStringLiteral("RefreshMapMenuItem"));
    // Layers, selection and map name change between openings, so the states are worked out each
    // time the menu is about to show.
    connect(menu, &QMenu::aboutToShow, this, [this, addLayer, mapViewItem, print, refresh] {
        const bool hasLayers = !mapView->Layers().Layers.empty();
        if (refresh) {
            refresh->setVisible(hasLayers);
            refresh->setEnabled(hasLayers);
        }
        addLayer->setEnabled(SelectedNode != nullptr);
        // Needs a selected node in any case, plus loaded layers or a current map name. A node with
        // a map name but no layers enables it; layers without a node do not.
        mapViewItem->setEnabled(SelectedNode && (hasLayers || !CurrentMapName.isEmpty()));
        print->setEnabled(hasLayers);
    });
}

void TVantor3Form::ShowStatusText(const QString& text)
{
    statusPanel0->setText(text);
    // Paints at once, so the text also appears while long work keeps the event loop from running.
    statusPanel0->repaint();
}

void TVantor3Form::EntryShown()
{
    SetAlarmListHeight(AlarmListHeightAfterEntry(AlarmListHeight(), alarmList->Count()));
}

bool TVantor3Form::MayEndDialUp()
{
    if (!dialUpSession->HoldsConnection())
        return true;
    // Yes hangs up and lets the closing go on, No lets it go on without hanging up here, and
    // Cancel stops it.
    const auto answer =
        QMessageBox::warning(this, QStringLiteral("Warning"), QStringLiteral("Verbindung abbrechen ?"),
                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer == QMessageBox::Yes)
        dialUpSession->HangUpHeld();
    return true;
}

void TVantor3Form::closeEvent(QCloseEvent* event)
{
    TOtherWindowsEnd others(this);
    // After a failed start the window closes without questions. Otherwise the dial-up question
    // comes first, and a Cancel there skips the leave question and the other windows.
    if (startSucceeded && (!MayEndDialUp() || !MayCloseMainWindow(ConfirmClose, [&others] { return others.AllAgree(); },
                                                                  [&others] { return others.CloseAll(); }))) {
        event->ignore();
        return;
    }
    if (startSucceeded) {
        // For a maximized window the normal geometry is stored along with the maximized flag, so
        // the size it had before is not lost.
        const QRect bounds = isMaximized() ? normalGeometry() : geometry();
        SaveMainWindowBounds(bounds.left(), bounds.top(), bounds.width(), bounds.height(), isMaximized());
    }
    event->accept();
}
