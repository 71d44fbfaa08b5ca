/*
 * Reads a sensor's information entries for the graph windows and opens the editor on them. Reading
 * copies the entries of a time range into the window's list and logs a failure, while the two
 * editor calls show theirs in a message. Each call loads a TInfoData of its own; for an editor,
 * Show ties that object to the form, which stays open after the call, and connects the window's
 * callback to the form's changes.
 */
#include "app/wiring/GraphInfoEntries.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ServiceRegistry.h"
#include "core/db/WorkspaceTables.h"
#include "graph/window/GraphInfoService.h"
#include "platform/table/Table.h"
#include "shell/info/InfoData.h"
#include "shell/ui/InfoForm.h"

#include <algorithm>
#include <memory>

namespace {

bool InfoTableExists(const TGraphInfoSource& source)
{
    TTable table;
    table.DatabaseName = source.StationFolder;
    table.TableName = InfoTableName(source.Sensor);
    return table.Exists();
}

// Keeps the entries a new-entry editor writes into for as long as the editor lives.
class TInfoDataHolder : public QObject {
public:
    // As a child of the form it is deleted by Qt after TInfoForm's own destructor has run, so the
    // data are still there while the form is taken down.
    TInfoDataHolder(std::unique_ptr<TInfoData> data, QObject* owner) : QObject(owner), Data(std::move(data)) {}
    std::unique_ptr<TInfoData> Data;
};

class TGraphInfoEntries : public IGraphInfoService {
public:
    bool LoadEntries(const TGraphInfoSource& source, double from, double to,
                     std::vector<TGraphInfoEntry>& entries) override
    {
        // Entries are appended and the list is not cleared first. Loading is complete before the
        // first entry is passed on, so a table that cannot be read adds nothing.
        return ForEachEntry(source, from, to, [&entries](const TV3Info& info) {
            entries.push_back({info.Time, info.Kind, info.ShownValue, info.Note});
        });
    }

    void EditInfo(QWidget* window, const TGraphInfoSource& source, double time,
                  std::function<void()> changed) override
    {
        try {
            auto data = std::make_unique<TInfoData>(source.StationFolder, source.Sensor, source.Cursor);
            // The range leaves out its start and includes its end, so it begins a tenth of a
            // second early: for 12:00:00.0 it covers what lies after 11:59:59.9 up to 12:00:00.0
            // itself.
            data->LoadRange(time - TenthOfSecond, time);
            const std::vector<TV3Info>& entries = data->Entries();
            // Times are doubles, so they are matched with SameTime instead of ==; of several
            // matches the first is edited. Without a match no editor opens.
            const auto entry = std::find_if(entries.begin(), entries.end(),
                                            [time](const TV3Info& info) { return SameTime(info.Time, time); });
            if (entry == entries.end())
                return;
            auto* form = new TInfoForm(entry->Kind, &*entry, *data, source.Decimals, window);
            // Moving the unique_ptr leaves the TInfoData at its address, so what the form was
            // built on stays valid.
            Show(form, std::move(data), std::move(changed));
        } catch (const std::exception& error) {
            ShowMessage(QString::fromLocal8Bit(error.what()));
        }
    }

    void NewInfo(QWidget* window, const TGraphInfoSource& source, std::optional<double> rulerTime,
                 std::function<void()> changed) override
    {
        try {
            if (!InfoTableExists(source)) {
                // Text 605 is for a source without a sensor, 606 for one with a sensor. The table
                // is created only after OK, and no editor opens when the user cancels or the
                // creation fails.
                const int missing = source.Sensor.isEmpty() ? 605 : 606;
                if (!AskUser({.Text = LangText(missing) + QLatin1Char('\r') + LangText(607),
                              .Buttons = TQuestionButtons::OkCancel})
                    || !CreateInfoDataTable(source.StationFolder, InfoTableName(source.Sensor)))
                    return;
            }
            auto data = std::make_unique<TInfoData>(source.StationFolder, source.Sensor, source.Cursor);
            // The null pointer stands where EditInfo passes the entry found: there is no stored
            // entry to begin with.
            auto* form = new TInfoForm(ikText, nullptr, *data, source.Decimals, window, rulerTime);
            Show(form, std::move(data), std::move(changed));
        } catch (const std::exception& error) {
            ShowMessage(QString::fromLocal8Bit(error.what()));
        }
    }

private:
    // The editor keeps its entries for as long as it lives; what it saves reaches the window.
    static void Show(TInfoForm* form, std::unique_ptr<TInfoData> data, std::function<void()> changed)
    {
        // The parent owns the holder, so the pointer need not be kept.
        new TInfoDataHolder(std::move(data), form);
        // An empty function is left unconnected, since calling it would throw. With the form as
        // the context, the connection ends together with the form.
        if (changed)
            QObject::connect(form, &TInfoForm::EntriesChanged, form, std::move(changed));
        form->show();
    }

    // Calls take for each entry after from up to and including to; false when the entries'
    // table is missing or cannot be read (logged).
    template <class Take>
    static bool ForEachEntry(const TGraphInfoSource& source, double from, double to, Take take)
    {
        // An exception from take is caught here as well; entries passed on before it stay with the
        // caller.
        try {
            if (!InfoTableExists(source))
                return false;
            TInfoData data(source.StationFolder, source.Sensor, source.Cursor);
            data.LoadRange(from, to);
            for (const TV3Info& info : data.Entries())
                take(info);
            return true;
        } catch (const std::exception& error) {
            LogProgramLine(QString::fromLocal8Bit(error.what()));
            return false;
        }
    }
};

} // namespace

void RegisterGraphInfoEntries(bool on)
{
    static TGraphInfoEntries entries;
    TService<IGraphInfoService>::Register(on ? &entries : nullptr);
}
