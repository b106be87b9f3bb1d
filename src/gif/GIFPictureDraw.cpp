// Drawing of a GIF picture: its palette, its bitmap at the logical size, drawing on a canvas
// (a single frame at once, an animation through painters), the painters' list, the clipboard
// and the registration with the picture formats.
#include "gif/GIFPainter.h"
#include "gif/GIFPicture.h"

#include "gif/GIFDIB.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/PictureFormats.h"
#include "platform/rtl/Threads.h"

#include <QGuiApplication>
#include <QScreen>

#include <atomic>

namespace {

// Atomic so that one thread can set the flag while others read it through GIFRenderOnLoad.
std::atomic<bool> renderOnLoad{false};

// Resets the drawing guard when Draw ends, unless the picture went meanwhile.
class TDrawGuard {
public:
    // The flag is set at once, so a nested Draw on the same picture returns early while this one
    // runs. That includes a Draw reached while a synchronous painter dispatches messages.
    TDrawGuard(bool& drawing, const std::shared_ptr<const int>& lifetime) : drawing_(drawing), lifetime_(lifetime)
    {
        drawing_ = true;
    }
    // The flag is a member of the picture. If the picture was destroyed during Draw, the lifetime
    // token has expired, and the reference must not be written.
    ~TDrawGuard()
    {
        if (!lifetime_.expired()) {
            drawing_ = false;
        }
    }
    TDrawGuard(const TDrawGuard&) = delete;
    TDrawGuard& operator=(const TDrawGuard&) = delete;

private:
    bool& drawing_;
    // A weak pointer, so the guard never keeps the picture's lifetime token alive; its expiry is
    // how the guard learns that the picture is gone.
    std::weak_ptr<const int> lifetime_;
};

}  // namespace

bool GIFRenderOnLoad()
{
    return renderOnLoad;
}

void SetGIFRenderOnLoad(bool value)
{
    renderOnLoad = value;
}

// Worked out once, on the first call, and kept for the process. With no application instance or no
// primary screen it is false. A depth of 8 bits or less counts as a palette device.
bool GIFPaletteDevice()
{
    static const bool paletteDevice = [] {
        const QScreen* screen = QGuiApplication::instance() != nullptr ? QGuiApplication::primaryScreen() : nullptr;
        return screen != nullptr && screen->depth() <= 8;
    }();
    return paletteDevice;
}

// goDither alone dithers everywhere. Adding goAutoDither limits it to palette screens. Example:
// goDither with goAutoDither on a 32-bit screen gives false.
bool TGIFPicture::DoDither() const
{
    return drawOptions_.Contains(TGIFDrawOption::goDither) &&
           (!drawOptions_.Contains(TGIFDrawOption::goAutoDither) || GIFPaletteDevice());
}

// Sources in order: the cached bitmap's palette, the cached global palette, a web palette while
// dithering (never cached), the exported global color map (cached), and finally the first frame's
// palette.
TPalette TGIFPicture::Palette()
{
    if (bitmap_) {
        if (TPalette palette = bitmap_->Palette(); !palette.empty()) {
            return palette;
        }
    }
    if (!globalPalette_.empty()) {
        return globalPalette_;
    }
    if (DoDither()) {
        return MakeWebPalette();
    }
    if (GlobalColorMap().Count() > 0) {
        globalPalette_ = GlobalColorMap().ExportPalette();
        return globalPalette_;
    }
    // The first frame's palette, which comes back here when that frame has no table either.
    if (Empty() || paletteGuard_) {
        RaiseGifError("No global or local color table defined");
    }
    // The guard is set before asking frame 0 and cleared on both the normal and the exception
    // path. A frame that asks back here raises an error instead of recursing, and a later call can
    // try again.
    paletteGuard_ = true;
    try {
        TPalette palette = images_[0].Palette();
        paletteGuard_ = false;
        return palette;
    } catch (...) {
        paletteGuard_ = false;
        throw;
    }
}

void TGIFPicture::SetPalette(const TPalette& palette)
{
    // An equal palette changes nothing and sends no Changed notice.
    if (palette == globalPalette_) {
        return;
    }
    globalPalette_ = palette;
    Changed();
}

// Built on the first call and cached in bitmap_ afterwards. It returns null for an empty picture
// or for a logical size that is not positive.
TBitmap* TGIFPicture::Bitmap()
{
    if (Empty()) {
        return nullptr;
    }
    if (bitmap_) {
        return bitmap_.get();
    }
    const int width = Width();
    const int height = Height();
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    // The logical screen is whatever the file says; its picture is made only up to the size of
    // the largest frame the decoder takes.
    if (static_cast<int64_t>(width) * height > GIFMaxFramePixels) {
        // The product is taken in 64 bits so that it cannot overflow int. Example: 70000 × 70000 =
        // 4.9e9 pixels is refused before any allocation.
        throw EOutOfMemory("Failed to allocate memory for GIF DIB");
    }
    TGIFSubImage& first = images_[0];
    auto bitmap = std::make_unique<TBitmap>();
    // When frame 0 covers the whole logical screen from the origin, its bitmap is copied as it
    // stands. Otherwise an 8-bit bitmap in the picture's palette is made, and frame 0 is drawn at
    // its place in it.
    if (!first.Empty() && first.Left() == 0 && first.Top() == 0 && first.Width() == width && first.Height() == height) {
        bitmap->Assign(first.Bitmap());
    } else {
        const TPalette palette = Palette();
        TDIBWriter writer(*bitmap, &palette, height, width, TPixelFormat::pf8bit);
        writer.Line(0);
        writer.Close();
        first.Draw(bitmap->Canvas(), {0, 0, width, height}, drawOptions_.Contains(TGIFDrawOption::goTransparent), false);
    }
    // Stored only once it is complete, so an exception while building leaves bitmap_ empty and the
    // next call tries again.
    bitmap_ = std::move(bitmap);
    return bitmap_.get();
}

// Still pictures, and pictures without goAnimate, draw frame 0 straight to the canvas. Otherwise a
// painter animates, either directly on the canvas (goDirectDraw) or into the picture's own bitmap,
// which is then stretched or tiled into rect.
void TGIFPicture::Draw(TCanvas& canvas, const TRect& rect)
{
    if (drawing_ || Empty()) {
        return;
    }
    // Done before the guard, so that ended asynchronous painters leave the list and their errors
    // are recorded before a reuse decision.
    ReapPainters();
    TDrawGuard guard(drawing_, lifetime_);
    const bool transparent = drawOptions_.Contains(TGIFDrawOption::goTransparent);
    const bool tile = drawOptions_.Contains(TGIFDrawOption::goTile);
    if (images_.Count() == 1 || !drawOptions_.Contains(TGIFDrawOption::goAnimate)) {
        images_[0].Draw(canvas, rect, transparent, tile);
        return;
    }
    const bool direct = drawOptions_.Contains(TGIFDrawOption::goDirectDraw);
    if (direct || !bitmap_) {
        std::shared_ptr<TGIFPainter> painter;
        {
            std::lock_guard lock(paintersLock_);
            for (const auto& running : painters_) {
                // A painter is reused only if it is the one the last Draw started, is still
                // running, and targets this very canvas and rect. Any other case stops all
                // painters and starts a new one.
                if (running.get() == drawPainter_ && !running->Finished() && &running->Canvas() == &canvas &&
                    running->Rect() == rect) {
                    painter = running;
                }
            }
        }
        if (!painter) {
            // This stops and waits for every painter, including those started by Animate. It may
            // rethrow an error recorded from an earlier painter.
            StopDraw();
            TCanvas* target = &canvas;
            TRect targetRect = rect;
            if (!direct) {
                TBitmap* own = Bitmap();
                if (own == nullptr) {
                    return;
                }
                targetRect = {0, 0, own->Width(), own->Height()};
                // What the canvas shows under rect is first copied, scaled, into the own bitmap,
                // so that the frames are painted over the background they will be shown on.
                if (const QImage area = canvas.Grab(rect); !area.isNull()) {
                    own->Canvas().CopyRect(targetRect, area, {0, 0, area.width(), area.height()});
                }
                target = &own->Canvas();
            }
            TGIFDrawOptions options = drawOptions_;
            painter = std::make_shared<TGIFPainter>(*this, *target, targetRect, options);
            {
                std::lock_guard lock(paintersLock_);
                painters_.push_back(painter);
                drawPainter_ = painter.get();
            }
            if (painter->Asynchronous()) {
                painter->Start();
            } else {
                // Taken before Execute, because the messages it dispatches may destroy the
                // picture. After that, no member may be touched.
                const std::weak_ptr<const int> alive = lifetime_;
                std::exception_ptr error;
                try {
                    painter->Execute();
                } catch (...) {
                    // The exception is held back until the painter has left the list, then
                    // rethrown.
                    error = std::current_exception();
                }
                if (alive.expired()) {
                    // The picture went while its painter dispatched messages.
                    return;
                }
                {
                    std::lock_guard lock(paintersLock_);
                    std::erase(painters_, painter);
                    if (drawPainter_ == painter.get()) {
                        drawPainter_ = nullptr;
                    }
                }
                if (error) {
                    std::rethrow_exception(error);
                }
            }
        }
        // A direct painter draws on the canvas itself, so there is no bitmap to copy.
        if (direct) {
            return;
        }
        painter->WaitForStart();
        if (!bitmap_) {
            return;
        }
    }
    // Also reached straight away when an own bitmap exists and goDirectDraw is off. Such a Draw
    // only copies whatever frame the running painter last left in the bitmap.
    if (tile) {
        canvas.TileDraw(rect, bitmap_->Image());
    } else {
        canvas.StretchDraw(rect, bitmap_->Image());
    }
}

// Painters are copied under the lock and handled outside it. All are told to stop before any is
// waited for, so they wind down together. Only asynchronous ones are waited for. Afterwards the
// first recorded painter error is rethrown once and cleared.
void TGIFPicture::StopDraw()
{
    std::vector<std::shared_ptr<TGIFPainter>> painters;
    {
        std::lock_guard lock(paintersLock_);
        painters = painters_;
    }
    for (const auto& painter : painters) {
        painter->Stop();
    }
    for (const auto& painter : painters) {
        if (painter->Asynchronous()) {
            painter->WaitForEnd();
        }
    }
    ReapPainters();
    if (painterError_) {
        const std::exception_ptr error = painterError_;
        painterError_ = nullptr;
        std::rethrow_exception(error);
    }
}

// Only asynchronous painters that have finished leave the list here. Of their errors, only the
// first is kept until StopDraw hands it on; later ones are dropped.
void TGIFPicture::ReapPainters()
{
    std::vector<std::shared_ptr<TGIFPainter>> ended;
    {
        std::lock_guard lock(paintersLock_);
        for (auto it = painters_.begin(); it != painters_.end();) {
            // A synchronous painter leaves the list when its Draw call ends.
            if ((*it)->Asynchronous() && (*it)->Finished()) {
                if (drawPainter_ == it->get()) {
                    drawPainter_ = nullptr;
                }
                ended.push_back(*it);
                it = painters_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const auto& painter : ended) {
        if (const std::exception_ptr error = painter->Error(); error && !painterError_) {
            painterError_ = error;
        }
    }
    // The painters' threads are joined as they are freed here, outside the lock.
}

// This counts every listed painter still running, synchronous ones included.
int TGIFPicture::PainterCount() const
{
    std::lock_guard lock(paintersLock_);
    return static_cast<int>(std::count_if(painters_.begin(), painters_.end(),
                                          [](const auto& painter) { return !painter->Finished(); }));
}

// The clipboard receives both the bitmap as a plain picture (an empty image when there is no
// bitmap) and the saved GIF bytes under the GIF format.
void TGIFPicture::SaveToClipboard()
{
    TMemoryStream stream;
    SaveToStream(stream);
    std::string bytes(static_cast<size_t>(stream.Size()), '\0');
    stream.SetPosition(0);
    stream.ReadBuffer(bytes.data(), stream.Size());
    const TBitmap* bitmap = Bitmap();
    if (!Clipboard().SetAsPicture(bitmap != nullptr ? bitmap->Image() : QImage(), {{GIFClipboardFormat, bytes}})) {
        RaiseGifError("Failed to store GIF on clipboard");
    }
}

void TGIFPicture::LoadFromClipboard()
{
    // The GIF format is preferred, so a copy pasted back keeps its frames. A plain picture becomes
    // a single bitmap through Assign.
    if (Clipboard().HasFormat(GIFClipboardFormat)) {
        TStringStream stream(Clipboard().AsFormat(GIFClipboardFormat));
        LoadFromStream(stream);
        return;
    }
    if (Clipboard().HasPicture()) {
        TBitmap bitmap;
        bitmap.SetImage(Clipboard().AsPicture());
        Assign(bitmap);
        return;
    }
    RaiseGifError("Unsupported clipboard format");
}

// The animation of a picture control: one of the picture's painters, stopped and waited for
// when the control lets go of it.
class TGIFAnimation : public TGraphicAnimation {
public:
    TGIFAnimation(TGIFPicture& picture, std::shared_ptr<TGIFPainter> painter)
        : picture_(picture), pictureLifetime_(picture.lifetime_), painter_(std::move(painter))
    {
    }
    // The callback is cleared first, then the painter is stopped and waited for. Reaping happens
    // only while the picture still exists, since picture_ would be dangling otherwise.
    ~TGIFAnimation() override
    {
        // Frames the painter still hands to the GUI thread while it ends go nowhere.
        painter_->OnFrameDrawn = nullptr;
        painter_->Stop();
        painter_->WaitForEnd();
        if (!pictureLifetime_.expired()) {
            picture_.ReapPainters();
        }
    }
    TGIFAnimation(const TGIFAnimation&) = delete;
    TGIFAnimation& operator=(const TGIFAnimation&) = delete;
    bool Running() const override { return !painter_->Finished(); }

private:
    TGIFPicture& picture_;
    std::weak_ptr<const int> pictureLifetime_;
    std::shared_ptr<TGIFPainter> painter_;
};

bool TGIFPicture::Animated() const
{
    return images_.Count() > 1 && drawOptions_.Contains(TGIFDrawOption::goAnimate);
}

// The painter is always asynchronous, whatever the options say. It is not made drawPainter_, so
// Draw never reuses it, but StopDraw still stops it. The caller owns the result, and destroying it
// ends the animation. It returns null when the picture does not animate.
std::unique_ptr<TGraphicAnimation> TGIFPicture::Animate(TCanvas& canvas, const TRect& rect, std::function<void()> frameShown)
{
    if (!Animated()) {
        return nullptr;
    }
    ReapPainters();
    TGIFDrawOptions options = drawOptions_;
    options.Include(TGIFDrawOption::goAsync);
    auto painter = std::make_shared<TGIFPainter>(*this, canvas, rect, options);
    painter->OnFrameDrawn = std::move(frameShown);
    {
        std::lock_guard lock(paintersLock_);
        painters_.push_back(painter);
    }
    painter->Start();
    return std::make_unique<TGIFAnimation>(*this, std::move(painter));
}

// Frame 0 on a transparent premultiplied ARGB surface at the logical size. Unlike Bitmap, nothing
// is cached, but the same pixel limit applies.
QImage TGIFPicture::StillImage()
{
    const int width = Width();
    const int height = Height();
    if (Empty() || width <= 0 || height <= 0) {
        return QImage();
    }
    if (static_cast<int64_t>(width) * height > GIFMaxFramePixels) {
        throw EOutOfMemory("Failed to allocate memory for GIF DIB");
    }
    QImage surface(width, height, QImage::Format_ARGB32_Premultiplied);
    surface.fill(Qt::transparent);
    TBitmap target;
    target.SetImage(surface);
    images_[0].Draw(target.Canvas(), {0, 0, width, height}, drawOptions_.Contains(TGIFDrawOption::goTransparent),
                    drawOptions_.Contains(TGIFDrawOption::goTile));
    return target.Image();
}

std::unique_ptr<TGraphic> TGIFPicture::Clone() const
{
    // Assign is followed by three settings copied one by one.
    auto copy = std::make_unique<TGIFPicture>();
    copy->Assign(*this);
    copy->compression_ = compression_;
    copy->animationSpeed_ = animationSpeed_;
    copy->reductionBits_ = reductionBits_;
    return copy;
}

namespace {

// A GIF file as a still picture of the window layer: the first frame, transparent pixels left
// transparent.
QImage DecodeGIFPicture(std::string_view bytes)
{
    // Load errors and the size error from StillImage reach the caller of the format.
    TGIFPicture picture;
    TStringStream stream{std::string(bytes)};
    picture.LoadFromStream(stream);
    return picture.StillImage();
}

}  // namespace

void RegisterGIFPicture()
{
    // The static initializer registers the format once per process; later calls do nothing.
    static const bool registered = [] {
        RegisterPictureFormat("gif", "GIF Image", "TGIFPicture", DecodeGIFPicture,
                              [] { return std::make_unique<TGIFPicture>(); });
        return true;
    }();
    (void)registered;
}
