// Every reader of numbers that a user types, a file holds, a browser passes or a peer sends, on the
// same texts: "nan" and the infinities are no numbers anywhere, a value beyond the stored width is
// refused, and either decimal separator reads where the reader takes the first "," or ".".

#include "automation/web/WebPages.h"
#include "core/base/DateHelpers.h"
#include "core/base/TextHelpers.h"
#include "core/stations/CellColumns.h"
#include "evaluation/contour/ContourLevels.h"
#include "graph/window/AxisLimits.h"
#include "graph/window/MultiGraphScaling.h"
#include "intake/import/ImportValueText.h"
#include "platform/dbase/DbfFile.h"
#include "script/engine/base/Variant.h"
#include "script/env/functions/StationXmlTags.h"
#include "shell/info/InfoEditing.h"
#include "sonde/protocol/SondeEncodings.h"
#include "sonde/window/SondeLevels.h"
#include "sonde/window/SondeMonitoring.h"
#include "sonde/window/SondeStabilityCriteria.h"

#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <optional>

namespace {

using TReaderAnswer = std::optional<double>;
using TReaderFunction = std::function<TReaderAnswer(const QString&)>;

// The value a reader leaves in its argument, when it reads.
template <typename TValue, typename TRead>
TReaderAnswer ReadInto(TRead read)
{
    // The start value only matters if a reader reports success without writing: the answer would
    // then be 0 and miss the expected one. The condition runs before value is copied, so the copy
    // holds what the reader wrote; a float is widened to double here.
    TValue value = 0;
    return read(value) ? TReaderAnswer(value) : std::nullopt;
}

// A reader that gives a fallback for what it cannot read: the fallback counts as refused.
TReaderAnswer UnlessFallback(double value, double fallback)
{
    // A text that truly reads as the fallback would count as refused too, so a row needs a
    // fallback that none of the sample texts can give, such as -7 beside " 7 ".
    return value == fallback ? std::nullopt : TReaderAnswer(value);
}

// For readers that refuse by throwing: an exception of whatever type becomes an empty answer, so
// one bad text doesn't end the whole table.
template <typename TRead>
TReaderAnswer UnlessRaised(TRead read)
{
    try {
        return read();
    } catch (...) {
        return std::nullopt;
    }
}

// 1e999 is well formed but exceeds the range of a double (about 1.8e308), so it tests overflow
// apart from the spelled infinities. " 7 " tests surrounding blanks.
const char* const ReaderTexts[] = {"nan", "inf", "-inf", "1e999", "12,5", "12.5", "", " 7 "};
constexpr int ReaderTextCount = int(std::size(ReaderTexts));

// One reader with its expected answers, which stand in the order of ReaderTexts: answers[4]
// belongs to "12,5". A text added there needs a further answer in every row.
struct TReaderRow {
    const char* reader;
    TReaderFunction read;
    const char* answers[ReaderTextCount];  // "-": refused
};

}  // namespace

TEST(NumberReaders, NoReaderTakesNanOrInfinityAndEachTakesItsSeparators)
{
    TFormatSettings settings = FormatSettings();
    // The format settings are shared by the whole process, so they are kept here and put back
    // after the loop. With the point set as decimal separator, a row that accepts "12,5" shows
    // that its reader takes the comma regardless of the setting.
    const TFormatSettings previous = settings;
    settings.DecimalSeparator = u'.';
    settings.TimeSeparator = u':';
    SetFormatSettings(settings);
    // The last two rows differ on purpose: script text refuses the comma, and the dBase reader has
    // no way to refuse, so it answers 0 where others give "-".
    const TReaderRow rows[] = {
        {"TryStrToFloatLocal", [](const QString& t) { return ReadInto<double>([&](double& v) { return TryStrToFloatLocal(t, v); }); },
         {"-", "-", "-", "-", "12.5", "12.5", "-", "7"}},
        {"TryStrToSingleLocal", [](const QString& t) { return ReadInto<float>([&](float& v) { return TryStrToSingleLocal(t, v); }); },
         {"-", "-", "-", "-", "12.5", "12.5", "-", "7"}},
        {"StrToFloatTolerant", [](const QString& t) { return UnlessFallback(StrToFloatTolerant(t, -7), -7); },
         {"-", "-", "-", "-", "12.5", "12.5", "-", "7"}},
        {"table cell", [](const QString& t) { return ReadInto<double>([&](double& v) { return TryParseCellFloat(t, v); }); },
         {"-", "-", "-", "-", "12.5", "12.5", "-", "7"}},
        {"contour level", [](const QString& t) { return ParseLevelNumber(t); },
         {"-", "-", "-", "-", "12.5", "12.5", "-", "7"}},
        {"graph axis limit",
         [](const QString& t) {
             // hi is the limit being set and lo stays 0, so 7 and 12.5 are both valid upper
             // limits. Starting hi at 100 makes a call that succeeds without storing anything show
             // up as 100.
             return ReadInto<double>([&](double& hi) { double lo = 0; hi = 100; return ApplyAxisLimit(t, true, lo, hi); });
         },
         {"-", "-", "-", "-", "12.5", "12.5", "-", "7"}},
        {"multigraph slot limit",
         [](const QString& t) {
             return ReadInto<double>([&](double& hi) {
                 double lo = 0;
                 hi = 100;
                 // The outcome has to be Applied; whatever else the call returns counts as
                 // refused.
                 return ApplySlotLimit(t, true, false, lo, hi) == TSlotLimitOutcome::Applied;
             });
         },
         {"-", "-", "-", "-", "12.5", "12.5", "-", "7"}},
        {"info value", [](const QString& t) { return UnlessFallback(ParseInfoValue(t), MissingInfoValue); },
         {"-", "-", "-", "-", "12.5", "12.5", "-", "7"}},
        {"sonde revision", [](const QString& t) { return UnlessFallback(SondeRevisionNumber(t), 0); },
         {"-", "-", "-", "-", "12.5", "12.5", "-", "7"}},
        {"stability delta", [](const QString& t) { return StabilityDelta(t); },
         {"-", "-", "-", "-", "12.5", "12.5", "-", "7"}},
        {"depth increment", [](const QString& t) { QString error; return ParseDepthIncrement(t, 2, error); },
         {"-", "-", "-", "-", "12.5", "12.5", "-", "7"}},
        {"sonde setting %6.2f",
         [](const QString& t) {
             return UnlessRaised([&] {
                 const QString shown = FormatSondeValue("%6.2f", EncodeSondeValue(t, "%6.2f")).trimmed();
                 return TReaderAnswer(shown.toDouble());
             });
         },
         {"-", "-", "-", "-", "12.5", "12.5", "-", "7"}},
        {"import value", [](const QString& t) { return ReadInto<double>([&](double& v) { return ReadStorableNumber(t, v); }); },
         {"-", "-", "-", "-", "12.5", "12.5", "-", "7"}},
        {"import time 10:15:<seconds>",
         [](const QString& t) {
             const TReaderAnswer fraction =
                 ReadInto<double>([&](double& f) { return ReadTimeOfDay(QStringLiteral("10:15:") + t, f); });
             // Turns the fraction of a day back into the seconds alone. A day has 864000000
             // ten-thousandths of a second and 10:15:00 is 369000000 of them; 10:15:12.5 gives
             // 369125000, leaving 125000, or 12.5 seconds. Rounding before the division removes
             // the floating-point error of the fraction.
             return fraction ? TReaderAnswer(std::round(*fraction * 864000000 - 369000000) / 10000) : std::nullopt;
         },
         {"-", "-", "-", "-", "12.5", "12.5", "-", "7"}},
        {"web ymin/ymax",
         [](const QString& t) {
             // The text is passed as the bytes of a request and decoded first, so this row covers
             // the decoding and the number reader together.
             return ReadInto<float>([&](float& v) { return TryStrToSingleLocal(UrlDecodeNumber(t.toLatin1()), v); });
         },
         {"-", "-", "-", "-", "12.5", "12.5", "-", "7"}},
        {"station description tag",
         [](const QString& t) {
             // Both ways of refusing, the fallback -7 and an exception, end as the same empty
             // answer.
             return UnlessRaised([&] { return UnlessFallback(XmlFloat("<V>" + t + "</V>", "V", -7), -7); });
         },
         {"-", "-", "-", "-", "12.5", "12.5", "-", "7"}},
        {"script text as number", [](const QString& t) { return UnlessRaised([&] { return TReaderAnswer(TVariant(t).ToFloat()); }); },
         {"-", "-", "-", "-", "-", "12.5", "-", "7"}},
        {"dBase number", [](const QString& t) { return TReaderAnswer(TDbfFile::NumberOf(t)); },
         {"0", "0", "0", "0", "0", "12.5", "0", "7"}},
    };
    for (const TReaderRow& row : rows)
        for (int i = 0; i < ReaderTextCount; ++i) {
            const TReaderAnswer answer = row.read(QString::fromLatin1(ReaderTexts[i]));
            // Answers are compared as text, so 12.5 from a float and from a double both read
            // "12.5" and a refusal has its own sign. EXPECT lets the loop go on, and one run names
            // each failing pair of reader and text.
            EXPECT_EQ(answer ? QString::number(*answer) : QStringLiteral("-"), row.answers[i])
                << row.reader << " on \"" << ReaderTexts[i] << "\"";
        }
    SetFormatSettings(previous);
}
