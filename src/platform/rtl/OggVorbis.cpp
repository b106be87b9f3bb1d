/*
 * Decodes an Ogg Vorbis file image held in memory and wraps the decoded samples in a 16-bit PCM
 * WAVE file image. The library reads the input through three callbacks over a TMemoryFile cursor
 * that lives on OggVorbisToWave's stack, and TDecoder releases the library's decoder state on
 * every exit, including exceptions. Samples are gathered in 8 KiB reads until the stream ends or
 * its format changes, then cut to whole frames. A 44-byte RIFF header, written byte by byte in
 * little-endian order, goes in front of them.
 */
#include "platform/rtl/OggVorbis.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Decoded samples beyond this are refused: an event sound is seconds long, and the WAVE
// image's lengths are 32-bit.
constexpr size_t maxSampleBytes = size_t{256} << 20;

// The file image the library reads through the callbacks below.
struct TMemoryFile {
    std::string_view bytes;
    size_t position = 0;
};

size_t ReadMemory(void* buffer, size_t size, size_t count, void* source)
{
    auto* file = static_cast<TMemoryFile*>(source);
    // A zero size returns here, before the division below can divide by it.
    if (size == 0) {
        return 0;
    }
    // Copies only whole items that still fit. With 10 bytes left, size 4 and count 3, it copies 2
    // items (8 bytes) and returns 2; at the end of the image it returns 0.
    const size_t items = std::min(count, (file->bytes.size() - file->position) / size);
    std::memcpy(buffer, file->bytes.data() + file->position, items * size);
    file->position += items * size;
    return items;
}

int SeekMemory(void* source, ogg_int64_t offset, int whence)
{
    auto* file = static_cast<TMemoryFile*>(source);
    const auto size = static_cast<ogg_int64_t>(file->bytes.size());
    ogg_int64_t base = 0;
    if (whence == SEEK_CUR) {
        base = static_cast<ogg_int64_t>(file->position);
    } else if (whence == SEEK_END) {
        base = size;
    } else if (whence != SEEK_SET) {
        return -1;
    }
    // Refuses any target outside 0..size. With 100 bytes at position 90, SEEK_CUR +20 fails, while
    // SEEK_END 0 moves to 100, just past the last byte.
    if (offset < -base || offset > size - base) {
        return -1;
    }
    file->position = static_cast<size_t>(base + offset);
    return 0;
}

long TellMemory(void* source)
{
    return static_cast<long>(static_cast<TMemoryFile*>(source)->position);
}

void PutLittleEndian(std::string& bytes, uint32_t value, int count)
{
    for (int i = 0; i < count; ++i) {
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// Closes the decoder however decoding ends.
struct TDecoder {
    OggVorbis_File file{};
    bool open = false;
    ~TDecoder()
    {
        if (open) {
            ov_clear(&file);
        }
    }
};

}  // namespace

std::string OggVorbisToWave(std::string_view oggFile)
{
    TMemoryFile source{oggFile, 0};
    // The close callback is left empty because the cursor is a local object that needs no release.
    const ov_callbacks callbacks{ReadMemory, SeekMemory, nullptr, TellMemory};
    TDecoder decoder;
    // A negative result means the library could not open the data; open stays false, so TDecoder
    // does not call ov_clear on a file that was never opened.
    if (ov_open_callbacks(&source, &decoder.file, nullptr, 0, callbacks) < 0) {
        throw ESoundError("The sound is no Ogg Vorbis sound.");
    }
    decoder.open = true;
    const vorbis_info* info = ov_info(&decoder.file, -1);
    // The first logical stream's format fixes the channels and rate for the whole result and its
    // header.
    if (info == nullptr || info->channels <= 0 || info->channels > 255 || info->rate <= 0) {
        throw ESoundError("The Ogg Vorbis sound is damaged.");
    }
    const int channels = info->channels;
    const long rate = info->rate;

    std::string samples;
    char buffer[8192];
    for (;;) {
        int section = 0;
        // Requests little-endian (0), 16-bit (2), signed (1) samples to match the WAVE header
        // below; section reports which logical stream the bytes came from.
        const long read = ov_read(&decoder.file, buffer, sizeof buffer, 0, 2, 1, &section);
        if (read == 0) {
            break;
        }
        if (read == OV_HOLE) {
            continue;  // a gap in the data: the samples after it play on
        }
        if (read < 0) {
            throw ESoundError("The Ogg Vorbis sound is damaged.");
        }
        const vorbis_info* now = ov_info(&decoder.file, section);
        if (now == nullptr || now->channels != channels || now->rate != rate) {
            break;  // a following sound of another format
        }
        // Checked before appending, so the collected samples never exceed maxSampleBytes.
        if (samples.size() + static_cast<size_t>(read) > maxSampleBytes) {
            throw ESoundError("The Ogg Vorbis sound is too long to be played.");
        }
        samples.append(buffer, static_cast<size_t>(read));
    }
    const int frameBytes = 2 * channels;
    // Drops a trailing partial frame: with 2 channels a frame is 4 bytes, so 10 bytes become 8.
    samples.resize(samples.size() - samples.size() % static_cast<size_t>(frameBytes));

    std::string wave = "RIFF";
    // The RIFF size counts everything after this field: 4 bytes for the WAVE tag, 24 for the fmt
    // chunk and 8 for the data chunk header, hence 36 plus the samples.
    PutLittleEndian(wave, static_cast<uint32_t>(36 + samples.size()), 4);
    wave += "WAVEfmt ";
    PutLittleEndian(wave, 16, 4);
    PutLittleEndian(wave, 1, 2);  // PCM
    PutLittleEndian(wave, static_cast<uint32_t>(channels), 2);
    PutLittleEndian(wave, static_cast<uint32_t>(rate), 4);
    // Byte rate is the rate times the frame size: 44100 Hz stereo gives 44100 × 4 = 176400.
    PutLittleEndian(wave, static_cast<uint32_t>(rate) * static_cast<uint32_t>(frameBytes), 4);
    PutLittleEndian(wave, static_cast<uint32_t>(frameBytes), 2);
    PutLittleEndian(wave, 16, 2);
    wave += "data";
    PutLittleEndian(wave, static_cast<uint32_t>(samples.size()), 4);
    return wave + samples;
}
