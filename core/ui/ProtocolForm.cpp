/*
 * Shows a read-only log in a plain text editor whose document is the only store of the text:
 * loading, appending, selecting and saving all work on it. The highlighter attached to that
 * document reads the form's flag by reference, so lines already shown change colour only when they
 * are highlighted again.
 */
#include "core/ui/ProtocolForm.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/db/DatabaseUtils.h"
#include "core/ui/FormTranslation.h"
#include "platform/files/FileReplace.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSyntaxHighlighter>
#include <QTextCursor>

namespace {

constexpr int FileNotWrittenText = 9402;

class TErrorLineHighlighter : public QSyntaxHighlighter {
public:
    TErrorLineHighlighter(QTextDocument* document, const bool& enabled)
        : QSyntaxHighlighter(document), enabled(enabled)
    {
        format.setForeground(Qt::white);
        format.setBackground(Qt::red);
    }

protected:
    // Qt calls this for each block whose text changes, and a block is one line of the memo, so
    // lines added later are coloured without a full rehighlight.
    void highlightBlock(const QString& text) override
    {
        if (enabled && text.startsWith('-')) {
            setFormat(0, static_cast<int>(text.size()), format);
        }
    }

private:
    const bool& enabled;
    QTextCharFormat format;
};

} // namespace

TProtocolForm::TProtocolForm(QWidget* owner) : QMainWindow(owner, Qt::Window)
{
    setObjectName("ProtocolForm");
    setWindowTitle("Log");
    resize(600, 400);

    memo = new QPlainTextEdit(this);
    memo->setObjectName("Memo");
    memo->setReadOnly(true);
    memo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    setCentralWidget(memo);
    // The document becomes the highlighter's parent and deletes it, so the form must not.
    highlighter = new TErrorLineHighlighter(memo->document(), highlightErrors);

    QMenu* fileMenu = menuBar()->addMenu("&Datei");
    fileMenu->setObjectName("Datei1");
    SetTag(fileMenu, 65);
    QAction* saveAs = fileMenu->addAction("Speichern unter ...");
    saveAs->setObjectName("Speichernunter1");
    SetTag(saveAs, 880);
    connect(saveAs, &QAction::triggered, this, &TProtocolForm::Speichernunter1Click);

    TranslateComponents(this);
}

void TProtocolForm::SetHighlightErrors(bool on)
{
    // A rehighlight goes through the whole document, so an unchanged value is skipped.
    if (on != highlightErrors) {
        highlightErrors = on;
        highlighter->rehighlight();
    }
}

void TProtocolForm::SetText(const QString& text)
{
    memo->setPlainText(text);
}

void TProtocolForm::AddLine(const QString& line)
{
    memo->appendPlainText(line);
}

void TProtocolForm::SelectRange(int start, int length)
{
    QTextCursor cursor(memo->document());
    // The character count includes the closing paragraph separator, so the last cursor position is
    // one less. For "abc" that is 4 - 1 = 3, and start 2 with length 5 is cut to positions 2 to 3,
    // the "c".
    const int end = memo->document()->characterCount() - 1;
    cursor.setPosition(qBound(0, start, end));
    cursor.setPosition(qBound(0, start + length, end), QTextCursor::KeepAnchor);
    memo->setTextCursor(cursor);
}

void TProtocolForm::LoadFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
        return;
    }
    memo->setPlainText(ReadSystemTextLines(file.readAll()).join(QLatin1Char('\n')));
}

bool TProtocolForm::SaveLines(const QString& fileName) const
{
    const QString text = memo->toPlainText();
    // The memo's text has line feeds between lines but none added after the last, so one is
    // appended: lines "a" and "b" become four bytes. An empty memo gives an empty file, not a lone
    // line feed. The replacing call returns a text that is empty on success.
    return ReplaceFileContents(fileName, text.isEmpty() ? QByteArray() : text.toUtf8() + '\n').isEmpty();
}

QString TProtocolForm::Text() const
{
    return memo->toPlainText();
}

void TProtocolForm::Speichernunter1Click()
{
    const QString fileName = QFileDialog::getSaveFileName(this, QString(), QString(), "*.txt;;*.*");
    // A cancelled dialog gives an empty name, which must not be reported as a failed write.
    if (!fileName.isEmpty() && !SaveLines(fileName)) {
        ShowMessage(LangText1(FileNotWrittenText, QDir::toNativeSeparators(fileName)));
    }
}
