/*
 * Builds and updates the window that reports how far a long copy has come. The constructor lays
 * out the fixed texts, SetProgress moves the bar and the day, and Escape is handed to OnCancel
 * while the window stays open.
 */
#include "graph/ui/EditCopyProgressForm.h"

#include "core/base/DisplayDates.h"
#include "core/base/LangTexts.h"
#include "core/ui/FormTranslation.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>

namespace {

// A textId of 0 means the label carries its own text and gets no translation tag.
QLabel* AddLabel(QWidget* parent, const char* name, int textId, const QString& text = {})
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    if (textId)
        SetTag(label, textId);
    return label;
}

} // namespace

TEditCopyProgressForm::TEditCopyProgressForm(QWidget* parent, const QString& sensor, double from, double to)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("EditCopyProgressForm"));
    setWindowModality(Qt::WindowModal);
    auto* layout = new QGridLayout(this);
    layout->addWidget(AddLabel(this, "SensorCaption", 132), 0, 0);
    layout->addWidget(AddLabel(this, "NrLabel", 0, sensor), 0, 1, 1, 3);
    layout->addWidget(AddLabel(this, "FktLabel", 232), 1, 0, 1, 4);
    layout->addWidget(AddLabel(this, "FromCaption", 475), 2, 0);
    layout->addWidget(AddLabel(this, "VonLabel", 0, DisplayDateText(from)), 2, 1);
    layout->addWidget(AddLabel(this, "ToCaption", 476), 2, 2);
    layout->addWidget(AddLabel(this, "BisLabel", 0, DisplayDateText(to)), 2, 3);
    progressLabel = AddLabel(this, "ProgressLabel", 0);
    layout->addWidget(progressLabel, 3, 0, 1, 4);
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("ProgressBar"));
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    layout->addWidget(progressBar, 4, 0, 1, 4);
    setMinimumWidth(320);
    // The captions are created empty with just a tag, so this has to run after all labels exist.
    TranslateComponents(this);
    setWindowTitle(QString(LangText(196)).remove(QLatin1Char('&')));
}

void TEditCopyProgressForm::SetProgress(int percent, double day)
{
    // Values outside 0 to 100 are clamped, as QProgressBar ignores a value outside its range: 104
    // shows as 100.
    progressBar->setValue(std::clamp(percent, 0, 100));
    progressLabel->setText(DisplayDateText(day));
}

void TEditCopyProgressForm::keyPressEvent(QKeyEvent* event)
{
    // Handled before QDialog, which would call reject, an empty method here. OnCancel may be
    // unset.
    if (event->key() == Qt::Key_Escape) {
        if (OnCancel)
            OnCancel();
        return;
    }
    QDialog::keyPressEvent(event);
}
