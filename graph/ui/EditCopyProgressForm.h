#pragma once

// The graph window's progress window while the editor copies a long period into its buffer: the
// sensor, what is being done, the period, the day reached and a bar. It blocks the graph window
// (window-modal, never a waiting loop); Escape asks the copy to stop, the window manager's close
// is ignored. Only the user-interface thread calls it.

#include <QDialog>
#include <functional>

class QLabel;
class QProgressBar;

class TEditCopyProgressForm : public QDialog {
public:
    TEditCopyProgressForm(QWidget* parent, const QString& sensor, double from, double to);

    void SetProgress(int percent, double day);
    // Escape was pressed.
    std::function<void()> OnCancel;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override {}

private:
    QLabel* progressLabel;
    QProgressBar* progressBar;
};
