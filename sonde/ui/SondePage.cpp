/*
 * Builds the named and tagged buttons and labels of the sonde pages, ties the follow-up of sonde
 * work to a window's lifetime, and joins two pickers' values into one date and time.
 */
#include "sonde/ui/SondePage.h"

#include "core/ui/FormTranslation.h"

#include <QDate>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTime>

QPushButton* SondeButton(QWidget* parent, const char* name, int tag, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    SetTag(button, tag);
    return button;
}

QLabel* SondeLabel(QWidget* parent, const char* name, int tag, const QString& caption)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    SetTag(label, tag);
    return label;
}

void RunWhileOpen(TSondeWindowState& state, QWidget* window, std::function<void(TQuorvaneSonde&)> work,
                  std::function<void()> done)
{
    // QPointer turns null once the window is destroyed, so done is skipped then. Only done is
    // guarded; the work itself does not depend on the window.
    state.Session->Run(std::move(work), [guard = QPointer<QWidget>(window), done = std::move(done)] {
        if (guard)
            done();
    });
}

TDateTime PickedDateTime(const QDate& date, const QTime& time)
{
    return EncodeDate(date.year(), date.month(), date.day()) + EncodeTime(time.hour(), time.minute(), time.second());
}
