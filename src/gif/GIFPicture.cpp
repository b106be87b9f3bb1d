/*
 * Holds the picture's own work: loading and saving a whole file as header, frames and trailer,
 * copying from other pictures and from bitmaps, and keeping the cached bitmap in step with every
 * change. Anything that alters what the picture looks like goes through Changed or FreeBitmap, so
 * the next Bitmap call draws it again. Painters are stopped before the frames are cleared or the
 * picture goes, and the colour tables' hooks at the end reach back into the picture when a table
 * changes.
 */
#include "gif/GIFPicture.h"

#include "gif/GIFPainter.h"
#include "platform/gui/Graphics.h"

#include <algorithm>
#include <atomic>

namespace {
// Atomic, so the setting can be read from any thread.
std::atomic<bool> optimizeOnStore{false};
}  // namespace

bool GIFOptimizeOnStore()
{
    return optimizeOnStore;
}

void SetGIFOptimizeOnStore(bool value)
{
    optimizeOnStore = value;
}

TGIFPicture::TGIFPicture() : header_(this), images_(this)
{
    header_.Prepare();
}

TGIFPicture::~TGIFPicture()
{
    try {
        // Painters are stopped before the frames and tables they draw from are freed.
        StopDraw();
    } catch (...) {
        // An error a painter met is of no use once its picture goes.
    }
    // A painter still on the stack of a Draw call (a synchronous one dispatching messages)
    // learns here that its picture is gone.
    std::lock_guard guard(paintersLock_);
    // A painter held elsewhere through its shared pointer sees a null Picture() from here on
    // instead of a freed picture.
    for (const auto& painter : painters_) {
        painter->CutPicture();
    }
    painters_.clear();
}

TGIFVersion TGIFPicture::Version() const
{
    // A sorted global table or an aspect byte needs GIF89a as much as any frame's blocks do.
    if (header_.Version() == TGIFVersion::gv89a) {
        return TGIFVersion::gv89a;
    }
    for (int i = 0; i < images_.Count(); ++i) {
        if (images_[i].Version() == TGIFVersion::gv89a) {
            return TGIFVersion::gv89a;
        }
    }
    return TGIFVersion::gv87a;
}

int TGIFPicture::BitsPerPixel() const
{
    int bits = header_.ColorMap().BitsPerPixel();
    for (int i = 0; i < images_.Count(); ++i) {
        // The widest table wins: a global table of 4 bits and one frame's local table of 8 give 8.
        bits = std::max(bits, images_[i].ColorMap().BitsPerPixel());
    }
    return bits;
}

void TGIFPicture::SetWidth(int value)
{
    // All frames are checked before the header is touched, so a refused size changes nothing. A
    // frame at Left 10 with Width 20 refuses 29 and accepts 30.
    for (int i = 0; i < images_.Count(); ++i) {
        if (images_[i].Left() + images_[i].Width() > value) {
            RaiseGifError("Image width too small for contained frames");
        }
    }
    // Setting the present size neither drops the bitmap nor fires OnChange.
    if (value != header_.Width()) {
        header_.SetWidth(value);
        Changed();
    }
}

void TGIFPicture::SetHeight(int value)
{
    for (int i = 0; i < images_.Count(); ++i) {
        if (images_[i].Top() + images_[i].Height() > value) {
            RaiseGifError("Image height too small for contained frames");
        }
    }
    if (value != header_.Height()) {
        header_.SetHeight(value);
        Changed();
    }
}

void TGIFPicture::Clear()
{
    try {
        // Painters must end before the frames go, because a running one may still be reading them.
        StopDraw();
    } catch (...) {
        // Clearing goes on; the painter's error is dropped with it.
    }
    FreeBitmap();
    images_.Clear();
    header_.Clear();
    globalPalette_.clear();
}

void TGIFPicture::LoadFromStream(TStream& stream)
{
    Clear();
    // The start position is kept so a failed load can put the stream back where the caller left
    // it.
    const int64_t start = stream.Position();
    try {
        header_.LoadFromStream(stream);
        images_.LoadFromStream(stream);
        TGIFTrailer(this).LoadFromStream(stream);
    } catch (...) {
        stream.SetPosition(start);
        // A failed load leaves an empty picture, never a half-read one.
        Clear();
        throw;
    }
    Changed();
}

void TGIFPicture::SaveToStream(TStream& stream)
{
    Progress(this, TProgressStage::psStarting, 0, "Saving...");
    try {
        header_.SaveToStream(stream);
        images_.SaveToStream(stream);
        TGIFTrailer(this).SaveToStream(stream);
    } catch (...) {
        // Listeners always get an ending stage: 0 percent after a failure, 100 after success.
        Progress(this, TProgressStage::psEnding, 0, "Saving...");
        throw;
    }
    Progress(this, TProgressStage::psEnding, 100, "Saving...");
}

void TGIFPicture::WriteData(TStream& stream)
{
    if (GIFOptimizeOnStore()) {
        // Optimize changes this picture itself, not a copy, before it is written.
        Optimize(GIFAllOptimizeOptions, TColorReduction::rmNone, ditherMode_, reductionBits_);
    }
    SaveToStream(stream);
}

void TGIFPicture::LoadFromFile(const std::string& fileName)
{
    TMemoryStream stream;
    // The whole file is read into memory first, so LoadFromStream works on, and rewinds, the
    // memory stream.
    stream.LoadFromFile(fileName);
    LoadFromStream(stream);
}

void TGIFPicture::SaveToFile(const std::string& fileName)
{
    TMemoryStream stream;
    SaveToStream(stream);
    stream.SaveToFile(fileName);
}

void TGIFPicture::OptimizeColorMaps()
{
    header_.ColorMap().Optimize();
    for (int i = 0; i < images_.Count(); ++i) {
        if (images_[i].ColorMap().Count() > 0) {
            images_[i].ColorMap().Optimize();
        }
    }
}

int TGIFPicture::Add(const TPersistent& source)
{
    // The type is checked before a frame is made, so a refused source adds nothing.
    if (dynamic_cast<const TGIFSubImage*>(&source) == nullptr && dynamic_cast<const TBitmap*>(&source) == nullptr &&
        dynamic_cast<const TPicture*>(&source) == nullptr && dynamic_cast<const TGIFPicture*>(&source) == nullptr) {
        RaiseGifError("Object type not supported for operation");
    }
    auto frame = std::make_unique<TGIFSubImage>(this);
    frame->Assign(source);
    const int index = images_.Add(std::move(frame));
    Changed();
    return index;
}

void TGIFPicture::Assign(const TPersistent& source)
{
    if (const auto* other = dynamic_cast<const TGIFPicture*>(&source)) {
        // Assigning a picture to itself does nothing; going on would Clear the very source being
        // copied.
        if (other != this) {
            AssignPicture(*other);
        }
        return;
    }
    if (dynamic_cast<const TBitmap*>(&source) != nullptr || dynamic_cast<const TPicture*>(&source) != nullptr) {
        // The picture is emptied first, so the converted source becomes its only frame.
        Clear();
        try {
            Add(source);
        } catch (const EConvertError&) {
            // Only a conversion error falls back to the base Assign; any other error is passed on.
            TPersistent::Assign(source);
        }
        return;
    }
    TPersistent::Assign(source);
}

void TGIFPicture::AssignPicture(const TGIFPicture& source)
{
    Clear();
    // The source reports the copy through this picture's events.
    auto& borrowed = const_cast<TGIFPicture&>(source);
    // The source's handlers are swapped for this picture's while copying and put back on both the
    // success and the error path.
    const TGIFProgressEvent sourceProgress = borrowed.OnProgress;
    const TGIFWarningEvent sourceWarning = borrowed.OnWarning;
    borrowed.OnProgress = OnProgress;
    borrowed.OnWarning = OnWarning;
    auto restore = [&] {
        borrowed.OnProgress = sourceProgress;
        borrowed.OnWarning = sourceWarning;
    };
    try {
        Progress(this, TProgressStage::psStarting, 0, "Copying...");
        header_.Assign(source.header_);
        threadPriority_ = source.threadPriority_;
        drawBackgroundColor_ = source.drawBackgroundColor_;
        drawOptions_ = source.drawOptions_;
        colorReduction_ = source.colorReduction_;
        ditherMode_ = source.ditherMode_;
        const int count = source.images_.Count();
        for (int i = 0; i < count; ++i) {
            auto frame = std::make_unique<TGIFSubImage>(this);
            frame->Assign(source.images_[i]);
            images_.Add(std::move(frame));
            // With 4 frames this reports 25, 50, 75 and 100. With none the loop never runs, so no
            // division by zero happens.
            Progress(this, TProgressStage::psRunning, (i + 1) * 100 / count, "Copying...");
        }
        Progress(this, TProgressStage::psEnding, 100, "Copying...");
    } catch (...) {
        restore();
        Progress(this, TProgressStage::psEnding, 0, "Copying...");
        throw;
    }
    restore();
    Changed();
}

void TGIFPicture::AssignTo(TPersistent& dest) const
{
    // Bitmap() builds the cached drawing on demand, so it needs a non-const picture.
    auto& self = const_cast<TGIFPicture&>(*this);
    if (auto* bitmap = dynamic_cast<TBitmap*>(&dest)) {
        if (TBitmap* own = self.Bitmap()) {
            bitmap->Assign(*own);
        } else {
            // An empty picture has no bitmap, so the destination gets an empty image.
            bitmap->SetImage(QImage());
        }
        return;
    }
    if (auto* picture = dynamic_cast<TPicture*>(&dest)) {
        picture->SetGraphic(Clone());
        return;
    }
    TPersistent::AssignTo(dest);
}

void TGIFPicture::SetDrawOptions(TGIFDrawOptions value)
{
    if (value == drawOptions_) {
        return;
    }
    // Dithering decides the frames' colours: their bitmaps are made again.
    const bool dithered = DoDither();
    drawOptions_ = value;
    if (dithered != DoDither()) {
        for (int i = 0; i < images_.Count(); ++i) {
            images_[i].FreeBitmap();
        }
        Changed();
    }
}

void TGIFPicture::SetAnimationSpeed(int value)
{
    // Negative speeds become 0: -5 is stored as 0.
    animationSpeed_ = std::max(value, 0);
}

void TGIFPicture::Warning(TObject* sender, TGIFSeverity severity, const std::string& message) const
{
    if (OnWarning) {
        OnWarning(sender, severity, message);
    }
}

void TGIFPicture::Progress(TObject* sender, TProgressStage stage, int percentDone, const std::string& message)
{
    if (OnProgress) {
        OnProgress(sender, stage, percentDone, message);
    }
}

void TGIFPicture::FreeBitmap()
{
    bitmap_.reset();
}

void TGIFPicture::Changed()
{
    FreeBitmap();
    if (OnChange) {
        OnChange(this);
    }
}

void TGIFPicture::GlobalColorMapChanged()
{
    globalPalette_.clear();
    FreeBitmap();
    for (int i = 0; i < images_.Count(); ++i) {
        // Only frames without a local table were drawn with the global one; frames with their own
        // table keep their bitmaps.
        if (images_[i].ColorMap().Count() == 0) {
            images_[i].FreeBitmap();
        }
    }
}

// ---- the colour tables' change hooks ----

void TGIFGlobalColorMap::Changed()
{
    // The header may belong to no picture, in which case there is nothing to tell.
    if (TGIFPicture* picture = header_.Image()) {
        picture->GlobalColorMapChanged();
    }
}

void TGIFLocalColorMap::Changed()
{
    // A local table colours only its own frame, so only that frame's bitmap is dropped.
    subImage_.FreeBitmap();
}
