#pragma once

// The designer's property inspector: the properties or the events of the selected control (or of
// the window) as name and value rows. An edited value is applied at once; a double click on an
// event row creates or shows its handler procedure in the script.

#include "script/env/DesignerTools.h"

#include <QWidget>
#include <functional>

class QPlainTextEdit;
class QPushButton;
class QTabBar;
class QTableWidget;

class TInspectorForm : public QWidget {
    Q_OBJECT
public:
    explicit TInspectorForm(QWidget* designer);

    bool EventsShown() const;
    void ShowRows(const TInspectorRows& rows);
    TInspectorRows Rows() const;
    QTableWidget* Grid() const { return grid; }

    std::function<void()> Refill;                             // the tab changed
    std::function<void(const TInspectorRows& rows)> Apply;    // a value was edited
    std::function<void(const QString& event, const QString& procedure)> OpenHandler; // double click on an event
    // The values a row's cell offers in a drop-down list that also takes typed text; none: a
    // plain text cell.
    std::function<QStringList(const QString& row)> Choices;
    QStringList ChoicesOf(int row) const;
    // The long texts (a combo box's items, a memo's text) edited in the text box; and the picture
    // file of an image, chosen in a file dialog. A button in their cell opens them.
    std::function<bool()> SelectionHasLines;
    std::function<QStringList()> ReadLines;
    std::function<void(const QStringList& lines)> StoreLines;
    std::function<QString()> ChoosePictureFile;
    std::function<void(const QString& file)> StorePictureFile;

    // Text mode: the text box over the grid with OK and Cancel; the text box takes the focus.
    void EditLines();
    void CloseTextBox(bool store);
    // The file dialog for an image's picture.
    void ChoosePicture();

private:
    void AddCellButton(int row, void (TInspectorForm::*open)());

    QTabBar* tabs;
    QTableWidget* grid;
    QPlainTextEdit* textBox;
    QPushButton* textOk;
    QPushButton* textCancel;
    bool filling = false;
};
