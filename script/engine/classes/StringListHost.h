#pragma once

#include "script/engine/units/UnitItems.h"

#include <QString>
#include <cstdint>
#include <stdexcept>
#include <vector>

// A failure of a script container (an index outside the list, a refused duplicate, a file that
// cannot be read or written); the script sees it as a catchable host error with this text.
class EListError : public std::runtime_error {
public:
    explicit EListError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The duplicate modes of a sorted list, numbered as the script constants dupIgnore, dupError and
// dupAccept, so a script's setting means what its name says.
enum class TDuplicates : std::int32_t { dupIgnore = 0, dupError = 1, dupAccept = 2 };

// The host list behind TStrings and TStringList: lines, each with an object number (0 = none),
// optionally kept sorted without regard to case.
class TScriptStringList : public TExternalObject {
public:
    int Count() const { return static_cast<int>(Lines.size()); }
    QString Get(int index) const;
    std::int32_t Object(int index) const;
    // At the sorted place in a sorted list, where the duplicate mode applies; else at the end.
    int AddObject(const QString& line, std::int32_t object);
    void InsertObject(int index, const QString& line, std::int32_t object);
    void Delete(int index);
    void Exchange(int index1, int index2);
    void Move(int curIndex, int newIndex);
    void Clear() { Lines.clear(); }
    void AddStrings(const TScriptStringList& other);

    // First line equal to text without regard to case, or -1.
    int IndexOf(const QString& text) const;
    int IndexOfName(const QString& name) const;
    int IndexOfObject(std::int32_t object) const;
    QString Value(const QString& name) const;
    QString Name(int index) const;

    // Bisection in a sorted list: whether text is there, and its index or where it would go.
    bool Find(const QString& text, int& index) const;
    void Sort();
    bool Sorted() const { return IsSorted; }
    void SetSorted(bool sorted);
    TDuplicates Duplicates() const { return DuplicateMode; }
    void SetDuplicates(std::int32_t mode);

    // Every line followed by CR LF; setting splits at CR LF, CR or LF.
    QString Text() const;
    void SetText(const QString& text);
    QString CommaText() const;
    void SetCommaText(const QString& text);
    // Files are read as UTF-8 when they are valid UTF-8, else as Windows-1252; written as
    // Windows-1252 when every character fits, else as UTF-8.
    void LoadFromFile(const QString& fileName);
    void SaveToFile(const QString& fileName) const;

private:
    struct TLine {
        QString Text;
        std::int32_t Object = 0;
    };
    void CheckIndex(int index) const;
    void CheckUnsorted() const;

    std::vector<TLine> Lines;
    bool IsSorted = false;
    TDuplicates DuplicateMode = TDuplicates::dupIgnore;
};
