#include "shell/dialogs/CameraFetch.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

namespace {

constexpr int FetchTimeoutMs = 30000;

}  // namespace

QString CameraPictureUrl(const QString& address)
{
    const QString host = address.trimmed();
    if (host.isEmpty() || host.contains(QRegularExpression(QStringLiteral("[/\\\\@?#\\s]"))))
        return {};
    const QUrl url(QStringLiteral("http://") + host + QStringLiteral("/record/current.jpg"), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    return url.toString();
}

TCameraFetch::TCameraFetch(QObject* parent) : QObject(parent), network(new QNetworkAccessManager(this)) {}

bool TCameraFetch::Start(const QString& address, const QString& stationFolder, int camera)
{
    error.clear();
    savedPath.clear();
    const QString url = CameraPictureUrl(address);
    if (url.isEmpty()) {
        error = tr("Invalid camera address: %1").arg(address);
        return false;
    }
    target = QDir(stationFolder).filePath(QStringLiteral("Camera%1.jpg").arg(camera));
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(FetchTimeoutMs);
    reply = network->get(request);
    connect(reply, &QNetworkReply::finished, this, &TCameraFetch::ReplyDone);
    return true;
}

void TCameraFetch::ReplyDone()
{
    reply->deleteLater();
    bool ok = false;
    if (reply->error() != QNetworkReply::NoError) {
        error = reply->errorString();
    } else {
        QSaveFile file(target);
        if (file.open(QIODevice::WriteOnly) && file.write(reply->readAll()) >= 0 && file.commit()) {
            savedPath = target;
            ok = true;
        } else {
            error = file.errorString();
        }
    }
    reply = nullptr;
    emit Finished(ok);
}
