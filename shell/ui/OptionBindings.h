#pragma once

#include <QString>
#include <functional>
#include <vector>

class QAbstractButton;
class QAbstractSlider;
class QComboBox;
class QLineEdit;
class QSpinBox;

// Pairs of "show the option in its control" and "read the control into the option", so a
// dialog fills and reads back all of its controls by one rule each, in the order they were bound.
class TOptionBindings {
public:
    void Bind(std::function<void()> show, std::function<void()> read);

    void Check(QAbstractButton* box, bool& option);
    void Text(QLineEdit* edit, QString& option, bool trimmed = false);
    // The item index + offset is the option.
    void Index(QComboBox* combo, int& option, int offset = 0);
    void Value(QAbstractSlider* slider, int& option);
    void Value(QSpinBox* spin, int& option);
    // A combo whose items stand for the given option texts, in order; an unknown text shows item 0.
    void Choice(QComboBox* combo, QString& option, const std::vector<QString>& values);

    void Show() const;
    void Read() const;

private:
    std::vector<std::function<void()>> shows;
    std::vector<std::function<void()>> reads;
};
