/*
 * Plays a wave file through a heap-allocated effect that deletes itself once playback stops or
 * loading fails.
 */
#include "platform/sound/WaveSound.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

bool IsWaveFile(const QString& path)
{
    const QFileInfo file(path);
    return file.isFile() && file.suffix().compare(QLatin1String("wav"), Qt::CaseInsensitive) == 0;
}

void PlayWaveFile(const QString& path)
{
    if (!IsWaveFile(path))
        return;
    // Parented to the application object, so a sound still playing at exit is freed with it.
    auto* effect = new QSoundEffect(QCoreApplication::instance());
    QObject::connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
        if (!effect->isPlaying())
            effect->deleteLater();
    });
    // A file the device cannot play never starts; it must not stay behind either.
    QObject::connect(effect, &QSoundEffect::statusChanged, effect, [effect] {
        if (effect->status() == QSoundEffect::Error)
            effect->deleteLater();
    });
    // Set after both connections are made, so an early status change is not missed.
    effect->setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    effect->play();
}
