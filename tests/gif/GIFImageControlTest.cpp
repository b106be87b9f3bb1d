// A picture control showing an animated GIF: the picture keeps the GIF as its graphic (from a
// file and through a form description), and the control shows the frames the codec's painter
// draws, one after the other under a clock the test drives, exactly as the painter draws them
// on a bitmap of its own. Hiding the control or its form stops the animation, showing it starts
// it again, freeing the control ends it.

#include "GIFPictureTestSupport.h"
#include "GuiTestSupport.h"
#include "platform/classes/PropertyRegistry.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/PictureFormats.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace giftest;

namespace {

// Four frames over a 6 by 4 screen, with holes, each disposal method and the delay rules: 5,
// 2 (raised to 3), none (the default 10) and 7 hundredths.
std::unique_ptr<TGIFPicture> Animation(int loops)
{
    return MakeAnimation(6, 4,
                         {{0, 0, 6, 4, "0.0.0." "111111" ".2.2.2" "333333", TDisposalMethod::dmNone, 5},
                          {1, 1, 3, 2, "44." "555", TDisposalMethod::dmBackground, 2},
                          {2, 0, 2, 2, "66" "6.", TDisposalMethod::dmPrevious, 0},
                          {0, 2, 4, 2, "0123" ".5.5", TDisposalMethod::dmNone, 7}},
                         loops);
}

std::string Saved(TGIFPicture& picture)
{
    TStringStream stream;
    picture.SaveToStream(stream);
    return stream.DataString();
}

QImage Shown(const TImage& image)
{
    return static_cast<QLabel*>(image.Widget())->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
}

// The frames the painter draws on a transparent bitmap of the picture's size, run in the
// calling thread.
std::vector<QImage> PainterFrames(TGIFPicture& picture)
{
    TFakeClockScope scope;
    TBitmap surface;
    QImage transparent(picture.Width(), picture.Height(), QImage::Format_ARGB32_Premultiplied);
    transparent.fill(Qt::transparent);
    surface.SetImage(transparent);
    std::vector<QImage> frames;
    picture.OnAfterPaint = [&](TObject*) { frames.push_back(surface.Image().convertToFormat(QImage::Format_ARGB32)); };
    TGIFDrawOptions options = picture.DrawOptions();
    options.Exclude(TGIFDrawOption::goAsync);
    TGIFPainter painter(picture, surface.Canvas(), {0, 0, picture.Width(), picture.Height()}, options);
    painter.Execute();
    picture.OnAfterPaint = nullptr;
    return frames;
}

// Runs the GUI thread's events and the painters' calls until the condition holds; false when
// it still does not after a minute.
bool RunUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents();
        CheckSynchronize();
        std::this_thread::yield();
    }
    return true;
}

TEST(GIFImageControl, ShowsTheFramesThePainterDrawsAtTheirTimes)
{
    TestApplication();
    RegisterGIFPicture();
    auto source = Animation(2);
    const std::vector<QImage> expected = PainterFrames(*source);
    ASSERT_EQ(expected.size(), 8u) << "two passes of four frames";

    const std::filesystem::path file = std::filesystem::temp_directory_path() / ("zv-animated-" + std::to_string(::getpid()) + ".GIF");
    std::ofstream(file, std::ios::binary) << Saved(*source);
    TFakeClockScope scope;
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 120);
    auto* image = new TImage(&form);
    image->SetParent(&form);
    image->SetBounds(8, 8, 6, 4);
    image->Picture().LoadFromFile(file.string());
    std::filesystem::remove(file);

    auto* gif = dynamic_cast<TGIFPicture*>(image->Picture().Graphic());
    ASSERT_NE(gif, nullptr) << "the picture keeps the GIF";
    EXPECT_EQ(gif->Images().Count(), 4);
    EXPECT_EQ(Shown(*image), expected[0]) << "before it is shown: the first frame";
    EXPECT_EQ(image->Animation(), nullptr) << "no animation while the control is not shown";

    std::vector<QImage> shown;
    bool ended = false;
    gif->OnAfterPaint = [&](TObject*) { shown.push_back(Shown(*image)); };
    gif->OnEndPaint = [&](TObject*) { ended = true; };
    form.Show();
    ASSERT_NE(image->Animation(), nullptr);
    ASSERT_TRUE(RunUntil([&] { return ended; }));
    ASSERT_EQ(shown.size(), expected.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i], expected[i]) << "frame " << i;
    }
    // The first frame at once, then each frame's delay before the next, in milliseconds.
    EXPECT_EQ(scope.clock->Waits(), (std::vector<int64_t>{50, 30, 100, 70, 50, 30, 100}));
    EXPECT_TRUE(RunUntil([&] { return !image->Animation()->Running(); })) << "the painter's run has come to its end";
    EXPECT_EQ(Shown(*image), expected.back()) << "the last frame stays";

    // A picture of one frame, or a GIF whose animation is switched off, stands still.
    auto still = MakeAnimation(2, 1, {{0, 0, 2, 1, "01", TDisposalMethod::dmNone, 5}});
    image->Picture().LoadFromData(PictureFormData("TGIFPicture", Saved(*still)));
    EXPECT_EQ(image->Animation(), nullptr);
    TGIFDrawOptions options = source->DrawOptions();
    options.Exclude(TGIFDrawOption::goAnimate);
    source->SetDrawOptions(options);
    image->Picture().Assign(*source);
    EXPECT_EQ(image->Animation(), nullptr);
    EXPECT_EQ(Shown(*image), expected[0]);
}

TEST(GIFImageControl, HidingStopsTheAnimationShowingStartsItFreeingEndsIt)
{
    TestApplication();
    RegisterGIFPicture();
    TFakeClockScope scope;
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 120);
    auto* image = new TImage(&form);
    image->SetParent(&form);
    image->SetBounds(8, 8, 6, 4);
    auto endless = Animation(0);
    image->Picture().Assign(*endless);
    auto* gif = dynamic_cast<TGIFPicture*>(image->Picture().Graphic());
    ASSERT_NE(gif, nullptr);
    int frames = 0;
    int ends = 0;
    gif->OnAfterPaint = [&](TObject*) { ++frames; };
    gif->OnEndPaint = [&](TObject*) { ++ends; };

    form.Show();
    ASSERT_TRUE(RunUntil([&] { return frames >= 6; })) << "past the last frame: it loops for ever";
    image->Hide();
    EXPECT_EQ(image->Animation(), nullptr);
    EXPECT_EQ(gif->PainterCount(), 0);
    EXPECT_EQ(ends, 1);

    image->Show();
    ASSERT_NE(image->Animation(), nullptr);
    const int before = frames;
    ASSERT_TRUE(RunUntil([&] { return frames >= before + 3; }));
    form.Hide();
    EXPECT_EQ(image->Animation(), nullptr) << "the form's hiding hides the control";
    EXPECT_EQ(gif->PainterCount(), 0);
    EXPECT_EQ(ends, 2);

    form.Show();
    ASSERT_TRUE(RunUntil([&] { return frames >= before + 6; }));
    delete image;
    EXPECT_EQ(ends, 3) << "the painter ended with the control";
}

TEST(GIFImageControl, AFormDescriptionKeepsTheGIFWhole)
{
    TestApplication();
    RegisterGIFPicture();
    auto source = Animation(3);
    TPicture picture;
    picture.Assign(*source);
    const TPropertyInfo* data = FindClassInfo("TPicture")->FindProperty("Data");
    ASSERT_NE(data, nullptr);
    const std::optional<std::string> stored = data->writeBinary(picture);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(*stored, PictureFormData("TGIFPicture", Saved(*source)));
    TPicture read;
    data->readBinary(read, *stored);
    auto* gif = dynamic_cast<TGIFPicture*>(read.Graphic());
    ASSERT_NE(gif, nullptr);
    EXPECT_EQ(Saved(*gif), Saved(*source));
    EXPECT_EQ(read.Image(), picture.Image());
}

}  // namespace

// The optimise-on-store switch: off (the default), a form description keeps the GIF as it is;
// on, the GIF is optimised with every option first (colours kept as they are), so that it is
// stored smaller and reads back as that optimised picture, animating as the original does.
TEST(GIFImageControl, OptimizeOnStoreShrinksTheGIFAFormDescriptionKeeps)
{
    TestApplication();
    RegisterGIFPicture();
    EXPECT_FALSE(GIFOptimizeOnStore()) << "off by default";
    const TPropertyInfo* data = FindClassInfo("TPicture")->FindProperty("Data");
    ASSERT_NE(data, nullptr);
    // Work for every option: colours in no order of use, a comment, a second frame that repeats
    // pixels of the first (merged away) inside a transparent border (cropped).
    auto makeSource = [] {
        auto source = MakeAnimation(4, 3, {{0, 0, 4, 3, "4444" "4014" "4444", TDisposalMethod::dmNone, 5},
                                           {0, 0, 4, 3, "...." ".05." "....", TDisposalMethod::dmNone, 5}},
                                    0);
        auto comment = std::make_unique<TGIFCommentExtension>(source->Images()[1]);
        comment->Text().Add("made for the test");
        source->Images()[1].Extensions().Add(std::move(comment));
        return source;
    };
    for (const bool optimize : {false, true}) {
        const std::string what = optimize ? "on" : "off";
        auto source = makeSource();
        const std::string asItIs = Saved(*source);
        auto optimized = makeSource();
        optimized->Optimize(GIFAllOptimizeOptions, TColorReduction::rmNone, optimized->DitherMode(), optimized->ReductionBits());
        ASSERT_LT(Saved(*optimized).size(), asItIs.size());
        // What the options did: the table sorted, the repeated pixel merged and the border
        // cropped, the comment gone.
        EXPECT_TRUE(optimized->GlobalColorMap().Optimized());
        const TGIFSubImage& second = optimized->Images()[1];
        EXPECT_EQ((std::vector<int>{second.Left(), second.Top(), second.Width(), second.Height()}),
                  (std::vector<int>{2, 1, 1, 1}));
        EXPECT_EQ(second.Extensions().Count(), 1) << "the graphic control block alone";
        TPicture picture;
        picture.Assign(*source);
        SetGIFOptimizeOnStore(optimize);
        const std::optional<std::string> stored = data->writeBinary(picture);
        SetGIFOptimizeOnStore(false);
        ASSERT_TRUE(stored.has_value()) << what;
        EXPECT_EQ(*stored, PictureFormData("TGIFPicture", optimize ? Saved(*optimized) : asItIs)) << what;
        TPicture read;
        data->readBinary(read, *stored);
        auto* gif = dynamic_cast<TGIFPicture*>(read.Graphic());
        ASSERT_NE(gif, nullptr) << what;
        EXPECT_EQ(gif->Images().Count(), 2) << what;
        EXPECT_EQ(PainterFrames(*gif), PainterFrames(*source)) << what << ": it looks the same";
        EXPECT_EQ(read.Image(), picture.Image()) << what;
    }
}
