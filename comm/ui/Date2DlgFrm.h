#pragma once

#include "core/base/DateHelpers.h"
#include "core/ui/FormTranslation.h"

#include <QDialog>
#include <utility>

class QDateEdit;

// Asks for the date range of a one-off polling run: from (now - 3 days) and to (now). OK with
// from after to shows text 5033 and gives no range; either way the dialog closes.
class TDate2DlgFrm : public QDialog, public TTranslatableForm {
    Q_OBJECT
public:
    explicit TDate2DlgFrm(QWidget* owner = nullptr);

    // (start of the from-day, start of the to-day); (0, 0) when cancelled or refused.
    std::pair<TDateTime, TDateTime> Result() const { return result; }
    void OkClick();
    void ApplyLanguage() override;

    static std::pair<TDateTime, TDateTime> MyShowModal(QWidget* owner = nullptr);

private:
    QDateEdit* fromPicker;
    QDateEdit* toPicker;
    std::pair<TDateTime, TDateTime> result{0, 0};
};

// TDateTime and QDate: whole days since 30 December 1899.
QDate DateOfDateTime(TDateTime time);
TDateTime DateTimeOfDate(const QDate& date);
