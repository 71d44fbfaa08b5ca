#pragma once

#include "core/base/Services.h"
#include "core/stations/WorkspaceLoader.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>

class QAction;
class QMainWindow;
class QMenu;
class QPrinter;
class TStationTreePanel;

// The main window's menu bar and window keys. Commands that open windows of other subsystems
// call their opener (core/Services.h) and stay disabled while none is registered; commands that
// need a right show text 629 without it.
class TMainMenu : public QObject {
    Q_OBJECT
public:
    TMainMenu(QMainWindow& window, TStationTreePanel& tree);
    ~TMainMenu() override;

    // Shows the COM items of the sonde menus of the ports that exist (at start and after the
    // sonde settings changed).
    void PrepareSondeMenus();
    // Enables the items by selection, language and registered windows (each menu runs it as it
    // opens).
    void UpdateStates();

    // "Datenreport": the file the station inventory goes to (empty: cancelled) and, when it
    // exists, whether to replace it, append to it or cancel. Dialogs unless replaced (tests).
    std::function<QString()> AskReportFile;
    std::function<TExistingFileAnswer()> AskReplaceReport;
    // Peers the alive check watches ("Alive Check" is shown only with one or more; none while
    // unset).
    std::function<int()> AlivePeerCount;

    // Open graph windows (the script variable _GRAPHWINDOWCOUNT reads it).
    static int GraphWindowCount();
    // Places 2 to 4 open graph, correlation and depth windows over the screen.
    static void ArrangeWindows();
    // Activates the next work window (graph, correlation, depth, main, ...) other than form.
    static void SwitchToNextWindow(QWidget* form);
    // The help's index page in the program folder, or a message naming the missing file.
    static void OpenHelpContents();

private:
    QMenu* AddMenu(QMenu* parent, const char* name, int text);
    QAction* AddItem(QMenu* menu, const char* name, int text, const std::function<void()>& run);
    QAction* AddWindowItem(QMenu* menu, const char* name, int text, TShellWindow window, int right = 0);
    TShellWindowRequest Request() const;
    void OpenWindow(TShellWindow window, int right);
    void ShowConfigs(int kind);
    void ImportStationXml();
    void ImportTelmaraXml();
    void GenerateMapFile();
    void StartOutsideProgram(const QString& fileName, const QStringList& arguments);
    void AddSondeMenus(QMenu* communication);
    void MarkSondePortsInUse(QMenu* menu, TShellWindow kind);
    void SelectAlarmListEntry();
    void ShowInfo();
    void OpenHomepage();
    void SetupPrinter();
    void WriteDataReport();
    void AddWindowKeys();

    // An item that opens a window of another subsystem: enabled while that window is registered.
    struct TWindowItem {
        QAction* Action;
        TShellWindow Window;
    };

    QMainWindow& window;
    TStationTreePanel& tree;
    std::unique_ptr<QPrinter> printer;
    QAction* sondeMenu = nullptr;
    QAction* sondeSeparator = nullptr;
    QMenu* operateSondeMenu = nullptr;
    QMenu* terminalMenu = nullptr;
    QAction* telmaraItem = nullptr;
    QAction* stationXmlItem = nullptr;
    QAction* webServerItem = nullptr;
    QAction* aliveItem = nullptr;
    QList<TWindowItem> windowItems;
    QList<QAction*> nodeItems;  // enabled only while a tree node is selected
};
