/*
 * Decodes IMA and Microsoft ADPCM blocks into interleaved 16-bit little-endian samples. Each
 * decoder walks the data one block at a time and reloads every channel's state from that block's
 * header. It writes the header's samples directly, then feeds the block's 4-bit codes through the
 * channel's Decode, which updates that channel's predictor and step. Put places each result at its
 * frame and channel in a buffer that is resized once per block.
 */
#include "platform/rtl/WaveAdpcm.h"

#include "platform/rtl/WaveSound.h"

#include <algorithm>

namespace {

// Reads the two bytes at `at` as a little-endian signed 16-bit value; the caller ensures both
// bytes exist.
int16_t Sample16(std::string_view bytes, size_t at)
{
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) |
                                                      (static_cast<uint8_t>(bytes[at + 1]) << 8)));
}

int Clamp16(int value)
{
    // Decoded samples must stay in the 16-bit range, or later predictions would start from values
    // the output cannot hold.
    return std::clamp(value, -32768, 32767);
}

// Writes one 16-bit sample at frame `frame`, channel `channel` of the output.
void Put(std::string& out, size_t base, int frame, int channel, int channels, int value)
{
    // The offset is in bytes, two per sample, with the channels of a frame side by side; for
    // example, frame 3, channel 1 of stereo gives base + (3*2+1)*2 = base + 14.
    const size_t at = base + (static_cast<size_t>(frame) * static_cast<size_t>(channels) + static_cast<size_t>(channel)) * 2;
    // Stores the value's two's-complement bits low byte first; the value is already clamped to the
    // 16-bit range.
    const auto word = static_cast<uint16_t>(static_cast<int16_t>(value));
    out[at] = static_cast<char>(word & 0xFF);
    out[at + 1] = static_cast<char>(word >> 8);
}

[[noreturn]] void Damaged(const std::string& what)
{
    // Shared by both decoders for headers whose values fall outside their tables.
    throw ESoundError("The WAVE sound's compressed samples are damaged (" + what + ").");
}

// ---- IMA ADPCM -------------------------------------------------------------------------------

constexpr std::array<int, 89> imaStepTable = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Index change per 4-bit code; the sign bit (8) does not matter, so codes 0-3 step down by one and
// codes 4-7 step up by 2, 4, 6 or 8.
constexpr std::array<int, 16> imaIndexTable = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

struct TImaChannel {
    int predictor = 0;
    int index = 0;

    int Decode(int nibble)
    {
        // The caller keeps index within 0..88: the block header is checked and every update is
        // clamped.
        const int step = imaStepTable[static_cast<size_t>(index)];
        // Builds the difference from the three magnitude bits plus an eighth of the step. With
        // index 0 (step 7) and nibble 5, it is 0 + 1 + 7 = 8, so the predictor rises by 8 and the
        // index moves to 4.
        int difference = step >> 3;
        if (nibble & 1) difference += step >> 2;
        if (nibble & 2) difference += step >> 1;
        if (nibble & 4) difference += step;
        predictor = Clamp16((nibble & 8) ? predictor - difference : predictor + difference);
        index = std::clamp(index + imaIndexTable[static_cast<size_t>(nibble)], 0, 88);
        return predictor;
    }
};

// ---- Microsoft ADPCM --------------------------------------------------------------------------

constexpr std::array<int, 16> msAdaptationTable = {230, 230, 230, 230, 307, 409, 512, 614,
                                                   768, 614, 512, 409, 307, 230, 230, 230};

// The largest delta whose product with the table's largest factor, 768, still fits a 32-bit int.
constexpr int maxDelta = 0x7FFFFFFF / 768;

struct TMsChannel {
    TMsAdpcmCoefficient coefficient{};
    int delta = 0;
    int sample1 = 0;
    int sample2 = 0;

    int Decode(int nibble)
    {
        // Predicts from the last two samples with weights in 256ths, using 64-bit arithmetic
        // because damaged coefficients and samples can overflow int.
        const int64_t predicted = (static_cast<int64_t>(sample1) * coefficient[0] + static_cast<int64_t>(sample2) * coefficient[1]) >> 8;
        // Codes 8-15 are negative, -8 to -1.
        const int signedNibble = nibble >= 8 ? nibble - 16 : nibble;
        // For example, with delta 16 and code 15 (-1), the sample is the prediction minus 16; the
        // new delta is 230*16>>8 = 14, which the clamp raises to 16.
        const int sample = static_cast<int>(std::clamp<int64_t>(predicted + int64_t{signedNibble} * delta, -32768, 32767));
        sample2 = sample1;
        sample1 = sample;
        // The step grows by at most three times a sample; damaged data would grow it without
        // end, so it stops where it no longer fits the arithmetic.
        delta = std::clamp(static_cast<int>((int64_t{msAdaptationTable[static_cast<size_t>(nibble)]} * delta) >> 8), 16, maxDelta);
        return sample;
    }
};

}  // namespace

int ImaAdpcmSamplesPerBlock(int blockAlign, int channels)
{
    // The header takes 4 bytes per channel, and the rest holds groups of 4 bytes per channel of 8
    // samples each. For example, 1024 bytes in stereo gives 1 + (1024-8)/8*8 = 1017.
    if (channels <= 0 || blockAlign < 4 * channels) return 0;
    return 1 + (blockAlign - 4 * channels) / (4 * channels) * 8;
}

std::string DecodeImaAdpcm(std::string_view data, int channels, int blockAlign, int samplesPerBlock)
{
    const int blockSamples = ImaAdpcmSamplesPerBlock(blockAlign, channels);
    // A block too small for the headers yields no samples.
    if (blockSamples == 0) return {};
    // A count of zero, a negative count or one larger than the block can hold falls back to the
    // block's full count.
    if (samplesPerBlock <= 0 || samplesPerBlock > blockSamples) samplesPerBlock = blockSamples;
    const auto header = static_cast<size_t>(4 * channels);
    // The samples of every channel come in groups of eight, four bytes a group.
    const auto group = static_cast<size_t>(4 * channels);
    std::string out;
    std::vector<TImaChannel> state(static_cast<size_t>(channels));
    // Stops at the first block whose remaining bytes cannot hold every header; a shorter final
    // block still decodes.
    for (size_t start = 0; start + header <= data.size(); start += static_cast<size_t>(blockAlign)) {
        const std::string_view block = data.substr(start, static_cast<size_t>(blockAlign));
        // Counts only whole groups, so a block cut mid-group drops the rest of that group.
        const int groups = static_cast<int>((block.size() - header) / group);
        const int frames = std::min(samplesPerBlock, 1 + groups * 8);
        const size_t base = out.size();
        out.resize(base + static_cast<size_t>(frames) * static_cast<size_t>(channels) * 2);
        for (int channel = 0; channel < channels; ++channel) {
            TImaChannel& decoder = state[static_cast<size_t>(channel)];
            const size_t at = static_cast<size_t>(4 * channel);
            decoder.predictor = Sample16(block, at);
            // The header's third byte is the step index; its fourth byte is not read.
            decoder.index = static_cast<uint8_t>(block[at + 2]);
            if (decoder.index > 88) {
                Damaged("step " + std::to_string(decoder.index) + " of an IMA ADPCM block");
            }
            Put(out, base, 0, channel, channels, decoder.predictor);
        }
        for (int frame = 1; frame < frames; ++frame) {
            // For example, frame 10 is nibble 9: group 1, position 1, which is the high half of
            // byte 4*channel of that group. Within a byte the low half comes first.
            const int nibbleIndex = frame - 1;  // of the channel's nibbles in the block
            const size_t groupStart = header + static_cast<size_t>(nibbleIndex / 8) * group;
            const int inGroup = nibbleIndex % 8;
            for (int channel = 0; channel < channels; ++channel) {
                const auto byte = static_cast<uint8_t>(block[groupStart + static_cast<size_t>(4 * channel + inGroup / 2)]);
                const int nibble = inGroup % 2 == 0 ? byte & 0x0F : byte >> 4;
                Put(out, base, frame, channel, channels, state[static_cast<size_t>(channel)].Decode(nibble));
            }
        }
    }
    return out;
}

const std::vector<TMsAdpcmCoefficient>& MsAdpcmStandardCoefficients()
{
    static const std::vector<TMsAdpcmCoefficient> coefficients = {
        {256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
    return coefficients;
}

int MsAdpcmSamplesPerBlock(int blockAlign, int channels)
{
    if (channels <= 0 || blockAlign < 7 * channels) return 0;
    // Each channel has a 7-byte header holding two samples, then one nibble per sample. For
    // example, 512 bytes in stereo gives 2 + (512-14)*2/2 = 500.
    return 2 + (blockAlign - 7 * channels) * 2 / channels;
}

std::string DecodeMsAdpcm(std::string_view data, int channels, int blockAlign, int samplesPerBlock,
                          const std::vector<TMsAdpcmCoefficient>& coefficients)
{
    const int blockSamples = MsAdpcmSamplesPerBlock(blockAlign, channels);
    if (blockSamples == 0) return {};
    // Falls back to the block's full count exactly as the IMA decoder does.
    if (samplesPerBlock <= 0 || samplesPerBlock > blockSamples) samplesPerBlock = blockSamples;
    const auto count = static_cast<size_t>(channels);
    const size_t header = 7 * count;
    std::string out;
    std::vector<TMsChannel> state(count);
    for (size_t start = 0; start + header <= data.size(); start += static_cast<size_t>(blockAlign)) {
        const std::string_view block = data.substr(start, static_cast<size_t>(blockAlign));
        // Two samples of every channel in the header, then one nibble a sample, the channels
        // taking turns.
        const int frames = std::min(samplesPerBlock, 2 + static_cast<int>((block.size() - header) * 2 / count));
        const size_t base = out.size();
        out.resize(base + static_cast<size_t>(frames) * count * 2);
        for (size_t channel = 0; channel < count; ++channel) {
            TMsChannel& decoder = state[channel];
            const auto predictor = static_cast<uint8_t>(block[channel]);
            if (predictor >= coefficients.size()) {
                Damaged("predictor " + std::to_string(predictor) + " of " + std::to_string(coefficients.size()));
            }
            decoder.coefficient = coefficients[predictor];
            decoder.delta = Sample16(block, count + 2 * channel);
            decoder.sample1 = Sample16(block, 3 * count + 2 * channel);
            decoder.sample2 = Sample16(block, 5 * count + 2 * channel);
            // The older sample comes first.
            Put(out, base, 0, static_cast<int>(channel), channels, decoder.sample2);
            if (frames > 1) Put(out, base, 1, static_cast<int>(channel), channels, decoder.sample1);
        }
        // A single nibble counter runs across all channels, so in stereo channel 0 takes the high
        // half of a byte and channel 1 takes the low half of the same byte.
        size_t nibble = 0;
        for (int frame = 2; frame < frames; ++frame) {
            for (size_t channel = 0; channel < count; ++channel, ++nibble) {
                // The high half of a byte comes first.
                const auto byte = static_cast<uint8_t>(block[header + nibble / 2]);
                const int value = nibble % 2 == 0 ? byte >> 4 : byte & 0x0F;
                Put(out, base, frame, static_cast<int>(channel), channels, state[channel].Decode(value));
            }
        }
    }
    return out;
}
