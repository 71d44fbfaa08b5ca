#pragma once

// The two previews of a raw pool file: its items as text (with printing), and its values drawn
// as a curve over the row's days. Both are owned by the window that opens them, are not modal
// and free themselves when closed.

#include "intake/pool/RawPoolEntries.h"

#include <QMainWindow>
#include <QWidget>
#include <memory>

class QTextEdit;
class TTmpSensorData;

class TUV3RohNumFrm : public QMainWindow {
    Q_OBJECT
public:
    explicit TUV3RohNumFrm(QWidget* owner = nullptr);
    void SetText(const QString& text);
    void MnuPrintClick();

private:
    QTextEdit* richEdit;
};

class TUV3RohGrafFrm : public QWidget {
    Q_OBJECT
public:
    // Takes the series; its table is deleted when the window closes.
    TUV3RohGrafFrm(std::unique_ptr<TTmpSensorData> series, const TRawPoolEntry& entry, QWidget* owner = nullptr);
    ~TUV3RohGrafFrm() override;

    // The value range the curve is drawn in (0..1 for a file without values).
    float Min() const { return min; }
    float Max() const { return max; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<TTmpSensorData> series;
    QString station;
    QString sensor;
    double start;
    double end;
    float min = 0;
    float max = 0;
};
