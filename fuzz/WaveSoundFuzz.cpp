// Feeds arbitrary bytes to the WAVE reader of the sound output: it either raises its own error
// or answers samples that hold whole frames and lie inside the bytes (or, for a compressed
// sound, inside its decoded samples).

#include "platform/rtl/WaveSound.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const TWaveSound sound = ReadWaveSound(bytes);
        const std::string_view holder = sound.Decoded != nullptr ? std::string_view(*sound.Decoded) : bytes;
        const bool inside = sound.Samples.data() >= holder.data() &&
                            sound.Samples.data() + sound.Samples.size() <= holder.data() + holder.size();
        if (!inside || sound.FrameBytes() <= 0 || sound.Samples.size() % static_cast<size_t>(sound.FrameBytes()) != 0 ||
            sound.SamplesPerSec <= 0) {
            __builtin_trap();
        }
    } catch (const ESoundError&) {
    }
    return 0;
}
