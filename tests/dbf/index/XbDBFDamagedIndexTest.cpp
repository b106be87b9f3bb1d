// A table whose active index has a damaged page that its first records do not reach, or whose
// index pages cannot be written: a post that fails once its record is in the file leaves that
// record once and ends the insert, and a move that fails leaves the read-ahead window holding
// no record.
#include "NtxChecker.h"
#include "NtxTestSupport.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>

namespace {

constexpr uint32_t kShared = TAccessMode::kShareDenyNone | TAccessMode::kOpenReadWrite;
constexpr uint32_t kExclusive = TAccessMode::kShareExclusive | TAccessMode::kOpenReadWrite;
constexpr uint32_t kDenyWrite = TAccessMode::kShareDenyWrite | TAccessMode::kOpenReadWrite;
constexpr int kRecords = 20;
// NAME C 10 and N N 4 make records of 15 bytes: a window of ten records, so the first window
// and the index's own first walk stay in the first leaves.
constexpr int kBufferSize = 150;

std::string NameOf(int i)
{
    return "K" + std::to_string(100 + i);
}

uint32_t Get32(const std::vector<uint8_t>& bytes, size_t at)
{
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<uint32_t>(bytes[at + 3]) << 24);
}

uint16_t Get16(const std::vector<uint8_t>& bytes, size_t at)
{
    return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// Twenty records K101 to K120 under an NTX index on NAME of five leaves below one root; names
// from "Z" on go into the last leaf.
class TDamagedIndexTable {
public:
    explicit TDamagedIndexTable(uint32_t accessMode) : accessMode_(accessMode)
    {
        TTestTable table({{"NAME", 'C', 10}, {"N", 'N', 4}});
        std::vector<TNtxItem> items;
        for (int i = 1; i <= kRecords; ++i) {
            table.Add({NameOf(i), std::to_string(i)});
            std::string key = NameOf(i);
            key.resize(10, ' ');
            items.push_back({key, static_cast<uint32_t>(i)});
        }
        WriteWholeFile(tablePath, table.Bytes());
        TNtxOptions options;
        options.KeySize = 10;
        options.KeyExpression = "NAME";
        options.Fill = 4;
        index_ = BuildNtx(options, items);
        const uint32_t root = Get32(index_, 4);
        const uint16_t count = Get16(index_, root);
        for (uint16_t slot = 0; slot <= count; ++slot)
            leaves_.push_back(Get32(index_, root + Get16(index_, root + 2 + 2 * slot)));
        WriteWholeFile(indexPath, index_);
    }

    // The leaves from the first to the last.
    const std::vector<uint32_t>& Leaves() const { return leaves_; }

    // A page whose key count is above what a page holds, as a disk fault or a foreign writer
    // leaves it; the sound bytes are kept for Repair.
    void Damage(uint32_t page)
    {
        damaged_ = page;
        std::vector<uint8_t> file = ReadWholeFile(indexPath);
        file[page] = 0xFF;
        file[page + 1] = 0x00;
        WriteWholeFile(indexPath, file);
    }

    // Puts the damaged page's count back as it was (the file must be closed).
    void Repair()
    {
        std::vector<uint8_t> file = ReadWholeFile(indexPath);
        file[damaged_] = index_[damaged_];
        file[damaged_ + 1] = index_[damaged_ + 1];
        WriteWholeFile(indexPath, file);
    }

    TIndexedTable& Open()
    {
        indexed_ = std::make_unique<TIndexedTable>(tablePath, indexPath, accessMode_, kBufferSize);
        indexed_->table->SetLockProtocol(LockProtocolType::lpClipperLock);
        indexed_->table->TrimCType = true;
        indexed_->Open();
        return *indexed_;
    }

    void Close() { indexed_.reset(); }

    // NAME of every record in the file, in record order.
    std::vector<std::string> FileNames() const
    {
        const std::vector<uint8_t> file = ReadWholeFile(tablePath);
        const size_t header = Get16(file, 8);
        const size_t size = Get16(file, 10);
        std::vector<std::string> names;
        for (size_t at = header; at + size <= file.size(); at += size) {
            std::string name(reinterpret_cast<const char*>(file.data() + at + 1), 10);
            names.push_back(name.substr(0, name.find_last_not_of(' ') + 1));
        }
        return names;
    }

    uint32_t HeaderCount() const { return Get32(ReadWholeFile(tablePath), 4); }

    TScratchFolder folder;
    const std::string tablePath = folder.File("names.dbf");
    const std::string indexPath = folder.File("names.ntx");

private:
    uint32_t accessMode_;
    std::vector<uint8_t> index_;
    std::vector<uint32_t> leaves_;
    uint32_t damaged_ = 0;
    std::unique_ptr<TIndexedTable> indexed_;
};

// While it lives, this process cannot write a file past `bytes` (RLIMIT_FSIZE): such a write
// fails with EFBIG, as one fails on a full disk, instead of ending the process.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    ~TFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, SIG_DFL);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit saved_{};
};

bool Raises(const std::function<void()>& action, const std::string& part)
{
    try {
        action();
    } catch (const Exception& error) {
        EXPECT_NE(error.Message().find(part), std::string::npos) << error.Message();
        return true;
    }
    return false;
}

// How the post fails after its record is written: the leaf the new key goes into is damaged
// (the key's insertion raises, so the index update is abandoned); the leaf before it is damaged
// (the keys are all in, and the post's return to its record through the index raises); or the
// file system refuses the index pages when the change ends (the file cannot grow past its
// second page, and the new key's leaf lies beyond).
enum class TPostFailure { Insertion, BeforeInsertion, PagesNotWritten };

struct TFailedPostCase {
    TPostFailure Failure;
    uint32_t AccessMode;
};

std::string CaseName(const TFailedPostCase& c)
{
    const char* failure = c.Failure == TPostFailure::Insertion         ? "Insertion"
                          : c.Failure == TPostFailure::BeforeInsertion ? "BeforeInsertion"
                                                                       : "PagesNotWritten";
    const char* mode = c.AccessMode == kShared ? "Shared" : c.AccessMode == kDenyWrite ? "DenyWrite" : "Exclusive";
    return std::string(failure) + mode;
}

void PrintTo(const TFailedPostCase& c, std::ostream* out)
{
    *out << CaseName(c);
}

class NtxFailedPost : public ::testing::TestWithParam<TFailedPostCase> {};

}  // namespace

// What the caller finds: the post raises the index's error; the record is in the table once,
// as its last record, with the header counting it; the table is back in browse mode on it, so
// Cancel has nothing to undo and no later move posts it again. An index whose update failed
// reports itself damaged until it is rebuilt, and the rebuild takes the record's key; an index
// that took the key holds it once.
TEST_P(NtxFailedPost, LeavesTheRecordOnceAndEndsTheInsert)
{
    const TFailedPostCase c = GetParam();
    TDamagedIndexTable fixture(c.AccessMode);
    const std::vector<uint32_t>& leaves = fixture.Leaves();
    ASSERT_EQ(leaves.size(), 5u);
    if (c.Failure == TPostFailure::Insertion)
        fixture.Damage(leaves.back());
    else if (c.Failure == TPostFailure::BeforeInsertion)
        fixture.Damage(leaves[leaves.size() - 2]);
    else
        ASSERT_GE(leaves.back(), 2048u);
    TIndexedTable& indexed = fixture.Open();
    TXbDBFNTX& table = *indexed.table;
    ASSERT_EQ(table.FieldByName("NAME")->AsString(), "K101");

    table.Append();
    table.FieldByName("NAME")->SetAsString("Z01");
    table.FieldByName("N")->SetAsInteger(7);
    if (c.Failure == TPostFailure::PagesNotWritten) {
        // The record, the table header, the index's mark and change count lie within the limit.
        TFileSizeLimit full(2048);
        EXPECT_TRUE(Raises([&] { table.Post(); }, "Write error"));
    } else {
        EXPECT_TRUE(Raises([&] { table.Post(); }, "key count 255 above the page capacity"));
    }
    EXPECT_EQ(table.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(table.RecNo(), kRecords + 1);
    EXPECT_EQ(table.FieldByName("NAME")->AsString(), "Z01");
    EXPECT_NO_THROW(table.Cancel());
    EXPECT_EQ(table.FieldByName("NAME")->AsString(), "Z01");

    // Moves read through the damaged index and may raise; none writes a record.
    const std::vector<std::function<void()>> moves = {
        [&] { table.First(); }, [&] { table.SetRecNo(5); }, [&] { table.Next(); },
        [&] { table.Last(); },  [&] { table.Refresh(); },
    };
    for (const auto& move : moves) {
        try {
            move();
        } catch (const Exception&) {
        }
        EXPECT_NE(table.State(), TDataSetState::dsInsert);
    }
    std::vector<std::string> expected;
    for (int i = 1; i <= kRecords; ++i)
        expected.push_back(NameOf(i));
    expected.push_back("Z01");
    EXPECT_EQ(fixture.FileNames(), expected);
    EXPECT_EQ(table.RecordCount(), kRecords + 1);
    EXPECT_EQ(fixture.HeaderCount(), static_cast<uint32_t>(kRecords + 1));

    std::vector<TNtxItem> keys;
    for (int i = 0; i < kRecords + 1; ++i) {
        std::string key = expected[static_cast<size_t>(i)];
        key.resize(10, ' ');
        keys.push_back({key, static_cast<uint32_t>(i + 1)});
    }
    if (c.Failure != TPostFailure::BeforeInsertion) {
        EXPECT_TRUE(indexed.index->Damaged());
        EXPECT_TRUE(Raises([&] { table.First(); }, "is damaged ("));
        // The file keeps the mark of an update cut off, for every later user.
        EXPECT_NE(CheckNtxFile(ReadWholeFile(fixture.indexPath), false).Fault.find("marks an unfinished update"),
                  std::string::npos);
        // A rebuild over the table's records takes the record's key.
        indexed.index->Reindex(true);
        EXPECT_FALSE(indexed.index->Damaged());
        int64_t found = 0;
        EXPECT_EQ(indexed.index->ValidateTree(&found), "");
        EXPECT_EQ(found, kRecords + 1);
        fixture.Close();
    } else {
        EXPECT_FALSE(indexed.index->Damaged());
        fixture.Close();
        // With the damaged page put back, the file holds every record's key once.
        fixture.Repair();
    }
    const TNtxFileCheck check = CheckNtxFile(ReadWholeFile(fixture.indexPath), false);
    ASSERT_EQ(check.Fault, "");
    ASSERT_EQ(check.Items.size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(check.Items[i].Key, keys[i].Key) << i;
        EXPECT_EQ(check.Items[i].RecNo, keys[i].RecNo) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(FailedPosts, NtxFailedPost,
                         ::testing::Values(TFailedPostCase{TPostFailure::Insertion, kExclusive},
                                           TFailedPostCase{TPostFailure::Insertion, kShared},
                                           TFailedPostCase{TPostFailure::Insertion, kDenyWrite},
                                           TFailedPostCase{TPostFailure::BeforeInsertion, kExclusive},
                                           TFailedPostCase{TPostFailure::BeforeInsertion, kShared},
                                           TFailedPostCase{TPostFailure::BeforeInsertion, kDenyWrite},
                                           TFailedPostCase{TPostFailure::PagesNotWritten, kShared},
                                           TFailedPostCase{TPostFailure::PagesNotWritten, kDenyWrite}),
                         [](const ::testing::TestParamInfo<TFailedPostCase>& info) { return CaseName(info.param); });

// A key added straight through the index of a deny-write table ends its change before the call
// returns: when the pages cannot be written, the call raises and the index reports itself
// damaged, rather than the call reporting the key added.
TEST(NtxFailedKeyChange, RaisesWhenItsPagesCannotBeWrittenBesideReaders)
{
    TDamagedIndexTable fixture(kDenyWrite);
    TIndexedTable& indexed = fixture.Open();
    std::string key = "Z01";
    key.resize(10, ' ');
    {
        TFileSizeLimit full(2048);
        EXPECT_TRUE(Raises([&] { indexed.index->AddKey(key, 1); }, "Write error"));
    }
    EXPECT_TRUE(indexed.index->Damaged());
    EXPECT_TRUE(Raises([&] { indexed.table->First(); }, "is damaged ("));
}

// An edit whose new key goes into the damaged leaf leaves the index damaged; from then on every
// read through it raises. Each failed move leaves a window that holds no record, so a refresh
// after it raises again instead of reading a slot no fill gave (the sanitizer build catches the
// read before the window's start).
TEST(NtxFailedMove, LeavesAWindowWithoutARecord)
{
    TDamagedIndexTable fixture(kExclusive);
    fixture.Damage(fixture.Leaves().back());
    TIndexedTable& indexed = fixture.Open();
    TXbDBFNTX& table = *indexed.table;
    table.Edit();
    table.FieldByName("NAME")->SetAsString("Z01");
    EXPECT_TRUE(Raises([&] { table.Post(); }, "key count 255 above the page capacity"));
    // The record was rewritten before its key failed: the edit ends there, as an append does.
    EXPECT_EQ(table.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(fixture.FileNames().front(), "Z01");
    EXPECT_EQ(table.FieldByName("NAME")->AsString(), "Z01");
    table.Cancel();
    ASSERT_TRUE(indexed.index->Damaged());

    EXPECT_TRUE(Raises([&] { table.First(); }, "is damaged ("));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Raises([&] { table.Refresh(); }, "is damaged (")) << "refresh " << i;
    EXPECT_TRUE(Raises([&] { table.Last(); }, "is damaged ("));
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(Raises([&] { table.Refresh(); }, "is damaged (")) << "refresh after last " << i;
}
