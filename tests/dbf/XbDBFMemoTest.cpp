// Memo storage in the three memo layouts: where contents go, what the record refers to, what
// reads back, and the errors of missing files, refused locks and damaged blocks.
#include "XbDBFWriteSupport.h"

#include "dbf/XbDBTStream.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileHandle.h"

#include <gtest/gtest.h>

namespace {

// Tests memo storage for the dBASE III, dBASE IV and FoxPro layouts by writing notes through the
// table, then reading the raw table and memo files back from disk to check block placement, the
// header's next-free pointer and the 10-character reference stored in each record. Several tests
// damage those files on disk, reopen the table and compare the exact exception messages. The
// helpers keep the current record where they moved it, so a later read or edit acts on that
// record. ExpectError turns a thrown Exception into its message, which lets the expected text and
// the read value be compared in a single EXPECT.
std::string Text(const std::vector<uint8_t>& bytes, size_t at, size_t count)
{
    return std::string(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + count));
}

// Moves to recNo before reading, so the table stays on that record afterwards.
std::string MemoOf(TXbSmartDBF& table, int recNo)
{
    table.SetRecNo(recNo);
    return table.FieldByName("NOTE")->AsString();
}

// A full Edit/Post cycle, so the new memo and its reference are written before the caller reads
// the files.
void SetMemo(TXbSmartDBF& table, int recNo, const std::string& text)
{
    table.SetRecNo(recNo);
    table.Edit();
    table.FieldByName("NOTE")->SetAsString(text);
    table.Post();
}

// The NOTE reference of a record of the notes table, as stored.
std::string Reference(const std::string& tableName, int recNo)
{
    // Reads the file afresh, so it sees what reached the disk and not the table's buffer.
    const auto file = ReadWholeFile(tableName);
    // Assumes the notes table's layout of a 194-byte header, 46-byte records and NOTE at offset
    // 36; for record 2 the field starts at 194 + 46 + 36 = 276.
    return Text(file, static_cast<size_t>(194 + (recNo - 1) * 46 + 36), 10);
}

// Only Exception is caught; any other exception type passes through and fails the test.
std::string ExpectError(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& error) {
        return error.Message();
    }
    return "no error";
}

}  // namespace

// Block 0 is the header, so the first memo lands in block 1: 512 + 5 text bytes + two 0x1A marks =
// 519 bytes.
TEST(Memo, DBaseIIIPlacesEachMemoAtTheNextBlockAfterTheEnd)
{
    TScratchFolder folder;
    const std::string name = folder.File("t.dbf");
    const std::string memoName = folder.File("t.dbt");
    CreateNotesTable(name);
    auto table = OpenTable(name);
    AppendNote(*table, "a", 1, "hello");
    auto memo = ReadWholeFile(memoName);
    ASSERT_EQ(memo.size(), 519u);
    EXPECT_EQ(Text(memo, 512, 7), "hello\x1A\x1A");
    EXPECT_EQ(ReadLE32(memo.data()), 2u);  // the header's next free block
    EXPECT_EQ(Reference(name, 1), "         1");

    // A longer text for the same field goes after the end; the first stays where it was.
    const std::string longer(700, 'x');
    // 700 bytes plus two marks make 702, which fills blocks 2 and 3, so the next free block
    // becomes 4.
    SetMemo(*table, 1, longer);
    memo = ReadWholeFile(memoName);
    ASSERT_EQ(memo.size(), 1024u + 702u);
    EXPECT_EQ(Text(memo, 512, 7), "hello\x1A\x1A");
    EXPECT_EQ(ReadLE32(memo.data()), 4u);
    EXPECT_EQ(Reference(name, 1), "         2");
    EXPECT_EQ(MemoOf(*table, 1), longer);

    // 512 bytes of text take two blocks: the end mark starts the second.
    const std::string full(512, 'y');
    // Block 4 takes 512 text bytes and the second mark spills into block 5, giving 4 * 512 + 514
    // bytes and next free block 6.
    AppendNote(*table, "b", 2, full);
    memo = ReadWholeFile(memoName);
    EXPECT_EQ(Reference(name, 2), "         4");
    ASSERT_EQ(memo.size(), 4u * 512 + 514);
    EXPECT_EQ(memo[5 * 512], 0x1A);
    EXPECT_EQ(ReadLE32(memo.data()), 6u);
    EXPECT_EQ(MemoOf(*table, 2), full);

    // An empty memo blanks the field and leaves the memo file alone.
    SetMemo(*table, 2, "");
    EXPECT_EQ(Reference(name, 2), "          ");
    EXPECT_EQ(ReadWholeFile(memoName).size(), memo.size());
    EXPECT_EQ(MemoOf(*table, 2), "");
    EXPECT_TRUE(table->FieldByName("NOTE")->IsNull());
}

// Six records get memos, then the memo file is cut and rebuilt so that block 2 has no end mark.
TEST(Memo, DBaseIIIReferencesThatHoldNothingAndMemosWithoutEndMark)
{
    TScratchFolder folder;
    const std::string name = folder.File("t.dbf");
    const std::string memoName = folder.File("t.dbt");
    CreateNotesTable(name);
    {
        auto table = OpenTable(name);
        for (int i = 0; i < 6; ++i)
            AppendNote(*table, "r", i, "text");
    }
    // Block 2 runs to the end of the file without an end mark.
    auto memo = ReadWholeFile(memoName);
    // Keeps blocks 0 and 1 only, so references 3 and above point past the file's end, and 5 lies
    // past the 1024 + 1500 bytes.
    memo.resize(1024);
    const std::string tail(1500, 'z');
    memo.insert(memo.end(), tail.begin(), tail.end());
    WriteWholeFile(memoName, memo);

    const struct {
        const char* reference;
        std::string expected;
    } cases[] = {
        {"         0", ""},
        {"          ", ""},
        {"   12a    ", ""},
        {"         5", "TXbSmartDBF: The memo of field \"NOTE\" in record 4 of \"" + name +
                            "\" lies past the end of its memo file (reference 5)!"},
        {"         2", tail},
        {"         1", "text"},
    };
    auto file = ReadWholeFile(name);
    // Case i goes into record i + 1; the past-the-end case is the fourth, hence record 4 in its
    // message.
    for (size_t i = 0; i < 6; ++i) {
        const std::string reference = cases[i].reference;
        std::copy(reference.begin(), reference.end(), file.begin() + 194 + static_cast<long>(i) * 46 + 36);
    }
    WriteWholeFile(name, file);
    auto table = OpenTable(name);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(cases[i].reference);
        std::string read;
        const std::string error = ExpectError([&] { read = MemoOf(*table, i + 1); });
        // A read that throws is compared by its message; one that succeeds is compared by its
        // text.
        EXPECT_EQ(error == "no error" ? read : error, cases[i].expected);
    }
}

// A reference past the end of the memo file is damage: reading that memo names the table, the
// field and the record; the other records read on.
TEST(Memo, ReferencesPastTheEndOfTheMemoFileRaiseNamingTableFieldAndRecord)
{
    struct Case {
        const char* title;
        xBaseVersion version;
        const char* reference;  // stored into record 2
        const char* shown;
    };
    // The message repeats the reference as its stored digits, including the largest 32-bit value.
    const Case cases[] = {
        {"dBASE III, one block past the end", xBaseVersion::xBaseIII, "         3", "3"},
        {"dBASE III, far past the end", xBaseVersion::xBaseIII, "     99999", "99999"},
        {"dBASE III, the largest 32-bit number", xBaseVersion::xBaseIII, "4294967295", "4294967295"},
        {"dBASE IV", xBaseVersion::xBaseIV, "        40", "40"},
        {"FoxPro", xBaseVersion::xFoxPro, "4294967295", "4294967295"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TScratchFolder folder;
        const std::string name = folder.File("t.dbf");
        CreateNotesTable(name, c.version);
        {
            auto table = OpenTable(name);
            AppendNote(*table, "a", 1, "first");
            AppendNote(*table, "b", 2, "second");
        }
        auto file = ReadWholeFile(name);
        const std::string reference = c.reference;
        // The header size is read from bytes 8 and 9 (little-endian) because the layouts differ;
        // record 2 starts 46 bytes past it.
        const size_t headerSize = file[8] | (file[9] << 8);
        std::copy(reference.begin(), reference.end(), file.begin() + static_cast<long>(headerSize + 46 + 36));
        WriteWholeFile(name, file);
        auto table = OpenTable(name);
        EXPECT_EQ(MemoOf(*table, 1), "first");
        table->SetRecNo(2);
        EXPECT_EQ(ExpectError([&] { table->FieldByName("NOTE")->AsString(); }),
                  "TXbSmartDBF: The memo of field \"NOTE\" in record 2 of \"" + name +
                      "\" lies past the end of its memo file (reference " + c.shown + ")!");
    }
}

// Each failed write must leave the earlier memo "kept" readable and its reference unchanged.
TEST(Memo, WritingWithoutMemoFileOrLockRaisesAndKeepsTheRecord)
{
    TScratchFolder folder;
    const std::string name = folder.File("t.dbf");
    const std::string memoName = folder.File("t.dbt");
    CreateNotesTable(name);
    {
        auto table = OpenTable(name);
        AppendNote(*table, "a", 1, "kept");
    }

    // The memo file's lock is held by another open file.
    {
        TOpenOptions shared;
        // Shared read-write; WaitBusyRes 5 limits how long WriteLob retries before it gives up.
        shared.AccessMode = 0x42;
        shared.WaitBusyRes = 5;
        auto table = OpenTable(name, shared);
        TFileHandle other;
        ASSERT_TRUE(other.Open(memoName, fmOpenReadWrite | fmShareDenyNone));
        // A second open of the memo file holds byte 1000000000, which makes the table's memo lock
        // fail.
        ASSERT_TRUE(other.LockRange(1000000000, 1));
        table->Edit();
        EXPECT_EQ(ExpectError([&] { table->FieldByName("NOTE")->SetAsString("lost?"); }),
                  "TXbSmartDBF.WriteLob: Can not lock memo file.");
        table->Cancel();
        EXPECT_EQ(MemoOf(*table, 1), "kept");
    }

    // A browsed record is not a place for a new memo.
    {
        auto table = OpenTable(name);
        // A browsed record refuses the write before anything reaches the memo file, which stays at
        // 512 + 4 + 2 bytes.
        EXPECT_EQ(ExpectError([&] { table->FieldByName("NOTE")->SetAsString("browsing"); }),
                  "Dataset not in edit or insert mode");
        EXPECT_EQ(ReadWholeFile(memoName).size(), 512u + 6u);
    }

    // No memo file: memos read as empty and writing one fails.
    std::filesystem::remove(memoName);
    auto table = OpenTable(name);
    EXPECT_EQ(MemoOf(*table, 1), "");
    table->Edit();
    EXPECT_NE(ExpectError([&] { table->FieldByName("NOTE")->SetAsString("lost?"); }).find("is not open"),
              std::string::npos);
    table->Cancel();
    // After Cancel the record on disk still points at block 1.
    EXPECT_EQ(Reference(name, 1), "         1");
}

// Each memo carries an 8-byte lead, so 600 bytes take blocks 1-2 and 100 bytes take block 3 (3 *
// 512 + 108).
TEST(Memo, DBaseIVTakesRunsFirstFitAlongTheFreeChain)
{
    TScratchFolder folder;
    const std::string name = folder.File("t.dbf");
    const std::string memoName = folder.File("t.dbt");
    CreateNotesTable(name, xBaseVersion::xBaseIV);
    {
        auto table = OpenTable(name);
        AppendNote(*table, "a", 1, std::string(600, 'a'));  // blocks 1-2
        AppendNote(*table, "b", 2, std::string(100, 'b'));  // block 3
        EXPECT_EQ(ReadLE32(ReadWholeFile(memoName).data()), 4u);
    }
    // Make blocks 1-2 a free run: next run 4 (the end), length 2.
    auto memo = ReadWholeFile(memoName);
    ASSERT_EQ(memo.size(), 3u * 512 + 108);
    // The header points to block 1 as the free chain's head; block 1 records the next run (4, the
    // end) and its length of 2 blocks.
    WriteLE32(memo.data(), 1);
    WriteLE32(memo.data() + 512, 4);
    WriteLE32(memo.data() + 516, 2);
    WriteWholeFile(memoName, memo);

    auto table = OpenTable(name);
    struct Step {
        int length;
        const char* reference;
        uint32_t headerPointer;
    };
    // 100 bytes plus the lead fit one block, so the first write takes block 1 and leaves block 2
    // as a one-block run. The second write uses that run up, and the third goes to the end.
    const Step steps[] = {
        {100, "         1", 2},  // from the start of the run; the rest stays free
        {100, "         2", 4},  // the rest fits exactly and leaves the chain
        {100, "         4", 5},  // the chain reached the end of the file
    };
    for (const Step& step : steps) {
        // Each step's text differs, so a memo read from the wrong blocks would not match.
        const std::string text(static_cast<size_t>(step.length), static_cast<char>('0' + step.headerPointer));
        AppendNote(*table, "n", 0, text);
        const int recNo = table->RecNo();
        SCOPED_TRACE(recNo);
        memo = ReadWholeFile(memoName);
        EXPECT_EQ(Reference(name, recNo).substr(0, 10), step.reference);
        EXPECT_EQ(ReadLE32(memo.data()), step.headerPointer);
        EXPECT_EQ(MemoOf(*table, recNo), text);
        if (step.headerPointer == 2) {
            // The leftover run at block 2 still points to block 4 and now has a length of 1.
            EXPECT_EQ(ReadLE32(memo.data() + 1024), 4u);
            EXPECT_EQ(ReadLE32(memo.data() + 1028), 1u);
        }
    }
    // Record 2's memo in block 3 was not touched by the reuse of blocks 1 and 2.
    EXPECT_EQ(MemoOf(*table, 2), std::string(100, 'b'));
}

TEST(Memo, LayoutsRoundTripPlainAndEnciphered)
{
    struct Case {
        const char* title;
        xBaseVersion version;
        int blockSize;
        bool cipher;
        const char* extension;
        bool textVisibleOnDisk;
    };
    const Case cases[] = {
        {"dBASE III", xBaseVersion::xBaseIII, 512, false, "dbt", true},
        {"dBASE III enciphered", xBaseVersion::xBaseIII, 512, true, "dbt", true},
        {"dBASE IV", xBaseVersion::xBaseIV, 1024, false, "dbt", true},
        {"dBASE IV enciphered", xBaseVersion::xBaseIV, 512, true, "dbt", false},
        {"FoxPro", xBaseVersion::xFoxPro, 128, false, "fpt", true},
        {"FoxPro enciphered", xBaseVersion::xFoxPro, 128, true, "fpt", false},
    };
    // A short text, a 1503-byte text spanning several blocks, and one containing CR/LF.
    const std::vector<std::string> texts = {"short", std::string(1500, 'L') + "end", "line one\r\nline two"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TScratchFolder folder;
        const std::string name = folder.File("t.dbf");
        CreateNotesTable(name, c.version, c.blockSize);
        TOpenOptions options;
        if (c.cipher) {
            options.Method = TCryptMethod::cmGost;
            options.Password = "Rq4Hvz7K";
        }
        {
            auto table = OpenTable(name, options);
            for (size_t i = 0; i < texts.size(); ++i)
                AppendNote(*table, "n", static_cast<int>(i), texts[i]);
            // Replaced before closing, so the reopened table must return the new memo and not the
            // first one.
            SetMemo(*table, 1, "replaced text");
        }
        const auto memo = ReadWholeFile(folder.File(std::string("t.") + c.extension));
        // A plain byte search of the memo file shows whether the text was stored unenciphered.
        EXPECT_EQ(std::string(memo.begin(), memo.end()).find("replaced text") != std::string::npos,
                  c.textVisibleOnDisk);
        auto table = OpenTable(name, options);
        EXPECT_EQ(MemoOf(*table, 1), "replaced text");
        EXPECT_EQ(MemoOf(*table, 2), texts[1]);
        EXPECT_EQ(MemoOf(*table, 3), texts[2]);
    }
}

TEST(Memo, DamagedBlocksRaiseTheReadBlockError)
{
    struct Case {
        const char* title;
        xBaseVersion version;
        const char* extension;
        size_t offset;  // in the memo file
        uint8_t byte;
    };
    // Each case changes one byte of block 1, where the only memo starts: the dBASE IV lead, the
    // type of the FoxPro block, or a high byte of the length so it runs past the file.
    const Case cases[] = {
        {"dBASE IV block header", xBaseVersion::xBaseIV, "dbt", 512, 0x00},
        {"dBASE IV length past the end", xBaseVersion::xBaseIV, "dbt", 512 + 6, 0x40},
        {"FoxPro block type", xBaseVersion::xFoxPro, "fpt", 512 + 3, 0x02},
        {"FoxPro length past the end", xBaseVersion::xFoxPro, "fpt", 512 + 4, 0x40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TScratchFolder folder;
        const std::string name = folder.File("t.dbf");
        CreateNotesTable(name, c.version, 512);
        {
            auto table = OpenTable(name);
            AppendNote(*table, "n", 1, "some text");
        }
        const std::string memoName = folder.File(std::string("t.") + c.extension);
        auto memo = ReadWholeFile(memoName);
        // at() makes an offset beyond the file's end throw, instead of writing outside the buffer.
        memo.at(c.offset) = c.byte;
        WriteWholeFile(memoName, memo);
        auto table = OpenTable(name);
        EXPECT_EQ(ExpectError([&] { table->FieldByName("NOTE")->AsString(); }),
                  "TXbSmartDBF: Lob stream read block error!");
    }
}

// A nested table saving itself over its old image: the contents go over the field's memo when
// they fit its room (dBASE III: the memo's own bytes, as the next memo may follow right after
// them; dBASE IV and FoxPro: all of its blocks), else to new blocks as any other write.
TEST(Memo, NestedSavesGoInPlaceWhenTheyFitTheMemosRoom)
{
    struct Case {
        const char* title;
        xBaseVersion version;
        int blockSize;
        const char* extension;
        size_t fits;    // the most bytes that fit the room of a 100-byte memo
    };
    // The room of a 100-byte memo is 100 bytes for dBASE III. For the others it is one block minus
    // the 8-byte lead: 512 - 8 = 504 and 128 - 8 = 120.
    const Case cases[] = {
        {"dBASE III", xBaseVersion::xBaseIII, 512, "dbt", 100},
        {"dBASE IV", xBaseVersion::xBaseIV, 512, "dbt", 504},
        {"FoxPro", xBaseVersion::xFoxPro, 128, "fpt", 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TScratchFolder folder;
        const std::string name = folder.File("t.dbf");
        const std::string memoName = folder.File(std::string("t.") + c.extension);
        {
            TXbSmartDBF table(nullptr);
            table.DBFFileName = name;
            table.SetDbfVersion(c.version);
            table.SetLobBlockSize(c.blockSize);
            table.DBFFieldDefs().Add("NAME", 'C', 10);
            // An 'E' field set to the blob type, so its contents are kept as a memo.
            table.DBFFieldDefs().Add("DATA", 'E', 10, 0).Setextend_type(TXbDBFType::dbftBlob);
            table.CreateTable();
        }
        auto table = OpenTable(name);
        for (const char fill : {'a', 'z'}) {
            table->Append();
            table->FieldByName("DATA")->SetAsString(std::string(100, fill));
            table->Post();
        }
        // The record starts with a deletion byte and then the 10-byte NAME, so DATA's reference
        // begins at offset 11.
        const auto reference = [&] { return Text(ReadWholeFile(name), static_cast<size_t>(table->HeaderSize()) + 11, 10); };
        // The contents go through a TXbDBTStream and SaveNestedLob while the record is being
        // edited; Post then writes the record.
        const auto save = [&](const std::string& contents) {
            table->SetRecNo(1);
            table->Edit();
            TField& field = *table->FieldByName("DATA");
            TXbDBTStream stream(*table, field);
            stream.Write(contents.data(), static_cast<int64_t>(contents.size()));
            table->SaveNestedLob(stream, field);
            table->Post();
        };
        const std::string placed = reference();
        const size_t memoSize = ReadWholeFile(memoName).size();
        // Sizes up to the room, including a shrink to 7 bytes, must keep the same reference and
        // the same memo file size.
        for (const size_t size : {size_t{100}, c.fits, size_t{7}}) {
            const std::string contents(size, static_cast<char>('A' + size % 26));
            save(contents);
            EXPECT_EQ(reference(), placed) << size << " bytes";
            EXPECT_EQ(ReadWholeFile(memoName).size(), memoSize) << size << " bytes";
            table->SetRecNo(1);
            EXPECT_EQ(table->FieldByName("DATA")->AsString(), contents);
        }
        // One byte more than the room sends the contents to new blocks, which grows the file and
        // changes the reference.
        const std::string larger(c.fits + 1, 'L');
        save(larger);
        EXPECT_NE(reference(), placed);
        EXPECT_GT(ReadWholeFile(memoName).size(), memoSize);
        table->SetRecNo(1);
        EXPECT_EQ(table->FieldByName("DATA")->AsString(), larger);
        // Record 2's memo, which may follow record 1's directly, must read back unchanged.
        table->SetRecNo(2);
        EXPECT_EQ(table->FieldByName("DATA")->AsString(), std::string(100, 'z'));
    }
}
