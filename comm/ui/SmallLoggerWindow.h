#pragma once

#include "comm/smalllogger/SmallLoggerParameters.h"
#include "core/ui/FormTranslation.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TLinkSession;

// What a parameter read over the link brought back.
struct TParameterFetch {
    QByteArray Block;  // empty when the read failed
    int StationType = 0;
    QString Version;
    bool Dialled = false;
};

// The small-logger operating window of a manual run: reads the logger's parameter block over
// the run's link, shows it on the tab of the model, checks every edited value against the
// model's range and, on Program, writes the settings back (after reading the block again and
// finding the same model and version). Closing the window ends the link.
class TUV3KVarrowDlgFrm : public QDialog, public TTranslatableForm {
    Q_OBJECT
public:
    TUV3KVarrowDlgFrm(TLinkSession& session, int stationType, QWidget* parent = nullptr);
    ~TUV3KVarrowDlgFrm() override;

    void ApplyLanguage() override;
    void ReadAgainClick();
    void ProgClick();
    bool Reading() const { return reading; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The controls of one model's tab; those the model lacks stay null.
    struct TModelTab {
        QWidget* Page = nullptr;
        QComboBox* Unit = nullptr;
        QComboBox* Query = nullptr;
        QComboBox* Storage = nullptr;
        QComboBox* Mode = nullptr;
        QComboBox* Baud = nullptr;
        QLineEdit* Length = nullptr;
        QLabel* LengthLabel = nullptr;
        QLabel* LengthUnit = nullptr;
        QLineEdit* Delta = nullptr;
        QLabel* DeltaUnit = nullptr;
        QCheckBox* SetValue = nullptr;
        QLineEdit* Value = nullptr;
        QLabel* ValueUnit = nullptr;
        QLineEdit* Circumference = nullptr;
        QLabel* CircumferenceUnit = nullptr;
        QCheckBox* Turn = nullptr;  // direction of rotation or pump
        QLineEdit* Sdi = nullptr;
        std::array<QLineEdit*, 4> Dtr{};
        std::array<QLabel*, 2> DtrLabels{};
        QLineEdit* Duration = nullptr;
        QLineEdit* PurgeInterval = nullptr;
        QLineEdit* PurgeDuration = nullptr;
    };

    void BuildTab(int stationType, const char* prefix, const char* caption);
    TModelTab& Tab() { return tabs[std::size_t(model - 80)]; }
    int TabIndex() const { return model - 80; }
    void StartRead(bool closeLater);
    void ShowBlock(const TParameterFetch& read);
    void ShowNumbers();
    void ShowMode();
    void ClearShown();
    bool CheckEdit(TParameterEdit edit, QLineEdit* line, double& target);
    void UnitChanged(int index);
    void ModeChanged(int index);
    void IntervalChanged();
    void ProgramIfSame(const TParameterFetch& read);
    TParameterBlock EditedValues() const;
    void EndSession();

    TLinkSession& session;
    int model;
    TParameterBlock shown;
    TLoggerUnit shownUnit = TLoggerUnit::Metre;
    bool dialled = false;
    bool old = false;  // Brontal generation 1 or old Cirrel firmware
    int generation = 3;
    bool reading = false;
    bool readOnce = false;
    bool sessionEnded = false;
    bool brontalSetValueLocked = false;
    std::array<TModelTab, 3> tabs;
    QLineEdit* stationEdit = nullptr;
    QLineEdit* sensorEdit = nullptr;
    QLineEdit* dateTimeEdit = nullptr;
    QLineEdit* batteryEdit = nullptr;
    QLineEdit* versionEdit = nullptr;
    QCheckBox* setClockBox = nullptr;
    QCheckBox* eraseBox = nullptr;
    QTabWidget* pages = nullptr;
    QPushButton* readAgainButton = nullptr;
    QPushButton* programButton = nullptr;
    QPushButton* closeButton = nullptr;
};
