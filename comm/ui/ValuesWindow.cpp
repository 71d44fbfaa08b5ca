/*
 * Shows a grid of values and fills it by reads posted to the link session. RefreshClick locks the
 * buttons and posts a read; ShowRead takes its result, merges it into the rows and unlocks them. A
 * single-shot timer starts the first read once the window is set up. Closing and destruction both
 * go through EndSession, which acts once.
 */
#include "comm/ui/ValuesWindow.h"

#include "comm/link/KomObj.h"
#include "comm/ui/LinkWindows.h"
#include "core/base/LangTexts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int FirstReadDelayMs = 100;
const int ColumnWidths[] = {260, 130, 130, 44};
}  // namespace

TUV3KMomDlgFrm::TUV3KMomDlgFrm(TLinkSession& session, const TKomParameter& record, int workspace, QWidget* parent)
    : QDialog(parent),
      session(session),
      station(record.StationNumber),
      stationName(record.StationName.trimmed()),
      reader(std::make_shared<TValueReader>(record.WorkspaceDir, record.StationNumber, workspace)),
      rows(1)
{
    setObjectName("UV3KMomDlgFrm");
    // Closing deletes the window, so it has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(this);
    grid = new QTableWidget(1, 4, this);
    grid->setObjectName("StrGrid");
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int column = 0; column < 4; ++column)
        grid->setColumnWidth(column, ColumnWidths[column]);
    grid->setMinimumWidth(600);
    layout->addWidget(grid);
    auto* buttons = new QHBoxLayout;
    refreshButton = new QPushButton(this);
    refreshButton->setObjectName("ButRefresh");
    SetTag(refreshButton, 649);
    exitButton = new QPushButton(this);
    exitButton->setObjectName("ButEnde");
    SetTag(exitButton, 69);
    buttons->addWidget(refreshButton);
    buttons->addStretch();
    buttons->addWidget(exitButton);
    layout->addLayout(buttons);
    statusBar = new QStatusBar(this);
    statusBar->setObjectName("StatusBar1");
    statusBar->setSizeGripEnabled(false);
    layout->addWidget(statusBar);
    timer = new QTimer(this);
    timer->setObjectName("MyTimer");
    timer->setSingleShot(true);
    timer->setInterval(FirstReadDelayMs);
    connect(timer, &QTimer::timeout, this, &TUV3KMomDlgFrm::RefreshClick);
    connect(refreshButton, &QPushButton::clicked, this, &TUV3KMomDlgFrm::RefreshClick);
    connect(exitButton, &QPushButton::clicked, this, &QDialog::close);
    // Comes after the grid and the tagged buttons exist, since it sets their texts.
    ApplyLanguage();
    ShowRows();
    timer->start();
}

TUV3KMomDlgFrm::~TUV3KMomDlgFrm()
{
    // Qt stacks override cursors. A window destroyed during a read never reaches ShowRead, so the
    // cursor set by RefreshClick is taken back here.
    if (reading)
        QApplication::restoreOverrideCursor();
    EndSession();
}

void TUV3KMomDlgFrm::ApplyLanguage()
{
    TranslateComponents(this);
    SetCaption(station);
    QString sensor = LangText(132) + QStringLiteral(" - ") + LangText(141);
    // The text carries the "&" of a menu shortcut, which a table header would show as it is.
    if (!stationName.isEmpty())
        sensor += QStringLiteral(" / ") + LangText(177).remove(QLatin1Char('&'));
    grid->setHorizontalHeaderLabels({sensor, LangText(5572), LangText(5571), LangText(142)});
}

void TUV3KMomDlgFrm::SetCaption(const QString& number)
{
    QString caption = LangText(131) + QStringLiteral(" - ") + number;
    // The name belongs to the chosen station, so a different number reported by the logger is
    // shown without it.
    if (number == station && !stationName.isEmpty())
        caption += QStringLiteral(" / ") + stationName;
    setWindowTitle(caption);
}

void TUV3KMomDlgFrm::RefreshClick()
{
    // The timer and the button both lead here, so a second read is refused while one is under way.
    if (reading || sessionEnded)
        return;
    reading = true;
    refreshButton->setEnabled(false);
    exitButton->setEnabled(false);
    statusBar->showMessage(LangText(5704) + QStringLiteral("..."));
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // The posted function holds its own share of the reader, which therefore outlives a window
    // closed during the read.
    const std::shared_ptr<TValueReader> valueReader = reader;
    PostToLink<TValueRead>(
        session, this, [valueReader](TKomObj& kom) { return valueReader->Read(kom); },
        [this](const TValueRead& read) { ShowRead(read); });
}

void TUV3KMomDlgFrm::ShowRead(const TValueRead& read)
{
    reading = false;
    QApplication::restoreOverrideCursor();
    // If the stored values were read without error but the logger names another station, the
    // caption shows the logger's number.
    if (read.StoredError < 1 && !read.LoggerStation.isEmpty() && read.LoggerStation != station)
        SetCaption(read.LoggerStation);
    ApplyValueRead(rows, read);
    ShowRows();
    // Stays disabled once the link is closed; EndSession takes the enabled button as the sign of a
    // link still open.
    refreshButton->setEnabled(!read.LinkClosed);
    exitButton->setEnabled(true);
    statusBar->clearMessage();
}

void TUV3KMomDlgFrm::ShowRows()
{
    grid->setRowCount(int(rows.size()));
    // The table owns its items, and setItem deletes the one it replaces.
    for (int row = 0; row < rows.size(); ++row)
        for (int column = 0; column < 4; ++column)
            grid->setItem(row, column, new QTableWidgetItem(rows[row][column]));
}

void TUV3KMomDlgFrm::EndSession()
{
    if (sessionEnded)
        return;
    sessionEnded = true;
    // A window closed within the first 100 ms must not start its read any more.
    timer->stop();
    // A link still open is ended here, after a read under way; a dialled one was closed after
    // its read.
    if (reading || refreshButton->isEnabled())
        session.Post(CloseValueLink);
    session.Close();
}

void TUV3KMomDlgFrm::closeEvent(QCloseEvent* event)
{
    // Closed during a read, the window drops that read's result; the run then ends the link.
    EndSession();
    QDialog::closeEvent(event);
}
