#pragma once

// The sondes overview: finds the sondes on the COM ports, lists them with their non-empty log
// files, downloads the checked log files of all sondes at once into text files (optionally
// deleting them in the sondes), and opens the sonde or terminal window of a sonde. Scans and
// downloads run on worker threads; this window only shows what they report.

#include "core/base/Services.h"
#include "core/ui/FormTranslation.h"
#include "sonde/download/LogFileDownload.h"
#include "sonde/download/SondeScan.h"

#include <QDialog>
#include <QMap>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

class TQuorvaneSondesOverviewForm : public QDialog, public TTranslatableForm {
    Q_OBJECT
public:
    explicit TQuorvaneSondesOverviewForm(QWidget* parent = nullptr);
    ~TQuorvaneSondesOverviewForm() override;

    void ApplyLanguage() override;
    // The ports a scan probes: ScanString's list with ScanMode 1 and above, else the ports found.
    static QStringList PortsToScan();
    void ScanPorts();
    void AbortScan();
    void DownloadSelectedFiles();
    bool Scanning() const;
    bool Downloading() const { return download != nullptr; }
    // The folder downloaded files go to, with a trailing "/".
    static QString LogFileFolder();
    void ToggleCommDebugMode();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ScanReport(const TScannedPort& port);
    void ScanFinished();
    void DownloadReport(const TLogFileEvent& event);
    void DownloadTick();
    void SetBusy(bool busy, bool scanning);
    void OperateSelected(bool asScanned);
    void TerminalForSelected();
    QTreeWidgetItem* LogFileRow(int row) const;
    void EditFolder();

    QTreeWidget* sondes;
    QTreeWidget* logFiles;
    QPushButton* downloadButton;
    QPushButton* operateButton;
    QPushButton* rescanButton;
    QPushButton* terminalButton;
    QPushButton* abortButton;
    QPushButton* editButton;
    QCheckBox* deleteCheck;
    QLineEdit* folderEdit;
    QLabel* statusText;
    QProgressBar* progress;
    QTimer* startTimer;
    QTimer* downloadTimer;
    TSondeScanner scanner;
    std::unique_ptr<TLogFileDownloadManager> download;
    QMap<int, QString> speeds;  // per port, from the last scan
    bool scannedOnce = false;
    bool deleteAfter = false;
};
