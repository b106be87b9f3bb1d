// The utility kit's sound component plays on the default sound device, routed to a file: from
// a WAVE file or from its stored data, before Play returns or after, in a loop until stopped,
// leaving a playing sound alone when told so, and reporting what cannot be played.

#include "GuiTestSupport.h"
#include "SoundTestSupport.h"
#include "SuTestSupport.h"

#include "platform/rtl/Files.h"
#include "platform/rtl/SoundOutput.h"
#include "sysutil/SuStorageComponents.h"

#include <gtest/gtest.h>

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

    // Sources with nothing to play: a missing file, no stored data, resources, event sounds.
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
        EXPECT_FALSE(silent.Play()) << static_cast<int>(test.from) << " " << test.fileName;
        EXPECT_FALSE(silent.Playing());
    }

    // A file that is no WAVE sound is reported, and OnPlayAfter does not run.
    ASSERT_TRUE(WriteFileAtomically(folder.Path("text.wav"), "RIFF....AVI LIST"));
    wav.SetPlayFrom(TSuWavPlayFrom::pfFile);
    wav.SetFileName(folder.Path("text.wav"));
    order.clear();
    try {
        wav.Play();
        ADD_FAILURE() << "played a file that is no WAVE sound";
    } catch (const ESoundError& error) {
        EXPECT_EQ(error.Message(), "The sound is no WAVE sound: it does not begin with \"RIFF\" and \"WAVE\".");
    }
    EXPECT_EQ(order, "b");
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
