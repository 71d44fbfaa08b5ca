#pragma once

// The preview of the pages a script draws: one page at a time on a picture the script's
// drawing functions paint, a track bar to choose the page, and the File menu to save the page
// as PNG, print pages and animate them. Every other page is drawn by running the program again
// in one-page mode; the window keeps its program alive (through the context) until it closes.

#include "script/env/ScriptPreview.h"

#include <QImage>
#include <QMainWindow>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QSlider;
class TProgramRun;
class TScriptContext;

class TScriptPreviewForm : public QMainWindow, public IScriptPreview {
public:
    TScriptPreviewForm(const std::shared_ptr<TScriptContext>& context, TProgramRun& program,
                       const std::optional<QSize>& size);
    ~TScriptPreviewForm() override;

    QImage& PagePicture() override { return Picture; }
    void ShowPage() override;
    void SetPageCount(int count) override;
    void ClosePreview() override;
    void SetPreviewProperty(const QString& component, const QString& property, const TVariant& value) override;

    // Shows a page of the track bar: the program runs again for it.
    void ChangePage(int page);
    // Each page from the first to the last in turn.
    void Animate();
    // Prints the pages of the range, each run on the printer.
    void PrintPages(const TPrintRange& range);
    // Writes the page as PNG; a name without extension gets ".png". "" or why it could not be
    // written.
    QString SavePage(const QString& fileName);

    // How the print range and the file name are asked for; tests replace them. Empty answers
    // cancel.
    static std::function<std::optional<TPrintRange>(int pageCount, QWidget* parent)> AskPrintRange;
    static std::function<QString(QWidget* parent)> AskSaveName;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The window sees Page Up/Down first, also while the track bar has the focus.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Page Up/Down: the page before or after the one shown, the track bar left where it is.
    bool StepPage(const QKeyEvent& key);
    TProgramRun* Program() const;
    // Runs the program again for the context's page, the page white first when asked.
    void Rerun(bool clear);
    void UpdateCaption();
    // Leaves the context and lets it free the program; once.
    void Finish();

    std::weak_ptr<TScriptContext> Context;
    TProgramRun* ProgramRun;
    std::uint64_t ProgramSerial;
    bool ClosedByContext = false;
    bool Finished = false;
    QImage Picture;
    QWidget* PImage;
    QSlider* PageTrackBar;
};

// Creates the preview windows of scripts; registered while the program has its windows.
void RegisterScriptPreviewService(bool on);
