/*
 * Gathers the paths of changed stores in a mutex-guarded set and tells the graph windows from one
 * call queued on the application object. Only the insert that finds the set empty queues that
 * call; later changes join it until TellChangedStores takes the set.
 */
#include "core/series/StoreChanges.h"

#include "core/base/Services.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

namespace {

QMutex changedStoresMutex;
QSet<QString> changedStores;

void TellChangedStores()
{
    QSet<QString> stores;
    {
        QMutexLocker lock(&changedStoresMutex);
        // Swapping empties the shared set under the lock, and the windows are told after it is
        // released, so one that calls NotifyStoreChanged in response cannot deadlock.
        stores.swap(changedStores);
    }
    IGraphWindowService* graphs = TService<IGraphWindowService>::Get();
    if (!graphs)
        return;
    for (const QString& dataFile : stores) {
        const QFileInfo file(dataFile);
        graphs->SensorSeriesChanged(file.path(), file.fileName().mid(3)); // "SSD" + sensor
    }
}

} // namespace

void NotifyStoreChanged(const QString& dataFile)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    {
        QMutexLocker lock(&changedStoresMutex);
        const bool queued = !changedStores.isEmpty();
        changedStores.insert(dataFile);
        if (queued)
            return;
    }
    QMetaObject::invokeMethod(app, &TellChangedStores, Qt::QueuedConnection);
}
