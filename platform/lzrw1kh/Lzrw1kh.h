#pragma once

// LZRW1/KH block compression (Kurt Haenen's variant of Ross Williams' LZRW1), as used by the
// compressed picture format. A block holds at most Lzrw1khBlockSize input bytes.
//
// Compressed block layout: one flag byte, then either
// - 0x80 (copied): the input bytes unchanged, when compressing would not have made them shorter;
// - 0x40 (compressed): groups of one 16-bit big-endian command word followed by up to 16 items,
//   the word's bits taken from the most significant one, one per item:
//   bit 0: one literal byte;
//   bit 1, first 12 bits of the item not 0: two bytes, 12-bit offset back into the output and
//          4-bit length - 3 (copies 3..18 bytes, overlapping copies allowed);
//   bit 1, first 12 bits 0: four bytes 0x00, 12-bit count - 16 (as 0x0H 0xLL), the byte to repeat
//          (a run of 16..4095 bytes).

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>

constexpr int Lzrw1khBlockSize = 32768;
// Size of the work buffers: compressed output of a full block never exceeds this.
constexpr int Lzrw1khWorkBufferSize = Lzrw1khBlockSize + 16;

// Compresses sourceSize (0..Lzrw1khBlockSize) bytes into dest, which must hold
// Lzrw1khWorkBufferSize bytes; returns the compressed length (at most sourceSize + 1).
int Lzrw1khCompress(const std::uint8_t* source, int sourceSize, std::uint8_t* dest);

// Expands one compressed block into dest (destCapacity bytes). Returns the expanded length, or -1
// when the block is damaged: an unknown flag, an item cut off by the block's end, an offset
// before the start of the output, or output beyond destCapacity. Never reads or writes outside
// the given buffers.
int Lzrw1khExpand(const std::uint8_t* source, int sourceSize, std::uint8_t* dest, int destCapacity);

// Conveniences on byte arrays; source must not exceed Lzrw1khBlockSize bytes.
QByteArray Lzrw1khCompress(QByteArrayView source);
// Expands to at most Lzrw1khBlockSize bytes; ok tells whether the block was sound.
QByteArray Lzrw1khExpand(QByteArrayView source, bool* ok);
