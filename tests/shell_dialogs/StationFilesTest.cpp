// The station folder's listed files, camera settings and the camera picture fetch against a
// local HTTP server.

#include "shell/dialogs/CameraFetch.h"
#include "shell/dialogs/StationFiles.h"
#include "platform/settings/Registry.h"

#include <QDir>
#include <QFile>
#include <QEventLoop>
#include <QTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Writes the file in one call; WriteOnly truncates, so a second call on the same path replaces the
// content. A failed open marks the test as failed but returns only from this helper, and the
// calling test runs on.
void Touch(const QString& path, const QByteArray& text = "x")
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Answers every request with one fixed response and remembers the request line.
class TinyHttpServer : public QTcpServer {
public:
    QByteArray response;
    QByteArray requestLine;
    TinyHttpServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = nextPendingConnection();
            // The socket is also the context object, so the handler cannot run once the socket is
            // gone.
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                const QByteArray request = socket->readAll();
                requestLine = request.left(request.indexOf("\r\n"));
                // The response is taken at the moment of the request, so a test must set it before
                // it starts the fetch.
                socket->write(response);
                // Closes only after the pending bytes are written. For a response without
                // Content-Length this close is what marks the end of the body.
                socket->disconnectFromHost();
            });
        });
        // No port is given, so the system picks a free one and test runs cannot collide on a fixed
        // number.
        listen(QHostAddress::LocalHost);
    }
    // Gives a usable port only while the server listens, which the constructor has arranged.
    QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(serverPort()); }
};

// The length is counted from the body, so "JPEGDATA" announces 8 and an empty body 0, and the
// client knows where the body ends.
QByteArray HttpResponse(const QByteArray& status, const QByteArray& body)
{
    return "HTTP/1.0 " + status + "\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// Runs the fetch to its end; nullopt when it did not finish in time.
std::optional<bool> RunFetch(TCameraFetch& fetch)
{
    // Stays empty until Finished arrives, which lets a caller tell a timeout from a reported
    // failure. Call this after Start and before control returns to an event loop, or the signal is
    // missed and the wait runs to its bound.
    std::optional<bool> result;
    QEventLoop loop;
    // The loop is the context object, so the connection ends with this call. A fetch used for a
    // second run then cannot reach the locals of the first.
    QObject::connect(&fetch, &TCameraFetch::Finished, &loop, [&](bool ok) {
        result = ok;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit); // a generous bound: a busy machine is slow
    loop.exec();
    return result;
}

}  // namespace

TEST(StationFiles, OnlyOrdinaryFilesAreListed)
{
    QTemporaryDir dir;
    for (const char* name : {"SS_DATEI.DB", "SS_DATEI.PX", "INFO0001.MB", "X.VAL", "README", "limittexts.txt",
                             "CameraConfig.txt"})
        Touch(dir.filePath(name));
    // None of the names so far counts as an ordinary file: neither the table files, nor the name
    // without an extension, nor the two settings texts.
    EXPECT_TRUE(ListStationFiles(dir.path()).empty());
    Touch(dir.filePath("Lageplan.pdf"), "12345");
    Touch(dir.filePath(".notes.txt"));
    // The folder name has a dot like a file name, so only its being a directory can keep it off
    // the list.
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub.dir"));
    const auto files = ListStationFiles(dir.path());
    ASSERT_EQ(files.size(), 2u);
    // The files were made in the other order, so this shows sorting by name, and also that a
    // leading dot does not hide a file.
    EXPECT_EQ(files[0].Name, ".notes.txt");
    EXPECT_EQ(files[1].Name, "Lageplan.pdf");
    EXPECT_EQ(files[1].Size, 5);
    EXPECT_TRUE(ListStationFiles(QString()).empty());
}

TEST(StationFiles, ExecutablesAreNotOpenedAndThePictureFallsBackToBitmap)
{
    QTemporaryDir dir;
    Touch(dir.filePath("plan.pdf"));
    Touch(dir.filePath("run.sh"));
    // The execute permission is what sets this file apart from plan.pdf.
    QFile::setPermissions(dir.filePath("run.sh"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(StationFileOpenable(dir.path(), "plan.pdf"));
    EXPECT_FALSE(StationFileOpenable(dir.path(), "run.sh"));
    // A name that steps out of the folder is refused, although plan.pdf itself lies in it.
    EXPECT_FALSE(StationFileOpenable(dir.path(), "../plan.pdf"));
    EXPECT_FALSE(StationFileOpenable(dir.path(), "missing.pdf"));
    EXPECT_EQ(StationPicturePath(dir.path()), "");
    Touch(dir.filePath("station.bmp"));
    EXPECT_EQ(StationPicturePath(dir.path()), dir.filePath("station.bmp"));
    // The bitmap is still there, so the JPEG is preferred and the bitmap serves only when no JPEG
    // exists.
    Touch(dir.filePath("station.jpg"));
    EXPECT_EQ(StationPicturePath(dir.path()), dir.filePath("station.jpg"));
}

TEST(StationFiles, CameraSettingsRoundTripWithProtectedPassword)
{
    QTemporaryDir dir;
    // A folder without the settings file reads as default entries, not as an error.
    EXPECT_EQ(ReadCameraConfig(dir.path()), TCameraEntries{});
    TCameraEntries entries;
    entries[1] = {"Brücke", "0301234", "10.0.0.7", "cam", "geheim", {}};
    // The file is made of lines, so a line break inside a name would start a false line; it comes
    // back as a blank.
    entries[4] = {"Line\nbreak", "", "", "", "", {}};
    ASSERT_TRUE(WriteCameraConfig(dir.path(), entries));
    QFile file(dir.filePath("CameraConfig.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_FALSE(text.contains("geheim"));
    // Sections count from 1 and entries from 0, so entries[1] is written as [2]. The comparison
    // stops before the umlaut and so does not depend on its encoding.
    EXPECT_TRUE(text.contains("[2]\r\nCONFIG_NAME=Br"));
    const TCameraEntries read = ReadCameraConfig(dir.path());
    // Equality covers the password too, so the protected form must open again to "geheim".
    EXPECT_EQ(read[1], entries[1]);
    EXPECT_EQ(read[4].Name, "Line break");
    // An older file with a plain password is still read.
    Touch(dir.filePath("CameraConfig.txt"), "[3]\r\nPWD=alt\r\nIP_Address=1.2.3.4\r\n");
    EXPECT_EQ(ReadCameraConfig(dir.path())[2].Password, "alt");
    EXPECT_EQ(ReadCameraConfig(dir.path())[2].Address, "1.2.3.4");
}

// A password that cannot be opened (the user's key file lost) survives the next save unchanged.
TEST(StationFiles, CameraPasswordThatCannotBeOpenedIsKeptOnSave)
{
    QTemporaryDir dir;
    QTemporaryDir settings;
    // Takes the old folder when it is constructed, so it must stand before SetSettingsFolder.
    // Being declared after the temporary folder, it is destroyed first and puts the setting back
    // before that folder is removed, even when an ASSERT leaves early.
    struct TRestore {
        QString folder = SettingsFolder();
        ~TRestore() { SetSettingsFolder(folder); }
    } restore;
    SetSettingsFolder(settings.path());
    TCameraEntries entries;
    entries[0] = {"Pegel", "", "10.0.0.7", "cam", "geheim", {}};
    ASSERT_TRUE(WriteCameraConfig(dir.path(), entries));
    const QString keyFile = QDir(SettingsFolder()).filePath("secret.key");
    const QString keptKey = dir.filePath("kept.key");
    // The key is moved, not deleted, so the same key can be put back below. The rename also proves
    // that the first save created it.
    ASSERT_TRUE(QFile::rename(keyFile, keptKey));

    TCameraEntries read = ReadCameraConfig(dir.path());
    EXPECT_EQ(read[0].Password, "");
    read[0].Name = "Pegel Nord";
    // The password field is empty here, yet the save must carry the stored form along and not
    // overwrite it with an empty one.
    ASSERT_TRUE(WriteCameraConfig(dir.path(), read));

    EXPECT_FALSE(QFile::exists(keyFile));  // keeping it made no new key
    // QFile::rename does not replace an existing file, so this would also fail if the save had
    // made a new key.
    ASSERT_TRUE(QFile::rename(keptKey, keyFile));
    const TCameraEntries back = ReadCameraConfig(dir.path());
    EXPECT_EQ(back[0].Name, "Pegel Nord");
    EXPECT_EQ(back[0].Password, "geheim");
}

TEST(CameraFetch, AddressesThatAreNotAHostAreRefused)
{
    EXPECT_EQ(CameraPictureUrl("10.0.0.7"), "http://10.0.0.7/record/current.jpg");
    EXPECT_EQ(CameraPictureUrl(" cam.local:8080 "), "http://cam.local:8080/record/current.jpg");
    // Each text is empty or has a character that does not belong in a host with an optional port,
    // such as a slash, an at sign, a blank or a hash. The answer is an empty URL, not a repaired
    // one.
    for (const char* bad : {"", "evil.com/x?", "user@host", "a b", "host#frag", "..\\x"})
        EXPECT_EQ(CameraPictureUrl(bad), "") << bad;
}

TEST(CameraFetch, PictureIsSavedOrTheErrorReported)
{
    QTemporaryDir dir;
    TinyHttpServer server;
    server.response = HttpResponse("200 OK", "JPEGDATA");
    TCameraFetch fetch;
    ASSERT_TRUE(fetch.Start(server.Address(), dir.path(), 2));
    EXPECT_EQ(RunFetch(fetch), std::optional<bool>(true)) << fetch.Error().toStdString();
    EXPECT_EQ(server.requestLine, "GET /record/current.jpg HTTP/1.1");
    QFile saved(dir.filePath("Camera2.jpg"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "JPEGDATA");

    server.response = HttpResponse("404 Not Found", "");
    // The same fetch object is started again after it has finished, so a finished run must leave
    // it ready for the next.
    ASSERT_TRUE(fetch.Start(server.Address(), dir.path(), 3));
    EXPECT_EQ(RunFetch(fetch), std::optional<bool>(false));
    EXPECT_FALSE(fetch.Error().isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath("Camera3.jpg")));

    // A bad address is refused by Start itself, so there is no run to wait for.
    EXPECT_FALSE(fetch.Start("bad/host", dir.path(), 1));
}

TEST(CameraFetch, APictureAnnouncedOrSentLargerThanTheBoundIsCutOffAndNotSaved)
{
    QTemporaryDir dir;
    TinyHttpServer server;
    // A peer announcing more than the bound is cut off at its header.
    server.response = "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: " +
                      QByteArray::number(MaxCameraPictureBytes + 1) + "\r\n\r\nJPEG";
    TCameraFetch fetch;
    ASSERT_TRUE(fetch.Start(server.Address(), dir.path(), 1));
    EXPECT_EQ(RunFetch(fetch), std::optional<bool>(false));
    // Only four body bytes were sent before the close, which could fail the transfer by itself;
    // the text ties the failure to the bound.
    EXPECT_TRUE(fetch.Error().contains("64")) << fetch.Error().toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("Camera1.jpg")));
    // One that sends more without announcing it is cut off while it sends.
    server.response = "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\n\r\n" +
                      QByteArray(MaxCameraPictureBytes + 1024, 'x');
    // No length is announced this time, so the excess of 1024 bytes shows only by counting what
    // arrives.
    ASSERT_TRUE(fetch.Start(server.Address(), dir.path(), 2));
    EXPECT_EQ(RunFetch(fetch), std::optional<bool>(false));
    EXPECT_TRUE(fetch.Error().contains("64")) << fetch.Error().toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("Camera2.jpg")));
}
