#include "script/env/DesignerTools.h"

#include <algorithm>
#include <cstdlib>

namespace {

struct TKindEvents {
    int Kind;
    QStringList Events;
};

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
    qsizetype at = line.indexOf(QLatin1Char('(')) + 1;
    while (true) {
        const qsizetype semicolon = line.indexOf(QLatin1Char(';'), at);
        const qsizetype close = line.indexOf(QLatin1Char(')'), at);
        if (close < 0) {
            return letters; // the scan ends without a letter
        }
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

void DragHandle(THandlePositions& handles, int number, const QPoint& delta)
{
    if (number < 1 || number > 8) {
        return;
    }
    QPoint& moved = handles[size_t(number - 1)];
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
    handles[1].rx() = (handles[0].x() + handles[2].x()) / 2;
    handles[6].rx() = (handles[5].x() + handles[7].x()) / 2;
    handles[3].ry() = (handles[0].y() + handles[5].y()) / 2;
    handles[4].ry() = (handles[2].y() + handles[7].y()) / 2;
}

QRect BoundsOfHandles(const THandlePositions& h)
{
    return {std::min(h[3].x(), h[4].x()) + HandleSize, std::min(h[1].y(), h[6].y()) + HandleSize,
            std::abs(h[3].x() - h[4].x()) - HandleSize, std::abs(h[1].y() - h[6].y()) - HandleSize};
}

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

QStringList BuildProcedureList(const QString& source)
{
    QStringList procedures;
    for (const QString& line : source.split(QLatin1Char('\n'))) {
        const qsizetype keyword = line.toUpper().indexOf(QLatin1String("PROCEDURE"));
        if (keyword < 0) {
            continue;
        }
        qsizetype at = keyword + 9;
        while (at < line.size() && line[at] == QLatin1Char(' ')) {
            ++at;
        }
        qsizetype end = at;
        while (end < line.size() && IsIdentifierChar(line[end])) {
            ++end;
        }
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
    if (button < 1 || button > 11 || prefixes[button] == nullptr) {
        return false;
    }
    prefix = QLatin1String(prefixes[button]);
    return true;
}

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

QString NewHandlerName(const QString& source, const QString& base)
{
    const QString upper = source.toUpper();
    QString name = base;
    while (upper.contains(QStringLiteral("PROCEDURE ") + name.toUpper())) {
        name += QLatin1Char('_');
    }
    return name;
}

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
    if (!source.isEmpty() && !source.endsWith(QLatin1Char('\n'))) {
        source += QStringLiteral("\r\n");
    }
    source += QStringLiteral("\r\nprocedure %1(%2);\r\nbegin\r\n\r\nend;\r\n").arg(name, parameters);
}

void BringToFront(TVisualDesign& design, const QString& name)
{
    std::vector<TDesignControl>& controls = design.Controls;
    const auto found = std::find_if(controls.begin(), controls.end(), [&name](const TDesignControl& c) {
        return c.Name.compare(name, Qt::CaseInsensitive) == 0;
    });
    if (found == controls.end()) {
        return;
    }
    const bool image = found->Kind == TDesignKind::Image;
    TDesignControl moved = std::move(*found);
    controls.erase(found);
    const auto groupEnd = image ? std::find_if(controls.begin(), controls.end(),
                                               [](const TDesignControl& c) { return c.Kind != TDesignKind::Image; })
                                : controls.end();
    controls.insert(groupEnd, std::move(moved));
}
