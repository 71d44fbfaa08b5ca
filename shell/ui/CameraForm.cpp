#include "shell/ui/CameraForm.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/db/DatabaseUtils.h"
#include "core/db/WorkspaceTables.h"
#include "core/ui/FormTranslation.h"
#include "core/ui/ScreenFit.h"
#include "shell/info/InfoData.h"
#include "shell/ui/InfoForm.h"
#include "shell/ui/NamedControl.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <exception>

TCameraForm::TCameraForm(const QString& stationFolder, int camera, const QString& caption, QWidget* owner)
    // A dialog-type window: the window manager keeps it above the (modal) dialog that owns it, where
    // a plain window would drop behind the main window at the next click and stay out of reach.
    : QWidget(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                         Qt::WindowCloseButtonHint),
      stationFolder(stationFolder), cameraNumber(camera)
{
    setObjectName(QStringLiteral("CameraForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption.isEmpty() ? QStringLiteral("Camera") : caption);
    image = Named(new QLabel(this), "Image");
    image->setScaledContents(true);
    image->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    image->setPixmap(QPixmap(PicturePath()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(image);
    auto* saveItem = Named(new QAction(this), "SaveInfoDataMenuItem");
    SetTag(saveItem, 926);
    connect(saveItem, &QAction::triggered, this, &TCameraForm::SaveInfoDataMenuItemClick);
    image->addAction(saveItem);
    image->setContextMenuPolicy(Qt::ActionsContextMenu);
    TranslateComponents(this);
    resize(652, 534);
    CentreOnScreen(*this);
    if (owner)
        owner->installEventFilter(this);
}

TCameraForm::~TCameraForm()
{
    ReleaseInfoData();
}

bool TCameraForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Hide && !event->spontaneous())
        OutliveOwner();
    return QWidget::eventFilter(watched, event);
}

// The (modal) dialog that fetched the picture closes: the picture and an editor open on it stay,
// with whatever was typed there, over the window that dialog belonged to.
void TCameraForm::OutliveOwner()
{
    QWidget* owner = parentWidget();
    owner->removeEventFilter(this);
    setParent(owner->parentWidget() ? owner->parentWidget()->window() : nullptr, windowFlags());
    KeepAboveStayOnTopWindows(*this);
    show();
}

QString TCameraForm::PicturePath() const
{
    return QDir(stationFolder).filePath(QStringLiteral("Camera%1.jpg").arg(cameraNumber));
}

// An editor still open on the entries goes first: it refers to them without owning them.
void TCameraForm::ReleaseInfoData()
{
    delete infoForm.data();
    infoData.reset();
}

void TCameraForm::SaveInfoDataMenuItemClick()
{
    // Its boxes open over this window, where the user stores the picture, not over the dialog.
    const TBoxesOver boxes(*this);
    try {
        if (!StoredFileExists(stationFolder, QStringLiteral("MSINFO.DB"))) {
            if (!AskUser({.Text = LangText(605) + '\r' + LangText(607), .Buttons = TQuestionButtons::OkCancel}))
                return;
            CreateInfoDataTable(stationFolder, QStringLiteral("MSINFO"));
        }
        ReleaseInfoData();
        infoData = std::make_unique<TInfoData>(stationFolder, QString(), nullptr);
    } catch (const std::exception& error) {
        ShowMessage(QString::fromStdString(error.what()));
        return;
    }
    // Owned by this window, and so by the (modal) dialog that opened it: reachable while that runs,
    // and kept when that dialog closes.
    infoForm = new TInfoForm(ikText, nullptr, *infoData, 2, this);
    // Dialog-type, as this window is: a plain window would drop behind the main window, out of reach.
    infoForm->setWindowFlags(windowFlags());
    infoForm->show();
    infoForm->SetKind(ikImage);
    infoForm->SetTime(NowDateTime());
    infoForm->SetNote(QStringLiteral("Camera%1").arg(cameraNumber));
    if (!infoForm->LoadFile(PicturePath()))
        return;
    if (!infoForm->Save())
        infoForm->close();
}
