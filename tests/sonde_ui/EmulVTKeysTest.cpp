/*
 * Sends synthetic key presses to a TEmulVT terminal and compares the bytes it hands out with the
 * expected ones. The small recorder struct hooks the terminal's two callbacks, so a test presses
 * keys and then reads what was sent and what the key display showed. State carries over between
 * presses: a dead key or the display request waits in the terminal for the next key, so the order
 * of presses matters.
 */
#include "sonde/ui/EmulVT.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

// An emulator recording what it sends and what its key-code display shows.
struct TKeyedEmulator {
    TKeyedEmulator()
    {
        // Table 0 is the one named in the display caption, EMULVTKEYS0.cfg.
        vt.FKeys = 0;
        vt.OnKeyBuffer = [this](const QByteArray& keys) { sent += keys; };
        vt.ShowKeyDefinition = [this](const QString& caption, const QString& text) { shown << caption << text; };
    }
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(&vt, &event);
    }
    TEmulVT vt;
    QByteArray sent;
    QStringList shown;
};

}  // namespace

TEST(EmulVTKeys, KeyDefinitionTexts)
{
    struct Case {
        int fkeys, scan, shift;
        bool extended;
        const char* text;
    };
    // The backslashes are doubled, so the expected text holds \x1B as four visible characters and
    // not an escape byte.
    for (const Case& c : {Case{0, 0x48, 0, true, "48, ssNormal, TRUE, '\\x1B[A'"},
                          Case{0, 0x3B, KeyCtrl, false, "3B, ssCtrl , FALSE, '\\x1B[k'"},
                          Case{1, 0x53, 0, true, "53, ssNormal, TRUE, '\\x7F'"},
                          Case{2, 0x44, 0, false, "44, ssNormal, FALSE, ''"},
                          Case{1, 0x1E, KeyShift | KeyAlt, false, "1E, ssShift ssAlt , FALSE"}})
        EXPECT_EQ(KeyDefinitionText(c.fkeys, c.scan, c.shift, c.extended), c.text) << c.text;
    EXPECT_EQ(KeyDefinitionCaption(2), "Key definition from EMULVTKEYS2.cfg");
    // Number 9 falls back to the caption of table 1.
    EXPECT_EQ(KeyDefinitionCaption(9), "Key definition from EMULVTKEYS1.cfg");
}

TEST(EmulVTKeys, CtrlAltKeypadStarShowsTheNextKeyInsteadOfSendingIt)
{
    TKeyedEmulator terminal;
    terminal.Press(Qt::Key_Asterisk, Qt::ControlModifier | Qt::AltModifier | Qt::KeypadModifier, "*");
    EXPECT_TRUE(terminal.shown.isEmpty());
    terminal.Press(Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_EQ(terminal.shown, (QStringList{"Key definition from EMULVTKEYS0.cfg", "3B, ssShift , FALSE, '\\x1B[V'"}));
    EXPECT_EQ(QApplication::clipboard()->text(), "3B, ssShift , FALSE, '\\x1B[V'");
    EXPECT_TRUE(terminal.sent.isEmpty());
    terminal.Press(Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_EQ(terminal.sent, "\x1b[V") << "the display shows one key only";
}

TEST(EmulVTKeys, DeadKeysAccentTheNextVowel)
{
    TKeyedEmulator terminal;
    terminal.Press(Qt::Key_Dead_Circumflex);
    terminal.Press(Qt::Key_E, Qt::NoModifier, "e");
    terminal.Press(Qt::Key_Dead_Diaeresis);
    terminal.Press(Qt::Key_U, Qt::NoModifier, "u");
    terminal.Press(Qt::Key_Dead_Circumflex);
    terminal.Press(Qt::Key_X, Qt::NoModifier, "x");
    terminal.Press(Qt::Key_A, Qt::NoModifier, "a");
    terminal.Press(Qt::Key_Dead_Diaeresis);
    terminal.Press(Qt::Key_A, Qt::ShiftModifier, "A");
    terminal.Press(Qt::Key_C, Qt::ControlModifier);
    terminal.Press(Qt::Key_Return);
    const TScreen& screen = terminal.vt.Screen();
    // 0xEA and 0xFC are ê and ü, passed through Outgoing to get the terminal's own codes. The
    // circumflex before x is dropped, so the following a stays plain, as does A after the
    // diaeresis; Ctrl+C gives byte 3 and Return a carriage return.
    EXPECT_EQ(terminal.sent, QByteArray(1, char(screen.Outgoing(0xEA))) + char(screen.Outgoing(0xFC)) + "xaA\x03\r")
        << "a letter consumes the accent; capitals stay plain";
}
