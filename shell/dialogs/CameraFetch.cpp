/*
 * Start turns the address into a URL and sends an asynchronous GET; ReplyDone later saves the
 * bytes and emits Finished. The reply, target and error are single members, so one fetch has to
 * finish before the next Start. An error set while the picture is still arriving tells ReplyDone
 * to save nothing.
 */
#include "shell/dialogs/CameraFetch.h"

#include "core/base/FileWrites.h"
#include "core/base/LangTexts.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>

namespace {

constexpr int FetchTimeoutMs = 30000;
constexpr int PictureTooLargeText = 9953;

}  // namespace

QString CameraPictureUrl(const QString& address)
{
    const QString host = address.trimmed();
    // A colon is let through for the port: "cam1:8080" passes, "cam1/x" gives an empty result.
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
    // A camera's picture is small; a peer that announces or sends more is cut off before it fills
    // the memory.
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        // The total is -1 while the size is unknown, so the bytes received count too. The error
        // must be set before abort, because abort leads to ReplyDone, which would otherwise report
        // the cancelled request instead.
        if (reply && error.isEmpty() && std::max(received, total) > MaxCameraPictureBytes) {
            error = LangText1(PictureTooLargeText, QString::number(MaxCameraPictureBytes / (1024 * 1024)));
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, &TCameraFetch::ReplyDone);
    return true;
}

bool TCameraFetch::SavePicture(const QByteArray& picture)
{
    error = ReplaceFileSaying(target, picture);
    if (error.isEmpty())
        savedPath = target;
    return error.isEmpty();
}

void TCameraFetch::ReplyDone()
{
    // This runs inside the reply's own signal, so the reply may only be deleted later.
    reply->deleteLater();
    bool ok = false;
    if (error.isEmpty()) { // set when the picture was cut off as too large
        if (reply->error() != QNetworkReply::NoError)
            error = reply->errorString();
        else
            ok = SavePicture(reply->readAll());
    }
    // Cleared before the signal, so that a handler of Finished can call Start again.
    reply = nullptr;
    emit Finished(ok);
}
