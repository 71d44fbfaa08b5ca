#pragma once

#include <QString>
#include <bit>
#include <cstdint>
#include <new>
#include <stdexcept>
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

// Int and Bool are read from the low bytes of the word they were written into.
static_assert(std::endian::native == std::endian::little);

class TVariant {
public:
    TVariant() noexcept { Raw.Word = 0; }
    TVariant(std::int32_t value) noexcept : Tag(TVarKind::Integer) { Raw.Word = static_cast<std::uint32_t>(value); }
    TVariant(double value) noexcept : Tag(TVarKind::Float) { Raw.Float = value; }
    TVariant(const QString& value) : Tag(TVarKind::String) { new (Raw.Text) QString(value); }
    TVariant(const char* value) : TVariant(QString::fromUtf8(value)) {}
    TVariant(bool value) noexcept : Tag(TVarKind::Boolean) { Raw.Word = value ? 1 : 0; }
    static TVariant FromDate(double days);

    // Values other than texts are copied as their one word; this is the hot path of every script.
    TVariant(const TVariant& other) : Tag(other.Tag)
    {
        if (Tag == TVarKind::String) {
            new (Raw.Text) QString(other.Text());
        } else {
            Raw.Word = other.Raw.Word;
        }
    }
    TVariant(TVariant&& other) noexcept : Tag(other.Tag)
    {
        if (Tag == TVarKind::String) {
            new (Raw.Text) QString(std::move(other.Text()));
        } else {
            Raw.Word = other.Raw.Word;
        }
    }
    TVariant& operator=(const TVariant& other)
    {
        if (!AssignedAsWord(other) && this != &other) {
            TVariant copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    TVariant& operator=(TVariant&& other) noexcept
    {
        if (!AssignedAsWord(other) && this != &other) {
            Clear();
            Tag = other.Tag;
            if (Tag == TVarKind::String) {
                new (Raw.Text) QString(std::move(other.Text()));
            } else {
                Raw.Word = other.Raw.Word;
            }
        }
        return *this;
    }
    ~TVariant()
    {
        if (Tag == TVarKind::String) {
            Text().~QString();
        }
    }

    TVarKind Kind() const { return Tag; }
    bool IsUnassigned() const { return Tag == TVarKind::Unassigned; }
    bool IsNumeric() const;

    // The conversions take the value's own kind inline; only other kinds pay for a call.
    std::int32_t ToInt() const { return Tag == TVarKind::Integer ? Raw.Int : ConvertToInt(); }
    double ToFloat() const { return Tag == TVarKind::Float ? Raw.Float : ConvertToFloat(); }
    QString ToString() const;
    bool ToBool() const { return Tag == TVarKind::Boolean ? Raw.Bool : ConvertToBool(); }
    // The characters of a text; 0 for every other kind.
    qsizetype TextLength() const { return Tag == TVarKind::String ? Text().size() : 0; }
    // Store a number in place.
    void SetInt(std::int32_t number)
    {
        Clear();
        Tag = TVarKind::Integer;
        Raw.Word = static_cast<std::uint32_t>(number);
    }
    void SetFloat(double number)
    {
        Clear();
        Tag = TVarKind::Float;
        Raw.Float = number;
    }
    void Clear()
    {
        if (Tag == TVarKind::String) {
            Text().~QString();
        }
        Tag = TVarKind::Unassigned;
    }
    // Exact equality of kind and value, for tests and the compiler; scripts compare with VarCompare.
    bool operator==(const TVariant& other) const;

private:
    // Neither value a text: the assignment is the tag and one word, done here.
    bool AssignedAsWord(const TVariant& other)
    {
        if (Tag == TVarKind::String || other.Tag == TVarKind::String) {
            return false;
        }
        Tag = other.Tag;
        Raw.Word = other.Raw.Word;
        return true;
    }
    std::int32_t ConvertToInt() const;
    double ConvertToFloat() const;
    bool ConvertToBool() const;
    QString& Text() { return *std::launder(reinterpret_cast<QString*>(Raw.Text)); }
    const QString& Text() const { return *std::launder(reinterpret_cast<const QString*>(Raw.Text)); }

    // A date keeps its days in Float. Every value but a text is written whole into Word (an
    // integer or Boolean zero-extended), so a copy moves one word: a value just returned from a
    // call is then read back by a load of the size it was stored with, which the processor
    // forwards at once, not by a wider load that waits for the store to reach the cache.
    union TRaw {
        std::int32_t Int;
        double Float;
        bool Bool;
        std::uint64_t Word;
        alignas(QString) unsigned char Text[sizeof(QString)];
    };
    TVarKind Tag = TVarKind::Unassigned;
    TRaw Raw;
};

// The name of a kind in conversion messages ("Integer", "Double", ...).
QString VarKindName(TVarKind kind);

// A run of slots: the data of a record, array, object or the whole stack.
using TData = std::vector<TVariant>;
