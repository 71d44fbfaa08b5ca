/*
 * Shows a protocol file as plain text in a window of its own, with a menu to print it, empty it or
 * close the window. The window reads the file when built and again on LoadFile; it does not watch
 * it. Code that has written to a file calls RefreshViewer, which finds the open window by file
 * name, reloads it and scrolls down.
 */
#include "comm/ui/TextFileViewForm.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/ui/PrintDialog.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QMenuBar>
#include <QPrinter>
#include <QScrollBar>
#include <QTextEdit>

TTextFileViewForm::TTextFileViewForm(const QString& fileName, bool smallFont, QWidget* owner)
    : QMainWindow(owner, Qt::Window), fileName(fileName)
{
    setObjectName("TextFileViewForm");
    setAttribute(Qt::WA_DeleteOnClose);
    resize(640, 480);
    view = new QTextEdit(this);
    view->setObjectName("RichEdit1");
    view->setReadOnly(true);
    // Protocols line their values up in columns of characters.
    view->setLineWrapMode(QTextEdit::NoWrap);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (smallFont)
        font.setPointSize(9);
    view->setFont(font);
    setCentralWidget(view);

    // Menu and entries are created without text; ApplyLanguage fills them from their tags and so
    // has to run after the last SetTag.
    QMenu* fileMenu = menuBar()->addMenu(QString());
    fileMenu->setObjectName("File1");
    SetTag(fileMenu, 65);
    QAction* print = fileMenu->addAction(QString());
    print->setObjectName("Print1");
    SetTag(print, 81);
    connect(print, &QAction::triggered, this, &TTextFileViewForm::PrintClick);
    QAction* remove = fileMenu->addAction(QString());
    remove->setObjectName("Delete1");
    SetTag(remove, 37);
    connect(remove, &QAction::triggered, this, &TTextFileViewForm::DeleteClick);
    QAction* exit = fileMenu->addAction(QString());
    exit->setObjectName("Exit1");
    SetTag(exit, 69);
    connect(exit, &QAction::triggered, this, &QWidget::close);

    ApplyLanguage();
    LoadFile();
}

void TTextFileViewForm::ApplyLanguage()
{
    TranslateComponents(this);
    setWindowTitle(LangText(5500));
}

// Replaces the whole view. A file that is missing or cannot be opened yields a short notice
// between dashes instead of an empty page.
void TTextFileViewForm::LoadFile()
{
    QFile file(fileName);
    if (file.exists() && file.open(QIODevice::ReadOnly))
        view->setPlainText(QString::fromUtf8(file.readAll()));
    else
        view->setPlainText(QStringLiteral("- ") + LangText(5004) + QStringLiteral(" -"));
}

void TTextFileViewForm::ScrollBottom()
{
    // Pending layout work is done first, as the scroll bar's maximum may otherwise still belong to
    // the old text.
    QCoreApplication::processEvents();
    QScrollBar* bar = view->verticalScrollBar();
    bar->setValue(bar->maximum());
    bar->setValue(bar->value() - bar->pageStep());
}

void TTextFileViewForm::PrintClick()
{
    QPrinter printer;
    if (RunPrintDialog(printer, this))
        PrintShowingFailure(printer, [&] { view->print(&printer); });
}

// Empties the file rather than removing it, and clears the view only once that has worked.
void TTextFileViewForm::DeleteClick()
{
    QString error;
    if (!EmptyProtocolFile(fileName, error)) {
        // The file keeps its text, and so does the view.
        ShowMessage(QStringLiteral("Cannot create file %1 (%2)").arg(fileName, error));
        return;
    }
    view->clear();
}

void TProtocolFileViews::RefreshViewer(const QString& fileName)
{
    // Called from another thread, this is queued to the GUI thread and returns at once, hence the
    // copy of the name. Only the first window with exactly this name is refreshed.
    QMetaObject::invokeMethod(qApp, [fileName] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* viewer = qobject_cast<TTextFileViewForm*>(window);
            if (viewer && viewer->FileName() == fileName) {
                viewer->LoadFile();
                viewer->ScrollBottom();
                return;
            }
        }
    });
}

void RegisterProtocolFileViews()
{
    // Static, so the registered pointer stays valid after this function returns.
    static TProtocolFileViews views;
    TService<IProtocolFileViewService>::Register(&views);
}
