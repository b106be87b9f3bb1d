// The NTX index over a table: opening (and refusing foreign or damaged files), walks in both
// directions, searches, key ranges, the table browsing in key order, activation, the lock, other
// users' changes and enciphered pages.
#include "dbf/XbDBFCrypt.h"
#include "dbf/index/XbNTXBag.h"
#include "platform/classes/FormReader.h"
#include "platform/classes/PropertyRegistry.h"
#include "platform/rtl/Exceptions.h"
#include "NtxTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A scratch folder with the people table and one index file.
class NtxIndexTest : public ::testing::Test {
protected:
    // Rewrites both files whole, table first and then index. A test can therefore call it again
    // midway to put a damaged or different index over the same table.
    void Write(const std::vector<uint8_t>& index, const std::vector<TPerson>& people = People())
    {
        WriteWholeFile(tablePath, PeopleTable(people));
        WriteWholeFile(indexPath, index);
    }
    // Options and items get the same key and direction, so the tree the builder writes is sorted
    // the way its header says. The fill value goes straight through to PeopleIndexOptions.
    void WritePeopleIndex(TPeopleKey key, bool descend = false, int fill = 0)
    {
        Write(BuildNtx(PeopleIndexOptions(key, descend, fill), PeopleItems(key, descend)));
    }
    // Shared and read-only unless told otherwise: several tables may stand on the same files.
    std::unique_ptr<TIndexedTable> OpenTable(uint32_t accessMode = TAccessMode::kShareDenyNone, int bufferSize = 4096)
    {
        // The table is opened at once. An index that fails to open makes this helper raise out of
        // the calling test.
        auto table = std::make_unique<TIndexedTable>(tablePath, indexPath, accessMode, bufferSize);
        table->Open();
        return table;
    }
    // The message of what `action` raises (empty when it raises nothing).
    template <class F>
    static std::string Raised(F action)
    {
        // Only Exception is caught, so any other throw still ends the test. A run that raises
        // nothing returns an empty string, which callers compare against.
        try {
            action();
        } catch (const Exception& error) {
            return error.Message();
        }
        return {};
    }

    // Declared before the two paths because members are initialised in declaration order, and both
    // paths are built from the folder.
    TScratchFolder folder;
    std::string tablePath = folder.File("people.dbf");
    std::string indexPath = folder.File("people.ntx");
};

// Walks the index itself: every record number from First by Next, and from Last by Prior.
std::vector<uint32_t> WalkForward(TXbNTXIndex& index)
{
    // Reads the current record number while each move reports nrPositioned. On an empty index
    // First reports nrAfterLast, so the vector stays empty.
    std::vector<uint32_t> numbers;
    for (auto result = index.First(); result == TXbIndexNavigation::nrPositioned; result = index.Next())
        numbers.push_back(index.GetCurrentRecNo());
    return numbers;
}

std::vector<uint32_t> WalkBackward(TXbNTXIndex& index)
{
    // Mirror of WalkForward. The loop ends when Prior, or Last on an empty index, reports
    // nrBeforeFirst.
    std::vector<uint32_t> numbers;
    for (auto result = index.Last(); result == TXbIndexNavigation::nrPositioned; result = index.Prior())
        numbers.push_back(index.GetCurrentRecNo());
    return numbers;
}

std::vector<uint32_t> Reversed(std::vector<uint32_t> numbers)
{
    // Takes its argument by value, so the caller's expected vector is left intact for the forward
    // check.
    std::reverse(numbers.begin(), numbers.end());
    return numbers;
}

std::vector<uint32_t> Without(std::vector<uint32_t> numbers, uint32_t recNo)
{
    // The erase-remove pair drops every copy of recNo. It builds the expected view once the
    // deleted record is hidden.
    numbers.erase(std::remove(numbers.begin(), numbers.end(), recNo), numbers.end());
    return numbers;
}

TEST_F(NtxIndexTest, ForeignAndDamagedFilesAreRefusedOnOpen)
{
    // One sound file with fill 3. Each case copies it and damages a single place, so each message
    // is tied to one field.
    const std::vector<uint8_t> sound = BuildNtx(PeopleIndexOptions(TPeopleKey::Name, false, 3),
                                                PeopleItems(TPeopleKey::Name, false));
    // The error messages quote the index path in double quotes.
    const std::string quoted = "\"" + indexPath + "\"";
    const struct {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        std::string message;
    } cases[] = {
        {"signature 5", [](std::vector<uint8_t>& f) { f[0] = 5; },
         "TXbNTXIndex.Open: File " + quoted + " is not NTX file"},
        {"shorter than its header", [](std::vector<uint8_t>& f) { f.resize(600); },
         "TXbNTXIndex.Open: File " + quoted + " is not NTX file"},
        {"item size", [](std::vector<uint8_t>& f) { f[12] = 19; },
         "TXbNTXIndex: Index file " + quoted + " is damaged (item size 19 for key size 10)!"},
        {"key longer than a page allows", [](std::vector<uint8_t>& f) { f[14] = 0x60; f[15] = 0x01; },
         "TXbNTXIndex: Index file " + quoted + " is damaged (key size 352 outside 1..330)!"},
        {"root past the end", [](std::vector<uint8_t>& f) { f[6] = 0x10; },
         "TXbNTXIndex: Index file " + quoted + " is damaged (root page "},
        {"root page refers to itself",
         [](std::vector<uint8_t>& f) {
             // The root page offset is read little-endian from header bytes 4 and 5. Only the low
             // two bytes are used, which assumes the offset fits in 16 bits in this small file.
             const size_t root = f[4] | (f[5] << 8);
             // The root's first slot entry sits two bytes after its key count and gives the offset
             // of item 0 within the page.
             const size_t slot0 = f[root + 2] | (f[root + 3] << 8);
             // The four header bytes of the root offset are copied over the first four bytes of
             // item 0, its child pointer. Descent then keeps entering the root until the 32-level
             // depth limit trips.
             std::copy(f.begin() + 4, f.begin() + 8, f.begin() + static_cast<long>(root + slot0));
         },
         "is damaged (the tree is deeper than 32 levels"},
        {"count above the capacity",
         [](std::vector<uint8_t>& f) {
             const size_t root = f[4] | (f[5] << 8);
             // A page starts with its key count, and this writes 51 straight over the root's
             // count.
             f[root] = 51;
         },
         "is damaged (page "},
    };
    // Each case starts from a fresh copy of the sound file, so damage never adds up across cases.
    for (const auto& c : cases) {
        std::vector<uint8_t> file = sound;
        c.damage(file);
        Write(file);
        TIndexedTable table(tablePath, indexPath);
        // The message is matched as a substring. For the root-page and depth cases only the start
        // is fixed, because their tails carry offsets.
        const std::string message = Raised([&] { table.Open(); });
        EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
        // A refused open must leave neither the index nor the table open.
        EXPECT_FALSE(table.index->IsOpen()) << c.what;
        EXPECT_FALSE(table.table->Active()) << c.what;
    }
    // With the index file gone, the bag's own open error is raised instead of a damage message,
    // and the whole message is compared.
    std::filesystem::remove(indexPath);
    TIndexedTable missing(tablePath, indexPath);
    EXPECT_EQ(Raised([&] { missing.Open(); }), "TXbNTXBag.Open: Open error " + quoted);
}

TEST_F(NtxIndexTest, WalksBothWaysInKeyOrder)
{
    // The cases differ in key, direction, fill and item-area layout, so the walks run over several
    // tree shapes and key types.
    const struct {
        TPeopleKey key;
        bool descend;
        int fill;
        bool reverseItemArea;
    } cases[] = {
        {TPeopleKey::Name, false, 0, false},  {TPeopleKey::Name, false, 2, true},
        {TPeopleKey::Name, true, 3, false},   {TPeopleKey::Amount, false, 0, true},
        {TPeopleKey::Amount, false, 2, false}, {TPeopleKey::Amount, true, 4, false},
        {TPeopleKey::Born, false, 3, false},  {TPeopleKey::Born, true, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(KeyExpressionOf(c.key)) + (c.descend ? " descending" : "") + " fill " +
                     std::to_string(c.fill));
        // The expected order is taken from the same sorted items the file is built from, so the
        // index's own order is the reference.
        const std::vector<TNtxItem> items = PeopleItems(c.key, c.descend);
        TNtxOptions options = PeopleIndexOptions(c.key, c.descend, c.fill);
        // ReverseItemArea changes only how the builder lays items inside a page; the walk must
        // come out the same.
        options.ReverseItemArea = c.reverseItemArea;
        Write(BuildNtx(options, items));
        // Four records a window, so that the table refills from the index again and again.
        auto table = OpenTable(0x10, 4 * 27);
        TXbNTXIndex& index = *table->index;
        // RecNos turns the sorted items into the record numbers expected from a walk.
        const std::vector<uint32_t> expected = RecNos(items);
        EXPECT_EQ(WalkForward(index), expected);
        EXPECT_EQ(WalkBackward(index), Reversed(expected));
        // An empty string means the tree checked out. Later tests look for fault text inside the
        // result.
        EXPECT_EQ(index.ValidateTree(), "");
        // Forward and Backward browse the table, which reads records through the index in windows.
        // The walks above move only the index.
        EXPECT_EQ(table->Forward(), expected);
        EXPECT_EQ(table->Backward(), Reversed(expected));
        // Deleted records are left out of the view, not out of the index.
        table->table->SetSetDeleted(true);
        // Record 14 (Kent) is the deleted one. SetSetDeleted hides it in both directions while its
        // key stays in the tree.
        EXPECT_EQ(table->Forward(), Without(expected, 14));
        EXPECT_EQ(table->Backward(), Reversed(Without(expected, 14)));
    }
}

TEST_F(NtxIndexTest, KeysThatNoLongerMatchTheirRecordsDoNotTrapTheBrowse)
{
    // Record 5 is filed under a key its record no longer holds, and a unique index holds
    // repeated keys: the window goes on in the index's own order either way.
    for (const bool unique : {false, true}) {
        SCOPED_TRACE(unique ? "unique" : "plain");
        // The items are rebuilt on each pass, so the changed key is applied only once per file.
        std::vector<TNtxItem> items = PeopleItems(TPeopleKey::Name, false);
        for (TNtxItem& item : items)
            if (item.RecNo == 5)
                item.Key = "Zulu      ";
        // Re-sorting moves record 5 to the end under its new key. The file is a sound tree whose
        // key for record 5 no longer matches the table row.
        SortNtxItems(items, false);
        TNtxOptions options = PeopleIndexOptions(TPeopleKey::Name, false, 2);
        // With Unique set the file still holds the repeated Miller keys, and the browse must
        // return them all.
        options.Unique = unique;
        Write(BuildNtx(options, items));
        // A three-record window forces many refills around the moved key.
        auto table = OpenTable(TAccessMode::kShareDenyNone, 3 * 27);
        EXPECT_EQ(table->Forward(), RecNos(items));
        EXPECT_EQ(table->Backward(), Reversed(RecNos(items)));
    }
}

TEST_F(NtxIndexTest, NavigationResultsAndStep)
{
    WritePeopleIndex(TPeopleKey::Name, false, 2);
    auto table = OpenTable();
    TXbNTXIndex& index = *table->index;
    const std::vector<uint32_t> order = RecNos(PeopleItems(TPeopleKey::Name, false));
    // The people table holds 30 records, and Step reports past-the-end with this count.
    const int32_t count = 30;

    int32_t recNo = -1;
    // Starting from -1, a step of 1 lands on the first key in order.
    EXPECT_EQ(index.Step(1, recNo), TXbIndexNavigation::nrPositioned);
    EXPECT_EQ(recNo, static_cast<int32_t>(order.front()));
    // Keys come back padded with spaces to the key size of 10.
    EXPECT_EQ(index.GetCurrentKey(), "Adams     ");
    EXPECT_EQ(index.Step(1, recNo), TXbIndexNavigation::nrPositioned);
    EXPECT_EQ(recNo, static_cast<int32_t>(order[1]));
    // Past the end: result 2, the record count, and the position stays on the last key.
    recNo = count;
    // From the record count, Step with 2 lands on the last key.
    EXPECT_EQ(index.Step(2, recNo), TXbIndexNavigation::nrPositioned);
    EXPECT_EQ(recNo, static_cast<int32_t>(order.back()));
    EXPECT_EQ(index.Step(1, recNo), TXbIndexNavigation::nrAfterLast);
    EXPECT_EQ(recNo, count);
    EXPECT_EQ(index.GetCurrentRecNo(), order.back());
    // Before the beginning: result 1 and -1.
    EXPECT_EQ(index.FirstRecNo(recNo), TXbIndexNavigation::nrPositioned);
    EXPECT_EQ(index.Prior(), TXbIndexNavigation::nrBeforeFirst);
    EXPECT_EQ(index.Step(2, recNo), TXbIndexNavigation::nrBeforeFirst);
    EXPECT_EQ(recNo, -1);
    std::string key;
    // LastKey returns both the last key and its record number; Zimmer is record 3.
    EXPECT_TRUE(index.LastKey(key, recNo));
    EXPECT_EQ(key, "Zimmer    ");
    EXPECT_EQ(recNo, 3);

    // An empty index.
    Write(BuildNtx(PeopleIndexOptions(TPeopleKey::Name, false, 0), {}));
    auto empty = OpenTable();
    // On an empty index First reports after-last and Last reports before-first.
    EXPECT_EQ(empty->index->First(), TXbIndexNavigation::nrAfterLast);
    EXPECT_EQ(empty->index->Last(), TXbIndexNavigation::nrBeforeFirst);
    // With nothing in the index, the table is at Eof right after open.
    EXPECT_TRUE(empty->table->Eof());
    EXPECT_TRUE(empty->Forward().empty());
}

TEST_F(NtxIndexTest, SeekKeyCases)
{
    struct TCase {
        const char* what;
        std::string key;
        bool partial, soft;
        uint32_t recNo, expected;
    };
    // Calls SeekKey(key, partial, recNo, soft) and compares the record number it returns; 0 means
    // no accepted record was found.
    const auto run = [&](TXbNTXIndex& index, const std::vector<TCase>& cases) {
        for (const TCase& c : cases)
            EXPECT_EQ(index.SeekKey(c.key, c.partial, c.recNo, c.soft), c.expected) << c.what;
    };
    // Shared, and exclusive: a table nobody else writes accepts its records without reading
    // them while no rule hides any.
    for (uint32_t mode : {TAccessMode::kShareDenyNone, TAccessMode::kShareExclusive}) {
        SCOPED_TRACE(mode == TAccessMode::kShareDenyNone ? "shared" : "exclusive");
        std::vector<TNtxItem> items = PeopleItems(TPeopleKey::Name, false);
        // Quinn's key names a record past the end of the table.
        for (TNtxItem& item : items)
            if (item.RecNo == 16)
                item.RecNo = 31;
        // Fill 3, with Quinn's entry now pointing at record 31.
        Write(BuildNtx(PeopleIndexOptions(TPeopleKey::Name, false, 3), items));
        auto table = OpenTable(mode);
        TXbNTXIndex& names = *table->index;
        // Notes on the cases below. A key shorter than the 10-character key matches only with
        // partial set. A non-zero recNo asks for an equal key from that record on: the Millers are
        // 1, 5 and 12, so from 2 the seek finds 5, and from 13 it finds none, while soft goes on
        // to Nolan, 9. The empty prefix finds the first key, Adams 2. Text beyond the key size is
        // ignored, so the long Zimmer string still finds 3. Quinn's record 31 is not in the table,
        // so soft goes on to Ross, 17.
        run(names, {
                       {"whole key", "Miller    ", false, false, 0, 1},
                       {"short key, not partial", "Miller", false, false, 0, 0},
                       {"prefix", "Mil", true, false, 0, 1},
                       {"equal keys from a record number on", "Miller    ", false, false, 2, 5},
                       {"no equal key from that number on", "Miller    ", false, false, 13, 0},
                       {"soft goes on to the next key", "Miller    ", false, true, 13, 9},
                       {"soft between keys", "Mo", false, true, 0, 9},
                       {"soft beyond the last key", "Zz", false, true, 0, 0},
                       {"no such prefix", "Able", true, false, 0, 0},
                       {"empty prefix", "", true, false, 0, 2},
                       {"longer than the key", "Zimmer    and more", false, false, 0, 3},
                       {"deleted, but not hidden", "Kent      ", false, false, 0, 14},
                       {"no such record", "Quinn     ", false, false, 0, 0},
                       {"no such record, soft", "Quinn     ", false, true, 0, 17},
                   });
        // The last seek in the list leaves the index on the key it landed on, Ross with record 17.
        EXPECT_EQ(names.GetCurrentRecNo(), 17u);
        EXPECT_EQ(names.GetCurrentKey(), "Ross      ");

        // Records the table does not accept are skipped.
        table->table->SetSetDeleted(true);
        // Kent, record 14, is now hidden. The soft seek goes on to the next accepted key, record
        // 18.
        run(names, {{"deleted and hidden", "Kent      ", false, false, 0, 0},
                    {"deleted and hidden, soft", "Kent      ", false, true, 0, 18}});
        // The filter rejects Millers 1 and 5, which leaves 12. It also rejects the only Evans, 11,
        // so the soft seek lands on 19.
        table->table->SetFilter("AMOUNT > 0");
        table->table->SetFiltered(true);
        run(names, {{"filter: the first Miller with a positive amount", "Miller    ", false, false, 0, 12},
                    {"filter, prefix", "Mi", true, false, 0, 12},
                    {"filter rejects the only Evans", "Evans     ", false, false, 0, 0},
                    {"filter, soft past Evans", "Evans     ", false, true, 0, 19}});
    }

    // In the descending file, equal keys still run in record order, so Miller gives 1. A soft "Mo"
    // lands on the next key downward, again Miller 1, and "Aa" lies past the last key.
    WritePeopleIndex(TPeopleKey::Name, true, 3);
    auto descending = OpenTable();
    run(*descending->index, {{"descending: equal keys in record order", "Miller    ", false, false, 0, 1},
                             {"descending, soft", "Mo", false, true, 0, 1},
                             {"descending, soft past the last", "Aa", false, true, 0, 0}});

    // Amount keys are numeric text of width 8 with 2 decimals, made by NumericKeyText. Records 3
    // and 26 both hold -7.5, a soft -7 reaches the next amount up at record 8, and 14 lies past
    // the largest amount.
    WritePeopleIndex(TPeopleKey::Amount, false, 2);
    auto amounts = OpenTable();
    run(*amounts->index, {{"negative amount", NumericKeyText(-7.5, 8, 2), false, false, 0, 3},
                          {"negative amount, second record", NumericKeyText(-7.5, 8, 2), false, false, 4, 26},
                          {"soft to the next amount", NumericKeyText(-7, 8, 2), false, true, 0, 8},
                          {"zero", NumericKeyText(0, 8, 2), false, false, 0, 10},
                          {"past the largest", NumericKeyText(14, 8, 2), false, true, 0, 0}});

    // Date keys are eight-digit text, so a year works as a prefix.
    WritePeopleIndex(TPeopleKey::Born, false, 0);
    auto dates = OpenTable();
    run(*dates->index, {{"date", "19600327", false, false, 0, 11}, {"year prefix", "1960", true, false, 0, 11}});
}

TEST_F(NtxIndexTest, SeeksByFieldValuesAndLocate)
{
    WritePeopleIndex(TPeopleKey::Name, false, 3);
    auto table = OpenTable();
    TXbNTXIndex& index = *table->index;
    // CountKeyFields counts how many of the named fields the key expression uses: NAME is the
    // whole key, and AMOUNT is not used.
    EXPECT_EQ(index.CountKeyFields({"NAME"}), 1);
    EXPECT_EQ(index.CountKeyFields({"AMOUNT"}), 0);
    // Unlike a raw SeekKey, a field value is made into a full key first. "Baker" finds record 4
    // without partial, while "Bak" needs partial.
    EXPECT_EQ(index.SeekFieldValues("NAME", Variant("Baker"), false, false), 4u);
    EXPECT_EQ(index.SeekFieldValues("NAME", Variant("Bak"), true, false), 4u);
    EXPECT_EQ(index.SeekFieldValues("NAME", Variant("Bak"), false, false), 0u);
    // A field that is not in the key finds nothing.
    EXPECT_EQ(index.SeekFieldValues("AMOUNT", Variant(5), false, false), 0u) << "no key field named";
    // SeekFieldConsts takes the key's values as a list.
    EXPECT_EQ(index.SeekFieldConsts("NAME", {Variant("Young")}, false, false), 6u);

    // Locate takes the index that covers its fields and moves the table there; the table then
    // goes on in key order.
    ASSERT_TRUE(table->table->Locate("NAME", Variant("Miller"), {}));
    // Locate lands on the first Miller, 1, and Next then follows key order to 5.
    EXPECT_EQ(table->table->RecNo(), 1);
    table->table->Next();
    EXPECT_EQ(table->table->RecNo(), 5);
    // FindKey moves the table as well as the index.
    EXPECT_TRUE(index.FindKey("Nolan     ", false));
    EXPECT_EQ(table->table->RecNo(), 9);
    table->table->Next();
    EXPECT_EQ(table->table->RecNo(), 23);  // Owen
    EXPECT_FALSE(index.FindKey("Nobody    ", false));
    EXPECT_EQ(table->table->RecNo(), 23) << "a failed find leaves the table where it was";
}

TEST_F(NtxIndexTest, BookmarksAndRecordNumbersFollowTheKeyOrder)
{
    WritePeopleIndex(TPeopleKey::Name, false, 2);
    auto indexed = OpenTable(0x10, 4 * 27);
    TXbDBFNTX& table = *indexed->table;
    // Jumping to record 12 also places the index on that record's key, so Next continues in key
    // order from there.
    table.SetRecNo(12);
    const TBookmark mark = table.GetBookmark();
    table.Next();
    EXPECT_EQ(table.RecNo(), 9);  // Nolan follows the last Miller
    table.First();
    // GotoBookmark returns to 12 after First moved away. Prior then gives the Miller before it, 5.
    table.GotoBookmark(mark);
    EXPECT_EQ(table.RecNo(), 12);
    table.Prior();
    EXPECT_EQ(table.RecNo(), 5);
    table.SetRecNo(21);  // Dunn
    table.Prior();
    EXPECT_EQ(table.RecNo(), 7);  // Carter
    table.Next();
    table.Next();
    EXPECT_EQ(table.RecNo(), 11);  // Evans
    // MoveBy counts keys, not record numbers.
    table.MoveBy(10);
    EXPECT_EQ(table.RecNo(), 9);  // Nolan, ten keys on
    // Refresh reloads the window and keeps the current record.
    table.Refresh();
    EXPECT_EQ(table.RecNo(), 9);
    table.MoveBy(-15);
    EXPECT_EQ(table.RecNo(), 15);  // the third Adams
}

TEST_F(NtxIndexTest, ActivationRepositionsTheOpenTable)
{
    WritePeopleIndex(TPeopleKey::Name, false, 2);
    // The index is made inactive before Open, so the table opens in record order.
    TIndexedTable indexed(tablePath, indexPath, TAccessMode::kShareDenyNone);
    indexed.index->SetActive(false);
    indexed.Open();
    TXbDBFNTX& table = *indexed.table;
    // Record order is simply 1 to 30.
    std::vector<uint32_t> recordOrder(30);
    for (uint32_t i = 0; i < 30; ++i)
        recordOrder[i] = i + 1;
    EXPECT_EQ(indexed.Forward(), recordOrder);
    table.SetRecNo(5);
    // Activating keeps the current record and only changes what Next follows: after Miller 5 comes
    // Miller 12.
    indexed.index->SetActive(true);
    EXPECT_EQ(table.RecNo(), 5);
    table.Next();
    EXPECT_EQ(table.RecNo(), 12);
    // The index name reported is the index file's stem.
    EXPECT_EQ(table.IndexName(), "people");
    // Deactivating also keeps the current record.
    indexed.index->SetActive(false);
    EXPECT_EQ(table.RecNo(), 12);
    table.Next();
    EXPECT_EQ(table.RecNo(), 13) << "record order again";
    // A name given in another letter case selects the same index and activates it.
    table.SetIndexName("PEOPLE");
    EXPECT_TRUE(indexed.index->Active());

    // A FOR index holds only positive amounts: the table moves to the nearest following key.
    std::vector<TNtxItem> positive;
    // Only items whose record has a positive amount go in, still in name order.
    for (const TNtxItem& item : PeopleItems(TPeopleKey::Name, false))
        if (People()[item.RecNo - 1].Amount > 0)
            positive.push_back(item);
    TNtxOptions options = PeopleIndexOptions(TPeopleKey::Name, false, 2);
    // The FOR expression is written into the second file's header, and that file is opened over
    // the same table.
    options.ForExpression = "AMOUNT > 0";
    WriteWholeFile(folder.File("positive.ntx"), BuildNtx(options, positive));
    TIndexedTable forIndex(tablePath, folder.File("positive.ntx"), TAccessMode::kShareDenyNone);
    forIndex.index->SetActive(false);
    forIndex.Open();
    EXPECT_TRUE(forIndex.index->HasForExpression());
    forIndex.table->SetRecNo(1);  // Miller, a negative amount
    // Record 1 has no key in this index, so activation cannot stay put and moves to a following
    // key instead.
    forIndex.index->SetActive(true);
    EXPECT_EQ(forIndex.table->RecNo(), 12);  // the Miller with a positive amount
    forIndex.index->SetActive(false);
    forIndex.table->SetRecNo(3);  // Zimmer, negative, the last name: no following key
    forIndex.index->SetActive(true);
    EXPECT_EQ(forIndex.table->RecNo(), static_cast<int>(positive.front().RecNo)) << "the first record";
}

TEST_F(NtxIndexTest, KeyRanges)
{
    WritePeopleIndex(TPeopleKey::Name, false, 3);
    // A window of three records, so range browsing crosses several refills.
    auto indexed = OpenTable(0x10, 3 * 27);
    TXbDBFNTX& table = *indexed->table;
    TXbNTXIndex& index = *indexed->index;

    // Both bounds are inclusive: Baker 4 and 10, Carter 7, Dunn 21 and Evans 11 are in, and Fox is
    // not.
    table.SetKeyRange("NAME", Variant("Baker"), Variant("Evans"));
    EXPECT_TRUE(index.IsKeyRangeActive());
    EXPECT_EQ(indexed->Forward(), (std::vector<uint32_t>{4, 10, 7, 21, 11}));
    EXPECT_EQ(indexed->Backward(), (std::vector<uint32_t>{11, 21, 7, 10, 4}));
    // Carter, record 7, is inside the range.
    table.SetRecNo(7);
    EXPECT_TRUE(index.InKeyRange());
    // KeyInRange tests a key text against the bounds without moving anything.
    EXPECT_FALSE(index.KeyInRange("Adams     "));
    EXPECT_TRUE(index.KeyInRange("Evans     "));
    EXPECT_FALSE(index.KeyInRange("Fox       "));
    // A record outside the range is not accepted: seeks skip it.
    EXPECT_EQ(index.SeekKey("Adams     ", false, 0, false), 0u);
    // A soft seek for Adams goes on to the first key in the range, Baker 4.
    EXPECT_EQ(index.SeekKey("Adams     ", false, 0, true), 4u);
    // Locate also refuses a name outside the range.
    EXPECT_FALSE(table.Locate("NAME", Variant("Fox"), {}));

    // SetKeyRangeEqual sets both bounds to one value, which leaves the three Millers.
    table.SetKeyRangeEqual("NAME", Variant("Miller"));
    EXPECT_EQ(indexed->Forward(), (std::vector<uint32_t>{1, 5, 12}));
    EXPECT_EQ(indexed->Backward(), (std::vector<uint32_t>{12, 5, 1}));

    // An empty low bound starts at the first key; the high bound is a prefix.
    index.NTXRange().LoKey.clear();
    index.NTXRange().HiKey = "C";
    table.First();
    // The prefix bound "C" lets Carter 7 in and stops before Dunn.
    EXPECT_EQ(indexed->Forward(), (std::vector<uint32_t>{2, 8, 15, 4, 10, 7}));
    EXPECT_EQ(indexed->Backward(), (std::vector<uint32_t>{7, 10, 4, 15, 8, 2}));
    // An empty high bound lets nothing through.
    index.NTXRange().HiKey.clear();
    EXPECT_TRUE(indexed->Forward().empty());
    // The current record is no longer in range either.
    EXPECT_FALSE(index.InKeyRange());

    // A deleted record inside the range: hidden with SetDeleted, alike without a filter and
    // with one that accepts every record.
    table.SetKeyRange("NAME", Variant("H"), Variant("L"));
    const std::vector<uint32_t> inRange = indexed->Forward();
    // Makes sure the deleted record 14 lies inside the range; otherwise the checks below would
    // prove nothing.
    ASSERT_NE(std::find(inRange.begin(), inRange.end(), 14u), inRange.end());
    table.SetSetDeleted(true);
    EXPECT_EQ(indexed->Forward(), Without(inRange, 14));
    EXPECT_EQ(indexed->Backward(), Reversed(Without(inRange, 14)));
    // A filter that accepts every record must not change what SetDeleted hides.
    table.SetFilter("AMOUNT > 0 or AMOUNT <= 0");
    table.SetFiltered(true);
    EXPECT_EQ(indexed->Forward(), Without(inRange, 14));
    EXPECT_EQ(indexed->Backward(), Reversed(Without(inRange, 14)));
    // Both switches are turned off, so the cancel check below runs on its own.
    table.SetFiltered(false);
    table.SetSetDeleted(false);

    table.CancelKeyRange();
    EXPECT_FALSE(index.IsKeyRangeActive());
    // With the range cancelled, all 30 records show again.
    EXPECT_EQ(indexed->Forward().size(), 30u);
}

TEST_F(NtxIndexTest, ScanKeysAndExactFinds)
{
    WritePeopleIndex(TPeopleKey::Name, false, 2);
    auto table = OpenTable();
    TXbNTXIndex& index = *table->index;
    std::vector<std::string> seen;
    // OnSubIndex receives each key and record number in the scanned range. The key is recorded
    // before result is set to 1, so Dunn appears and the scan then stops.
    index.OnSubIndex = [&](TIndex*, const std::string& key, uint32_t recNo, int& result) {
        seen.push_back(key.substr(0, 3) + std::to_string(recNo));
        if (key.compare(0, 4, "Dunn") == 0)
            result = 1;
    };
    index.ScanKeys("Baker", "Evans");
    EXPECT_EQ(seen, (std::vector<std::string>{"Bak4", "Bak10", "Car7", "Dun21"})) << "stopped at Dunn";
    seen.clear();
    // "Xu 30" shows the padding: the key's third character is a space.
    index.ScanKeys("X", "Z");
    EXPECT_EQ(seen, (std::vector<std::string>{"Xu 30", "You6", "Zim3"}));

    const std::string miller = "Miller    ";
    // FindExact sets FoundRecNo, and a plain miss resets it to 0.
    EXPECT_TRUE(index.FindExact(miller, false));
    EXPECT_EQ(index.FoundRecNo(), 1u);
    EXPECT_FALSE(index.FindExact("Mo        ", false));
    EXPECT_EQ(index.FoundRecNo(), 0u);
    // A soft miss still returns false but records the next key's number.
    EXPECT_FALSE(index.FindExact("Mo        ", true));
    EXPECT_EQ(index.FoundRecNo(), 9u) << "soft: the next key";
    // Past the end, a soft find falls back to the last key.
    EXPECT_FALSE(index.FindExact("Zz        ", true));
    EXPECT_EQ(index.FoundRecNo(), 3u) << "soft past the end: the last key";
    // FindLastWithPrefix finds the last key with the prefix, the third Miller, 12.
    EXPECT_TRUE(index.FindLastWithPrefix("Mil", false));
    EXPECT_EQ(index.FoundRecNo(), 12u);
    // No key starts with "Mo", so soft gives the next key, Nolan 9.
    EXPECT_FALSE(index.FindLastWithPrefix("Mo", true));
    EXPECT_EQ(index.FoundRecNo(), 9u);
    EXPECT_TRUE(index.FindLastWithPrefix("Z", false));
    EXPECT_EQ(index.FoundRecNo(), 3u);
}

TEST_F(NtxIndexTest, DamageMetWhileWalkingRaisesTheDamagedMessage)
{
    const std::vector<TNtxItem> items = PeopleItems(TPeopleKey::Name, false);
    // Fill 2, which gives a deeper tree with several leaves.
    const std::vector<uint8_t> sound = BuildNtx(PeopleIndexOptions(TPeopleKey::Name, false, 2), items);
    // The first leaf is the first page; the one written last before the root is a later leaf.
    const size_t laterLeaf = 1024 * 4;
    // In the damage cases: the count 60 goes into the later leaf. Swapping the low bytes of that
    // leaf's first two slot entries swaps its first two items when their high bytes match. Setting
    // byte 2 of item 0's child pointer in the last page adds 0x40 << 16 to that offset.
    const struct {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* fault;
    } cases[] = {
        {"count above the capacity", [&](std::vector<uint8_t>& f) { f[laterLeaf] = 60; }, "key count 60"},
        {"keys swapped in a leaf",
         [&](std::vector<uint8_t>& f) { std::swap(f[laterLeaf + 2], f[laterLeaf + 4]); }, "keys out of order"},
        {"child past the end", [&](std::vector<uint8_t>& f) { f[f.size() - 1024 + 2 * 50 + 4 + 2] = 0x40; },
         "outside the file"},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> file = sound;
        c.damage(file);
        Write(file);
        TIndexedTable indexed(tablePath, indexPath, 0x10, 4 * 27);
        std::string message;
        // Open, Forward and Backward share one try block. The damage may be met at open or during
        // either browse; the test only needs one of them to raise.
        try {
            indexed.Open();
            indexed.Forward();
            indexed.Backward();
        } catch (const Exception& error) {
            message = error.Message();
        }
        // Both the common damaged-file prefix and the specific fault text must appear.
        EXPECT_NE(message.find("TXbNTXIndex: Index file \"" + indexPath + "\" is damaged"), std::string::npos)
            << c.what << ": " << message;
        EXPECT_NE(message.find(c.fault), std::string::npos) << c.what << ": " << message;
    }
}

TEST_F(NtxIndexTest, ValidatorChecksTheWholeTree)
{
    std::vector<TNtxItem> items = PeopleItems(TPeopleKey::Name, false);
    // Keys sorted into the wrong subtrees, beyond the first window the table reads at open:
    // every page is sound on its own.
    std::swap(items[12].Key, items[25].Key);
    Write(BuildNtx(PeopleIndexOptions(TPeopleKey::Name, false, 3), items));
    auto table = OpenTable(TAccessMode::kShareDenyNone, 4 * 27);
    // Each page is sound on its own, so only a check across the whole tree finds the misplaced
    // keys.
    EXPECT_NE(table->index->ValidateTree().find("keys out of order"), std::string::npos);

    // A record number past the end of the table.
    items = PeopleItems(TPeopleKey::Name, false);
    // Record 31 lies beyond the table's 30 rows.
    items[5].RecNo = 31;
    Write(BuildNtx(PeopleIndexOptions(TPeopleKey::Name, false, 3), items));
    auto beyond = OpenTable();
    EXPECT_NE(beyond->index->ValidateTree().find("record number 31 beyond the table's 30 records"), std::string::npos);
    // The view leaves the missing record out.
    EXPECT_EQ(beyond->Forward().size(), 29u);

    // For a sound file, ValidateTree returns an empty string and, through its optional pointer,
    // reports the 30 keys it counted.
    Write(BuildNtx(PeopleIndexOptions(TPeopleKey::Name, false, 3), PeopleItems(TPeopleKey::Name, false)));
    auto sound = OpenTable();
    int64_t keys = 0;
    EXPECT_EQ(sound->index->ValidateTree(&keys), "");
    EXPECT_EQ(keys, 30);
}

// The free list runs through pages of the file that hold no keys and belong to no tree: a page
// taken from it is overwritten, so a list that names a live page would destroy the tree.
TEST_F(NtxIndexTest, ValidatorFollowsTheFreeList)
{
    const std::vector<uint8_t> tree = BuildNtx(PeopleIndexOptions(TPeopleKey::Name, false, 3),
                                               PeopleItems(TPeopleKey::Name, false));
    // The appended pages start where the built tree ends, and each page is 1024 bytes.
    const uint32_t first = static_cast<uint32_t>(tree.size());  // the two pages appended below
    const uint32_t second = first + 1024;
    // Writes a 32-bit value little-endian, byte by byte.
    auto put32 = [](std::vector<uint8_t>& f, size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            f[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    };
    // Two free pages as a writer gives them back (count 0, fresh slot table); the header's free
    // field names `head`, the first page's slot 0 child `next`, the second one ends the list.
    auto withFreePages = [&](uint32_t head, uint32_t next, int firstCount) {
        // Each call starts from a fresh copy of the tree, so the cases do not share bytes.
        std::vector<uint8_t> f = tree;
        const int capacity = NtxCapacity(10);
        for (uint32_t page : {first, second}) {
            // Grows the file with zeros to hold the page.
            f.resize(page + 1024, 0);
            // There are capacity + 1 two-byte slot entries after the count. The items start right
            // after them at 2 * capacity + 4 and are 18 bytes apart: a child pointer, a record
            // number and a 10-byte key.
            for (int i = 0; i <= capacity; ++i) {
                const uint32_t slot = static_cast<uint32_t>(2 * capacity + 4 + i * 18);
                f[page + 2 + 2 * i] = static_cast<uint8_t>(slot);
                f[page + 3 + 2 * i] = static_cast<uint8_t>(slot >> 8);
            }
        }
        // The offset of item 0; its first four bytes are the child pointer that links the free
        // list.
        const size_t slot0 = 2 * NtxCapacity(10) + 4;
        put32(f, first + slot0, next);
        f[first] = static_cast<uint8_t>(firstCount);
        // The record number field follows the child pointer.
        put32(f, first + slot0 + 4, 1);  // the record number of a key there
        // Header bytes 8 to 11 hold the head of the free list.
        put32(f, 8, head);
        return f;
    };
    const uint32_t root = tree[4] | (tree[5] << 8);
    // The cases are a sound two-page list, then lists whose links name the root, page 2048 of the
    // tree, the first free page itself, and a page past the file end, and finally a free page
    // whose count claims a key.
    const struct {
        const char* what;
        std::vector<uint8_t> file;
        std::string fault;
    } cases[] = {
        {"a list of two free pages", withFreePages(first, second, 0), ""},
        {"the list names the root", withFreePages(root, 0, 0), "free page " + std::to_string(root) + " is a page of the tree"},
        {"a list into the tree", withFreePages(first, 2048, 0), "free page 2048 is a page of the tree"},
        {"a list that loops", withFreePages(first, first, 0), "free list loops"},
        {"a list past the end", withFreePages(first, second + 1024, 0), "outside the file"},
        {"a free page with a key", withFreePages(first, second, 1), "free page " + std::to_string(first) + " holds keys"},
    };
    for (const auto& c : cases) {
        Write(c.file);
        auto table = OpenTable();
        int64_t keys = 0;
        const std::string fault = table->index->ValidateTree(&keys);
        // A sound list still counts the 30 keys, since free pages are not counted.
        if (c.fault.empty()) {
            EXPECT_EQ(fault, "") << c.what;
            EXPECT_EQ(keys, 30) << c.what;
        } else {
            EXPECT_NE(fault.find(c.fault), std::string::npos) << c.what << ": " << fault;
        }
    }
}

TEST_F(NtxIndexTest, ALimitTooSmallForTheTreeIsRaisedToItsDepth)
{
    WritePeopleIndex(TPeopleKey::Name, false, 2);  // four levels
    TIndexedTable indexed(tablePath, indexPath, TAccessMode::kShareDenyNone, 4 * 27);
    // The page limits must be set before Open, because Open is where they are checked against the
    // tree.
    TXbLimitIndexPages& limits = indexed.index->LimitPages();
    limits.LimitPagesType = TXbLimitBuffersType::lbtLimited;
    limits.LimitBuffers = 1;
    limits.PagesPerBuffer = 1;
    // A one-page limit is too small for the tree, so open raises the cache minimum to its depth
    // plus 3, which is 7.
    indexed.Open();
    EXPECT_EQ(indexed.index->Cache().MinimumBlocks, 4 + 3);
    EXPECT_EQ(indexed.Forward(), RecNos(PeopleItems(TPeopleKey::Name, false)));
    // The browse stays within that raised minimum.
    EXPECT_LE(indexed.index->Cache().BlockCount(), 7);
}

TEST_F(NtxIndexTest, RefusedLockRaisesInsteadOfFindingNothing)
{
    WritePeopleIndex(TPeopleKey::Name, false, 3);
    // Read-write and shared, so another stream can take the lock byte alongside it.
    auto indexed = OpenTable(TAccessMode::kOpenReadWrite | TAccessMode::kShareDenyNone);
    indexed->table->WaitBusyRes = 2;
    TXbNTXIndex& index = *indexed->index;
    // The first seek succeeds while nobody holds the lock.
    EXPECT_EQ(index.SeekKey("Miller    ", false, 0, false), 1u);

    // Another user holds the index lock byte of the table's lock protocol.
    TProxyStream other;
    other.FileName = indexPath;
    other.AccessMode().SetAccessMode(TAccessMode::kOpenReadWrite | TAccessMode::kShareDenyNone);
    ASSERT_TRUE(other.OpenStream());
    ASSERT_TRUE(other.LockRange(1000000000ull, 1));
    // With the byte held elsewhere, SeekKey raises instead of quietly returning 0, and the message
    // names the method.
    EXPECT_EQ(Raised([&] { index.SeekKey("Miller    ", false, 0, false); }),
              "TXbNTXIndex.SeekKey: Can not read from index file (FLock is false).");
    // The dataset raises the same refusal under its own prefix.
    EXPECT_EQ(Raised([&] { indexed->table->Last(); }), "TDBFDataSet: Can not read from index file (FLock is false).");
    // Once the byte is released, seeks and browsing work again.
    other.UnlockRange(1000000000ull, 1);
    EXPECT_EQ(index.SeekKey("Miller    ", false, 0, false), 1u);
    EXPECT_EQ(indexed->Forward().size(), 30u);

    // With no lock protocol nothing is locked, and a closed table finds nothing.
    indexed->table->Close();
    EXPECT_EQ(index.SeekKey("Miller    ", false, 0, false), 0u);
}

TEST_F(NtxIndexTest, AnotherUsersChangeIsSeenThroughTheVersion)
{
    WritePeopleIndex(TPeopleKey::Name, false, 3);
    auto indexed = OpenTable(TAccessMode::kShareDenyNone);
    TXbNTXIndex& index = *indexed->index;
    const std::vector<uint32_t> ascending = RecNos(PeopleItems(TPeopleKey::Name, false));
    EXPECT_EQ(WalkForward(index), ascending);

    // The other user rewrites the file in place: ten keys, laid out otherwise, next version.
    const std::vector<TPerson> firstTen(People().begin(), People().begin() + 10);
    // Fill 4 gives the ten keys a page layout unlike the old file's.
    TNtxOptions options = PeopleIndexOptions(TPeopleKey::Name, false, 4);
    // The open index compares this header version against the one it has cached.
    options.Version = 2;
    const std::vector<TNtxItem> tenItems = PeopleItems(TPeopleKey::Name, false, firstTen);
    const std::vector<uint8_t> changed = BuildNtx(options, tenItems);
    TProxyStream other;
    other.FileName = indexPath;
    other.AccessMode().SetAccessMode(TAccessMode::kOpenReadWrite | TAccessMode::kShareDenyNone);
    ASSERT_TRUE(other.OpenStream());
    // WriteBlock writes from the start of the file, over the old bytes.
    ASSERT_EQ(other.WriteBlock(changed.data(), static_cast<int64_t>(changed.size())), static_cast<int64_t>(changed.size()));
    other.CloseStream();
    // The cached pages of the old version are dropped.
    EXPECT_EQ(WalkForward(index), RecNos(tenItems));
    // The header was re-read and now carries version 2.
    EXPECT_EQ(index.Header().Version, 2);
    EXPECT_EQ(indexed->Forward(), RecNos(tenItems));
}

TEST_F(NtxIndexTest, EncipheredPagesAreReadThroughTheTableCipher)
{
    TNtxOptions options = PeopleIndexOptions(TPeopleKey::Name, false, 2);
    // The builder XORs each page with 0x5A plus its page number (offset >> 10), so each page gets
    // its own byte.
    options.Encipher = [](uint32_t offset, uint8_t* page) {
        for (int i = 0; i < 1024; ++i)
            page[i] ^= static_cast<uint8_t>(0x5A + (offset >> 10));
    };
    Write(BuildNtx(options, PeopleItems(TPeopleKey::Name, false)));
    TIndexedTable indexed(tablePath, indexPath, 0x10, 4 * 27);
    // Records are plain here: the cipher acts only on index pages (contexts from 1024 on).
    auto transform = [](TObject*, uint32_t context, void* buffer, int32_t size) {
        // XOR is its own inverse, so one function serves as both OnEncrypt and OnDecrypt.
        if (context < 1024)
            return;
        for (int32_t i = 0; i < size; ++i)
            static_cast<uint8_t*>(buffer)[i] ^= static_cast<uint8_t>(0x5A + (context >> 10));
    };
    indexed.table->Crypt().OnEncrypt = transform;
    indexed.table->Crypt().OnDecrypt = transform;
    // The cipher is switched on before Open, so pages read during open already pass through it.
    indexed.table->Crypt().SetActive(true);
    indexed.Open();
    EXPECT_EQ(indexed.Forward(), RecNos(PeopleItems(TPeopleKey::Name, false)));
    EXPECT_EQ(indexed.index->ValidateTree(), "");
}

TEST_F(NtxIndexTest, GermanCollationOrdersUmlautsAfterTheirLetter)
{
    // ANSI names: stored as they are (the table is not OEM), weighed through their OEM bytes.
    const std::vector<std::string> names = {"Bar", "Apfel", "\xC4pfel", "Azur", "Zug", "\xC4rger", "\xFC" "ber", "Ulm"};
    // A table with one character field of width 6.
    TTestTable people({{"NAME", 'C', 6}});
    for (const std::string& name : names)
        people.Add({name});
    std::vector<TNtxItem> items;
    for (size_t i = 0; i < names.size(); ++i) {
        // Keys are padded with spaces to the key size of 6.
        std::string key = names[i];
        key.resize(6, ' ');
        items.push_back({key, static_cast<uint32_t>(i + 1)});
    }
    // German order: Apfel Azur Äpfel Ärger Bar Ulm Zug über (small letters after capitals).
    const std::vector<uint32_t> order = {2, 4, 3, 6, 1, 8, 5, 7};
    std::vector<TNtxItem> sorted;
    for (uint32_t recNo : order)
        sorted.push_back(items[recNo - 1]);
    // Default options with only the key size and expression set.
    TNtxOptions options;
    options.KeySize = 6;
    options.KeyExpression = "NAME";
    WriteWholeFile(tablePath, people.Bytes());
    // The file is written in German order, so its key order holds only under that collation.
    WriteWholeFile(indexPath, BuildNtx(options, sorted));
    {
        TIndexedTable indexed(tablePath, indexPath, 0x10, 2 * 7);
        // The collation must be set before Open, which checks the tree's order.
        indexed.index->Collation().CollationType = TXbCollationTypes::cltGermanCollation;
        indexed.Open();
        EXPECT_EQ(indexed.Forward(), order);
        EXPECT_EQ(indexed.Backward(), Reversed(order));
        EXPECT_EQ(indexed.index->ValidateTree(), "");
        // A one-character prefix finds record 3, the first umlaut name in order.
        EXPECT_EQ(indexed.index->SeekKey("\xC4", true, 0, false), 3u);
        // A soft "B" lands on Bar, record 1, the first key after it.
        EXPECT_EQ(indexed.index->SeekKey("B", false, 0, true), 1u);
    }
    {
        // Without the collation the same file reads as damaged, not in a wrong order.
        TIndexedTable plain(tablePath, indexPath);
        EXPECT_NE(Raised([&] { plain.Open(); }).find("another collation"), std::string::npos);
    }
    // A descending index negates the custom comparison too: a reversed byte comparison in a
    // descending index gives ascending byte order.
    TIndexedTable custom(tablePath, indexPath);
    // OnCompareKeys replaces the comparison with a callback, here a negated memcmp.
    custom.index->OnCompareKeys = [](TIndex*, const char* a, const char* b, int length, int& result) {
        result = -std::memcmp(a, b, static_cast<size_t>(length));
    };
    std::vector<TNtxItem> ascending = items;
    // The items are sorted by plain bytes and written with Descend set. Descending negates the
    // already reversed comparison, so the walk comes out in plain byte order.
    SortNtxItems(ascending, false);
    options.Descend = true;
    WriteWholeFile(indexPath, BuildNtx(options, ascending));
    custom.Open();
    EXPECT_EQ(WalkForward(*custom.index), RecNos(ascending));
}

TEST_F(NtxIndexTest, BagsAndOrders)
{
    // Registers the index classes so that Add creates the NTX bags the static_casts below assume.
    RegisterDBFIndexClasses();
    TXbDBFNTX table(nullptr);
    TXbDBFIndexDefs& defs = table.DBFIndexDefs();
    auto& first = static_cast<TXbNTXBag&>(*defs.Add());
    // An unnamed bag gets its class name plus its position.
    EXPECT_EQ(first.Name(), "TXbDBFIndexBag0");
    first.SetIndexFileName(folder.File("orders.ntx"));
    // Setting the file name renames an unnamed bag after the file's stem.
    EXPECT_EQ(first.Name(), "orders");
    auto& second = static_cast<TXbNTXBag&>(*defs.Add());
    second.SetName("mine");
    second.SetIndexFileName(folder.File("other.ntx"));
    // A bag named explicitly keeps its name when its file is set.
    EXPECT_EQ(second.Name(), "mine");
    EXPECT_EQ(defs.FormatCode(), 1);
    EXPECT_EQ(table.Indexes().FormatCode(), 1);

    first.Orders().Add();
    // A second order in the same bag is refused, and the count stays at one.
    EXPECT_EQ(Raised([&] { first.Orders().Add(); }), "TXbNTXOrder.Create: NTX bag can not content more then one order!");
    EXPECT_EQ(first.Orders().Count(), 1);

    // A header without an order name names the order after its file.
    WritePeopleIndex(TPeopleKey::Name);
    // The bag's file is a copy of the sound name index.
    std::filesystem::copy_file(indexPath, folder.File("orders.ntx"));
    ASSERT_TRUE(first.Open());
    EXPECT_EQ(first.Orders().OrderAt(0).Name, "orders");
    EXPECT_EQ(first.Orders().OrderAt(0).KeyExpresion, "NAME");
    // The bag is closed before its file is rewritten.
    first.CloseBag();
    TNtxOptions named = PeopleIndexOptions(TPeopleKey::Name, true, 0);
    named.OrderName = "BYNAME";
    // A descending file whose header carries the order name.
    WriteWholeFile(folder.File("orders.ntx"), BuildNtx(named, PeopleItems(TPeopleKey::Name, true)));
    ASSERT_TRUE(first.Open());
    EXPECT_EQ(first.Orders().OrderAt(0).Name, "BYNAME");
    EXPECT_TRUE(first.Orders().OrderAt(0).Desc);
    first.CloseBag();
    second.StorageType = TProxyStreamType::pstOuterStream;
    // An outer-stream bag without a stream is refused, and it stays closed.
    EXPECT_EQ(Raised([&] { second.Open(); }), "TXbNTXBag.Open: StorageType = pstOuterStream but OuterStream = nil!");
    EXPECT_FALSE(second.IsOpen());

    // An index opens through the bag of its file name even when the header names the order
    // otherwise (a file name longer than eight characters).
    WriteWholeFile(tablePath, PeopleTable());
    TIndexedTable indexed(tablePath, folder.File("orders.ntx"));
    indexed.Open();
    EXPECT_TRUE(indexed.index->IsOpen());
    EXPECT_EQ(indexed.index->Order(), "BYNAME");
    EXPECT_TRUE(indexed.index->Desc());
    // Opening by file name finds the existing definition instead of adding another.
    EXPECT_EQ(indexed.table->DBFIndexDefs().Count(), 1);
    EXPECT_EQ(indexed.Forward(), RecNos(PeopleItems(TPeopleKey::Name, true)));
}

TEST_F(NtxIndexTest, NewOrderFileHoldsHeaderAndEmptyRoot)
{
    WriteWholeFile(tablePath, PeopleTable());
    RegisterDBFIndexClasses();
    TXbDBFNTX table(nullptr);
    table.DBFFileName = tablePath;
    table.Open();
    auto& bag = static_cast<TXbNTXBag&>(*table.DBFIndexDefs().Add());
    bag.SetIndexFileName(folder.File("amounts.ntx"));
    auto& order = static_cast<TXbNTXOrder&>(*bag.Orders().Add());
    // The name is longer than the header's name field, which keeps only its first eight
    // characters.
    order.Name = "AMOUNTS_BY_VALUE";
    order.KeyExpresion = "AMOUNT";
    order.Unique = true;
    order.ClipperVer = TCLIPPER_VERSION::v520;
    // CreateBag makes the file, and CreateOrderFile then writes the header and the root into it.
    ASSERT_TRUE(bag.CreateBag());
    order.CreateOrderFile();
    bag.CloseBag();
    const std::vector<uint8_t> bytes = ReadWholeFile(folder.File("amounts.ntx"));
    // Two 1024-byte pages: the header and one empty root.
    ASSERT_EQ(bytes.size(), 2048u);
    const TXbNTXHeader header = ReadNTXHeader(bytes.data());
    EXPECT_EQ(header.Signature, 7);
    EXPECT_EQ(header.Version, 1);
    EXPECT_EQ(header.Root, 1024u);
    EXPECT_EQ(header.FreePage, 0u);
    // AMOUNT gives a key of width 8 with 2 decimals.
    EXPECT_EQ(header.KeySize, 8);
    EXPECT_EQ(header.Decimals, 2);
    // For key size 8 the header holds 54 keys a page, with a half page of 27.
    EXPECT_EQ(header.Capacity, 54);
    EXPECT_EQ(header.HalfPage, 27);
    EXPECT_EQ(header.KeyExpression, "AMOUNT");
    EXPECT_TRUE(header.Unique);
    EXPECT_FALSE(header.Descend);
    EXPECT_EQ(header.OrderName, "AMOUNTS_");
    EXPECT_EQ(bytes[1024], 0) << "an empty root";
    // The empty root's first slot entry points just past the slot table, at 2 * 54 + 4.
    EXPECT_EQ(bytes[1026], 2 * 54 + 4);
}

// The form a test description is read into.
class TNtxTestForm : public TComponent {
public:
    explicit TNtxTestForm(TComponent* owner) : TComponent(owner) {}
    const char* ClassName() const noexcept override { return "TNtxTestForm"; }
};

TEST_F(NtxIndexTest, FormDescriptionDeclaresTheIndexAndOpensInKeyOrder)
{
    WritePeopleIndex(TPeopleKey::Amount, true, 2);
    RegisterDBFIndexClasses();
    // Registers the form class so ReadComponentText can create it by its class name.
    TClassRegistration<TNtxTestForm, TComponent>("TNtxTestForm").Component();
    std::string text = R"(object peopleform: TNtxTestForm
  object peopledb: TXbDBFNTX
    Active = True
    IndexName = 'PEOPLE'
    DBFFileName = '%TABLE%'
    IndexData = <
      item
        NTXFileName = '%INDEX%'
        Collation.CollationType = cltNone
        LimitPages.PagesPerBuffer = 2
        HashTypeForTreeSorters = htts4
        MaxBitsInHashCode = mbhc16
      end>
  end
end
)";
    // 7 is the length of each placeholder, "%TABLE%" and "%INDEX%".
    text.replace(text.find("%TABLE%"), 7, tablePath);
    text.replace(text.find("%INDEX%"), 7, indexPath);
    TNtxTestForm form(nullptr);
    // Reading the text opens the table, because the text sets Active to True.
    ReadComponentText(form, text, "peopleform.form", nullptr);
    auto* table = dynamic_cast<TXbDBFNTX*>(form.FindComponent("peopledb"));
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(table->Active());
    auto* index = dynamic_cast<TXbNTXIndex*>(&table->Indexes().IndexAt(0));
    ASSERT_NE(index, nullptr);
    EXPECT_TRUE(index->Active());
    EXPECT_TRUE(index->IsOpen());
    // The text's LimitPages.PagesPerBuffer of 2 shows up as the cache's PagesPerBlock.
    EXPECT_EQ(index->Cache().PagesPerBlock(), 2);
    EXPECT_EQ(index->HashTypeForTreeSorters, TXbHashTypeForTreeSorters::htts4);
    EXPECT_EQ(index->MaxBitsInHashCode, TXbMaxBitsInHashCode::mbhc16);
    std::vector<uint32_t> numbers;
    // Browsing the table read from the text gives descending amount order, the order of the index
    // written above.
    for (table->First(); !table->Eof(); table->Next())
        numbers.push_back(static_cast<uint32_t>(table->RecNo()));
    EXPECT_EQ(numbers, RecNos(PeopleItems(TPeopleKey::Amount, true)));
}

}  // namespace
