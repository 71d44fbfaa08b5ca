#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Takes the URLs a window hands to the desktop (QDesktopServices::setUrlHandler), so tests open
// no program.
class TUrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Opened;
public slots:
    void Open(const QUrl& url) { Opened << url; }
};
