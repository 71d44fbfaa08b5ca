#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;

// A choice from a list of lines.
class TSelectionListForm : public QDialog {
    Q_OBJECT
public:
    explicit TSelectionListForm(QWidget* parent = nullptr);

    // Caption, label text and the lines; preselects entry preselected, or entry 0 when that is
    // negative or past the end (nothing on an empty list).
    void Prepare(const QStringList& list, const QString& caption, const QString& labelText, int preselected);
    // The chosen index after "OK"; -1 when the dialog ended any other way or nothing is chosen.
    int ChosenIndex() const;

private:
    QLabel* label;
    QComboBox* comboBox;
};

// Shows the choice modally (owned by parent) and returns ChosenIndex.
int ChooseFromList(QWidget* parent, const QStringList& list, const QString& caption, const QString& labelText,
                   int preselected);
