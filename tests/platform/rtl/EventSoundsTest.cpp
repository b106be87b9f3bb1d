// The desktop's event sounds: Ogg Vorbis files decode to the samples sox decodes from them, and
// an event alias finds its theme sound in the desktop's data folders in their order.

#include "SoundTestSupport.h"

#include "platform/rtl/EventSounds.h"
#include "platform/rtl/OggVorbis.h"
#include "platform/rtl/WaveSound.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace soundtest;

namespace {

// `wave` encoded as Ogg Vorbis by sox.
std::string SoxVorbis(const TestFolder& folder, const std::string& wave)
{
    TestFolder::WriteFile(folder / "source.wav", wave);
    EXPECT_TRUE(Sox(folder / "source.wav" + " -t ogg " + folder / "coded.oga"));
    return TestFolder::ReadFile(folder / "coded.oga");
}

// The 16-bit samples sox decodes from the Ogg Vorbis file image.
std::string SoxDecoded(const TestFolder& folder, const std::string& ogg)
{
    TestFolder::WriteFile(folder / "decode.oga", ogg);
    EXPECT_TRUE(Sox("-t ogg " + folder / "decode.oga" + " -e signed -b 16 -t raw " + folder / "decoded.raw"));
    return TestFolder::ReadFile(folder / "decoded.raw");
}

TEST(OggVorbis, DecodesToAWaveOfTheSamplesSoxDecodes)
{
    TestFolder folder;
    struct Case {
        uint16_t channels;
        uint32_t rate;
    };
    // One mono sound at a low rate and two stereo sounds at common rates, so both the channel
    // count and the rate must come through the decoder unchanged.
    for (const Case test : {Case{1, 8000}, Case{2, 44100}, Case{2, 48000}}) {
        SCOPED_TRACE(std::to_string(test.channels) + " channels at " + std::to_string(test.rate));
        const int frames = 5000;
        const std::string ogg = SoxVorbis(folder, PcmWave(Samples(static_cast<size_t>(frames * 2 * test.channels), test.channels),
                                                          test.channels, test.rate));
        const std::string wave = OggVorbisToWave(ogg);
        const TWaveSound sound = ReadWaveSound(wave);
        EXPECT_EQ(sound.Channels, test.channels);
        EXPECT_EQ(sound.SamplesPerSec, static_cast<int>(test.rate));
        EXPECT_EQ(sound.SampleType, TWaveSampleType::SignedInteger);
        EXPECT_EQ(sound.SampleBytes, 2);
        EXPECT_EQ(sound.Frames(), frames) << "as long as the sound that was encoded";
        // Compared with sox's own decoding of the same Ogg image rather than with the source wave,
        // because Vorbis is lossy and the decoded samples differ from the originals.
        EXPECT_TRUE(sound.Samples == SoxDecoded(folder, ogg));
    }

    // What is no Ogg Vorbis sound, or one cut within its headers.
    const std::string ogg = SoxVorbis(folder, PcmWave(Samples(4000)));
    // Four inputs that must all be refused with the same error: an empty string, a plain WAVE
    // file, an Ogg image cut to its first 200 bytes, and one with the two bytes at offsets 58 and
    // 59 removed so everything after them is shifted.
    for (const std::string& bad : {std::string(), PcmWave(Samples(4000)), ogg.substr(0, 200), ogg.substr(0, 58) + ogg.substr(60)}) {
        try {
            OggVorbisToWave(bad);
            ADD_FAILURE() << "decoded " << bad.size() << " bytes that are no Ogg Vorbis sound";
        } catch (const ESoundError& error) {
            EXPECT_EQ(error.Message(), "The sound is no Ogg Vorbis sound.");
        }
    }
}

TEST(EventSounds, AnAliasFindsTheFirstOfItsThemeSoundsInTheDataFoldersInOrder)
{
    TestFolder folder;
    const std::string bellOgg = SoxVorbis(folder, PcmWave(Samples(4 * 3000, 9)));
    const std::string bellOggDecoded = SoxDecoded(folder, bellOgg);
    struct Put {
        const char* data;  // "home", "first", "second"
        const char* file;
        int sound;  // the seed of the wave's samples; -1 for the Ogg Vorbis bell
    };
    struct Case {
        const char* name;
        const char* alias;
        std::vector<Put> puts;
        std::optional<int> found;  // the seed found, -1 the Ogg Vorbis bell; none for none
    };
    // Puts are listed out of search order on purpose. In the first case, "second" is put before
    // "home", yet seed 1 from "home" is expected, so the result cannot simply be the first or last
    // file written.
    const Case cases[] = {
        {"the user's data folder first", ".Default", {{"second", "bell.wav", 3}, {"home", "bell.wav", 1}, {"first", "bell.wav", 2}}, 1},
        {"then the system's in their order", "SystemDefault", {{"second", "bell.wav", 3}, {"first", "bell.wav", 2}}, 2},
        {"a folder before another's Ogg Vorbis file", ".default", {{"second", "bell.oga", -1}, {"first", "bell.wav", 2}}, 2},
        {"Ogg Vorbis before WAVE in one folder", ".Default", {{"first", "bell.wav", 2}, {"first", "bell.oga", -1}}, -1},
        {"the alias's first sound in any folder before its second", "SystemQuestion",
         {{"first", "window-question.wav", 4}, {"second", "dialog-question.wav", 5}}, 5},
        {"its second where the first is missing", "systemquestion", {{"second", "window-question.wav", 4}}, 4},
        {"letter case does not matter", "SYSTEMHAND", {{"home", "dialog-error.wav", 6}}, 6},
        {"", "SystemExclamation", {{"first", "dialog-warning.wav", 7}}, 7},
        {"", "SystemAsterisk", {{"first", "dialog-information.wav", 8}}, 8},
        {"", "SystemStart", {{"first", "service-login.wav", 10}}, 10},
        {"", "SystemExit", {{"first", "service-logout.wav", 11}}, 11},
        {"an alias that names no event", "NoSuchEvent", {{"first", "bell.wav", 2}, {"first", "NoSuchEvent.wav", 2}}, std::nullopt},
        {"an event whose sounds the theme lacks", "SystemHand", {{"first", "bell.wav", 2}}, std::nullopt},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.name) + " (" + test.alias + ")");
        // Declared inside the loop so each case starts from its own theme, with only that case's
        // puts.
        TTestSoundTheme theme;
        for (const Put& put : test.puts) {
            theme.Put(put.data, put.file, put.sound < 0 ? bellOgg : PcmWave(Samples(400, put.sound)));
        }
        const std::optional<std::string> found = FindEventSound(test.alias);
        if (!test.found) {
            EXPECT_FALSE(found.has_value());
        } else if (!found) {
            ADD_FAILURE() << "found nothing";
        } else if (*test.found < 0) {
            // The Ogg bell is checked by its decoded samples against sox's decoding, not byte for
            // byte, since what comes back is a newly built wave.
            EXPECT_TRUE(ReadWaveSound(*found).Samples == bellOggDecoded);
        } else {
            EXPECT_TRUE(*found == PcmWave(Samples(400, *test.found)));
        }
    }

    // A theme sound that cannot be decoded is reported.
    TTestSoundTheme theme;
    // Starts with the Ogg page signature but holds nothing decodable. FindEventSound must throw
    // ESoundError here rather than return no sound or skip to another file.
    theme.Put("first", "bell.oga", "OggS but nothing more");
    EXPECT_THROW(FindEventSound(".Default"), ESoundError);
}

}  // namespace
