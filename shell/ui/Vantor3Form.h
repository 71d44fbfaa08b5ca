#pragma once

#include "core/base/Services.h"
#include "core/map/MapLayers.h"
#include "core/ui/FormTranslation.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

class QSplitter;
class QLabel;
class QStatusBar;
class QWidget;
class TAlarmList;
class TAlarmListView;
class THeartbeat;
class TDialUp;
class TDialUpSession;
class TStationTree;
class TStationTreePanel;
class TMainMenu;
class TMapView;
class TKartenForm;

// The main window: the alarm and message list across the top, below it the station tree beside
// the map, a status bar at the bottom. Creating it loads the settings; showing it the first time
// finishes the start (workspace list, tables, services, heartbeat); closing it asks first and
// its destruction shuts the program's services down.
class TVantor3Form : public QMainWindow, public TTranslatableForm, public IMainWindowCaption, public ISondeService {
    Q_OBJECT
public:
    explicit TVantor3Form(QWidget* parent = nullptr);
    ~TVantor3Form() override;

    void ApplyLanguage() override;
    // The caption follows the map name once the map is loaded.
    void SetMainCaption(const QString& caption) override;
    // The sonde menus show the ports that exist (at start, after the sonde settings changed).
    void PrepareSondeMenus() override;

    // The splash window, released when the start is finished.
    void SetSplash(QWidget* splash) { this->splash = splash; }
    // Asks whether to leave the program (Close_Query); tests replace it.
    std::function<bool()> ConfirmClose;
    // False when the start failed and the program ends.
    bool StartSucceeded() const { return startSucceeded; }

    TAlarmList& AlarmList() { return *alarmList; }
    THeartbeat& Heartbeat() { return *heartbeat; }
    TStationTree& StationTree() { return *stationTree; }
    TStationTreePanel& StationTreePanel() { return *treePanel; }
    TMainMenu& MainMenu() { return *mainMenu; }
    TMapView& MapView() { return *mapView; }
    TKartenForm& KartenForm() { return *kartenForm; }
    int AlarmListHeight() const;
    void SetAlarmListHeight(int height);
    // Status bar panel 0, painted at once: work in this thread shows it before it returns.
    void ShowStatusText(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormShow();
    bool MayEndDialUp();  // the close question while a dial-up connection is held
    void EntryShown();
    void AddMapMenuItems(); // add layer, map configuration and printing in the map menu
    void FitTreePane();     // wide enough for the shown nodes' texts

    std::unique_ptr<TStationTree> stationTree;
    std::unique_ptr<TAlarmList> alarmList;
    std::unique_ptr<THeartbeat> heartbeat;
    std::unique_ptr<TDialUp> dialUp;
    std::unique_ptr<TDialUpSession> dialUpSession;
    TAlarmListView* alarmListBox = nullptr;
    QLabel* statusPanel0 = nullptr;
    QSplitter* mainSplitter = nullptr; // the alarm list above the tree and map
    QSplitter* workSplitter = nullptr; // the tree beside the map
    TStationTreePanel* treePanel = nullptr;
    TMainMenu* mainMenu = nullptr;
    TMapView* mapView = nullptr;
    TKartenForm* kartenForm = nullptr; // the map configuration, kept for the whole run
    QPointer<QWidget> splash;
    QString caption;
    bool shown = false;
    bool startSucceeded = true;
};

// The program's main window (null before it exists and after it is gone).
extern TVantor3Form* Vantor3Form;
