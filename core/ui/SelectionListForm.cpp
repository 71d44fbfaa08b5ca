/*
 * Lets the user pick one line from a list in a modal dialog and turns that pick into an index.
 * ChooseFromList runs the whole sequence: build the form, fill it with Prepare, run exec, then
 * read ChosenIndex, which depends on the result that exec leaves behind.
 */
#include "core/ui/SelectionListForm.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

TSelectionListForm::TSelectionListForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("SelectionListForm");
    label = new QLabel("xxx", this);
    label->setObjectName("Label");
    comboBox = new QComboBox(this);
    comboBox->setObjectName("ComboBox");
    comboBox->setMinimumWidth(220);
    auto* okButton = new QPushButton("OK", this);
    okButton->setObjectName("OKButton");
    okButton->setDefault(true);
    auto* cancelButton = new QPushButton("Cancel", this);
    cancelButton->setObjectName("CancelButton");

    auto* layout = new QGridLayout(this);
    layout->addWidget(label, 0, 0, 1, 3);
    layout->addWidget(comboBox, 1, 0, 1, 3);
    // Only the empty first column stretches, which keeps both buttons at the right edge when the
    // dialog grows.
    layout->setColumnStretch(0, 1);
    layout->addWidget(okButton, 2, 1);
    layout->addWidget(cancelButton, 2, 2);

    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TSelectionListForm::Prepare(const QStringList& list, const QString& caption, const QString& labelText,
                                 int preselected)
{
    setWindowTitle(caption);
    label->setText(labelText);
    comboBox->clear();
    comboBox->addItems(list);
    if (list.isEmpty()) {
        comboBox->setCurrentIndex(-1);
    } else {
        // With three lines, a preselected of 2 stays 2, while 3 or -1 falls back to 0.
        comboBox->setCurrentIndex(preselected < 0 || preselected >= list.size() ? 0 : preselected);
    }
}

int TSelectionListForm::ChosenIndex() const
{
    // The combo box keeps its selection after Cancel, so the dialog result has to be checked
    // first. OK on an empty list gives -1 as well.
    return result() == QDialog::Accepted ? comboBox->currentIndex() : -1;
}

int ChooseFromList(QWidget* parent, const QStringList& list, const QString& caption, const QString& labelText,
                   int preselected)
{
    TSelectionListForm form(parent);
    form.Prepare(list, caption, labelText, preselected);
    form.exec();
    return form.ChosenIndex();
}
