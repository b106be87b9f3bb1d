// The kit's wave object: the WAVE check, the sized and compressed forms, the form property and
// playing through the layer's sound output, the real one routed to a file included.

#include "KitStorageTestSupport.h"
#include "SoundTestSupport.h"

#include "platform/rtl/SoundOutput.h"
#include "widgets/KitStreamUtils.h"
#include "widgets/KitWave.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Appends the value as four bytes, lowest first, as RIFF stores its numbers: 36 gives 0x24, 0, 0,
// 0.
void PutLong(std::string& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        bytes += static_cast<char>(value >> (8 * i));
    }
}

// Appends the low byte and then the high byte of the value.
void PutWord(std::string& bytes, uint16_t value)
{
    bytes += static_cast<char>(value);
    bytes += static_cast<char>(value >> 8);
}

// A PCM WAVE file of 16-bit samples: a short tone.
std::string MakeWave(uint16_t channels, uint32_t rate, int frames)
{
    // Holds frames * channels samples of two bytes each: two channels of 100 frames give 400
    // bytes.
    std::string samples;
    for (int i = 0; i < frames * channels; ++i) {
        // The sine is scaled to 8000, well inside the 16-bit range, so the cast to int16_t never
        // overflows.
        PutWord(samples, static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(i * 0.05))));
    }
    std::string file = "RIFF";
    // The RIFF size leaves out its own eight bytes: "WAVE" (4), the fmt chunk's tag and size (8),
    // its 16-byte body and the data chunk's tag and size (8) make 36. The whole file is therefore
    // 44 bytes plus the samples.
    PutLong(file, static_cast<uint32_t>(36 + samples.size()));
    file += "WAVEfmt ";
    PutLong(file, 16);
    // Format tag 1 marks PCM.
    PutWord(file, 1);
    PutWord(file, channels);
    PutLong(file, rate);
    // Bytes per second: 22050 * 2 channels * 2 bytes = 88200.
    PutLong(file, rate * channels * 2);
    // Bytes per frame, one two-byte sample for each channel.
    PutWord(file, static_cast<uint16_t>(channels * 2));
    PutWord(file, 16);
    file += "data";
    PutLong(file, static_cast<uint32_t>(samples.size()));
    return file + samples;
}

// Returns what the wave saves, so a test can compare it with what was loaded.
std::string Bytes(const TKitWave& wave)
{
    TStringStream stream;
    wave.SaveToStream(stream);
    return stream.DataString();
}

void Load(TKitWave& wave, const std::string& bytes)
{
    TStringStream stream(bytes);
    wave.LoadFromStream(stream);
}

// Keeps every file given to Play and the loop flag of the last call. Play returns accept, Stop
// counts its calls, and Playing always answers false.
class TRecordingSoundService : public TSoundService {
public:
    bool Play(std::string_view waveFile, const TSoundOptions& options) override
    {
        played.emplace_back(waveFile);
        looped = options.Loop;
        return accept;
    }
    void Stop() override { ++stops; }
    bool Playing() const override { return false; }

    std::vector<std::string> played;
    bool looped = false;
    bool accept = true;
    int stops = 0;
};

}  // namespace

TEST(KitWave, TakesWaveFilesAndTellsItsOwner)
{
    TKitWave wave;
    int changes = 0;
    wave.OnChange = [&](TObject* sender) {
        EXPECT_EQ(sender, &wave);
        ++changes;
    };
    EXPECT_TRUE(wave.Empty());
    EXPECT_EQ(wave.Size(), 0);

    const std::string stereo = MakeWave(2, 22050, 100);
    Load(wave, stereo);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(wave.Size(), static_cast<int64_t>(stereo.size()));
    EXPECT_EQ(Bytes(wave), stereo);
    EXPECT_TRUE(wave.PCM());
    EXPECT_EQ(wave.ChannelKind(), 2);
    EXPECT_EQ(wave.SamplesPerSec(), 22050);
    // After loading, the wave's data stream is rewound to its start.
    EXPECT_EQ(wave.Data()->Position(), 0);

    // From the stream's position to its end.
    TStringStream tail("junk" + MakeWave(1, 8000, 10));
    // Skips the four bytes of "junk", so loading starts at the RIFF tag.
    tail.SetPosition(4);
    wave.LoadFromStream(tail);
    EXPECT_EQ(wave.ChannelKind(), 1);
    EXPECT_EQ(changes, 2);

    TKitWave copy;
    copy.Assign(wave);
    EXPECT_EQ(Bytes(copy), Bytes(wave));
    EXPECT_EQ(copy.SamplesPerSec(), 8000);

    // A zero-length stream clears the wave and tells.
    Load(wave, "");
    EXPECT_TRUE(wave.Empty());
    EXPECT_EQ(changes, 3);
}

TEST(KitWave, RefusesWhatIsNoWaveFile)
{
    TKitWave wave;
    Load(wave, MakeWave(1, 11025, 4));
    // Each refused load below must leave exactly these bytes, as checked after every case.
    const std::string before = Bytes(wave);
    struct Case {
        const char* name;
        std::string bytes;
        bool cutShort;
    };
    std::string noFormat = MakeWave(1, 11025, 4);
    // Offset 12 is where "fmt " follows "RIFF", the size and "WAVE". Writing "data" there makes
    // the first chunk something other than the format.
    noFormat.replace(12, 4, "data");
    const std::vector<Case> cases = {
        {"not RIFF", "RIFX" + MakeWave(1, 11025, 4).substr(4), false},
        {"not WAVE", MakeWave(1, 11025, 4).replace(8, 4, "AVI "), false},
        {"no fmt chunk first", noFormat, false},
        {"cut in the tag", "RI", true},
        {"cut in the format", MakeWave(1, 11025, 4).substr(0, 30), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Load(wave, c.bytes);
            // Reached only when the load threw nothing.
            ADD_FAILURE() << "taken";
        } catch (const EInvalidWave& e) {
            // A header that is present but wrong throws EInvalidWave; a header cut short throws
            // EErrorCheckingWave instead.
            EXPECT_FALSE(c.cutShort);
            EXPECT_EQ(e.Message(), "TKitWave: Cannot open file. The data is no WAVE sound.");
        } catch (const EErrorCheckingWave& e) {
            EXPECT_TRUE(c.cutShort);
            EXPECT_EQ(e.Message(), "GetWaveData: Cannot open file. The WAVE header is cut short.");
        }
        EXPECT_EQ(Bytes(wave), before);
    }

    TestFolder folder;
    const std::string name = folder / "not-a-wave.wav";
    TestFolder::WriteFile(name, "RIFX and more bytes than a header");
    try {
        wave.LoadFromFile(name);
        ADD_FAILURE() << "taken";
    } catch (const EInvalidWave& e) {
        // When loading from a file, the message names the file.
        EXPECT_EQ(e.Message(), "TKitWave: Cannot open file " + name + ". The data is no WAVE sound.");
    }
    EXPECT_THROW(wave.LoadFromFile(folder / "missing.wav"), EFOpenError);
}

TEST(KitWave, SizedAndCompressedFormsAreReadByPython)
{
    // 3000 frames of two channels of two bytes each: 12000 sample bytes after the 44-byte header.
    const std::string sound = MakeWave(2, 44100, 3000);
    TKitWave wave;
    Load(wave, sound);

    TMemoryStream stream;
    TKitWave empty;
    empty.SaveSized(stream);
    // An empty wave's sized form starts with a zero length.
    EXPECT_EQ(std::string(stream.Memory(), 4), std::string(4, '\0'));
    // The reads below must follow this order of writes: sized empty, plain, compressed, then
    // compressed empty.
    KitSaveWave(stream, wave, false);
    KitSaveWave(stream, wave, true);
    KitSaveWave(stream, empty, true);
    stream.SetPosition(0);

    TKitWave sized;
    Load(sized, sound);
    sized.LoadSized(stream);  // the empty wave clears it
    EXPECT_TRUE(sized.Empty());
    KitLoadWave(stream, sized, false);
    EXPECT_EQ(Bytes(sized), sound);
    TKitWave compressed;
    KitLoadWave(stream, compressed, true);
    EXPECT_EQ(Bytes(compressed), sound);
    TKitWave cleared;
    Load(cleared, sound);
    KitLoadWave(stream, cleared, true);
    EXPECT_TRUE(cleared.Empty());
    // All four forms are read, and nothing is left over.
    EXPECT_EQ(stream.Position(), stream.Size());

    // A sized wave that claims more bytes than there are.
    TStringStream claims(std::string("\xFF\xFF\x00\x00", 4) + sound);
    EXPECT_THROW(sized.LoadSized(claims), EReadError);

    // The wave that went through the compressed form, written to a file, is what Python's
    // wave module reads.
    TestFolder folder;
    const std::string name = folder / "tone.wav";
    const std::string samples = folder / "samples.raw";
    compressed.SaveToFile(name);
    // The raw samples, without MakeWave's 44-byte header, for the script to compare with the
    // frames it reads.
    TestFolder::WriteFile(samples, sound.substr(44));
    const std::string script = "import wave, sys\n"
                               "w = wave.open(sys.argv[1], 'rb')\n"
                               "frames = w.readframes(w.getnframes())\n"
                               "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes(),\n"
                               "      frames == open(sys.argv[2], 'rb').read())\n";
    bool ok = false;
    // The script prints the channel count, the sample width, the rate, the frame count, and
    // whether the frames equal the raw samples.
    const std::string output = RunKitCommand("/usr/bin/python3 -c " + KitShellQuoted(script) + " " + KitShellQuoted(name) + " " +
                                                 KitShellQuoted(samples),
                                             ok);
    ASSERT_TRUE(ok) << output;
    EXPECT_EQ(output, "2 2 44100 3000 True\n");
}

TEST(KitWave, FormDescriptionsCarryTheSoundAsData)
{
    const std::string sound = MakeWave(1, 8000, 5);
    TKitWave wave;
    // An empty wave writes no data property at all.
    EXPECT_FALSE(wave.WriteDataProperty().has_value());
    Load(wave, sound);
    const std::optional<std::string> data = wave.WriteDataProperty();
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(data->substr(4), sound);
    // The property starts with the wave's length: here 44 + 10 = 54, which fits in the first byte.
    EXPECT_EQ(static_cast<uint8_t>((*data)[0]), sound.size());
    TKitWave read;
    read.ReadDataProperty(*data);
    EXPECT_EQ(Bytes(read), sound);
}

TEST(KitWave, PlaysThroughTheSoundServiceOrSaysItCannot)
{
    TKitWave wave;
    const std::string sound = MakeWave(1, 8000, 5);
    Load(wave, sound);
    // With no sound service, Play throws rather than doing nothing.
    SetSoundService(nullptr);
    try {
        wave.Play();
        ADD_FAILURE() << "played without sound output";
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), "TKitWave: The wave cannot be played: this system has no sound output.");
    }

    auto service = std::make_shared<TRecordingSoundService>();
    SetSoundService(service);
    wave.Play(true);
    ASSERT_EQ(service->played.size(), 1u);
    EXPECT_EQ(service->played[0], sound);
    EXPECT_TRUE(service->looped);
    // Replacing the sound stops what plays; an empty wave plays nothing.
    wave.Clear();
    // Clear stops the service once.
    EXPECT_EQ(service->stops, 1);
    wave.Play();
    // Playing an empty wave sends nothing to the service, so the count stays at one.
    EXPECT_EQ(service->played.size(), 1u);
    Load(wave, sound);
    service->accept = false;
    // When the service's Play returns false, the wave throws EInvalidOperation.
    EXPECT_THROW(wave.Play(), EInvalidOperation);
    // Removes the recording service so it does not reach other tests.
    SetSoundService(nullptr);
}

TEST(KitWave, PlaysOnTheSoundDeviceAndStopsWhenItsSoundIsReplaced)
{
    soundtest::TSoundCapture capture;
    SetSoundService(DeviceSoundService());
    const std::string samples = soundtest::Samples(2 * 2205);
    TKitWave wave;
    Load(wave, soundtest::PcmWave(samples, 1, 22050));
    wave.Play();
    // Waits for the device to finish one pass; the capture then holds exactly the samples.
    ASSERT_TRUE(soundtest::WaitUntil([] { return !DeviceSoundService()->Playing(); }));
    EXPECT_TRUE(capture.Played() == samples);

    wave.Play(true);
    // A looped sound is left to play at least two whole passes before its sound is replaced.
    ASSERT_TRUE(soundtest::WaitUntil([&] { return capture.PlayedBytes() >= static_cast<int64_t>(2 * samples.size()); }));
    Load(wave, soundtest::PcmWave(soundtest::Samples(100), 1, 22050));
    EXPECT_FALSE(DeviceSoundService()->Playing()) << "a new sound stops the looped one";
    const std::string played = capture.Played();
    ASSERT_GE(played.size(), 2 * samples.size());
    // The first two passes are the samples twice, back to back.
    EXPECT_TRUE(played.substr(0, 2 * samples.size()) == samples + samples);

    capture.WithoutDevice();
    try {
        wave.Play();
        ADD_FAILURE() << "played without a sound device";
    } catch (const ESoundError& e) {
        // Only the start of the message is fixed; the text after it may vary.
        EXPECT_EQ(e.Message().rfind("There is no sound device to play on", 0), 0u) << e.Message();
    }
}
