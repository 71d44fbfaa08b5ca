#pragma once

// The 64-bit codewords the KVR7000 loggers talk in: 48 information bits, a 15-bit cyclic check
// and an even parity bit. The codeword does no input or output; the receiver builds requests
// and reads replies through the field accessors.

#include <QByteArray>
#include <QtGlobal>

class TBlock {
public:
    // Takes the first 8 bytes of text, most significant first. False with fewer than 8 bytes
    // (nothing changes) or when check or parity do not match (Error() is then set and the
    // codeword holds the received information bits with a correct check).
    bool Decode(const QByteArray& text);
    // The 8 line bytes after recomputing check and parity.
    QByteArray AsString();
    // The 6 bytes of the information bits.
    QByteArray InfoBytes();
    // Rewrites bits 15..0 from the information bits.
    void ComputeCheck();

    bool Error() const { return Failed; }
    quint64 Value() const { return Bits; }

    void SetKind(unsigned value) { SetField(61, 3, value); }
    void SetSubKind(unsigned value) { SetField(58, 3, value); }
    void SetCountry(unsigned value) { SetField(52, 6, value); }
    void SetCommune(unsigned value) { SetField(40, 12, value); }
    void SetSourceReceiver(unsigned value) { SetField(28, 12, value); }
    void SetDestinationReceiver(unsigned value) { SetField(16, 12, value); }
    void SetHighNibble(unsigned value) { SetField(60, 4, value); }
    void SetLowNibble(unsigned value) { SetField(56, 4, value); }
    // Information byte index (0..5), most significant first.
    void SetByte(int index, unsigned value) { SetField(ByteLow(index), 8, value); }

    unsigned GetKind() const { return Field(61, 3); }
    unsigned GetSubKind() const { return Field(58, 3); }
    unsigned GetCountry() const { return Field(52, 6); }
    unsigned GetCommune() const { return Field(40, 12); }
    unsigned GetSourceReceiver() const { return Field(28, 12); }
    unsigned GetDestinationReceiver() const { return Field(16, 12); }
    unsigned GetHighNibble() const { return Field(60, 4); }
    unsigned GetLowNibble() const { return Field(56, 4); }
    unsigned GetByte(int index) const { return Field(ByteLow(index), 8); }
    // Reply fields: message count, valid bits of the last codeword, total and message number.
    unsigned GetCount() const { return Field(42, 6); }
    unsigned GetValidBits() const { return Field(36, 6); }
    unsigned GetTotal() const { return Field(32, 16); }
    unsigned GetNumber() const { return Field(16, 16); }

private:
    static int ByteLow(int index) { return 56 - 8 * index; }
    void SetField(int low, int width, quint64 value);
    unsigned Field(int low, int width) const;

    quint64 Bits = 0;
    bool Failed = false;
};

// Address and data codewords differ only in how callers fill them.
class TBlockADR : public TBlock {};
class TBlockDATA : public TBlock {};
