#pragma once

#include <QString>
#include <cstdint>
#include <stdexcept>
#include <variant>
#include <vector>

// The value of one slot of script data: unassigned, a 32-bit integer, a double, a text, a Boolean
// or a date (days since 30 December 1899 with the time as fraction). Scripts compute on these
// values; records, arrays and objects are spread over consecutive slots of a TData.
enum class TVarKind : std::uint8_t { Unassigned, Integer, Float, String, Boolean, Date };

// A value that cannot be converted to the kind asked for, or an operation the kinds do not allow.
class EVariantError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TVariant {
public:
    TVariant() = default;
    TVariant(std::int32_t value) : Value(value) {}
    TVariant(double value) : Value(value) {}
    TVariant(const QString& value) : Value(value) {}
    TVariant(const char* value) : Value(QString::fromUtf8(value)) {}
    TVariant(bool value) : Value(value) {}
    static TVariant FromDate(double days);

    TVarKind Kind() const { return static_cast<TVarKind>(Value.index()); }
    bool IsUnassigned() const { return Kind() == TVarKind::Unassigned; }
    bool IsNumeric() const;

    // The conversions take the value's own kind inline; only other kinds pay for a call.
    std::int32_t ToInt() const
    {
        const auto* value = std::get_if<std::int32_t>(&Value);
        return value != nullptr ? *value : ConvertToInt();
    }
    double ToFloat() const
    {
        const auto* value = std::get_if<double>(&Value);
        return value != nullptr ? *value : ConvertToFloat();
    }
    QString ToString() const;
    bool ToBool() const
    {
        const auto* value = std::get_if<bool>(&Value);
        return value != nullptr ? *value : ConvertToBool();
    }
    // Store a number in place when the slot holds that kind already.
    void SetInt(std::int32_t number)
    {
        if (auto* value = std::get_if<std::int32_t>(&Value)) {
            *value = number;
        } else {
            Value = number;
        }
    }
    void SetFloat(double number)
    {
        if (auto* value = std::get_if<double>(&Value)) {
            *value = number;
        } else {
            Value = number;
        }
    }
    void Clear() { Value.emplace<std::monostate>(); }
    // Exact equality of kind and value, for tests and the compiler; scripts compare with VarCompare.
    bool operator==(const TVariant& other) const = default;

private:
    std::int32_t ConvertToInt() const;
    double ConvertToFloat() const;
    bool ConvertToBool() const;

    struct TDateValue {
        double Days = 0;
        bool operator==(const TDateValue&) const = default;
    };
    std::variant<std::monostate, std::int32_t, double, QString, bool, TDateValue> Value;
};

// The name of a kind in conversion messages ("Integer", "Double", ...).
QString VarKindName(TVarKind kind);

// A run of slots: the data of a record, array, object or the whole stack.
using TData = std::vector<TVariant>;
