#pragma once

// The editor of one information entry of a station or a sensor: its time, values, note and kind,
// with the text (first record read-only once stored, and the editable text) or the picture.
// Saving refuses a time that holds another entry and then keeps the editor open with its edits.
// The editor opens centred on the screen and releases itself when closed.

#include "core/ui/ProgramEnd.h"
#include "shell/info/InfoData.h"

#include <QByteArray>
#include <QImage>
#include <QWidget>
#include <optional>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QScrollArea;
class QSplitter;
class QTimeEdit;

class TInfoForm : public QWidget, public IWindowCloseQuery {
    Q_OBJECT
public:
    // An existing entry (entry given) or a new one of the kind at newTime (today's midnight
    // without one); values are shown with the decimals. The editor refers to data without
    // owning it.
    TInfoForm(int kind, const TV3Info* entry, TInfoData& data, int decimals = 2, QWidget* owner = nullptr,
              std::optional<double> newTime = std::nullopt);

    bool IsModified() const { return modified; }

    void SetKind(int kind);
    void SetTime(double time);
    void SetNote(const QString& note);
    // Loads a text (kind text) or a picture (kind image); false, with a message, when the file
    // cannot be read.
    bool LoadFile(const QString& fileName);
    // "Save and Exit": true when the entry was saved (the window then closes).
    bool Save();
    // "Delete" of an existing entry, after asking.
    void Erase();

signals:
    // The entry was saved or deleted: whoever shows the entries shows them afresh.
    void EntriesChanged();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool MayCloseWindow() override;

private:
    void BuildInfoPanel();
    void BuildDataPanel();
    void ShowEntry(const TV3Info& entry);
    void ShowKindPanel();
    void ApplyPictureSize();
    void ToggleFullSize();
    void AskFileToLoad();
    void MarkModified() { modified = true; }
    bool StoreEntry();
    double EntryTime() const;
    // None when the picture cannot be encoded.
    std::optional<TInfoDraft> Draft();
    void SetPicture(const QImage& image, const QByteArray& jpegBytes);

    TInfoData& data;
    const int decimals;
    bool isNew;
    bool modified = false;
    int kind;
    int imageFormat = 0;
    bool fullSize = false;
    std::optional<double> originalTime;
    QImage picture;
    QByteArray pictureJpeg;  // the JPEG as stored or loaded, kept byte for byte

    QWidget* infoPanel;
    QDateEdit* datePicker;
    QTimeEdit* timePicker;
    QLineEdit* valueEdit;
    QLineEdit* value2Edit;
    QLineEdit* newValueEdit;
    QLabel* typeLabel;
    QComboBox* typeComboBox;
    QLineEdit* noteEdit;
    QWidget* dataPanel;
    QScrollArea* imageScroll;
    QLabel* infoImage;
    QSplitter* richEditPanel;
    QPlainTextEdit* urInfoRichEdit;
    QPlainTextEdit* infoRichEdit;
    QAction* eraseMenuItem;
    QAction* fullSizeMenuItem;
};
