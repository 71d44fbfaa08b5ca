/*
 * Shows how far a long computation has got: its sensor, function, period, day and percent. The
 * setters can be called from the computing thread, since each one passes its widget changes
 * through InWindowThread. In the other direction, Escape sets cancelRequested and leaves the
 * window open.
 */
#include "intake/ui/VSCalculatingForm.h"

#include "core/base/DateHelpers.h"
#include "core/base/DisplayDates.h"
#include "core/ui/FormTranslation.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QThread>
#include <algorithm>

namespace {

QLabel* MakeLabel(QWidget* parent, const char* name, int textId = 0)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    // Labels made without a text number get no tag; their text is filled in while the computation
    // runs.
    if (textId)
        SetTag(label, textId);
    return label;
}

QString DateText(double day)
{
    return DisplayDateText(day);
}

} // namespace

// With these window hints the title bar has no close button.
TVSCalculatingForm::TVSCalculatingForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("VSCalculatingForm"));
    SetTag(this, 308);
    auto* sensorCaption = MakeLabel(this, "Label1", 132);
    nrLabel = MakeLabel(this, "NrLabel");
    fktLabel = MakeLabel(this, "FktLabel", 472);
    auto* fromCaption = MakeLabel(this, "Label3", 475);
    vonLabel = MakeLabel(this, "VonLabel");
    auto* toCaption = MakeLabel(this, "Label4", 476);
    bisLabel = MakeLabel(this, "BisLabel");
    progressLabel = MakeLabel(this, "ProgressLabel");
    infoLabel = MakeLabel(this, "InfoLabel"); // free text of other long operations
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("ProgressBar"));
    progressBar->setRange(0, 100);
    progressBar->setValue(0);

    auto* layout = new QGridLayout(this);
    layout->addWidget(sensorCaption, 0, 0);
    layout->addWidget(nrLabel, 0, 1, 1, 3);
    layout->addWidget(fktLabel, 1, 0, 1, 4);
    layout->addWidget(fromCaption, 2, 0);
    layout->addWidget(vonLabel, 2, 1);
    layout->addWidget(toCaption, 2, 2);
    layout->addWidget(bisLabel, 2, 3);
    layout->addWidget(progressLabel, 3, 0, 1, 4);
    layout->addWidget(progressBar, 4, 0, 1, 4);
    layout->addWidget(infoLabel, 5, 0, 1, 4);
    setMinimumWidth(320);
    TranslateComponents(this);
}

void TVSCalculatingForm::ApplyLanguage()
{
    TranslateComponents(this);
}

// Runs f at once in the window's own thread and otherwise queues it without waiting. A queued f
// runs after the setter has returned, so the callers capture their values by copy.
template <class F> void TVSCalculatingForm::InWindowThread(F f)
{
    if (QThread::currentThread() == thread())
        f();
    else
        QMetaObject::invokeMethod(this, f, Qt::QueuedConnection);
}

void TVSCalculatingForm::SetSensor(const QString& station, const QString& sensor)
{
    InWindowThread([this, text = station + QLatin1Char('/') + sensor] { nrLabel->setText(text); });
}

void TVSCalculatingForm::SetProgressText(const QString& text)
{
    InWindowThread([this, text] { progressLabel->setText(text); });
}

void TVSCalculatingForm::SetInfoText(const QString& text)
{
    InWindowThread([this, text] { infoLabel->setText(text); });
}

void TVSCalculatingForm::SetTitle(const QString& text)
{
    InWindowThread([this, text] {
        SetTag(this, 0); // the caller's caption, not the design text
        setWindowTitle(text);
    });
}

void TVSCalculatingForm::SetFunctionText(const QString& text)
{
    InWindowThread([this, text] {
        // With its tag kept, the next ApplyLanguage could put the design text back over the
        // caller's.
        SetTag(fktLabel, 0);
        fktLabel->setText(text);
    });
}

void TVSCalculatingForm::SetPeriod(double from, double to)
{
    // Both ends are set in one call, so the window never shows a new start beside an old end.
    InWindowThread([this, from, to] {
        vonLabel->setText(DateText(from));
        bisLabel->setText(DateText(to));
    });
}

void TVSCalculatingForm::SetProgress(int percent, double day)
{
    InWindowThread([this, percent, day] {
        // Values out of range are pulled in: 130 shows as 100, -5 as 0.
        progressBar->setValue(std::clamp(percent, 0, 100));
        // Shares its label with SetProgressText; the later call wins.
        progressLabel->setText(DateText(day));
    });
}

void TVSCalculatingForm::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        cancelRequested = true; // the computation and the store stop at their next day
        return;
    }
    QDialog::keyReleaseEvent(event);
}
