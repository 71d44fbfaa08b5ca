#pragma once

// The Log Files page of the sonde window: the sonde's log files with the selected file's state,
// its schedule and parameters (editable while it is disabled and empty), and creating, enabling,
// disabling and deleting files. Its "Log Files" group (number of files, automatic logging,
// statistics) sits on the Settings page.

#include "sonde/ui/SondePage.h"
#include "sonde/window/SondeLogFiles.h"

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QListWidget;
class QProgressBar;
class QTimeEdit;

class TSondeLogFilesPage : public TSondePage {
    Q_OBJECT
public:
    TSondeLogFilesPage(TSondeWindowState& state, QWidget* parent);
    // The group the Settings page shows.
    QGroupBox* SettingsGroup() const { return settingsGroup; }
    void ShowSonde() override;
    void UpdateLevel() override { UpdateButtons(); }
    void Tick() override;
    int SelectedFile() const { return selected; }
    void SelectFile(int index);
    void SaveSchedule();
    void CreateFile();
    void EnableFile(bool enable);
    void DeleteFile();
    // Reads the selected file and imports it into the window's station.
    void TransferFile();
    // Reads the selected file into the preview window.
    void DownloadFile();

    // Log-file templates of the program folder's "LogTemplates.txt": the selected file's
    // schedule and parameters stored under a name asked for, or a stored one applied to the
    // selected (disabled and empty) file as an unsaved edit.
    void SaveTemplate();
    void LoadTemplate();
    void ApplyTemplate(const TLogTemplate& entry);
    // The choice among the stored names (a selection dialog unless replaced); -1 on Cancel.
    std::function<int(const QStringList& names)> ChooseTemplate;

private:
    void ReadDirectory(std::function<void()> then);
    // Text 983 with how far the directory is read, in the window's status bar.
    void ShowStatus(int percent);
    void FillFileList();
    void ShowSetup();
    void ShowStatus();
    void UpdateButtons();
    void UpdateListButtons();
    void Edited(bool parameters);
    void MoveRow(int by);
    void ShowSchedule(const TLogSchedule& schedule);
    TLogSchedule ScheduleShown() const;
    QStringList FileNames() const;
    bool Disabled() const;
    bool Empty() const;
    void ChangeNumberOfFiles();
    void ChangeAutoLog();

    int selected = 0;
    std::array<bool, SondeMaxLogFiles> setupKnown{};
    bool parametersChanged = false;
    bool settingsChanged = false;

    QComboBox* fileList;
    QLabel* typeLabel;
    QLabel* statusLabel;
    QLabel* createdLabel;
    QLabel* sizeLabel;
    QLabel* memoryLabel;
    QLabel* progressLabel;
    QProgressBar* loggingBar;
    QDateEdit* startDate;
    QTimeEdit* startTime;
    QDateEdit* stopDate;
    QTimeEdit* stopTime;
    QTimeEdit* interval;
    QTimeEdit* sensorWarmup;
    QTimeEdit* circulatorWarmup;
    QCheckBox* audio;
    QListWidget* sourceList;
    QListWidget* fileParameters;
    QPushButton* addButton;
    QPushButton* removeButton;
    QPushButton* upButton;
    QPushButton* downButton;
    QPushButton* saveButton;
    QPushButton* createButton;
    QPushButton* enableButton;
    QPushButton* disableButton;
    QPushButton* deleteButton;
    QPushButton* transferButton;
    QPushButton* downloadButton;
    QGroupBox* settingsGroup;
    QComboBox* numberOfFiles;
    QCheckBox* autoLog;
    QPushButton* statisticsButton;
    QAction* saveTemplateItem;
    QAction* loadTemplateItem;
};
