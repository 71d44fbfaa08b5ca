/*
 * Does the calculations behind a form designer: the geometry of sizing handles, names and script
 * lines for new controls and handlers, and the rows of an inspector. Events are described by text
 * entries "name=letters", and procedures found in the script source are put in the same form, so a
 * procedure fits an event when the two letter strings are equal. The inspector functions turn a
 * control or the window into rows, and the apply functions write edited rows back into the same
 * design, which the caller passes in. Apart from constant tables, nothing is kept between calls.
 */
#include "script/env/DesignerTools.h"

#include <algorithm>
#include <QLocale>
#include <cstdlib>
#include <functional>

namespace {

// One row of the event table. Kind is a number from KindNumber or WindowKindNumber, and the order
// of Events is the order of the inspector's event rows.
struct TKindEvents {
    int Kind;
    QStringList Events;
};

// The table is built on the first call and then shared by reference. The text after "=" must use
// the letters of TypeLetter in parameter order, because ProceduresWithLetters compares it exactly;
// nothing after "=" stands for an event without parameters.
const std::vector<TKindEvents>& EventTable()
{
    static const std::vector<TKindEvents> table{
        {1, {"OnClick=S"}},
        {2, {"OnChange=S", "OnClick=S"}},
        {3, {"OnExit=S"}},
        {4, {"OnClick=S"}},
        {5, {"OnClick=S"}},
        {6, {"OnClick=S"}},
        {7, {"OnMouseDown=SIISS", "OnMouseMove=SIIS", "OnMouseUp=SIISS"}},
        {8, {"OnChange=SI"}},
        {9, {"OnChange=S"}},
        {WindowKindNumber, {"OnClose=", "OnResize=", "OnKeyDown=IS"}}};
    return table;
}

// Expects the type name trimmed and in upper case. An unknown type gives a null QChar, which
// ParameterLetters tests for and leaves out.
QChar TypeLetter(const QString& type)
{
    static const std::pair<const char*, char> letters[] = {
        {"STRING", 'S'}, {"INTEGER", 'I'}, {"FLOAT", 'F'}, {"BOOLEAN", 'B'}, {"DATETIME", 'D'}};
    for (const auto& [name, letter] : letters) {
        if (type == QLatin1String(name)) {
            return QLatin1Char(letter);
        }
    }
    return {};
}

bool IsIdentifierChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// The letters of the parameter groups after the first "(" of line; ok false when no ")" ends them.
QString ParameterLetters(const QString& line)
{
    QString letters;
    // The caller must have checked that the line holds a "(": without one indexOf gives -1, and
    // the scan would start at the beginning of the line.
    qsizetype at = line.indexOf(QLatin1Char('(')) + 1;
    while (true) {
        const qsizetype semicolon = line.indexOf(QLatin1Char(';'), at);
        const qsizetype close = line.indexOf(QLatin1Char(')'), at);
        if (close < 0) {
            return letters; // the scan ends without a letter
        }
        // A semicolon behind the closing bracket ends the declaration, not a group, so it must not
        // count. For "(key:Integer; shiftstate:String);" the first group ends at the inner
        // semicolon and gives I, the second ends at ")" and gives S: "IS".
        const bool last = semicolon < 0 || close < semicolon;
        const qsizetype end = last ? close : semicolon;
        const QString group = line.mid(at, end - at);
        if (const qsizetype colon = group.indexOf(QLatin1Char(':')); colon >= 0) {
            if (const QChar letter = TypeLetter(group.mid(colon + 1).trimmed().toUpper()); !letter.isNull()) {
                letters += letter;
            }
        }
        if (last) {
            return letters;
        }
        at = end + 1;
    }
}

} // namespace

// Corner handles touch the control from outside, and the middle ones are centred on its sides by
// the 3, half of HandleSize rounded down. A control at 100,100 sized 100 x 24 gets handle 1 at
// 93,93, handle 2 at 147,93 and handle 8 at 200,124.
THandlePositions HandlesAround(const QRect& c)
{
    const int l = c.left();
    const int t = c.top();
    const int w = c.width();
    const int h = c.height();
    return {QPoint(l - HandleSize, t - HandleSize), QPoint(l + w / 2 - 3, t - HandleSize), QPoint(l + w, t - HandleSize),
            QPoint(l - HandleSize, t + h / 2 - 3),  QPoint(l + w, t + h / 2 - 3),
            QPoint(l - HandleSize, t + h),          QPoint(l + w / 2 - 3, t + h),           QPoint(l + w, t + h)};
}

// Keeps the eight handles on one rectangle: the dragged handle moves first, then the handles on
// the same edges take over its coordinates, and last the middle ones are centred between the
// corners. A number outside 1 to 8 changes nothing.
void DragHandle(THandlePositions& handles, int number, const QPoint& delta)
{
    if (number < 1 || number > 8) {
        return;
    }
    QPoint& moved = handles[size_t(number - 1)];
    // Handles 2 and 7 sit in the middle of the top and bottom edges and move up and down only; 4
    // and 5, on the left and right edges, move sideways only.
    if (number != 2 && number != 7) {
        moved.rx() += delta.x();
    }
    if (number != 4 && number != 5) {
        moved.ry() += delta.y();
    }
    // Partners by dragged handle: whose tops follow, whose lefts follow (handle numbers).
    static const std::array<std::pair<std::array<int, 2>, std::array<int, 2>>, 8> partners{{
        {{2, 3}, {4, 6}}, {{1, 3}, {0, 0}}, {{1, 2}, {5, 8}}, {{0, 0}, {1, 6}},
        {{0, 0}, {3, 8}}, {{7, 8}, {1, 4}}, {{6, 8}, {0, 0}}, {{6, 7}, {3, 5}},
    }};
    // A 0 in the table means no partner. Dragging handle 8 from 200,124 by 10,5 puts it at
    // 210,129; handles 6 and 7 then get y 129, and handles 3 and 5 get x 210.
    const auto& [tops, lefts] = partners[size_t(number - 1)];
    for (int partner : tops) {
        if (partner > 0) {
            handles[size_t(partner - 1)].ry() = moved.y();
        }
    }
    for (int partner : lefts) {
        if (partner > 0) {
            handles[size_t(partner - 1)].rx() = moved.x();
        }
    }
    // This must come after the partners have moved, since it reads the corners. With corners at x
    // 93 and 210 the middle handle goes to 151, rounded down.
    handles[1].rx() = (handles[0].x() + handles[2].x()) / 2;
    handles[6].rx() = (handles[5].x() + handles[7].x()) / 2;
    handles[3].ry() = (handles[0].y() + handles[5].y()) / 2;
    handles[4].ry() = (handles[2].y() + handles[7].y()) / 2;
}

// The inverse of HandlesAround, read from the four middle handles alone. Handles 4 and 5 at x 93
// and 200 give left 93 + 7 = 100 and width 107 - 7 = 100. The min and abs let an edge be dragged
// past the opposite one, since the smaller coordinate then becomes the left or top.
QRect BoundsOfHandles(const THandlePositions& h)
{
    return {std::min(h[3].x(), h[4].x()) + HandleSize, std::min(h[1].y(), h[6].y()) + HandleSize,
            std::abs(h[3].x() - h[4].x()) - HandleSize, std::abs(h[1].y() - h[6].y()) - HandleSize};
}

// These numbers select the row of EventTable and differ from the palette's button numbers: 8 is a
// scroll bar here but a combo box in PaletteEntry. A memo's 0 has no row, so it offers no events.
int KindNumber(TDesignKind kind)
{
    switch (kind) {
    case TDesignKind::Button: return 1;
    case TDesignKind::CheckBox: return 2;
    case TDesignKind::Edit: return 3;
    case TDesignKind::Label: return 4;
    case TDesignKind::DatePicker: return 5;
    case TDesignKind::TimePicker: return 6;
    case TDesignKind::Image: return 7;
    case TDesignKind::ScrollBar: return 8;
    case TDesignKind::ComboBox: return 9;
    case TDesignKind::Memo: return 0;
    }
    return 0;
}

QStringList DesignEvents(int kindNumber)
{
    for (const TKindEvents& row : EventTable()) {
        if (row.Kind == kindNumber) {
            return row.Events;
        }
    }
    return {};
}

// An empty result has two meanings: the event takes no parameters, or the kind does not have it. A
// caller that must tell them apart has to look in DesignEvents first.
QString EventSignature(int kindNumber, const QString& event)
{
    for (const QString& entry : DesignEvents(kindNumber)) {
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        if (entry.left(equals).compare(event, Qt::CaseInsensitive) == 0) {
            return entry.mid(equals + 1);
        }
    }
    return {};
}

// Works line by line, so the name and the whole parameter list must stand on the line of the
// keyword. "procedure Go(name:String);" becomes "Go=S" and "procedure Go();" becomes "Go=".
// Entries keep the order of the source.
QStringList BuildProcedureList(const QString& source)
{
    QStringList procedures;
    for (const QString& line : source.split(QLatin1Char('\n'))) {
        const qsizetype keyword = line.toUpper().indexOf(QLatin1String("PROCEDURE"));
        if (keyword < 0) {
            continue;
        }
        // 9 is the length of "PROCEDURE"; the keyword was searched in an upper-case copy, while
        // the name is cut from the line itself and so keeps its spelling.
        qsizetype at = keyword + 9;
        while (at < line.size() && line[at] == QLatin1Char(' ')) {
            ++at;
        }
        qsizetype end = at;
        while (end < line.size() && IsIdentifierChar(line[end])) {
            ++end;
        }
        // This test also protects ParameterLetters, which needs an opening bracket.
        if (!line.contains(QLatin1Char('('))) {
            continue;
        }
        procedures << line.mid(at, end - at) + QLatin1Char('=') + ParameterLetters(line);
    }
    return procedures;
}

QStringList ProceduresWithLetters(const QStringList& procedures, const QString& letters)
{
    QStringList names;
    for (const QString& entry : procedures) {
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        if (entry.mid(equals + 1) == letters) {
            names << entry.left(equals);
        }
    }
    return names;
}

// Menu items count as taken as well as controls. With Button1 and button3 present, the prefix
// "Button" gives "Button2".
QString NextControlName(const TVisualDesign& design, const QString& prefix)
{
    for (int number = 1;; ++number) {
        const QString name = prefix + QString::number(number);
        const bool taken = std::any_of(design.Controls.begin(), design.Controls.end(), [&name](const TDesignControl& c) {
            return c.Name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (!taken && design.FindMenuItem(name) == nullptr) {
            return name;
        }
    }
}

bool PaletteEntry(int button, QString& prefix)
{
    static const char* const prefixes[] = {nullptr, "Button", "CheckBox", "Edit", "Label", "DatePicker", "TimePicker",
                                           "Image", "ComboBox", "Memo", nullptr, "ScrollBar"};
    // The range test has to come before the array access. The empty slots at 0 and 10 keep the
    // button number usable as the index, and prefix stays untouched when the result is false.
    if (button < 1 || button > 11 || prefixes[button] == nullptr) {
        return false;
    }
    prefix = QLatin1String(prefixes[button]);
    return true;
}

// The arg call replaces each %1 in the line, so a new button, check box or label gets its name as
// its caption too. Button 4 with "Label1" gives "AddLabel('Label1','Label1',100,100,100,24);".
QString PaletteLine(int button, const QString& name)
{
    switch (button) {
    case 1: return QStringLiteral("AddButton('%1','%1','',100,100,100,24);").arg(name);
    case 2: return QStringLiteral("AddCheckBox('%1','%1',100,100,100,24,False);").arg(name);
    case 3: return QStringLiteral("AddEdit('%1',100,100,100,24);").arg(name);
    case 4: return QStringLiteral("AddLabel('%1','%1',100,100,100,24);").arg(name);
    case 5: return QStringLiteral("AddDatePicker('%1',100,100,100,24);").arg(name);
    case 6: return QStringLiteral("AddTimePicker('%1',100,100,100,24);").arg(name);
    case 7: return QStringLiteral("AddImage('%1',100,100,100,100);").arg(name);
    case 8: return QStringLiteral("AddComboBox('%1',100,100,100,24);").arg(name);
    case 9: return QStringLiteral("AddMemo('%1',100,100,100,100);").arg(name);
    case 11: return QStringLiteral("AddScrollBar('%1',100,100,100,17,0,0,100);").arg(name);
    default: return {};
    }
}

QString NextMenuName(const QStringList& names)
{
    for (int number = 0;; ++number) {
        const QString name = QStringLiteral("menu") + QString::number(number);
        if (!names.contains(name, Qt::CaseInsensitive)) {
            return name;
        }
    }
}

// Compares in upper case, so a declaration in another spelling also counts. If the source declares
// "procedure button1click", the base "Button1Click" becomes "Button1Click_".
QString NewHandlerName(const QString& source, const QString& base)
{
    const QString upper = source.toUpper();
    QString name = base;
    while (upper.contains(QStringLiteral("PROCEDURE ") + name.toUpper())) {
        name += QLatin1Char('_');
    }
    return name;
}

// Each parameter is written as a group of its own with its type, because ParameterLetters adds one
// letter per group. That way BuildProcedureList reads the new header back with the event's
// letters, and the inspector offers the handler for that event.
QString HandlerParameters(const QString& event, const QString& letters)
{
    if (letters == QLatin1String("S")) {
        return QStringLiteral("name:String");
    }
    if (letters == QLatin1String("IS") && event.compare(QLatin1String("OnKeyDown"), Qt::CaseInsensitive) == 0) {
        return QStringLiteral("key:Integer; shiftstate:String");
    }
    if (letters == QLatin1String("SIISS")) {
        return QStringLiteral("name:String; x:Integer; y:Integer; button:String; key:String");
    }
    if (letters == QLatin1String("SIIS")) {
        return QStringLiteral("name:String; x:Integer; y:Integer; key:String");
    }
    // Other letter strings get general names in the order of the letters: "SI", a scroll bar's
    // OnChange, gives "s:String; i:Integer". No letters give an empty list, and a letter not in
    // the table is dropped.
    QStringList params;
    for (QChar letter : letters) {
        static const std::pair<char, const char*> types[] = {
            {'B', "b:Boolean"}, {'D', "d:DateTime"}, {'F', "f:Float"}, {'I', "i:Integer"}, {'S', "s:String"}};
        for (const auto& [code, param] : types) {
            if (letter == QLatin1Char(code)) {
                params << QLatin1String(param);
            }
        }
    }
    return params.join(QStringLiteral("; "));
}

void AppendHandlerProcedure(QString& source, const QString& name, const QString& parameters)
{
    // An unfinished last line is ended first; otherwise the line break that opens the new text
    // would merely end it, and the empty line before the header would be missing.
    if (!source.isEmpty() && !source.endsWith(QLatin1Char('\n'))) {
        source += QStringLiteral("\r\n");
    }
    source += QStringLiteral("\r\nprocedure %1(%2);\r\nbegin\r\n\r\nend;\r\n").arg(name, parameters);
}

// Controls shift inside the vector here, so a pointer or iterator into design.Controls obtained
// earlier must not be used afterwards. An unknown name leaves the order as it is.
void BringToFront(TVisualDesign& design, const QString& name)
{
    std::vector<TDesignControl>& controls = design.Controls;
    const auto found = std::find_if(controls.begin(), controls.end(), [&name](const TDesignControl& c) {
        return c.Name.compare(name, Qt::CaseInsensitive) == 0;
    });
    if (found == controls.end()) {
        return;
    }
    TDesignControl moved = std::move(*found);
    controls.erase(found);
    // The end of the group is looked up after the erase, because erasing shifts the later controls
    // and invalidates iterators to them.
    const auto groupEnd = GroupEnd(controls, moved.Kind);
    controls.insert(groupEnd, std::move(moved));
}

namespace {

// The present flag separates a missing row from a row whose value is empty. The name must match
// exactly, and the first match wins.
QString RowValue(const TInspectorRows& rows, const char* name, bool& present)
{
    for (const TInspectorRow& row : rows) {
        if (row.Name == QLatin1String(name)) {
            present = true;
            return row.Value;
        }
    }
    present = false;
    return {};
}

// Applies the row's value through apply when the row is there; false when it did not convert.
bool ApplyRow(const TInspectorRows& rows, const char* name, const std::function<bool(const QString&)>& apply)
{
    bool present = false;
    const QString value = RowValue(rows, name, present);
    // A missing row counts as success, so callers may pass a partial set of rows without stopping
    // the chain.
    return !present || apply(value);
}

// The target keeps its old value when the text is no whole number or does not fit an int: " 24 "
// sets 24, while "24px" changes nothing and returns false.
bool ApplyNumber(const TInspectorRows& rows, const char* name, int& target)
{
    return ApplyRow(rows, name, [&target](const QString& text) {
        bool ok = false;
        const int number = text.trimmed().toInt(&ok);
        if (ok) {
            target = number;
        }
        return ok;
    });
}

// Wider than the test in NextControlName, since the window's own name counts here too.
bool NameTaken(const TVisualDesign& design, const QString& name)
{
    const bool control = std::any_of(design.Controls.begin(), design.Controls.end(), [&name](const TDesignControl& c) {
        return c.Name.compare(name, Qt::CaseInsensitive) == 0;
    });
    return control || design.FindMenuItem(name) != nullptr || design.Name.compare(name, Qt::CaseInsensitive) == 0;
}

// IsIdentifierChar accepts letters of any script, so the limit of 128 narrows names to ASCII
// letters, digits and the underscore. "_a1" passes; "1a" and an empty name do not.
bool IsIdentifier(const QString& name)
{
    if (name.isEmpty() || name[0].isDigit()) {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](QChar c) { return IsIdentifierChar(c) && c.unicode() < 128; });
}

// Must agree with the default branch in PropertyRows, which shows a Caption row for these same
// kinds.
bool HasCaption(TDesignKind kind)
{
    return kind == TDesignKind::Button || kind == TDesignKind::Label || kind == TDesignKind::CheckBox;
}

} // namespace

// When selected finds no control, the rows describe the window. Row names are the keys by which
// ApplyPropertyRows finds the values again, so a renamed row would silently count as missing
// there.
TInspectorRows PropertyRows(TVisualDesign& design, const QString& selected)
{
    TDesignControl* c = design.FindControl(selected);
    if (c == nullptr) {
        return {{"Name", design.Name},
                {"Caption", design.Caption},
                {"Height", QString::number(design.Height)},
                {"Width", QString::number(design.Width)},
                {"Left", QString::number(design.Left)},
                {"Top", QString::number(design.Top)}};
    }
    TInspectorRows rows{{"Name", c->Name}};
    switch (c->Kind) {
    case TDesignKind::Image:
        rows.push_back({"ImageFile", c->PictureFile});
        break;
    case TDesignKind::ComboBox:
        rows.push_back({"Items", {}});
        break;
    case TDesignKind::Memo:
        rows.push_back({"Text", {}});
        break;
    case TDesignKind::ScrollBar:
        rows.insert(rows.end(), {{"Min", QString::number(c->Minimum)},
                                 {"Max", QString::number(c->Maximum)},
                                 {"Position", QString::number(c->Position)},
                                 {"Orientation", c->Vertical ? QStringLiteral("Vertical") : QStringLiteral("Horizontal")}});
        break;
    case TDesignKind::Edit:
        rows.push_back({"Text", c->Text});
        break;
    case TDesignKind::DatePicker:
        rows.push_back({"Date", QLocale().toString(c->Date, QLocale::ShortFormat)});
        break;
    case TDesignKind::TimePicker:
        rows.push_back({"Time", c->Time.toString(QStringLiteral("HH:mm:ss"))});
        break;
    default:
        rows.push_back({"Caption", c->Caption});
        break;
    }
    rows.insert(rows.end(), {{"Height", QString::number(c->Height)},
                             {"Width", QString::number(c->Width)},
                             {"Left", QString::number(c->Left)},
                             {"Top", QString::number(c->Top)}});
    return rows;
}

TInspectorRows EventRows(TVisualDesign& design, const QString& selected)
{
    TDesignControl* control = design.FindControl(selected);
    const int kind = control != nullptr ? KindNumber(control->Kind) : WindowKindNumber;
    const TEventBindings& bindings = control != nullptr ? control->Events : design.Events;
    TInspectorRows rows;
    for (const QString& entry : DesignEvents(kind)) {
        const QString event = entry.left(entry.indexOf(QLatin1Char('=')));
        rows.push_back({event, bindings.Of(event)});
    }
    return rows;
}

// Values are written as they convert, with no rollback: if Width is valid and Height is not, the
// new width stays and everything after it is skipped. The references into the control stay valid
// because nothing here adds or removes controls.
void ApplyPropertyRows(TVisualDesign& design, QString& selected, const TInspectorRows& rows)
{
    TDesignControl* c = design.FindControl(selected);
    int& width = c != nullptr ? c->Width : design.Width;
    int& height = c != nullptr ? c->Height : design.Height;
    if (!ApplyNumber(rows, "Width", width) || !ApplyNumber(rows, "Height", height) ||
        !ApplyNumber(rows, "Left", c != nullptr ? c->Left : design.Left) ||
        !ApplyNumber(rows, "Top", c != nullptr ? c->Top : design.Top)) {
        return;
    }
    QString& name = c != nullptr ? c->Name : design.Name;
    ApplyRow(rows, "Name", [&](const QString& text) {
        const QString newName = text.trimmed();
        if (newName != name && IsIdentifier(newName) && !NameTaken(design, newName)) {
            name = newName;
            if (c != nullptr) {
                selected = newName;
            }
        }
        // A refused name still reports success and the result is not used, so the caption or text
        // rows after it are applied all the same.
        return true;
    });
    if (c == nullptr || HasCaption(c->Kind)) {
        ApplyRow(rows, "Caption", [&](const QString& text) {
            (c != nullptr ? c->Caption : design.Caption) = text;
            return true;
        });
        return;
    }
    // The window has returned above, so c is not null from here on.
    switch (c->Kind) {
    case TDesignKind::Edit:
        ApplyRow(rows, "Text", [c](const QString& text) {
            c->Text = text;
            return true;
        });
        break;
    case TDesignKind::DatePicker:
        ApplyRow(rows, "Date", [c](const QString& text) {
            // Must use the same locale format as PropertyRows, or the text shown there would not
            // be read back.
            const QDate date = QLocale().toDate(text.trimmed(), QLocale::ShortFormat);
            if (date.isValid()) {
                c->Date = date;
            }
            return date.isValid();
        });
        break;
    case TDesignKind::TimePicker:
        ApplyRow(rows, "Time", [c](const QString& text) {
            // A single H accepts one or two digits, so both "7:05:00" and the "07:05:00" that
            // PropertyRows writes are read.
            const QTime time = QTime::fromString(text.trimmed(), QStringLiteral("H:mm:ss"));
            if (time.isValid()) {
                c->Time = time;
            }
            return time.isValid();
        });
        break;
    case TDesignKind::ScrollBar:
        if (ApplyNumber(rows, "Min", c->Minimum) && ApplyNumber(rows, "Max", c->Maximum) &&
            ApplyNumber(rows, "Position", c->Position)) {
            ApplyRow(rows, "Orientation", [c](const QString& text) {
                const bool vertical = text.trimmed().compare(QLatin1String("VERTICAL"), Qt::CaseInsensitive) == 0;
                // The swap happens on a real change only; otherwise applying the same rows again
                // would turn the bar each time. Width and Height were applied earlier for the old
                // direction, so 100 x 17 becomes 17 x 100. Text other than "vertical", in any
                // case, means horizontal.
                if (vertical != c->Vertical) {
                    std::swap(c->Width, c->Height); // the platform turns the bar, so its sides change
                }
                c->Vertical = vertical;
                return true;
            });
        }
        break;
    default:
        break;
    }
}

void ApplyEventRows(TVisualDesign& design, const QString& selected, const TInspectorRows& rows)
{
    TDesignControl* control = design.FindControl(selected);
    TEventBindings& bindings = control != nullptr ? control->Events : design.Events;
    for (const TInspectorRow& row : rows) {
        // Rows that already match the binding are passed over, also when they differ merely in
        // upper and lower case, so the stored spelling stays.
        if (row.Value.trimmed().compare(bindings.Of(row.Name), Qt::CaseInsensitive) != 0) {
            bindings.Bind(row.Name, row.Value.trimmed());
        }
    }
}

QStringList InspectorChoices(TVisualDesign& design, const QString& selected, bool events, const QString& row,
                             const QStringList& procedures)
{
    const TDesignControl* control = design.FindControl(selected);
    if (events) {
        const int kind = control != nullptr ? KindNumber(control->Kind) : WindowKindNumber;
        const QStringList offered = DesignEvents(kind);
        // Without this test an unknown event would yield empty letters from EventSignature, and
        // each procedure without parameters would be offered for it.
        const bool known = std::any_of(offered.begin(), offered.end(), [&row](const QString& entry) {
            return entry.left(entry.indexOf(QLatin1Char('='))).compare(row, Qt::CaseInsensitive) == 0;
        });
        return known ? ProceduresWithLetters(procedures, EventSignature(kind, row)) : QStringList();
    }
    if (control != nullptr && control->Kind == TDesignKind::ScrollBar && row == QLatin1String("Orientation")) {
        return {QStringLiteral("Horizontal"), QStringLiteral("Vertical")};
    }
    return {};
}
