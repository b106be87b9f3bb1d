// A filtered view whose records lie at the end of the table: what a pass or a search learns of
// the records the filter leaves out at the start spares later moves reading them again, and
// never changes which records the view shows.
#include "dbf/XbDBFDataSet.h"
#include "XbDBFTableBuilder.h"
#include "XbDBFTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kExclusive = TAccessMode::kOpenReadWrite | TAccessMode::kShareExclusive;
constexpr uint32_t kShared = TAccessMode::kOpenReadWrite | TAccessMode::kShareDenyNone;
constexpr int kRecords = 400;

// NAME C 6, QTY N 3: records 1 to 360 are "early", 361 to 400 "late"; record 362 is deleted.
// Four records to a window, so that the early records take many reads.
class FilterStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        TTestTable builder({{"NAME", 'C', 6}, {"QTY", 'N', 3}});
        for (int n = 1; n <= kRecords; ++n)
            builder.Add({n > 360 ? "late" : "early", std::to_string(n % 1000)}, n == 362);
        recordSize_ = builder.RecordSize();
        WriteWholeFile(file_, builder.Bytes());
    }

    void OpenTable(TXbSmartDBF& table, uint32_t access)
    {
        table.DBFFileName = file_;
        table.AccessMode().SetAccessMode(access);
        table.BufferSize = 4 * recordSize_;
        table.TrimCType = true;
        table.SetSetDeleted(true);
        table.Open();
    }

    static std::vector<int> Forward(TXbSmartDBF& table)
    {
        std::vector<int> seen;
        for (table.First(); !table.Eof(); table.Next())
            seen.push_back(table.RecNo());
        return seen;
    }
    static std::vector<int> Backward(TXbSmartDBF& table)
    {
        std::vector<int> seen;
        for (table.Last(); !table.Bof(); table.Prior())
            seen.push_back(table.RecNo());
        return seen;
    }

    // Everything the process has read from files so far.
    static int64_t BytesRead()
    {
        std::ifstream io("/proc/self/io");
        std::string key;
        int64_t value = 0;
        while (io >> key >> value)
            if (key == "rchar:")
                return value;
        return 0;
    }

    static std::vector<int> Range(int first, int last, std::vector<int> leaveOut = {})
    {
        std::vector<int> numbers;
        for (int n = first; n <= last; ++n)
            if (std::find(leaveOut.begin(), leaveOut.end(), n) == leaveOut.end())
                numbers.push_back(n);
        return numbers;
    }
    static std::vector<int> Joined(std::vector<int> first, const std::vector<int>& then)
    {
        first.insert(first.end(), then.begin(), then.end());
        return first;
    }
    static std::vector<int> Reversed(std::vector<int> numbers) { return {numbers.rbegin(), numbers.rend()}; }

    TScratchFolder folder_;
    std::string file_ = folder_.File("late.dbf");
    int recordSize_ = 0;
};

TEST_F(FilterStart, APassBeforeTheFilterIsSwitchedOnLetsItFindItsFirstRecordWithoutReadingTheRest)
{
    TXbSmartDBF table(nullptr);
    OpenTable(table, kExclusive);
    table.SetFilter("NAME='late'");
    std::vector<int> marked;
    std::vector<int> visited;
    ASSERT_TRUE(table.VisitRecordsMarkingFilterText([&](bool accepted) {
        visited.push_back(table.RecNo());
        if (accepted)
            marked.push_back(table.RecNo());
    }));
    EXPECT_EQ(visited, Range(1, kRecords, {362}));
    EXPECT_EQ(marked, Range(361, kRecords, {362}));
    EXPECT_FALSE(table.Filtered());
    EXPECT_EQ(table.RecNo(), 1);

    // Switched on from record 1, the view moves to its first record; neither that nor going to
    // the first record again reads the 360 records before it (a window of four is read).
    const int64_t before = BytesRead();
    table.SetFiltered(true);
    EXPECT_EQ(table.RecNo(), 361);
    table.First();
    EXPECT_EQ(table.RecNo(), 361);
    table.Prior();
    EXPECT_TRUE(table.Bof());
    EXPECT_EQ(table.RecNo(), 361);
    EXPECT_LT(BytesRead() - before, 100 * recordSize_);

    EXPECT_EQ(Forward(table), Range(361, kRecords, {362}));
    EXPECT_EQ(Backward(table), Reversed(Range(361, kRecords, {362})));

    // Another filter for a while, then this one again: what was learnt of it is still there.
    table.SetFiltered(false);
    table.SetFilter("QTY > 5");
    table.SetFiltered(true);
    EXPECT_EQ(table.RecNo(), 361);
    table.First();
    EXPECT_EQ(table.RecNo(), 6);
    table.SetFiltered(false);
    table.SetFilter("NAME='late'");
    const int64_t again = BytesRead();
    table.SetFiltered(true);
    table.First();
    EXPECT_EQ(table.RecNo(), 361);
    EXPECT_LT(BytesRead() - again, 100 * recordSize_);
}

// Each case: what happens after the pass (or the search) taught the table, and the records the
// filtered view must show then.
TEST_F(FilterStart, TheViewShowsTheSameRecordsWhateverWasLearnt)
{
    struct TCase {
        const char* Name;
        const char* Filter;
        std::function<void(TXbSmartDBF&)> Then;
        std::vector<int> Shown;
    };
    auto editRecord = [](int recNo, const char* name) {
        return [recNo, name](TXbSmartDBF& table) {
            table.SetFiltered(false);
            table.SetRecNo(recNo);
            table.Edit();
            table.FieldByName("NAME")->SetAsString(name);
            table.Post();
            table.SetFiltered(true);
        };
    };
    const TCase cases[] = {
        {"nothing changes", "NAME='late'", nullptr, Range(361, kRecords, {362})},
        {"an early record edited to late", "NAME='late'", editRecord(5, "late"), Joined({5}, Range(361, kRecords, {362}))},
        {"the first late record edited to early", "NAME='late'", editRecord(361, "early"),
         Range(363, kRecords)},
        {"a late record appended", "NAME='late'",
         [](TXbSmartDBF& table) {
             table.Append();
             table.FieldByName("NAME")->SetAsString("late");
             table.Post();
         },
         Range(361, kRecords + 1, {362})},
        {"deleted records shown again", "NAME='late'", [](TXbSmartDBF& table) { table.SetSetDeleted(false); },
         Range(361, kRecords)},
        {"another filter", "NAME='late'",
         [](TXbSmartDBF& table) {
             table.SetFiltered(false);
             table.SetFilter("QTY < 3 or QTY > 398");
             table.SetFiltered(true);
         },
         {1, 2, 399, 400}},
        {"letter case ignored", "NAME='LATE'",
         [](TXbSmartDBF& table) {
             table.SetFiltered(false);
             table.SetFilterOptions({TFilterOption::foCaseInsensitive});
             table.SetFiltered(true);
         },
         Range(361, kRecords, {362})},
        {"no record shown", "NAME='none'", nullptr, {}},
        {"no record shown, then one appended", "NAME='none'",
         [](TXbSmartDBF& table) {
             table.Append();
             table.FieldByName("NAME")->SetAsString("none");
             table.Post();
         },
         {kRecords + 1}},
    };
    for (const TCase& c : cases) {
        // Taught by a pass before the filter is switched on, and by the search of a First.
        for (const bool byPass : {true, false}) {
            SCOPED_TRACE(std::string(c.Name) + (byPass ? ", after a pass" : ", after a search"));
            SetUp();
            TXbSmartDBF table(nullptr);
            OpenTable(table, kExclusive);
            table.SetFilter(c.Filter);
            if (byPass) {
                ASSERT_TRUE(table.VisitRecordsMarkingFilterText([](bool) {}));
                table.SetFiltered(true);
            } else {
                table.SetFiltered(true);
                table.First();
            }
            if (c.Then)
                c.Then(table);
            EXPECT_EQ(Forward(table), c.Shown);
            EXPECT_EQ(Backward(table), Reversed(c.Shown));
            // The same again, now that the moves above taught the table.
            EXPECT_EQ(Forward(table), c.Shown);
            table.First();
            EXPECT_EQ(table.Eof(), c.Shown.empty());
            table.Close();
        }
    }
}

TEST_F(FilterStart, ASharedTableSeesWhatAnotherUserWroteBeforeTheFirstRecordItKnew)
{
    TXbSmartDBF table(nullptr);
    OpenTable(table, kShared);
    table.SetFilter("NAME='late'");
    ASSERT_TRUE(table.VisitRecordsMarkingFilterText([](bool) {}));
    table.SetFiltered(true);
    ASSERT_EQ(table.RecNo(), 361);

    TXbSmartDBF other(nullptr);
    OpenTable(other, kShared);
    other.SetRecNo(7);
    other.Edit();
    other.FieldByName("NAME")->SetAsString("late");
    other.Post();
    other.Close();

    table.First();
    EXPECT_EQ(table.RecNo(), 7);
}

TEST_F(FilterStart, ATableOpenedAgainLearnsItsFileAnew)
{
    TXbSmartDBF table(nullptr);
    OpenTable(table, kExclusive);
    table.SetFilter("NAME='late'");
    table.SetFiltered(true);
    ASSERT_EQ(table.RecNo(), 361);
    const uint64_t stamp = table.ChangeStamp();
    table.Close();
    EXPECT_NE(table.ChangeStamp(), stamp);

    // Changed while the table was closed.
    TXbSmartDBF other(nullptr);
    OpenTable(other, kExclusive);
    other.SetRecNo(3);
    other.Edit();
    other.FieldByName("NAME")->SetAsString("late");
    other.Post();
    other.Close();

    table.Open();
    EXPECT_EQ(Forward(table), Joined({3}, Range(361, kRecords, {362})));
}

}  // namespace
