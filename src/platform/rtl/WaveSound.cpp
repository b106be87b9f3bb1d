/*
 * Reads a RIFF WAVE image into a TWaveSound. It walks the chunks, keeping the first "fmt ", "data"
 * and "fact" chunk of each kind, and checks the format chunk's core fields. ADPCM formats go to
 * ReadAdpcm, which decodes the samples into a shared buffer. Every other format has its extensible
 * tag resolved, is mapped to a sample type and gets a view into the image's data, cut to whole
 * frames. Any format it cannot handle raises ESoundError through Unplayable or Damaged.
 */
#include "platform/rtl/WaveSound.h"

#include "platform/rtl/WaveAdpcm.h"

#include <algorithm>
#include <optional>
#include <vector>
#include <string>

namespace {

constexpr uint16_t formatPcm = 1;
constexpr uint16_t formatMsAdpcm = 2;
constexpr uint16_t formatImaAdpcm = 0x11;
constexpr uint16_t formatFloat = 3;
constexpr uint16_t formatALaw = 6;
constexpr uint16_t formatMuLaw = 7;
constexpr uint16_t formatExtensible = 0xFFFE;

// The fastest rate sound hardware plays. A header announcing more is damaged, and taken at its
// word it would make the device output ask for a buffer of gigabytes.
constexpr uint32_t maxSamplesPerSec = 768000;

// The sub-format identifier of an extensible format chunk ends in these 14 bytes; its first two
// bytes are the plain format tag.
constexpr std::string_view subFormatTail("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);

// Little-endian reads; the callers check that the bytes exist before reading.
uint16_t Word(std::string_view bytes, size_t at)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8));
}

uint32_t Long(std::string_view bytes, size_t at)
{
    return Word(bytes, at) | (static_cast<uint32_t>(Word(bytes, at + 2)) << 16);
}

[[noreturn]] void Unplayable(uint16_t tag, int bits)
{
    throw ESoundError("The WAVE sound's sample format cannot be played (format tag " + std::to_string(tag) + ", " +
                      std::to_string(bits) + " bits a sample).");
}

[[noreturn]] void Damaged(uint16_t channels, uint32_t samplesPerSec, int blockAlign)
{
    throw ESoundError("The WAVE sound's format chunk is damaged (" + std::to_string(channels) + " channels, " +
                      std::to_string(samplesPerSec) + " samples a second, " + std::to_string(blockAlign) +
                      " bytes a frame).");
}

// The 16-bit samples of IMA or Microsoft ADPCM data; `frames`, when there is a "fact" chunk,
// is the count of samples a channel it names.
TWaveSound ReadAdpcm(uint16_t tag, std::string_view fmt, std::string_view data, std::optional<uint32_t> frames)
{
    // ReadWaveSound has already checked the chunk's first 16 bytes, including that channels and
    // blockAlign are nonzero.
    const int channels = Word(fmt, 2);
    const int blockAlign = Word(fmt, 12);
    const int bits = Word(fmt, 14);
    // The format chunk's extension: its size, the samples a block and, for Microsoft's ADPCM,
    // the predictors.
    const size_t extension = fmt.size() >= 18 ? std::min<size_t>(Word(fmt, 16), fmt.size() - 18) : 0;
    // A samplesPerBlock of 0 makes the decoders use the full block.
    const int samplesPerBlock = extension >= 2 ? Word(fmt, 18) : 0;
    const int blockSamples =
        tag == formatImaAdpcm ? ImaAdpcmSamplesPerBlock(blockAlign, channels) : MsAdpcmSamplesPerBlock(blockAlign, channels);
    // Both ADPCM formats are checked only here, since ReadWaveSound hands them over before it
    // checks sample sizes.
    if (bits != 4) {
        Unplayable(tag, bits);
    }
    if (blockSamples == 0) {
        throw ESoundError("The WAVE sound's format chunk is damaged (blocks of " + std::to_string(blockAlign) +
                          " bytes cannot hold the headers of " + std::to_string(channels) + " channels).");
    }
    std::string decoded;
    if (tag == formatImaAdpcm) {
        decoded = DecodeImaAdpcm(data, channels, blockAlign, samplesPerBlock);
    } else {
        std::vector<TMsAdpcmCoefficient> coefficients;
        const size_t listed = extension >= 4 ? Word(fmt, 20) : 0;
        // After the 2-byte samplesPerBlock and the 2-byte count, each predictor takes 4 bytes, and
        // only predictors that fit are read. For example, an extension of 32 bytes holds at most 4
        // + 4*7 = 32, so seven predictors.
        for (size_t i = 0; i < listed && 4 + 4 * (i + 1) <= extension; ++i) {
            const size_t at = 22 + 4 * i;
            // The coefficients are signed 16-bit values, so the casts keep negative weights such
            // as -256.
            coefficients.push_back({static_cast<int16_t>(Word(fmt, at)), static_cast<int16_t>(Word(fmt, at + 2))});
        }
        decoded = DecodeMsAdpcm(data, channels, blockAlign, samplesPerBlock,
                                coefficients.empty() ? MsAdpcmStandardCoefficients() : coefficients);
    }
    TWaveSound sound;
    sound.SampleType = TWaveSampleType::SignedInteger;
    sound.Channels = channels;
    sound.SamplesPerSec = static_cast<int>(Long(fmt, 4));
    sound.SampleBytes = 2;
    sound.ValidBits = 16;
    const size_t frameBytes = static_cast<size_t>(sound.FrameBytes());
    // A count of zero, or one not below the decoded frames, leaves the decoded samples whole.
    if (frames && *frames > 0 && *frames < decoded.size() / frameBytes) {
        decoded.resize(*frames * frameBytes);
    }
    sound.Decoded = std::make_shared<const std::string>(std::move(decoded));
    // Samples views the shared string, which copies of the sound keep alive.
    sound.Samples = *sound.Decoded;
    return sound;
}

}  // namespace

TWaveSound ReadWaveSound(std::string_view waveFile)
{
    // The 4 bytes after "RIFF" (the RIFF length) are not read; the chunk walk uses the image's
    // real size instead.
    if (waveFile.size() < 12 || waveFile.substr(0, 4) != "RIFF" || waveFile.substr(8, 4) != "WAVE") {
        throw ESoundError("The sound is no WAVE sound: it does not begin with \"RIFF\" and \"WAVE\".");
    }
    std::optional<std::string_view> format;
    std::optional<std::string_view> data;
    std::optional<uint32_t> factFrames;
    size_t at = 12;
    // Stops when fewer than 8 bytes remain for a chunk's id and length.
    while (at + 8 <= waveFile.size()) {
        const std::string_view id = waveFile.substr(at, 4);
        const uint32_t length = Long(waveFile, at + 4);
        const size_t start = at + 8;
        // A chunk longer than the rest of the file is cut to it.
        const std::string_view body = waveFile.substr(start, std::min<size_t>(length, waveFile.size() - start));
        // Later chunks with the same id are skipped.
        if (id == "fmt " && !format) {
            format = body;
        } else if (id == "data" && !data) {
            data = body;
        } else if (id == "fact" && !factFrames && body.size() >= 4) {
            factFrames = Long(body, 0);
        }
        // Odd-length chunks are followed by a pad byte. If the pad falls past the end, the loop
        // condition ends the walk.
        at = start + body.size() + (body.size() % 2);
    }
    if (!format) {
        throw ESoundError("The WAVE sound has no format chunk.");
    }
    if (format->size() < 16) {
        throw ESoundError("The WAVE sound's format chunk is cut short.");
    }
    if (!data) {
        throw ESoundError("The WAVE sound has no data chunk.");
    }
    const std::string_view fmt = *format;
    uint16_t tag = Word(fmt, 0);
    const int channels = Word(fmt, 2);
    const uint32_t samplesPerSec = Long(fmt, 4);
    const int blockAlign = Word(fmt, 12);
    const int bits = Word(fmt, 14);
    // The blockAlign % channels test requires a frame to split into equal samples per channel;
    // channels is checked first, so the division never sees zero.
    if (channels == 0 || samplesPerSec == 0 || samplesPerSec > maxSamplesPerSec || blockAlign == 0 || blockAlign % channels != 0) {
        Damaged(static_cast<uint16_t>(channels), samplesPerSec, blockAlign);
    }
    if (tag == formatImaAdpcm || tag == formatMsAdpcm) {
        return ReadAdpcm(tag, fmt, *data, factFrames);
    }
    int validBits = bits;
    if (tag == formatExtensible) {
        // An extensible chunk needs its 40 bytes and a sub-format whose last 14 bytes match
        // subFormatTail; its first two bytes then become the tag.
        if (fmt.size() < 40 || fmt.substr(26, 14) != subFormatTail) {
            Unplayable(tag, bits);
        }
        tag = Word(fmt, 24);
        // A declared valid-bit count of 0 keeps the container's bit count.
        if (const int declared = Word(fmt, 18); declared != 0) {
            validBits = declared;
        }
    }
    TWaveSound sound;
    sound.Channels = channels;
    sound.SamplesPerSec = static_cast<int>(samplesPerSec);
    // For example, 24-bit stereo stored in 4-byte containers has a blockAlign of 8, which gives 4
    // bytes a sample.
    sound.SampleBytes = blockAlign / channels;
    sound.ValidBits = validBits;
    const int needed = (bits + 7) / 8;
    // Rejects counts of zero bits, valid bits above the container bits, and sample sizes too small
    // for the bits; 12 bits, for example, need 2 bytes.
    if (bits == 0 || validBits > bits || needed > sound.SampleBytes) {
        Unplayable(tag, bits);
    }
    switch (tag) {
    case formatPcm:
        // One-byte PCM samples are unsigned, and two- to four-byte samples are signed.
        if (sound.SampleBytes == 1) {
            sound.SampleType = TWaveSampleType::UnsignedInteger8;
        } else if (sound.SampleBytes <= 4) {
            sound.SampleType = TWaveSampleType::SignedInteger;
        } else {
            Unplayable(tag, bits);
        }
        break;
    case formatFloat:
        // Only 32-bit samples in 4 bytes or 64-bit samples in 8 bytes are accepted.
        if ((sound.SampleBytes != 4 || bits != 32) && (sound.SampleBytes != 8 || bits != 64)) {
            Unplayable(tag, bits);
        }
        sound.SampleType = TWaveSampleType::Float;
        break;
    case formatALaw:
    case formatMuLaw:
        if (sound.SampleBytes != 1) {
            Unplayable(tag, bits);
        }
        sound.SampleType = tag == formatALaw ? TWaveSampleType::ALaw : TWaveSampleType::MuLaw;
        break;
    default:
        Unplayable(tag, bits);
    }
    const size_t frameBytes = static_cast<size_t>(sound.FrameBytes());
    // Drops a trailing partial frame; for example, 1003 data bytes with 4-byte frames keep 1000.
    sound.Samples = data->substr(0, data->size() - data->size() % frameBytes);
    return sound;
}
