// The byte layout of the series store: 6-byte reals, block headers, value records, the header
// figures every writer computes, and how readers validate a block.

#include "core/base/DateHelpers.h"
#include "core/base/Real48.h"
#include "core/series/SensorDataStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Pins down the byte layout of the store from the bottom up: the 6-byte real, then block headers
// and value records, then the figures computed for a header, validation, and appending to a data
// file. Small helpers build expected byte rows and read fields at raw offsets, so the layout tests
// compare against fixed positions and not merely against the decoder. The file tests append
// through TSensorDataFile, then check offsets and sizes or read the blocks back. Every test builds
// its own data or temporary directory, so the tests need no particular order.
std::vector<unsigned char> Bytes(std::initializer_list<int> values)
{
    std::vector<unsigned char> out;
    for (int v : values)
        out.push_back(static_cast<unsigned char>(v));
    return out;
}

// EncodeReal48 writes through a bare pointer, so the vector must have its full size before the
// call.
std::vector<unsigned char> Real48Bytes(long double value)
{
    std::vector<unsigned char> out(Real48Size);
    EncodeReal48(value, out.data());
    return out;
}

// Copies the bytes because the fields are packed and may be unaligned, as at offset 42 of a
// header. The copy takes the host's byte order, so the host must store floats low byte first, as
// the format does.
float F32At(const unsigned char* p)
{
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

// Puts the value together low byte first, whatever the host's byte order. The top byte is widened
// to unsigned before the shift, since a byte of 0x80 or more shifted by 24 does not fit an int.
std::int32_t I32At(const unsigned char* p)
{
    return std::int32_t(p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24));
}

} // namespace

TEST(Real48, EncodesExponentFractionAndSignAsLaidOut)
{
    EXPECT_EQ(Real48Bytes(0.0), Bytes({0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Real48Bytes(1.0), Bytes({0x81, 0, 0, 0, 0, 0}));
    // The sign is the top bit of the last byte; the exponent and the fraction are the same as for
    // +1. The leading 1 of the fraction is not stored, which is why 1.0 has nothing but its
    // exponent, 129.
    EXPECT_EQ(Real48Bytes(-1.0), Bytes({0x81, 0, 0, 0, 0, 0x80}));
    EXPECT_EQ(Real48Bytes(0.5), Bytes({0x80, 0, 0, 0, 0, 0}));
    // 10 = 1.25 * 2^3: exponent 132, fraction 2^37 (bit 5 of byte 5).
    EXPECT_EQ(Real48Bytes(10.0), Bytes({0x84, 0, 0, 0, 0, 0x20}));
    // 1 + 2^-39: the lowest fraction bit, in byte 1.
    EXPECT_EQ(Real48Bytes(1.0L + std::ldexp(1.0L, -39)), Bytes({0x81, 1, 0, 0, 0, 0}));
    // Too small for the format: zero; NaN has no form: zero.
    EXPECT_EQ(Real48Bytes(std::ldexp(1.0L, -140)), Bytes({0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Real48Bytes(std::nanl("")), Bytes({0, 0, 0, 0, 0, 0}));
}

TEST(Real48, DecodesAndRoundsToNearestEven)
{
    // Each of these values needs far fewer than 39 fraction bits and has an exponent within the
    // format's range, so encoding loses nothing and the value must come back.
    for (double v : {1.0, -1.0, 10.0, 123456.75, -0.001953125, std::ldexp(1.5, 99), std::ldexp(-1.25, -100)}) {
        const auto bytes = Real48Bytes(v);
        EXPECT_DOUBLE_EQ(DecodeReal48(bytes.data()), v) << v;
    }
    const long double ulp = std::ldexp(1.0L, -39);
    // ulp is the distance between neighbouring 6-byte reals from 1 to 2. This value lies halfway
    // between 1, whose last fraction bit is 0, and 1 + ulp, whose last bit is 1, so it goes down;
    // the next one lies between 1 and 2 units and goes up to 2.
    EXPECT_EQ(RoundToReal48(1.0L + ulp / 2), 1.0);                                   // tie: to even
    EXPECT_EQ(RoundToReal48(1.0L + 3 * ulp / 2), static_cast<double>(1.0L + 2 * ulp)); // tie: to even
    EXPECT_EQ(RoundToReal48(1.0L + ulp * 0.75L), static_cast<double>(1.0L + ulp));
    EXPECT_EQ(RoundToReal48(2.0L - ulp / 4), 2.0); // rounding carries into the exponent
    // Rounding is off by at most half a unit, about 1e-12 of the value, well inside the tolerance.
    // The next check makes sure that the bits a double has beyond the format are really dropped.
    EXPECT_NEAR(RoundToReal48(0.1), 0.1, 0.1 * 1e-11);
    EXPECT_NE(RoundToReal48(0.1), 0.1);
}

// RoundToReal48 must give the same double as encoding and decoding again, or a figure rounded in
// memory would differ from the same figure read back from a file.
TEST(Real48, FastRoundingAgreesWithTheEncoder)
{
    // A fixed seed gives the same sequence of draws in each run. The shift keeps the upper 53 bits
    // of the state, as many as a double's significand holds.
    std::uint64_t state = 12345;
    auto next = [&] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return state >> 11;
    };
    for (int i = 0; i < 200000; ++i) {
        // The first draw fills 53 bits and the second adds a fraction below them, which matters
        // where long double is wider than double. Taking 53 off the exponent brings the product to
        // at most about 2^99, inside the format's range.
        const long double x = std::ldexp(static_cast<long double>(next()) + static_cast<long double>(next()) / 9e15L,
                                         int(next() % 200) - 100 - 53) *
                              ((next() & 1) ? -1 : 1);
        unsigned char bytes[Real48Size];
        EncodeReal48(x, bytes);
        // An assertion, so that the first disagreement ends the test instead of reporting up to
        // 200000 of them.
        ASSERT_EQ(RoundToReal48(x), DecodeReal48(bytes)) << double(x);
    }
    // Exact ties in the extended format round to even.
    const long double ulp = std::ldexp(1.0L, -39);
    for (long double base : {1.0L, 3.0L, -1.5L})
        for (int k = 0; k < 8; ++k) {
            // With base 1 the value lies halfway between two neighbours. For k = 0 the lower one
            // is even and for k = 1 the upper one, so ties are rounded both down and up.
            const long double x = base * (1.0L + k * ulp + ulp / 2);
            unsigned char bytes[Real48Size];
            EncodeReal48(x, bytes);
            EXPECT_EQ(RoundToReal48(x), DecodeReal48(bytes));
        }
}

TEST(SensorStoreFormat, HeaderAndRecordBytesFollowTheLayout)
{
    TDayBlockHeader h;
    // A block's length counts its 74 header bytes and 9 bytes for each record, here 92.
    h.Length = 74 + 9 * 2;
    h.Flags = 0x0019;
    h.BaseDate = 44986; // 2 March 2023
    h.Interval = 600;
    h.Count = 2;
    h.ValidCount = 1;
    h.Mean = 2.5f;
    h.WeightedMean = 2.5f;
    h.Sum = 2.5;
    h.Min = 2.5f;
    h.MinTime = 6000;
    h.Max = 2.5f;
    h.MaxTime = 6000;
    h.MomMin = 1.0f;
    h.MomMinTime = 5;
    h.MomMax = 3.0f;
    // Times are tenths of a second since midnight, so 864000 is 24:00, the end of the day.
    h.MomMaxTime = 864000;
    unsigned char b[DayBlockHeaderSize];
    EncodeDayBlockHeader(h, b);

    EXPECT_EQ(b[0], 0x31);
    EXPECT_EQ(I32At(b + 1), 92);
    EXPECT_EQ(b[5], 0x19);
    EXPECT_EQ(b[6], 0x00);
    double base;
    // The base date starts at the odd offset 7, so it is copied out and not read through a double
    // pointer.
    std::memcpy(&base, b + 7, 8);
    EXPECT_EQ(base, 44986.0);
    EXPECT_EQ(I32At(b + 15), 600);
    EXPECT_EQ(b[19], 0);
    EXPECT_EQ(I32At(b + 20), 2);
    EXPECT_EQ(I32At(b + 24), 1);
    EXPECT_EQ(F32At(b + 28), 2.5f);
    EXPECT_EQ(F32At(b + 32), 2.5f);
    // 2.5 = 1.25 * 2^1: exponent 130, fraction 2^37.
    EXPECT_EQ(std::vector<unsigned char>(b + 36, b + 42), Bytes({0x82, 0, 0, 0, 0, 0x20}));
    EXPECT_EQ(F32At(b + 42), 2.5f);
    EXPECT_EQ(I32At(b + 46), 6000);
    EXPECT_EQ(F32At(b + 50), 2.5f);
    EXPECT_EQ(I32At(b + 54), 6000);
    EXPECT_EQ(F32At(b + 58), 1.0f);
    EXPECT_EQ(I32At(b + 62), 5);
    EXPECT_EQ(F32At(b + 66), 3.0f);
    EXPECT_EQ(I32At(b + 70), 864000);

    // Comparing the bytes encoded again covers the whole header at once: a field that the decoder
    // dropped or misplaced would change them.
    const TDayBlockHeader back = DecodeDayBlockHeader(b);
    unsigned char again[DayBlockHeaderSize];
    EncodeDayBlockHeader(back, again);
    EXPECT_EQ(0, std::memcmp(b, again, DayBlockHeaderSize));

    unsigned char r[ValueRecordSize];
    // A record takes 2 bytes of flags, 4 of value and 3 of time. 864000 needs 20 bits, so the
    // latest time of a day fits.
    EncodeValueRecord({0x4003, -1.5f, 864000}, r);
    EXPECT_EQ(r[0], 0x03);
    EXPECT_EQ(r[1], 0x40);
    EXPECT_EQ(F32At(r + 2), -1.5f);
    EXPECT_EQ(r[6], 0x00); // 864000 = 0x0D2F00
    EXPECT_EQ(r[7], 0x2F);
    EXPECT_EQ(r[8], 0x0D);
    const TValueRecord decoded = DecodeValueRecord(r);
    EXPECT_EQ(decoded.Flags, 0x4003);
    EXPECT_EQ(decoded.Value, -1.5f);
    EXPECT_EQ(decoded.Time, 864000);
}

TEST(SensorStoreFormat, StorageDayFilesMidnightAsTheLastValueOfThePreviousDay)
{
    const double march2 = EncodeDate(2023, 3, 2);
    double day = 0;
    std::int32_t time = 0;
    // Midnight belongs to the day that ends: it is filed as time 864000 of 1 March and not as time
    // 0 of 2 March. One tenth of a second later the new day begins with time 1.
    StorageDayAndTime(march2, day, time);
    EXPECT_EQ(day, march2 - 1);
    EXPECT_EQ(time, 864000);
    StorageDayAndTime(march2 + 1.0 / 864000, day, time);
    EXPECT_EQ(day, march2);
    EXPECT_EQ(time, 1);
    StorageDayAndTime(march2 + 0.5, day, time);
    EXPECT_EQ(day, march2);
    EXPECT_EQ(time, 432000);
}

TEST(SensorStoreFormat, HeaderFiguresAsWritersComputeThem)
{
    const double day = 45000;
    // Aperiodic: time-weighted mean over valid neighbours; an excluded value breaks the chain.
    {
        const TValueRecord records[] = {{0, 1.0f, 100}, {0, 3.0f, 300}, {0x2000, 50.0f, 400},
                                        {0, 5.0f, 500}, {0, 5.0f, 900}, {0x1000, 0.5f, 1000}};
        // An interval of 0 makes the block aperiodic. Only the 0x2000 record is left out: the
        // 0x1000 record counts as valid, so the sum is 1 + 3 + 5 + 5 + 0.5 = 14.5 over 5 values.
        const TDayBlockHeader h = ComputeDayBlockHeader(day, 0, records, 6, false, nullptr);
        EXPECT_EQ(h.Length, 74 + 54);
        EXPECT_EQ(h.Count, 6);
        EXPECT_EQ(h.ValidCount, 5);
        EXPECT_EQ(h.Sum, 14.5);
        EXPECT_FLOAT_EQ(h.Mean, 14.5f / 5);
        // Weights: 3*200 (second), 5*400 (fifth), 0.5*100 (sixth); the fourth follows 0x2000.
        EXPECT_FLOAT_EQ(h.WeightedMean, (600.0f + 2000.0f + 50.0f) / 700.0f);
        EXPECT_EQ(h.Min, 0.5f);
        EXPECT_EQ(h.MinTime, 1000);
        EXPECT_EQ(h.Max, 5.0f);
        EXPECT_EQ(h.MaxTime, 500); // equal maxima keep the earlier time
        // The 0x1000 record brings bfErrorValues and the excluded one bfIncomplete. No momentary
        // extremes were passed, so their fields stay 0 and are marked invalid.
        EXPECT_EQ(h.Flags, bfAperiodic | bfErrorValues | bfIncomplete | bfMomentaryInvalid);
        EXPECT_EQ(h.MomMin, 0.0f);
        EXPECT_EQ(h.MomMaxTime, 0);
    }
    // Aperiodic with exactly one valid value: the mean; all weighted values after exclusions: 0.
    {
        const TValueRecord one[] = {{0x2000, 9.0f, 10}, {0, 4.0f, 20}};
        // The single valid value has no valid neighbour before it and so no weight. The mean takes
        // the place of a division by zero.
        EXPECT_EQ(ComputeDayBlockHeader(day, 0, one, 2, false, nullptr).WeightedMean, 4.0f);
        const TValueRecord broken[] = {{0, 1.0f, 10}, {0x2000, 9.0f, 20}, {0, 3.0f, 30}};
        // Neither valid value has a weight: the first has no predecessor and the last follows an
        // excluded value. With two valid values the mean does not step in, so the weighted mean is
        // 0 while the plain mean is (1 + 3) / 2.
        const TDayBlockHeader h = ComputeDayBlockHeader(day, 0, broken, 3, false, nullptr);
        EXPECT_EQ(h.WeightedMean, 0.0f);
        EXPECT_EQ(h.Mean, 2.0f);
    }
    // Every value excluded: figures 0, flag 0x08 only (with periodic storage).
    {
        const TValueRecord all[] = {{0x2000, 9.0f, 600}, {0x2000, 7.0f, 1200}};
        const TDayBlockHeader h = ComputeDayBlockHeader(day, 600, all, 2, false, nullptr);
        EXPECT_EQ(h.ValidCount, 0);
        EXPECT_EQ(h.Mean, 0.0f);
        EXPECT_EQ(h.Sum, 0.0);
        EXPECT_EQ(h.Min, 0.0f);
        EXPECT_EQ(h.Max, 0.0f);
        EXPECT_EQ(h.MinTime, 0);
        EXPECT_EQ(h.MaxTime, 0);
        EXPECT_EQ(h.Flags, bfIncomplete | bfMomentaryInvalid);
    }
    // Periodic, edited and computed; momentary extremes carried from the old block.
    {
        const TValueRecord recs[] = {{0x4000, 2.0f, 600}, {0, 6.0f, 1200}};
        TMomentaryExtremes old{1.0f, 300, 7.0f, 900, true};
        TDayBlockHeader h = ComputeDayBlockHeader(day, 600, recs, 2, true, &old);
        // Periodic values are equally spaced, so weighting by time changes nothing: both means are
        // 4.
        EXPECT_EQ(h.WeightedMean, h.Mean);
        EXPECT_EQ(h.Flags, bfEdited | bfComputed);
        EXPECT_EQ(h.MomMin, 1.0f);
        EXPECT_EQ(h.MomMaxTime, 900);
        // Implausible momentary values: kept, but marked invalid.
        for (TMomentaryExtremes bad : {TMomentaryExtremes{3.0f, 1, 7.0f, 2, true}, TMomentaryExtremes{1.0f, 1, 5.0f, 2, true},
                                       TMomentaryExtremes{1e10f, 1, 7.0f, 2, true}, TMomentaryExtremes{1.0f, 1, 7.0f, 2, false}}) {
            // The recorded values run from 2 to 6. The four cases are a momentary minimum of 3
            // above that minimum, a momentary maximum of 5 below that maximum, a minimum of 1e10,
            // and plausible figures that already come marked invalid.
            h = ComputeDayBlockHeader(day, 600, recs, 2, false, &bad);
            EXPECT_EQ(h.Flags & bfMomentaryInvalid, bfMomentaryInvalid);
            EXPECT_EQ(h.MomMin, bad.Min);
        }
    }
}

TEST(SensorStoreFormat, ValidationRepairsCountsAndRejectsBadBlocks)
{
    // The current day is passed in, so the limit for dates too far ahead does not depend on the
    // clock.
    const double today = 45000;
    struct TCase {
        std::int32_t count;
        std::int32_t lengthCount;
        double base;
        bool rejected;
        std::int32_t result;
    } cases[] = {
        {5, 3, 44000, false, 1},             // disagreeing small counts: one value
        {900000, 10, 44000, false, 10},      // a huge count: the length's count
        {900000, 880000, 44000, true, 0},    // the length's count is too large as well
        {1440, 1440, 44000, false, 1440},    // agreeing counts stand
        {10, 10, 1.0, true, 0},              // 31 December 1899: below 100
        {10, 10, today + 36001, true, 0},    // too far ahead
        {10, 10, std::nan(""), true, 0},     // not a number
    };
    for (const TCase& c : cases) {
        TDayBlockHeader h;
        h.Count = c.count;
        // The length gives a second count to hold against the stored one: 101 bytes, for example,
        // mean (101 - 74) / 9 = 3 records.
        h.Length = 74 + 9 * c.lengthCount;
        h.BaseDate = c.base;
        h.ValidCount = 3;
        const TBlockHeaderInfo info = ValidateDayBlockHeader(h, today);
        EXPECT_EQ(info.Rejected, c.rejected) << c.count << " " << c.lengthCount;
        EXPECT_EQ(info.Header.Count, c.result) << c.count << " " << c.lengthCount;
        if (c.rejected) {
            EXPECT_EQ(info.Header.BaseDate, 0.0);
            // The header went in with a valid count of 3, so the 0 shows that rejection clears the
            // figures too.
            EXPECT_EQ(info.Header.ValidCount, 0);
            EXPECT_EQ(info.LengthCount, 0);
        }
    }
}

TEST(SensorStoreFormat, BlocksAppendAndReadBackAndCutBlocksKeepTheirCompleteRecords)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("SSD0001");
    // Creates the file empty. The temporary QFile closes it at the end of this statement, before
    // the data file is opened on it.
    QFile(path).open(QIODevice::WriteOnly);
    TSensorDataFile file(path, TSensorDataFile::TMode::ReadWrite);
    const TValueRecord records[] = {{0, 1.0f, 600}, {0, 2.0f, 1200}, {0, 3.0f, 1800}};
    const TDayBlockHeader h = ComputeDayBlockHeader(45000, 600, records, 3, false, nullptr);
    EXPECT_EQ(AppendDayBlock(file, h, records, 3), 0);
    // AppendDayBlock returns the offset where the block starts; the first block took 74 + 27 = 101
    // bytes. This one gets a header for 3 records but only 2 records, which makes it a block cut
    // short at the end of the file.
    EXPECT_EQ(AppendDayBlock(file, h, records, 2 /* header says 3 */), 101);
    EXPECT_EQ(file.Size(), 101 + 74 + 18);

    TBlockHeaderInfo info = ReadDayBlockHeader(file, 0, 45001);
    ASSERT_FALSE(info.Rejected);
    EXPECT_EQ(info.Header.Count, 3);
    std::vector<unsigned char> buffer;
    ASSERT_TRUE(ReadDayBlockRecords(file, 0, 3, buffer));
    // The buffer has room for one record more than was asked for, (3 + 1) * 9 bytes. That spare
    // record is zeroed, although in the file the next block's header follows there.
    EXPECT_EQ(buffer.size(), 36u);
    EXPECT_EQ(DecodeValueRecord(buffer.data() + 18).Value, 3.0f);
    EXPECT_EQ(DecodeValueRecord(buffer.data() + 27).Time, 0); // the zeroed spare record

    EXPECT_FALSE(info.Damaged);

    // The second block's records run past the end of the file: its two complete records, damaged.
    info = ReadDayBlockHeader(file, 101, 45001);
    EXPECT_FALSE(info.Rejected);
    EXPECT_TRUE(info.Damaged);
    EXPECT_EQ(info.Header.Count, 2);
    // The valid count of 3 is lowered along with the count, since it must not exceed the records
    // that are left.
    EXPECT_EQ(info.Header.ValidCount, 2);
    // A header cut off by the end of the file, or no header at all: an empty, damaged day.
    for (const std::int64_t offset : {std::int64_t(150), std::int64_t(-1)}) {
        // At offset 150 only 43 of the file's 193 bytes remain, fewer than a header needs; -1 is
        // no position in the file at all.
        info = ReadDayBlockHeader(file, offset, 45001);
        EXPECT_TRUE(info.Rejected);
        EXPECT_TRUE(info.Damaged);
        EXPECT_EQ(info.Header.Count, 0);
    }
}

TEST(SensorStoreFormat, AppendBeyondThe32BitOffsetRangeFailsAndWritesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("SSD0001");
    QFile(path).open(QIODevice::WriteOnly);
    const std::int64_t nearEnd = MaxDataFileSize - 100;
    // Sets the size without writing the data, so the file reaches the limit while taking hardly
    // any disk space where sparse files are supported.
    ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), nearEnd), 0); // sparse
    TSensorDataFile file(path, TSensorDataFile::TMode::ReadWrite);
    const TValueRecord records[] = {{0, 1.0f, 600}, {0, 2.0f, 1200}, {0, 3.0f, 1800}};
    const TDayBlockHeader h = ComputeDayBlockHeader(45000, 600, records, 3, false, nullptr);
    EXPECT_EQ(AppendDayBlock(file, h, records, 2), nearEnd); // ends 8 bytes before the limit
    try {
        // This block would start 8 bytes below the limit and need 101, so the check has to cover
        // the block's end and not just its start.
        AppendDayBlock(file, h, records, 3);
        FAIL() << "no error";
    } catch (const ESensorStoreError& e) {
        EXPECT_TRUE(e.Message().contains("32-bit")) << e.what();
    }
    // Only the 92 bytes of the block that fitted were added; the refused one left no partial
    // header behind.
    EXPECT_EQ(file.Size(), nearEnd + 92);
}

TEST(SensorStoreFormat, ADayBlockOfMoreThanMaxBlockCountRecordsIsRefusedNamingTheInvariant)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("SSD0001");
    QFile(path).open(QIODevice::WriteOnly);
    TSensorDataFile file(path, TSensorDataFile::TMode::ReadWrite);
    const std::vector<TValueRecord> records(size_t(MaxBlockCount) + 1, TValueRecord{0, 1.0f, 600});
    try {
        // The header is a default one, so the refusal has to come from the number of records
        // passed, one above the limit.
        AppendDayBlock(file, TDayBlockHeader{}, records.data(), int(records.size()));
        FAIL() << "no error";
    } catch (const ESensorStoreError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Broken invariant: a day block holds at most MaxBlockCount records"));
    }
    // The count is checked before anything is written, so the file is still empty.
    EXPECT_EQ(file.Size(), 0);
}
