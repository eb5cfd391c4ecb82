// Session and preset readers on any bytes: loading must never read out of
// bounds or crash, saving into the bytes either refuses them as damaged or
// gives a file; and a file that loads cleanly saves to a file that loads
// cleanly again and saves to the same bytes.
#include <cstdint>
#include <cstdlib>

#include "session/Container.h"
#include "session/PresetFile.h"
#include "session/SessionFile.h"

namespace {

using namespace k7;

template <class Load, class Rewrite>
void Check(std::span<const uint8_t> data, Load load, Rewrite rewrite)
{
    Show show;
    const LoadResult result = load(show, data);
    Bytes saved;
    try {
        saved = rewrite(show, data);
    } catch (const FileDamaged&) {
        return;
    }
    if (!result.Clean()) return;
    Show again;
    if (!load(again, saved).Clean()) std::abort();
    if (rewrite(again, saved) != saved) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    Check(
        bytes, [](Show& s, std::span<const uint8_t> b) { return LoadSessionBytes(s, b, "fuzz.ses"); },
        [](const Show& s, std::span<const uint8_t> b) { return RewriteSessionBytes(s, b); });
    Check(
        bytes, [](Show& s, std::span<const uint8_t> b) { return LoadPresetsBytes(s, b, "fuzz.pre"); },
        [](const Show& s, std::span<const uint8_t> b) { return RewritePresetBytes(s, b); });
    return 0;
}
