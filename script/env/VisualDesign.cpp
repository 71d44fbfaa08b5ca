#include "script/env/VisualDesign.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>

namespace {

const QString MemoLineBreak = QStringLiteral("+#13#10+");

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The end of the argument that starts at from: the comma or closing bracket that ends it, or -1.
qsizetype FindArgumentEnd(const QString& rest, qsizetype from)
{
    bool inText = false;
    int depth = 0;
    for (qsizetype i = from; i < rest.size(); ++i) {
        const QChar c = rest[i];
        if (c == QLatin1Char('\'')) {
            inText = !inText;
        } else if (inText) {
            continue;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')') && --depth < 0) {
            return i;
        } else if (c == QLatin1Char(',') && depth == 0) {
            return i;
        }
    }
    return -1;
}

// A text argument without its quotes (a doubled quote inside is one); any other argument with its
// quotes made blanks and trimmed.
QString UnquoteArgument(const QString& argument)
{
    const QString trimmed = argument.trimmed();
    if (trimmed.size() >= 2 && trimmed.startsWith(QLatin1Char('\'')) && trimmed.endsWith(QLatin1Char('\''))) {
        return trimmed.mid(1, trimmed.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    }
    QString plain = trimmed;
    return plain.replace(QLatin1Char('\''), QLatin1Char(' ')).trimmed();
}

QString DecodeTextArgument(const QString& argument)
{
    return UnquoteArgument(argument.split(QStringLiteral("'") + MemoLineBreak + QStringLiteral("'"))
                               .join(QStringLiteral("\r\n")));
}

int WholeNumber(const QString& text)
{
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    if (!ok) {
        throw EDesignError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
    return number;
}

QString Quoted(const QString& text)
{
    QString doubled = text;
    return QLatin1Char('\'') + doubled.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

QString Numbers(std::initializer_list<int> numbers)
{
    QStringList texts;
    for (int number : numbers) {
        texts << QString::number(number);
    }
    return texts.join(QLatin1Char(','));
}

// ---- Readers, one per call; args holds at least the reader's minimum.

using TArgs = QStringList;

// A new control of the kind with its name and place, after checking the name.
TDesignControl& AddControl(TVisualDesign& design, TDesignKind kind, const QString& name, const TArgs& place)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!identifier.match(name).hasMatch()) {
        throw EDesignError(QStringLiteral("'%1' is not a valid component name").arg(name));
    }
    if (design.FindControl(name) != nullptr) {
        throw EDesignError(QStringLiteral("A component named %1 already exists").arg(name));
    }
    TDesignControl control;
    control.Kind = kind;
    control.Name = name;
    control.Left = WholeNumber(place[0]);
    control.Top = WholeNumber(place[1]);
    control.Width = WholeNumber(place[2]);
    control.Height = WholeNumber(place[3]);
    return *design.Controls.insert(GroupEnd(design.Controls, kind), std::move(control));
}

void ReadPicker(TVisualDesign& design, const QString& upperLine, const TArgs& args)
{
    const bool date = upperLine.contains(QLatin1String("DATEPICKER"));
    std::array<int, 3> value{};
    if (args.size() >= 6) {
        const TArgs parts = DesignArguments(args[5]);
        for (size_t i = 0; i < value.size(); ++i) {
            value[i] = WholeNumber(parts.value(qsizetype(i)));
        }
    }
    TDesignControl& control =
        AddControl(design, date ? TDesignKind::DatePicker : TDesignKind::TimePicker, args[0], args.mid(1, 4));
    control.Date = args.size() >= 6 ? QDate(value[0], value[1], value[2]) : QDate::currentDate();
    control.Time = args.size() >= 6 && !date ? QTime(value[0], value[1], value[2]) : QTime(0, 0, 0);
}

void ReadMenu(TVisualDesign& design, const TArgs& args)
{
    TDesignMenuItem item{args[0], args[1], args.value(2), {}};
    if (args.size() >= 4 && !args[3].isEmpty()) {
        if (design.FindMenuItem(args[3]) == nullptr) {
            return;
        }
        item.Parent = args[3];
    }
    design.Menu.push_back(item);
}

void ReadEventHandler(TVisualDesign& design, const TArgs& args)
{
    if (TDesignControl* control = design.FindControl(args[0])) {
        control->Events.Bind(args[1], args[2]);
    } else if (args[0].isEmpty() || SameName(args[0], design.Name)) {
        design.Events.Bind(args[1], args[2]);
    }
}

void ReadLine(TVisualDesign& design, const QString& line)
{
    const QString upper = line.toUpper();
    const auto is = [&upper](const char* keyword) { return upper.contains(QLatin1String(keyword)); };
    const TArgs args = DesignArguments(line);
    const auto has = [&args](int minimum) { return args.size() >= minimum; };
    if (is("CREATEWINDOW")) {
        if (has(4)) {
            design.Name = args[0];
            design.Caption = args[1];
            design.Width = WholeNumber(args[2]);
            design.Height = WholeNumber(args[3]);
            design.Events = {};
        }
    } else if (is("ADDLABEL")) {
        if (has(6)) {
            AddControl(design, TDesignKind::Label, args[0], args.mid(2, 4)).Caption = args[1];
        }
    } else if (is("ADDBUTTON")) {
        if (has(7)) {
            TDesignControl& button = AddControl(design, TDesignKind::Button, args[0], args.mid(3, 4));
            button.Caption = args[1];
            button.Events.Bind(QStringLiteral("OnClick"), args[2]);
        }
    } else if (is("ADDEDIT")) {
        if (has(5)) {
            TDesignControl& edit = AddControl(design, TDesignKind::Edit, args[0], args.mid(1, 4));
            edit.Text = has(6) ? args[5] : args[0];
        }
    } else if (is("ADDMEMO")) {
        if (has(5)) {
            TDesignControl& memo = AddControl(design, TDesignKind::Memo, args[0], args.mid(1, 4));
            if (has(6) && !args[5].isEmpty()) {
                memo.Lines = args[5].split(QStringLiteral("\r\n"));
            }
        }
    } else if (is("SETMEMOTEXT")) {
        TDesignControl* memo = has(2) ? design.FindControl(args[0]) : nullptr;
        if (memo != nullptr && memo->Kind == TDesignKind::Memo) {
            memo->Lines = args[1].isEmpty() ? QStringList() : args[1].split(QStringLiteral("\r\n"));
        }
    } else if (is("ADDCHECKBOX")) {
        if (has(6)) {
            const bool checked = has(7) && TruthValue(args[6]);
            TDesignControl& box = AddControl(design, TDesignKind::CheckBox, args[0], args.mid(2, 4));
            box.Caption = args[1];
            box.Checked = checked;
        }
    } else if (is("ADDCOMBOBOX")) {
        if (has(5)) {
            AddControl(design, TDesignKind::ComboBox, args[0], args.mid(1, 4));
        }
    } else if (is("ADDSCROLLBAR")) {
        if (has(5)) {
            const TDesignControl defaults;
            const int position = has(6) ? WholeNumber(args[5]) : defaults.Position;
            const int minimum = has(7) ? WholeNumber(args[6]) : defaults.Minimum;
            const int maximum = has(8) ? WholeNumber(args[7]) : defaults.Maximum;
            TDesignControl& bar = AddControl(design, TDesignKind::ScrollBar, args[0], args.mid(1, 4));
            bar.Position = position;
            bar.Minimum = minimum;
            bar.Maximum = maximum;
            bar.Vertical = has(9) && SameName(args[8], QStringLiteral("VERTICAL"));
        }
    } else if (is("ADDITEMTOCOMBOBOX")) {
        TDesignControl* box = has(2) ? design.FindControl(args[0]) : nullptr;
        if (box != nullptr && box->Kind == TDesignKind::ComboBox) {
            box->Lines << args[1];
        }
    } else if (is("ADDDATEPICKER") || is("ADDTIMEPICKER")) {
        if (has(5)) {
            ReadPicker(design, upper, args);
        }
    } else if (is("ADDIMAGE")) {
        if (has(5)) {
            AddControl(design, TDesignKind::Image, args[0], args.mid(1, 4)).PictureFile = args.value(5);
        }
    } else if (is("ADDMENU")) {
        if (has(2)) {
            ReadMenu(design, args);
        }
    } else if (is("SETEVENTHANDLER")) {
        if (has(3)) {
            ReadEventHandler(design, args);
        }
    }
}

// ---- Writing

QString PlaceOf(const TDesignControl& control)
{
    return Numbers({control.Left, control.Top, control.Width, control.Height});
}

QString ControlCode(const TDesignControl& c)
{
    const QString name = Quoted(c.Name);
    const QString place = PlaceOf(c);
    switch (c.Kind) {
    case TDesignKind::Button:
        return QStringLiteral("AddButton(%1,%2,%3,%4);\r\n").arg(name, Quoted(c.Caption), Quoted(c.Events.Of("OnClick")), place);
    case TDesignKind::DatePicker:
        return QStringLiteral("AddDatePicker(%1,%2,EncodeDate(%3));\r\n")
            .arg(name, place, Numbers({c.Date.year(), c.Date.month(), c.Date.day()}));
    case TDesignKind::TimePicker:
        return QStringLiteral("AddTimePicker(%1,%2,EncodeTime(%3,0));\r\n")
            .arg(name, place, Numbers({c.Time.hour(), c.Time.minute(), c.Time.second()}));
    case TDesignKind::Edit:
        return QStringLiteral("AddEditField(%1,%2,%3);\r\n").arg(name, place, Quoted(c.Text == c.Name ? QString() : c.Text));
    case TDesignKind::ComboBox: {
        QString code = QStringLiteral("AddComboBox(%1,%2);\r\n").arg(name, place);
        for (const QString& item : c.Lines) {
            code += QStringLiteral("AddItemToComboBox(%1,%2);\r\n").arg(name, Quoted(item));
        }
        return code;
    }
    case TDesignKind::Memo: {
        QString code = QStringLiteral("AddMemo(%1,%2);\r\n").arg(name, place);
        if (!c.Lines.isEmpty()) {
            QStringList lines;
            for (const QString& line : c.Lines) {
                lines << Quoted(line);
            }
            code += QStringLiteral("SetMemoText(%1,%2);\r\n").arg(name, lines.join(MemoLineBreak));
        }
        return code;
    }
    case TDesignKind::Label:
        return QStringLiteral("AddLabel(%1,%2,%3);\r\n").arg(name, Quoted(c.Caption), place);
    case TDesignKind::CheckBox:
        return QStringLiteral("AddCheckBox(%1,%2,%3,%4);\r\n")
            .arg(name, Quoted(c.Caption), place, c.Checked ? QStringLiteral("True") : QStringLiteral("False"));
    case TDesignKind::Image:
        return QStringLiteral("AddImage(%1,%2,%3);\r\n").arg(name, place, Quoted(c.PictureFile));
    case TDesignKind::ScrollBar:
        return QStringLiteral("AddScrollBar(%1,%2,%3,%4);\r\n")
            .arg(name, place, Numbers({c.Position, c.Minimum, c.Maximum}),
                 Quoted(c.Vertical ? QStringLiteral("Vertical") : QStringLiteral("Horizontal")));
    }
    return {};
}

QString EventHandlerCode(const QString& target, const TEventBindings& events)
{
    QString code;
    for (const TEventBindings::TEntry& entry : events.Entries()) {
        code += QStringLiteral("SetEventHandler(%1,%2,%3);\r\n").arg(Quoted(target), Quoted(entry.Event), Quoted(entry.Procedure));
    }
    return code;
}

// Where the block lies: from its start marker (the text's beginning without one) to the end of
// its end-marker line (the first line without one).
struct TBlockPlace {
    bool HasStart = false;
    qsizetype Start = 0;
    qsizetype End = 0; // after the LF that ends the end-marker line
};

bool FindBlock(const QString& text, TBlockPlace& place)
{
    const qsizetype start = text.indexOf(QLatin1String(DesignStartMarker));
    const qsizetype end = text.indexOf(QLatin1String(DesignEndMarker));
    if (start >= 0 && end < start) {
        return false; // no end marker behind the start: the block cannot be told apart
    }
    place.HasStart = start >= 0;
    place.Start = qMax<qsizetype>(0, start);
    const qsizetype cr = text.indexOf(QLatin1Char('\r'), qMax<qsizetype>(0, end));
    const qsizetype lf = cr < 0 ? -1 : text.indexOf(QLatin1Char('\n'), cr);
    place.End = lf < 0 ? text.size() : lf + 1;
    return true;
}

} // namespace

std::vector<TDesignControl>::iterator GroupEnd(std::vector<TDesignControl>& controls, TDesignKind kind)
{
    if (kind != TDesignKind::Image) {
        return controls.end();
    }
    return std::find_if(controls.begin(), controls.end(),
                        [](const TDesignControl& c) { return c.Kind != TDesignKind::Image; });
}

bool TruthValue(const QString& text)
{
    if (SameName(text, QStringLiteral("True"))) {
        return true;
    }
    if (SameName(text, QStringLiteral("False"))) {
        return false;
    }
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    if (!ok) {
        throw EDesignError(QStringLiteral("'%1' is not a valid boolean value").arg(text));
    }
    return number != 0;
}

void TEventBindings::Bind(const QString& event, const QString& procedure)
{
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&event](const TEntry& entry) { return SameName(entry.Event, event); });
    if (procedure.isEmpty()) {
        if (found != entries.end()) {
            entries.erase(found);
        }
    } else if (found != entries.end()) {
        found->Procedure = procedure;
    } else {
        entries.push_back({event, procedure});
    }
}

QString TEventBindings::Of(const QString& event) const
{
    for (const TEntry& entry : entries) {
        if (SameName(entry.Event, event)) {
            return entry.Procedure;
        }
    }
    return {};
}

TDesignControl* TVisualDesign::FindControl(const QString& name)
{
    const auto found = std::find_if(Controls.begin(), Controls.end(),
                                    [&name](const TDesignControl& control) { return SameName(control.Name, name); });
    return found != Controls.end() ? &*found : nullptr;
}

const TDesignMenuItem* TVisualDesign::FindMenuItem(const QString& name) const
{
    const auto found = std::find_if(Menu.begin(), Menu.end(),
                                    [&name](const TDesignMenuItem& item) { return SameName(item.Name, name); });
    return found != Menu.end() ? &*found : nullptr;
}

QStringList DesignArguments(const QString& line)
{
    const QString rest = line.mid(line.indexOf(QLatin1Char('(')) + 1);
    QStringList args;
    qsizetype from = 0;
    while (from <= rest.size()) {
        qsizetype end = FindArgumentEnd(rest, from);
        if (end < 0 && !args.isEmpty()) {
            end = rest.indexOf(QLatin1Char(')'), from);
        }
        if (end < 0) {
            break;
        }
        const QString argument = rest.mid(from, end - from);
        args << (argument.contains(QStringLiteral("+#13#10")) ? DecodeTextArgument(argument) : UnquoteArgument(argument));
        if (rest[end] == QLatin1Char(')')) {
            break;
        }
        from = end + 1;
    }
    return args;
}

void LoadDesign(TVisualDesign& design, const QStringList& lines)
{
    for (const QString& line : lines) {
        ReadLine(design, line);
    }
}

QString AddMenuLine(const TDesignMenuItem& item)
{
    return QStringLiteral("AddMenu(%1,%2,%3,%4);")
        .arg(Quoted(item.Name), Quoted(item.Caption), Quoted(item.Handler), Quoted(item.Parent));
}

QString CreateDesignCode(const TVisualDesign& design)
{
    QString code = QStringLiteral("CreateWindow(%1,%2,%3);\r\n")
                       .arg(Quoted(design.Name), Quoted(design.Caption), Numbers({design.Width, design.Height}));
    for (const TDesignControl& control : design.Controls) {
        code += ControlCode(control);
    }
    for (const TDesignMenuItem& item : design.Menu) {
        code += AddMenuLine(item) + QStringLiteral("\r\n");
    }
    for (const TDesignControl& control : design.Controls) {
        if (control.Kind != TDesignKind::Button) {
            code += EventHandlerCode(control.Name, control.Events);
        }
    }
    return code + EventHandlerCode(design.Name, design.Events);
}

bool DesignerBlockLines(const QString& text, QStringList& lines)
{
    TBlockPlace place;
    if (!FindBlock(text, place)) {
        return false;
    }
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    lines = text.mid(place.Start, place.End - place.Start).split(lineBreak);
    return true;
}

bool ReplaceDesignerBlock(QString& text, const QString& code)
{
    TBlockPlace place;
    if (!FindBlock(text, place)) {
        return false;
    }
    const QString block = QLatin1String(DesignStartMarker) + QStringLiteral("\r\n") +
                          QStringLiteral("// This code was created automatically. DO NOT EDIT !!!\r\n") + code +
                          QLatin1String(DesignEndMarker) + QStringLiteral("\r\n");
    if (place.HasStart) {
        text.remove(place.Start, place.End - place.Start);
    }
    text.insert(place.Start, block);
    return true;
}
