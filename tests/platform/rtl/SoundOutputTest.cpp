// The sound output plays WAVE file images on the default sound device, here routed to a file:
// the samples written must be the wave's own, whatever the sample format and the chunks around
// them; asynchronous sounds end by themselves, looped ones when stopped; a sound that plays is
// left alone when asked; data that cannot be played and a missing device are reported.

#include "SoundTestSupport.h"

#include "platform/rtl/SoundDevice.h"
#include "platform/rtl/SoundOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace soundtest;

namespace {

std::string ErrorOf(TSoundService& output, const std::string& wave)
{
    try {
        output.Play(wave, {});
    } catch (const ESoundError& error) {
        return error.Message();
    }
    return "no error";
}

// True when `played` is `samples` repeated, the last time perhaps only in part.
bool RepeatsOf(const std::string& played, const std::string& samples)
{
    for (size_t at = 0; at < played.size(); at += samples.size()) {
        if (played.compare(at, samples.size(), samples, 0, std::min(samples.size(), played.size() - at)) != 0) {
            return false;
        }
    }
    return true;
}

TEST(SoundDevice, WritesTheSamplesOfEveryFormatAsTheWaveHoldsThem)
{
    const std::string extensibleTail("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    auto extensible = [&](uint16_t subTag, uint16_t channels, uint16_t container, uint16_t validBits) {
        std::string body = FormatBody(0xFFFE, channels, 48000, static_cast<uint16_t>(container * 8),
                                      static_cast<uint16_t>(channels * container));
        PutWord(body, 22);
        PutWord(body, validBits);
        PutLong(body, 0);  // channel mask
        PutWord(body, subTag);
        return body + extensibleTail;
    };
    struct Case {
        const char* name;
        std::string format;  // the "fmt " body
        size_t frameBytes;
    };
    const Case cases[] = {
        {"8-bit mono", FormatBody(1, 1, 8000, 8, 1), 1},
        {"16-bit stereo", FormatBody(1, 2, 44100, 16, 4), 4},
        {"24-bit in three bytes", FormatBody(1, 2, 48000, 24, 6), 6},
        {"32-bit float", FormatBody(3, 1, 48000, 32, 4), 4},
        {"mu-law", FormatBody(7, 1, 8000, 8, 1), 1},
        {"the fastest rate", FormatBody(1, 1, 768000, 16, 2), 2},
        {"24 bits in four bytes", extensible(1, 2, 4, 24), 8},
        {"extensible float", extensible(3, 1, 4, 32), 4},
    };
    TSoundCapture capture;
    TSoundDevice output;
    for (const Case& test : cases) {
        const std::string samples = Samples(test.frameBytes * 3000, static_cast<int>(test.frameBytes));
        TSoundOptions synchronous;
        synchronous.Asynchronous = false;
        EXPECT_TRUE(output.Play(RiffWave(Chunk("fmt ", test.format) + Chunk("data", samples)), synchronous)) << test.name;
        EXPECT_FALSE(output.Playing()) << test.name << ": a synchronous sound has ended when Play returns";
        EXPECT_TRUE(capture.Played() == samples) << test.name;
    }

    // Other chunks around the two, one of odd length, and a data chunk that claims more than
    // the file holds: what is there plays, cut to whole frames.
    const std::string samples = Samples(4 * 1000 + 3);
    std::string wave = RiffWave(Chunk("LIST", "odd") + Chunk("fmt ", FormatBody(1, 2, 22050, 16, 4)) + Chunk("fact", "1234") +
                                Chunk("data", samples));
    wave[wave.size() - samples.size() - 2] = '\x7F';  // the data length's high byte
    wave.pop_back();                                        // the pad byte
    TSoundOptions synchronous;
    synchronous.Asynchronous = false;
    ASSERT_TRUE(output.Play(wave, synchronous));
    EXPECT_TRUE(capture.Played() == samples.substr(0, 4000));
}

TEST(SoundDevice, AsynchronousSoundsEndByThemselvesLoopedOnesWhenStopped)
{
    TSoundCapture capture;
    TSoundDevice output;
    const std::string samples = Samples(4 * 2205);
    ASSERT_TRUE(output.Play(PcmWave(samples), {}));
    ASSERT_TRUE(WaitUntil([&] { return !output.Playing(); }));
    EXPECT_TRUE(capture.Played() == samples);

    TSoundOptions looped;
    looped.Loop = true;
    looped.Asynchronous = false;  // a loop never plays synchronously
    ASSERT_TRUE(output.Play(PcmWave(samples), looped));
    EXPECT_TRUE(output.Playing());
    ASSERT_TRUE(WaitUntil([&] { return capture.PlayedBytes() >= static_cast<int64_t>(3 * samples.size()); }));
    EXPECT_TRUE(output.Playing());
    output.Stop();
    EXPECT_FALSE(output.Playing());
    const std::string played = capture.Played();
    EXPECT_GE(played.size(), 3 * samples.size());
    EXPECT_TRUE(RepeatsOf(played, samples)) << "the sound again and again";
    EXPECT_EQ(capture.PlayedBytes(), static_cast<int64_t>(played.size())) << "nothing is written after Stop";
}

TEST(SoundDevice, ASoundThatPlaysStopsForTheNextUnlessItIsToBeLeftAlone)
{
    TSoundCapture capture;
    TSoundDevice output;
    const std::string first = Samples(4 * 500, 1);
    const std::string second = Samples(4 * 700, 2);
    TSoundOptions looped;
    looped.Loop = true;
    ASSERT_TRUE(output.Play(PcmWave(first), looped));

    TSoundOptions noStop;
    noStop.NoStop = true;
    EXPECT_FALSE(output.Play(PcmWave(second), noStop));
    EXPECT_TRUE(output.Playing()) << "the looped sound goes on";

    TSoundOptions synchronous;
    synchronous.Asynchronous = false;
    ASSERT_TRUE(output.Play(PcmWave(second), synchronous));
    EXPECT_FALSE(output.Playing());
    EXPECT_TRUE(capture.Played() == second) << "the device is opened afresh for the new sound";

    // With nothing playing, NoStop plays.
    noStop.Asynchronous = false;
    EXPECT_TRUE(output.Play(PcmWave(first), noStop));
    EXPECT_TRUE(capture.Played() == first);
}

TEST(SoundDevice, ReportsWhatItCannotPlay)
{
    TSoundCapture capture;
    TSoundDevice output;
    const std::string pcm = Chunk("fmt ", FormatBody(1, 1, 8000, 16, 2));
    const std::string data = Chunk("data", Samples(200));
    struct Case {
        std::string wave;
        std::string error;
    };
    const Case cases[] = {
        {"RIFX" + PcmWave(Samples(8)).substr(4), "The sound is no WAVE sound: it does not begin with \"RIFF\" and \"WAVE\"."},
        {"RIFF", "The sound is no WAVE sound: it does not begin with \"RIFF\" and \"WAVE\"."},
        {RiffWave(data), "The WAVE sound has no format chunk."},
        {RiffWave(pcm), "The WAVE sound has no data chunk."},
        {RiffWave(Chunk("fmt ", "\x01\x00\x01\x00") + data), "The WAVE sound's format chunk is cut short."},
        {RiffWave(Chunk("fmt ", FormatBody(1, 0, 8000, 16, 2)) + data),
         "The WAVE sound's format chunk is damaged (0 channels, 8000 samples a second, 2 bytes a frame)."},
        {RiffWave(Chunk("fmt ", FormatBody(1, 2, 8000, 16, 3)) + data),
         "The WAVE sound's format chunk is damaged (2 channels, 8000 samples a second, 3 bytes a frame)."},
        // Rates no sound hardware plays, which would make the device ask for gigabytes of buffer.
        {RiffWave(Chunk("fmt ", FormatBody(1, 1, 768001, 16, 2)) + data),
         "The WAVE sound's format chunk is damaged (1 channels, 768001 samples a second, 2 bytes a frame)."},
        {RiffWave(Chunk("fmt ", FormatBody(1, 1, 1000000000, 16, 2)) + data),
         "The WAVE sound's format chunk is damaged (1 channels, 1000000000 samples a second, 2 bytes a frame)."},
        {RiffWave(Chunk("fmt ", FormatBody(0x11, 1, 999999999, 4, 256)) + data),
         "The WAVE sound's format chunk is damaged (1 channels, 999999999 samples a second, 256 bytes a frame)."},
        {RiffWave(Chunk("fmt ", FormatBody(0x55, 1, 8000, 0, 1)) + data),
         "The WAVE sound's sample format cannot be played (format tag 85, 0 bits a sample)."},
        {RiffWave(Chunk("fmt ", FormatBody(0x11, 1, 8000, 3, 256)) + data),
         "The WAVE sound's sample format cannot be played (format tag 17, 3 bits a sample)."},
        {RiffWave(Chunk("fmt ", FormatBody(0x11, 2, 8000, 4, 6)) + data),
         "The WAVE sound's format chunk is damaged (blocks of 6 bytes cannot hold the headers of 2 channels)."},
        {RiffWave(Chunk("fmt ", FormatBody(2, 1, 8000, 4, 6)) + data),
         "The WAVE sound's format chunk is damaged (blocks of 6 bytes cannot hold the headers of 1 channels)."},
        // Block headers no encoder writes: a step beyond the table, a predictor not listed.
        {RiffWave(Chunk("fmt ", FormatBody(0x11, 1, 8000, 4, 8)) + Chunk("data", std::string("\0\0\x59\0\0\0\0\0", 8))),
         "The WAVE sound's compressed samples are damaged (step 89 of an IMA ADPCM block)."},
        {RiffWave(Chunk("fmt ", FormatBody(2, 1, 8000, 4, 8)) + Chunk("data", std::string("\x07\x10\0\0\0\0\0\0", 8))),
         "The WAVE sound's compressed samples are damaged (predictor 7 of 7)."},
        {RiffWave(Chunk("fmt ", FormatBody(3, 1, 8000, 16, 2)) + data),
         "The WAVE sound's sample format cannot be played (format tag 3, 16 bits a sample)."},
        {RiffWave(Chunk("fmt ", FormatBody(1, 1, 8000, 24, 2)) + data),
         "The WAVE sound's sample format cannot be played (format tag 1, 24 bits a sample)."},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(ErrorOf(output, test.wave), test.error);
    }
    EXPECT_EQ(capture.PlayedBytes(), 0) << "nothing reached the device";

    // A sound without samples plays nothing, and is no error.
    EXPECT_TRUE(output.Play(RiffWave(pcm + Chunk("data", "")), {}));
    EXPECT_FALSE(output.Playing());

    capture.WithoutDevice();
    const std::string error = ErrorOf(output, PcmWave(Samples(400)));
    EXPECT_EQ(error.rfind("There is no sound device to play on: the sound output \"default\" cannot be opened (", 0), 0u) << error;
    EXPECT_FALSE(output.Playing());
}


// The body of the file's first chunk of that id.
std::string ChunkBody(const std::string& wave, const std::string& id)
{
    for (size_t at = 12; at + 8 <= wave.size();) {
        const auto length = static_cast<size_t>(static_cast<uint8_t>(wave[at + 4]) | static_cast<uint8_t>(wave[at + 5]) << 8 |
                                                static_cast<uint8_t>(wave[at + 6]) << 16 | static_cast<uint8_t>(wave[at + 7]) << 24);
        if (wave.compare(at, 4, id) == 0) {
            return wave.substr(at + 8, length);
        }
        at += 8 + length + length % 2;
    }
    return {};
}

// 16-bit samples of a tone that swells and of sudden jumps across the whole range, so that the
// coders' steps grow and shrink and their sums reach the limits.
std::string Signal(int frames, int channels)
{
    std::string samples;
    uint32_t noise = 12345;
    for (int i = 0; i < frames; ++i) {
        for (int channel = 0; channel < channels; ++channel) {
            noise = noise * 1103515245u + 12345u;
            double value = (i % 700) * 40.0 * std::sin(i * (0.05 + 0.03 * channel));
            if (i % 900 > 850) {
                value = (noise >> 16) % 2 == 0 ? 32767 : -32768;
            }
            value += static_cast<int>((noise >> 16) % 2001) - 1000;
            PutWord(samples, static_cast<uint16_t>(static_cast<int16_t>(std::clamp(value, -32768.0, 32767.0))));
        }
    }
    return samples;
}

// Sounds compressed by sox play as sox decodes them: the IMA and Microsoft ADPCM of mono and
// stereo sounds; whole files end where their "fact" chunk says (the last block's padding left
// out), files cut short in the middle of a block play as far as it goes.
TEST(SoundDevice, PlaysAdpcmSoundsAsSoxDecodesThem)
{
    TSoundCapture capture;
    TSoundDevice output;
    TestFolder folder;
    TSoundOptions synchronous;
    synchronous.Asynchronous = false;
    const int frames = 3001;
    for (const char* encoding : {"ima-adpcm", "ms-adpcm"}) {
        for (const int channels : {1, 2}) {
            SCOPED_TRACE(std::string(encoding) + ", " + std::to_string(channels) + " channels");
            TestFolder::WriteFile(folder / "source.wav", PcmWave(Signal(frames, channels), static_cast<uint16_t>(channels),
                                                                 channels == 1 ? 8000 : 22050));
            ASSERT_TRUE(Sox(folder / "source.wav" + " -e " + encoding + " " + folder / "coded.wav"));
            ASSERT_TRUE(Sox(folder / "coded.wav" + " -e signed -b 16 -t raw " + folder / "decoded.raw"));
            const std::string coded = TestFolder::ReadFile(folder / "coded.wav");
            const std::string decoded = TestFolder::ReadFile(folder / "decoded.raw");
            ASSERT_FALSE(ChunkBody(coded, "fact").empty());
            const size_t bytes = static_cast<size_t>(frames * channels * 2);
            ASSERT_GT(decoded.size(), bytes) << "the last block is padded";

            ASSERT_TRUE(output.Play(coded, synchronous));
            const std::string played = capture.Played();
            EXPECT_EQ(played.size(), bytes);
            EXPECT_TRUE(played == decoded.substr(0, bytes));

            // Without "fact" chunk, cut in the third block: whole groups of its samples play.
            const std::string format = ChunkBody(coded, "fmt ");
            const size_t blockAlign = static_cast<uint8_t>(format[12]) | static_cast<uint8_t>(format[13]) << 8;
            const std::string cut = RiffWave(Chunk("fmt ", format) + Chunk("data", ChunkBody(coded, "data").substr(0, 2 * blockAlign + 61)));
            TestFolder::WriteFile(folder / "cut.wav", cut);
            ASSERT_TRUE(Sox(folder / "cut.wav" + " -e signed -b 16 -t raw " + folder / "cut.raw"));
            ASSERT_TRUE(output.Play(cut, synchronous));
            const std::string soxCut = TestFolder::ReadFile(folder / "cut.raw");
            const size_t blockBytes = (static_cast<uint8_t>(format[18]) | static_cast<uint8_t>(format[19]) << 8) * 2u * channels;
            EXPECT_EQ(soxCut.size() / blockBytes, 2u);
            EXPECT_NE(soxCut.size() % blockBytes, 0u) << "some of the third block";
            EXPECT_TRUE(capture.Played() == soxCut);
        }
    }
}

#ifdef ZV_BUSY_SOUND_PLUGIN
// A sound device that another program holds: with NoWait nothing plays and Play answers false
// at once; otherwise the sound waits for the device and plays when it comes free, and a device
// that stays busy is reported after a few seconds.
TEST(SoundDevice, ADeviceAnotherProgramHoldsIsWaitedForUnlessNoWait)
{
    TSoundCapture capture;
    TSoundDevice output;
    const std::string samples = Samples(4 * 400);
    TSoundOptions noWait;
    noWait.Asynchronous = false;
    noWait.NoWait = true;
    capture.Busy(-1);
    EXPECT_FALSE(output.Play(PcmWave(samples), noWait));
    EXPECT_EQ(capture.Tries(), 1) << "asked once, not waited for";
    EXPECT_FALSE(output.Playing());
    EXPECT_EQ(capture.PlayedBytes(), 0);

    // Free at the fourth try.
    capture.Busy(3);
    TSoundOptions synchronous;
    synchronous.Asynchronous = false;
    EXPECT_TRUE(output.Play(PcmWave(samples), synchronous));
    EXPECT_EQ(capture.Tries(), 4);
    EXPECT_TRUE(capture.Played() == samples);

    capture.Busy(-1);
    EXPECT_EQ(ErrorOf(output, PcmWave(samples)), "The sound device \"default\" is busy: another program holds it.");
    EXPECT_GT(capture.Tries(), 4) << "tried again while waiting";
    EXPECT_FALSE(output.Playing());
}
#endif

TEST(SoundOutput, PlaysThroughTheInstalledServiceTheDeviceUnlessReplaced)
{
    TSoundCapture capture;
    ASSERT_EQ(SoundService(), DeviceSoundService()) << "the device output is installed at start";
    const std::string samples = Samples(4 * 300);
    TSoundOptions synchronous;
    synchronous.Asynchronous = false;
    EXPECT_TRUE(PlayWaveData(PcmWave(samples), synchronous));
    EXPECT_TRUE(capture.Played() == samples);

    // Replacing the service stops what it plays; without one nothing plays.
    TSoundOptions looped;
    looped.Loop = true;
    ASSERT_TRUE(PlayWaveData(PcmWave(samples), looped));
    SetSoundService(nullptr);
    EXPECT_FALSE(DeviceSoundService()->Playing());
    EXPECT_FALSE(SoundServiceAvailable());
    EXPECT_FALSE(PlayWaveData(PcmWave(samples), {}));
    StopSound();
    SetSoundService(DeviceSoundService());
    EXPECT_TRUE(SoundServiceAvailable());
}

}  // namespace
