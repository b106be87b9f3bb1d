/*
 * Keeps a sound as a complete in-memory WAVE file image and moves it between files, streams, a
 * size-prefixed form, a compressed form and the form-description property. Every load path ends in
 * LoadData. LoadData copies the requested bytes into a fresh memory stream, has CheckWave read the
 * header from it, stores the header facts and hands the stream to SetData. SetData stops any
 * playing sound when there was data before, rewinds the new stream and notifies the owner. Save
 * paths write the stored bytes unchanged, so a saved image reloads through the same check.
 */
#include "widgets/KitWave.h"

#include "platform/rtl/SoundOutput.h"
#include "widgets/KitStreamUtils.h"

#include <string_view>
#include <utility>

namespace {

constexpr uint32_t riffTag = 0x46464952;    // "RIFF"
constexpr uint32_t waveTag = 0x45564157;    // "WAVE"
constexpr uint32_t formatTag = 0x20746D66;  // "fmt "

// Header facts returned by CheckWave. LoadData copies them into the wave only after the check
// passes, so a refused image leaves the previous facts and data in place.
struct TWaveFacts {
    bool pcm = false;
    // 1 or 2 for the channel count read from the header; 0 for any other count.
    int channelKind = 0;
    int samplesPerSec = 0;
};

// Used by both error messages. An empty name, as stream loads pass, leaves the name out of the
// text.
std::string CannotOpenText(const std::string& fileName)
{
    return fileName.empty() ? std::string("Cannot open file") : "Cannot open file " + fileName;
}

// The header facts of a WAVE file image, read from position 0; none when the bytes are no
// WAVE file. The position is back at 0 afterwards.
std::optional<TWaveFacts> CheckWave(TMemoryStream& data, const std::string& fileName)
{
    // Rewound first because LoadData writes the bytes into the stream just before the call, which
    // leaves its position at the end.
    data.SetPosition(0);
    std::optional<TWaveFacts> facts;
    try {
        auto readLong = [&data] { return static_cast<uint32_t>(KitReadInt(data)); };
        auto readWord = [&data] {
            // The low byte goes into its own variable before the second read, which fixes the
            // order of the two reads; the bytes 0x44, 0xAC give 0xAC44 = 44100.
            const uint8_t low = KitReadByte(data);
            return static_cast<uint16_t>(low | (KitReadByte(data) << 8));
        };
        // A mismatch at any tag leaves facts empty, which LoadData turns into EInvalidWave. The
        // fields after the tags are read only once all of them match.
        if (readLong() == riffTag) {
            readLong();  // the file size
            if (readLong() == waveTag && readLong() == formatTag) {
                readLong();  // the chunk length
                const uint16_t format = readWord();
                const uint16_t channels = readWord();
                const uint32_t samplesPerSec = readLong();
                readLong();  // average bytes per second
                readWord();  // block alignment
                // Only format tag 1 counts as PCM. The top bit of the rate is cleared so the int
                // is never negative; for example 0x80001F40 becomes 8000.
                facts = TWaveFacts{format == 1, channels == 1 || channels == 2 ? channels : 0,
                                   static_cast<int>(samplesPerSec & 0x7FFFFFFF)};
            }
        }
    } catch (const EReadError&) {
        // The read error becomes EErrorCheckingWave. The stream is rewound before the throw, so it
        // ends at position 0 on every path.
        data.SetPosition(0);
        throw EErrorCheckingWave("GetWaveData: " + CannotOpenText(fileName) + ". The WAVE header is cut short.");
    }
    data.SetPosition(0);
    return facts;
}

}  // namespace

void TKitWave::Assign(const TPersistent& source)
{
    // A source that is not a TKitWave goes to the base class. A wave assigned to itself returns at
    // once, without stopping the sound or notifying.
    const auto* wave = dynamic_cast<const TKitWave*>(&source);
    if (wave == nullptr) {
        TKitObject::Assign(source);
        return;
    }
    if (wave == this) {
        return;
    }
    std::unique_ptr<TMemoryStream> copy;
    if (wave->data_ != nullptr) {
        // The bytes are copied into a stream of this wave's own, so the two waves never share one.
        // The source's position is reset to 0 afterwards.
        copy = std::make_unique<TMemoryStream>();
        wave->data_->SaveToStream(*copy);
        wave->data_->SetPosition(0);
    }
    // The facts are copied rather than read again, because SetData does not check the header. When
    // the source has no data, SetData(nullptr) resets them to zero.
    pcm_ = wave->pcm_;
    channelKind_ = wave->channelKind_;
    samplesPerSec_ = wave->samplesPerSec_;
    SetData(std::move(copy));
}

void TKitWave::SetData(std::unique_ptr<TMemoryStream> data)
{
    if (data_ != nullptr) {
        // Stop is called only when data was held, and it stops whatever the sound output is
        // playing, not just this wave.
        Stop();
    }
    data_ = std::move(data);
    if (data_ != nullptr) {
        data_->SetPosition(0);
    } else {
        // The facts are reset together with the data, so PCM, ChannelKind and SamplesPerSec never
        // describe a sound that is gone.
        pcm_ = false;
        channelKind_ = 0;
        samplesPerSec_ = 0;
    }
    NotifyChange();
}

void TKitWave::LoadData(TStream& source, int64_t size, const std::string& fileName)
{
    // An empty source or a zero size clears the wave instead of failing the header check.
    if (source.Size() == 0 || size == 0) {
        Clear();
        return;
    }
    const std::string bytes = KitReadBytes(source, size);
    // The old data stays in place until the new bytes have passed the check.
    auto data = std::make_unique<TMemoryStream>();
    data->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    const std::optional<TWaveFacts> facts = CheckWave(*data, fileName);
    if (!facts) {
        throw EInvalidWave(std::string(ClassName()) + ": " + CannotOpenText(fileName) + ". The data is no WAVE sound.");
    }
    // The facts are stored before SetData, so the owner already sees them when NotifyChange runs.
    pcm_ = facts->pcm;
    channelKind_ = facts->channelKind;
    samplesPerSec_ = facts->samplesPerSec;
    SetData(std::move(data));
}

void TKitWave::LoadFromFile(const std::string& fileName)
{
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadData(file, file.Size(), fileName);
}

void TKitWave::LoadFromStream(TStream& stream)
{
    // Takes the rest of the stream. A stream already at its end gives size 0, which clears the
    // wave.
    LoadData(stream, stream.Size() - stream.Position());
}

void TKitWave::SaveToFile(const std::string& fileName) const
{
    TFileStream file(fileName, fmCreate);
    SaveToStream(file);
}

void TKitWave::SaveToStream(TStream& stream) const
{
    // A wave without data writes nothing, so a file saved from it is empty and loads back as a
    // cleared wave.
    if (data_ != nullptr) {
        stream.WriteBuffer(data_->Memory(), data_->Size());
    }
}

void TKitWave::LoadSized(TStream& stream)
{
    // A prefix of 0, which SaveSized writes when there is no data, clears the wave.
    const int32_t size = KitReadInt(stream);
    LoadData(stream, size);
}

void TKitWave::SaveSized(TStream& stream) const
{
    KitWriteInt(stream, static_cast<int32_t>(Size()));
    SaveToStream(stream);
}

void TKitWave::LoadCompressed(TStream& stream)
{
    TMemoryStream bytes;
    // Decompressed into memory first, so LoadData gets a stream of known size. The stream is
    // rewound to its start.
    KitDecompressStream(stream, bytes);
    bytes.SetPosition(0);
    LoadData(bytes, bytes.Size());
}

void TKitWave::SaveCompressed(TStream& stream) const
{
    if (data_ == nullptr) {
        // A wave without data is written as a single Int32 0.
        KitWriteInt(stream, 0);
        return;
    }
    // Rewound before the call so the whole image is compressed, and again after it so later
    // readers find position 0.
    data_->SetPosition(0);
    KitCompressStream(*data_, stream, data_->Size());
    data_->SetPosition(0);
}

void TKitWave::Play(bool loop) const
{
    // An empty wave returns without checking the sound service.
    if (Empty()) {
        return;
    }
    if (!SoundServiceAvailable()) {
        throw EInvalidOperation(std::string(ClassName()) + ": The wave cannot be played: this system has no sound output.");
    }
    TSoundOptions options;
    options.Loop = loop;
    // The output gets a view of the whole image; a false result raises EInvalidOperation.
    if (!PlayWaveData(std::string_view(data_->Memory(), static_cast<size_t>(data_->Size())), options)) {
        throw EInvalidOperation(std::string(ClassName()) + ": The wave cannot be played.");
    }
}

void TKitWave::Stop()
{
    StopSound();
}

std::optional<std::string> TKitWave::WriteDataProperty() const
{
    if (data_ == nullptr) {
        // A stream that exists but is empty is still written, as the size 0.
        return std::nullopt;
    }
    TStringStream bytes;
    SaveSized(bytes);
    return bytes.DataString();
}

void TKitWave::ReadDataProperty(const std::string& bytes)
{
    TStringStream stream(bytes);
    LoadSized(stream);
}
