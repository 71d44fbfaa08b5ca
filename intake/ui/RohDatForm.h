#pragma once

// The window over a raw-data pool: one row per logger raw file of the folder's index. The user
// converts the selected or all files into the workspace and its extra targets, deletes entries
// with their files, copies entries into another pool, and copies raw files from outside in
// (Ctrl+Alt+C), and previews a file as text or as a curve. A conversion runs in a worker thread
// while the window shows its progress; Escape (or closing the window) ends it after the current
// file. The work itself is done by the pool logic (intake/pool); the window lists, asks and
// reports.

#include "core/ui/ProgramEnd.h"
#include "core/ui/FormTranslation.h"
#include "intake/pool/RawPoolConversion.h"
#include "intake/pool/RawFilePreview.h"
#include "intake/pool/RawPoolEntries.h"

#include <QDialog>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTimer;

// How the window was opened: by the user, after a polling job (its "A" rows), or after a manual
// read (its "M" rows).
enum class TRohDatMode { Interactive, Auto, ManualRead };

class TRohDatForm : public QDialog, public TTranslatableForm, public IWindowCloseQuery {
    Q_OBJECT
public:
    TRohDatForm(int workspace, const QString& workspacePath, TRawPoolTargets targets, QWidget* parent = nullptr);
    ~TRohDatForm() override;

    void ApplyLanguage() override;

    // Shows the pool of folder (the folder itself holds the index).
    void OpenPool(const QString& folder);
    QString PoolFolder() const { return poolFolder; }

    // An unattended run: the window shows the pool disabled with "delete after" ticked, converts
    // the rows of the run's mark in a worker thread and closes when it has ended; done runs then.
    void RunUnattended(TRohDatMode runMode, std::function<void()> done);
    TRohDatMode Mode() const { return mode; }
    bool Converting() const { return converting; }
    // The running conversion ends after its current file.
    void StopConversion() { stopRequested = true; }

    void RohUeberEinzel();
    void RohUeberAlle();
    void DelButtonClick();
    void CopyButtonClick();
    void CopyExternalFiles();
    void NumAnzButtonClick();
    void GrafAnzButtonClick();
    // Ctrl+E: WAFIS reports of the current or the selected files into a chosen folder.
    void ExportWafisFormat();
    void ChooseFolder();
    // Asks for a folder (copies out); empty when cancelled. Replaceable for tests.
    std::function<QString(const QString& caption, const QString& preset)> AskFolder;
    // Asks for files to copy in; empty when cancelled. Replaceable for tests.
    std::function<QStringList(const QString& caption, const QString& folder)> AskFiles;

signals:
    // A conversion ended and the window shows the pool again.
    void ConversionFinished();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool MayCloseWindow() override;

private:
    void FillGrid();
    void CloseED();
    void EnableButtons(bool enable);
    void UpdateRowButtons();
    void Convert(const QStringList& files, bool interactive);
    void Convert(TRawPoolConversion run);
    void ConversionEnded();
    // Runs show in the window's thread (the worker's progress reaches the widgets this way).
    void InWindow(std::function<void()> show);
    std::vector<TRawPoolEntry> SelectedEntries() const;
    // The current row when its file exists; otherwise the missing-file message and none.
    std::optional<TRawPoolEntry> PreviewEntry();
    // Shows the day being read in button and the progress bar.
    TRawPreviewProgress PreviewProgress(QPushButton* button);
    void ShowPreview(QWidget* preview);
    void Timer1Timer();

    int workspace;
    QString workspacePath;
    TRawPoolTargets targets;
    QString poolFolder;
    std::vector<TRawPoolEntry> entries;
    bool packOnClose = false;
    TRohDatMode mode = TRohDatMode::Interactive;
    std::function<void()> unattendedDone;
    bool converting = false;
    std::atomic<bool> stopRequested{false};
    std::unique_ptr<QThread> conversion;
    QString copyFolder;
    QString copyInFolder;
    QString shownFile;

    QLineEdit* pathEdit;
    QPushButton* folderButton;
    QTableWidget* grid;
    QPushButton* selectedButton;
    QPushButton* allButton;
    QCheckBox* deleteAfterBox;
    QPushButton* deleteButton;
    QPushButton* copyButton;
    QPushButton* tableButton;
    QPushButton* graphicButton;
    QPushButton* exitButton;
    QProgressBar* progressBar;
    QLabel* transferLabel;
    QLabel* statusLabel;
    QTimer* timer1;
};

// Lets the main window open the pool window of its current workspace (modal; needs the right to
// convert raw data).
void RegisterRohDatForm(const TRawPoolTargets& targets);
