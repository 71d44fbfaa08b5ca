#pragma once

// Fetches a camera's current picture over HTTP ("http://<address>/record/current.jpg") and saves
// it as Camera<n>.jpg in the station folder. The address is the camera's host, optionally with a
// port; anything else (a path, user part or query) is refused, so the entry cannot point the
// request elsewhere. A dial-up connection, where the installation has one, is the caller's step.

#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

// The largest picture taken from a camera (a camera sends a JPEG of some hundred KiB).
constexpr qint64 MaxCameraPictureBytes = 64 * 1024 * 1024;

// The picture's URL for a camera address; empty when the address is not a plain host[:port].
QString CameraPictureUrl(const QString& address);

class TCameraFetch : public QObject {
    Q_OBJECT
public:
    explicit TCameraFetch(QObject* parent = nullptr);
    // Starts the request; false (with Error set) when the address is refused. Finished follows.
    bool Start(const QString& address, const QString& stationFolder, int camera);
    QString Error() const { return error; }
    QString SavedPath() const { return savedPath; }

signals:
    void Finished(bool ok);

private:
    void ReplyDone();
    bool SavePicture(const QByteArray& picture);

    QNetworkAccessManager* network;
    QNetworkReply* reply = nullptr;
    QString target;
    QString error;
    QString savedPath;
};
