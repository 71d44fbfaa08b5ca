/*
 * Turns key strokes into terminal bytes and paints the screen's character grid. A key event is
 * reduced to a scan code, a shift state and an extended flag, looked up in one of three maps, and
 * otherwise translated from its text; either way the bytes leave through SendKeys. Incoming bytes
 * go to the log, if it is open, and then to the screen object, which holds the cells, cursor and
 * change marks that painting reads. The scroll bar's value is the first row shown, negative for
 * lines kept from before the current screen.
 */
#include "sonde/ui/EmulVT.h"

#include "core/base/ProgramFolder.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QScrollBar>
#include <QStringDecoder>
#include <utility>

namespace {

// One key of a map. A lookup needs scan code, shift state and extended flag all equal, so a key
// held with Alt (2) or with Ctrl and Shift together (5) matches no entry here.
struct TKeyEntry {
    int Scan;
    int Shift;  // 0 none, 1 Shift, 4 Ctrl
    bool Extended;
    const char* Text;
};

// The three function-key maps; "\x1b" is ESC.
const std::vector<TKeyEntry>& KeyMap(int fkeys)
{
    // Built once, on first use, and never changed; callers can therefore keep the reference KeyMap
    // returns.
    static const std::vector<TKeyEntry> map0 = [] {
        std::vector<TKeyEntry> m = {
            {0x48, 0, true, "\x1b[A"}, {0x50, 0, true, "\x1b[B"}, {0x4D, 0, true, "\x1b[C"}, {0x4B, 0, true, "\x1b[D"},
            {0x49, 0, true, "\x1b[I"}, {0x51, 0, true, "\x1b[G"}, {0x47, 0, true, "\x1b[H"}, {0x4F, 0, true, "\x1b[F"},
            {0x52, 0, true, "\x1b[L"}, {0x53, 0, true, "\x7f"},   {0x0F, 0, false, "\x1b[Z"}, {0x85, 0, false, "\x1b[W"},
            {0x86, 0, false, "\x1b[X"}};
        static const char* const plain[] = {"\x1b[M", "\x1b[N", "\x1b[O", "\x1b[P", "\x1b[Q",
                                            "\x1b[R", "\x1b[S", "\x1b[T", "\x1b[U", "\x1b[V"};
        static const char* const shifted[] = {"\x1b[V", "\x1b[Z", "\x1b[a", "\x1b[b", "\x1b[c", "\x1b[d",
                                              "\x1b[e", "\x1b[f", "\x1b[g", "\x1b[h", "\x1b[i", "\x1b[j"};
        static const char* const ctrl[] = {"\x1b[k", "\x1b[l", "\x1b[m", "\x1b[n", "\x1b[o", "\x1b[p",
                                           "\x1b[q", "\x1b[r", "\x1b[s", "\x1b[t", "\x1b[u", "\x1b[v"};
        for (int i = 0; i < 10; ++i)
            m.push_back({0x3B + i, 0, false, plain[i]});
        for (int i = 0; i < 12; ++i) {
            // The first ten keys have consecutive codes and the last two continue from 0x85: i = 9
            // gives 0x44, i = 10 gives 0x85 and i = 11 gives 0x86.
            const int scan = i < 10 ? 0x3B + i : 0x85 + i - 10;
            m.push_back({scan, 1, false, shifted[i]});
            m.push_back({scan, 4, false, ctrl[i]});
        }
        return m;
    }();
    static const std::vector<TKeyEntry> map1 = {
        {0x48, 0, true, "\x1b[A"},  {0x50, 0, true, "\x1b[B"},   {0x4D, 0, true, "\x1b[C"},   {0x4B, 0, true, "\x1b[D"},
        {0x49, 0, true, "\x1b[5~"}, {0x51, 0, true, "\x1b[6~"},  {0x52, 0, true, "\x1b[2~"},  {0x53, 0, true, "\x7f"},
        {0x3B, 0, false, "\x1bOP"}, {0x3C, 0, false, "\x1bOQ"},  {0x3D, 0, false, "\x1bOR"},  {0x3E, 0, false, "\x1bOS"},
        {0x57, 0, false, "\x1b[28~"}, {0x58, 0, false, "\x1b[29~"}};
    // Where the letter after ESC is C or D the literal is split in two, because a hex escape takes
    // in every hex digit that follows: "\x1bC" would be read as one oversized number instead of
    // two characters.
    static const std::vector<TKeyEntry> map2 = {
        {0x48, 0, true, "\x1b[A"}, {0x50, 0, true, "\x1b[B"}, {0x4D, 0, true, "\x1b[C"}, {0x4B, 0, true, "\x1b[D"},
        {0x49, 0, true, "\x1b-"},  {0x51, 0, true, "\x1b+"},  {0x47, 0, true, "\x1bH"},  {0x47, 4, true, "\x1b" "C"},
        {0x4F, 0, true, "\x1bR"},  {0x52, 0, true, "\x1bI"},  {0x52, 4, true, "\x1bL"},  {0x53, 0, true, "\x7f"},
        {0x53, 4, true, "\x1b" "D"}, {0x0F, 0, false, "\x1bZ"}, {0x3B, 0, false, "\x1bOP"}, {0x3C, 0, false, "\x1bOQ"},
        {0x3D, 0, false, "\x1bOR"}, {0x3E, 0, false, "\x1bOS"}, {0x40, 0, false, "\x1bK"}, {0x43, 0, false, "\x1bOP"},
        {0x44, 0, false, ""},       {0x57, 0, false, "\x1bOQ"}, {0x58, 0, false, "\x1bOS"}};
    return fkeys == 0 ? map0 : fkeys == 2 ? map2 : map1;
}

// The PC scan code and extended flag of a key, as the maps know them; other keys by the native
// scan code of an evdev keyboard (its key code less 8), 0 when unknown.
std::pair<int, bool> ScanCode(const QKeyEvent& event)
{
    // These keys are recognised by Qt's key and not by the native code, so the cursor keys of the
    // numeric pad, with Num Lock off, give the same extended codes as the separate cursor block.
    switch (event.key()) {
    case Qt::Key_Up: return {0x48, true};
    case Qt::Key_Down: return {0x50, true};
    case Qt::Key_Right: return {0x4D, true};
    case Qt::Key_Left: return {0x4B, true};
    case Qt::Key_PageUp: return {0x49, true};
    case Qt::Key_PageDown: return {0x51, true};
    case Qt::Key_Home: return {0x47, true};
    case Qt::Key_End: return {0x4F, true};
    case Qt::Key_Insert: return {0x52, true};
    case Qt::Key_Delete: return {0x53, true};
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return {0x0F, false};
    case Qt::Key_F11: return {0x57, false};
    case Qt::Key_F12: return {0x58, false};
    // Only the numeric pad's asterisk gets 0x37, half of the combination that arms the key-code
    // display; an asterisk typed elsewhere falls through to its native code.
    case Qt::Key_Asterisk:
        if (event.modifiers() & Qt::KeypadModifier)
            return {0x37, false};
        break;
    default: break;
    }
    if (event.key() >= Qt::Key_F1 && event.key() <= Qt::Key_F10)
        return {0x3B + event.key() - Qt::Key_F1, false};
    // Native code 38 becomes 30 (0x1E). Codes up to 8 or from 0x108 give 0, which keyPressEvent
    // takes as "no scan code" and does not look up.
    const int native = int(event.nativeScanCode());
    return {native > 8 && native < 0x108 ? native - 8 : 0, false};
}

int ShiftState(Qt::KeyboardModifiers modifiers)
{
    // The bits add up, so Ctrl with Shift is 5. Other modifiers, the numeric pad's among them, are
    // left out, since one extra bit would defeat the exact match in the maps.
    return (modifiers & Qt::ShiftModifier ? KeyShift : 0) | (modifiers & Qt::AltModifier ? KeyAlt : 0) |
           (modifiers & Qt::ControlModifier ? KeyCtrl : 0);
}

QString TwoHex(int value) { return QString::number(value & 0xFF, 16).rightJustified(2, QLatin1Char('0')).toUpper(); }

// A vowel with the pending accent, in the terminal's 8-bit set; other letters as they are.
char Accented(char letter, bool circumflex, bool diaeresis)
{
    // The position in this string also indexes the two accent strings below, so all three must
    // keep the same vowel order. Only small vowels are listed: diaeresis then u gives 0xFC, while
    // a capital U comes back unaccented.
    static const QByteArray vowels = "aeiou";
    const qsizetype at = vowels.indexOf(letter);
    if (at < 0)
        return letter;
    if (circumflex)
        return "\xE2\xEA\xEE\xF4\xFB"[at];
    if (diaeresis)
        return "\xE4\xEB\xEF\xF6\xFC"[at];
    return letter;
}

// Indexed by a four-bit half of a cell's attribute, so the 16 entries cover every masked value.
constexpr QRgb Palette[16] = {qRgb(0, 0, 0),     qRgb(168, 0, 0),    qRgb(0, 168, 0),    qRgb(168, 168, 0),
                              qRgb(0, 0, 168),   qRgb(168, 0, 168),  qRgb(0, 112, 216),  qRgb(200, 200, 200),
                              qRgb(84, 84, 84),  qRgb(84, 84, 212),  qRgb(84, 255, 84),  qRgb(255, 255, 84),
                              qRgb(84, 84, 255), qRgb(255, 84, 255), qRgb(84, 255, 255), qRgb(255, 255, 255)};

}  // namespace

// Searches the map for an exact match. The found flag is separate from the text because an entry
// may exist and yet send nothing, which the returned bytes alone can't tell from a missing entry.
QByteArray FunctionKeyText(int fkeys, int scanCode, int shiftState, bool extended, bool* found)
{
    for (const TKeyEntry& entry : KeyMap(fkeys))
        if (entry.Scan == scanCode && entry.Shift == shiftState && entry.Extended == extended) {
            if (found)
                *found = true;
            return entry.Text;
        }
    if (found)
        *found = false;
    return {};
}

QString KeyDefinitionText(int fkeys, int scanCode, int shiftState, bool extended)
{
    // The order follows the bits of the shift state: bit 0 is Shift, bit 1 Alt and bit 2 Ctrl, as
    // in TKeyShift.
    static const char* const names[] = {"ssShift ", "ssAlt ", "ssCtrl ", "ssLeft ", "ssRight ", "ssMiddle ", "ssDouble "};
    QString shift;
    for (int bit = 0; bit < 7; ++bit)
        if (shiftState & 1 << bit)
            shift += QLatin1String(names[bit]);
    // For scan code 0x3B without modifiers in map 1 the whole line reads 3B, ssNormal, FALSE,
    // '\x1BOP'. A key the map lacks ends after the flag.
    QString text = TwoHex(scanCode) + QStringLiteral(", ") + (shift.isEmpty() ? QStringLiteral("ssNormal") : shift) +
                   (extended ? QStringLiteral(", TRUE") : QStringLiteral(", FALSE"));
    bool found = false;
    const QByteArray mapped = FunctionKeyText(fkeys, scanCode, shiftState, extended, &found);
    if (!found)
        return text;
    text += QStringLiteral(", '");
    for (const char byte : mapped) {
        // The quote and the backslash are written in hex too, so that neither can be mistaken for
        // the closing quote or the start of an escape.
        if (byte >= ' ' && byte <= '~' && byte != '\'' && byte != '\\')
            text += QLatin1Char(byte);
        else
            text += QStringLiteral("\\x") + TwoHex(std::uint8_t(byte));
    }
    return text + QLatin1Char('\'');
}

QString KeyDefinitionCaption(int fkeys)
{
    // Values other than 0 and 2 are shown as 1, matching the map KeyMap picks for them.
    return QStringLiteral("Key definition from EMULVTKEYS%1.cfg").arg(fkeys == 0 || fkeys == 2 ? fkeys : 1);
}

TEmulVT::TEmulVT(QWidget* parent) : QWidget(parent), scrollBar(new QScrollBar(Qt::Vertical, this))
{
    setObjectName("EmulVT");
    scrollBar->setObjectName("EmulVTScrollBar");
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the widget before a paint, so paintEvent has to fill the whole rectangle
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(250, 100);
    QFont font(QStringLiteral("Monospace"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(12);
    setFont(font);
    // The only place topLine changes: scrolling from code must go through the bar, or the two
    // would disagree.
    connect(scrollBar, &QScrollBar::valueChanged, this, [this](int value) {
        topLine = value;
        update();
    });
    // Written straight to the screen, so the greeting never enters the log.
    screen.WriteStr("ANSI terminal\r\n");
    ShowKeyDefinition = [this](const QString& caption, const QString& text) { QMessageBox::information(this, caption, text); };
}

TEmulVT::~TEmulVT() { SetLog(false); }

void TEmulVT::SetLog(bool on)
{
    // Asking for the state already in force does nothing, which keeps the open and close marks
    // paired. When the file can't be opened the log just stays off, and Log() tells so.
    if (on == log.isOpen())
        return;
    if (on) {
        log.setFileName(ProgramDir() + QStringLiteral("/EMULVT.LOG"));
        if (log.open(QIODevice::Append))
            log.write("<Open>");
    } else {
        log.write("<Close>");
        log.close();
    }
}

void TEmulVT::WriteChar(std::uint8_t ch)
{
    // Logged before the screen interprets it, so the log holds the raw byte; the flush keeps it on
    // disk even if the program ends abruptly.
    if (log.isOpen()) {
        log.putChar(char(ch));
        log.flush();
    }
    screen.WriteChar(ch);
    if (AutoRepaint)
        UpdateScreen();
}

void TEmulVT::WriteStr(const QByteArray& text)
{
    if (log.isOpen()) {
        log.write(text);
        log.flush();
    }
    screen.WriteStr(text);
    if (AutoRepaint)
        UpdateScreen();
}

// With AutoRepaint off the owner calls this after a batch of writes; until then the change marks
// pile up in the screen. They are reset only after being tested, or the repaint would be lost.
void TEmulVT::UpdateScreen()
{
    UpdateScrollBar();
    if (screen.AllChanged || screen.ChangedBottom >= 0)
        update();
    screen.ResetChanged();
}

void TEmulVT::UpdateScrollBar()
{
    scrollBar->setGeometry(width() - 16, 0, 16, height());
    // A height of 358 with 14-pixel lines gives (358 - 8) / 14 = 25 rows. At least one row counts
    // as visible, and a line height of 0 can't divide by zero.
    const int visible = qBound(1, (height() - 8) / qMax(1, LineHeight), screen.Rows());
    // Value 0 puts the screen's first row at the top. With 25 rows of which 6 fit, the maximum is
    // 19, which brings the last row into view; the minimum reaches back over the kept lines. A
    // value outside a new range is clamped, and that moves topLine.
    scrollBar->setRange(-screen.BackCount(), screen.Rows() - visible);
    scrollBar->setPageStep(visible);
    scrollBar->setEnabled(scrollBar->minimum() < scrollBar->maximum());
}

void TEmulVT::SendKeys(const QByteArray& keys)
{
    if (OnKeyBuffer)
        OnKeyBuffer(keys);
    // The echo takes the same path as received bytes, so it is logged and escape sequences in it
    // act on the screen.
    if (LocalEcho)
        WriteStr(keys);
}

QColor TEmulVT::Foreground(std::uint8_t attribute) const
{
    // Monochrome keeps only whether the low half is zero: zero gives white text, anything else
    // black.
    if (MonoChrome)
        return (attribute & 0x0F) ? Qt::black : Qt::white;
    return QColor(Palette[attribute & 0x0F]);
}

QColor TEmulVT::Background(std::uint8_t attribute) const
{
    if (MonoChrome)
        return (attribute & 0xF0) ? QColor(127, 127, 127) : QColor(Qt::white);
    // The high half is the background: attribute 0x71 is palette colour 1 on palette colour 7.
    return QColor(Palette[attribute >> 4 & 0x0F]);
}

void TEmulVT::paintEvent(QPaintEvent*)
{
    // Comes before the rows are drawn because it may clamp the scroll position, and topLine is
    // read below.
    UpdateScrollBar();
    QPainter painter(this);
    painter.fillRect(rect(), MonoChrome ? QColor(Qt::white) : Background(screen.Attribute));
    painter.setFont(font());
    const QFontMetrics metrics(font());
    static QStringDecoder oem("IBM 437");
    for (int viewRow = 0; viewRow < screen.Rows(); ++viewRow) {
        const int row = topLine + viewRow;
        // Rows above the current screen have negative numbers; drawing stops past the last row or
        // below the widget's edge.
        if (row >= screen.Rows() || CellY(viewRow) > height())
            break;
        const TLine& line = screen.Line(row);
        // Runs of cells with equal attributes share their colours.
        int col = 0;
        while (col < screen.Cols()) {
            const std::uint8_t attribute = line.Att[size_t(col)];
            int end = col;
            while (end < screen.Cols() && line.Att[size_t(end)] == attribute)
                ++end;
            painter.fillRect(QRect(CellX(col), CellY(viewRow), CellX(end) - CellX(col), LineHeight), Background(attribute));
            painter.setPen(Foreground(attribute));
            // Characters are drawn one at a time at their cell's position, so the columns stay
            // aligned even if the font's advance differs from CharWidth. Blanks need no drawing
            // over the filled background.
            for (int c = col; c < end; ++c) {
                const char cell = line.Txt[size_t(c)];
                if (cell != ' ')
                    painter.drawText(CellX(c), CellY(viewRow) + metrics.ascent(),
                                     oem.isValid() ? oem.decode(QByteArray(1, cell)) : QString(QLatin1Char(cell)));
            }
            col = end;
        }
    }
    // Scrolled back, the cursor moves down with its row: topLine -3 and cursor row 2 give view row
    // 5.
    if (hasFocus() && !screen.CursorOff && topLine <= screen.Row)
        painter.fillRect(QRect(CellX(screen.Col) + 2, CellY(screen.Row - topLine) + 3, 2, LineHeight - 2),
                         MonoChrome ? Qt::black : Qt::white);
}

void TEmulVT::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Bare modifier keys leave before the armed check below, so pressing Ctrl on the way to
    // Ctrl+F1 doesn't use up the key-code display.
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int shift = ShiftState(event->modifiers());
    const auto [scan, extended] = ScanCode(*event);
    if (scan == 0x37 && !extended && (shift & (KeyCtrl | KeyAlt)) == (KeyCtrl | KeyAlt)) {
        keyCodeArmed = true;
        return;
    }
    if (keyCodeArmed) {
        // Disarmed before the display opens, since a message box runs its own event loop. The
        // examined key is shown and copied to the clipboard but not sent.
        keyCodeArmed = false;
        const QString text = KeyDefinitionText(FKeys, scan, shift, extended);
        QGuiApplication::clipboard()->setText(text);
        ShowKeyDefinition(KeyDefinitionCaption(FKeys), text);
        return;
    }
    bool found = false;
    const QByteArray mapped = scan ? FunctionKeyText(FKeys, scan, shift, extended, &found) : QByteArray();
    if (found) {
        if (!mapped.isEmpty())
            SendKeys(mapped);
        return;
    }
    // A cursor-block key without an entry, such as Shift+Up in map 1, is dropped here and not
    // passed on as text.
    if (extended)
        return;
    QByteArray bytes = TypedBytes(*event, shift & KeyCtrl);
    if (bytes.isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Only typed bytes pass through the screen's Outgoing; mapped sequences were sent above as
    // they stand.
    for (char& b : bytes)
        b = char(screen.Outgoing(std::uint8_t(b)));
    SendKeys(bytes);
}

QByteArray TEmulVT::TypedBytes(const QKeyEvent& event, bool ctrl)
{
    const int key = event.key();
    // A dead key sends nothing and waits for the next letter. Setting both flags makes a second
    // accent replace the first; with Alt held the pending accent is left as it was.
    if (key == Qt::Key_Dead_Circumflex || key == Qt::Key_Dead_Diaeresis) {
        if (!(event.modifiers() & Qt::AltModifier)) {
            pendingCircumflex = key == Qt::Key_Dead_Circumflex;
            pendingDiaeresis = key == Qt::Key_Dead_Diaeresis;
        }
        return {};
    }
    switch (key) {
    case Qt::Key_Backspace: return QByteArray(1, 8);
    case Qt::Key_Tab: return QByteArray(1, 9);
    case Qt::Key_Return:
    case Qt::Key_Enter: return QByteArray(1, 13);
    case Qt::Key_Escape: return QByteArray(1, 27);
    default: break;
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        // Any letter uses up the accent, a consonant or a Ctrl combination included, so it can't
        // reach a later vowel. Keys handled above, such as Enter, leave it pending.
        const bool circumflex = std::exchange(pendingCircumflex, false);
        const bool diaeresis = std::exchange(pendingDiaeresis, false);
        // The low five bits make the control code: Ctrl+C is 0x43 & 0x1F = 3.
        if (ctrl)
            return QByteArray(1, char(key & 0x1F));
        // The text holds the letter in the case Shift and Caps Lock give it.
        const QString text = event.text();
        const char letter = text.size() == 1 ? text[0].toLatin1() : char(key - Qt::Key_A + 'a');
        return QByteArray(1, Accented(letter, circumflex, diaeresis));
    }
    return event.text().toLatin1();
}

void TEmulVT::mousePressEvent(QMouseEvent* event)
{
    setFocus();
    QWidget::mousePressEvent(event);
}
