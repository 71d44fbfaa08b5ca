#pragma once

#include "comm/manual/ValueReading.h"
#include "comm/records/CommRecords.h"
#include "core/ui/FormTranslation.h"

#include <QDialog>
#include <memory>

class QPushButton;
class QStatusBar;
class QTableWidget;
class QTimer;
class TLinkSession;

// The instantaneous values window of a manual run: the chosen sensors' last stored and
// instantaneous values, read over the run's link when shown and again on Refresh. A dialled link
// is read once and closed at once. Closing the window ends the link (after a read under way,
// through the run).
class TUV3KMomDlgFrm : public QDialog, public TTranslatableForm {
    Q_OBJECT
public:
    TUV3KMomDlgFrm(TLinkSession& session, const TKomParameter& record, int workspace, QWidget* parent = nullptr);
    ~TUV3KMomDlgFrm() override;

    void ApplyLanguage() override;
    void RefreshClick();
    bool Reading() const { return reading; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowRead(const TValueRead& read);
    void ShowRows();
    void SetCaption(const QString& number);
    void EndSession();

    TLinkSession& session;
    QString station;
    QString stationName;
    std::shared_ptr<TValueReader> reader;
    QList<TValueRow> rows;
    bool reading = false;
    bool sessionEnded = false;
    QTableWidget* grid = nullptr;
    QPushButton* refreshButton = nullptr;
    QPushButton* exitButton = nullptr;
    QStatusBar* statusBar = nullptr;
    QTimer* timer = nullptr;
};
