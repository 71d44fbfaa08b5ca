#pragma once

// The Parameter Setup and Calibration pages of the sonde window: one sub-page per parameter,
// whose controls are built from the sonde's description of its variables (calibration values)
// when the sub-page is first shown. A sub-page's values are written only when every entry reads.

#include "sonde/ui/SondePage.h"
#include "sonde/window/SondeSetupControls.h"

class QDateEdit;
class QTabWidget;
class QTimeEdit;

class TSondeParameterValuesPage : public TSondePage {
    Q_OBJECT
public:
    enum TKind { Setup, Calibration };
    TSondeParameterValuesPage(TKind kind, TSondeWindowState& state, QWidget* parent);
    void ShowSonde() override;
    void UpdateLevel() override;
    // Calibration: the active sub-page's readings.
    void Tick() override;
    // Setup: writes the shown sub-page's variables; Calibration: calibrates its parameter.
    void Save();
    void ResetParameter();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct TEntry {
        TSetupControlKind Kind = TSetupControlKind::None;
        QWidget* Control = nullptr;
        QWidget* Focus = nullptr;
    };
    struct TSubPage {
        int Handle = 0;
        bool Built = false;
        QWidget* Page = nullptr;
        QWidget* Controls = nullptr;
        QList<TEntry> Entries;
        QList<QByteArray> Records;  // as built and last written, so a save needs no idle sonde
        QPushButton* SaveButton = nullptr;
        QPushButton* ResetButton = nullptr;
        QLabel* Readings[4] = {};
    };
    void AddSubPage(int handle);
    void Build(int index);
    void AddControl(int index, const QByteArray& record);
    void Changed(int index);
    int Position(int handle) const;
    TSubPage* Current();

    const TKind kind;
    QTabWidget* subPages;
    QList<TSubPage> subs;
};
