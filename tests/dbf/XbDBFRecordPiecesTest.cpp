// Pieces of a table file kept for reading records out of file order: reads within and across
// pieces and at the end of the file, with pieces giving way to others, and fresh bytes after a
// write through the stream.
#include "dbf/XbDBFPrx.h"
#include "dbf/XbDBFRecordPieces.h"
#include "XbDBFTestSupport.h"

#include <gtest/gtest.h>

TEST(XbDBFRecordPieces, ReadsWhatTheFileHoldsAcrossPiecesAndAfterWrites)
{
    constexpr int kPiece = TXbDBFRecordPieces::kPieceBytes;
    TScratchFolder folder;
    const std::string path = folder.File("pieces.dbf");
    std::vector<uint8_t> bytes(3 * kPiece + 100);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 % 251);
    WriteWholeFile(path, bytes);
    TProxyStream stream;
    stream.FileName = path;
    stream.AccessMode().SetAccessMode(TAccessMode::kOpenReadWrite | TAccessMode::kShareExclusive);
    ASSERT_TRUE(stream.OpenStream());
    // Room for two pieces: the reads below make pieces give way to others.
    TXbDBFRecordPieces pieces(2 * kPiece);

    const struct {
        const char* what;
        int64_t offset;
        int64_t count;
        int64_t expected;
    } cases[] = {
        {"within the first piece", 0, 15, 15},
        {"across two pieces", kPiece - 6, 15, 15},
        {"across three pieces", kPiece - 2, kPiece + 10, kPiece + 10},
        {"the first piece again", 100, 30, 30},
        {"up to the end of the file", 3 * kPiece + 90, 30, 10},
        {"at the end of the file", 3 * kPiece + 100, 5, 0},
        {"past the end of the file", 5 * kPiece, 5, 0},
    };
    std::vector<uint8_t> out(2 * kPiece);
    auto check = [&](const char* what, int64_t offset, int64_t count, int64_t expected) {
        std::fill(out.begin(), out.end(), 0xEE);
        ASSERT_EQ(pieces.Read(stream, offset, out.data(), count), expected) << what;
        for (int64_t i = 0; i < expected; ++i)
            ASSERT_EQ(out[static_cast<size_t>(i)], bytes[static_cast<size_t>(offset + i)]) << what << " byte " << i;
    };
    for (const auto& c : cases)
        check(c.what, c.offset, c.count, c.expected);
    EXPECT_LE(pieces.PieceCount(), 2);

    // A write through the stream: what was read before is read afresh.
    check("before the write", kPiece - 6, 15, 15);
    const uint8_t written[] = {1, 2, 3};
    ASSERT_EQ(stream.SeekTo(kPiece - 1, 0), kPiece - 1);
    ASSERT_EQ(stream.WriteBlock(written, 3), 3);
    std::copy(written, written + 3, bytes.begin() + (kPiece - 1));
    check("after the write", kPiece - 6, 15, 15);
    // The file grown through the stream: its new end is read.
    const std::vector<uint8_t> tail(50, 0x5A);
    ASSERT_EQ(stream.SeekTo(static_cast<int64_t>(bytes.size()), 0), static_cast<int64_t>(bytes.size()));
    ASSERT_EQ(stream.WriteBlock(tail.data(), 50), 50);
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    check("the grown end", 3 * kPiece + 90, 60, 60);
}
