/*
 * Ties dialog controls to option variables by storing, for each pair, one function that shows the
 * option in its control and one that reads it back. The typed binders all end in Bind, and Show
 * and Read then run the stored functions in binding order. The functions keep the control's
 * pointer and a reference to the option, so both must outlive the last Show or Read.
 */
#include "shell/ui/OptionBindings.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <algorithm>

void TOptionBindings::Bind(std::function<void()> show, std::function<void()> read)
{
    shows.push_back(std::move(show));
    reads.push_back(std::move(read));
}

void TOptionBindings::Check(QAbstractButton* box, bool& option)
{
    Bind([box, &option] { box->setChecked(option); }, [box, &option] { option = box->isChecked(); });
}

void TOptionBindings::Text(QLineEdit* edit, QString& option, bool trimmed)
{
    Bind([edit, &option] { edit->setText(option); },
         [edit, &option, trimmed] { option = trimmed ? edit->text().trimmed() : edit->text(); });
}

// With offset 1, an option of 3 selects item 2, and reading item 2 gives 3 again.
void TOptionBindings::Index(QComboBox* combo, int& option, int offset)
{
    // A stored value the list does not offer shows no item and is kept until the user picks one.
    Bind([combo, &option, offset] { combo->setCurrentIndex(option - offset); },
         [combo, &option, offset] {
             if (combo->currentIndex() >= 0)
                 option = combo->currentIndex() + offset;
         });
}

void TOptionBindings::Value(QAbstractSlider* slider, int& option)
{
    Bind([slider, &option] { slider->setValue(option); }, [slider, &option] { option = slider->value(); });
}

void TOptionBindings::Value(QSpinBox* spin, int& option)
{
    Bind([spin, &option] { spin->setValue(option); }, [spin, &option] { option = spin->value(); });
}

void TOptionBindings::Choice(QComboBox* combo, QString& option, const std::vector<QString>& values)
{
    // The text list is captured by value, so the caller's vector may go. An option not in it
    // selects index -1, and Read then leaves the option as it was.
    Bind(
        [combo, &option, values] {
            const auto found = std::find(values.begin(), values.end(), option);
            combo->setCurrentIndex(found == values.end() ? -1 : static_cast<int>(found - values.begin()));
        },
        [combo, &option, values] {
            const int index = combo->currentIndex();
            if (index >= 0 && index < static_cast<int>(values.size()))
                option = values[index];
        });
}

void TOptionBindings::Show() const
{
    for (const auto& show : shows)
        show();
}

void TOptionBindings::Read() const
{
    for (const auto& read : reads)
        read();
}
