/*
 * Edits a sensor's alarm limits on a working copy. Load fills levels from model.Record, the edit
 * handlers change levels and mark the model through Changed, and Store writes levels back, so the
 * record's limits stay as they were until then. Refresh rebuilds two limit grids and four
 * destination editors from levels, with a table row being the index into its side. Filling cells
 * fires the same cellChanged signal as typing does, so the refreshing flag makes the handlers
 * ignore what Refresh writes. Handlers end by calling Refresh instead of patching cells, which
 * also puts a refused entry back to its old value.
 */
#include "shell/ui/SensorAlarmLimitsSheet.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/db/DatabaseUtils.h"
#include "core/ui/FormTranslation.h"
#include "shell/dialogs/SensorSheetRules.h"
#include "shell/map/MapPainter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int SheetText = 870;
constexpr int ConfigurationText = 126;
constexpr int NotificationText = 931;
constexpr int ExceedingText = 932;
constexpr int FallingBelowText = 933;
constexpr int NotifyInCaseOfText = 934;
constexpr int NotifyAllText = 876;
constexpr int UpperLimitsText = 877;
constexpr int LowerLimitsText = 878;
constexpr int LimitColumnText = 879;
constexpr int TextColumnText = 402;
constexpr int AddText = 303;
constexpr int ConfigurationHelp = 1600;
constexpr int NotificationHelp = 1700;
constexpr int LimitDecimals = 4;
constexpr int ColourColumn = 2;
constexpr int GridHeight = 150;

// Four decimals, the same in the limit grids and in the key column of the destination editors, so
// that a level reads alike on both pages.
QString LimitKey(float value)
{
    return FormatSensorValue(value, LimitDecimals);
}

// The label gets no text here, just the number of its text as a tag; the object name identifies it
// among the page's widgets.
QLabel* Caption(QWidget* parent, const char* name, int textId)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    SetTag(label, textId);
    return label;
}

// The value cells of a destination editor: a box to type a name into or pick one from every
// entry of the address book (its header lines included, which are refused as no address).
class TPickListDelegate : public QStyledItemDelegate {
public:
    // Takes the function and not the list, so that building the sheet does not yet read the
    // address book; it is asked for when an editor opens.
    TPickListDelegate(std::function<const TObjectItemList&()> addressBook, QObject* parent)
        : QStyledItemDelegate(parent), addressBook(std::move(addressBook))
    {
    }
    // NoInsert keeps a typed name out of the box's list. The name is not checked here: it goes
    // into the cell as text and DestinationChanged looks it up.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* box = new QComboBox(parent);
        box->setObjectName(QStringLiteral("PickList"));
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        for (const TObjectItem& entry : addressBook())
            box->addItem(entry.Text);
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // In an editable box this sets the edit text even when no entry matches, so the cell's
        // present name is shown whether or not it is in the list.
        static_cast<QComboBox*>(editor)->setCurrentText(index.data().toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // Writing the cell fires cellChanged, which is how a choice reaches DestinationChanged. An
        // unchanged text fires nothing, as the table item ignores a value equal to its own.
        model->setData(index, static_cast<QComboBox*>(editor)->currentText());
    }

private:
    std::function<const TObjectItemList&()> addressBook;
};

} // namespace

// Builds both pages but shows no levels; the tables stay empty until Load. The model is held by
// reference and must outlive the sheet.
TSensorAlarmLimitsSheet::TSensorAlarmLimitsSheet(TSensorDialogModel& dialogModel,
                                                 std::function<const TObjectItemList&()> book, QWidget* parent)
    : QWidget(parent), model(dialogModel), addressBook(std::move(book))
{
    setObjectName(QStringLiteral("MeldestufenTabSheet"));
    setProperty("textId", SheetText);
    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("AlarmLimitsPageControl"));
    QWidget* configuration = BuildConfigurationPage();
    pages->addTab(configuration, QString());
    SetTag(configuration, ConfigurationText);
    notificationPage = BuildNotificationPage();
    pages->addTab(notificationPage, QString());
    SetTag(notificationPage, NotificationText);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    // Connected after both tabs are in: the first addTab already makes a page current and would
    // call PageShown before notificationPage is set. The help number of the first page is
    // therefore set by hand below.
    connect(pages, &QTabWidget::currentChanged, this, &TSensorAlarmLimitsSheet::PageShown);
    setProperty("helpContext", ConfigurationHelp);
}

QWidget* TSensorAlarmLimitsSheet::BuildConfigurationPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("AlarmLimitsTabSheet"));
    auto* form = new QFormLayout(page);
    // Both limit grids come from here and differ in the captured side alone, which tells
    // LevelCellChanged which half of levels a cell belongs to.
    auto makeGrid = [this, page](const char* name, bool upper) {
        auto* grid = new QTableWidget(0, 3, page);
        grid->setObjectName(QLatin1String(name));
        SetColumnTags(grid, {LimitColumnText, TextColumnText, 0});
        // The colour column has no heading; without an item Qt would number it.
        grid->setHorizontalHeaderItem(2, new QTableWidgetItem);
        grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
        grid->verticalHeader()->hide();
        grid->setMaximumHeight(GridHeight);
        // Lets eventFilter see the grid's key presses before the grid does, which the Delete key
        // depends on.
        grid->installEventFilter(this);
        connect(grid, &QTableWidget::cellChanged, this,
                [this, upper](int row, int column) { LevelCellChanged(upper, row, column); });
        return grid;
    };
    upperGrid = makeGrid("UpperAlarmLimitsGrid", true);
    lowerGrid = makeGrid("LowerAlarmLimitsGrid", false);
    form->addRow(Caption(page, "UpperAlarmLimitsLabel", UpperLimitsText), upperGrid);
    form->addRow(Caption(page, "LowerAlarmLimitsLabel", LowerLimitsText), lowerGrid);
    valueEdit = new QLineEdit(page);
    valueEdit->setObjectName(QStringLiteral("AlarmLimitValueEdit"));
    valueEdit->setMaxLength(25);
    form->addRow(Caption(page, "AlarmLimitValueLabel", LimitColumnText), valueEdit);
    textEdit = new QLineEdit(page);
    textEdit->setObjectName(QStringLiteral("AlarmLimitTextEdit"));
    textEdit->setMaxLength(40);
    form->addRow(Caption(page, "AlarmLimitTextLabel", TextColumnText), textEdit);
    // Which side Add fills; the upper one at first.
    upperRadio = new QRadioButton(page);
    upperRadio->setObjectName(QStringLiteral("UpperLimitImage"));
    SetTag(upperRadio, UpperLimitsText);
    upperRadio->setChecked(true);
    // Not kept in a field: radio buttons with the same parent exclude each other, so an unchecked
    // upperRadio means the lower side.
    auto* lowerRadio = new QRadioButton(page);
    lowerRadio->setObjectName(QStringLiteral("LowerLimitImage"));
    SetTag(lowerRadio, LowerLimitsText);
    auto* add = new QPushButton(page);
    add->setObjectName(QStringLiteral("AddAlarmLevelButton"));
    SetTag(add, AddText);
    connect(add, &QPushButton::clicked, this, &TSensorAlarmLimitsSheet::AddLevel);
    auto* row = new QHBoxLayout;
    row->addWidget(upperRadio);
    row->addWidget(lowerRadio);
    row->addStretch();
    row->addWidget(add);
    form->addRow(QString(), row);
    return page;
}

// Made without a parent; the page takes it over when the layout that holds it is added. The two
// flags pick the level's field: exceeding chooses NotifyUp or NotifyDown, upper the side.
QTableWidget* TSensorAlarmLimitsSheet::MakeDestinationEditor(const char* name, bool exceeding, bool upper)
{
    auto* editor = new QTableWidget(0, 2);
    editor->setObjectName(QLatin1String(name));
    editor->verticalHeader()->hide();
    editor->horizontalHeader()->setStretchLastSection(true);
    editor->setSelectionMode(QAbstractItemView::SingleSelection);
    editor->setMaximumHeight(GridHeight);
    // A view does not take ownership of its delegate, so the editor is made its parent and frees
    // it.
    editor->setItemDelegateForColumn(1, new TPickListDelegate(addressBook, editor));
    // The falling-below editor shows no key of its own: beside the exceeding editor the pair reads
    // as one table with two destination columns.
    SetColumnTags(editor, {exceeding ? LimitColumnText : 0, exceeding ? ExceedingText : FallingBelowText});
    if (!exceeding)
        editor->hideColumn(0);
    // Column 0 holds the limit as a key and is not an input, so only column 1 is passed on, and
    // not while Refresh fills it.
    connect(editor, &QTableWidget::cellChanged, this, [this, editor, exceeding, upper](int row, int column) {
        if (column == 1 && !refreshing)
            DestinationChanged(editor, exceeding, upper, row);
    });
    return editor;
}

QWidget* TSensorAlarmLimitsSheet::BuildNotificationPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("AlarmLimitDestTabSheet"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Caption(page, "NotifyInCaseOfLabel", NotifyInCaseOfText));
    const char* names[4] = {"NotifyUpListEditor1", "NotifyDownListEditor1", "NotifyUpListEditor2",
                            "NotifyDownListEditor2"};
    for (int side = 0; side < 2; ++side) {
        const bool upper = side == 0;
        layout->addWidget(Caption(page, upper ? "NotifyUpperLabel" : "NotifyLowerLabel",
                                  upper ? UpperLimitsText : LowerLimitsText));
        auto* pair = new QHBoxLayout;
        pair->setSpacing(0);
        for (int kind = 0; kind < 2; ++kind) {
            // The index is side * 2 + kind: the lower side's falling-below editor is 1 * 2 + 1 =
            // 3. Refresh picks the editors by the same numbers, so the order of names and
            // notifyEditors must stay in step with it.
            QTableWidget* editor = MakeDestinationEditor(names[side * 2 + kind], kind == 0, upper);
            notifyEditors[side * 2 + kind] = editor;
            // The exceeding editor gets the larger share because it also shows the key column.
            pair->addWidget(editor, kind == 0 ? 3 : 2);
        }
        layout->addLayout(pair);
    }
    notifyAllCheck = new QCheckBox(page);
    notifyAllCheck->setObjectName(QStringLiteral("AlarmNotifyAllLimitsCheckBox"));
    // clicked comes from the user alone, so the setChecked in Load does not mark the model as
    // modified.
    connect(notifyAllCheck, &QCheckBox::clicked, this, [this] { Changed(true); });
    auto* notifyAllLabel = Caption(page, "AlarmNotifyAllLimitsLabel", NotifyAllText);
    notifyAllLabel->setWordWrap(true);
    notifyAllLabel->setBuddy(notifyAllCheck);
    auto* notifyAll = new QHBoxLayout;
    notifyAll->addWidget(notifyAllCheck);
    notifyAll->addWidget(notifyAllLabel, 1);
    layout->addLayout(notifyAll);
    layout->addStretch();
    return page;
}

// Replaces whatever levels held, so unsaved edits of an earlier record are dropped. It leaves the
// model's change flags alone.
void TSensorAlarmLimitsSheet::Load()
{
    const TSsParameter& r = model.Record;
    levels.Load(r);
    // A set NotifyAllLimits counts only together with at least one limit: with LimitCount 0 the
    // box starts unchecked.
    notifyAllCheck->setChecked(r.LimitCount > 0 && r.NotifyAllLimits > 0);
    upperRadio->setChecked(true);
    // Done before Refresh, which looks at the current page to decide whether the address book is
    // needed. PageShown does not refresh for this page, so the call below is required.
    pages->setCurrentIndex(0);
    Refresh();
}

// The check box is read here and has no copy in levels; its click merely marks the model.
void TSensorAlarmLimitsSheet::Store(bool active)
{
    levels.Store(model.Record, active, notifyAllCheck->isChecked());
}

// Safe to call after any change of levels: it replaces all rows and reads nothing back from the
// cells. The earlier flag is restored at the end, not cleared, so that a call made inside another
// refresh would leave the guard up.
void TSensorAlarmLimitsSheet::Refresh()
{
    const bool wasRefreshing = refreshing;
    refreshing = true;
    // The names only when a destination is set: the address book is read once it is needed.
    bool named = pages->currentWidget() == notificationPage;
    // One destination on either side is enough to need the book. On the notification page it is
    // fetched even without any, so that the names shown there come from the real list.
    for (bool upper : {true, false})
        for (const TAlarmLimit& level : levels.Side(upper))
            named = named || level.NotifyUp > 0 || level.NotifyDown > 0;
    // A named list that lives as long as the reference below. It is used when no level has a
    // destination number above 0, so there is no name to find in it.
    const TObjectItemList none;
    const TObjectItemList& book = named ? addressBook() : none;
    for (bool upper : {true, false}) {
        const auto& side = levels.Side(upper);
        const int count = int(side.size());
        QTableWidget* grid = upper ? upperGrid : lowerGrid;
        QTableWidget* exceeding = notifyEditors[upper ? 0 : 2];
        QTableWidget* fallingBelow = notifyEditors[upper ? 1 : 3];
        // The three tables of a side keep the same row count and order as levels.Side(upper); the
        // handlers use a row directly as the index.
        grid->setRowCount(count);
        exceeding->setRowCount(count);
        fallingBelow->setRowCount(count);
        for (int row = 0; row < count; ++row) {
            const TAlarmLimit& level = side[size_t(row)];
            grid->setItem(row, 0, new QTableWidgetItem(LimitKey(level.Value)));
            grid->setItem(row, 1, new QTableWidgetItem(level.Text));
            auto* colour = new QTableWidgetItem;
            // Without the editable flag the colour cannot be typed over. It follows from the row's
            // place among count levels, so adding or removing one can recolour the others.
            colour->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            colour->setBackground(WindowsColor(AlarmLevelColors[size_t(AlarmLevelOfRow(upper, row, count))]));
            grid->setItem(row, ColourColumn, colour);
            for (QTableWidget* editor : {exceeding, fallingBelow}) {
                auto* key = new QTableWidgetItem(LimitKey(level.Value));
                // Enabled but neither selectable nor editable: the key names the row, and the
                // limit itself is changed in the configuration grid.
                key->setFlags(Qt::ItemIsEnabled);
                editor->setItem(row, 0, key);
            }
            exceeding->setItem(row, 1, new QTableWidgetItem(DestinationName(book, level.NotifyUp)));
            fallingBelow->setItem(row, 1, new QTableWidgetItem(DestinationName(book, level.NotifyDown)));
        }
        // An empty side has no current cell, so the Delete key finds row -1 and removes nothing.
        if (count == 0)
            grid->setCurrentCell(-1, -1);
        for (QTableWidget* control : {grid, exceeding, fallingBelow})
            control->setEnabled(count > 0);
    }
    refreshing = wasRefreshing;
}

// summary is true for adding, removing or revaluing a level and for the notify-all box, false for
// a level's text or destination. False leaves SummaryChanged as it is and does not clear an
// earlier true.
void TSensorAlarmLimitsSheet::Changed(bool summary)
{
    model.Modified = true;
    if (summary)
        model.SummaryChanged = true;
}

// levels.Add judges the entry and returns the text of the problem, empty when the level was taken.
// After a refusal both fields keep what was typed and the value gets the focus for correction.
void TSensorAlarmLimitsSheet::AddLevel()
{
    if (const QString problem = levels.Add(valueEdit->text(), textEdit->text(), upperRadio->isChecked());
        !problem.isEmpty()) {
        ShowMessage(problem);
        valueEdit->setFocus();
        return;
    }
    Changed(true);
    Refresh();
}

// Column 0 is the limit, which can be refused, and column 1 the text, which is trimmed and taken
// as it is. The text is copied out of the item first, because Refresh replaces the items.
void TSensorAlarmLimitsSheet::LevelCellChanged(bool upper, int row, int column)
{
    if (refreshing || column == ColourColumn)
        return;
    QTableWidget* grid = upper ? upperGrid : lowerGrid;
    const QString text = grid->item(row, column)->text();
    if (column == 1) {
        levels.SetText(upper, row, text.trimmed());
        Changed(false);
    } else if (const QString problem = levels.SetValue(upper, row, text); !problem.isEmpty()) {
        ShowMessage(problem);
    } else {
        Changed(true);
    }
    // A refused value is shown as it was; an accepted one takes its place in the sorted side.
    Refresh();
}

// Runs in two steps: the name is looked up at once, while the cell still holds it, and the result
// is applied from the event loop.
void TSensorAlarmLimitsSheet::DestinationChanged(QTableWidget* editor, bool exceeding, bool upper, int row)
{
    const auto& side = levels.Side(upper);
    if (row < 0 || row >= int(side.size()))
        return;
    // A copy, not a reference: the deferred step below needs the numbers after this call has
    // returned, when a reference into the side might no longer hold.
    const TAlarmLimit level = side[size_t(row)];
    const std::optional<int> destination = DestinationNamed(addressBook(), editor->item(row, 1)->text());
    // Checked once the editor has closed, so that the message does not close it a second time.
    QTimer::singleShot(0, this, [this, editor, exceeding, upper, row, level, destination] {
        // An unknown name changes nothing in levels. Refresh brings back the old name first, since
        // it replaces the items, and then the cell is made current for another try.
        if (!destination) {
            ShowMessage(QStringLiteral("Unknown Address!"));
            Refresh();
            editor->setCurrentCell(row, 1);
            editor->setFocus();
            return;
        }
        // Picking the same destination again does not mark the model as modified, yet still
        // refreshes the shown name.
        if (*destination != (exceeding ? level.NotifyUp : level.NotifyDown)) {
            // SetNotify takes both numbers, so the one not edited is passed along. With NotifyUp 3
            // and NotifyDown 5, choosing 7 in the exceeding editor gives 7 and 5, in the
            // falling-below editor 3 and 7.
            levels.SetNotify(upper, row, exceeding ? *destination : level.NotifyUp,
                             exceeding ? level.NotifyDown : *destination);
            Changed(false);
        }
        Refresh();
    });
}

// Refreshes on entering the notification page, because an earlier Refresh may have run without the
// address book.
void TSensorAlarmLimitsSheet::PageShown(int index)
{
    const bool notification = pages->widget(index) == notificationPage;
    setProperty("helpContext", notification ? NotificationHelp : ConfigurationHelp);
    if (notification)
        Refresh();
}

bool TSensorAlarmLimitsSheet::eventFilter(QObject* watched, QEvent* event)
{
    // Delete removes the level of the current row while no cell is being edited.
    if ((watched == upperGrid || watched == lowerGrid) && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        auto* grid = static_cast<QTableWidget*>(watched);
        const bool upper = grid == upperGrid;
        // -1 without a current cell. indexWidget also finds an open cell editor, so Delete then
        // stays a key of the text being edited.
        const int row = grid->currentRow();
        if (!grid->indexWidget(grid->currentIndex()) && row >= 0 && row < int(levels.Side(upper).size())) {
            levels.Remove(upper, row);
            Changed(true);
            Refresh();
            // The key is used up here; without a level to remove it goes on to the grid like other
            // keys.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
