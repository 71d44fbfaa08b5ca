#pragma once

// The terminal emulator control: paints a TScreen as a grid of monospace cells in the 16-colour
// palette (or black on white), keeps the caret on the cursor and turns key strokes into the bytes
// a VT100 terminal sends (function-key maps by scan code). It knows nothing of ports; the owner
// writes received bytes in and takes the key bytes from OnKeyBuffer.

#include "sonde/terminal/TerminalScreen.h"

#include <QFile>
#include <QWidget>
#include <functional>

class QScrollBar;

// The bytes a key sends with function-key map fkeys (0..2, others map 1); empty when the map has
// no entry for it. extended: the key is one of the cursor block.
QByteArray FunctionKeyText(int fkeys, int scanCode, int shiftState, bool extended, bool* found = nullptr);

// Shift-state bits of the maps and the key-code display.
enum TKeyShift : int { KeyShift = 1, KeyAlt = 2, KeyCtrl = 4 };

// The key-code display's line for a key: scan code in hex, shift-state names, extended flag and,
// when map fkeys has the key, its text with unprintable bytes as \xNN.
QString KeyDefinitionText(int fkeys, int scanCode, int shiftState, bool extended);
// The caption of that display for map fkeys.
QString KeyDefinitionCaption(int fkeys);

class TEmulVT : public QWidget {
    Q_OBJECT
public:
    explicit TEmulVT(QWidget* parent = nullptr);
    ~TEmulVT() override;

    TScreen& Screen() { return screen; }
    void WriteChar(std::uint8_t ch);
    void WriteStr(const QByteArray& text);
    void UpdateScreen();
    void SendKeys(const QByteArray& keys);

    bool AutoRepaint = true;
    bool LocalEcho = false;
    bool MonoChrome = false;
    int FKeys = 1;
    int LineHeight = 14;
    int CharWidth = 8;
    // The emulator's log EMULVT.LOG in the program's data folder.
    void SetLog(bool on);
    bool Log() const { return log.isOpen(); }

    std::function<void(const QByteArray&)> OnKeyBuffer;
    // Shows the key-code display (caption, text); a message box unless replaced (tests).
    std::function<void(const QString&, const QString&)> ShowKeyDefinition;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool focusNextPrevChild(bool) override { return false; }

private:
    int CellX(int col) const { return 6 + col * CharWidth; }
    int CellY(int viewRow) const { return 4 + viewRow * LineHeight; }
    QColor Foreground(std::uint8_t attribute) const;
    QColor Background(std::uint8_t attribute) const;
    void UpdateScrollBar();
    // The bytes of a key the maps do not take, with the pending dead key applied.
    QByteArray TypedBytes(const QKeyEvent& event, bool ctrl);

    TScreen screen;
    QScrollBar* scrollBar;
    int topLine = 0;
    QFile log;
    bool keyCodeArmed = false;
    bool pendingCircumflex = false;
    bool pendingDiaeresis = false;
};
