/*
 * Edits one info entry in a window of its own: its time, its values, a note and a text or picture.
 * The constructor builds both panels, fills them and then clears the modified flag that filling
 * may have set. Saving goes through StoreEntry, which rechecks the fields, collects them with
 * Draft and passes the result with originalTime to SaveInfoEntry; closing an edited window takes
 * the same path after a question. The members kind, imageFormat, picture and fullSize are the
 * state that showing, loading and drafting share.
 */
#include "shell/ui/InfoForm.h"

#include "core/base/DateHelpers.h"
#include "core/base/DisplayDates.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/TextHelpers.h"
#include "core/ui/DayDates.h"
#include "core/ui/FormTranslation.h"
#include "core/ui/LeaveChecks.h"
#include "core/ui/ScreenFit.h"
#include "shell/admin/MainWindowState.h"
#include "shell/info/InfoEditing.h"
#include "shell/info/InfoRtf.h"
#include "shell/ui/NamedControl.h"

#include <QAction>
#include <QBuffer>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

constexpr int InvalidValueText = 417;
constexpr int PictureNotEncodedText = 9410;
constexpr int DesignWidth = 487;
constexpr int DesignHeight = 362;

// A missing value becomes an empty field instead of its marker number.
QString FormatInfoValue(float value, int decimals)
{
    return value == MissingInfoValue ? QString() : SingleToFixedText(value, decimals);
}

// Adding a half before the cut rounds to the nearest second, as a day fraction is seldom exact in
// binary. When TimeOfDayWholeSeconds gives 0.75, the sum is 64800.5, cut to 64800, which is
// 18:00:00.
QTime TimeOfDay(double time)
{
    const int seconds = int(TimeOfDayWholeSeconds(time) * 86400.0 + 0.5);
    return QTime(0, 0).addSecs(seconds);
}

}  // namespace

TInfoForm::TInfoForm(int kind, const TV3Info* entry, TInfoData& data, int decimals, QWidget* owner,
                     std::optional<double> newTime)
    : QWidget(owner, Qt::Window), data(data), decimals(decimals), isNew(entry == nullptr), kind(kind)
{
    setObjectName(QStringLiteral("InfoForm"));
    // Closing deletes the form, so it must be created with new, and its owner must not use the
    // pointer after the window has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Info"));
    auto* layout = new QVBoxLayout(this);
    // Both panels must exist before the lines below, which use their widgets and, in ShowEntry and
    // ApplyPictureSize, those of the data panel as well.
    BuildInfoPanel();
    BuildDataPanel();
    layout->addWidget(infoPanel);
    layout->addWidget(dataPanel, 1);

    auto* saveMenuItem = Named(new QAction(this), "SaveMenuItem");
    SetTag(saveMenuItem, 616);
    connect(saveMenuItem, &QAction::triggered, this, &TInfoForm::Save);
    eraseMenuItem = Named(new QAction(this), "EraseMenuItem");
    SetTag(eraseMenuItem, 37);
    eraseMenuItem->setEnabled(!isNew);
    connect(eraseMenuItem, &QAction::triggered, this, &TInfoForm::Erase);
    addActions({saveMenuItem, eraseMenuItem});
    setContextMenuPolicy(Qt::ActionsContextMenu);

    // The type can be chosen only while the entry is new; a stored entry keeps its kind.
    typeLabel->setEnabled(isNew);
    typeComboBox->setEnabled(isNew);
    if (entry) {
        ShowEntry(*entry);
    } else {
        SetTime(newTime.value_or(TodayDate()));
        value2Edit->hide();
    }
    {
        // The signal is held back and ShowKindPanel called directly, because the combo box emits
        // nothing when the index stays the same: for kind 0 it already stands at 0.
        const QSignalBlocker block(typeComboBox);
        typeComboBox->setCurrentIndex(kind);
    }
    ShowKindPanel();
    resize(DesignWidth, DesignHeight);
    TranslateComponents(this);
    // Setting the pickers and editors above emits their change signals; without this line an
    // untouched entry would ask to be saved on closing.
    modified = false;
    // Needs the size set above, which it may enlarge for a picture, and comes before centring so
    // that the final size is centred.
    ApplyPictureSize();
    CentreOnScreen(*this);
}

void TInfoForm::BuildInfoPanel()
{
    infoPanel = Named(new QWidget(this), "InfoPanel");
    auto* grid = new QGridLayout(infoPanel);
    grid->setContentsMargins(0, 0, 0, 0);
    auto label = [this, grid](const char* name, int id, int row) {
        auto* l = Named(new QLabel(infoPanel), name);
        SetTag(l, id);
        grid->addWidget(l, row, 0);
        return l;
    };
    // Creates a value edit but leaves its place in the grid to the caller. A read-only edit passes
    // the check, since the user could not correct it.
    auto valueField = [this](const char* name) {
        auto* edit = Named(new QLineEdit(infoPanel), name);
        edit->setMaxLength(40);
        CheckWhenLeft(edit, [edit](const QString& text) {
            return edit->isReadOnly() || IsInfoValueText(text) ? QString() : LangText(InvalidValueText);
        });
        // textEdited fires for the user's typing only, not for setText, so showing an entry does
        // not mark it through these fields.
        connect(edit, &QLineEdit::textEdited, this, &TInfoForm::MarkModified);
        return edit;
    };
    label("TimeLabel", 594, 0);
    datePicker = Named(new QDateEdit(infoPanel), "DatePicker");
    datePicker->setCalendarPopup(true);
    datePicker->setDisplayFormat(DisplayDateFormat());
    timePicker = Named(new QTimeEdit(infoPanel), "TimePicker");
    timePicker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    grid->addWidget(datePicker, 0, 1);
    grid->addWidget(timePicker, 0, 2);
    label("ValueLabel", 595, 1);
    valueEdit = valueField("ValueEdit");
    value2Edit = valueField("Value2Edit");
    // Without a second value the observer value takes the whole row.
    auto* values = new QHBoxLayout;
    values->addWidget(valueEdit);
    values->addWidget(value2Edit);
    grid->addLayout(values, 1, 1, 1, 2);
    label("NewValueLabel", 596, 2);
    newValueEdit = valueField("NewValueEdit");
    grid->addWidget(newValueEdit, 2, 1, 1, 2);
    typeLabel = label("TypeLabel", 597, 3);
    typeComboBox = Named(new QComboBox(infoPanel), "TypeComboBox");
    // The index of the item is taken as the kind, so the order here must agree with the ik
    // constants.
    typeComboBox->addItems({QStringLiteral("Text"), QStringLiteral("Sound"), QStringLiteral("Image")});
    SetTag(typeComboBox, 598);
    grid->addWidget(typeComboBox, 3, 1, 1, 2);
    label("NoteLabel", 329, 4);
    noteEdit = Named(new QLineEdit(infoPanel), "NoteEdit");
    noteEdit->setMaxLength(80);
    grid->addWidget(noteEdit, 4, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);

    connect(datePicker, &QDateEdit::dateChanged, this, &TInfoForm::MarkModified);
    connect(timePicker, &QTimeEdit::timeChanged, this, &TInfoForm::MarkModified);
    connect(noteEdit, &QLineEdit::textEdited, this, &TInfoForm::MarkModified);
    // Runs for a choice by the user and for SetKind alike, and is the one place where kind changes
    // after construction.
    connect(typeComboBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        kind = index;
        ShowKindPanel();
    });
}

void TInfoForm::BuildDataPanel()
{
    dataPanel = Named(new QWidget(this), "DataPanel");
    auto* layout = new QVBoxLayout(dataPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    // A picture at its own size larger than the window the screen allows scrolls.
    imageScroll = Named(new QScrollArea(dataPanel), "InfoImageScroll");
    imageScroll->setFrameShape(QFrame::NoFrame);
    imageScroll->setWidgetResizable(true);
    // Needs no parent, as setWidget below hands the label over to the scroll area.
    infoImage = Named(new QLabel, "InfoImage");
    // With the Ignored policy the picture's own size does not hold the label open, so the
    // resizable scroll area can fit it to the view. At full size the minimum set in
    // ApplyPictureSize takes over and brings the scroll bars.
    infoImage->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    infoImage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    imageScroll->setWidget(infoImage);
    richEditPanel = Named(new QSplitter(Qt::Vertical, dataPanel), "RichEditPanel");
    urInfoRichEdit = Named(new QPlainTextEdit(richEditPanel), "UrInfoRichEdit");
    infoRichEdit = Named(new QPlainTextEdit(richEditPanel), "InfoRichEdit");
    layout->addWidget(imageScroll, 1);
    layout->addWidget(richEditPanel, 1);
    for (QPlainTextEdit* edit : {urInfoRichEdit, infoRichEdit})
        connect(edit, &QPlainTextEdit::textChanged, this, &TInfoForm::MarkModified);

    auto* loadMenuItem = Named(new QAction(this), "LadenMenuItem");
    SetTag(loadMenuItem, 390);
    connect(loadMenuItem, &QAction::triggered, this, &TInfoForm::AskFileToLoad);
    fullSizeMenuItem = Named(new QAction(this), "FullSizeMenuItem");
    SetTag(fullSizeMenuItem, 888);
    fullSizeMenuItem->setCheckable(true);
    connect(fullSizeMenuItem, &QAction::triggered, this, &TInfoForm::ToggleFullSize);
    // With ActionsContextMenu a widget's menu lists that widget's own actions, so both targets get
    // the same two.
    for (QWidget* target : {static_cast<QWidget*>(infoImage), static_cast<QWidget*>(dataPanel)}) {
        target->addActions({loadMenuItem, fullSizeMenuItem});
        target->setContextMenuPolicy(Qt::ActionsContextMenu);
    }
}

// Reads the member kind, which must be set before the call. Times and values are filled first; an
// entry without content ends there, with the editors empty.
void TInfoForm::ShowEntry(const TV3Info& entry)
{
    // Remembers the time under which the entry is stored. SaveInfoEntry gets it beside the
    // possibly changed time, and Erase deletes by it.
    originalTime = entry.Time;
    datePicker->setDate(DateOfDayNumber(entry.Time));
    timePicker->setTime(TimeOfDay(entry.Time));
    valueEdit->setText(FormatInfoValue(entry.Value, decimals));
    // An observer value that is present cannot be overwritten; only a missing one may be filled
    // in. A correction goes into the new value.
    valueEdit->setReadOnly(entry.Value != MissingInfoValue);
    value2Edit->setText(FormatInfoValue(entry.Value2, decimals));
    value2Edit->setReadOnly(true);
    value2Edit->setVisible(entry.Value2 != MissingInfoValue);
    newValueEdit->setText(FormatInfoValue(entry.NewValue, decimals));
    noteEdit->setText(entry.Note);
    imageFormat = entry.Subtype;
    const std::optional<TInfoContent> content = data.ContentAt(entry.Time);
    if (!content)
        return;
    if (kind == ikText) {
        // The original text is shown read-only and the newer one stays editable. When no original
        // is stored, its editor stays open for typing.
        if (!content->Data.isEmpty()) {
            urInfoRichEdit->setPlainText(ReadInfoText(content->Data));
            urInfoRichEdit->setReadOnly(true);
        }
        if (!content->NewData.isEmpty())
            infoRichEdit->setPlainText(ReadInfoText(content->NewData));
    } else if (kind == ikImage && !content->Data.isEmpty()) {
        // Extra begins with 1 for a picture shown at its own size; Draft writes the same sign
        // back.
        fullSize = content->Extra.startsWith('1');
        SetPicture(DecodeInfoPicture(content->Data, imageFormat), imageFormat == pfJpeg ? content->Data : QByteArray());
    }
    // Draft takes the document's modified flag as the sign that a stored text must be rewritten,
    // so filling the editors must leave it unset.
    for (QPlainTextEdit* edit : {urInfoRichEdit, infoRichEdit})
        edit->document()->setModified(false);
}

// jpegBytes is the file the image was decoded from, or empty when there is none to reuse; Draft
// then encodes the image.
void TInfoForm::SetPicture(const QImage& image, const QByteArray& jpegBytes)
{
    picture = image;
    pictureJpeg = jpegBytes;
    infoImage->setPixmap(QPixmap::fromImage(image));
}

void TInfoForm::ShowKindPanel()
{
    if (kind == ikSound)
        return;
    richEditPanel->setVisible(kind == ikText);
    imageScroll->setVisible(kind == ikImage);
    infoImage->setScaledContents(true);
}

void TInfoForm::ApplyPictureSize()
{
    // setChecked does not emit triggered, so this does not lead back into ToggleFullSize.
    fullSizeMenuItem->setChecked(fullSize);
    infoImage->setScaledContents(!fullSize);
    // At its own size the picture keeps that size in the scroll area; stretched it fills the view.
    infoImage->setMinimumSize(fullSize ? picture.size() : QSize(0, 0));
    if (kind != ikImage)
        return;
    if (!fullSize) {
        // The stretched view returns to a fixed size, 488 by 364, whatever size the window had
        // before.
        resize(DesignWidth + 1, DesignHeight + 2);
        return;
    }
    // The window grows to the least the layout needs to give the data panel, which holds the
    // picture's view alone, the picture's size (before the first showing the panels have no places
    // yet to measure), but stays whole in its screen's free area, moved up and left or no larger
    // than the area: there the picture scrolls. The user may shrink it again.
    dataPanel->setMinimumSize(picture.size());
    // expandedTo takes the larger of each dimension, so this step never shrinks the window: one of
    // 1000 by 362 with a hint of 820 by 700 becomes 1000 by 700.
    QRect grown(geometry().topLeft(), size().expandedTo(minimumSizeHint()));
    dataPanel->setMinimumSize(0, 0);
    if (const QScreen* screen = this->screen())
        grown = FittedContents(grown, KnownFrame(*this), screen->availableGeometry());
    setGeometry(grown);
}

// The choice is stored with the picture, so it counts as a change to the entry.
void TInfoForm::ToggleFullSize()
{
    fullSize = !fullSize;
    modified = true;
    ApplyPictureSize();
}

// Goes through the combo box, whose signal sets kind and switches the panels; the current kind
// again does nothing.
void TInfoForm::SetKind(int newKind)
{
    typeComboBox->setCurrentIndex(newKind);
}

void TInfoForm::SetTime(double time)
{
    datePicker->setDate(DateOfDayNumber(time));
    timePicker->setTime(TimeOfDay(time));
}

void TInfoForm::SetNote(const QString& note)
{
    noteEdit->setText(note);
    // Set by hand, because setText does not emit the textEdited signal that marks typed notes.
    modified = true;
}

void TInfoForm::AskFileToLoad()
{
    QString filter;
    if (kind == ikText)
        filter = QStringLiteral("Text (*.txt);;Rich Text Files (*.rtf)");
    else if (kind == ikImage)
        filter = QStringLiteral("JPEG (*.jpg *.jpeg);;Bitmap (*.bmp);;GIF (*.gif)");
    else
        return;
    const QString fileName = QFileDialog::getOpenFileName(this, QString(), QString(), filter);
    if (!fileName.isEmpty())
        LoadFile(fileName);
}

// Returns false, leaving what the form shows as it was, when the file cannot be read, is no
// picture or the kind takes no file.
bool TInfoForm::LoadFile(const QString& fileName)
{
    if (kind == ikText) {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly)) {
            ShowMessage(file.errorString() + ": " + fileName);
            return false;
        }
        infoRichEdit->setPlainText(ReadInfoText(file.readAll()));
    } else if (kind == ikImage) {
        QFile file(fileName);
        // A file that does not open gives empty bytes. The reader then fails too, and the message
        // below prefers the file's error, the real cause.
        QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        // The reader that failed tells why (a damaged picture, an unknown format).
        QImageReader reader(&buffer);
        const QImage image = reader.read();
        if (image.isNull()) {
            ShowMessage((file.error() != QFile::NoError ? file.errorString() : reader.errorString()) + ": " + fileName);
            return false;
        }
        // A picture of another format is stored as JPEG, so SUBTYPE names what DATA holds.
        const int format = InfoPictureFormatOfFile(fileName);
        imageFormat = format == pfNone ? pfJpeg : format;
        // The bytes of a JPEG file are kept so that saving stores them as they are; for another
        // format Draft encodes the image.
        SetPicture(image, format == pfJpeg ? bytes : QByteArray());
    } else {
        return false;
    }
    modified = true;
    return true;
}

// Works from hours, minutes and seconds, so a fraction of a second in the picker is dropped.
double TInfoForm::EntryTime() const
{
    const QTime time = timePicker->time();
    return InfoEntryTime(DayNumberOfDate(datePicker->date()), EncodeTime(time.hour(), time.minute(), time.second()));
}

// Collects the fields without storing them. An empty result means one thing only: the picture
// could not be encoded.
std::optional<TInfoDraft> TInfoForm::Draft()
{
    TInfoDraft draft;
    draft.Time = EntryTime();
    draft.Kind = kind;
    draft.Subtype = imageFormat;
    draft.Value = ParseInfoValue(valueEdit->text());
    draft.Value2 = ParseInfoValue(value2Edit->text());
    draft.NewValue = ParseInfoValue(newValueEdit->text());
    draft.Note = noteEdit->text();
    if (kind == ikText) {
        // A stored text is rewritten only when its editor was changed.
        auto changed = [this](QPlainTextEdit* edit) {
            // A new entry has nothing stored yet, so there a text that is not empty is enough.
            return isNew ? !edit->toPlainText().isEmpty() : edit->document()->isModified();
        };
        if (changed(urInfoRichEdit))
            draft.Data = WriteInfoRtf(urInfoRichEdit->toPlainText());
        if (changed(infoRichEdit))
            draft.NewData = WriteInfoRtf(infoRichEdit->toPlainText());
    } else if (kind == ikImage && !picture.isNull()) {
        draft.Extra = fullSize ? QStringLiteral("1") : QStringLiteral("0");
        // Using the loaded bytes again avoids a second lossy compression each time the entry is
        // saved.
        if (imageFormat == pfJpeg && !pictureJpeg.isEmpty()) {
            draft.Data = pictureJpeg;
        } else if (std::optional<QByteArray> bytes = EncodeInfoPicture(picture, imageFormat)) {
            draft.Data = *bytes;
        } else {
            return std::nullopt;
        }
        draft.Subtype = imageFormat;
    }
    return draft;
}

bool TInfoForm::Save()
{
    if (!StoreEntry())
        return false;
    // StoreEntry has cleared isNew and modified, so closeEvent asks no question. The deletion
    // waits for the event loop, which makes the return after it valid.
    close();
    return true;
}

// Shared by Save and by closing, so it does not close the window itself. The flags are cleared
// only once the entry is saved; a refusal keeps the form open with its edits.
bool TInfoForm::StoreEntry()
{
    // A value refused when its field was left is refused again: nothing is stored while one is.
    if (!RecheckLeftFields(this))
        return false;
    const std::optional<TInfoDraft> draft = Draft();
    // A picture that cannot be encoded stores nothing: the entry keeps what it held.
    if (!draft) {
        ShowMessage(LangText(PictureNotEncodedText));
        return false;
    }
    switch (SaveInfoEntry(data, *draft, originalTime, CurrentRights.Edit)) {
    case TInfoSaveResult::NoRight:
        ShowMessage(LangText(629));
        return false;
    case TInfoSaveResult::Clash:
        ShowMessage(LangText(603));
        return false;
    case TInfoSaveResult::Saved:
        break;
    }
    isNew = false;
    modified = false;
    emit EntriesChanged();
    return true;
}

// Works on stored entries only: a new one has no originalTime. The right is checked before the
// question, so a user without it is not asked in vain.
void TInfoForm::Erase()
{
    if (!originalTime)
        return;
    if (!CurrentRights.Edit) {
        ShowMessage(LangText(629));
        return;
    }
    if (!AskUser({.Text = LangText(825), .Buttons = TQuestionButtons::YesNoCancel, .NoByDefault = true}))
        return;
    data.DeleteEntry(*originalTime);
    // Both flags must be cleared before close, or closing would offer to save the entry just
    // deleted.
    isNew = false;
    modified = false;
    emit EntriesChanged();
    close();
}

// The window may close when there is nothing to save, the user has no right to edit or declines
// saving; after a yes the result of StoreEntry decides. A new entry is asked about even if nothing
// was typed.
bool TInfoForm::MayCloseWindow()
{
    // A taken time keeps the editor open with its edits, so nothing the user typed is lost.
    return !((isNew || modified) && CurrentRights.Edit && AskQuestion(LangText(492))) || StoreEntry();
}

void TInfoForm::closeEvent(QCloseEvent* event)
{
    // When ClosingAgreed holds, the question is left out and the window closes without storing.
    if (!ClosingAgreed(this) && !MayCloseWindow()) {
        event->ignore();
        return;
    }
    event->accept();
}
