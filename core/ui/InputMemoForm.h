#pragma once

#include <QDialog>

class QPlainTextEdit;

// A resizable multi-line text input. The caller sets the caption and the text, shows the window
// modally and reads the text back when the result is OK.
class TInputMemoForm : public QDialog {
    Q_OBJECT
public:
    explicit TInputMemoForm(QWidget* parent = nullptr);

    QString Text() const;
    void SetText(const QString& text);

private:
    QPlainTextEdit* memo;
};
