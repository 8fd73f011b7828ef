// libFuzzer's entry: see readanddraw.h. Built by scripts/fuzz.sh with
// clang, AddressSanitizer and UndefinedBehaviorSanitizer.
#include "readanddraw.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The drawing's labels need fonts, and so an application; no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const FuzzOutcome outcome
        = ReadAndDraw(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!outcome.partsAgree)
        std::abort(); // a file read in parts must read as it does whole
    if (!outcome.endsAgree)
        std::abort(); // a file's ends must say where its runs begin and end
    return 0;
}
