// libFuzzer target for the LZRW1/KH expander: any input must expand without touching memory
// outside the buffers; whatever expands must survive a compress/expand round trip unchanged.
// Build with clang (target fuzz_lzrw1kh) and run e.g. `fuzz_lzrw1kh -max_len=40000 corpus/`.

#include "platform/lzrw1kh/Lzrw1kh.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size > static_cast<size_t>(Lzrw1khWorkBufferSize) * 2) {
        return 0;
    }
    std::vector<std::uint8_t> expanded(Lzrw1khBlockSize);
    const int n = Lzrw1khExpand(data, static_cast<int>(size), expanded.data(), Lzrw1khBlockSize);
    if (n < 0) {
        return 0;
    }
    if (n > Lzrw1khBlockSize) {
        std::abort();
    }
    std::vector<std::uint8_t> packed(Lzrw1khWorkBufferSize);
    const int m = Lzrw1khCompress(expanded.data(), n, packed.data());
    if (m > n + 1) {
        std::abort();
    }
    std::vector<std::uint8_t> again(Lzrw1khBlockSize);
    if (Lzrw1khExpand(packed.data(), m, again.data(), Lzrw1khBlockSize) != n ||
        std::memcmp(again.data(), expanded.data(), static_cast<size_t>(n)) != 0) {
        std::abort();
    }
    return 0;
}
