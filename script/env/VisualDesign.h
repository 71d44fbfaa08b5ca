#pragma once

// The design of a script window as the visual designer edits it, and its block in the script
// text: ordinary calls of the window-building script functions between two marker lines, read
// into a design when the designer opens and written back from it when the designer closes.
// Texts are written in single quotes with a quote inside doubled (valid script code) and read back
// the same way, so captions with quotes survive.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <stdexcept>
#include <vector>

// A line of the block that cannot be read: a bad or repeated control name, a number that is not
// a whole number, a check state that is no truth value. Reading stops at that line.
class EDesignError : public std::runtime_error {
public:
    explicit EDesignError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Event name -> procedure name, in the order first recorded; event names compare in any case.
class TEventBindings {
public:
    struct TEntry {
        QString Event;
        QString Procedure;
    };
    // Binds event to procedure; an empty procedure removes the binding.
    void Bind(const QString& event, const QString& procedure);
    QString Of(const QString& event) const;
    const std::vector<TEntry>& Entries() const { return entries; }

private:
    std::vector<TEntry> entries;
};

enum class TDesignKind { Button, CheckBox, Edit, Label, DatePicker, TimePicker, Image, ScrollBar, ComboBox, Memo };

struct TDesignControl {
    TDesignKind Kind = TDesignKind::Label;
    QString Name;
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    TEventBindings Events;
    QString Caption;          // button, check box, label
    bool Checked = false;     // check box
    QString Text;             // edit field (its name when it has no text)
    QStringList Lines;        // memo text, combo box items
    QDate Date;               // date picker
    QTime Time{0, 0, 0};      // time picker
    QString PictureFile;      // image
    int Position = 0;         // scroll bar
    int Minimum = 0;
    int Maximum = 100;
    bool Vertical = false;
};

struct TDesignMenuItem {
    QString Name;
    QString Caption;
    QString Handler;
    QString Parent; // empty for a top-level item
};

struct TVisualDesign {
    QString Name = QStringLiteral("VisualDesignForm");
    QString Caption = QStringLiteral("Visual Designer");
    int Width = 554;
    int Height = 577;
    int Left = 0;  // where the designer's window stands on the screen; the block does not keep it
    int Top = 0;
    TEventBindings Events;
    std::vector<TDesignControl> Controls; // in the window's child order
    std::vector<TDesignMenuItem> Menu;    // in creation order

    TDesignControl* FindControl(const QString& name);
    const TDesignMenuItem* FindMenuItem(const QString& name) const;
};

// Where a control of the kind enters the child order when it is added or brought to the front:
// the end of its group. Images, which have no window of their own, stay below all other controls.
std::vector<TDesignControl>::iterator GroupEnd(std::vector<TDesignControl>& controls, TDesignKind kind);

// A truth value as the window functions read it: "True" or "False" in any case, or a whole
// number (0 false); raises EDesignError for anything else.
bool TruthValue(const QString& text);

// The arguments of the call on line: after the line's first "(", split at commas outside texts
// and brackets, each unquoted (texts lose their quotes, doubled quotes become one; memo texts
// joined with +#13#10+ become lines).
QStringList DesignArguments(const QString& line);

// Adds what each line describes to design; lines that are no designer call, have too few
// arguments or name a missing control are passed over. Raises EDesignError at a line that cannot
// be read; the lines before it stay read.
void LoadDesign(TVisualDesign& design, const QStringList& lines);

// The call that makes a menu item (parent '' for a top-level item).
QString AddMenuLine(const TDesignMenuItem& item);

// The calls that describe design, each line ending in CR LF.
QString CreateDesignCode(const TVisualDesign& design);

// ---- The block in the script text
inline constexpr char DesignStartMarker[] = "// *** VisualFormStart";
inline constexpr char DesignEndMarker[] = "// *** VisualFormEnd";

// The lines the designer reads from a script: the block, or the first line of a script without one.
// False when the text has a start marker but no end marker, so no block can be told apart.
bool DesignerBlockLines(const QString& text, QStringList& lines);
// text with its block replaced by the block of code (a script without a block gets it at its
// beginning). False, leaving text alone, when it has a start marker but no end marker.
bool ReplaceDesignerBlock(QString& text, const QString& code);
