#pragma once

// The stability criteria of the sonde's parameters: per parameter whether it takes part, the
// largest change allowed (absolute or in percent) and over how many samples; saved into
// "QVStability.txt" of the given folder.

#include "sonde/window/SondeStabilityCriteria.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

class TStabilityConfigurationForm : public QDialog {
    Q_OBJECT
public:
    TStabilityConfigurationForm(const QList<TParameterSetup>& parameters, const QString& folder, QWidget* parent);
    // The edits into the selected row; false (with a message, focus on the change) when the
    // change is not a number.
    bool UpdateCurrentItem();
    void Save();

private:
    void ShowRow(QTreeWidgetItem* item);
    TStabilityRow Row(const QTreeWidgetItem* item) const;

    QList<TParameterSetup> parameters;
    QString fileName;
    QTreeWidget* list;
    QLineEdit* parameterEdit;
    QLineEdit* deltaEdit;
    QComboBox* unitBox;
    QSpinBox* samplesEdit;
};
