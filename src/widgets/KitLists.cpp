/*
 * Implements the kit's bitmap, wave and string list items, the lists that hold them, and the
 * container that owns one list of each kind. Each item reports a change of its payload through its
 * own Change, and streams that payload in LoadData and SaveData, using the record's compression
 * flag and, for bitmaps, a pixel-format flag. A bitmap item whose bitmap is empty loads its
 * picture the first time Bitmap is called, by its container's storage mode. The bitmap list's
 * queries and drawing go through Bitmap, so they can trigger that load. TKitContainer routes every
 * list change through ListChanged, which mirrors design-time changes into the global container;
 * the reference functions translate the global container's two picture lists to and from their
 * tags.
 */
#include "widgets/KitLists.h"

#include "platform/rtl/Files.h"
#include "widgets/KitGraph.h"
#include "widgets/KitImageList.h"
#include "widgets/KitProcs.h"
#include "widgets/KitStreamUtils.h"

#include <memory>

// ---- pixel formats ----

int KitSavePixelFormatCode(TKitSavePixelFormat format)
{
    // Each explicit depth maps to its format code. spfDefault leaves the switch and, like any
    // value outside the enumeration, gets kitFormatLibrary.
    switch (format) {
    case TKitSavePixelFormat::spf1bit:
        return kitFormatMonochrome;
    case TKitSavePixelFormat::spf4bit:
        return kitFormat16Colors;
    case TKitSavePixelFormat::spf8bit:
        return kitFormat256Colors;
    case TKitSavePixelFormat::spf16bit:
        return kitFormat16Bit;
    case TKitSavePixelFormat::spfDefault:
        break;
    }
    return kitFormatLibrary;
}

uint8_t KitPixelFormatFlag(TKitSavePixelFormat format)
{
    const int code = static_cast<int>(format);
    // Shifts 0x08 left by the enumerator's position, so spf1bit (1) gives 0x10 and spf16bit (4)
    // gives 0x80. spfDefault is tested separately because 0x08 << 0 would set 0x08 instead of no
    // bit.
    return code == 0 ? 0 : static_cast<uint8_t>(0x08 << code);
}

TKitSavePixelFormat KitPixelFormatOfFlags(uint8_t flags)
{
    // Tests the bits from 0x10 upward and returns the first one set, so flags holding both 0x20
    // and 0x80 read back as spf4bit. Flags with none of the four bits give spfDefault.
    for (int code = 1; code <= 4; ++code) {
        if ((flags & (0x08 << code)) != 0) {
            return static_cast<TKitSavePixelFormat>(code);
        }
    }
    return TKitSavePixelFormat::spfDefault;
}

// ---- TKitBitmapListItem ----

TKitBitmapListItem::TKitBitmapListItem(TComponent* owner) : TKitListItem(owner)
{
    // The handler captures this, so any change to the bitmap becomes a change of the item.
    bitmap_.OnChange = [this](TObject*) { Change(); };
}

TKitBitmapListItem::~TKitBitmapListItem()
{
    // Removes the handler that captures this before the members are destroyed after this body.
    bitmap_.OnChange = nullptr;
}

void TKitBitmapListItem::Assign(const TPersistent& source)
{
    TKitListItem::Assign(source);
    // The base part is always copied. The pixel format and bitmap are copied only from another
    // bitmap item; any other kind of source leaves them as they were.
    if (const auto* item = dynamic_cast<const TKitBitmapListItem*>(&source)) {
        pixelFormat_ = item->pixelFormat_;
        bitmap_.Assign(item->bitmap_);
    }
}

uint8_t TKitBitmapListItem::GetFlags() const
{
    // Adds the pixel-format bit to the base flags, so the saved record tells LoadData which depth
    // was written.
    return TKitListItem::GetFlags() | KitPixelFormatFlag(pixelFormat_);
}

void TKitBitmapListItem::LoadData(TStream& stream, uint8_t flags)
{
    // The depth comes back from the same record flags that carry the compression bit.
    pixelFormat_ = KitPixelFormatOfFlags(flags);
    KitLoadBitmap(stream, bitmap_, (flags & kitItemCompressed) != 0);
}

void TKitBitmapListItem::SaveData(TStream& stream) const
{
    // Written with the item's current Compressed setting and the code of its pixel format;
    // spfDefault passes kitFormatLibrary.
    KitSaveBitmap(stream, bitmap_, Compressed(), KitSavePixelFormatCode(pixelFormat_));
}

TBitmap& TKitBitmapListItem::Bitmap()
{
    // Loads only when all of these hold: the bitmap is empty, no load is already running
    // (lazyLoading_ stops a re-entrant call from inside the loaders), the item is neither
    // streaming in nor designed, and it sits in a container whose storage mode can be read.
    if (bitmap_.Empty() && !lazyLoading_ && !IsLoading() && !IsDesigning() && Container() != nullptr) {
        // Taking the picture from its storage is no change of the list: nobody is told.
        const bool wasSuspended = NotifySuspended();
        lazyLoading_ = true;
        SuspendNotify();
        // Clears the guard, and resumes notification only if it was not already suspended on
        // entry, so an outer suspension stays in force.
        auto resume = [&] {
            lazyLoading_ = false;
            if (!wasSuspended) {
                ResumeNotify(false);
            }
        };
        try {
            LoadByStorageMode();
        } catch (...) {
            resume();
            throw;
        }
        resume();
    }
    return bitmap_;
}

void TKitBitmapListItem::LoadByStorageMode()
{
    const TKitCustomContainer& container = *Container();
    const std::string& fileName = container.FileName();
    const TKitPathPrefix prefix = container.PathPrefix();
    // The stored StorageMode property is clamped to 0..4 when it is streamed in; any value without
    // a case loads nothing.
    switch (container.StorageMode()) {
    case 1:
        // Mode 1 reads the record numbered Ident from the list file in the prefix folder into this
        // item.
        KitReadListFileItem(MapStoredPath(KitGetPrefixPath(prefix, true), fileName), TKitListKind::lkBitmap, *this, Ident());
        break;
    case 4: {
        // Stored names may use either separator.
        const size_t folderEnd = fileName.find_last_of("\\/");
        // Example: for FileName "C:\Pics\icons.lst", folderEnd points at the last backslash and
        // name is "icons.lst". Without any separator, the whole FileName is the name.
        const std::string name = folderEnd == std::string::npos ? fileName : fileName.substr(folderEnd + 1);
        const size_t dot = name.rfind('.');
        // Continuing the example, base is "ico", and with Ident 7 the picture is "ico7.bmp". A
        // name without a dot is used whole, and one shorter than three characters is kept entire.
        const std::string base = (dot == std::string::npos ? name : name.substr(0, dot)).substr(0, 3);
        const std::string picture = base + std::to_string(Ident()) + ".bmp";
        // With ppFixed, the picture lies in FileName's own folder ("C:\Pics\ico7.bmp" above), or
        // in no folder when FileName has none. Every other prefix uses the prefix folder.
        const std::string path =
            prefix == TKitPathPrefix::ppFixed
                ? MapStoredPath({}, (folderEnd == std::string::npos ? std::string() : fileName.substr(0, folderEnd + 1)) + picture)
                : MapStoredPath(KitGetPrefixPath(prefix, true), picture);
        // An exception from opening or reading the file reaches Bitmap, which restores its state
        // before passing it on.
        TFileStream file(path, fmOpenRead | fmShareDenyWrite);
        bitmap_.LoadFromStream(file);
        break;
    }
    case 2:
        // Mode 2 takes the program's own resource numbered Ident.
        bitmap_.LoadFromResourceID(Ident());
        break;
    default:
        // 0: the stored bitmap. 3: a resource library, which this system does not have.
        break;
    }
}

// ---- TKitWaveListItem ----

TKitWaveListItem::TKitWaveListItem(TComponent* owner) : TKitListItem(owner)
{
    // As for bitmap items, a change of the wave becomes a change of the item; the destructor
    // removes this handler again.
    wave_.OnChange = [this](TObject*) { Change(); };
}

TKitWaveListItem::~TKitWaveListItem()
{
    wave_.OnChange = nullptr;
}

void TKitWaveListItem::Assign(const TPersistent& source)
{
    TKitListItem::Assign(source);
    if (const auto* item = dynamic_cast<const TKitWaveListItem*>(&source)) {
        // Only another wave item supplies a wave; any other source copies just the base part.
        wave_.Assign(item->wave_);
    }
}

void TKitWaveListItem::LoadData(TStream& stream, uint8_t flags)
{
    // The record's compression flag chooses how the wave is read, while SaveData writes it with
    // the item's current Compressed setting.
    KitLoadWave(stream, wave_, (flags & kitItemCompressed) != 0);
}

void TKitWaveListItem::SaveData(TStream& stream) const
{
    KitSaveWave(stream, wave_, Compressed());
}

// ---- TKitStringListItem ----

TKitStringListItem::TKitStringListItem(TComponent* owner) : TKitListItem(owner)
{
    // Edits to the strings become changes of the item; the destructor removes the handler.
    items_.OnChange = [this](TObject*) { Change(); };
}

TKitStringListItem::~TKitStringListItem()
{
    items_.OnChange = nullptr;
}

void TKitStringListItem::Assign(const TPersistent& source)
{
    TKitListItem::Assign(source);
    if (const auto* item = dynamic_cast<const TKitStringListItem*>(&source)) {
        // Only another string item supplies strings; other sources copy the base part alone.
        items_.Assign(item->items_);
    }
}

void TKitStringListItem::LoadData(TStream& stream, uint8_t flags)
{
    KitLoadStringList(stream, items_, (flags & kitItemCompressed) != 0);
}

void TKitStringListItem::SaveData(TStream& stream) const
{
    KitSaveStringList(stream, items_, Compressed());
}

// ---- lists ----

bool TKitBitmapList::AcceptsItem(const TKitListItem& item) const
{
    // Only bitmap items belong here; the static casts in Items and PrepareItem take items to be of
    // this class.
    return dynamic_cast<const TKitBitmapListItem*>(&item) != nullptr;
}

void TKitBitmapList::PrepareItem(TKitListItem& item) const
{
    TKitCustomImageList::PrepareItem(item);
    // After the base preparation, a new item takes the list's default pixel format.
    static_cast<TKitBitmapListItem&>(item).SetPixelFormat(defaultPixelFormat_);
}

void TKitBitmapList::AssignSettings(const TKitCustomContainer& source)
{
    TKitCustomImageList::AssignSettings(source);
    // The default pixel format is copied only from another bitmap list.
    if (const auto* list = dynamic_cast<const TKitBitmapList*>(&source)) {
        defaultPixelFormat_ = list->defaultPixelFormat_;
    }
}

TBitmap* TKitBitmapList::BitmapAt(int listIndex) const
{
    // Negative or past-the-end indexes give null, which the callers below treat as no image.
    if (listIndex < 0 || listIndex >= Count()) {
        return nullptr;
    }
    // Goes through Bitmap rather than StoredBitmap, so asking about, copying or drawing an item
    // can first load its picture by the storage mode, even from this const method.
    return &Items(listIndex)->Bitmap();
}

bool TKitBitmapList::ImageExists(int listIndex, int) const
{
    const TBitmap* bitmap = BitmapAt(listIndex);
    return bitmap != nullptr && !bitmap->Empty();
}

QImage TKitBitmapList::ImageCopy(int listIndex, int) const
{
    const TBitmap* bitmap = BitmapAt(listIndex);
    // A missing item gives a null QImage.
    return bitmap == nullptr ? QImage() : bitmap->Image();
}

void TKitBitmapList::DrawRect(TCanvas& canvas, const TRect& rect, int listIndex, int, int32_t clipOffset,
                              unsigned flags) const
{
    const TBitmap* bitmap = BitmapAt(listIndex);
    // Nothing is drawn for a missing item or for one whose bitmap is still empty after the load
    // attempt.
    if (bitmap == nullptr || bitmap->Empty()) return;
    KitDrawBitmapClipped(canvas, rect, *bitmap, TransparentColor(listIndex, 0), clipOffset, flags);
}

bool TKitWaveList::AcceptsItem(const TKitListItem& item) const
{
    return dynamic_cast<const TKitWaveListItem*>(&item) != nullptr;
}

bool TKitStringList::AcceptsItem(const TKitListItem& item) const
{
    return dynamic_cast<const TKitStringListItem*>(&item) != nullptr;
}

// ---- TKitContainer ----

TKitContainer::TKitContainer(TComponent* owner)
    : TKitBaseController(owner),
      bitmapList_(new TKitBitmapList(this)),
      imageList_(new TKitImageList(this)),
      stringList_(new TKitStringList(this)),
      waveList_(new TKitWaveList(this))
{
    // All four lists are owned by this container and report to ListChanged; the sender may be the
    // list itself or one of its items.
    for (TKitCustomContainer* list : {static_cast<TKitCustomContainer*>(bitmapList_), static_cast<TKitCustomContainer*>(imageList_),
                                      static_cast<TKitCustomContainer*>(stringList_), static_cast<TKitCustomContainer*>(waveList_)}) {
        list->OnChange = [this](TObject* sender) { ListChanged(sender); };
    }
}

void TKitContainer::ListChanged(TObject* sender)
{
    // Mirroring happens only at design time and never from the global container itself, which
    // would otherwise assign each of its lists to itself.
    if (IsDesigning() && this != &KitGlobalContainer()) {
        TKitContainer& global = KitGlobalContainer();
        // An item's change names the item; its list is the one to copy.
        auto* list = dynamic_cast<TKitCustomContainer*>(sender);
        if (auto* item = dynamic_cast<TKitListItem*>(sender)) {
            // An item's sender is replaced by its container. A sender that is neither a list nor
            // an item leaves list null, which matches none of the four.
            list = item->Container();
        }
        if (list == bitmapList_) {
            // The whole list is assigned into the global one, not just the changed item.
            global.BitmapList().Assign(*list);
        } else if (list == imageList_) {
            global.ImageList().Assign(*list);
        } else if (list == stringList_) {
            global.StringList().Assign(*list);
        } else if (list == waveList_) {
            global.WaveList().Assign(*list);
        }
    }
    // Every change, whether mirrored or not, is passed on to this container's own change.
    Change(0);
}

TKitContainer& KitGlobalContainer()
{
    // Made on the first call and kept until the program ends, when the unique_ptr frees it, since
    // it has no owner. C++ makes this first-call initialization thread-safe.
    static const std::unique_ptr<TKitContainer> global = std::make_unique<TKitContainer>(nullptr);
    return *global;
}

std::optional<std::string> KitWriteListReference(const TKitCustomContainer* list)
{
    // A null list, or any list other than the global container's bitmap or image list, gets no
    // tag. This includes the global string and wave lists and every list of other containers.
    if (list == nullptr) return std::nullopt;
    const TKitContainer& global = KitGlobalContainer();
    if (list == &global.BitmapList()) {
        return std::string(KitListSignature(TKitListKind::lkBitmap));
    }
    if (list == &global.ImageList()) {
        return std::string(KitListSignature(TKitListKind::lkImage));
    }
    return std::nullopt;
}

TKitCustomImageList* KitReadListReference(const std::string& tag)
{
    // The inverse of KitWriteListReference; a tag it does not know gives null.
    if (tag == KitListSignature(TKitListKind::lkBitmap)) {
        return &KitGlobalContainer().BitmapList();
    }
    if (tag == KitListSignature(TKitListKind::lkImage)) {
        return &KitGlobalContainer().ImageList();
    }
    return nullptr;
}
