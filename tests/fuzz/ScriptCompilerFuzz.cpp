// libFuzzer target for the script compiler: whatever the text, compiling must end with a program
// and its messages, without touching memory it does not own, leaking or exhausting the stack.
// Texts are compiled plain, optimised, and as template pages. Built with clang (target
// fuzz_script_compiler); run e.g. `fuzz_script_compiler -max_len=4096 corpus/ seeds/`.

#include "script/engine/adapter/HtmlAdapter.h"
#include "script/engine/compiler/Compiler.h"
#include "script/engine/compiler/ScriptFiles.h"

#include <cstdint>

namespace {

// Small enough that no declared value can take much memory while it is compiled.
constexpr std::int64_t FuzzDataBytes = 160000;

TConfiguration& Config(bool optimize)
{
    static TConfiguration plain;
    static TConfiguration optimizing;
    plain.MaxDataSize = FuzzDataBytes;
    optimizing.MaxDataSize = FuzzDataBytes;
    optimizing.CompilerOptions = coOptimize;
    return optimize ? optimizing : plain;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const bool optimize = (data[0] & 1) != 0;
    const QString text = DecodeScriptText(
        QByteArray(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1)));
    TvsCompiler compiler;
    compiler.Compile(text, Config(optimize));
    if (text.contains(QLatin1String("<%"))) {
        TvsHtmlAdapter adapter;
        TMsgs msgs;
        compiler.Compile(adapter.Adapt(text, msgs), Config(optimize));
    }
    return 0;
}
