/*
 * Builds the main window's menu bar and keys, and sends each command either to a shell window
 * through OpenShellWindow or to a small action of its own. The constructor creates the items, sets
 * which ports the sonde menus show and then sets the states. After that, opening a menu runs
 * UpdateStates, which enables items by the selected node, the language and the program options.
 * Window commands check a right, pack the current selection into a request and pass it on. Windows
 * are arranged or switched by looking through the top-level widgets for known class names.
 */
#include "shell/ui/MainMenu.h"

#include "core/db/DatabaseUtils.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramOptions.h"
#include "core/base/ProgramState.h"
#include "core/stations/StationTree.h"
#include "core/stations/WorkspaceLoader.h"
#include "core/ui/FormTranslation.h"
#include "core/ui/MultiConfigForm.h"
#include "core/ui/PrintDialog.h"
#include "core/ui/QuestionBox.h"
#include "core/ui/ScreenFit.h"
#include "shell/ShellState.h"
#include "shell/ProgramLanguage.h"
#include "shell/admin/ImageMap.h"
#include "shell/admin/MainWindowState.h"
#include "shell/admin/SondeMenus.h"
#include "shell/ui/SplashForm.h"
#include "shell/ui/StationTreePanel.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrinter>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

namespace {

// Numbers passed to LangText or LangText1, which supply the wording in the program's language.
constexpr int NoPrivilegeText = 629;
constexpr int FileNotFoundText = 145;
constexpr int InfoSplashMilliseconds = 2500;
// Matched against the class name in the widget's meta object, so an entry has to be spelled
// exactly like the class, and a subclass with its own Q_OBJECT does not count.
const QStringList ArrangedWindowClasses = {"TCorrelGraphForm", "TDepthGraphForm", "TGraphForm"};
// Windows F6 moves between; windows of other classes join by the property "switchTarget".
const QStringList SwitchWindowClasses = {"TCorrelGraphForm", "TGraphForm",     "TDepthGraphForm",
                                         "TVantor3Form",     "TOnlineTableForm", "TQuorvaneSondeForm",
                                         "TSelectionForm",   "TScriptEditForm", "TJobManagerForm"};

// Tells whether the user holds the right and shows the refusal itself, so callers just return. 0
// stands for "no right needed". The value is compared whole, not bit by bit, so a combination of
// rights matches none of the cases and is refused.
bool HasRight(int right)
{
    const bool held = right == 0 || (right == RightImportBit && CurrentRights.Import) ||
                      (right == RightRawDataBit && CurrentRights.RawData) ||
                      (right == RightConfigurationBit && CurrentRights.Configuration);
    if (!held)
        ShowMessage(LangText(NoPrivilegeText));
    return held;
}

// Empty for a missing node and for a node without data, so callers need no check of their own.
QString NodeNumber(const TTreeNode* node)
{
    return node && node->Data() ? node->Data()->Number : QString();
}

// Places a window so that its frame fills place.
void PlaceFrame(QWidget& window, const QRect& place)
{
    // setGeometry takes the area inside the frame, so the frame's margins come off first. With
    // margins of 8 left, right and below and 30 above, a place of 800 x 600 at 0,0 gives an inner
    // area of 784 x 562 at 8,30.
    window.setGeometry(place.marginsRemoved(KnownFrame(window)));
}

// A maximized window is placed shown normal. A window manager reports a frame it gives (back) only
// a moment after the window is placed, and a window opened just before has none reported yet: each
// window is placed again once its frame changes, for a few seconds at most, so that its whole
// frame ends in its place.
void PlaceNormalFrame(QWidget& window, const QRect& place)
{
    // 75 looks at 40 ms each keep the watch going for about 3 seconds.
    constexpr int FrameLookMilliseconds = 40;
    constexpr int FrameLooks = 75;
    const QString lookName = QStringLiteral("ArrangeFrameLook");
    // Two timers left running on one window could each move it to a different place, so the
    // earlier one goes before the new placing starts.
    delete window.findChild<QTimer*>(lookName, Qt::FindDirectChildrenOnly); // an earlier Arrange's
    // Has to come before PlaceFrame, since the place is meant for the window in its normal state.
    if (window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        window.showNormal();
    PlaceFrame(window, place);
    // The window owns the timer, so the timer dies with it and the reference captured below cannot
    // outlive the window.
    auto* look = new QTimer(&window);
    look->setObjectName(lookName);
    look->setInterval(FrameLookMilliseconds);
    // The lambda keeps its own state between ticks: the margins last seen and the looks left. The
    // window is placed again only when the margins differ from those, so one the user moves
    // meanwhile stays where it is unless its frame changes.
    QObject::connect(look, &QTimer::timeout, &window,
                     [&window, look, place, margins = KnownFrame(window), looks = FrameLooks]() mutable {
                         if (const QMargins now = KnownFrame(window); now != margins) {
                             margins = now;
                             PlaceFrame(window, place);
                         }
                         // The timer is deleted later rather than at once because this code is
                         // still running inside its signal.
                         if (--looks <= 0)
                             look->deleteLater();
                     });
    look->start();
}

// The smallest place, frame included, that holds each of the windows.
QSize SmallestFrame(const QList<QWidget*>& windows)
{
    // Starting from 0 x 0 gives an empty list a valid result. Width and height grow separately, so
    // windows needing 400 x 300 and 300 x 500 give 400 x 500.
    QSize smallest(0, 0);
    for (const QWidget* window : windows)
        smallest = smallest.expandedTo(
            window->minimumSizeHint().expandedTo(window->minimumSize()).grownBy(KnownFrame(*window)));
    return smallest;
}

// Hidden windows are left out. A minimized window still counts as visible to Qt and is included.
QList<QWidget*> OpenWindowsOf(const QStringList& classes)
{
    QList<QWidget*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && classes.contains(QLatin1String(widget->metaObject()->className())))
            windows << widget;
    return windows;
}

}  // namespace

TMainMenu::TMainMenu(QMainWindow& window, TStationTreePanel& tree) : QObject(&window), window(window), tree(tree)
{
    // The items below are looked up again by object name, here and in UpdateStates, so a renamed
    // item also needs its lookups changed.
    QMenuBar* bar = window.menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));

    QMenu* file = AddMenu(nullptr, "File1", 65);
    AddItem(file, "NeuerArbeitsbereichMenuItem", 66, [this] { this->tree.NewWorkspace(); });
    stationXmlItem = AddItem(file, "ImportStationXMLMenuItem", 1153, [this] { ImportStationXml(); });
    telmaraItem = AddItem(file, "ImportTelmaraXMLMenuItem", 7433, [this] { ImportTelmaraXml(); });
    file->addSeparator();
    AddItem(file, "DruckerEinrichtenMenuItem", 7423, [this] { SetupPrinter(); });
    AddWindowItem(file, "OptionenMenuItem", 68, TShellWindow::OptionsDialog);
    file->addSeparator();
    // this->window is the member. The plain name would mean the constructor's parameter, which the
    // lambda does not capture.
    QAction* exit = AddItem(file, "BeendenMenuItem", 69, [this] { this->window.close(); });
    exit->setShortcut(QKeySequence::Quit);

    QMenu* communication = AddMenu(nullptr, "KommunikationMenu", 72);
    // The communication window of the current workspace, with no station chosen yet.
    QAction* readData = AddItem(communication, "DateneinlesenMenuItem", 9890, [] {
        TShellWindowRequest request;
        request.Workspace = CurrentWorkspace;
        OpenShellWindow(TShellWindow::CommunicationWindow, request);
    });
    // Added by hand because AddItem, unlike AddWindowItem, does not enter the item in windowItems,
    // and UpdateStates would then pass it over. AddWindowItem does not fit here, as it would send
    // the selected station along.
    windowItems.append({readData, TShellWindow::CommunicationWindow});
    // Items in nodeItems are enabled only while a tree node is selected.
    nodeItems << readData;
    nodeItems << AddWindowItem(communication, "RohdatenMenu", 74, TShellWindow::RawDataPool, RightRawDataBit);
    nodeItems << AddWindowItem(communication, "AutomZyklischerAbruf", 696, TShellWindow::AutoPollingJobs);
    AddWindowItem(communication, "AlarmJobs1", 662, TShellWindow::AlarmJobs);
    AddWindowItem(communication, "JobManagerMenuItem", 694, TShellWindow::JobManager);
    communication->addSeparator();
    AddWindowItem(communication, "AlarmlistMenuItem", 769, TShellWindow::AlarmArchive);
    AddWindowItem(communication, "AlarmAdresseMenuItem", 810, TShellWindow::AddressBook);
    AddWindowItem(communication, "BackupWindowMenuItem", 1272, TShellWindow::BackupWindow)->setVisible(false);
    AddWindowItem(communication, "KvrStatusMenuItem", 9044, TShellWindow::KvrStatus);
    AddSondeMenus(communication);

    QMenu* map = AddMenu(nullptr, "KarteMenu", 78);
    AddItem(map, "RefreshMapMenuItem", 1225, [] {
        // The values are brought up to date before the view redraws, so the map shows the new
        // ones. Without a map view only the values are refreshed.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        RefreshMapValues(CurrentWorkspace);
        QApplication::restoreOverrideCursor();
        if (IMainMapView* view = TService<IMainMapView>::Get())
            view->RefreshMap();
    });
    AddItem(map, "GenerateMapFileMenuItem", 7431, [this] { GenerateMapFile(); })->setVisible(false);

    QMenu* extras = AddMenu(nullptr, "ExtrasMenu", 85);
    nodeItems << AddItem(extras, "MehrfachgrafikMenuItem", 86, [this] { ShowConfigs(0); });
    nodeItems << AddWindowItem(extras, "IsolinienMenuItem", 87, TShellWindow::Isolines);
    nodeItems << AddItem(extras, "DatenreportMenuItem", 8951, [this] { WriteDataReport(); });
    QMenu* multiExport = AddMenu(extras, "MultipleExportMenuItem", 591);
    // The submenu's own action is the node item here, so without a node the whole submenu is
    // closed and its entries need no entry in nodeItems.
    nodeItems << multiExport->menuAction();
    AddItem(multiExport, "ExpoConfigEditierenMenuItem", 62, [this] { ShowConfigs(2); });
    AddWindowItem(multiExport, "ExpoConfigNeuMenuItem", 389, TShellWindow::AutoExportNew);
    AddWindowItem(multiExport, "BatchExportExecute", 592, TShellWindow::BatchExport);
    nodeItems << AddWindowItem(extras, "MultiImportMenuItem", 618, TShellWindow::MultiImport, RightImportBit);
    nodeItems << AddWindowItem(extras, "MultiImp1", 1013, TShellWindow::MultiColumnImport);
    nodeItems << AddWindowItem(extras, "MultiColumExportMenuItem", 1014, TShellWindow::MultiColumnExport);
    nodeItems << AddWindowItem(extras, "InfodatenreplizierenMenuItem", 7430, TShellWindow::InfoReplication);
    extras->addSeparator();
    AddWindowItem(extras, "RedundanteSensorenMenuItem", 796, TShellWindow::RedundantSensors);
    AddWindowItem(extras, "AlarmLevelsBrowserMenuItem", 873, TShellWindow::AlarmLevelBrowser);
    webServerItem = AddWindowItem(extras, "WebServerMenuItem", 7426, TShellWindow::WebServerOptions,
                                  RightConfigurationBit);
    aliveItem = AddWindowItem(extras, "AliveCheckMenuItem", 7425, TShellWindow::AliveWindow);
    AddWindowItem(extras, "ORACLEExportMenuItem", 7428, TShellWindow::OracleExport);
    extras->addSeparator();
    QAction* search = AddWindowItem(extras, "SelectionMenuItem", 832, TShellWindow::SearchWindow);
    search->setShortcut(QKeySequence::Find);
    QMenu* types = AddMenu(extras, "EditTypesMenuItem", 88);
    AddItem(types, "EditMSSymbols", 135, [this] { StartOutsideProgram(QStringLiteral("SymEdit.exe"), {}); })
        ->setVisible(false);
    AddItem(types, "EditSensorSymbols", 136,
            [this] { StartOutsideProgram(QStringLiteral("SymEdit.exe"), {QStringLiteral("/1")}); });
    AddWindowItem(extras, "DebugInfoMenuItem", 7429, TShellWindow::DebugInfo)->setVisible(false);

    QMenu* script = AddMenu(nullptr, "ScriptMenuItem", 695);
    nodeItems << AddWindowItem(script, "ScriptEditorMenuItem", 196, TShellWindow::ScriptEditor);
    QMenu* configuration = AddMenu(script, "ScriptConfigMenuItem", 126);
    nodeItems << configuration->menuAction();
    AddItem(configuration, "ScriptConfigEditMenuItem", 62, [this] { ShowConfigs(3); });
    AddWindowItem(configuration, "ScriptConfigNewMenuItem", 389, TShellWindow::ScriptConfigNew);
    AddWindowItem(configuration, "ExecuteScriptConfigMenuItem", 592, TShellWindow::ScriptConfigExecute);
    AddWindowItem(script, "ScriptManagerMenuItem", 7427, TShellWindow::ScriptManager);

    QMenu* windows = AddMenu(nullptr, "FensterMenu", 7420);
    AddItem(windows, "AnordnenMenuItem", 7421, [] { ArrangeWindows(); })->setShortcut(Qt::Key_F5);
    AddWindowItem(windows, "MehrfachdruckMenuItem", 7422, TShellWindow::MultiplePrint);

    QMenu* help = AddMenu(nullptr, "HilfeMenu", 98);
    AddItem(help, "InhaltMenuItem", 7424, [this] { OpenHelpContents(); })->setShortcut(QKeySequence::HelpContents);
    AddItem(help, "HomepageMenuItem", 100, [this] { OpenHomepage(); });
    help->addSeparator();
    AddItem(help, "Info1", 43, [this] { ShowInfo(); });

    // The popup belongs to the window, not to this menu, and gets its extra item only if it
    // already exists when the menu is built.
    if (auto* alarmPopup = window.findChild<QMenu*>(QStringLiteral("AlarmPopupMenu")))
        AddItem(alarmPopup, "SelectStationSensorMenuItem", 1242, [this] { SelectAlarmListEntry(); });

    // The two questions of the data report are kept as replaceable functions, and WriteDataReport
    // works with whatever is set here.
    AskReportFile = [this] {
        // The file dialog's own overwrite question is switched off because it knows only yes and
        // no, while AskReplaceReport also offers to append.
        return QFileDialog::getSaveFileName(&this->window, LangText(8951), ProgramDir() + QStringLiteral("/Vantor3Report.txt"),
                                            QString(), nullptr, QFileDialog::DontConfirmOverwrite);
    };
    AskReplaceReport = [this] {
        // Replacing loses the report there; a stray Enter appends to it instead.
        const auto box = MakeQuestionBox({.Text = LangText(430),
                                          .Caption = LangText(8951),
                                          .Buttons = TQuestionButtons::YesNoCancel,
                                          .NoByDefault = true},
                                         &this->window);
        box->exec();
        // Anything other than Yes or No counts as Cancel, including a box closed without a button,
        // so an existing report is touched only after a clear answer.
        const QMessageBox::StandardButton answer = box->standardButton(box->clickedButton());
        return answer == QMessageBox::Yes  ? TExistingFileAnswer::Replace
               : answer == QMessageBox::No ? TExistingFileAnswer::Append
                                           : TExistingFileAnswer::Cancel;
    };
    // The remaining steps need the finished menus: PrepareSondeMenus reads the port items, and
    // UpdateStates uses item pointers that are set only by now.
    AddWindowKeys();
    PrepareSondeMenus();
    UpdateStates();
}

TMainMenu::~TMainMenu()
{
    // The handler registered in AddWindowKeys captures this object, so it is replaced by an empty
    // one before the object goes. The ArrangeWindows handler captures nothing and can stay.
    RegisterShellWindow(TShellWindow::NextWindow, {}); // it reaches this window
}

void TMainMenu::AddSondeMenus(QMenu* communication)
{
    // Kept as a member because UpdateStates hides it when neither the sonde menu nor the Deltair
    // item below it is shown.
    sondeSeparator = communication->addSeparator();
    QMenu* sonde = AddMenu(communication, "TestSondeMenuItem", 7432);
    sondeMenu = sonde->menuAction();
    AddWindowItem(sonde, "SondesListMenuItem", 1085, TShellWindow::SondesOverview);
    operateSondeMenu = AddMenu(sonde, "OperateSondeMenuItem", 1036);
    terminalMenu = AddMenu(sonde, "TerminalModeMenuItem", 1086);
    // Both submenus get one item per port in rising order, so COMn sits at index n - 1.
    // PrepareSondeMenus and MarkSondePortsInUse count on this, so no other item may be put between
    // or before them.
    for (int port = 1; port <= SondeMenuPorts; ++port) {
        const QString caption = QStringLiteral("COM%1").arg(port);
        for (auto [menu, kind] : {std::pair{operateSondeMenu, TShellWindow::SondeWindow},
                                  std::pair{terminalMenu, TShellWindow::SondeTerminal}}) {
            QAction* item = menu->addAction(caption);
            // The menu's name plus the caption keeps the names distinct, for example
            // OperateSondeMenuItemCOM3 and TerminalModeMenuItemCOM3.
            item->setObjectName(menu->objectName() + caption);
            EnableWindowItem(item, kind);
            // kind comes from a structured binding, which C++17 does not let a lambda capture by
            // its plain name, hence the copy.
            connect(item, &QAction::triggered, this, [this, item, kind = kind] {
                TShellWindowRequest request = Request();
                request.Port = PortOfCaption(item->text());
                OpenShellWindow(kind, request);
            });
        }
    }
    // Ports are checked each time the submenu opens, as sonde windows come and go. The port items
    // are not in windowItems, so UpdateStates leaves their state alone.
    connect(operateSondeMenu, &QMenu::aboutToShow, this,
            [this] { MarkSondePortsInUse(operateSondeMenu, TShellWindow::SondeWindow); });
    connect(terminalMenu, &QMenu::aboutToShow, this,
            [this] { MarkSondePortsInUse(terminalMenu, TShellWindow::SondeTerminal); });
    // The caption is a fixed name in every language, so it is set directly over the text that
    // number 0 gives.
    AddItem(communication, "OperateDeltairMenuItem", 0, [this] { StartOutsideProgram(QStringLiteral("KVDRA1.exe"), {}); })
        ->setText(QStringLiteral("Deltair"));
}

// Without a parent the menu goes into the menu bar. The text number is stored as the tag beside
// the translated caption. Each menu made here refreshes the item states just before it opens.
QMenu* TMainMenu::AddMenu(QMenu* parent, const char* name, int text)
{
    QMenu* menu = parent ? parent->addMenu(LangMenuText(text)) : window.menuBar()->addMenu(LangMenuText(text));
    menu->setObjectName(QLatin1String(name));
    SetTag(menu, text);
    connect(menu, &QMenu::aboutToShow, this, &TMainMenu::UpdateStates);
    return menu;
}

QAction* TMainMenu::AddItem(QMenu* menu, const char* name, int text, const std::function<void()>& run)
{
    QAction* action = menu->addAction(LangMenuText(text));
    action->setObjectName(QLatin1String(name));
    SetTag(action, text);
    connect(action, &QAction::triggered, this, run);
    return action;
}

// The lambda holds only the window kind and the right. The request is built when the item is
// chosen, so it carries the selection of that moment.
QAction* TMainMenu::AddWindowItem(QMenu* menu, const char* name, int text, TShellWindow kind, int right)
{
    QAction* action = AddItem(menu, name, text, [this, kind, right] { OpenWindow(kind, right); });
    windowItems.append({action, kind});
    return action;
}

void TMainMenu::UpdateStates()
{
    const bool node = SelectedNode != nullptr;
    // The last argument is false only for a node item while no node is selected. Other window
    // items pass true here.
    for (const TWindowItem& item : windowItems)
        EnableWindowItem(item.Action, item.Window, node || !nodeItems.contains(item.Action));
    // Covers the node items that open no shell window, such as the submenu actions. Those carrying
    // the property were dealt with in the loop above, and a plain setEnabled would override that
    // result.
    for (QAction* action : nodeItems)
        if (!action->property(ShellWindowProperty).isValid())
            action->setEnabled(node);
    // The Telmara import appears only in French and needs a selected node as well.
    const bool french = LanguageOffset() == FrenchOffset;
    telmaraItem->setVisible(french);
    EnableWindowItem(telmaraItem, TShellWindow::TelmaraXmlImport, french && node);
    EnableWindowItem(stationXmlItem, TShellWindow::StationXmlImport, node);
    // Runs after the node loop so that it has the last word. All three need the configuration
    // form, but only MehrfachgrafikMenuItem is a node item and also needs a node.
    for (const char* name : {"MehrfachgrafikMenuItem", "ExpoConfigEditierenMenuItem", "ScriptConfigEditMenuItem"})
        if (QAction* action = window.findChild<QAction*>(QLatin1String(name)))
            action->setEnabled(MultiConfigForm != nullptr && (node || !nodeItems.contains(action)));
    if (QAction* generate = window.findChild<QAction*>(QStringLiteral("GenerateMapFileMenuItem")))
        generate->setEnabled(TService<IMainMapView>::Get() != nullptr);
    // The sonde menus only where sondes are supported; the separator stands before whatever follows it.
    sondeMenu->setVisible(ProgramOptions.QUORVANE_Support);
    if (QAction* deltair = window.findChild<QAction*>(QStringLiteral("OperateDeltairMenuItem")))
        deltair->setVisible(DeltairProgramPresent);
    sondeSeparator->setVisible(ProgramOptions.QUORVANE_Support || DeltairProgramPresent);
    // Only installations that mirror into a central database have its settings file.
    if (QAction* oracle = window.findChild<QAction*>(QStringLiteral("ORACLEExportMenuItem")))
        oracle->setVisible(OracleSettingsFilePresent);
    // Shown only where there is something to look at: a web server switched on, watched peers.
    webServerItem->setVisible(ProgramOptions.Web_Server);
    // AlivePeerCount is a function that may not be set, so it is tested before it is called.
    aliveItem->setVisible(AlivePeerCount && AlivePeerCount() > 0);
    // The information replication window has German texts only.
    if (QAction* replicate = window.findChild<QAction*>(QStringLiteral("InfodatenreplizierenMenuItem")))
        replicate->setVisible(LanguageOffset() == GermanOffset);
}

// Level 2 of the tree holds the stations and level 3 their sensors, so a sensor takes its station
// number from its parent. On other levels the node is passed along, but station and sensor stay
// empty.
TShellWindowRequest TMainMenu::Request() const
{
    TShellWindowRequest request;
    request.Workspace = CurrentWorkspace;
    request.Node = SelectedNode;
    if (SelectedNode && SelectedNode->Level() == 2) {
        request.Station = NodeNumber(SelectedNode);
    } else if (SelectedNode && SelectedNode->Level() == 3) {
        request.Station = NodeNumber(SelectedNode->Parent());
        request.Sensor = NodeNumber(SelectedNode);
    }
    request.Shift = ShiftHeld;
    return request;
}

void TMainMenu::OpenWindow(TShellWindow kind, int right)
{
    if (HasRight(right))
        OpenShellWindow(kind, Request());
}

// The menus pass 0 for multiple graphics, 2 for export and 3 for script configurations. Nothing
// happens while the form does not exist.
void TMainMenu::ShowConfigs(int kind)
{
    if (MultiConfigForm)
        MultiConfigForm->ShowConfigs(CurrentWorkspace, kind);
}

void TMainMenu::ImportStationXml()
{
    if (!HasRight(RightImportBit))
        return;
    // The right is checked before the file is asked for, so a user without it gets the message and
    // no dialog.
    const QString fileName = QFileDialog::getOpenFileName(&window, LangText(1153), QString(),
                                                          QStringLiteral("XML Stationconfiguration (*.xml)"));
    if (fileName.isEmpty())
        return;
    QString text;
    try {
        text = QString::fromUtf8(LoadFileToString(fileName));
    } catch (const std::exception& error) {
        // A file that cannot be read is reported with the exception's text, and no import window
        // opens.
        ShowMessage(QString::fromStdString(error.what()));
        return;
    }
    // Each block in file order, one station at a time.
    for (QString block = ExtractTagValue(QStringLiteral("STATION"), text, true); !block.isEmpty();
         block = ExtractTagValue(QStringLiteral("STATION"), text, true)) {
        // A fresh request for each block carries the current selection, since an import may have
        // changed it.
        TShellWindowRequest request = Request();
        // The request carries the XML itself, with the STATION tags put back around the extracted
        // content.
        request.Text = QStringLiteral("<STATION>") + block + QStringLiteral("</STATION>");
        OpenShellWindow(TShellWindow::StationXmlImport, request);
    }
}

void TMainMenu::ImportTelmaraXml()
{
    if (!HasRight(RightImportBit))
        return;
    TShellWindowRequest request = Request();
    // Here Text carries the file name, not the content as in ImportStationXml. A cancelled dialog
    // leaves it empty, and nothing is opened.
    request.Text = QFileDialog::getOpenFileName(&window, QStringLiteral("Importer Telmara (XML)"));
    if (!request.Text.isEmpty())
        OpenShellWindow(TShellWindow::TelmaraXmlImport, request);
}

void TMainMenu::GenerateMapFile()
{
    IMainMapView* view = TService<IMainMapView>::Get();
    if (!view)
        return;
    const QString fileName = QFileDialog::getSaveFileName(&window, LangText(7431), QString(),
                                                          QStringLiteral("Bitmap (*.bmp)"));
    if (fileName.isEmpty())
        return;
    // Read once, so that the stations, the name and the number written below all belong to the
    // same workspace.
    const int workspace = CurrentWorkspace;
    // The view converts map coordinates into pixels of its picture, so the stations' positions fit
    // the bitmap saved with them.
    const QList<TImageMapStation> stations = ImageMapStations(
        *MainStationTree(), workspace, [view](double x, double y) { return view->MapPointToPixel(x, y); });
    // WorkspaceNames is indexed only after the number is checked; an invalid workspace gets an
    // empty name. An empty result means that the files were written.
    const QString error = WriteImageMapFiles(fileName, view->MapPicture(),
                                             ValidWorkspace(workspace) ? WorkspaceNames[static_cast<size_t>(workspace)]
                                                                       : QString(),
                                             workspace, stations);
    if (!error.isEmpty())
        ShowMessage(error);
}

void TMainMenu::StartOutsideProgram(const QString& fileName, const QStringList& arguments)
{
    // A missing outside program is not reported: these tools are optional add-ons.
    const QString program = StoredFilePath(ProgramDir(), fileName);
    // The program runs detached, so it goes on when this one ends. Its working folder is the
    // program folder.
    if (QFileInfo(program).isFile())
        QProcess::startDetached(program, arguments, ProgramDir());
}

// Shows only the ports found in SondeMenuPortList. All items exist from the start and are hidden
// or shown, so the indexes stay in step with the port numbers.
void TMainMenu::PrepareSondeMenus()
{
    const QStringList ports = SondeMenuPortList();
    const QList<QAction*> operate = operateSondeMenu->actions();
    const QList<QAction*> terminal = terminalMenu->actions();
    for (int n = 1; n <= SondeMenuPorts; ++n) {
        const bool shown = PortNamed(ports, n);
        operate[n - 1]->setVisible(shown);
        terminal[n - 1]->setVisible(shown);
    }
}

void TMainMenu::MarkSondePortsInUse(QMenu* menu, TShellWindow kind)
{
    // Open sonde and terminal windows carry their port in the property "sondePort".
    QStringList inUse;
    // A widget without the property yields 0 and is passed over. The window's kind is not looked
    // at, so a port open in a terminal is also taken in the sonde menu, and the other way round.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (const int port = widget->property("sondePort").toInt(); port > 0)
            inUse << QStringLiteral("COM%1").arg(port);
    const QList<QAction*> items = menu->actions();
    // Ports above SondeMenuCheckedPorts are passed as free whatever is open. Below that limit, a
    // window on port 3 makes COM3 count as taken.
    for (int n = 1; n <= SondeMenuPorts; ++n)
        EnableWindowItem(items[n - 1], kind, n > SondeMenuCheckedPorts || !PortNamed(inUse, n));
}

void TMainMenu::SelectAlarmListEntry()
{
    auto* list = window.findChild<QTreeWidget*>(QStringLiteral("AlarmListBox"));
    QTreeWidgetItem* item = list ? list->currentItem() : nullptr;
    if (!item)
        return;
    // Columns 1 to 3 of the alarm list hold workspace, station and sensor. Text that is not a
    // number gives workspace 0, which is refused below.
    const int workspace = item->text(1).toInt();
    const QString station = item->text(2).trimmed();
    if (workspace == 0 || station.isEmpty() || !MainStationTree())
        return;
    // The tree is searched with station numbers filled up with zeros to ten characters: 4711
    // becomes 0000004711. Longer numbers stay as they are.
    const QString padded = station.rightJustified(10, QLatin1Char('0'));
    const QString sensor = item->text(3).trimmed();
    // An alarm without a sensor leads to the station's own node. If the tree has no such node, the
    // selection stays as it was.
    TTreeNode* node = sensor.isEmpty() ? FindStationNode(*MainStationTree(), workspace, padded)
                                       : FindSensorNode(*MainStationTree(), workspace, padded, sensor);
    if (node)
        tree.View()->SelectNode(node);
}

void TMainMenu::ShowInfo()
{
    ShowInfoSplash(InfoSplashMilliseconds);
}

void TMainMenu::OpenHomepage()
{
    const int language = LanguageOffset();
    // German and French have their own site; every other language gets the third address.
    const QString address = language == GermanOffset   ? QStringLiteral("https://www.zuv-caldrix.de/")
                            : language == FrenchOffset ? QStringLiteral("https://www.zuv-caldrix.fr/")
                                                       : QStringLiteral("https://www.zuv-caldrix.com/");
    QDesktopServices::openUrl(QUrl(address));
}

void TMainMenu::OpenHelpContents()
{
    const QString index = StoredFilePath(ProgramDir() + QStringLiteral("/Help"), QStringLiteral("index.htm"));
    // Unlike a missing outside program, a missing help file is reported with its path.
    if (!QFileInfo::exists(index)) {
        ShowMessage(LangText1(FileNotFoundText, index));
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(index));
}

void TMainMenu::SetupPrinter()
{
    // Created at first use and then kept, so later calls start from the settings chosen before.
    if (!printer)
        printer = std::make_unique<QPrinter>();
    // The orientation chosen here is the one every print window starts from, and kept at the end.
    RunPrintDialog(*printer, &window, QStringLiteral("PrinterSetupDialog"));
}

void TMainMenu::WriteDataReport()
{
    // An unset function is treated like a cancelled dialog: no report is written.
    const QString file = AskReportFile ? AskReportFile() : QString();
    if (file.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    WriteStationInventory(CurrentWorkspace, file, AskReplaceReport);
    QApplication::restoreOverrideCursor();
}

// Counts visible graph windows only, as OpenWindowsOf leaves out hidden ones.
int TMainMenu::GraphWindowCount()
{
    return static_cast<int>(OpenWindowsOf({QStringLiteral("TGraphForm")}).size());
}

void TMainMenu::ArrangeWindows()
{
    const QList<QWidget*> windows = OpenWindowsOf(ArrangedWindowClasses);
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The places match the windows by index, so there must never be more places than windows. The
    // available geometry leaves out areas such as task bars.
    const QList<QRect> places = ArrangedWindowPlaces(static_cast<int>(windows.size()),
                                                     screen->availableGeometry(), SmallestFrame(windows));
    for (int i = 0; i < places.size(); ++i)
        PlaceNormalFrame(*windows[i], places[i]);
    // With fewer than two windows placed, the stacking order stays untouched. Otherwise the main
    // window goes to the back first, so that it does not cover the arranged ones.
    if (places.size() >= 2) {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (QLatin1String(widget->metaObject()->className()) == QLatin1String("TVantor3Form"))
                widget->lower();
        // The last first, so that the first ends in front and a cascade shows every title bar.
        for (auto it = windows.rbegin(); it != windows.rend(); ++it)
            (*it)->raise();
        windows.first()->activateWindow();
    }
}

// Activates the first suitable window, searching from the end of Qt's list. form is the window
// being left and is skipped; null skips none, which happens when no window of the program is
// active.
void TMainMenu::SwitchToNextWindow(QWidget* form)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        QWidget* candidate = *it;
        if (candidate == form || !candidate->isVisible())
            continue;
        if (SwitchWindowClasses.contains(QLatin1String(candidate->metaObject()->className())) ||
            candidate->property("switchTarget").toBool()) {
            candidate->raise();
            candidate->activateWindow();
            return;
        }
    }
}

void TMainMenu::AddWindowKeys()
{
    // These actions are in no menu; adding them to the window is what makes their keys work. They
    // respond only while that window is the active one.
    auto addKey = [this](const char* name, const QKeySequence& key, const std::function<void()>& run) {
        auto* action = new QAction(&window);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, run);
        window.addAction(action);
    };
    addKey("CycleLanguageKey", Qt::Key_F3, [] {
        // Steps on by EnglishOffset and wraps to 0 after the last language: from SpanishOffset,
        // the sum equals the divisor and the remainder is 0. This needs offsets evenly spaced by
        // EnglishOffset and starting at 0.
        SetProgramLanguage((LanguageOffset() + EnglishOffset) % (SpanishOffset + EnglishOffset));
        RetranslateOpenForms();
    });
    addKey("SwitchWindowKey", Qt::Key_F6, [this] { SwitchToNextWindow(&window); });
    // The evaluation windows hand their F5 and F6 to the main window.
    RegisterShellWindow(TShellWindow::ArrangeWindows, [](const TShellWindowRequest&) {
        ArrangeWindows();
        return true;
    });
    // With Shift the main window itself comes to the front. Without it, the switch starts from the
    // active window, which is the one that passed the key on.
    RegisterShellWindow(TShellWindow::NextWindow, [this](const TShellWindowRequest& request) {
        if (request.Shift) {
            window.raise();
            window.activateWindow();
        } else {
            SwitchToNextWindow(QApplication::activeWindow());
        }
        return true;
    });
    addKey("MapZoomBackKey", Qt::Key_F11, [] {
        if (IMainMapView* map = TService<IMainMapView>::Get())
            map->ZoomBack();
    });
    addKey("MapFullExtentKey", Qt::Key_F12, [] {
        if (IMainMapView* map = TService<IMainMapView>::Get())
            map->FullExtent();
    });
    addKey("DeleteStationWithSensorsKey", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D),
           [this] { tree.DeleteStationWithSensors(); });
    addKey("PrivilegeManagerKey", QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_Return),
           [this] { tree.OpenPrivilegeManager(); });
    // Qt treats Return and the keypad's Enter as different keys, so the same command needs a
    // second action.
    addKey("PrivilegeManagerKeypadKey", QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_Enter),
           [this] { tree.OpenPrivilegeManager(); });
}
