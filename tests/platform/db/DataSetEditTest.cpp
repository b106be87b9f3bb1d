// The edit cycle: append, insert, edit, post, cancel, delete, and what survives a failure.

#include "DataSetTestSupport.h"

#include "platform/db/DBConsts.h"

using namespace DBConsts;

// Appending to three records and posting puts the new record after record 3, and the cursor stays
// on it as record 4. The events vector records the order in which the insert and post handlers
// fire.
TEST(DataSetEdit, AppendAndPostAddsTheRecordAndStaysOnIt)
{
    auto people = MakePeople(3);
    people->Open();
    std::vector<std::string> events;
    people->BeforeInsert = [&](TDataSet*) { events.push_back("BeforeInsert"); };
    people->OnNewRecord = [&](TDataSet* dataSet) {
        events.push_back("OnNewRecord");
        // Sets ID to 99 from inside the new-record handler, so the record starts with a default
        // before the caller touches it.
        dataSet->Fields()[0].SetAsInteger(99);
    };
    people->AfterInsert = [&](TDataSet*) { events.push_back("AfterInsert"); };
    people->BeforePost = [&](TDataSet*) { events.push_back("BeforePost"); };
    people->AfterPost = [&](TDataSet*) { events.push_back("AfterPost"); };
    people->Append();
    EXPECT_EQ(people->State(), TDataSetState::dsInsert);
    EXPECT_FALSE(people->Modified()) << "values set by OnNewRecord do not count as changes";
    EXPECT_EQ(people->Fields()[0].AsInteger(), 99);
    EXPECT_TRUE(people->Fields()[1].IsNull());
    people->Fields()[1].SetAsString("fourth");
    // Only a change the caller makes after OnNewRecord marks the record as modified.
    EXPECT_TRUE(people->Modified());
    people->Post();
    EXPECT_EQ(people->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(people->RecNo(), 4);
    EXPECT_EQ(people->Fields()[1].AsString(), "fourth");
    EXPECT_EQ(people->RecordCount(), 4);
    // The IDs end with 99 because Append places the record last, whatever its ID.
    EXPECT_EQ(ScanIds(*people), (std::vector<int>{1, 2, 3, 99}));
    // BeforeInsert runs before OnNewRecord, so it sees the dataset before any default is set.
    // AfterInsert runs before the caller edits any field.
    EXPECT_EQ(events, (std::vector<std::string>{"BeforeInsert", "OnNewRecord", "AfterInsert", "BeforePost", "AfterPost"}));
}

// Cancel is tried in each of the three editing states, starting with the cursor on record 2.
TEST(DataSetEdit, CancelDropsAppendInsertAndEditChanges)
{
    auto people = MakePeople(3);
    people->Open();
    people->Next();
    people->Edit();
    people->Fields()[1].SetAsString("changed");
    people->Cancel();
    // Cancel brings back record 2's stored name and drops the unposted "changed".
    EXPECT_EQ(people->Fields()[1].AsString(), "R2");
    EXPECT_EQ(people->RecNo(), 2);

    people->Insert();
    people->Fields()[1].SetAsString("inserted");
    people->Cancel();
    EXPECT_EQ(people->RecNo(), 2) << "cancelling an insert returns to the record it stood before";

    people->Append();
    people->Fields()[1].SetAsString("appended");
    people->Cancel();
    EXPECT_EQ(people->RecNo(), 3) << "cancelling an append returns to the last record";
    // A stored count of 3 shows that neither the inserted record nor the appended one reached
    // storage.
    EXPECT_EQ(people->StoredCount(), 3);
    EXPECT_EQ(ScanIds(*people), (std::vector<int>{1, 2, 3}));
}

// Moving off an edited record posts it. Moving off an appended record whose fields were never set
// drops it.
TEST(DataSetEdit, NavigationPostsAModifiedRecordAndCancelsAnUntouchedOne)
{
    auto people = MakePeople(3);
    people->Open();
    people->Edit();
    people->Fields()[1].SetAsString("kept");
    // Next, with a modified record in dsEdit, posts it before moving, so the state is dsBrowse
    // afterwards.
    people->Next();
    EXPECT_EQ(people->State(), TDataSetState::dsBrowse);
    people->First();
    EXPECT_EQ(people->Fields()[1].AsString(), "kept");

    people->Append();
    // First leaves an appended record that nobody modified, so it is cancelled rather than posted.
    people->First();
    EXPECT_EQ(people->StoredCount(), 3) << "an untouched new record is not posted";
}

// When OnNewRecord throws, both Append and Insert pass the error to the caller and discard the
// half-made record.
TEST(DataSetEdit, ExceptionInOnNewRecordReturnsToBrowseWithNothingAdded)
{
    auto people = MakePeople(3);
    people->Open();
    people->Next();
    people->OnNewRecord = [](TDataSet* dataSet) {
        // The field set before the throw must not survive, because the whole record is discarded.
        dataSet->Fields()[1].SetAsString("half");
        throw EDatabaseError("no new records today");
    };
    EXPECT_EQ(DatabaseErrorOf([&] { people->Append(); }), "no new records today");
    EXPECT_EQ(people->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(people->StoredCount(), 3);
    // The cursor ends on record 3, the last one, not on record 2 where it stood before Append.
    EXPECT_EQ(people->RecNo(), 3);
    // Insert runs the same handler, so it fails the same way and storage again stays unchanged.
    EXPECT_EQ(DatabaseErrorOf([&] { people->Insert(); }), "no new records today");
    EXPECT_EQ(people->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(ScanIds(*people), (std::vector<int>{1, 2, 3}));
}

// Three failures during a post are tested: the storage refuses, the caller throws mid-edit, and
// BeforePost refuses. Each leaves the record editable until Cancel.
TEST(DataSetEdit, FailedPostKeepsTheEditOpenUntilCancelAndWritesNothing)
{
    auto people = MakePeople(2);
    people->Open();
    people->Append();
    people->Fields()[0].SetAsInteger(7);
    // failNextPost is a switch on the memory dataset that makes the following Post throw, as the
    // message checked next shows.
    people->failNextPost = true;
    EXPECT_EQ(DatabaseErrorOf([&] { people->Post(); }), "Memory dataset: post failed");
    EXPECT_EQ(people->State(), TDataSetState::dsInsert);
    EXPECT_EQ(people->Fields()[0].AsInteger(), 7) << "the record being added is still there to correct";
    people->Cancel();
    EXPECT_EQ(people->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(people->StoredCount(), 2);

    // An exception from the caller between Append and Post, then Cancel.
    people->Append();
    try {
        people->Fields()[1].SetAsString("half");
        // Index 7 is past the two fields, so Fields() throws EListError before Post is reached,
        // and the catch cancels the pending append.
        people->Fields()[7].SetAsString("no such field");
        people->Post();
    } catch (const EListError&) {
        people->Cancel();
    }
    EXPECT_EQ(people->State(), TDataSetState::dsBrowse);
    // The ID list has no third entry, so the half-filled append never reached storage.
    EXPECT_EQ(ScanIds(*people), (std::vector<int>{1, 2}));

    // A BeforePost handler that throws stops the post before anything is written, and the dataset
    // stays in dsEdit.
    people->BeforePost = [](TDataSet*) { throw EDatabaseError("refused"); };
    people->First();
    people->Edit();
    people->Fields()[1].SetAsString("never");
    EXPECT_EQ(DatabaseErrorOf([&] { people->Post(); }), "refused");
    EXPECT_EQ(people->State(), TDataSetState::dsEdit);
    people->Cancel();
    // Cancel after the refused post brings back the stored name "R1".
    EXPECT_EQ(people->Fields()[1].AsString(), "R1");
}

TEST(DataSetEdit, RequiredReadOnlyAndStateChecks)
{
    auto people = std::make_unique<TMemoryDataSet>(
        nullptr, std::vector<MemoryFieldSpec>{{"ID", TFieldType::ftInteger, 0, true}, {"NAME", TFieldType::ftString, 10}});
    people->Open();
    people->Append();
    people->Fields()[1].SetAsString("x");
    // Post checks the required ID before writing and stays in dsInsert, so ID can still be filled
    // in.
    EXPECT_EQ(DatabaseErrorOf([&] { people->Post(); }), "Field 'ID' must have a value");
    EXPECT_EQ(people->State(), TDataSetState::dsInsert);
    people->Fields()[0].SetAsInteger(1);
    people->Post();

    // After the post the dataset is in browse state, so both a field write and a second Post fail
    // with SNotEditing.
    EXPECT_EQ(DatabaseErrorOf([&] { people->Fields()[1].SetAsString("y"); }), SNotEditing);
    EXPECT_EQ(DatabaseErrorOf([&] { people->Post(); }), SNotEditing);
    people->Fields()[1].SetReadOnly(true);
    people->Fields()[1].SetDisplayLabel("Name");
    people->Edit();
    // The error names the field by its display label, "Name", not by its field name NAME.
    EXPECT_EQ(DatabaseErrorOf([&] { people->Fields()[1].SetAsString("y"); }), "Field 'Name' cannot be modified");
    people->Cancel();

    // readOnly is a switch on the memory dataset. With it set, Edit, Append and Delete are each
    // refused and the state stays dsBrowse.
    people->readOnly = true;
    EXPECT_EQ(DatabaseErrorOf([&] { people->Edit(); }), SDataSetReadOnly);
    EXPECT_EQ(DatabaseErrorOf([&] { people->Append(); }), SDataSetReadOnly);
    EXPECT_EQ(DatabaseErrorOf([&] { people->Delete(); }), SDataSetReadOnly);
    EXPECT_EQ(people->State(), TDataSetState::dsBrowse);
}

// A post checks the fields that are required at the time: one made required after it joined
// the open dataset, none once it is no longer required, and a required field of the definitions
// again after the fields were freed and made anew.
TEST(DataSetEdit, PostChecksTheFieldsRequiredAtTheTime)
{
    auto people = MakePeople(0);
    people->Open();
    // Marking NAME required on an already open dataset takes effect at the next post.
    people->Fields()[1].SetRequired(true);
    people->Append();
    people->Fields()[0].SetAsInteger(1);
    EXPECT_EQ(DatabaseErrorOf([&] { people->Post(); }), "Field 'NAME' must have a value");
    // Clearing the flag again lets the same pending record post with NAME empty.
    people->Fields()[1].SetRequired(false);
    people->Post();
    EXPECT_EQ(people->StoredCount(), 1);

    auto numbered = std::make_unique<TMemoryDataSet>(
        nullptr, std::vector<MemoryFieldSpec>{{"ID", TFieldType::ftInteger, 0, true}, {"NAME", TFieldType::ftString, 10}});
    numbered->Open();
    // The change applies only to the current field objects. After Close and Open the spec's
    // required flag for ID holds again.
    numbered->Fields()[0].SetRequired(false);
    numbered->Close();
    numbered->Open();
    numbered->Append();
    numbered->Fields()[1].SetAsString("x");
    EXPECT_EQ(DatabaseErrorOf([&] { numbered->Post(); }), "Field 'ID' must have a value");
    numbered->Fields()[0].SetAsInteger(2);
    numbered->Post();
    EXPECT_EQ(numbered->StoredCount(), 1);
}

// OnValidate can already read the new value through the field. Throwing from it refuses the value
// without firing OnChange.
TEST(DataSetEdit, ValidateSeesTheNewValueAndCanRefuseIt)
{
    auto people = MakePeople(1);
    people->Open();
    TField& name = people->Fields()[1];
    std::vector<std::string> seen;
    int changes = 0;
    name.OnValidate = [&](TField* field) {
        seen.push_back(field->AsString());
        // Throwing here refuses the value, and the field keeps "good".
        if (field->AsString() == "bad") throw EDatabaseError("bad name");
    };
    name.OnChange = [&](TField*) { ++changes; };
    people->Edit();
    name.SetAsString("good");
    EXPECT_EQ(DatabaseErrorOf([&] { name.SetAsString("bad"); }), "bad name");
    EXPECT_EQ(name.AsString(), "good");
    EXPECT_EQ(seen, (std::vector<std::string>{"good", "bad"}));
    // Only the accepted "good" raised OnChange, not the refused value.
    EXPECT_EQ(changes, 1);
    people->Post();
    EXPECT_EQ(name.AsString(), "good");
}

// Worked through: records 1 to 4. Deleting record 2 puts the cursor on number 3 (ID 3). Going to
// Last and deleting record 4 falls back to number 3 again.
TEST(DataSetEdit, DeleteFallsBackToTheNextThenThePriorRecord)
{
    auto people = MakePeople(4);
    people->Open();
    people->SetRecNo(2);
    people->Delete();
    // The number stays 3 because the deleted record 2 keeps its place; the cursor is on ID 3.
    EXPECT_EQ(people->RecNo(), 3) << "the record after the deleted one";
    people->Last();
    people->Delete();
    // Record 4 had no successor, so the cursor moves to the nearest earlier record that is not
    // deleted, record 3.
    EXPECT_EQ(people->RecNo(), 3) << "the last record deleted: the one before it";
    EXPECT_EQ(ScanIds(*people), (std::vector<int>{1, 3}));
    // The two records left, IDs 1 and 3, are deleted, so no visible record remains.
    people->Delete();
    people->Delete();
    EXPECT_TRUE(people->IsEmpty());
    // With no visible record, Eof and Bof are both true.
    EXPECT_TRUE(people->Eof() && people->Bof());
    EXPECT_TRUE(people->IsStoredDeleted(1));
    EXPECT_EQ(people->RecordCount(), 4) << "deleted records keep their numbers until packed";
}

// Delete while appending cancels the new record and does not remove any stored one.
TEST(DataSetEdit, DeleteDuringInsertCancelsTheNewRecord)
{
    auto people = MakePeople(2);
    people->Open();
    people->Append();
    people->Delete();
    EXPECT_EQ(people->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(people->StoredCount(), 2);
    EXPECT_FALSE(people->IsStoredDeleted(2));
}

// Bookmarks taken before an append, an edit and a delete still lead to their records afterwards.
TEST(DataSetEdit, BookmarksSurvivePostsAndDeletesOfOtherRecords)
{
    auto people = MakePeople(5);
    people->Open();
    people->SetRecNo(2);
    TBookmark second = people->GetBookmark();
    people->Last();
    TBookmark last = people->GetBookmark();
    people->Append();
    people->Fields()[0].SetAsInteger(6);
    people->Post();
    TBookmark added = people->GetBookmark();
    people->SetRecNo(3);
    people->Edit();
    people->Fields()[1].SetAsString("edited");
    people->Post();
    // Deletes record 3, the one just edited, so the bookmark checks below can refer to a deleted
    // record.
    people->Delete();

    people->GotoBookmark(second);
    EXPECT_EQ(people->Fields()[1].AsString(), "R2");
    people->GotoBookmark(added);
    EXPECT_EQ(people->Fields()[0].AsInteger(), 6);
    // CompareBookmarks follows position: record 2 against record 5 gives -1, and the appended
    // record 6 against record 5 gives 1.
    EXPECT_EQ(people->CompareBookmarks(second, last), -1);
    EXPECT_EQ(people->CompareBookmarks(added, last), 1);
    // An empty bookmark compares before a real one.
    EXPECT_EQ(people->CompareBookmarks(TBookmark(), second), -1);
    EXPECT_TRUE(people->BookmarkValid(added));
    // Once freed, the bookmark no longer counts as valid.
    people->FreeBookmark(added);
    EXPECT_FALSE(people->BookmarkValid(added));

    TBookmark third = second;
    // Setting the first element to 3 makes this a bookmark for record 3, which was deleted above,
    // as the message states.
    third[0] = 3;
    EXPECT_EQ(DatabaseErrorOf([&] { people->GotoBookmark(third); }), SRecordNotFound) << "record 3 is deleted";
    // A two-element bookmark is refused as invalid rather than looked up.
    EXPECT_EQ(DatabaseErrorOf([&] { people->GotoBookmark(TBookmark{1, 2}); }), SBookmarkInvalid);
}

// When a filter turned on rejects the current record, the cursor moves to the next passing record,
// or else to the previous one.
TEST(DataSetEdit, FilterThatRejectsTheCurrentRecordMovesToTheNextOrPrior)
{
    auto people = MakePeople(5);
    people->Open();
    people->SetRecNo(3);
    int minimum = 4;
    people->OnFilterRecord = [&](TDataSet* dataSet, bool& accept) { accept = dataSet->Fields()[0].AsInteger() >= minimum; };
    // The cursor is on ID 3 and the minimum is 4, so record 3 is rejected and the next passing
    // record, 4, becomes current.
    people->SetFiltered(true);
    EXPECT_EQ(people->RecNo(), 4);
    EXPECT_EQ(ScanIds(*people), (std::vector<int>{4, 5}));

    people->SetFiltered(false);
    people->Last();
    minimum = 1;
    people->OnFilterRecord = [&](TDataSet* dataSet, bool& accept) { accept = dataSet->Fields()[0].AsInteger() <= 2; };
    // From record 5 nothing later passes the "at most 2" test, so the cursor falls back to the
    // nearest earlier passing record.
    people->SetFiltered(true);
    EXPECT_EQ(people->RecNo(), 2) << "nothing after the current record passes: the one before";

    people->SetFiltered(false);
    people->OnFilterRecord = [](TDataSet*, bool& accept) { accept = false; };
    people->SetFiltered(true);
    // A filter that accepts nothing leaves no visible record.
    EXPECT_TRUE(people->IsEmpty());
    people->SetFiltered(false);
    // Turning the filter off again lands on the first record.
    EXPECT_EQ(people->RecNo(), 1);
}

// Changes written straight into storage stay hidden until Refresh reloads the current record.
TEST(DataSetEdit, RefreshShowsChangesMadeBehindTheFramework)
{
    auto people = MakePeople(3);
    people->Open();
    people->SetRecNo(2);
    // SetStoredString writes around the dataset, so the field still shows the old value until
    // Refresh.
    people->SetStoredString(2, 1, "outside");
    EXPECT_EQ(people->Fields()[1].AsString(), "R2");
    people->Refresh();
    EXPECT_EQ(people->Fields()[1].AsString(), "outside");
    // Refresh keeps the cursor on the same record.
    EXPECT_EQ(people->RecNo(), 2);
}
