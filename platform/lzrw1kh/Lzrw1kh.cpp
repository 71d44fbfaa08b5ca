#include "platform/lzrw1kh/Lzrw1kh.h"

#include <array>
#include <cstring>
#include <limits>

namespace {

constexpr std::uint8_t FlagCopied = 0x80;
constexpr std::uint8_t FlagCompressed = 0x40;

constexpr int HashSize = 4096;
constexpr int MaxOffset = 4095; // 12 bits
constexpr int MinMatch = 3;
constexpr int MaxMatch = 18; // 4 bits of length - 3
constexpr int MinRun = 16;
constexpr int MaxRun = 0xFFF; // 12 bits of count - 16, kept below 4096 by the compressor

using THashTable = std::array<int, HashSize>;

// Bytes past the end of the input count as 0: they only choose a hash bucket, never a match.
int HashAt(const std::uint8_t* source, int x, int sourceSize)
{
    auto at = [&](int i) -> unsigned { return i < sourceSize ? source[i] : 0u; };
    const unsigned key = (((at(x) << 4) ^ at(x + 1)) << 4) ^ at(x + 2);
    return static_cast<int>((40543u * key) >> 4) & 0x0FFF;
}

// Looks for an earlier occurrence of the bytes at x through the hash of their first three;
// records x as the latest position of that hash.
bool FindMatch(const std::uint8_t* source, int x, int sourceSize, THashTable& hash, int& length,
               int& position)
{
    const int h = HashAt(source, x, sourceSize);
    const int candidate = hash[h];
    hash[h] = x;
    if (candidate < 0 || x - candidate > MaxOffset) {
        return false;
    }
    int n = 0;
    while (n < MaxMatch && x + n < sourceSize && source[x + n] == source[candidate + n]) {
        ++n;
    }
    length = n;
    position = candidate;
    return n >= MinMatch;
}

} // namespace

int Lzrw1khCompress(const std::uint8_t* source, int sourceSize, std::uint8_t* dest)
{
    if (sourceSize < 0) {
        sourceSize = 0;
    }
    if (sourceSize > Lzrw1khBlockSize) {
        sourceSize = Lzrw1khBlockSize;
    }
    THashTable hash;
    hash.fill(-1);

    dest[0] = FlagCompressed;
    int x = 0;   // next input byte
    int y = 3;   // next output byte
    int z = 1;   // place of the current command word
    int bit = 0; // items under the current command word
    unsigned command = 0;
    // Stop as soon as the output is no shorter than the input; it is then stored copied. The
    // output can run at most 6 bytes past sourceSize, well inside the work buffer.
    while (x < sourceSize && y <= sourceSize) {
        if (bit > 15) {
            dest[z] = static_cast<std::uint8_t>(command >> 8);
            dest[z + 1] = static_cast<std::uint8_t>(command);
            z = y;
            bit = 0;
            y += 2;
        }
        int run = 1;
        while (x + run < sourceSize && run < MaxRun && source[x] == source[x + run]) {
            ++run;
        }
        int length = 0;
        int position = 0;
        if (run >= MinRun) {
            dest[y] = 0;
            dest[y + 1] = static_cast<std::uint8_t>((run - MinRun) >> 8);
            dest[y + 2] = static_cast<std::uint8_t>(run - MinRun);
            dest[y + 3] = source[x];
            y += 4;
            x += run;
            command = (command << 1) + 1;
        } else if (FindMatch(source, x, sourceSize, hash, length, position)) {
            const unsigned key = (static_cast<unsigned>(x - position) << 4) + (length - MinMatch);
            dest[y] = static_cast<std::uint8_t>(key >> 8);
            dest[y + 1] = static_cast<std::uint8_t>(key);
            y += 2;
            x += length;
            command = (command << 1) + 1;
        } else {
            dest[y] = source[x];
            ++y;
            ++x;
            command <<= 1;
        }
        ++bit;
    }
    command <<= (16 - bit);
    dest[z] = static_cast<std::uint8_t>(command >> 8);
    dest[z + 1] = static_cast<std::uint8_t>(command);
    if (y > sourceSize) {
        if (sourceSize > 0) {
            std::memmove(dest + 1, source, static_cast<size_t>(sourceSize));
        }
        dest[0] = FlagCopied;
        y = sourceSize + 1;
    }
    return y;
}

int Lzrw1khExpand(const std::uint8_t* source, int sourceSize, std::uint8_t* dest, int destCapacity)
{
    if (sourceSize < 1 || destCapacity < 0) {
        return -1;
    }
    if (source[0] == FlagCopied) {
        const int n = sourceSize - 1;
        if (n > destCapacity) {
            return -1;
        }
        if (n > 0) {
            std::memcpy(dest, source + 1, static_cast<size_t>(n));
        }
        return n;
    }
    if (source[0] != FlagCompressed || sourceSize < 3) {
        return -1;
    }
    int x = 3;
    int y = 0;
    unsigned command = (static_cast<unsigned>(source[1]) << 8) | source[2];
    int bit = 16;
    while (x < sourceSize) {
        if (bit == 0) {
            // A command word is only written in front of at least one more item.
            if (x + 2 >= sourceSize) {
                return -1;
            }
            command = (static_cast<unsigned>(source[x]) << 8) | source[x + 1];
            bit = 16;
            x += 2;
        }
        if ((command & 0x8000) == 0) {
            if (y >= destCapacity) {
                return -1;
            }
            dest[y++] = source[x++];
        } else {
            if (x + 1 >= sourceSize) {
                return -1;
            }
            const int offset = (source[x] << 4) + (source[x + 1] >> 4);
            if (offset == 0) {
                if (x + 3 >= sourceSize) {
                    return -1;
                }
                const int count = (source[x + 1] << 8) + source[x + 2] + MinRun;
                if (count > destCapacity - y) {
                    return -1;
                }
                std::memset(dest + y, source[x + 3], static_cast<size_t>(count));
                y += count;
                x += 4;
            } else {
                const int length = (source[x + 1] & 0x0F) + MinMatch;
                if (offset > y || length > destCapacity - y) {
                    return -1;
                }
                // Byte by byte: the copy may overlap its own output.
                for (int k = 0; k < length; ++k) {
                    dest[y + k] = dest[y - offset + k];
                }
                y += length;
                x += 2;
            }
        }
        command <<= 1;
        --bit;
    }
    return y;
}

QByteArray Lzrw1khCompress(QByteArrayView source)
{
    QByteArray out(Lzrw1khWorkBufferSize, Qt::Uninitialized);
    const int size = static_cast<int>(qMin<qsizetype>(source.size(), Lzrw1khBlockSize));
    const int n = Lzrw1khCompress(reinterpret_cast<const std::uint8_t*>(source.data()), size,
                                  reinterpret_cast<std::uint8_t*>(out.data()));
    out.truncate(n);
    return out;
}

QByteArray Lzrw1khExpand(QByteArrayView source, bool* ok)
{
    QByteArray out(Lzrw1khBlockSize, Qt::Uninitialized);
    const qsizetype size = source.size();
    const int n =
        size > std::numeric_limits<int>::max()
            ? -1
            : Lzrw1khExpand(reinterpret_cast<const std::uint8_t*>(source.data()), static_cast<int>(size),
                            reinterpret_cast<std::uint8_t*>(out.data()), Lzrw1khBlockSize);
    if (ok) {
        *ok = n >= 0;
    }
    out.truncate(qMax(n, 0));
    return out;
}
