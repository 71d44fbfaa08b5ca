#include "sonde/ui/SondePage.h"

#include "core/ui/FormTranslation.h"

#include <QDate>
#include <QLabel>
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

TDateTime PickedDateTime(const QDate& date, const QTime& time)
{
    return EncodeDate(date.year(), date.month(), date.day()) + EncodeTime(time.hour(), time.minute(), time.second());
}
