// Quillon's scan: the input is an old-format recording, converted to an AVI file in the
// temporary folder. Success and a message for the user go together: a failure always says why.
#include "FuzzSupport.h"
#include "QuillonConvert.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::ScratchFile input("quillon-in");
    static fuzz::ScratchFile output("quillon-out.avi");
    if (!fuzz::WriteWhole(input.Path(), data, size))
        std::abort();
    const ConvertResult r = ConvertRecording(input.Path(), output.Path());
    if (r.Ok() != r.message.empty())
        std::abort();
    return 0;
}
