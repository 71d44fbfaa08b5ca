#include "sonde/ui/OnlineTableForm.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "sonde/ui/MonitoringViews.h"
#include "sonde/window/MonitoringViewRules.h"

#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>

namespace {
constexpr int ColumnWidth = 80;
constexpr int ExtraWidth = 24;

// Draws a plain cell's text from a laid-out copy kept per text, as the style would place it: a new
// row moves every shown row, and laying out each cell's text again on every sample would cost
// most of the table's drawing. Cells the style draws otherwise (selected, with focus, elided) go
// to the style.
class TCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const QStaticText& text = LaidOut(cell.text, cell.font);
        const QStyle* style = cell.widget ? cell.widget->style() : QApplication::style();
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, cell.widget) + 1;
        const QRect room = cell.rect.adjusted(margin, 0, -margin, 0);
        const bool plain = !(cell.state & (QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver)) &&
                           cell.backgroundBrush.style() == Qt::NoBrush && cell.features == QStyleOptionViewItem::HasDisplay &&
                           cell.direction == Qt::LeftToRight;
        const double width = text.size().width();
        if (!plain || width > room.width()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QPalette::ColorGroup group = !(cell.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : cell.state & QStyle::State_Active   ? QPalette::Normal
                                                                                 : QPalette::Inactive;
        // The line the style lays out spans the room, the text aligned inside it.
        const QFontMetricsF metrics(cell.font);
        const QSize line(room.width(), int(std::ceil(metrics.ascent() + metrics.descent())));
        const int top = QStyle::alignedRect(cell.direction, cell.displayAlignment, line, room).top();
        double left = room.left();
        if (cell.displayAlignment & Qt::AlignRight)
            left += room.width() - width;
        else if (cell.displayAlignment & Qt::AlignHCenter)
            left += (room.width() - width) / 2;
        // Only the font and the pen change: they are put back by hand, as keeping the painter's
        // whole state for every cell costs more than the drawing.
        const QFont font = painter->font();
        const QPen pen = painter->pen();
        painter->setFont(cell.font);
        painter->setPen(cell.palette.color(group, QPalette::Text));
        painter->drawStaticText(QPointF(left, top), text);
        painter->setPen(pen);
        painter->setFont(font);
    }

private:
    const QStaticText& LaidOut(const QString& text, const QFont& font) const
    {
        constexpr int MaxTexts = 4096; // readings repeat; a long run's other texts must not pile up
        if (font != cacheFont || cache.size() >= MaxTexts) {
            cache.clear();
            cacheFont = font;
        }
        auto found = cache.find(text);
        if (found == cache.end()) {
            QStaticText laidOut(text);
            laidOut.setTextFormat(Qt::PlainText);
            laidOut.prepare(QTransform(), font);
            found = cache.insert(text, laidOut);
        }
        return *found;
    }

    mutable QHash<QString, QStaticText> cache;
    mutable QFont cacheFont;
};

// A scroll bar drawn again only when what it shows changes: a new row widens its range on every
// sample, while the slider, at the top and soon at its shortest, looks the same.
class TQuietRangeScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

protected:
    void sliderChange(SliderChange change) override
    {
        if (change != SliderRangeChange || Look() != drawn)
            QScrollBar::sliderChange(change);
    }
    void paintEvent(QPaintEvent* event) override
    {
        drawn = Look();
        QScrollBar::paintEvent(event);
    }

private:
    struct TLook {
        QRect Slider;
        bool AtMinimum = false;
        bool AtMaximum = false;
        bool operator==(const TLook&) const = default;
    };
    TLook Look() const
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this), value() <= minimum(),
                value() >= maximum()};
    }
    TLook drawn; // as last painted
};

// A column header that keeps its size hint until its sections or their captions change: the
// list's layout asks for it after every new row, and working it out measures every caption.
class TKeptHintHeader : public QHeaderView {
public:
    TKeptHintHeader(QAbstractItemModel* rows, QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
    {
        setSectionsClickable(true); // as the list's own header
        const auto forget = [this] { hint = QSize(); };
        connect(this, &QHeaderView::sectionCountChanged, this, forget);
        connect(this, &QHeaderView::sectionResized, this, forget);
        connect(rows, &QAbstractItemModel::headerDataChanged, this, forget);
        connect(rows, &QAbstractItemModel::modelReset, this, forget);
        connect(rows, &QAbstractItemModel::layoutChanged, this, forget);
    }
    QSize sizeHint() const override
    {
        if (!hint.isValid())
            hint = QHeaderView::sizeHint();
        return hint;
    }

protected:
    void changeEvent(QEvent* event) override
    {
        hint = QSize(); // a font or style of its own
        QHeaderView::changeEvent(event);
    }

private:
    mutable QSize hint;
};

// A list whose rows come in at the top, each one line high. A new row moves every shown row down
// a line: their picture is moved along as the row comes, before anything is drawn with it, and
// only the rows coming into view are drawn; the layout that follows then leaves the rest as it
// is. Any other change of rows or columns draws the whole list.
class TNewestFirstView : public QTableView {
public:
    TNewestFirstView(QAbstractItemModel* rows, QWidget* parent) : QTableView(parent)
    {
        setHorizontalHeader(new TKeptHintHeader(rows, this));
        setModel(rows);
        setVerticalScrollBar(new TQuietRangeScrollBar(Qt::Vertical, this));
        connect(rows, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent, int first, int last) {
            if (parent.isValid() || first != 0) {
                otherChange = true;
                return;
            }
            viewport()->scroll(0, (last - first + 1) * verticalHeader()->defaultSectionSize());
            rowsMoved = true;
        });
        const auto other = [this] { otherChange = true; };
        connect(rows, &QAbstractItemModel::rowsRemoved, this, other);
        connect(rows, &QAbstractItemModel::rowsMoved, this, other);
        connect(rows, &QAbstractItemModel::columnsInserted, this, other);
        connect(rows, &QAbstractItemModel::columnsRemoved, this, other);
        connect(rows, &QAbstractItemModel::columnsMoved, this, other);
        connect(rows, &QAbstractItemModel::layoutChanged, this, other);
        connect(rows, &QAbstractItemModel::modelReset, this, other);
    }

protected:
    void doItemsLayout() override
    {
        const bool onlyMoved = rowsMoved && !otherChange;
        rowsMoved = otherChange = false;
        if (onlyMoved)
            updateGeometries();
        else
            QTableView::doItemsLayout();
    }

private:
    bool rowsMoved = false;
    bool otherChange = false;
};
} // namespace

TOnlineTableModel::TOnlineTableModel(const QString& timeCaption, QObject* parent)
    : QAbstractTableModel(parent), captions{timeCaption}
{
}

void TOnlineTableModel::AddColumn(const QString& caption)
{
    const int column = int(captions.size());
    beginInsertColumns({}, column, column);
    captions << caption;
    endInsertColumns();
}

void TOnlineTableModel::AddRow(const QString& timeText)
{
    beginInsertRows({}, 0, 0);
    QStringList row(captions.size());
    row[0] = timeText;
    rows.push_back(std::move(row));
    endInsertRows();
}

void TOnlineTableModel::SetTopCell(int column, const QString& text)
{
    if (rows.empty() || column < 0 || column >= captions.size())
        return;
    QStringList& top = rows.back();
    if (column >= top.size()) // a column added after the row opened
        top.resize(captions.size());
    top[column] = text;
    const QModelIndex cell = index(0, column);
    emit dataChanged(cell, cell, {Qt::DisplayRole});
}

int TOnlineTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows.size()); }

int TOnlineTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(captions.size()); }

QVariant TOnlineTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole) {
        const QStringList& row = rows[rows.size() - 1 - size_t(index.row())];
        return index.column() < row.size() ? row[index.column()] : QString();
    }
    if (role == Qt::TextAlignmentRole && index.column() > 0)
        return int(Qt::AlignRight);
    return {};
}

QVariant TOnlineTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= captions.size())
        return {};
    if (role == Qt::DisplayRole)
        return captions[section];
    if (role == Qt::TextAlignmentRole)
        return int((section > 0 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return {};
}

TOnlineTableForm::TOnlineTableForm(QWidget* owner, TOnlineMonitoringManager* manager) : TMonitoringViewWindow(owner, manager)
{
    setObjectName(QStringLiteral("OnlineTableForm"));
    setWindowTitle(LangText(312));
    resize(403, 273);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    model = new TOnlineTableModel(LangText(144), this);
    list = new TNewestFirstView(model, this);
    list->setObjectName(QStringLiteral("ListView"));
    list->setItemDelegate(new TCellDelegate(list));
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setShowGrid(false);
    list->setWordWrap(false);
    list->horizontalHeader()->setHighlightSections(false);
    // Every row is one line of text, as a list shows it.
    QHeaderView* rowHeader = list->verticalHeader();
    rowHeader->hide();
    rowHeader->setSectionResizeMode(QHeaderView::Fixed);
    QStyleOptionViewItem line;
    line.initFrom(list);
    line.features = QStyleOptionViewItem::HasDisplay;
    line.text = QStringLiteral("0");
    const int lineHeight = list->style()->sizeFromContents(QStyle::CT_ItemViewItem, &line, QSize(), list).height();
    rowHeader->setMinimumSectionSize(lineHeight);
    rowHeader->setDefaultSectionSize(lineHeight);
    list->setColumnWidth(0, ColumnWidth);
    list->installEventFilter(this);
    layout->addWidget(list);
    auto* userPanel = new QWidget(this);
    userPanel->setObjectName(QStringLiteral("UserPanel"));
    userPanel->setFixedHeight(1);
    layout->addWidget(userPanel);
}

void TOnlineTableForm::AddColumn(const QString& sensor, TVirtualTmpSensorData*, const TSsParameter& record)
{
    if (ColumnCount() < MaxTableColumns) {
        columns.push_back({sensor.toUpper(), OnlineNumberFormat(record.Decimals)});
        model->AddColumn(record.Name);
        list->setColumnWidth(model->columnCount() - 1, ColumnWidth);
    }
    int needed = ExtraWidth;
    for (int c = 0; c < model->columnCount(); ++c)
        needed += list->columnWidth(c);
    if (width() < needed)
        resize(needed, height());
}

void TOnlineTableForm::NewValue(const QString& sensor, bool, float value, TDateTime time, std::uint16_t flags)
{
    const QString number = sensor.toUpper();
    int column = -1;
    for (int c = 0; c < ColumnCount(); ++c)
        if (columns[size_t(c)].Sensor == number)
            column = c;
    if (column < 0)
        return;
    if (time != newestTime || model->rowCount() == 0) {
        model->AddRow(FormatTimeUser(time));
        newestTime = time;
    }
    model->SetTopCell(column + 1, OnlineCellText(value, columns[size_t(column)].Format, flags));
}

bool TOnlineTableForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == list && event->type() == QEvent::KeyPress && MonitoringViewKey(manager, static_cast<QKeyEvent*>(event)))
        return true;
    return TMonitoringViewWindow::eventFilter(watched, event);
}
