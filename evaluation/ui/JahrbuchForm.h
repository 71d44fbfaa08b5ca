#pragma once

// The yearbook page window: one report page of one sensor and one year in the layout the graph
// window asked for (yearbook page, year and long-term report, customer page), fitted to the
// window or full size, moved by the arrow keys, edited by clicks on its texts and graph limits,
// printed, or saved as a PNG picture. It is created once and only hidden when closed.

#include "core/ui/FormTranslation.h"
#include "evaluation/reports/YearbookPage.h"
#include "evaluation/ui/EvaluationWindows.h"

#include <QMainWindow>
#include <functional>

class QAction;
class QMenu;
class QPrinter;
class QScrollArea;
class TPagePaintBox;

// The window's dialogs, replaced by tests.
struct TYearbookDialogs {
    // An input box; false when cancelled. text holds the preset and receives the answer.
    std::function<bool(const QString& caption, const QString& prompt, QString& text)> AskText;
    std::function<QString(const QString& caption, const QString& filter)> OpenFileName;
    std::function<QString(const QString& caption, const QString& filter)> SaveFileName;
    // The multi-line note input; false when cancelled.
    std::function<bool(QString& note)> EditNote;
    // The printer dialog; false when cancelled.
    std::function<bool(QPrinter& printer)> SetUpPrinter;
};

class TJahrbuchForm : public QMainWindow, public TTranslatableForm {
    Q_OBJECT
public:
    TJahrbuchForm();
    ~TJahrbuchForm() override;

    // Asks the year (and the start year), computes the page of the context's sensor and shows
    // it; false when the opening ended without a page.
    bool ShowYearbookPage(const TEvaluationContext& context, int layout);
    void ApplyLanguage() override;

    TYearbookDialogs Dialogs;
    bool Ready() const { return ready; }
    int ZoomMode() const { return zoomMode; }
    TYearbookPageContent& Content() { return content; }

    void SetZoomMode(int mode);
    void Print(QPrinter& printer);
    // Saves the picture; "" or the reason it failed.
    QString SavePicture(const QString& fileName);
    void SaveTexts(const QString& fileName);
    // Writes the customer page's limits, note and symbol to DornelJBS.ini; a failure is reported.
    void SaveCustomerSettings();
    // A press on the page image at a device point: edits the text slot or graph limit there.
    void PressPageAt(QPoint device);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildMenus();
    void UpdateFileMenu();
    void EditLimit(TPageLimit limit);
    void EditNote();
    void Redraw();
    std::optional<int> AskYear(const QString& caption, const QString& prompt, int preset, int dataStart,
                               bool startYear, int endYear);

    TYearbookPageContent content;
    bool ready = false;
    int zoomMode = 0;
    QScrollArea* scroller = nullptr;
    TPagePaintBox* image = nullptr;
    QMenu* fileMenu = nullptr;
    QAction* loadTextsItem = nullptr;
    QAction* saveTextsItem = nullptr;
    QAction* savePngItem = nullptr;
    QAction* noteItem = nullptr;
    QMenu* symbolMenu = nullptr;
    QAction* saveSettingsItem = nullptr;
    QAction* winSizeItem = nullptr;
    QAction* fullSizeItem = nullptr;
};

// Layout 10: the default texts, then those of the texts file when it can be read; the other
// layouts have no editable texts.
void LoadPageTexts(TYearbookPageContent& page, const QString& fileName);

// The one yearbook page window of the program, created on first use and freed when the program ends.
TJahrbuchForm* YearbookWindow();
