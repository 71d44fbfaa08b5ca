#pragma once

// Small dialogs of the graph editor: the program's date, time and value dialog as the editor uses
// it, and the choice of where a curve writes its new values.

#include "graph/editor/CurveTools.h"
#include "graph/editor/ValueOperations.h"

#include <QDialog>
#include <QPoint>

class QButtonGroup;
class QComboBox;
class QLabel;
class QSpinBox;
class QLineEdit;
class QTimeEdit;

class QDialogButtonBox;

// OK and Cancel of a dialog (named OKButton and CancelButton); Cancel rejects, OK is the caller's.
QDialogButtonBox* AddOkCancelButtons(QDialog* dialog);

// The program's date, time and value dialog at globalPos, preset with t and valueText; the date
// and time can be changed only with timeEnabled. False on Cancel or an unreadable value.
bool AskTimeAndValueDialog(QPoint globalPos, const QString& caption, bool timeEnabled, double& t,
                           const QString& valueText, double& value);

// The program's date dialog (value hidden) preset with day; false on Cancel.
bool AskDateDialog(QPoint globalPos, const QString& caption, double& day);

// The program's date and time dialog (value hidden) preset with t, its right edge at globalPos with
// leftOf; false on Cancel.
bool AskDateTimeDialog(QPoint globalPos, const QString& caption, double& t, bool leftOf = false);

// Where new values are created: at the existing values, periodically (with the period), at
// the control points; the aperiodic choice is shown disabled.
class TMWPosDlg : public QDialog {
public:
    explicit TMWPosDlg(QWidget* parent);

    TCurveFillMode Choice() const;
    void SetChoice(TCurveFillMode mode);
    // The period in whole seconds, as a part of a day.
    double PeriodDays() const;
    void SetPeriodSeconds(int seconds);

private:
    QButtonGroup* choices;
    QTimeEdit* periodPicker;
};

// Asks the mode and, for the periodic one, the step (days; a step of 0 shows text 164 and asks
// again). False on Cancel. With preset the dialog starts from mode and step (whole seconds).
bool AskCurveFillMode(QWidget* parent, TCurveFillMode& mode, double& step, bool preset = false);

// "Attributes": what happens to the "not for statistics" flag and to the additional code of the
// values between the rulers; both start on "erase". OK keeps the dialog open, after text 741,
// while a code to set is no integer 0..255.
class TFlagEditForm : public QDialog {
public:
    explicit TFlagEditForm(QWidget* parent);

    TFlagAction SetKind() const;
    TFlagAction CodeKind() const;
    int Code() const { return code; }

private:
    QComboBox* statisticsAction;
    QComboBox* codeAction;
    QLineEdit* codeEdit;
    int code = 0;

    void Accept();
};

// "Filter coefficients": the number of taps (2..7), the type (user-defined coefficients, the
// arithmetic mean, the median) and the coefficients. OK keeps the dialog open, after text 565,
// while a shown coefficient is no number ("-" reads as 0).
class TFilterCoeffsForm : public QDialog {
public:
    TFilterCoeffsForm(QWidget* parent, const TEditFilter& filter);

    const TEditFilter& Filter() const { return filter; }

private:
    enum TType { ftUserDefined = 0, ftMean = 1, ftMedian = 2 };
    TEditFilter filter;
    std::array<QLineEdit*, MaxFilterLength> edits{};
    QSpinBox* countUpDown;
    QLabel* countLabel;
    QComboBox* typeBox;

    QDialogButtonBox* buttons;

    // The coefficients in the pattern given ("0.000" as the dialog opens, "0.####" after a change).
    void ShowCoefficients(const QString& pattern = QStringLiteral("0.####"));
    // Reads edit i ("-" is 0) into its coefficient; false when it is no number.
    bool ReadCoefficient(size_t i);
    // Reads the shown edits into the coefficients; false (after text 565) at the first that is no
    // number.
    bool ReadCoefficients();
    // An edit left for another control of the dialog is read at once; one that is no number shows
    // text 565 and takes the focus back.
    void LeaveCoefficient(QLineEdit* edit);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void Accept();
};
