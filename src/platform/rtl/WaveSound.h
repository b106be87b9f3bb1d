#pragma once
// The parts of a RIFF WAVE file image that playing it needs: the sample format from the "fmt "
// chunk and the samples of the "data" chunk.
//
// Chunks are walked by their lengths (odd lengths padded to even) from the "WAVE" tag on, so
// other chunks ("LIST", "fact", ...) may stand before, between or after the two. A data chunk
// that claims more bytes than the file holds is cut to what is there, and the samples are cut
// to whole frames: a file cut short plays as far as it goes.
//
// Samples compressed as IMA ADPCM or Microsoft ADPCM are decoded to 16-bit samples; the "fact"
// chunk's count of samples, where there is one, leaves out the padding of the last block.

#include "platform/rtl/Exceptions.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// A sound that cannot be played: data that is no WAVE sound, a sample format the output does
// not know, or no sound device to play on.
ZV_DECLARE_EXCEPTION(ESoundError, Exception);

enum class TWaveSampleType {
    UnsignedInteger8,  // 8-bit samples, silence at 128
    SignedInteger,     // little-endian two's complement in SampleBytes bytes
    Float,             // little-endian IEEE floats of 4 or 8 bytes
    ALaw,
    MuLaw
};

struct TWaveSound {
    TWaveSampleType SampleType = TWaveSampleType::SignedInteger;
    int Channels = 0;
    int SamplesPerSec = 0;
    // Bytes each sample takes in the data, and the bits of it that carry the value (24 bits in
    // a 4-byte container, say).
    int SampleBytes = 0;
    int ValidBits = 0;
    // Whole frames of samples (one sample of every channel), as they lie in the file image, or
    // in Decoded for a compressed sound.
    std::string_view Samples;
    // The decoded samples of a compressed sound (null for the others); shared, so that copies
    // of the sound keep Samples valid.
    std::shared_ptr<const std::string> Decoded;

    int FrameBytes() const noexcept { return SampleBytes * Channels; }
    int64_t Frames() const noexcept { return FrameBytes() > 0 ? static_cast<int64_t>(Samples.size()) / FrameBytes() : 0; }
};

// Reads the format and the samples of a WAVE file image; the samples of an uncompressed sound
// point into `waveFile`. A format chunk of more than 768,000 samples a second is damaged.
// Raises ESoundError, naming what is wrong, for data it cannot play.
TWaveSound ReadWaveSound(std::string_view waveFile);
