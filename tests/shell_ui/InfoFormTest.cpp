#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/db/WorkspaceTables.h"
#include "core/map/BlzPicture.h"
#include "core/ui/ScreenFit.h"
#include "shell/admin/MainWindowState.h"
#include "shell/info/InfoEditing.h"
#include "shell/info/InfoRtf.h"
#include "shell/ui/CameraForm.h"
#include "shell/ui/InfoForm.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <gtest/gtest.h>

namespace {

class InfoFormTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    TMessageCapture messages;
    TQuestionSink previousQuestions;
    TNowSource previousClock;
    QStringList questions;
    bool answer = true;
    const double day = EncodeDate(2026, 4, 1);
    double now = EncodeDate(2026, 4, 1) + 0.5;

    void SetUp() override
    {
        CurrentRights = TAccessRights();
        previousQuestions = SetQuestionSink([this](const QString& text) {
            questions << text;
            return answer;
        });
        previousClock = SetNowSource([this] { return now; });
    }
    void TearDown() override
    {
        SetQuestionSink(previousQuestions);
        SetNowSource(previousClock);
        CurrentRights = TAccessRights();
    }

    // A station table with a text entry at 10:00 (first record in DATA) and one at 11:00.
    std::unique_ptr<TInfoData> StationEntries()
    {
        EXPECT_TRUE(CreateInfoDataTable(dir.path(), "MSINFO"));
        auto data = std::make_unique<TInfoData>(dir.path(), QString(), nullptr);
        TInfoDraft first;
        first.Time = day + 10 / 24.0;
        first.Note = "ten";
        first.Data = WriteInfoRtf("as recorded");
        SaveInfoEntry(*data, first, std::nullopt, true);
        TInfoDraft second;
        second.Time = day + 11 / 24.0;
        second.Note = "eleven";
        SaveInfoEntry(*data, second, std::nullopt, true);
        return data;
    }

    static void SetTimeOfDay(TInfoForm& form, int hour)
    {
        form.findChild<QDateEdit*>("DatePicker")->setDate(QDate(2026, 4, 1));
        form.findChild<QTimeEdit*>("TimePicker")->setTime(QTime(hour, 0));
    }

    static QStringList Notes(TInfoData& data)
    {
        data.Clear();
        data.LoadRange(0, 100000);
        QStringList notes;
        for (const TV3Info& e : data.Entries())
            notes << e.Note;
        return notes;
    }

    // An image entry holding the picture as a bitmap at time; its draft as stored.
    static TInfoDraft BitmapEntry(TInfoData& data, double time, const QImage& picture, const QString& extra)
    {
        int format = pfBitmap;
        TInfoDraft draft;
        draft.Time = time;
        draft.Kind = ikImage;
        draft.Subtype = pfBitmap;
        draft.Data = EncodeInfoPicture(picture, format).value();
        draft.Extra = extra;
        EXPECT_EQ(SaveInfoEntry(data, draft, std::nullopt, true), TInfoSaveResult::Saved);
        return draft;
    }

    static const TV3Info& Entry(TInfoData& data, int index)
    {
        data.Clear();
        data.LoadRange(0, 100000);
        return data.Entries()[size_t(index)];
    }
};

}  // namespace

TEST_F(InfoFormTest, NewTextEntryIsSavedAsRtfAndATakenTimeKeepsTheEditorOpen)
{
    auto data = StationEntries();
    QPointer<TInfoForm> form = new TInfoForm(ikText, nullptr, *data);
    form->show();
    EXPECT_TRUE(form->findChild<QLineEdit*>("NoteEdit")->isEnabled());
    EXPECT_FALSE(form->findChild<QAction*>("EraseMenuItem")->isEnabled());
    SetTimeOfDay(*form, 10);
    form->findChild<QLineEdit*>("NoteEdit")->setText("  observed  ");
    form->findChild<QPlainTextEdit*>("InfoRichEdit")->setPlainText(QString::fromUtf8("Pegel über {Marke}"));

    EXPECT_FALSE(form->Save());
    EXPECT_EQ(messages.Messages(), QStringList{LangText(603)});
    form->close();  // "save" again: still taken, the edits stay
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(questions, QStringList{LangText(492)});

    SetTimeOfDay(*form, 12);
    EXPECT_TRUE(form->Save());
    EXPECT_EQ(Notes(*data), QStringList({"ten", "eleven", "observed"}));
    const std::optional<TInfoContent> content = data->ContentAt(day + 12 / 24.0);
    ASSERT_TRUE(content);
    EXPECT_TRUE(content->Data.isEmpty());  // no first record typed
    EXPECT_EQ(ReadInfoText(content->NewData), QString::fromUtf8("Pegel über {Marke}"));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(InfoFormTest, ExistingEntryShowsItsFirstRecordReadOnlyAndMovesOnlyToAFreeTime)
{
    auto data = StationEntries();
    const TV3Info entry = Entry(*data, 0);
    QPointer<TInfoForm> form = new TInfoForm(ikText, &entry, *data);
    auto* urEdit = form->findChild<QPlainTextEdit*>("UrInfoRichEdit");
    EXPECT_EQ(urEdit->toPlainText(), "as recorded");
    EXPECT_TRUE(urEdit->isReadOnly());
    EXPECT_FALSE(form->findChild<QWidget*>("TypeComboBox")->isEnabled());
    EXPECT_FALSE(form->IsModified());

    SetTimeOfDay(*form, 11);
    EXPECT_FALSE(form->Save());
    EXPECT_EQ(messages.Messages(), QStringList{LangText(603)});
    SetTimeOfDay(*form, 9);
    EXPECT_TRUE(form->Save());
    EXPECT_EQ(Notes(*data), QStringList({"ten", "eleven"}));
    EXPECT_DOUBLE_EQ(Entry(*data, 0).Time, day + 9 / 24.0);
    EXPECT_EQ(ReadInfoText(data->ContentAt(day + 9 / 24.0)->Data), "as recorded");
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The entry's values show with the sensor's decimals as typed, never with the stored single's
// binary digits (518910.3 with three decimals is not "518910.313").
TEST_F(InfoFormTest, StoredValuesShowWithTheSensorsDecimalsAsTyped)
{
    auto data = StationEntries();
    TV3Info entry = Entry(*data, 0);
    for (const auto& [value, shown] : {std::pair{123.45f, "123.450"}, std::pair{0.1f, "0.100"}, std::pair{4.9f, "4.900"},
                                       std::pair{12.7f, "12.700"}, std::pair{518910.3f, "518910.300"}}) {
        entry.Value = entry.Value2 = entry.NewValue = value;
        TInfoForm form(ikText, &entry, *data, 3);
        for (const char* edit : {"ValueEdit", "Value2Edit", "NewValueEdit"})
            EXPECT_EQ(form.findChild<QLineEdit*>(edit)->text(), shown) << edit;
    }
}

TEST_F(InfoFormTest, DeletesAfterAskingAndOnlyWithTheEditRight)
{
    auto data = StationEntries();
    const TV3Info entry = Entry(*data, 1);
    QPointer<TInfoForm> form = new TInfoForm(ikText, &entry, *data);
    form->show();
    CurrentRights.Edit = false;
    form->Erase();
    EXPECT_FALSE(form->Save());
    EXPECT_EQ(messages.Messages(), QStringList({LangText(629), LangText(629)}));
    CurrentRights.Edit = true;
    answer = false;
    form->Erase();
    EXPECT_EQ(Notes(*data), QStringList({"ten", "eleven"}));
    answer = true;
    form->Erase();
    EXPECT_EQ(Notes(*data), QStringList({"ten"}));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(form);
}

TEST_F(InfoFormTest, PictureStoredAtItsOwnSizeOpensWithTheWindowGrownToHoldIt)
{
    ASSERT_TRUE(CreateInfoDataTable(dir.path(), "MSINFO"));
    TInfoData data(dir.path(), QString(), nullptr);
    QImage picture(640, 360, QImage::Format_RGB32); // room for it on the screen
    picture.fill(Qt::blue);
    const QRect corner(630, 350, 10, 10); // the bottom right corner, in red
    for (int y = corner.top(); y <= corner.bottom(); ++y)
        for (int x = corner.left(); x <= corner.right(); ++x)
            picture.setPixel(x, y, qRgb(255, 0, 0));
    BitmapEntry(data, day, picture, "1");
    data.LoadRange(day - 1, day + 1);

    TInfoForm form(ikImage, &data.Entries()[0], data);
    EXPECT_TRUE(form.findChild<QAction*>("FullSizeMenuItem")->isChecked());
    EXPECT_EQ(form.findChild<QLabel*>("InfoImage")->pixmap().size(), QSize(640, 360));
    EXPECT_TRUE(form.findChild<QWidget*>("RichEditPanel")->isHidden());
    // The whole picture shows, its bottom right corner too.
    form.show();
    const QImage shown = form.grab().toImage();
    int red = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            red += shown.pixel(x, y) == qRgb(255, 0, 0) ? 1 : 0;
    EXPECT_EQ(red, corner.width() * corner.height());
    // and the window is no larger than it needs: the picture's place is the picture's size.
    EXPECT_EQ(form.findChild<QLabel*>("InfoImage")->size(), QSize(640, 360));
}

// "Original size" chosen in an open editor near the screen's bottom right corner: the window
// grows as far as its screen's free area allows, moved up and left; a picture larger than that
// keeps its own size and scrolls, its bottom right corner within reach.
TEST_F(InfoFormTest, OriginalSizeInAnOpenEditorKeepsTheWindowWholeOnTheScreen)
{
    ASSERT_TRUE(CreateInfoDataTable(dir.path(), "MSINFO"));
    TInfoData data(dir.path(), QString(), nullptr);
    const struct {
        QSize size;
        bool scrolls;  // taller than the screen holds with the editor's fields
    } cases[] = {{{500, 300}, false}, {{1200, 900}, true}};
    for (const auto& [size, scrolls] : cases) {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        picture.setPixel(size.width() - 1, size.height() - 1, qRgb(255, 0, 0));
        const TInfoDraft draft = BitmapEntry(data, day + size.width() / 100000.0, picture, "0");
        data.Clear();
        data.LoadRange(draft.Time - 0.001, draft.Time + 0.001);
        ASSERT_EQ(data.Entries().size(), 1u);

        TInfoForm form(ikImage, &data.Entries()[0], data);
        form.show();
        const QRect area = form.screen()->availableGeometry();
        form.move(area.right() - form.frameGeometry().width() - 10, area.bottom() - form.frameGeometry().height() - 10);
        const QRect before = form.frameGeometry();
        form.findChild<QAction*>("FullSizeMenuItem")->trigger();
        QApplication::processEvents();

        const std::string at = std::to_string(size.width());
        EXPECT_TRUE(area.contains(form.frameGeometry())) << at;
        EXPECT_GT(form.frameGeometry().height(), before.height()) << at;
        auto* image = form.findChild<QLabel*>("InfoImage");
        EXPECT_EQ(image->size(), size) << at;
        auto* scroll = form.findChild<QScrollArea*>("InfoImageScroll");
        EXPECT_EQ(scroll->verticalScrollBar()->maximum() > 0, scrolls) << at;
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->maximum());
        const QPoint corner = image->mapTo(scroll->viewport(), QPoint(size.width() - 1, size.height() - 1));
        EXPECT_TRUE(scroll->viewport()->rect().contains(corner)) << at;
    }
}

// A damaged compressed picture is refused with the reader's reason, and the picture shown stays.
TEST_F(InfoFormTest, DamagedPictureFileIsRefusedWithItsReasonAndThePictureStays)
{
    RegisterBlzPictureFormat();
    ASSERT_TRUE(CreateInfoDataTable(dir.path(), "MSINFO"));
    TInfoData data(dir.path(), QString(), nullptr);
    TInfoForm form(ikImage, nullptr, data);
    const QString good = QDir(dir.path()).filePath("good.bmp");
    const QString damaged = QDir(dir.path()).filePath("damaged.bmp");
    ASSERT_TRUE(QFile::copy(TestDataPath("pictures/small_a.blz"), good));
    QFile source(good);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QFile cut(damaged);
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(source.readAll().chopped(6));
    cut.close();

    ASSERT_TRUE(form.LoadFile(good));
    EXPECT_FALSE(form.LoadFile(damaged));
    EXPECT_EQ(messages.Messages(), QStringList{"Unable to read image data: " + damaged});
    EXPECT_EQ(form.findChild<QLabel*>("InfoImage")->pixmap().size(), QSize(4, 3));
}

// A picture JPEG cannot hold (wider than 65500 pixels) is refused when saved: the entry keeps its
// picture and the editor stays open.
TEST_F(InfoFormTest, APictureThatCannotBeEncodedIsToldAndTheEntryKeepsItsOldPicture)
{
    ASSERT_TRUE(CreateInfoDataTable(dir.path(), "MSINFO"));
    TInfoData data(dir.path(), QString(), nullptr);
    QImage small(8, 6, QImage::Format_RGB32);
    small.fill(Qt::blue);
    const TInfoDraft draft = BitmapEntry(data, day, small, "0");
    data.LoadRange(day - 1, day + 1);
    QImage wide(70000, 1, QImage::Format_RGB32);
    wide.fill(Qt::red);
    const QString file = QDir(dir.path()).filePath("wide.png");  // kept as JPEG when stored
    ASSERT_TRUE(wide.save(file, "PNG"));

    TInfoForm form(ikImage, &data.Entries()[0], data);
    ASSERT_TRUE(form.LoadFile(file));
    EXPECT_FALSE(form.Save());
    EXPECT_EQ(messages.Messages(), QStringList{LangText(9410)});
    EXPECT_TRUE(form.IsModified());
    data.Clear();
    data.LoadRange(day - 1, day + 1);
    ASSERT_EQ(data.Entries().size(), 1u);
    EXPECT_EQ(data.Entries()[0].Subtype, pfBitmap);
    EXPECT_EQ(data.ContentAt(day)->Data, draft.Data);
}

// On X11 only a dialog-type window is kept above its owner; the camera picture's owner is the modal
// station dialog, behind which a plain window could not be reached again.
TEST_F(InfoFormTest, CameraPictureWindowStaysAboveTheDialogThatFetchedIt)
{
    QWidget owner;
    TCameraForm camera(dir.path(), 1, "Weir", &owner);
    EXPECT_TRUE(camera.isWindow());
    EXPECT_EQ(camera.windowType(), Qt::Dialog);
}

// A picture that cannot be read leaves the info editor open: it belongs to the camera window, and
// through it to the modal station dialog, so that it can be raised and typed into while that runs.
// The refusal opens over the camera window, where the user took the action, not over the dialog;
// closing the dialog keeps the camera window and the editor with what was typed there.
TEST_F(InfoFormTest, TheEditorOfAnUnreadableCameraPictureStaysReachableUnderTheModalDialog)
{
    QWidget main;
    main.show();
    QPointer<QDialog> station = new QDialog(&main);
    station->setWindowModality(Qt::ApplicationModal);
    station->show();
    QPointer<TCameraForm> camera = new TCameraForm(dir.path(), 1, "Weir", station);  // no Camera1.jpg
    camera->show();
    // The window manager still reports the dialog active, as it may right after the menu closed.
    QApplication::setActiveWindow(station);
    QList<QWidget*> boxOwners;
    const TMessageSink previous = SetMessageSink([&](const QString&) { boxOwners << MessageBoxOwner(); });
    answer = true;
    camera->SaveInfoDataMenuItemClick();
    SetMessageSink(previous);
    EXPECT_EQ(boxOwners, QList<QWidget*>{camera.data()});
    QPointer<TInfoForm> editor;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<TInfoForm*>(window); found && found->isVisible())
            editor = found;
    ASSERT_NE(editor, nullptr) << "the editor stays open without a picture";
    EXPECT_EQ(editor->parentWidget(), camera);
    EXPECT_EQ(editor->parentWidget()->window()->parentWidget(), station);
    // A plain window drops behind the main window, where the modal dialog keeps the user from
    // raising it; a dialog-type one is kept above its owner by the window manager.
    EXPECT_EQ(editor->windowType(), Qt::Dialog);

    editor->findChild<QLineEdit*>("NoteEdit")->setText("Gauge board broken");
    station->reject();
    delete station;
    ASSERT_TRUE(camera && editor) << "closing the station dialog keeps the typed entry";
    EXPECT_EQ(camera->parentWidget(), &main);
    EXPECT_EQ(camera->windowType(), Qt::Dialog);
    EXPECT_TRUE(camera->isVisible() && editor->isVisible());
    EXPECT_EQ(editor->findChild<QLineEdit*>("NoteEdit")->text(), "Gauge board broken");
    delete camera;  // the camera window goes first with its editor
    EXPECT_TRUE(editor.isNull());
}

TEST_F(InfoFormTest, CameraPictureIsStoredAsAnImageEntryOfTheStation)
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::green);
    const QString path = QDir(dir.path()).filePath("Camera2.jpg");
    ASSERT_TRUE(picture.save(path, "JPG"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray jpeg = file.readAll();

    auto camera = std::make_unique<TCameraForm>(dir.path(), 2, "Weir");
    EXPECT_EQ(camera->windowTitle(), "Weir");
    answer = false;
    camera->SaveInfoDataMenuItemClick();
    EXPECT_EQ(questions, QStringList{LangText(605) + '\r' + LangText(607)});
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath("MSINFO.DB")));

    answer = true;
    camera->SaveInfoDataMenuItemClick();
    camera->SaveInfoDataMenuItemClick();  // the same second: refused, also when the editor closes
    EXPECT_EQ(messages.Messages(), QStringList({LangText(603), LangText(603)}));
    now += 1 / 86400.0;
    camera->SaveInfoDataMenuItemClick();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    TInfoData data(dir.path(), QString(), nullptr);
    data.LoadRange(0, 100000);
    ASSERT_EQ(data.Entries().size(), 2u);
    for (const TV3Info& e : data.Entries()) {
        EXPECT_EQ(e.Kind, ikImage);
        EXPECT_EQ(e.Subtype, pfJpeg);
        EXPECT_EQ(e.Note, "Camera2");
        EXPECT_FLOAT_EQ(e.Value, MissingInfoValue);
        EXPECT_EQ(data.ContentAt(e.Time)->Data, jpeg);
        EXPECT_EQ(data.ContentAt(e.Time)->Extra, "0");
    }
    EXPECT_DOUBLE_EQ(data.Entries()[0].Time, RoundToMilliseconds(EncodeDate(2026, 4, 1) + 0.5));
}

TEST_F(InfoFormTest, AValueRefusedWhenLeftIsRefusedAgainOnEverySaveAndNothingIsStored)
{
    auto data = StationEntries();
    QPointer<TInfoForm> form = new TInfoForm(ikText, nullptr, *data);
    form->show();
    SetTimeOfDay(*form, 12);
    for (const char* name : {"ValueEdit", "NewValueEdit"}) {
        auto* value = form->findChild<QLineEdit*>(name);
        value->setFocus();
        value->setText("abc");
        emit value->editingFinished();
        messages.Clear();
        // Saving from the menu leaves no field: only the save's own check sees the value.
        for (int save = 1; save <= 2; ++save) {
            EXPECT_FALSE(form->Save()) << name << save;
            EXPECT_EQ(messages.Messages().size(), save) << name;
            EXPECT_EQ(messages.Messages().value(save - 1), LangText(417)) << name;
            EXPECT_EQ(form->focusWidget(), value) << name;
        }
        EXPECT_EQ(Notes(*data), QStringList({"ten", "eleven"})) << name;
        value->setText("");
    }
    answer = false;
    form->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
