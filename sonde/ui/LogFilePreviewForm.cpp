/*
 * Shows one log file of a sonde as read-only text in either of two styles and saves it as text or
 * as an Excel workbook. The raw records are kept for the window's life, and the text is made from
 * them again whenever the style changes or the options have been opened. Saving as text writes the
 * lines on display, while the workbook is filled from the raw records, whatever the style. Both
 * ways out ask for a name, complete it, and only then ask about replacing a file.
 */
#include "sonde/ui/LogFilePreviewForm.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/ui/FormTranslation.h"
#include "sonde/download/LogFileWorkbook.h"
#include "sonde/ui/SondeSettings.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The message for a failed text save; it takes the path as its argument.
constexpr int TextTextNotSaved = 9132;

// Replacing an existing file: a warning, No the default.
TQuestion ReplaceFileQuestion()
{
    return {.Text = LangText(430),
            .Icon = TQuestionIcon::Warning,
            .Buttons = TQuestionButtons::YesNoCancel,
            .NoByDefault = true};
}

// The buttons exclude each other because they share the tool bar as parent, so checking one
// releases the other. They are made without a caption and carry a tag, and must therefore exist
// before TranslateComponents runs.
QToolButton* StyleButton(QToolBar* bar, const char* name, int tag)
{
    auto* button = new QToolButton(bar);
    button->setObjectName(QLatin1String(name));
    button->setCheckable(true);
    button->setAutoExclusive(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    SetTag(button, tag);
    bar->addWidget(button);
    return button;
}

}  // namespace

// Takes over the sonde object, which Build and ExportExcel dereference unchecked, so it must not
// be null. Any initial style other than the printable one becomes the spreadsheet style.
TLogFilePreviewForm::TLogFilePreviewForm(std::unique_ptr<TQuorvaneSonde> logSonde, int n, int initialStyle,
                                         const QList<QByteArray>& records, const QString& caption, QWidget* parent)
    : QWidget(parent, Qt::Window), sonde(std::move(logSonde)), logFile(n),
      style(initialStyle == LogStylePrintable ? LogStylePrintable : LogStyleSpreadsheet), raw(records)
{
    setObjectName("LogFilePreviewForm");
    // The window deletes itself when closed: it has to be created with new, and a pointer kept
    // elsewhere dangles after that.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    auto* menuBar = new QMenuBar(this);
    menuBar->setObjectName("MainMenu");
    QMenu* fileMenu = menuBar->addMenu(QString());
    fileMenu->setObjectName("FileMenu");
    SetTag(fileMenu, 65);
    QAction* saveAs = fileMenu->addAction(QString(), this, &TLogFilePreviewForm::SaveAs);
    saveAs->setObjectName("SaveAsMenuItem");
    SetTag(saveAs, 880);
    QAction* excel = fileMenu->addAction(QStringLiteral("Export EXCEL"), this, &TLogFilePreviewForm::ExportExcel);
    excel->setObjectName("ExportExcelMenuItem");
    QAction* options = fileMenu->addAction(QString(), this, [this] {
        OpenSondeOptions();
        // The date and time formats may have changed.
        Build();
    });
    options->setObjectName("OptionsMenuItem");
    options->setShortcut(Qt::Key_F2);
    SetTag(options, 68);
    layout->setMenuBar(menuBar);
    auto* toolBar = new QToolBar(this);
    toolBar->setObjectName("ToolBar");
    printableButton = StyleButton(toolBar, "PrintableButton", 1145);
    spreadsheetButton = StyleButton(toolBar, "SpreadsheetButton", 1146);
    layout->addWidget(toolBar);
    memo = new QPlainTextEdit(this);
    memo->setObjectName("Memo");
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(memo);
    // Connected to clicked, which setChecked does not emit, so SetStyle can set the button without
    // calling itself again.
    connect(printableButton, &QToolButton::clicked, this, [this] { SetStyle(LogStylePrintable); });
    connect(spreadsheetButton, &QToolButton::clicked, this, [this] { SetStyle(LogStyleSpreadsheet); });
    AskFileName = [this](const QString& title, const QString& filter) {
        // The overwrite question comes after the extension is known.
        return QFileDialog::getSaveFileName(this, title, {}, filter, nullptr, QFileDialog::DontConfirmOverwrite);
    };
    // Runs once all menu items and buttons exist and have their tags, because it works on the
    // components it finds under the window.
    TranslateComponents(this);
    setWindowTitle(caption);
    (style == LogStylePrintable ? printableButton : spreadsheetButton)->setChecked(true);
    Build();
    resize(720, 480);
}

TLogFilePreviewForm::~TLogFilePreviewForm() = default;

// Checks the button as well as storing the style, so a call from code leaves the tool bar in step
// with the text.
void TLogFilePreviewForm::SetStyle(int newStyle)
{
    style = newStyle == LogStylePrintable ? LogStylePrintable : LogStyleSpreadsheet;
    (style == LogStylePrintable ? printableButton : spreadsheetButton)->setChecked(true);
    Build();
}

void TLogFilePreviewForm::Build()
{
    // Always starts from the raw records, so switching styles back and forth loses nothing. The
    // lines are kept because SaveAs writes them, which makes the file match the window.
    lines = LogRecordsToText(raw, *sonde, logFile, style);
    memo->setPlainText(lines.join(QLatin1Char('\n')));
}

void TLogFilePreviewForm::SaveAs()
{
    // The menu item's text doubles as the dialog title, without the ampersand that marks its
    // shortcut letter.
    const QString chosen = AskFileName(LangText(880).remove(QLatin1Char('&')),
                                       style == LogStylePrintable ? QStringLiteral("*.txt") : QStringLiteral("*.csv"));
    if (chosen.isEmpty())
        return;
    // The existence check has to use this completed name, since it may differ from the one chosen.
    // Declining to replace ends the command without asking for another name.
    const QString path = LogTextSaveName(chosen, style);
    if (QFileInfo::exists(path) && !AskUser(ReplaceFileQuestion()))
        return;
    if (!SaveLogText(path, lines))
        ShowMessage(LangText1(TextTextNotSaved, path));
}

void TLogFilePreviewForm::ExportExcel()
{
    QString path = AskFileName(QStringLiteral("Export EXCEL"), QStringLiteral("*.xlsx"));
    if (path.isEmpty())
        return;
    // Only a name without any suffix is completed: "log" becomes "log.xlsx", but "log.v2" already
    // has the suffix "v2" and stays as it is.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".xlsx");
    if (QFileInfo::exists(path) && !AskUser(ReplaceFileQuestion()))
        return;
    std::vector<TLogTableColumn> columns;
    // One column for each parameter of this log file, in the order LogParameterTexts returns them,
    // with its name, unit and number format.
    for (const TLogParameterText& parameter : LogParameterTexts(*sonde, logFile))
        columns.push_back({parameter.Name, parameter.Unit, parameter.Format});
    // The export reports failure by its text: an empty string means the workbook was written,
    // anything else is shown to the user.
    if (const QString error = ExportLogTableToExcel(raw, columns, path); !error.isEmpty())
        ShowMessage(error);
}
