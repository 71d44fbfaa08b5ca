/*
 * Runs the script editor window: it edits source text and a table of preset variables, compiles
 * and runs the script in place, and steps through it. StartRun compiles the source, runs the
 * preset rows in the same context, executes the program and shows the result or the first error's
 * place. In a debugged run DebugStep is called for the statements and can hold the run in a nested
 * event loop until Resume ends it. The flags running and paused, with the program pointers, decide
 * which commands act. A run that leaves windows open outlives StartRun until RunEnded.
 */
#include "script/ui/ScriptEditorForm.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramState.h"
#include "core/base/Services.h"
#include "core/db/DatabaseUtils.h"
#include "core/stations/StationTree.h"
#include "core/ui/BrowserForm.h"
#include "core/ui/ProtocolForm.h"
#include "core/ui/PrintDialog.h"
#include "script/engine/runtime/InternalFunctions.h"
#include "script/engine/runtime/ProgramRun.h"
#include "script/env/GraphPlugins.h"
#include "script/env/PluginRuns.h"
#include "script/env/ScriptRegistration.h"
#include "script/env/ScriptRuns.h"
#include "script/env/ScriptScrambler.h"
#include "script/env/ScriptWindows.h"
#include "shell/admin/MainWindowState.h"
#include "shell/ui/MainMenu.h"
#include "shell/ui/NamedControl.h"
#include "shell/ui/StationTreePanel.h"
#include "shell/ui/Vantor3Form.h"
#include "script/ui/SourceEdit.h"
#include "script/ui/VisualDesignForm.h"
#include "script/ui/WatchListForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QDragEnterEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Numbers of the texts that LangText fetches. Menus, commands and pages also keep theirs through
// SetTag.
constexpr int FileText = 65;
constexpr int LoadText = 390;
constexpr int SaveText = 178;
constexpr int SaveAsText = 880;
constexpr int SaveEncryptedText = 885;
constexpr int LoadVariablesText = 881;
constexpr int SaveVariablesText = 882;
constexpr int PrintText = 81;
constexpr int PreviewText = 82;
constexpr int SearchText = 832;
constexpr int ExecuteText = 592;
constexpr int SyntaxCheckText = 883;
constexpr int HelpText = 98;
constexpr int SourceText = 914;
constexpr int VariablesText = 639;
constexpr int VariableText = 915;
constexpr int ValueText = 54;
constexpr int ChangedNotSavedText = 1000;
constexpr int SaveNowText = 1001;
constexpr int ScriptRunningText = 1002;
constexpr int ScriptEditorText = 9670;
constexpr int ScriptMenuText = 9671;
constexpr int DebugModeText = 9672;
constexpr int WatchListText = 9673;
constexpr int ScriptsHelpText = 9674;
constexpr int PauseText = 9675;
constexpr int StopText = 9676;
constexpr int NextCommandText = 9677;
constexpr int NextLineText = 9678;
constexpr int GotoCursorlineText = 9679;
constexpr int MatchingBracketText = 9690;
constexpr int HtmlHighlightingText = 9691;
constexpr int ScriptPausedText = 9693;
constexpr int NotSavedText = 9694;
constexpr int FileNotFoundText = 145;
constexpr int VisualDesignerText = 9692;
constexpr int BlockWithoutEndText = 9695;

// How often a debugged run that is not paused lets the window handle its events.
constexpr qint64 EventIntervalMs = 20;

// Editors in the order they were opened. The constructor appends and the destructor removes; the
// guarded pointers turn null when an editor is destroyed, and OpenEditors skips such entries.
QList<QPointer<TScriptEditorForm>>& EditorList()
{
    static QList<QPointer<TScriptEditorForm>> editors;
    return editors;
}

// The last graph window opened, or none.
QObject* LastGraphWindow()
{
    QObject* found = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // inherits compares the class name in the Qt meta-object, so no header of the graph window
        // is needed; a renamed class would no longer be found here.
        if (widget->inherits("TGraphForm")) {
            found = widget;
        }
    }
    return found;
}

} // namespace

// The widgets are created in the initialiser list, so the menus, tool bar and pages built below
// can refer to them. The tool bar's actions must exist before SetRunButtons is called near the
// end.
TScriptEditorForm::TScriptEditorForm(int workspace, QWidget* parent)
    : QMainWindow(parent), workspace(workspace), debugger(std::make_unique<TDebugger>(this)),
      source(new TSourceEdit(this)), variables(Named(new QTableWidget(0, 2, this), "VarListEditor")),
      pages(Named(new QTabWidget(this), "PageControl")), resultMemo(Named(new QPlainTextEdit(this), "ResultMemo")),
      status(Named(new QLabel(this), "StatusText")),
      completionList(Named(new QListWidget(this), "FunctionsComboBox")), classMethods(ScriptClassMethods())
{
    setObjectName(QStringLiteral("ScriptEditorForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    SetTag(this, ScriptEditorText);
    RegisterScriptFunctions();
    EditorList().append(this);

    // The debugger reports back through these three callbacks: statements go to DebugStep, while
    // changed breakpoints or a changed current line lead to the line marks being drawn again.
    debugger->OnDebug = [this](TProgram* prog, TExpr* statement) { DebugStep(prog, statement); };
    debugger->OnBreakpointChange = [this](TDebugger*, int) { ShowLineMarks(); };
    debugger->OnCurrentLineChange = [this](TDebugger* sender) { SetCurrentLine(sender->CurrentLine()); };

    // The save question, the file choices and the time of day go through replaceable functions, so
    // they can be exchanged without touching the code that uses them.
    AskSaveChanges = [this](const QString& text) {
        return QMessageBox::warning(this, windowTitle(), text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    };
    ChooseSaveFile = [this](const QString& start) { return QFileDialog::getSaveFileName(this, {}, start); };
    ChooseOpenFile = [this] { return QFileDialog::getOpenFileName(this, {}, QFileInfo(fileName).path()); };
    Clock = [] { return QTime::currentTime(); };

    BuildMenus();
    BuildToolBar();
    auto* splitter = Named(new QSplitter(Qt::Vertical, this), "ResultSplitter");
    splitter->addWidget(BuildPages());
    resultMemo->setReadOnly(true);
    resultMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    resultMemo->setMinimumHeight(50);
    splitter->addWidget(resultMemo);
    splitter->setStretchFactor(0, 1);
    splitter->setSizes({400, 80});
    setCentralWidget(splitter);
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    statusBar()->addWidget(status, 1);

    // Added or removed lines shift the text, so the marks are drawn again whenever the line count
    // changes.
    connect(source, &QsciScintilla::linesChanged, this, &TScriptEditorForm::ShowLineMarks);
    connect(source, &TSourceEdit::GutterClicked, this, [this](int line) { debugger->ToggleBreakpoint(line); });
    connect(source, &TSourceEdit::CtrlMouseReleased, this, &TScriptEditorForm::ShowValueUnderMouse);
    connect(source, &TSourceEdit::KeyReleased, this, &TScriptEditorForm::ShowSignatureHint);
    connect(source, &TSourceEdit::ParameterKeyPressed, this, &TScriptEditorForm::InsertParameterList);
    connect(source, &TSourceEdit::CompletionKeyPressed, this, &TScriptEditorForm::OpenCompletionList);
    connect(source, &TSourceEdit::HelpKeyPressed, this, &TScriptEditorForm::ShowReferencePage);
    completionList->hide();
    completionList->installEventFilter(this);
    connect(completionList, &QListWidget::itemActivated, this, &TScriptEditorForm::InsertChosenCompletion);
    // Key events reach the widget itself, but mouse and drop events of a scroll area arrive at its
    // viewport; the filter therefore sits on both.
    for (QWidget* target : {static_cast<QWidget*>(source), static_cast<QWidget*>(variables)}) {
        target->setAcceptDrops(true);
        target->installEventFilter(this);
    }
    source->viewport()->setAcceptDrops(true);
    source->viewport()->installEventFilter(this);
    variables->viewport()->installEventFilter(this);
    variables->installEventFilter(this);
    SetRunButtons(true);
    ApplyLanguage();
    resize(760, 560);
}

TScriptEditorForm::~TScriptEditorForm()
{
    EditorList().removeAll(this);
    // A plug-in run or a run kept by its windows outlasts the editor. The debugger dies with this
    // object, so the run must let go of it first.
    if (TProgramRun* run = externalProgram != nullptr ? externalProgram : keptProgram) {
        run->Program().SetDebugger(nullptr); // the run goes on without this editor
    }
    FreeProgram();
    if (htmlPreview) {
        htmlPreview->close();
    }
    if (onlineReference) {
        onlineReference->close();
    }
    if (watchList) {
        watchList->close();
    }
}

QList<TScriptEditorForm*> TScriptEditorForm::OpenEditors()
{
    QList<TScriptEditorForm*> editors;
    for (const QPointer<TScriptEditorForm>& editor : EditorList()) {
        if (editor) {
            editors.append(editor);
        }
    }
    return editors;
}

// The action belongs to the window, while owner (a menu or the tool bar) displays it. The object
// name stays the same in every language; the text number is stored as the tag.
QAction* TScriptEditorForm::AddCommand(QWidget* owner, const char* name, int text,
                                       const std::function<void()>& command)
{
    auto* action = new QAction(LangText(text), this);
    action->setObjectName(QLatin1String(name));
    SetTag(action, text);
    owner->addAction(action);
    connect(action, &QAction::triggered, this, command);
    return action;
}

void TScriptEditorForm::BuildMenus()
{
    QMenu* file = menuBar()->addMenu(LangText(FileText));
    file->setObjectName(QStringLiteral("FileMenu"));
    SetTag(file, FileText);
    AddCommand(file, "LoadItem", LoadText, [this] { LoadCommand(); });
    saveAction = AddCommand(file, "SaveItem", SaveText, [this] { Save(); });
    saveAsAction = AddCommand(file, "SaveAsItem", SaveAsText, [this] { SaveAsCommand(false); });
    saveEncryptedAction = AddCommand(file, "SaveEncryptedItem", SaveEncryptedText, [this] { SaveAsCommand(true); });
    file->addSeparator();
    AddCommand(file, "LoadVariablesItem", LoadVariablesText, [this] {
        const QString name = QFileDialog::getOpenFileName(this, {}, variablesFileName);
        if (!name.isEmpty()) {
            LoadVariablesFrom(name);
        }
    });
    AddCommand(file, "SaveVariablesItem", SaveVariablesText, [this] {
        const QString name = ChooseSaveFile(variablesFileName);
        if (!name.isEmpty()) {
            SaveVariablesTo(name);
        }
    });
    file->addSeparator();
    AddCommand(file, "PrintItem", PrintText, [this] { PrintSource(); });
    file->addSeparator();
    // The click flips the flag. UpdateFileMenu sets the check mark from it each time the menu
    // opens, so the flag is what counts, not the mark.
    previewAction = AddCommand(file, "PreviewItem", PreviewText, [this] { preview = !preview; });
    previewAction->setCheckable(true);
    connect(file, &QMenu::aboutToShow, this, &TScriptEditorForm::UpdateFileMenu);

    QMenu* search = menuBar()->addMenu(LangText(SearchText));
    search->setObjectName(QStringLiteral("SearchMenu"));
    SetTag(search, SearchText);
    AddCommand(search, "SearchItem", SearchText, [this] { FindText(); })->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));

    QMenu* script = menuBar()->addMenu(LangText(ScriptMenuText));
    script->setObjectName(QStringLiteral("ScriptMenu"));
    SetTag(script, ScriptMenuText);
    AddCommand(script, "ExecuteItem", ExecuteText, [this] { Execute(); });
    AddCommand(script, "SyntaxCheckItem", SyntaxCheckText, [this] { SyntaxCheck(); });
    debugModeAction = AddCommand(script, "DebugModeItem", DebugModeText, [this] { SetDebugMode(!debugMode); });
    debugModeAction->setCheckable(true);
    AddCommand(script, "WatchListItem", WatchListText, [this] { ShowWatchList(); });
    connect(script, &QMenu::aboutToShow, this, [this] { debugModeAction->setChecked(debugMode); });

    QMenu* help = menuBar()->addMenu(LangText(HelpText));
    help->setObjectName(QStringLiteral("HelpMenu"));
    SetTag(help, HelpText);
    AddCommand(help, "ScriptsHelpItem", ScriptsHelpText, [] {
        QDesktopServices::openUrl(
            QUrl::fromLocalFile(StoredFilePath(ProgramDir() + QStringLiteral("/ProDoc"), QStringLiteral("start.htm"))));
    });
}

void TScriptEditorForm::BuildToolBar()
{
    QToolBar* bar = addToolBar(QString());
    bar->setObjectName(QStringLiteral("ToolBar"));
    bar->setMovable(false);
    executeAction = AddCommand(bar, "ExecuteButton", ExecuteText, [this] { Execute(); });
    pauseAction = AddCommand(bar, "PauseButton", PauseText, [this] { TogglePause(); });
    stopAction = AddCommand(bar, "StopButton", StopText, [this] { StopRun(); });
    bar->addSeparator();
    AddCommand(bar, "NextCommandButton", NextCommandText, [this] { NextCommand(); });
    AddCommand(bar, "NextLineButton", NextLineText, [this] { NextLine(); });
    AddCommand(bar, "GotoCursorlineButton", GotoCursorlineText, [this] { GotoCursorline(); });
    bar->addSeparator();
    AddCommand(bar, "MatchingBracketButton", MatchingBracketText, [this] { source->moveToMatchingBrace(); });
    // A checkable action changes its state before it reports the click, so isChecked already gives
    // the new state here.
    htmlAction = AddCommand(bar, "HtmlHighlightButton", HtmlHighlightingText,
                            [this] { source->SetHtmlHighlighting(htmlAction->isChecked()); });
    htmlAction->setCheckable(true);
    bar->addSeparator();
    designerButton = Named(new QPushButton(LangText(VisualDesignerText), bar), "VisualDesignerButton");
    SetTag(designerButton, VisualDesignerText);
    connect(designerButton, &QPushButton::clicked, this, &TScriptEditorForm::OpenDesigner);
    bar->addWidget(designerButton);
}

// Opens the designer on the design block inside the source text. The designer reads and writes
// that text through the functions of the host, each of which works on the text as it is at that
// moment.
void TScriptEditorForm::OpenDesigner()
{
    QStringList lines;
    if (!DesignerBlockLines(source->text(), lines)) {
        ShowMessage(LangText(BlockWithoutEndText));
        return;
    }
    TVisualDesign design;
    try {
        LoadDesign(design, lines);
    } catch (const EDesignError& error) {
        ShowMessage(QString::fromStdString(error.what()));
        return;
    }
    TDesignerHost host;
    // Only the block is exchanged in the current text, so edits made around it while the designer
    // was open survive. If that fails, the source stays untouched.
    host.WriteBack = [this](const QString& code) {
        QString text = source->text();
        if (ReplaceDesignerBlock(text, code)) {
            source->setText(text);
        } else {
            ShowMessage(LangText(BlockWithoutEndText));
        }
    };
    host.SourceText = [this] { return source->text(); };
    host.ShowHandler = [this](const QString& text, const QString& procedure) {
        // Equal text is not set again, which leaves the caret and the scroll position alone when
        // the search below finds nothing.
        if (text != source->text()) {
            source->setText(text);
        }
        // Both sides are put in capitals, so the search ignores case. The index counts from 0 and
        // SelectPositions from 1; 9 is the length of the word PROCEDURE. A header at index 120
        // thus selects positions 121 to 129.
        const QString header = QStringLiteral("PROCEDURE ") + procedure.toUpper();
        const qsizetype at = text.toUpper().indexOf(header);
        if (at >= 0) {
            source->SelectPositions(int(at) + 1, 9);
        }
        raise();
        activateWindow();
    };
    designer = new TVisualDesignForm(std::move(design), std::move(host), this);
    // One designer at a time: the button stays off until Closed arrives. The button is also the
    // receiver, so the connection ends with it.
    designerButton->setEnabled(false);
    connect(designer, &TVisualDesignForm::Closed, designerButton, [button = designerButton] { button->setEnabled(true); });
    designer->show();
}

// The order of the tabs matters: ShowMessagePlace picks the source page by index 0 and the
// variables page by index 1.
QWidget* TScriptEditorForm::BuildPages()
{
    auto* sourcePage = Named(new QWidget(pages), "SourcePage");
    auto* sourceLayout = new QVBoxLayout(sourcePage);
    sourceLayout->setContentsMargins(0, 0, 0, 0);
    sourceLayout->addWidget(source);
    pages->addTab(sourcePage, LangText(SourceText));
    SetTag(sourcePage, SourceText);

    auto* variablesPage = Named(new QWidget(pages), "VariablesPage");
    auto* variablesLayout = new QVBoxLayout(variablesPage);
    variablesLayout->setContentsMargins(0, 0, 0, 0);
    variablesLayout->addWidget(variables);
    variables->horizontalHeader()->setStretchLastSection(true);
    variables->setColumnWidth(0, 160);
    pages->addTab(variablesPage, LangText(VariablesText));
    SetTag(variablesPage, VariablesText);
    return pages;
}

// The column headers carry no text number, so they are set by hand. The title is rebuilt only when
// there is a file name to show.
void TScriptEditorForm::ApplyLanguage()
{
    TranslateComponents(this);
    variables->setHorizontalHeaderLabels({LangText(VariableText), LangText(ValueText)});
    if (!fileName.isEmpty()) {
        setWindowTitle(LangText(ScriptEditorText) + QStringLiteral(" - ") + fileName);
    }
}

void TScriptEditorForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    source->setFocus();
}

// ---- Files

bool TScriptEditorForm::OpenScriptFile(const QString& name)
{
    QString text;
    QString error;
    // A failed read leaves the text and title as they were. fileName is not touched here;
    // LoadCommand takes the new name over only after this has succeeded.
    if (!LoadScriptFile(name, text, error)) {
        ShowMessage(error);
        return false;
    }
    source->setText(text);
    setWindowTitle(LangText(ScriptEditorText) + QStringLiteral(" - ") + name);
    // A text with the template mark gets HTML highlighting, and one without it switches the
    // highlighting off. The same mark makes ShowMessagePlace treat the source as a template page.
    htmlAction->setChecked(text.contains(QLatin1String("<%")));
    source->SetHtmlHighlighting(htmlAction->isChecked());
    return true;
}

bool TScriptEditorForm::LoadCommand()
{
    const QString name = ChooseOpenFile();
    if (name.isEmpty() || !OpenScriptFile(name)) {
        return false;
    }
    fileName = name;
    // Filling the editor counts as an edit, so the modified flag is cleared once the load is
    // complete.
    source->setModified(false);
    return true;
}

bool TScriptEditorForm::IsModified() const
{
    return source->isModified();
}

// With protect set, only the copy written to the file is scrambled; the editor keeps the readable
// text. The two digits of the key follow from the time Clock gives. When writing fails, the file
// name, title and modified flag stay as they were.
bool TScriptEditorForm::SaveScriptAs(const QString& name, bool protect)
{
    QString text = source->text();
    if (protect) {
        const TProtectionKey key = ProtectionKeyAt(Clock());
        text = ScrambleScriptText(text, key.Digit1, key.Digit2);
    }
    QString error;
    if (!SaveScriptFile(name, text, error)) {
        ShowMessage(LangText1(NotSavedText, name + QStringLiteral(": ") + error));
        return false;
    }
    fileName = name;
    setWindowTitle(LangText(ScriptEditorText) + QStringLiteral(" - ") + name);
    source->setModified(false);
    return true;
}

bool TScriptEditorForm::SaveAsCommand(bool protect)
{
    const QString name = ChooseSaveFile(fileName);
    return !name.isEmpty() && SaveScriptAs(name, protect);
}

// False covers both a cancelled file dialog and a failed write, and either keeps the window open
// in MayCloseWindow. A script without a file name asks for one here, which happens on closing; the
// Save menu item is disabled in that state.
bool TScriptEditorForm::Save()
{
    return fileName.isEmpty() ? SaveAsCommand(false) : SaveScriptAs(fileName, false);
}

void TScriptEditorForm::UpdateFileMenu()
{
    const bool hasLines = !source->text().isEmpty();
    previewAction->setChecked(preview);
    saveAction->setEnabled(hasLines && !fileName.isEmpty());
    saveAsAction->setEnabled(hasLines);
    saveEncryptedAction->setEnabled(hasLines);
}

// The table itself is the store of the preset variables. A row made by AddVariableRow has no cell
// items until something is typed, so a missing item reads as empty text.
TPresetVariables TScriptEditorForm::PresetVariables() const
{
    TPresetVariables rows;
    for (int row = 0; row < variables->rowCount(); ++row) {
        const QTableWidgetItem* name = variables->item(row, 0);
        const QTableWidgetItem* value = variables->item(row, 1);
        rows.push_back({name != nullptr ? name->text() : QString(), value != nullptr ? value->text() : QString()});
    }
    return rows;
}

void TScriptEditorForm::SetPresetVariables(const TPresetVariables& rows)
{
    // The row count comes first, because setItem ignores cells outside the table. The table owns
    // its items and deletes those it replaces.
    variables->setRowCount(int(rows.size()));
    for (int row = 0; row < int(rows.size()); ++row) {
        variables->setItem(row, 0, new QTableWidgetItem(rows[size_t(row)].Name));
        variables->setItem(row, 1, new QTableWidgetItem(rows[size_t(row)].Value));
    }
}

void TScriptEditorForm::LoadVariablesFrom(const QString& name)
{
    QString text;
    QString error;
    if (!LoadScriptFile(name, text, error)) {
        ShowMessage(LangText1(FileNotFoundText, name));
        return;
    }
    // The rows read replace the old ones, they are not merged. The split is at CR LF, the line end
    // SaveVariablesTo writes.
    SetPresetVariables(ParsePresetVariableLines(text.split(QStringLiteral("\r\n"))));
    variablesFileName = name;
}

bool TScriptEditorForm::SaveVariablesTo(const QString& name)
{
    QString error;
    if (!SaveScriptFile(name, PresetVariableLines(PresetVariables()).join(QStringLiteral("\r\n")) +
                                  QStringLiteral("\r\n"),
                        error)) {
        ShowMessage(LangText1(NotSavedText, name + QStringLiteral(": ") + error));
        return false;
    }
    variablesFileName = name;
    return true;
}

// Works on a copy of the rows and writes the table back once, after all variables of the node have
// been applied.
void TScriptEditorForm::DropTreeNode(const TTreeNode& node)
{
    TPresetVariables rows = PresetVariables();
    for (const TPresetVariable& set : DroppedNodeVariables(node)) {
        SetPresetVariable(rows, set.Name, set.Value);
    }
    SetPresetVariables(rows);
}

void TScriptEditorForm::AddVariableRow()
{
    // Without a current row the new one goes to the end, otherwise below the current one. In a
    // table of 3 rows with row 1 current, the new row gets index 2; with none current, index 3.
    const int row = variables->currentRow() < 0 ? variables->rowCount() : variables->currentRow() + 1;
    variables->insertRow(row);
    // What is typed next names the new row.
    variables->setCurrentCell(row, 0);
}

void TScriptEditorForm::DeleteVariableRow()
{
    if (variables->currentRow() >= 0) {
        variables->removeRow(variables->currentRow());
    }
}

void TScriptEditorForm::PrintSource()
{
    QPrinter printer;
    if (RunPrintDialog(printer, this)) {
        // Prints the plain text in a fixed-width font, so columns line up and the highlighting is
        // not carried over.
        QTextDocument document;
        document.setDefaultFont(QFont(QStringLiteral("Courier New"), 9));
        document.setPlainText(source->text());
        PrintShowingFailure(printer, [&] { document.print(&printer); });
    }
}

void TScriptEditorForm::FindText()
{
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("FindDialog"));
    dialog.setWindowTitle(LangText(SearchText));
    auto* text = Named(new QLineEdit(findText, &dialog), "FindEdit");
    auto* matchCase = Named(new QCheckBox(QStringLiteral("Match case"), &dialog), "MatchCaseBox");
    auto* next = Named(new QPushButton(LangText(SearchText), &dialog), "FindNextButton");
    next->setDefault(true);
    auto* layout = new QHBoxLayout(&dialog);
    layout->addWidget(text);
    layout->addWidget(matchCase);
    layout->addWidget(next);
    // The search starts at the caret, and a hit is selected with the caret behind it, so each
    // click moves on to the next one. It does not wrap round: after the last hit it beeps. The
    // term is kept in findText for the next time the dialog opens.
    connect(next, &QPushButton::clicked, &dialog, [this, text, matchCase] {
        findText = text->text();
        if (!source->findFirst(findText, false, matchCase->isChecked(), false, false, true)) {
            QApplication::beep();
        }
    });
    dialog.exec();
}

// ---- Runs

void TScriptEditorForm::SetRunButtons(bool runIdle)
{
    // Execute is available exactly when Pause and Stop are not. The function keys do not pass
    // through these actions, so StartRun checks the state itself as well.
    executeAction->setEnabled(runIdle);
    pauseAction->setEnabled(!runIdle);
    stopAction->setEnabled(!runIdle);
}

void TScriptEditorForm::SetStatus(const QString& text)
{
    status->setText(text);
}

void TScriptEditorForm::FreeProgram()
{
    // The program was compiled with the engine, so it is released before it.
    program.reset();
    engine.reset();
}

void TScriptEditorForm::Execute()
{
    StartRun(false);
}

void TScriptEditorForm::SyntaxCheck()
{
    StartRun(true);
}

// Compiles and runs the source, or only checks its syntax. Problems from compiling, presets and
// running gather in messages; the presets and the script itself start only while that list is
// empty. ShowOutcome then shows the result text or the messages. A syntax check creates no program
// in the editor and never sets running.
void TScriptEditorForm::StartRun(bool checkOnly)
{
    // Keys and step commands can call this during a run; the call is then ignored.
    if (running || externalProgram != nullptr) {
        return;
    }
    QStringList messages;
    QString resultText = QStringLiteral("OK");
    resultMemo->clear();
    resultMemo->setStyleSheet(QString());
    // The number is checked first because it is used as an index; an invalid workspace leaves the
    // path empty.
    const QString workspacePath = ValidWorkspace(workspace) ? WorkspacePaths[size_t(workspace)] : QString();
    const TScriptSite site{workspace, workspacePath, LastGraphWindow()};
    // The folder of the script with a closing slash: /data/run/test.txt gives /data/run/. A script
    // without a file has none.
    const QString scriptFolder = fileName.isEmpty() ? QString() : QFileInfo(fileName).path() + QLatin1Char('/');
    FreeProgram();
    bool presetsFailed = false;
    if (checkOnly) {
        CheckScriptSyntax(site, source->text(), messages, scriptFolder);
    } else {
        // Set before compiling, so that a second start and the closing of the window are refused
        // until this run is over.
        running = true;
        SetRunButtons(false);
        engine = CreateScriptEngine();
        try {
            program = CompileScript(site, source->text(), &messages, *engine, {}, scriptFolder);
        } catch (const std::exception& error) {
            messages.append(QString::fromUtf8(error.what()));
        }
        if (program && messages.isEmpty()) {
            // Without a file both read ---. For /data/run/test.txt the name is test.txt and the
            // path /data/run, here without the closing slash.
            program->ProgramName = fileName.isEmpty() ? QStringLiteral("---") : QFileInfo(fileName).fileName();
            program->ProgramFile = fileName.isEmpty() ? QStringLiteral("---") : QFileInfo(fileName).path();
            program->ProgramKind = QStringLiteral("Editor");
            // The presets run before the script itself. An error there fills messages and so keeps
            // the script from starting.
            presetsFailed = !RunPresetVariables(*program, messages);
            if (TScriptContext* context = TScriptContext::Of(*program)) {
                ExportGraphSelection(*context);
                context->Pages.PreviewMode = preview;
                context->Pages.PageCount = 0;
                // With Preview on, printed pages are shown first instead of going to the printer.
                context->PageOutput.PreviewEnabled = preview;
                context->PageOutput.PrintDirect = !preview;
            }
            // Decided once per run: switching Debug Mode during a run changes nothing until the
            // next start.
            program->Program().SetDebugger(debugMode ? debugger.get() : nullptr);
            paused = false;
            // DebugStep reads this timer, so it must be started before the first statement runs.
            sinceEvents.start();
            if (messages.isEmpty()) {
                // The run has no time-out: Stop must reach a script that does not end.
                const TEventPumpingScope pumping;
                ExecuteScriptProgram(*program, &messages, false, 0, resultText);
            }
            // Takes the current-line mark away and forgets the target line, so the next run does
            // not stop at a line asked for in this one.
            debugger->SetCurrentLine(-1);
            steps.RunToLine = 0;
        }
        KeepRunWithWindows();
        // A run whose windows are still open counts as running, although the script's main part is
        // done; RunEnded clears the flag.
        running = keptProgram != nullptr;
    }
    if (!running) {
        paused = false;
        SetRunButtons(true);
    }
    ShowOutcome(messages, resultText, presetsFailed);
}

// Turns the variable table into a script and runs it in the main program's own context, not in a
// fresh one. Success is judged by the messages: if their number has not grown, nothing went wrong.
// The result of this script is dropped. An empty script or a program without a context counts as
// success.
bool TScriptEditorForm::RunPresetVariables(TProgramRun& run, QStringList& messages)
{
    const QString script = PresetVariablesScript(PresetVariables());
    TScriptContext* context = TScriptContext::Of(run);
    if (script.isEmpty() || context == nullptr) {
        return true;
    }
    TScriptRunOptions options;
    options.Context = context->shared_from_this();
    TScriptRunResult ignored;
    const qsizetype before = messages.size();
    RunScriptText({workspace, context->WorkspacePath, context->GraphWindow}, script, messages, ignored, options);
    return messages.size() == before;
}

void TScriptEditorForm::ShowOutcome(const QStringList& messages, const QString& resultText, bool presetsFailed)
{
    if (messages.isEmpty()) {
        resultMemo->setPlainText(resultText);
        // The tag is looked for in all capitals and in all small letters; a mixed spelling is
        // shown as text only.
        if (resultText.contains(QLatin1String("<HTML")) || resultText.contains(QLatin1String("<html"))) {
            ShowHtmlPreview(resultText);
        }
        return;
    }
    // All messages are listed, but only the first decides where the caret goes. The red background
    // stays until the next StartRun clears the style sheet.
    resultMemo->setStyleSheet(QStringLiteral("QPlainTextEdit { background: red; }"));
    resultMemo->setPlainText(messages.join(QLatin1Char('\n')));
    ShowMessagePlace(messages.first(), presetsFailed);
}

void TScriptEditorForm::ShowMessagePlace(const QString& message, bool presetsFailed)
{
    const TMessagePosition at = MessagePosition(message);
    if (presetsFailed) {
        pages->setCurrentIndex(1);
        variables->setCurrentCell(qMax(0, at.Line - 1), 1);
        return;
    }
    pages->setCurrentIndex(0);
    // In a template page the reported place counts in the code generated from the page, so its
    // line and column do not fit the text on screen.
    if (source->text().contains(QLatin1String("<%"))) {
        ShowTemplateErrorPlace(at.Pos);
    } else {
        source->SetCaretLineColumn(at.Line, at.Column);
    }
    source->setFocus();
}

// Translates the page once more to get the code in which pos counts, then has the matching place
// in the page looked up. The text must still be the one that was run, or pos points elsewhere.
void TScriptEditorForm::ShowTemplateErrorPlace(int pos)
{
    const QString page = source->text();
    const QString code = TranslateTemplatePage(page);
    const TTemplateErrorPlace place = LocateTemplateError(page, code, pos);
    // A negative start means that no place was found; the selection then stays as it is.
    if (place.Start < 0) {
        return;
    }
    source->SelectPositions(place.Start + 1, int(place.Fragment.size()));
    // For an ambiguous place the generated code is shown as well, with the spot marked: position
    // 41 gives start 40 and length 2. The log window deletes itself when closed.
    if (place.Ambiguous) {
        auto* log = new TProtocolForm(this);
        log->setObjectName(QStringLiteral("TemplateCodeLog"));
        log->setAttribute(Qt::WA_DeleteOnClose);
        log->setWindowTitle(QStringLiteral("Log"));
        log->SetText(code);
        log->SelectRange(pos - 1, 2);
        log->show();
    }
}

void TScriptEditorForm::ShowHtmlPreview(const QString& html)
{
    if (!htmlPreview) {
        htmlPreview = new TBrowserForm(this);
        htmlPreview->setObjectName(QStringLiteral("HtmlPreviewForm"));
        htmlPreview->setWindowTitle(QStringLiteral("VANTOR3 HTML Preview"));
    }
    // The start page is loaded only while the browser has none; after that just the body is
    // exchanged.
    if (htmlPreview->Browser()->source().isEmpty()) {
        htmlPreview->Navigate(TBrowserForm::PreviewPageUrl());
    }
    htmlPreview->SetBodyHtml(html);
    htmlPreview->show();
    htmlPreview->raise();
}

void TScriptEditorForm::KeepRunWithWindows()
{
    // The pointer is read first, because the call below can take the program over and leave
    // program empty. If it did, the run lives on elsewhere and is remembered in keptProgram. The
    // callback uses a guarded pointer, as the windows can outlast the editor.
    TProgramRun* run = program.get();
    const QPointer<TScriptEditorForm> self(this);
    KeepProgramWithWindows(program, engine, [self] {
        if (self) {
            self->RunEnded();
        }
    });
    keptProgram = program ? nullptr : run;
    if (keptProgram != nullptr) {
        // The scope in StartRun ended with the script's main part; this one lasts until RunEnded
        // resets it.
        keptPumping.emplace();
    }
    // A run without windows is over: the script manager lists it no longer, though the editor
    // keeps its program until the next run.
    if (program)
        program->LeaveRunList();
}

// Puts the editor back to idle after a kept run. The pointer is dropped because the editor does
// not own that run.
void TScriptEditorForm::RunEnded()
{
    keptProgram = nullptr;
    keptPumping.reset();
    running = false;
    paused = false;
    SetRunButtons(true);
}

// ---- Debugging

void TScriptEditorForm::SetDebugMode(bool on)
{
    debugMode = on;
    debugModeAction->setChecked(on);
}

TProgramRun* TScriptEditorForm::PausedProgram() const
{
    if (!paused) {
        return nullptr;
    }
    return RunningProgram();
}

// A plug-in run comes first, then the editor's own program, then one kept by its windows. A
// finished program stays in program until the next start, so a result here does not prove that
// anything is running; the flags tell that.
TProgramRun* TScriptEditorForm::RunningProgram() const
{
    if (externalProgram != nullptr) {
        return externalProgram;
    }
    return program ? program.get() : keptProgram;
}

// The variables as seen from the scope DebugStep reported last. Callers must test for an empty
// result, which they get whenever nothing is paused.
std::optional<TScopeVariables> TScriptEditorForm::PausedVariables() const
{
    TProgramRun* run = PausedProgram();
    if (run == nullptr) {
        return std::nullopt;
    }
    return TScopeVariables(*run, pausedScope);
}

// Called from within the running script, which stands still until this returns. It halts when the
// step settings, given the line and its breakpoint, say so, or when Pause has set the flag.
// Otherwise it handles window events once at least 20 ms have passed since the last time, so that
// Pause and Stop can be clicked while the script computes.
void TScriptEditorForm::DebugStep(TProgram* prog, TExpr* statement)
{
    pausedScope = prog;
    const int line = statement->Pos.Line;
    if (steps.Pauses(line, debugger->HasBreakpoint(line))) {
        paused = true;
    }
    if (paused) {
        EnterPause(statement);
    } else if (sinceEvents.elapsed() >= EventIntervalMs) {
        QApplication::processEvents();
        sinceEvents.restart();
        if (paused) { // the user pressed Pause meanwhile
            EnterPause(statement);
        }
    }
    // The run at the statement; a stop from elsewhere (the script manager, a caller) ends the
    // pause as the editor's own Stop does.
    TProgramRun* current = TProgramRun::OfThisThread();
    // Without a run on this thread there is nothing to ask, and only the editor's own commands end
    // the pause.
    const auto stopped = [current] { return current != nullptr && current->WasStopped(); };
    // exec can return while the pause still holds, so the conditions are tested again before each
    // new wait.
    while (paused && PausedProgram() != nullptr && !stopped()) {
        QEventLoop loop;
        pauseLoop = &loop;
        if (current != nullptr) {
            // The stop can come from another thread, so quit is queued and carried out in the
            // loop's own thread.
            current->SetStopWaker([&loop] { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); });
        }
        // A stop that came after the loop condition was tested but before the waker was in place
        // would wake nobody; this second test catches it.
        if (!stopped()) {
            loop.exec();
        }
        if (current != nullptr) {
            // The waker and pauseLoop both refer to the local loop, so both are cleared before it
            // goes out of scope.
            current->SetStopWaker({});
        }
        pauseLoop = nullptr;
    }
    if (paused && stopped()) {
        // After a stop from elsewhere the flag is still set; Resume clears it together with the
        // status text.
        Resume();
    }
    debugger->SetCurrentLine(-1);
    // Restarted so that the time spent in a pause does not count towards the next event interval.
    sinceEvents.restart();
}

// paused must already be set when this is called, because the watch list gets the result of
// PausedVariables without a test.
void TScriptEditorForm::EnterPause(TExpr* statement)
{
    SetStatus(LangText(ScriptPausedText));
    if (TProgramRun* run = PausedProgram(); run != nullptr && run->Result() != nullptr) {
        resultMemo->setPlainText(run->Result()->GetText());
    }
    source->setFocus();
    source->SetCaretLineColumn(statement->Pos.Line, statement->Pos.Col);
    debugger->CurrentExpr = statement;
    debugger->SetCurrentLine(statement->Pos.Line);
    if (watchList) {
        watchList->UpdateValues(*PausedVariables());
    }
}

// StopRun also calls this when nothing is paused; pauseLoop is then null and there is no loop to
// end. In a pause, quit makes exec in DebugStep return, and the cleared flag ends the waiting
// there.
void TScriptEditorForm::Resume()
{
    paused = false;
    SetStatus(QString());
    if (pauseLoop != nullptr) {
        pauseLoop->quit();
    }
}

void TScriptEditorForm::TogglePause()
{
    if (paused) {
        Resume();
    } else if (running || externalProgram != nullptr) {
        // Only the flag and the status change here; the script itself halts when DebugStep next
        // sees the flag.
        paused = true;
        SetStatus(LangText(ScriptPausedText));
    }
}

void TScriptEditorForm::StopRun()
{
    if (TProgramRun* run = RunningProgram()) {
        // Stop comes before Resume, so that a paused script wakes up already marked as stopped.
        run->Stop();
    }
    Resume();
}

void TScriptEditorForm::NextCommand()
{
    // Set before the run goes on or starts, because DebugStep asks steps at the very next
    // statement.
    steps.SingleStep = true;
    if (paused) {
        Resume();
    } else {
        Execute();
    }
}

void TScriptEditorForm::NextLine()
{
    if (paused) {
        steps.RunToLine = debugger->CurrentLine() + 1;
        Resume();
    } else if (!running) {
        SetDebugMode(true);
        steps.RunToLine = 1;
        Execute();
    }
}

void TScriptEditorForm::GotoCursorline()
{
    // Read before the run goes on, since the next pause moves the caret.
    steps.RunToLine = source->CaretLine();
    if (paused) {
        Resume();
    } else {
        Execute();
    }
}

// Line -1 stands for no current line: the caret stays and only the mark goes. A caret already on
// the line keeps its column, otherwise it goes to column 1. An unchanged line is not drawn again.
void TScriptEditorForm::SetCurrentLine(int line)
{
    if (line == lineShown) {
        return;
    }
    lineShown = line;
    if (line > 0 && line != source->CaretLine()) {
        source->SetCaretLineColumn(line, 1);
    }
    ShowLineMarks();
}

void TScriptEditorForm::ShowLineMarks()
{
    source->ShowLineMarks(debugger->Breakpoints(), lineShown);
}

void TScriptEditorForm::ShowValueUnderMouse()
{
    const std::optional<TScopeVariables> variables = PausedVariables();
    if (!variables) {
        return;
    }
    const QString word = source->WordAtCaret();
    QString value;
    // An unknown name and a value that cannot be turned into text both show an empty value: for
    // Total the status reads Total = with nothing behind it.
    if (variables->Exists(word)) {
        try {
            value = variables->Read(word).ToString();
        } catch (const EVariantError&) {
            value.clear();
        }
    }
    SetStatus(word + QStringLiteral(" = ") + value);
}

void TScriptEditorForm::ShowWatchList()
{
    if (!watchList) {
        watchList = new TWatchListForm(this);
        // The watch list can ask for the values itself through this function; EnterPause also
        // hands them over at each pause.
        watchList->PausedVariables = [this] { return PausedVariables(); };
    }
    if (const std::optional<TScopeVariables> variables = PausedVariables()) {
        watchList->UpdateValues(*variables);
    }
    watchList->show();
    watchList->raise();
}

void TScriptEditorForm::AttachExternalProgram(const QString& name, TProgramRun& run)
{
    OpenScriptFile(name);
    run.Program().SetDebugger(debugger.get());
    externalProgram = &run;
    SetDebugMode(true);
    paused = false;
    debugger->SetCurrentLine(-1);
    steps.RunToLine = 1;
    sinceEvents.start();
    SetRunButtons(false);
}

// Detaches the debugger while the run still exists and puts the editor back to idle. Debug Mode
// stays on.
void TScriptEditorForm::ExternalProgramEnded()
{
    if (externalProgram != nullptr) {
        externalProgram->Program().SetDebugger(nullptr);
    }
    externalProgram = nullptr;
    paused = false;
    debugger->SetCurrentLine(-1);
    SetRunButtons(true);
}

// ---- Hints, completion and the reference

void TScriptEditorForm::ShowSignatureHint()
{
    const QString line = source->LineBeforeCaret();
    // At a line's start there is no hint to look for, and the status may be telling of a pause.
    if (line.isEmpty()) {
        return;
    }
    // The position counts from 1: with 5 characters before the caret it is 6.
    SetStatus(SignatureHint(line, int(line.size()) + 1, InternalFunctionSignatures()));
}

void TScriptEditorForm::InsertParameterList()
{
    // The parameters are taken from the hint ShowSignatureHint left in the status line; when that
    // yields none, nothing is inserted.
    const QString parameters = ParameterListOfHint(status->text());
    if (!parameters.isEmpty()) {
        source->insert(parameters);
    }
}

void TScriptEditorForm::OpenCompletionList()
{
    // Kept in a member because InsertChosenCompletion needs it once the user has chosen.
    completion = CompletionAt(source->text(), source->CaretPosition(), InternalFunctionSignatures(), classMethods);
    completionList->clear();
    if (completion.Choices.isEmpty()) {
        completionList->hide();
        return;
    }
    completionList->addItems(completion.Choices);
    completionList->setCurrentRow(0);
    // The list is a child of the window, not of the source, so the caret's point is mapped to
    // window coordinates, moved 8 pixels right and 32 down.
    const QPoint at = source->viewport()->mapTo(this, source->CaretPoint() + QPoint(8, 32));
    completionList->setGeometry(at.x(), at.y(), 260, 160);
    completionList->show();
    completionList->raise();
    // With the focus, the list gets the arrow keys and Enter; Escape returns the focus to the
    // source in eventFilter.
    completionList->setFocus();
}

void TScriptEditorForm::InsertChosenCompletion()
{
    if (completionList->currentItem() == nullptr) {
        return;
    }
    const TCompletionEdit edit = InsertCompletion(completion, completionList->currentItem()->text(),
                                                  source->CaretPosition(), InternalFunctionSignatures(), classMethods);
    completionList->hide();
    // The edit gives start and end, SelectPositions wants a length: 10 to 14 selects 4 characters.
    // The second selection follows the replacement because it marks a part of the changed text.
    source->SelectPositions(edit.ReplaceStart, edit.ReplaceEnd - edit.ReplaceStart);
    source->replaceSelectedText(edit.Text);
    source->SelectPositions(edit.SelectionStart, edit.SelectionEnd - edit.SelectionStart, true);
    source->setFocus();
}

void TScriptEditorForm::ShowReferencePage()
{
    // The window is created once and then shows a new page for each word; the page's file name is
    // the word at the caret with .htm added.
    if (!onlineReference) {
        onlineReference = new TBrowserForm(this);
        onlineReference->setObjectName(QStringLiteral("OnlineReferenceForm"));
        onlineReference->setWindowTitle(QStringLiteral("Online Reference"));
        onlineReference->AllowNavigation = true;
    }
    onlineReference->show();
    onlineReference->raise();
    // Reference pages copied from a case-insensitive file system are found whatever their case.
    onlineReference->Navigate(QUrl::fromLocalFile(StoredFilePath(ProgramDir() + QStringLiteral("/ProDoc/ScriptReference"),
                                                                 source->WordAtCaret() + QStringLiteral(".htm"))));
}

// ---- Keys, drops, closing

void TScriptEditorForm::keyPressEvent(QKeyEvent* event)
{
    // Runs for keys Qt delivers to the window and for those eventFilter passes in directly.
    // Handled keys do not reach the base class.
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    switch (event->key()) {
    case Qt::Key_F4:
        GotoCursorline();
        break;
    case Qt::Key_F6:
        if (shift) {
            if (Vantor3Form != nullptr) {
                Vantor3Form->raise();
                Vantor3Form->activateWindow();
            }
        } else {
            TMainMenu::SwitchToNextWindow(this);
        }
        break;
    case Qt::Key_F7:
        NextCommand();
        break;
    case Qt::Key_F8:
        NextLine();
        break;
    case Qt::Key_F9:
        // F9 checks the syntax with Ctrl, goes on during a pause and otherwise starts the script;
        // in a run that is not paused, StartRun ignores it.
        if (ctrl) {
            SyntaxCheck();
        } else if (paused) {
            TogglePause();
        } else {
            Execute();
        }
        break;
    default:
        QMainWindow::keyPressEvent(event);
    }
}

// Sees the events of the source, the variable table and the completion list before they do;
// returning true means the widget never gets the event.
bool TScriptEditorForm::eventFilter(QObject* watched, QEvent* event)
{
    const bool fromVariables = watched == variables || watched == variables->viewport();
    if (watched == completionList && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        completionList->hide();
        source->setFocus();
        return true;
    }
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // The window sees its function keys before its controls.
        if (key->key() >= Qt::Key_F4 && key->key() <= Qt::Key_F9 && key->key() != Qt::Key_F5) {
            keyPressEvent(key);
            return true;
        }
        const bool keypadCtrl = key->modifiers().testFlag(Qt::ControlModifier) &&
                                key->modifiers().testFlag(Qt::KeypadModifier);
        // Only plus and minus of the number pad, with Ctrl, add or delete a row; the same signs on
        // the main keys remain ordinary input.
        if (fromVariables && keypadCtrl && (key->key() == Qt::Key_Plus || key->key() == Qt::Key_Minus)) {
            key->key() == Qt::Key_Plus ? AddVariableRow() : DeleteVariableRow();
            return true;
        }
        break;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // In Qt a drag enter event is a kind of move event, so one cast serves both.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (drag->mimeData()->hasFormat(QLatin1String(TreeNodeMimeType))) {
            drag->acceptProposedAction();
            return true;
        }
        break;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (drop->mimeData()->hasFormat(QLatin1String(TreeNodeMimeType))) {
            // The mime type only marks the drag as a tree node; the node itself is in
            // DragTreeNode. A drop on the source text fills the variable table too.
            if (DragTreeNode != nullptr) {
                DropTreeNode(*DragTreeNode);
            }
            drop->acceptProposedAction();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TScriptEditorForm::MayCloseWindow()
{
    // A running script refuses before its changes are asked for: they stay either way.
    if (running || paused || externalProgram != nullptr) {
        ShowMessage(LangText(ScriptRunningText));
        return false;
    }
    // An open designer offers its layout to the source first, so that the question below covers it.
    if (designer && designer->isVisible() && !designer->close()) {
        return false;
    }
    // Blank text is not asked about. No discards the changes, Cancel keeps the window open, and
    // Yes closes it only if the save succeeded.
    if (IsModified() && !source->text().trimmed().isEmpty()) {
        const QMessageBox::StandardButton answer =
            AskSaveChanges(LangText(ChangedNotSavedText) + QLatin1Char('\n') + LangText(SaveNowText));
        if (answer == QMessageBox::Cancel || (answer == QMessageBox::Yes && !Save())) {
            return false;
        }
    }
    return true;
}

void TScriptEditorForm::closeEvent(QCloseEvent* event)
{
    // When ClosingAgreed holds for this window, MayCloseWindow and its questions are skipped.
    if (!ClosingAgreed(this) && !MayCloseWindow()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

// ---- Registration

namespace {

// Hands a graph window's plug-in run to the last editor opened when it is in Debug Mode.
class TEditorPluginDebugService : public IPluginDebugService {
public:
    // Only the last editor opened is considered; an older one in Debug Mode is not tried. With
    // false the run stays without an editor.
    bool AttachPluginRun(const QString& scriptFile, TProgramRun& run) override
    {
        const QList<TScriptEditorForm*> editors = TScriptEditorForm::OpenEditors();
        if (editors.isEmpty() || !editors.last()->DebugMode() || editors.last()->IsRunning()) {
            return false;
        }
        editor = editors.last();
        editor->AttachExternalProgram(scriptFile, run);
        return true;
    }
    void PluginRunEnded(TProgramRun&) override
    {
        // Null when no editor took the run or when the editor was destroyed in the meantime.
        if (editor) {
            editor->ExternalProgramEnded();
        }
        editor.clear();
    }

private:
    QPointer<TScriptEditorForm> editor;
};

} // namespace

void RegisterScriptEditorWindow(bool on)
{
    // Static, because its address is handed over and must stay valid after this call.
    static TEditorPluginDebugService pluginDebugging;
    PluginDebugService::Register(on ? &pluginDebugging : nullptr);
    RegisterShellWindow(TShellWindow::ScriptEditor, on ? TShellWindowOpener([](const TShellWindowRequest& request) {
        // A request without a workspace above 0 gets the current one. Nobody has to delete the
        // editor: its constructor sets it to free itself on closing.
        auto* editor = new TScriptEditorForm(request.Workspace > 0 ? request.Workspace : CurrentWorkspace);
        editor->show();
        return true;
    })
                                                        : TShellWindowOpener());
}
