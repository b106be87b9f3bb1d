// The sound output plays WAVE file images on the default sound device, here routed to a file:
// the samples written must be the wave's own, whatever the sample format and the chunks around
// them; asynchronous sounds end by themselves, looped ones when stopped; a sound that plays is
// left alone when asked; data that cannot be played and a missing device are reported.

#include "SoundTestSupport.h"

#include "platform/rtl/SoundDevice.h"
#include "platform/rtl/SoundOutput.h"

#include <gtest/gtest.h>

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
        {RiffWave(Chunk("fmt ", FormatBody(2, 1, 8000, 4, 2)) + data),
         "The WAVE sound's sample format cannot be played (format tag 2, 4 bits a sample)."},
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
