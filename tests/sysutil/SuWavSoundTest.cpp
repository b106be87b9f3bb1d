// The utility kit's sound component plays on the default sound device, routed to a file: from
// a WAVE file, its stored data, the program's sound resources or the desktop's event sounds,
// before Play returns or after, in a loop until stopped, leaving a playing sound alone when told
// so, with the default sound for one that is not found, and answering false for what cannot be
// played.

#include "GuiTestSupport.h"
#include "SoundTestSupport.h"
#include "SuTestSupport.h"

#include "platform/rtl/Files.h"
#include "platform/rtl/ProgramResources.h"
#include "platform/rtl/SoundOutput.h"
#include "sysutil/SuStorageComponents.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

using namespace soundtest;

namespace {

TEST(SuWavSound, PlaysTheFileOrTheStoredDataOnTheSoundDevice)
{
    TestApplication();
    TSoundCapture capture;
    SetSoundService(DeviceSoundService());
    TKitTestFolder folder;
    const std::string fromFile = Samples(4 * 1500, 1);
    const std::string stored = Samples(4 * 900, 2);
    ASSERT_TRUE(WriteFileAtomically(folder.Path("ding.wav"), PcmWave(fromFile)));

    TSuWav wav(nullptr);
    std::string order;
    wav.OnPlayBefore = [&](TObject*) { order += wav.Playing() ? 'B' : 'b'; };
    wav.OnPlayAfter = [&](TObject*) { order += wav.Playing() ? 'A' : 'a'; };
    wav.SetFileName(folder.Path("ding.wav"));
    wav.SetAsyncPlay(false);
    EXPECT_TRUE(wav.Play());
    EXPECT_EQ(order, "ba") << "a synchronous sound has ended when Play returns";
    EXPECT_TRUE(capture.Played() == fromFile);

    wav.SetPlayFrom(TSuWavPlayFrom::pfDFM);
    wav.SetData(PcmWave(stored));
    wav.SetAsyncPlay(true);
    order.clear();
    EXPECT_TRUE(wav.Play());
    EXPECT_EQ(order, "bA");
    ASSERT_TRUE(WaitUntil([] { return !DeviceSoundService()->Playing(); }));
    EXPECT_TRUE(capture.Played() == stored);
    EXPECT_TRUE(wav.Playing()) << "until it is stopped through the component";
    wav.Stop();
    EXPECT_FALSE(wav.Playing());

    // Sources with nothing to play (and no default sound): a missing file, no stored data, a
    // resource the program lacks, an alias that names no event.
    struct Case {
        TSuWavPlayFrom from;
        std::string fileName;
    };
    const Case nothing[] = {{TSuWavPlayFrom::pfFile, folder.Path("missing.wav")},
                            {TSuWavPlayFrom::pfFile, ""},
                            {TSuWavPlayFrom::pfDFM, folder.Path("missing.wav")},
                            {TSuWavPlayFrom::pfResource, folder.Path("ding.wav")},
                            {TSuWavPlayFrom::pfSystemEvent, folder.Path("ding.wav")}};
    for (const Case& test : nothing) {
        TSuWav silent(nullptr);
        silent.SetPlayFrom(test.from);
        silent.SetFileName(test.fileName);
        silent.SetEventAlias("NoSuchEvent");
        EXPECT_FALSE(silent.Play()) << static_cast<int>(test.from) << " " << test.fileName;
        EXPECT_FALSE(silent.Playing());
    }
}

// What the sound output cannot play makes Play answer false, with the playing flag clear and
// OnPlayAfter run, as for any sound that did not play: no exception reaches the caller.
TEST(SuWavSound, ASoundThatCannotBePlayedAnswersFalse)
{
    TestApplication();
    TSoundCapture capture;
    SetSoundService(DeviceSoundService());
    TKitTestFolder folder;
    ASSERT_TRUE(WriteFileAtomically(folder.Path("text.wav"), "RIFF....AVI LIST"));
    ASSERT_TRUE(WriteFileAtomically(folder.Path("ding.wav"), PcmWave(Samples(4 * 300))));
    ASSERT_TRUE(WriteFileAtomically(folder.Path("fast.wav"), RiffWave(Chunk("fmt ", FormatBody(1, 1, 1000000000, 16, 2)) +
                                                                      Chunk("data", Samples(400)))));
    struct Case {
        const char* name;
        std::string fileName;
        std::function<void()> setUp;
        bool asynchronous;
    };
    const Case cases[] = {
        {"a file that is no WAVE sound", folder.Path("text.wav"), [] {}, false},
        {"a WAVE header of a rate no device plays", folder.Path("fast.wav"), [] {}, true},
        {"no sound device", folder.Path("ding.wav"), [&] { capture.WithoutDevice(); }, true},
        {"", folder.Path("ding.wav"), [&] { capture.WithoutDevice(); }, false},
#ifdef ZV_BUSY_SOUND_PLUGIN
        {"a device another program holds past the wait", folder.Path("ding.wav"), [&] { capture.Busy(-1); }, false},
#endif
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        test.setUp();
        TSuWav wav(nullptr);
        std::string order;
        wav.OnPlayBefore = [&](TObject*) { order += wav.Playing() ? 'B' : 'b'; };
        wav.OnPlayAfter = [&](TObject*) { order += wav.Playing() ? 'A' : 'a'; };
        wav.SetFileName(test.fileName);
        wav.SetAsyncPlay(test.asynchronous);
        wav.SetNoWaitIfBusy(false);
        bool played = true;
        EXPECT_NO_THROW(played = wav.Play());
        EXPECT_FALSE(played);
        EXPECT_EQ(order, "ba");
        EXPECT_FALSE(wav.Playing());
        EXPECT_EQ(capture.PlayedBytes(), 0);
    }
}

// The 16-bit samples sox decodes from a sound file.
std::string SoxDecoded(const std::string& file, const std::string& output)
{
    EXPECT_TRUE(Sox(file + " -e signed -b 16 -t raw " + output));
    return TestFolder::ReadFile(output);
}

// The desktop's event sounds are the freedesktop theme's (a Debian package the dependency
// script installs): each alias plays its sound, decoded from Ogg Vorbis, on the device in the
// sound's own channels and rate.
TEST(SuWavSound, SystemEventsPlayTheDesktopThemesSounds)
{
    TestApplication();
    TSoundCapture capture;
    capture.WritingWaveFile();
    SetSoundService(DeviceSoundService());
    TKitTestFolder folder;
    TestEnvironmentVariable dataHome("XDG_DATA_HOME", folder.Path("nothing"));
    TestEnvironmentVariable dataDirs("XDG_DATA_DIRS", std::nullopt);
    const std::string theme = "/usr/share/sounds/freedesktop/stereo/";
    const struct {
        const char* alias;
        const char* sound;
    } cases[] = {{".Default", "bell"},
                 {"SystemAsterisk", "dialog-information"},
                 {"SystemExclamation", "dialog-warning"},
                 {"SystemHand", "dialog-error"},
                 {"SystemQuestion", "window-question"},
                 {"SystemStart", "service-login"},
                 {"SystemExit", "service-logout"},
                 {"MailBeep", "message"},
                 {"DeviceConnect", "device-added"},
                 {"EmptyRecycleBin", "trash-empty"}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.alias);
        const std::string file = theme + test.sound + ".oga";
        ASSERT_TRUE(FileExists(file));
        TSuWav wav(nullptr);
        wav.SetPlayFrom(TSuWavPlayFrom::pfSystemEvent);
        wav.SetEventAlias(test.alias);
        wav.SetAsyncPlay(false);
        ASSERT_TRUE(wav.Play());
        const std::string played = capture.Played();
        const TWaveSound sound = ReadWaveSound(played);
        EXPECT_EQ(sound.Channels, std::atoi(ShellOutput("soxi -c " + file).c_str()));
        EXPECT_EQ(sound.SamplesPerSec, std::atoi(ShellOutput("soxi -r " + file).c_str()));
        EXPECT_EQ(sound.SampleType, TWaveSampleType::SignedInteger);
        EXPECT_EQ(sound.SampleBytes, 2);
        EXPECT_GT(sound.Frames(), 1000);
        EXPECT_TRUE(sound.Samples == SoxDecoded(file, folder.Path("decoded.raw")));
    }
}

// Where the sound is not found the default sound plays unless NoDefaultSound; a program's own
// sound resource plays by its name.
TEST(SuWavSound, TheDefaultSoundStandsInForASoundThatIsNotFound)
{
    TestApplication();
    TSoundCapture capture;
    SetSoundService(DeviceSoundService());
    TKitTestFolder folder;
    TTestSoundTheme theme;
    const std::string bell = Samples(4 * 700, 5);
    const std::string chime = Samples(4 * 500, 6);
    const std::string warning = Samples(4 * 600, 7);
    theme.Put("first", "bell.wav", PcmWave(bell));
    theme.Put("second", "dialog-warning.wav", PcmWave(warning));
    const TWaveResource resource("Chime", PcmWave(chime));
    struct Case {
        const char* name;
        TSuWavPlayFrom from;
        std::string source;  // the file name, resource name or event alias
        bool noDefaultSound;
        std::optional<std::string> played;
    };
    const Case cases[] = {
        {"a missing file", TSuWavPlayFrom::pfFile, folder.Path("missing.wav"), false, bell},
        {"", TSuWavPlayFrom::pfFile, folder.Path("missing.wav"), true, std::nullopt},
        {"no stored data", TSuWavPlayFrom::pfDFM, folder.Path("missing.wav"), false, bell},
        {"", TSuWavPlayFrom::pfDFM, folder.Path("missing.wav"), true, std::nullopt},
        {"the program's resource, by its name in any case", TSuWavPlayFrom::pfResource, "CHIME", true, chime},
        {"a resource the program lacks", TSuWavPlayFrom::pfResource, "WAVE1", false, bell},
        {"", TSuWavPlayFrom::pfResource, "WAVE1", true, std::nullopt},
        {"an event's sound", TSuWavPlayFrom::pfSystemEvent, "SystemExclamation", true, warning},
        {"an alias that names no event", TSuWavPlayFrom::pfSystemEvent, "NoSuchEvent", false, bell},
        {"", TSuWavPlayFrom::pfSystemEvent, "NoSuchEvent", true, std::nullopt},
        {"an event whose sound the theme lacks", TSuWavPlayFrom::pfSystemEvent, "SystemHand", false, bell},
        {"", TSuWavPlayFrom::pfSystemEvent, "SystemHand", true, std::nullopt},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.name) + " (" + test.source + (test.noDefaultSound ? ", no default sound)" : ")"));
        std::filesystem::remove(capture.Output());
        TSuWav wav(nullptr);
        wav.SetPlayFrom(test.from);
        if (test.from == TSuWavPlayFrom::pfResource) {
            wav.SetResourceName(test.source);
        } else if (test.from == TSuWavPlayFrom::pfSystemEvent) {
            wav.SetEventAlias(test.source);
        } else {
            wav.SetFileName(test.source);
        }
        wav.SetNoDefaultSound(test.noDefaultSound);
        wav.SetAsyncPlay(false);
        EXPECT_EQ(wav.Play(), test.played.has_value());
        EXPECT_TRUE(capture.Played() == test.played.value_or(std::string()));
    }

    // Without a default sound in the theme nothing stands in.
    std::filesystem::remove(theme.Path("first", "bell.wav"));
    TSuWav wav(nullptr);
    wav.SetFileName(folder.Path("missing.wav"));
    wav.SetNoDefaultSound(false);
    EXPECT_FALSE(wav.Play());
    EXPECT_FALSE(wav.Playing());
}

TEST(SuWavSound, LoopsUntilStoppedAndLeavesAPlayingSoundAloneWhenTold)
{
    TestApplication();
    TSoundCapture capture;
    SetSoundService(DeviceSoundService());
    const std::string samples = Samples(4 * 400, 3);
    TSuWav looped(nullptr);
    looped.SetPlayFrom(TSuWavPlayFrom::pfDFM);
    looped.SetData(PcmWave(samples));
    looped.SetLooped(true);
    looped.SetAsyncPlay(false);  // a loop plays asynchronously all the same
    ASSERT_TRUE(looped.Play());
    EXPECT_TRUE(looped.Playing());

    TSuWav polite(nullptr);
    polite.SetPlayFrom(TSuWavPlayFrom::pfDFM);
    polite.SetData(PcmWave(Samples(4 * 100, 4)));
    polite.SetNoStopSound(true);
    EXPECT_FALSE(polite.Play());
    EXPECT_FALSE(polite.Playing());
    EXPECT_TRUE(DeviceSoundService()->Playing()) << "the looped sound goes on";

    ASSERT_TRUE(WaitUntil([&] { return capture.PlayedBytes() >= static_cast<int64_t>(3 * samples.size()); }));
    looped.Stop();
    EXPECT_FALSE(looped.Playing());
    EXPECT_FALSE(DeviceSoundService()->Playing());
    const std::string played = capture.Played();
    ASSERT_GE(played.size(), 3 * samples.size());
    EXPECT_TRUE(played.substr(0, 3 * samples.size()) == samples + samples + samples);
    EXPECT_EQ(capture.PlayedBytes(), static_cast<int64_t>(played.size())) << "nothing is written after Stop";
}

}  // namespace
