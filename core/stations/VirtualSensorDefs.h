#pragma once

// Stored definitions of virtual sensors: what a formula, ETA, table or time-correction sensor
// computes from which sources. A sensor record owns one definition of the kind its VirtualType
// names; the definition lives in the station folder in the table SCV<kind><sensor>.DB.

#include <QString>
#include <array>
#include <memory>

class TTable;

// 1-based fixed-size array: the records number their repeated fields from 1 (MapX[1..5],
// SourceStation[1..6]); index 0 or beyond N raises std::out_of_range.
template <class T, int N>
struct TOneBasedArray {
    std::array<T, N> Items{};
    T& operator[](int i) { return Items.at(static_cast<size_t>(i - 1)); }
    const T& operator[](int i) const { return Items.at(static_cast<size_t>(i - 1)); }
    static constexpr int Count() { return N; }
    void Fill(const T& value) { Items.fill(value); }
    bool operator==(const TOneBasedArray&) const = default;
};

constexpr int ViSsSourceCount = 6;

enum TVirtualType { vtNone = 0, vtFormula = 1, vtEta = 2, vtTable = 3, vtTimeCorrection = 4 };

// Sources and settings common to every kind of virtual sensor.
class TViSs {
public:
    TViSs();
    virtual ~TViSs() = default;
    virtual int VirtualType() const = 0;
    // A copy of the same kind; sensor records are copied by value and each owns its definition.
    virtual std::unique_ptr<TViSs> Clone() const = 0;

    TOneBasedArray<QString, ViSsSourceCount> SourceStation;  // 10 characters
    TOneBasedArray<QString, ViSsSourceCount> SourceSensor;   // 4 characters
    TOneBasedArray<bool, ViSsSourceCount> SourceInterpolate;
    TOneBasedArray<int, ViSsSourceCount> SourceParam;      // one digit
    TOneBasedArray<double, ViSsSourceCount> SourceOffset;  // days
    int InvalidSourceMode = 0;  // 0 value 0, 1 last valid value, 2 stays invalid
    double ValidFrom = 0;       // TDateTime from which the sensor is computed

protected:
    TViSs(const TViSs&) = default;
};

class TViFormel : public TViSs {
public:
    TViFormel();
    int VirtualType() const override { return vtFormula; }
    std::unique_ptr<TViSs> Clone() const override;

    TOneBasedArray<QString, ViSsSourceCount> Formula;    // each "0" by default
    TOneBasedArray<QString, ViSsSourceCount> Condition;  // [2..6] "False" by default; [1] unused
    float Y0 = 0;
};

class TViETA : public TViSs {
public:
    int VirtualType() const override { return vtEta; }
    std::unique_ptr<TViSs> Clone() const override;
    int EtaParam = 0;
};

class TViTabelle : public TViSs {
public:
    int VirtualType() const override { return vtTable; }
    std::unique_ptr<TViSs> Clone() const override;
    int TableParam = 0;
};

class TViTimeCorrection : public TViSs {
public:
    int VirtualType() const override { return vtTimeCorrection; }
    std::unique_ptr<TViSs> Clone() const override;
    int CorrectionMode = 0;
    int CorrectionUTC = 0;
    int CorrectionUnit = 1;
};

// The definition object of a kind 1..4 with its defaults; null for any other kind.
std::unique_ptr<TViSs> CreateVirtualDefinition(int virtualType);

// Owning holder with value semantics: copying a sensor record copies its definition.
class TVirtualDefPtr {
public:
    TVirtualDefPtr() = default;
    TVirtualDefPtr(std::unique_ptr<TViSs> def) : def(std::move(def)) {}
    TVirtualDefPtr(const TVirtualDefPtr& other) : def(other.def ? other.def->Clone() : nullptr) {}
    TVirtualDefPtr(TVirtualDefPtr&&) noexcept = default;
    TVirtualDefPtr& operator=(const TVirtualDefPtr& other)
    {
        if (this != &other)
            def = other.def ? other.def->Clone() : nullptr;
        return *this;
    }
    TVirtualDefPtr& operator=(TVirtualDefPtr&&) noexcept = default;
    TVirtualDefPtr& operator=(std::unique_ptr<TViSs> d)
    {
        def = std::move(d);
        return *this;
    }

    TViSs* get() const { return def.get(); }
    TViSs* operator->() const { return def.get(); }
    TViSs& operator*() const { return *def; }
    explicit operator bool() const { return def != nullptr; }
    void reset() { def.reset(); }
    template <class T>
    T* As() const
    {
        return dynamic_cast<T*>(def.get());
    }

private:
    std::unique_ptr<TViSs> def;
};

// ---- Definition tables

// "SCV" + kind digit + the checked 4-character sensor number (EInvalidNumber for a bad number).
QString VirtualDefTableName(int virtualType, const QString& sensor);
// Width of the SENSOR cell of the kind's table (200, 50, 200, 100).
int VirtualDefCellWidth(int virtualType);
// The widths of a formula sensor's FORMEL and IF_ columns: the longest formula and condition.
constexpr int FormulaCellWidth = 200;
constexpr int ConditionCellWidth = 100;

// Creates the empty definition table of the kind in the station folder (replacing none).
void CreateVirtualDefTable(const QString& stationFolder, int virtualType, const QString& sensor);

// Packed SENSOR cells of the header row and of source row j (1-based), each the cell width long.
QString BuildVirtualHeaderCell(const TViSs& def);
QString BuildVirtualSourceCell(const TViSs& def, int j);
// Fills the definition from those cells. A float that does not parse (or a blank Y0) leaves the
// field at its default and is reported through the program log with context (station/sensor).
void ParseVirtualHeaderCell(const QString& cell, TViSs& def, const QString& context);
void ParseVirtualSourceCell(const QString& cell, int j, TViSs& def);

// Fills def from SCV<kind><sensor> of the station folder; false (def unchanged) when the table
// does not exist. Database errors propagate.
bool ReadVirtualDefinition(const QString& stationFolder, const QString& sensor, TViSs& def);

// Replaces the rows of SCV<kind><sensor> (creating the table when missing) in one transaction:
// after a failure or a crash the table holds the old definition or the new one, never neither.
void WriteVirtualDefinition(const QString& stationFolder, const QString& sensor, const TViSs& def);
