#pragma once

// Building blocks of the tabbed configuration dialogs: a sheet with a form layout, and labelled
// edits and lists on it, each with its object name and the label's text id.

#include <QString>
#include <QStringList>

class QComboBox;
class QDialog;
class QLabel;
class QPushButton;
class QLineEdit;
class QTabWidget;
class QWidget;

// The sheet keeps its caption's text id in the property "textId" (0: the name is the caption).
QWidget* AddDialogSheet(QTabWidget* pages, const char* name, int textId);
// The label is named after the control + "Label"; labelId 0 takes the fixed label text.
QLineEdit* AddSheetEdit(QWidget* sheet, const char* name, int labelId, int maxLength, const QString& label = {});
QComboBox* AddSheetCombo(QWidget* sheet, const char* name, int labelId, const QStringList& items);
// Sets the captions of the sheets from their text ids.
void TranslateSheetCaptions(QTabWidget* pages);
// Shows or hides a sheet's tab; a hidden tab is also disabled, so Ctrl+Tab passes it by.
void SetSheetShown(QTabWidget* pages, QWidget* sheet, bool shown);

// The frame around the pages: below them a label for why OK is disabled ("RightsLabel") and the
// OK and Cancel buttons with the given object names; Cancel rejects the dialog. Leaving a field for
// either runs no leave check (core/ui/LeaveChecks.h): the dialog's OK runs RecheckLeftFields.
struct TDialogFrame {
    QPushButton* Ok;
    QLabel* Rights;
};
TDialogFrame BuildDialogFrame(QDialog* dialog, QWidget* pages, const char* okName, const char* cancelName);

// However the dialog ends, the main window's map draws its current values at once when it shows
// them: saving may have redrawn the map without them.
void DrawLiveValuesWhenFinished(QDialog* dialog);
