// The kit's list containers: item records, container streams, list files and their checks,
// lazy loading of bitmap items, form descriptions and the global container.

#include "KitCanvasTestSupport.h"
#include "KitStorageTestSupport.h"

#include "platform/classes/FormReader.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/ProgramResources.h"
#include "widgets/KitGraph.h"
#include "widgets/KitImageList.h"
#include "widgets/KitLists.h"
#include "widgets/KitRegistration.h"
#include "widgets/KitStreamUtils.h"

#include <QImage>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// SaveToStream writes the container into a string stream, with or without the offset table, and
// the bytes come back as a string.
std::string Saved(const TKitCustomContainer& list, bool withOffsets)
{
    TStringStream stream;
    list.SaveToStream(stream, withOffsets);
    return stream.DataString();
}

// Int gives four bytes of the value, lowest first: Int(12) is "\x0C\0\0\0", and Int(-1) is four
// 0xFF bytes.
std::string Int(int32_t value)
{
    // The value is made unsigned so that shifting a negative value is well defined and each byte
    // keeps its two's-complement bits.
    const auto bits = static_cast<uint32_t>(value);
    return {static_cast<char>(bits), static_cast<char>(bits >> 8), static_cast<char>(bits >> 16), static_cast<char>(bits >> 24)};
}

// One string item is added; its description and ident are set and each line appended, and the item
// is returned for further settings.
TKitStringListItem& AddStrings(TKitStringList& list, const std::string& description, uint16_t ident,
                               const std::vector<std::string>& lines)
{
    auto& item = *list.Items(list.Add());
    item.SetDescription(description);
    item.SetIdent(ident);
    for (const std::string& line : lines) {
        item.Items().Add(line);
    }
    return item;
}

// The picture is a checkerboard: pixels where x + y is even take base, the rest are white. In a 9
// x 5 picture, for example, the bottom-left (0, 4) is base.
QImage Picture(int width, int height, QRgb base)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixel(x, y, (x + y) % 2 == 0 ? base : qRgb(255, 255, 255));
        }
    }
    return image;
}

// The file is a RIFF WAVE with four data bytes. Its first size field, 40, counts every byte after
// it: 4 for "WAVE", 24 for the fmt chunk with its 16 bytes after the length, and 12 for the data
// chunk.
std::string WaveFile()
{
    std::string file = std::string("RIFF") + Int(40) + "WAVEfmt " + Int(16);
    file += std::string("\x01\0\x01\0", 4) + Int(8000) + Int(8000) + std::string("\x01\0\x08\0", 4);
    return file + "data" + Int(4) + "\x80\x90\xA0\xB0";
}

class KitLists : public ::testing::Test {
protected:
    // The classes are registered once for the suite, before any form description is read.
    static void SetUpTestSuite() { RegisterKitClasses(); }
    // Each test gets its own TestFolder for the files it writes.
    TestFolder folder;
};

}  // namespace

TEST_F(KitLists, ContainerStreamWithOffsetsHoldsTheRecords)
{
    TKitStringList list(nullptr);
    AddStrings(list, "Greeting", 7, {"a", "b"});
    // The second item has an empty description and ident 0, and is compressed.
    AddStrings(list, "", 0, {"x"}).SetCompressed(true);

    // These are the bytes expected for the first record, holding its 8-character description,
    // ident 7 and text: 24 bytes in all.
    const std::string first = "\x0E\x08Greeting" + Int(7) + Int(6) + "a\r\nb\r\n";
    const std::string saved = Saved(list, true);
    // With offsets, count 2 is followed by one offset per record. The header is 12 bytes, so the
    // first record starts at 12 and the second at 12 + 24 = 36.
    ASSERT_EQ(saved.substr(0, 12), Int(2) + Int(12) + Int(static_cast<int32_t>(12 + first.size())));
    EXPECT_EQ(saved.substr(12, first.size()), first);
    EXPECT_EQ(saved[12 + first.size()], '\x09');  // compressed, with data: a chunked stream follows
    // Without offsets, only the count comes before the same records.
    EXPECT_EQ(Saved(list, false), Int(2) + saved.substr(12));

    for (const bool withOffsets : {true, false}) {
        // Both layouts read back into the same two items, and the read must use up the stream to
        // its end.
        TStringStream stream(Saved(list, withOffsets));
        TKitStringList read(nullptr);
        read.LoadFromStream(stream, withOffsets);
        ASSERT_EQ(read.Count(), 2);
        EXPECT_EQ(read.Items(0)->Description(), "Greeting");
        EXPECT_EQ(read.Items(0)->Ident(), 7);
        EXPECT_EQ(read.Items(0)->Items().Text(), "a\r\nb\r\n");
        // Compression is kept per item: the first stays uncompressed and the second compressed.
        EXPECT_FALSE(read.Items(0)->Compressed());
        EXPECT_EQ(read.Items(1)->Description(), "");
        EXPECT_EQ(read.Items(1)->Items().Text(), "x\r\n");
        EXPECT_TRUE(read.Items(1)->Compressed());
        // Items that are read in are owned by the list that loaded them.
        EXPECT_EQ(read.Items(1)->Owner(), &read);
        EXPECT_EQ(stream.Position(), stream.Size());
    }

    TKitStringList empty(nullptr);
    // An empty container writes only its count, 0, and no offsets.
    EXPECT_EQ(Saved(empty, true), Int(0));
}

TEST_F(KitLists, ItemsWithoutDataWriteOnlyTheirFlags)
{
    TKitWaveList list(nullptr);
    // The first item is left without data.
    list.Add();
    auto& full = *list.Items(list.Add());
    full.SetIdent(3);
    TStringStream wave(WaveFile());
    full.Wave().LoadFromStream(wave);
    // The empty item takes one byte. The full one writes its flags, ident 3 and the size of the
    // wave, then the wave bytes as loaded.
    EXPECT_EQ(Saved(list, false), Int(2) + std::string(1, '\0') + "\x0C" + Int(3) + Int(static_cast<int32_t>(WaveFile().size())) +
                                      WaveFile());

    TStringStream stream(Saved(list, false));
    TKitWaveList read(nullptr);
    read.LoadFromStream(stream, false);
    ASSERT_EQ(read.Count(), 2);
    EXPECT_TRUE(read.Items(0)->IsEmpty());
    EXPECT_EQ(read.Items(1)->Wave().Size(), static_cast<int64_t>(WaveFile().size()));
    EXPECT_EQ(read.Items(1)->Ident(), 3);
}

TEST_F(KitLists, BitmapItemsKeepTheirPixelFormat)
{
    TKitBitmapList list(nullptr);
    // Defaults set on the list apply to the items added after them, as the first checks in the
    // loop show.
    list.SetDefaultCompressed(true);
    list.SetDefaultPixelFormat(TKitSavePixelFormat::spf4bit);
    const std::vector<TKitSavePixelFormat> formats = {TKitSavePixelFormat::spfDefault, TKitSavePixelFormat::spf1bit,
                                                      TKitSavePixelFormat::spf4bit, TKitSavePixelFormat::spf8bit,
                                                      TKitSavePixelFormat::spf16bit};
    for (size_t i = 0; i < formats.size(); ++i) {
        auto& item = *list.Items(list.Add());
        EXPECT_TRUE(item.Compressed());
        EXPECT_EQ(item.PixelFormat(), TKitSavePixelFormat::spf4bit);
        item.SetPixelFormat(formats[i]);
        // Compression alternates, starting with item 0 compressed, so formats 0, 2 and 4 are saved
        // compressed and 1 and 3 uncompressed.
        item.SetCompressed(i % 2 == 0);
        item.StoredBitmap().SetImage(Picture(9, 5, qRgb(0, 0, 0)));
    }
    const std::string file = folder / "pictures.bmp";
    list.SaveToFile(file);
    const std::string bytes = TestFolder::ReadFile(file);
    // The file begins with one byte and then the signature KITBML30.
    EXPECT_EQ(bytes.substr(0, 9), "\x08KITBML30");

    TKitBitmapList read(nullptr);
    read.LoadFromFile(file);
    ASSERT_EQ(read.Count(), 5);
    // One flag byte is expected per item after reading, in item order.
    const uint8_t expectedFlags[] = {0x09, 0x18, 0x29, 0x48, 0x89};
    for (int i = 0; i < read.Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read.Items(i)->PixelFormat(), formats[static_cast<size_t>(i)]);
        EXPECT_EQ(read.Items(i)->GetFlags(), expectedFlags[i]);
        EXPECT_TRUE(read.ImageExists(i, 0));
        // ImageSize gives the width for 0 and the height for 1.
        EXPECT_EQ(read.ImageSize(i, 0), 9);
        EXPECT_EQ(read.ImageSize(i, 1), 5);
        EXPECT_EQ(read.ImageCount(i), 1);
        // In the checkerboard, (1, 0) has an odd x + y and is white, while (2, 0) is even and
        // black.
        EXPECT_EQ(read.Pixel(i, 0, 1, 0), clWhite);
        EXPECT_EQ(read.Pixel(i, 0, 2, 0), clBlack);
        // The bottom-left pixel (0, 4) is even, so it is black.
        EXPECT_EQ(read.TransparentColor(i, 0), clBlack);  // bottom-left
    }
    // Index 5 is past the last item: no image, a count of 0 and a size of 0.
    EXPECT_FALSE(read.ImageExists(5, 0));
    EXPECT_EQ(read.ImageCount(5), 0);
    EXPECT_EQ(read.ImageSize(5, 0), 0);
    // An invalid list index gives white as the transparent colour. A pixel at x = 9, one past the
    // 9-pixel width, gives clNone.
    EXPECT_EQ(read.TransparentColor(-1, 0), clWhite);
    EXPECT_EQ(read.Pixel(0, 0, 9, 0), clNone);

    // One item of the file, without reading the others.
    TKitBitmapListItem single(nullptr);
    // Item 3 was saved as spf8bit, and it is read without reading the others.
    KitReadListFileItem(file, TKitListKind::lkBitmap, single, 3);
    EXPECT_EQ(single.PixelFormat(), TKitSavePixelFormat::spf8bit);
    EXPECT_EQ(single.StoredBitmap().Width(), 9);
    // Index 5 lies beyond the five items, so EListError is raised.
    EXPECT_THROW(KitReadListFileItem(file, TKitListKind::lkBitmap, single, 5), EListError);
}

TEST_F(KitLists, ListFilesOfAnotherKindCannotBeOpened)
{
    TKitBitmapList bitmaps(nullptr);
    const std::string file = folder / "pictures.bml";
    bitmaps.SaveToFile(file);
    TKitStringListItem item(nullptr);
    for (const TKitListKind kind : {TKitListKind::lkImage, TKitListKind::lkString}) {
        try {
            // Reading a bitmap list file as the image or string kind fails with "Cannot open file"
            // and the path.
            KitReadListFileItem(file, kind, item, 0);
            ADD_FAILURE() << "read";
        } catch (const EFOpenError& e) {
            EXPECT_EQ(e.Message(), "Cannot open file " + file);
        }
    }
    TKitStringList strings(nullptr);
    // LoadFromFile raises EFOpenError both for a file of another kind and for a missing file.
    EXPECT_THROW(strings.LoadFromFile(file), EFOpenError);
    EXPECT_THROW(strings.LoadFromFile(folder / "missing.txt"), EFOpenError);

    EXPECT_STREQ(KitListSignature(TKitListKind::lkRichText), "KITRTL50");
    EXPECT_EQ(KitListFileExt(TKitListKind::lkWave, true), ".wav");
    EXPECT_EQ(KitListFileExt(TKitListKind::lkGlyph, false), "*");
    // KitListKindOfExt ignores case and takes the extension with or without its dot: ".IML" and
    // "txt" resolve to a kind, "doc" does not.
    EXPECT_EQ(KitListKindOfExt(".IML"), TKitListKind::lkImage);
    EXPECT_EQ(KitListKindOfExt("txt"), TKitListKind::lkString);
    EXPECT_FALSE(KitListKindOfExt("doc").has_value());
}

TEST_F(KitLists, DamagedListFilesAreRefusedAndTheListKeepsItsItems)
{
    TKitStringList source(nullptr);
    AddStrings(source, "one", 1, {"1"});
    AddStrings(source, "two", 2, {"2"});
    source.SaveToFile(folder / "good.txt");
    const std::string good = TestFolder::ReadFile(folder / "good.txt");
    const int64_t size = static_cast<int64_t>(good.size());
    // patched overwrites the four bytes at the position at with value and keeps the rest of the
    // good file.
    auto patched = [&](size_t at, int32_t value) { return good.substr(0, at) + Int(value) + good.substr(at + 4); };
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The cases treat bytes 0 to 8 as the signature, 9 to 12 as the count, and 13 and 17 as the
    // offsets of the two records, and each breaks one of these. An offset equal to the file size
    // leaves no record bytes, and 9 points back into the header.
    const std::vector<Case> cases = {
        {"empty", ""},
        {"signature cut short", good.substr(0, 5)},
        {"no count", good.substr(0, 9)},
        {"negative count", patched(9, -1)},
        {"count beyond the file", patched(9, 1000000)},
        {"huge count", patched(9, 0x7FFFFFFF)},
        {"offset beyond the file", patched(13, static_cast<int32_t>(size + 10))},
        {"offset at the end", patched(17, static_cast<int32_t>(size))},
        {"offset inside the table", patched(13, 9)},
        {"negative offset", patched(13, -5)},
    };
    TKitStringList list(nullptr);
    // The list holds one item before each failed load, to show that a refused file changes
    // nothing.
    AddStrings(list, "kept", 9, {"k"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = folder / "damaged.txt";
        TestFolder::WriteFile(file, c.bytes);
        try {
            list.LoadFromFile(file);
            ADD_FAILURE() << "read";
        } catch (const EFOpenError& e) {
            EXPECT_EQ(e.Message(), "Cannot open file " + file);
        }
        TKitStringListItem item(nullptr);
        // The single-item reader refuses the same files.
        EXPECT_THROW(KitReadListFileItem(file, TKitListKind::lkString, item, 0), EFOpenError);
        ASSERT_EQ(list.Count(), 1);
        EXPECT_EQ(list.Items(0)->Description(), "kept");
    }

    // A record cut short fails with the stream's read error; the list stays as it was.
    const std::string file = folder / "cut.txt";
    // With two bytes cut from the last record the header checks pass, and the read fails inside
    // the record with EReadError instead of EFOpenError.
    TestFolder::WriteFile(file, good.substr(0, good.size() - 2));
    EXPECT_THROW(list.LoadFromFile(file), EReadError);
    EXPECT_EQ(list.Items(0)->Description(), "kept");
    TestFolder::WriteFile(file, good);
    // The intact file then replaces the kept item with its two.
    list.LoadFromFile(file);
    EXPECT_EQ(list.Count(), 2);
}

TEST_F(KitLists, ChangesReachTheListAndItsLinks)
{
    TKitStringList list(nullptr);
    std::vector<TObject*> senders;
    list.OnChange = [&](TObject* sender) { senders.push_back(sender); };
    TKitChangeLink link;
    int linkChanges = 0;
    link.OnChange = [&](TObject* sender) {
        EXPECT_EQ(sender, &list);
        ++linkChanges;
    };
    // A registered link hears of changes, with the list as the sender.
    list.RegisterChanges(&link);

    TKitStringListItem& item = *list.Items(list.Add());
    // Adding an item reaches both the list's OnChange and the link.
    EXPECT_EQ(linkChanges, 1);
    item.Items().Add("line");  // an item's change names the item
    ASSERT_EQ(senders.size(), 2u);
    EXPECT_EQ(senders[1], &item);
    // A change inside the item reaches the list's OnChange with the item as sender, but the link
    // count stays at 1.
    EXPECT_EQ(linkChanges, 1);

    TKitStringList copy(nullptr);
    copy.SetDefaultCompressed(false);
    list.SetDefaultCompressed(true);
    int copyChanges = 0;
    copy.OnChange = [&](TObject*) { ++copyChanges; };
    // Assign copies the items and DefaultCompressed, and fires OnChange once for the whole copy.
    copy.Assign(list);
    EXPECT_EQ(copyChanges, 1);
    EXPECT_TRUE(copy.DefaultCompressed());
    ASSERT_EQ(copy.Count(), 1);
    EXPECT_EQ(copy.Items(0)->Items().Text(), "line\r\n");
    TKitWaveList waves(nullptr);
    // A list of another kind cannot be assigned and raises EConvertError.
    EXPECT_THROW(copy.Assign(waves), EConvertError);

    // A freed item leaves the list; an item of another kind is refused.
    delete &item;
    EXPECT_EQ(list.Count(), 0);
    TKitWaveListItem wave(nullptr);
    // A wave item added to a string list raises EComponentError.
    EXPECT_THROW(list.Add(&wave), EComponentError);
    list.Add();
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    // Across these steps the link has heard three changes in all.
    EXPECT_EQ(linkChanges, 3);
}

TEST_F(KitLists, BitmapItemsLoadByStorageMode)
{
    TKitBitmapList stored(nullptr);
    for (QRgb colour : {qRgb(255, 0, 0), qRgb(0, 0, 255)}) {
        stored.Items(stored.Add())->StoredBitmap().SetImage(Picture(4, 4, colour));
    }
    // The Pics folder holds both the list file and the single bitmap file but7.bmp.
    ForceDirectories(folder / "Pics");
    stored.SaveToFile(folder / "Pics/Buttons.bml");
    TBitmap picture;
    picture.SetImage(Picture(6, 3, qRgb(0, 128, 0)));
    TMemoryStream pictureFile;
    KitWriteBitmapFile(pictureFile, picture, kitFormatDevice);
    pictureFile.SaveToFile(folder / "Pics/but7.bmp");
    // Bitmap resource 1 of this program: a 5 x 2 yellow picture.
    TBitmap resourcePicture;
    resourcePicture.SetImage(Picture(5, 2, qRgb(255, 255, 0)));
    TMemoryStream resourceFile;
    KitWriteBitmapFile(resourceFile, resourcePicture, kitFormatDevice);
    const TBitmapResource resource(1, std::string(resourceFile.Memory(), static_cast<size_t>(resourceFile.Size())));

    // The program folder is set to the test folder, so ppProgram names resolve inside it; it is
    // reset to "" after the cases.
    SetApplicationFolder(folder.Path());
    struct Case {
        const char* name;
        uint8_t mode;
        TKitPathPrefix prefix;
        std::string fileName;
        int width;
        TColor corner;
    };
    // "pics\\BUTTONS.BML" still finds Pics/Buttons.bml, so neither case nor backslashes matter. A
    // width of 0 with clNone means nothing was loaded.
    const std::vector<Case> cases = {
        {"list file under the program folder", 1, TKitPathPrefix::ppProgram, "pics\\BUTTONS.BML", 4, clBlue},
        {"list file, Windows folder prefix", 1, TKitPathPrefix::ppWindows, "Pics\\Buttons.bml", 4, clBlue},
        {"list file at a fixed place", 1, TKitPathPrefix::ppFixed, folder / "Pics/Buttons.bml", 4, clBlue},
        {"bitmap file by ident", 4, TKitPathPrefix::ppFixed, folder / "Pics/Buttons.bml", 6, clGreen},
        {"bitmap file under the system prefix", 4, TKitPathPrefix::ppSystem, "Pics\\butterflies.bml", 0, clNone},
        {"stored bitmap only", 0, TKitPathPrefix::ppProgram, "Pics\\Buttons.bml", 0, clNone},
        {"program resources", 2, TKitPathPrefix::ppProgram, "Pics\\Buttons.bml", 5, clYellow},
        {"a resource library", 3, TKitPathPrefix::ppProgram, "Pics\\Buttons.dll", 0, clNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKitBitmapList list(nullptr);
        list.SetStorageMode(c.mode);
        list.SetPathPrefix(c.prefix);
        list.SetFileName(c.fileName);
        auto& item = *list.Items(list.Add());
        // Ident 7 in mode 4 makes the file looked for but7.bmp. In list-file modes, ident 1 picks
        // the second, blue picture of Buttons.bml; in resource mode it picks resource 1.
        item.SetIdent(c.mode == 4 ? 7 : 1);
        int changes = 0;
        list.OnChange = [&](TObject*) { ++changes; };
        if (c.prefix == TKitPathPrefix::ppSystem) {
            // "but" + 7 + ".bmp" lies in Pics, not in the program folder itself.
            EXPECT_THROW(item.Bitmap(), EFOpenError);
            continue;
        }
        // The corner pixel (0, 0) takes the picture's base colour in the checkerboard.
        EXPECT_EQ(item.Bitmap().Width(), c.width);
        EXPECT_EQ(list.Pixel(0, 0, 0, 0), c.corner);
        // Loading a bitmap fires no change on the list.
        EXPECT_EQ(changes, 0);
    }
    SetApplicationFolder("");

    // A resource number the program does not have.
    TKitBitmapList list(nullptr);
    list.SetStorageMode(2);
    list.Items(list.Add())->SetIdent(2);
    try {
        // Resource 2 does not exist, so Bitmap raises EResNotFound with its number in the message.
        list.Items(0)->Bitmap();
        ADD_FAILURE() << "a missing resource was loaded";
    } catch (const EResNotFound& error) {
        EXPECT_EQ(error.Message(), "Resource 2 not found");
    }
}

TEST_F(KitLists, BitmapListsDrawIntoRectanglesByTheFillFlags)
{
    // A 10 x 6 picture: blue with a white diagonal and a lime bottom row, so that the
    // transparent flags (which take the bottom-left colour) show.
    QImage image(10, 6, QImage::Format_RGB32);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 10; ++x) {
            image.setPixel(x, y, y == 5 ? qRgb(0, 255, 0) : x == y ? qRgb(255, 255, 255) : qRgb(0, 0, 255));
        }
    }
    TKitBitmapList list(nullptr);
    list.Items(list.Add())->StoredBitmap().SetImage(image);
    struct Fill {
        unsigned flags;
        int32_t clipOffset;
        int listIndex;
    };
    // Each in a silver tile of 24 x 16: the corner; centred; stretched; tiled (spilling out of
    // the tile, as nothing clips it); tiled and clipped to the tile; clipped to the tile moved
    // by (6, 4); tiled without the lime; stretched with the lime repainted (in itself); a
    // missing item.
    const std::vector<Fill> fills = {
        {0, 0, 0},
        {kitFillCenter, 0, 0},
        {kitFillStretch, 0, 0},
        {kitFillTile, 0, 0},
        {kitFillTile | kitFillClip, 0, 0},
        {kitFillTile | kitFillClip, KitPackOffset(6, 4), 0},
        {kitFillTile | kitFillClip | kitFillTransparentColor, 0, 0},
        {kitFillStretch | kitFillTransparentBitmap, 0, 0},
        {kitFillTile | kitFillClip, 0, 1},
    };
    // There are three tiles in a row, 32 pixels apart, so the sheet is 3 x 32 + 8 = 104 wide and
    // 80 high; tile 4, for example, starts at (40, 32).
    constexpr int tileW = 24, tileH = 16, gap = 8, perRow = 3;
    const QImage sheet = KitDrawn(perRow * (tileW + gap) + gap, 3 * (tileH + gap) + gap, clWhite, [&](TCanvas& canvas) {
        for (size_t i = 0; i < fills.size(); ++i) {
            const int x = gap + static_cast<int>(i % perRow) * (tileW + gap);
            const int y = gap + static_cast<int>(i / perRow) * (tileH + gap);
            const TRect rect{x, y, x + tileW, y + tileH};
            canvas.Brush().SetColor(clSilver);
            canvas.FillRect(rect);
            // Each fill draws picture 0 of its list index into the silver tile, with the packed
            // offset and flags of its case.
            list.DrawRect(canvas, rect, fills[i].listIndex, 0, fills[i].clipOffset, fills[i].flags);
        }
    });
    ExpectGolden(sheet, "bitmap-list-fills");
}

TEST_F(KitLists, FormDescriptionsHoldItemsInTheirList)
{
    TKitStringListItem model(nullptr);
    model.SetDescription("Hello");
    model.Items().Add("line one");
    std::string hex;
    // The bytes of WriteInternal are written as upper-case hex, two digits per byte with the high
    // nibble first, for the braces of the Internal property.
    for (const unsigned char byte : model.WriteInternal()) {
        static const char digits[] = "0123456789ABCDEF";
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    const std::string text = "object strings: TKitStringList\n"
                             "  DefaultCompressed = True\n"
                             "  object first: TKitStringListItem\n"
                             "    Internal = {" + hex + "}\n"
                             "  end\n"
                             "  object second: TKitStringListItem\n"
                             "    Description = 'Plain'\n"
                             "  end\n"
                             "end\n";
    std::unique_ptr<TComponent> root(CreateComponentFromText(text, "strings.form", nullptr));
    // Here the root is the list itself, and the items are its children.
    auto* list = dynamic_cast<TKitStringList*>(root.get());
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->DefaultCompressed());
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->Items(0)->Name(), "first");
    // Items read from the description are owned by the list and keep their names.
    EXPECT_EQ(list->Items(0)->Owner(), list);
    EXPECT_EQ(list->Items(0)->Description(), "Hello");
    EXPECT_EQ(list->Items(0)->Items().Text(), "line one\r\n");
    EXPECT_EQ(list->Items(1)->Description(), "Plain");

    const std::string wrongKind = "object strings: TKitStringList\n"
                                  "  object first: TKitWaveListItem\n"
                                  "  end\n"
                                  "end\n";
    // A child of the wrong item kind stops the read with EComponentError.
    EXPECT_THROW(CreateComponentFromText(wrongKind, "strings.form", nullptr), EComponentError);
}

TEST_F(KitLists, TheGlobalContainerAndItsReferenceTags)
{
    TKitContainer& global = KitGlobalContainer();
    // KitGlobalContainer returns the same object on every call.
    EXPECT_EQ(&global, &KitGlobalContainer());
    EXPECT_TRUE(global.BitmapList().IsEmpty());
    EXPECT_TRUE(global.ImageList().IsEmpty());
    EXPECT_EQ(global.ImageList().Owner(), &global);
    struct Tag {
        const char* tag;
        TKitCustomImageList* list;
    };
    // KITBML30 and KITIML30 resolve to the global bitmap and image lists; the other tags resolve
    // to no list.
    const std::vector<Tag> tags = {
        {"KITBML30", &global.BitmapList()},
        {"KITIML30", &global.ImageList()},
        {"KITWVL30", nullptr},
        {"KITSLL30", nullptr},
        {"", nullptr},
    };
    for (const Tag& t : tags) {
        SCOPED_TRACE(t.tag);
        EXPECT_EQ(KitReadListReference(t.tag), t.list);
        if (t.list != nullptr) {
            // For a list that has a tag, writing the reference gives that same tag back.
            EXPECT_EQ(KitWriteListReference(t.list), std::optional<std::string>(t.tag));
        }
    }

    TKitContainer container(nullptr);
    // The lists of any other container have no reference tag, and neither does null.
    EXPECT_FALSE(KitWriteListReference(&container.BitmapList()).has_value());
    EXPECT_FALSE(KitWriteListReference(&container.ImageList()).has_value());
    EXPECT_FALSE(KitWriteListReference(nullptr).has_value());
    TKitChangeLink link;
    int changes = 0;
    link.OnChange = [&](TObject* sender) {
        EXPECT_EQ(sender, &container);
        ++changes;
    };
    // Changes to any list of a local container reach its link with the container as sender, one
    // for each Add.
    container.RegisterChanges(&link);
    container.WaveList().Add();
    container.StringList().Add();
    container.ImageList().Add();
    EXPECT_EQ(changes, 3);
    // Outside design mode nothing is copied into the global lists.
    EXPECT_TRUE(global.StringList().IsEmpty());
}
