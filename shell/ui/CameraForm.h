#pragma once

// The picture a station's camera delivered last, with a pop-up item that stores it as an image
// information entry of the station, stamped with the current time and the note "Camera" + number.

#include <QPointer>
#include <QWidget>
#include <memory>

class QLabel;
class TInfoData;
class TInfoForm;

class TCameraForm : public QWidget {
    Q_OBJECT
public:
    // Shows Camera<camera>.jpg of the station folder; the caption is the camera's name.
    TCameraForm(const QString& stationFolder, int camera, const QString& caption, QWidget* owner = nullptr);
    ~TCameraForm() override;

    void SaveInfoDataMenuItemClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OutliveOwner();
    QString PicturePath() const;
    void ReleaseInfoData();

    const QString stationFolder;
    const int cameraNumber;
    QLabel* image;
    std::unique_ptr<TInfoData> infoData;  // of the last store
    QPointer<TInfoForm> infoForm;         // releases itself
};
