// The walks over a whole table that the windows share, and the pick lists they fill.
#include "AppTestSupport.h"

#include "app/editors/EditorSupport.h"
#include "app/tables/TrackerTableSettings.h"
#include "app/tables/TrackerTables.h"
#include "dbf/XbDBFDataSet.h"
#include "platform/rtl/Classes.h"

#include <string>
#include <vector>

namespace {

using TableWalks = ProgramFolderTest;

TEST_F(TableWalks, OnePassServesTheWalkWithoutTheFilterAndTheFilteredOne)
{
    constexpr int P_NAME = static_cast<int>(TProductField::NAME);
    constexpr int P_CLOSED = static_cast<int>(TProductField::CLOSED);
    MakeTables({"product.dbf"});
    FillTable(PathOf("databases/product.dbf"), TTrackerTable::Products,
              {{{P_NAME, "A"}, {P_CLOSED, "F"}},
               {{P_NAME, "B"}, {P_CLOSED, "T"}},
               {{P_NAME, "C"}, {P_CLOSED, "F"}},
               {{P_NAME, "D"}, {P_CLOSED, "F"}},
               {{P_NAME, "E"}, {P_CLOSED, "T"}}});
    TXbSmartDBF table(nullptr);
    ConfigureTrackerTable(table, TrackerTableLayout(TTrackerTable::Products).Enciphered);
    table.DBFFileName = PathOf("databases/product.dbf");
    table.Open();
    table.SetRecNo(3);
    table.Delete();  // hidden from both walks

    struct TCase {
        const char* Name;
        const char* Filter;  // "" = not filtered
        bool Handler;        // a filter handler, which only a walk can serve
        std::vector<std::string> Filtered;
    };
    const TCase cases[] = {
        {"not filtered, one pass", "", false, {"A", "B", "D", "E"}},
        {"filtered, one pass", "CLOSED= False", false, {"A", "D"}},
        {"not filtered, walked", "", true, {"A", "B", "D", "E"}},
        {"filtered, walked", "CLOSED= False", true, {"A", "D"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        table.SetFiltered(false);
        table.OnFilterRecord = nullptr;
        if (c.Handler) {
            table.OnFilterRecord = [](TDataSet*, bool& accept) { accept = true; };
        }
        table.SetFilter(c.Filter);
        table.SetFiltered(c.Filter[0] != '\0');
        std::vector<std::string> every;
        std::vector<std::string> filtered;
        auto name = [&] { return table.Fields().Fields(P_NAME)->AsString(); };
        VisitRecordsAndFiltered(table, [&] { every.push_back(name()); }, [&] { filtered.push_back(name()); });
        EXPECT_EQ(every, (std::vector<std::string>{"A", "B", "D", "E"}));
        EXPECT_EQ(filtered, c.Filtered);
        EXPECT_EQ(table.Filtered(), c.Filter[0] != '\0');
        EXPECT_EQ(table.Filter(), c.Filter);
    }

    // The Filter text's verdict instead of the filter in force: the same whether the filter is
    // switched on or not, and the switch and the record are as they were.
    struct TTextCase {
        const char* Name;
        const char* Filter;
        bool On;
        bool Handler;
        std::vector<std::string> Accepted;
    };
    const TTextCase textCases[] = {
        {"switched off, one pass", "CLOSED= False", false, false, {"A", "D"}},
        {"switched on, one pass", "CLOSED= False", true, false, {"A", "D"}},
        {"switched off, walked", "CLOSED= False", false, true, {"A", "D"}},
        {"switched on, walked", "CLOSED= False", true, true, {"A", "D"}},
        {"no text, walked", "", false, true, {"A", "B", "D", "E"}},
    };
    for (const TTextCase& c : textCases) {
        SCOPED_TRACE(c.Name);
        table.SetFiltered(false);
        table.OnFilterRecord = nullptr;
        if (c.Handler) {
            table.OnFilterRecord = [](TDataSet*, bool& accept) { accept = true; };
        }
        table.SetFilter(c.Filter);
        table.SetRecNo(4);
        table.SetFiltered(c.On);
        std::vector<std::string> every;
        std::vector<std::string> accepted;
        auto name = [&] { return table.Fields().Fields(P_NAME)->AsString(); };
        VisitRecordsAndFilterText(table, [&] { every.push_back(name()); }, [&] { accepted.push_back(name()); });
        EXPECT_EQ(every, (std::vector<std::string>{"A", "B", "D", "E"}));
        EXPECT_EQ(accepted, c.Accepted);
        EXPECT_EQ(table.Filtered(), c.On);
        EXPECT_EQ(table.RecNo(), 4);
    }
    table.OnFilterRecord = nullptr;
    table.Close();
}

TEST(PickLists, UniqueTextsTakeWhatAddUniqueTakes)
{
    // Letter cases of ASCII and of the code page's other letters, texts that differ only in
    // length or in a blank, the empty text, and a list that holds texts before.
    const std::vector<std::string> before = {"Alpha", "\xC9t\xE9"};
    const std::vector<std::string> texts = {"alpha",  "Beta",   "BETA", "\xE9T\xC9", "Beta ", "beta",  "Gamma", "",
                                            "",       "gamma",  "Alpha2", "\xFF",   "\x9F",  "\xE6", "\xC6",  "Beta "};
    TStringList expected;
    TStringList taken;
    for (const std::string& text : before) {
        expected.Add(text);
        taken.Add(text);
    }
    TUniqueTexts unique(taken);
    for (const std::string& text : texts) {
        AddUnique(expected, text);
        unique.Add(text);
    }
    ASSERT_EQ(taken.Count(), expected.Count());
    for (int i = 0; i < expected.Count(); ++i) {
        EXPECT_EQ(taken[i], expected[i]) << i;
    }
    EXPECT_GT(expected.Count(), 6);

    // Long texts, taken eight bytes at a time: letter case anywhere in them, the code page's
    // letters among plain ones, ASCII bytes next to the letters ('@', '[', '`', '{'), texts
    // that differ in their last byte only, and enough of them to outgrow the first table.
    const std::vector<std::string> stems = {"The list keeps the old folder after change ",
                                            "the LIST keeps the old folder AFTER change ",
                                            "Caf\xE9 r\xE9sum\xE9 na\xEFve \xC6ther ",
                                            "CAF\xC9 R\xC9SUM\xC9 NA\xCFVE \xE6THER ",
                                            "@[`{ brackets and at-signs z ",
                                            "@[`{ BRACKETS AND AT-SIGNS Z "};
    // A sorted list too, whose texts move as others come in.
    for (const bool sorted : {false, true}) {
        SCOPED_TRACE(sorted ? "sorted" : "in order of coming");
        TStringList expectedLong;
        TStringList takenLong;
        // Duplicates are kept out by the adding alone.
        for (TStringList* list : {&expectedLong, &takenLong}) {
            list->SetDuplicates(TDuplicates::dupAccept);
            list->SetSorted(sorted);
        }
        {
            TUniqueTexts uniqueLong(takenLong);
            for (int n = 0; n < 60; ++n) {
                for (const std::string& stem : stems) {
                    const std::string text = stem + std::to_string(n % 40) + (n % 3 == 0 ? "x" : "X");
                    AddUnique(expectedLong, text);
                    uniqueLong.Add(text);
                }
            }
        }
        ASSERT_EQ(takenLong.Count(), expectedLong.Count());
        for (int i = 0; i < expectedLong.Count(); ++i) {
            EXPECT_EQ(takenLong[i], expectedLong[i]) << i;
        }
        EXPECT_GT(expectedLong.Count(), 100);
    }
}

}  // namespace
