#include "sonde/ui/OnlineTableForm.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "sonde/window/MonitoringViewRules.h"

#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QPainter>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <QTreeWidget>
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
        painter->save();
        painter->setFont(cell.font);
        painter->setPen(cell.palette.color(group, QPalette::Text));
        painter->drawStaticText(QPointF(left, top), text);
        painter->restore();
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
} // namespace

TOnlineTableForm::TOnlineTableForm(QWidget* owner, TOnlineMonitoringManager* manager) : TMonitoringViewWindow(owner, manager)
{
    setObjectName(QStringLiteral("OnlineTableForm"));
    setWindowTitle(LangText(312));
    resize(403, 273);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    list = new QTreeWidget(this);
    list->setObjectName(QStringLiteral("ListView"));
    list->setRootIsDecorated(false);
    // Every row is one line: without this the view measures each of the run's rows on every paint.
    list->setUniformRowHeights(true);
    list->setItemDelegate(new TCellDelegate(list));
    list->setHeaderLabels({LangText(144)});
    list->setColumnWidth(0, ColumnWidth);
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
        const int column = list->columnCount();
        list->setColumnCount(column + 1);
        list->headerItem()->setText(column, record.Name);
        list->headerItem()->setTextAlignment(column, Qt::AlignRight);
        list->setColumnWidth(column, ColumnWidth);
    }
    int needed = ExtraWidth;
    for (int c = 0; c < list->columnCount(); ++c)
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
    if (time != newestTime || list->topLevelItemCount() == 0) {
        auto* row = new QTreeWidgetItem;
        row->setText(0, FormatTimeUser(time));
        for (int c = 1; c < list->columnCount(); ++c)
            row->setTextAlignment(c, Qt::AlignRight);
        list->insertTopLevelItem(0, row);
        newestTime = time;
    }
    list->topLevelItem(0)->setText(column + 1, OnlineCellText(value, columns[size_t(column)].Format, flags));
}
