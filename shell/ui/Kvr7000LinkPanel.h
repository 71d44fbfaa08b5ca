#pragma once

// The KVR7000 link settings of a station on the station dialog's KVR7000 sheet: reply time-out,
// pause between attempts, attempts and messages per acknowledgement (or the final one only).
// The KVR7000 driver (IKvr7000Service) loads and keeps them; the dialog hands them back only on
// OK and only with the configuration right.

#include "core/base/Services.h"

#include <QGroupBox>
#include <array>

class QCheckBox;
class QLineEdit;

class TKvr7000LinkPanel : public QGroupBox {
    Q_OBJECT
public:
    TKvr7000LinkPanel(const QString& workspace, const QString& station, QWidget* parent);
    // The values as the edits show them.
    TKvr7000LinkSettings Values() const;
    // Hands the values to the driver (nothing without one).
    void Store() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowValues();
    void EditChanged(int index);

    QString workspace;
    QString station;
    std::array<int, 4> stored{};  // time-out, pause, attempts, acknowledgement interval
    std::array<QLineEdit*, 4> edits{};
    QCheckBox* finalAckCheck;
};
