#pragma once

// The digitising window of a graph window's editor: a small stay-on-top window where the user
// gives the times and values of three reference points on the paper chart, the range to trace,
// the capture mode and optional limits; the pen then sets the reference points and traces the
// curve, which the graph window draws and, on apply, stores into its edit buffer.

#include "core/ui/FormTranslation.h"
#include "graph/window/GraphDigitizing.h"
#include "intake/digitize/Digitizer.h"

#include <QWidget>
#include <memory>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QStatusBar;
class QTimeEdit;
class TPenCapture;

class TDigiForm : public QWidget, public TTranslatableForm, public IGraphDigitizer {
public:
    explicit TDigiForm(TGraphDigitizeContext context);
    ~TDigiForm() override;

    void ApplyLanguage() override;
    // Starts with point 1 and takes the pen's packets from now on.
    void StartCapture();
    // One pen packet in screen coordinates.
    void HandlePacket(const TDigiPacket& packet);
    const TDigitizer& Digitizer() const { return digitizer; }

    std::vector<TDigitizedPoint> Trace() const override;
    bool DeleteLastPoint() override;
    double RangeStart() const override { return digitizer.RangeStart(); }
    double RangeEnd() const override { return digitizer.RangeEnd(); }
    void StoreValues(TTmpSensorData& target, TSensorData* stored, double intervalDays, int mode) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TGraphDigitizeContext context;
    TDigitizer digitizer;
    std::unique_ptr<TPenCapture> capture;
    QLabel* pointLabels[3];
    QDateEdit* t1DatePicker;
    QTimeEdit* t1TimePicker;
    QLineEdit* v1Edit;
    QDateEdit* t2DatePicker;
    QTimeEdit* t2TimePicker;
    QLineEdit* v1CopyEdit;
    QLineEdit* t1CopyEdit;
    QLineEdit* v3Edit;
    QDateEdit* startDatePicker;
    QTimeEdit* startTimePicker;
    QDateEdit* endDatePicker;
    QTimeEdit* endTimePicker;
    QComboBox* modeList;
    QLineEdit* lowerEdit;
    QLineEdit* upperEdit;
    QStatusBar* statusBar;

    void BuildControls();
    void ShowStartValues();
    void LoadSettings();
    void UpdateControls();
    void UpdateCopies();
    // After a refused reference point: the control to correct gets the focus.
    void FocusOnRefusedInput();
    void ShowPosition(const TDigiPacket& packet);
    // As the graph window shows the sensor's values.
    QString FormatValue(double value) const;
    TDigiInputs Inputs() const;
};

// Lets graph windows open the digitising window (at start-up).
void RegisterDigitizeService();
