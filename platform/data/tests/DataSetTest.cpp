/*
 * Checks TClientDataSet from the outside, through its fields, cursor, index, filter, edit calls
 * and change log. Most tests load GoodsPacket, whose five rows are known by position, so the
 * expected figures below are read off that table. SetData opens the data set on its first record.
 * From there the usual path is to move the cursor, call Edit, Insert or Append, write through
 * FieldByName, then Post or Cancel. Posted changes gather in a log that Delta reads, CancelUpdates
 * undoes and MergeChangeLog accepts.
 */
#include "ClientDataSet.h"
#include "DataTestFixture.h"
#include "platform/core/DateTime.h"
#include "platform/core/Format.h"
#include <gtest/gtest.h>

// The cursor visits a row for each kind of value: row 1 has filled columns, row 2 a zero and a
// False, row 3 a Null number, and row 5 a date with a time of day.
TEST(ClientDataSet, OpensOnPacketWithTypedFieldsAndTextRendering)
{
    TClientDataSet ds;
    ds.SetData(GoodsPacket());
    ASSERT_TRUE(ds.Active());
    EXPECT_EQ(ds.FieldCount(), 8);
    EXPECT_EQ(ds.RecordCount(), 5);
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_TRUE(ds.Bof());
    EXPECT_FALSE(ds.Eof());

    // Names ignore case; FindField answers nullptr, FieldByName raises.
    EXPECT_EQ(ds.FieldByName("NAME"), ds.Fields(1));
    EXPECT_EQ(ds.FindField("nothere"), nullptr);
    EXPECT_THROW(ds.FieldByName("nothere"), EDatabaseError);
    EXPECT_EQ(ds.FieldDefs().Count(), 8);
    EXPECT_EQ(ds.FieldDefs()[2].DataType, TFieldType::ftFloat);

    EXPECT_EQ(ds.FieldByName("Name")->AsString(), "苹果");
    EXPECT_EQ(ds.FieldByName("Num")->AsString(), "12.5");
    EXPECT_DOUBLE_EQ(ds.FieldByName("Num")->AsFloat(), 12.5);
    EXPECT_EQ(ds.FieldByName("BilType")->AsInteger(), 2);
    EXPECT_EQ(ds.FieldByName("BilType")->AsString(), "2");
    EXPECT_EQ(ds.FieldByName("IsCheck")->AsString(), "True");
    EXPECT_TRUE(ds.FieldByName("IsCheck")->AsBoolean());
    // The column is a date with time, yet a value at midnight renders as the date alone. Row 5
    // lies half a day later and so shows its time, as checked further down.
    EXPECT_EQ(ds.FieldByName("Date")->AsString(), "2024-03-01");
    EXPECT_EQ(ds.FieldByName("Date")->AsVariant().type(), VarType::Date);

    ds.Next();
    // A stored zero renders as "0", which keeps it apart from the Null of the next record, whose
    // text is blank.
    EXPECT_EQ(ds.FieldByName("Num")->AsString(), "0");
    EXPECT_EQ(ds.FieldByName("IsCheck")->AsString(), "False");
    ds.Next();
    // Null renders as "" and reads as 0.
    EXPECT_TRUE(ds.FieldByName("Num")->IsNull());
    EXPECT_EQ(ds.FieldByName("Num")->AsString(), "");
    EXPECT_EQ(ds.FieldByName("Num")->AsFloat(), 0.0);
    EXPECT_TRUE(ds.FieldByName("Num")->AsVariant().isNull());
    ds.Last();
    EXPECT_EQ(ds.FieldByName("Date")->AsString(), "2024-03-01 12:00:00");
    // A text that is no number raises on AsInteger.
    EXPECT_THROW(ds.FieldByName("Name")->AsInteger(), EConvertError);
}

// A field's text at a record of the store, read without moving there, is
// the text AsString gives at that record, for every kind of column, nulls
// included; past the records it is blank.
TEST(ClientDataSet, TextAtARecordIsTheTextAtThatRecord)
{
    TClientDataSet ds;
    ds.SetData(GoodsPacket());
    ds.Last();
    for (int f = 0; f < ds.FieldCount(); ++f) {
        TField* field = ds.Fields(f);
        SCOPED_TRACE(field->FieldName());
        // Holds the expected texts in cursor order. With no index and no filter that is also the
        // order of the store, so want[0] belongs to the record with RecNo 1.
        std::vector<std::string> want;
        for (ds.First(); !ds.Eof(); ds.Next())
            want.push_back(field->AsString());
        // Parks the cursor on a known record, so that an AsStringAt that moved it would show in
        // the RecNo check after the loop.
        ds.SetRecNo(2);
        for (std::uint32_t rec = 0; rec < want.size(); ++rec)
            EXPECT_EQ(field->AsStringAt(rec), want[rec]);
        EXPECT_EQ(ds.RecNo(), 2);
        // The store is numbered from 0, so with five records index 5 is the first one past the
        // end.
        EXPECT_EQ(field->AsStringAt(static_cast<std::uint32_t>(want.size())), "");
    }
    // Store index 2 is the third row, the one whose Num is Null; index 4 below is the fifth row.
    EXPECT_EQ(ds.FieldByName("Num")->AsStringAt(2), "");
    EXPECT_EQ(ds.FieldByName("Date")->AsStringAt(4), "2024-03-01 12:00:00");
}

// AsFloat and AsInteger read stored numbers straight from the record: the
// same figures as the value's own conversions give, for every kind of
// column (integers in and out of the int range, large integers, reals,
// dates, Booleans, numeric and other texts, Nulls), and an integer past
// the int range still raises.
TEST(ClientDataSet, NumbersReadAsTheirValuesConvert)
{
    TDataPacket p;
    p.Columns = {{"I", TFieldType::ftInteger}, {"L", TFieldType::ftLargeint}, {"F", TFieldType::ftFloat},
                 {"C", TFieldType::ftCurrency}, {"D", TFieldType::ftDate}, {"B", TFieldType::ftBoolean},
                 {"S", TFieldType::ftString, 20}};
    // The first row holds a large integer past the int range and a text with a fraction. The
    // second holds the lowest int, written as -2147483647 - 1 because the literal 2147483648 does
    // not fit an int. The third is Null throughout.
    p.Rows = {
        {Variant(7), Variant(static_cast<long long>(1) << 40), Variant(2.5), Variant(-3.125), Variant::fromDate(45000.5), Variant(true),
         Variant("12.75")},
        {Variant(-2147483647 - 1), Variant(-5LL), Variant(-0.5), Variant(1e15), Variant::fromDate(1.0), Variant(false), Variant("8")},
        {Variant::null(), Variant::null(), Variant::null(), Variant::null(), Variant::null(), Variant::null(), Variant::null()},
    };
    TClientDataSet ds;
    ds.SetData(p);
    ASSERT_EQ(ds.RecordCount(), 3);
    for (ds.First(); !ds.Eof(); ds.Next())
        for (int c = 0; c < ds.FieldCount(); ++c) {
            TField* f = ds.Fields(c);
            SCOPED_TRACE(f->FieldName() + " " + std::to_string(ds.RecNo()));
            // The variant is the yardstick: the expected figures come from converting it here, and
            // the field's direct reads must agree with them.
            const Variant v = f->AsVariant();
            const double asValue = v.isEmptyOrNull() ? 0.0 : v.isString() ? StrToFloat(v.asString()) : v.toDouble();
            EXPECT_EQ(f->AsFloat(), asValue);
            // Records whether the value's own conversion raises. The field must then raise too, so
            // no list of failing cells is needed: for 1 << 40 in column L both sides have to
            // refuse.
            bool raises = false;
            int whole = 0;
            try {
                // A date is cut to its whole days by the cast, so 45000.5 is expected to read as
                // 45000. Other values that are neither Null nor text use toInt.
                whole = v.isEmptyOrNull()             ? 0
                        : v.isString()                ? StrToInt(v.asString())
                        : v.type() == VarType::Date ? static_cast<int>(v.toDouble())
                                                      : v.toInt();
            } catch (const std::exception&) {
                raises = true;
            }
            if (raises)
                EXPECT_ANY_THROW(f->AsInteger());
            else
                EXPECT_EQ(f->AsInteger(), whole);
        }
    // By hand: the first row's integer, real and large integer.
    ds.First();
    EXPECT_EQ(ds.FieldByName("I")->AsInteger(), 7);
    EXPECT_EQ(ds.FieldByName("F")->AsFloat(), 2.5);
    // 1 << 40 is 1099511627776, a power of two that a double holds exactly, so plain equality will
    // do. The same value does not fit an int, hence the raise on the next line.
    EXPECT_EQ(ds.FieldByName("L")->AsFloat(), 1099511627776.0);
    EXPECT_ANY_THROW(ds.FieldByName("L")->AsInteger());
    EXPECT_EQ(ds.FieldByName("D")->AsFloat(), 45000.5);
}

TEST(ClientDataSet, CursorWalksBothWaysWithEofAndBof)
{
    TClientDataSet ds;
    ds.SetData(GoodsPacket());
    // VisibleGids walks to the end and leaves the cursor there. Eof is then set, but RecNo still
    // names the last record, 5, and not a place behind it.
    EXPECT_EQ(VisibleGids(ds).size(), 5u);
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 5);

    ds.Last();
    EXPECT_TRUE(ds.Eof());
    int n = 0;
    // Reaching record 1 does not set Bof; only a Prior that finds nothing before it does. From
    // record 5 that takes four moves and one failed step, so n is 5 and RecNo stays at 1.
    while (!ds.Bof()) {
        ++n;
        ds.Prior();
    }
    EXPECT_EQ(n, 5);
    EXPECT_EQ(ds.RecNo(), 1);

    ds.SetRecNo(3);
    EXPECT_EQ(ds.FieldByName("Name")->AsString(), "apple");
    // MoveBy returns the distance really covered, with its sign. From record 3 only two records
    // follow, so a request for 10 gives 2 and stops on record 5.
    EXPECT_EQ(ds.MoveBy(10), 2);
    EXPECT_EQ(ds.RecNo(), 5);
    EXPECT_EQ(ds.MoveBy(-2), -2);
    EXPECT_EQ(ds.RecNo(), 3);

    // A bookmark names a record, not a position. "apple" is third in packet order and first once
    // sorted by Name, and the bookmark must still lead to it after the sort and the move to the
    // last record.
    TBookmark b = ds.GetBookmark();
    ds.SetIndexFieldNames("Name");
    ds.Last();
    ASSERT_TRUE(ds.BookmarkValid(b));
    ds.GotoBookmark(b);
    EXPECT_EQ(ds.FieldByName("Name")->AsString(), "apple");

    ds.Close();
    EXPECT_FALSE(ds.Active());
    EXPECT_EQ(ds.RecNo(), 0);
    EXPECT_THROW(ds.FieldByName("Name"), EDatabaseError);
}

TEST(ClientDataSet, EmptyDataSetIsBothEofAndBof)
{
    TClientDataSet ds;
    TDataPacket p = GoodsPacket();
    // Only the rows go; the columns stay. Fields can therefore still be found and read as Null,
    // while Edit and Delete raise because there is no current record.
    p.Rows.clear();
    ds.SetData(p);
    EXPECT_TRUE(ds.Eof());
    EXPECT_TRUE(ds.Bof());
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_EQ(ds.RecordCount(), 0);
    EXPECT_TRUE(ds.FieldByName("Name")->IsNull());
    EXPECT_THROW(ds.Edit(), EDatabaseError);
    EXPECT_THROW(ds.Delete(), EDatabaseError);
}

TEST(ClientDataSet, MalformedPacketIsRefused)
{
    TClientDataSet ds;
    TDataPacket p = GoodsPacket();
    // Leaves row 2 with seven values for eight columns, which must be refused before the data set
    // becomes active.
    p.Rows[1].pop_back();
    EXPECT_THROW(ds.SetData(p), EDatabaseError);
    EXPECT_FALSE(ds.Active());

    p = GoodsPacket();
    // Column 3 is BilType, an integer column. The row has the right length this time, so the
    // failure comes from converting the text and is an EConvertError instead of an EDatabaseError.
    p.Rows[0][3] = Variant("not a number");
    EXPECT_THROW(ds.SetData(p), EConvertError);
    EXPECT_FALSE(ds.Active());
}

TEST(ClientDataSet, OpenWithoutProviderOrPacketRaises)
{
    TClientDataSet ds;
    // Neither a packet nor a provider was given, so Open has nothing to load from.
    EXPECT_THROW(ds.Open(), EDatabaseError);
    EXPECT_THROW(ds.CreateDataSet(), EDatabaseError);   // no field definitions
}

TEST(ClientDataSet, IndexFieldNamesSortsStablyByCollation)
{
    TClientDataSet ds;
    ds.SetData(GoodsPacket());
    // Texts: ASCII letters ignore case, hanzi follow GBK order (pinyin for common ones).
    ds.SetIndexFieldNames("Name");
    std::vector<std::string> names;
    for (ds.First(); !ds.Eof(); ds.Next())
        names.push_back(ds.FieldByName("Name")->AsString());
    EXPECT_EQ(names, (std::vector<std::string>{"apple", "Banana", "O'Brien", "苹果", "香蕉"}));

    // Stable: equal BilType keep their original order; Null first for numbers.
    ds.SetIndexFieldNames("BilType");
    // In packet order BilType is 2, 3, 12, 13, 2. The sort compares numbers, since as texts 12 and
    // 13 would come before 2, and the two records with 2 keep their order, 0000100001 before
    // 0000200002.
    EXPECT_EQ(VisibleGids(ds), (std::vector<std::string>{"0000100001", "0000200002", "0000100002", "0000100003",
                                                         "0000200001"}));
    ds.SetIndexFieldNames("Num");
    EXPECT_EQ(VisibleGids(ds).front(), "0000100003");
    // The first name is the main key. The four records with Red F come first, ordered by date as
    // 02-29, 03-01, 03-01 12:00 and 04-01; the single T follows although its date, 03-05, is
    // earlier than the last of them.
    ds.SetIndexFieldNames("Red;Date");
    EXPECT_EQ(VisibleGids(ds), (std::vector<std::string>{"0000200001", "0000100001", "0000200002", "0000100003",
                                                         "0000100002"}));
    // An empty list drops the sort and brings back the packet's own order.
    ds.SetIndexFieldNames("");
    EXPECT_EQ(VisibleGids(ds).front(), "0000100001");
    EXPECT_THROW(ds.SetIndexFieldNames("Nope"), EDatabaseError);
}

TEST(ClientDataSet, LocateOnOneOrSeveralFieldsWithOptions)
{
    TClientDataSet ds;
    ds.SetData(GoodsPacket());
    // One search and its outcome. For several fields the values form an array in the order of the
    // field names.
    struct Case {
        const char* fields;
        Variant values;
        TLocateOptions options;
        const char* expectGid;   // nullptr: not found
    };
    const Case cases[] = {
        {"Gid", Variant("0000100003"), 0, "0000100003"},
        {"gid", Variant("0000100003  "), 0, "0000100003"},            // trailing blanks ignored
        {"Name", Variant("APPLE"), 0, nullptr},                        // case counts without the option
        {"Name", Variant("APPLE"), loCaseInsensitive, "0000100003"},
        {"Name", Variant("Ban"), loPartialKey, "0000200001"},
        {"Name", Variant("ban"), loPartialKey, nullptr},
        {"Name", Variant("ban"), loPartialKey | loCaseInsensitive, "0000200001"},
        {"BilType", Variant(12), 0, "0000100003"},
        {"BilType", Variant("13"), 0, "0000200001"},                   // text read as a number
        {"Num", Variant::null(), 0, "0000100003"},                     // Null finds Null
        {"Date", Variant("2024-02-29"), 0, "0000200001"},
        {"IsCheck;BilType", VarArrayOf({Variant(true), Variant(13)}), 0, "0000200001"},
        {"IsCheck;BilType", VarArrayOf({Variant(false), Variant(13)}), 0, nullptr},
        {"Name;Red", VarArrayOf({Variant("香蕉"), Variant("T")}), 0, "0000100002"},
    };
    for (const Case& c : cases) {
        // Starts from record 2 each time, so a failed search can be seen to leave the cursor
        // alone. The last case matches record 2 itself, which shows that the current record takes
        // part in the search.
        ds.SetRecNo(2);
        bool found = ds.Locate(c.fields, c.values, c.options);
        SCOPED_TRACE(c.fields);
        EXPECT_EQ(found, c.expectGid != nullptr);
        if (c.expectGid)
            EXPECT_EQ(ds.FieldByName("Gid")->AsString(), c.expectGid);
        else
            EXPECT_EQ(ds.RecNo(), 2);   // stays where it was
    }
    // Two field names need an array of two values, so a single value raises. An unknown field
    // raises as well and is not reported as "not found".
    EXPECT_THROW(ds.Locate("Name;Red", Variant("x")), EDatabaseError);
    EXPECT_THROW(ds.Locate("Nope", Variant("x")), EDatabaseError);
}

TEST(ClientDataSet, LocateSeesOnlyFilteredRecords)
{
    TClientDataSet ds;
    ds.SetData(GoodsPacket());
    ds.SetFilter("BilType=2");
    ds.SetFiltered(true);
    // The filter leaves records 1 and 5. This name belongs to record 2, whose BilType is 3, so it
    // is in the store but cannot be found.
    EXPECT_FALSE(ds.Locate("Name", Variant("香蕉")));
    EXPECT_TRUE(ds.Locate("Name", Variant("O'Brien")));
}

TEST(ClientDataSet, CreateDataSetFromFieldDefsAndAppendRecords)
{
    TClientDataSet ds;
    ds.FieldDefs().Add("Code", TFieldType::ftString, 4);
    ds.FieldDefs().Add("Qty", TFieldType::ftInteger);
    ds.FieldDefs().Add("Price", TFieldType::ftCurrency);
    ds.FieldDefs().Add("When", TFieldType::ftDate);
    ds.FieldDefs().Add("Blob", TFieldType::ftBlob);
    ds.CreateDataSet();
    EXPECT_TRUE(ds.Active());
    EXPECT_TRUE(ds.IsEmpty());

    ds.Append();
    ds.FieldByName("Code")->SetAsString("商品编码");     // 8 GBK bytes cut to 4: two hanzi
    // Blanks around a number are dropped when the text is converted, so 42 is stored.
    ds.FieldByName("Qty")->SetAsString(" 42 ");
    ds.FieldByName("Price")->SetAsFloat(3.25);
    ds.FieldByName("When")->SetAsString("2024-03-05");
    // The bytes include 0 and 255 to show that a blob is neither ended at a zero nor treated as
    // text.
    ds.FieldByName("Blob")->SetAsBytes(Bytes{0, 1, 2, 255});
    ds.Post();
    // Appends and posts in one call, which is why the count below is 2 without another Post. Three
    // values are given for five columns; the columns left over, When among them, stay Null.
    ds.AppendRecord({Variant("B"), Variant(7), Variant(1.5)});

    EXPECT_EQ(ds.RecordCount(), 2);
    ds.First();
    EXPECT_EQ(ds.FieldByName("Code")->AsString(), "商品");
    EXPECT_EQ(ds.FieldByName("Qty")->AsInteger(), 42);
    EXPECT_EQ(ds.FieldByName("Price")->AsString(), "3.25");
    EXPECT_EQ(ds.FieldByName("When")->AsString(), "2024-03-05");
    EXPECT_EQ(ds.FieldByName("Blob")->AsBytes(), (Bytes{0, 1, 2, 255}));
    EXPECT_EQ(ds.FieldByName("Blob")->AsVariant().type(), VarType::Bytes);
    ds.Next();
    EXPECT_TRUE(ds.FieldByName("When")->IsNull());

    // An empty text clears a number; a bad one raises and leaves the record in edit.
    ds.Edit();
    ds.FieldByName("Qty")->SetAsString("");
    EXPECT_TRUE(ds.FieldByName("Qty")->IsNull());
    EXPECT_THROW(ds.FieldByName("Qty")->SetAsString("abc"), EConvertError);
    // Cancel also takes back the clearing that had succeeded, so Qty is again the 7 given to
    // AppendRecord.
    ds.Cancel();
    EXPECT_EQ(ds.FieldByName("Qty")->AsInteger(), 7);

    // Writing outside edit state is refused.
    EXPECT_THROW(ds.FieldByName("Qty")->SetAsInteger(1), EDatabaseError);

    // Data hands the records back as a packet, with values as they were stored: the first Code is
    // the text already cut to size. Column 3 is When.
    TDataPacket back = ds.Data();
    ASSERT_EQ(back.RowCount(), 2);
    EXPECT_EQ(back.Rows[0][0], Variant("商品"));
    EXPECT_EQ(back.Columns[3].DataType, TFieldType::ftDate);
}

TEST(ClientDataSet, InsertGoesAtCursorAndSortedPostFindsItsPlace)
{
    TClientDataSet ds;
    ds.SetData(GoodsPacket());
    ds.SetRecNo(2);
    ds.Insert();
    ds.FieldByName("Gid")->SetAsString("NEW");
    ds.Post();
    // The position has to be checked before VisibleGids is called, as that moves the cursor to the
    // end. RecNo counts from 1 and the list from 0, so the new record is number 2 there and entry
    // 1 here.
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(VisibleGids(ds)[1], "NEW");

    ds.SetIndexFieldNames("Gid");
    // With an index active, Append does not decide the final place. On Post the record moves
    // behind "0000100002" and before "0000100003", and the cursor follows it to position 3.
    ds.Append();
    ds.FieldByName("Gid")->SetAsString("0000100002A");
    ds.Post();
    EXPECT_EQ(ds.FieldByName("Gid")->AsString(), "0000100002A");
    EXPECT_EQ(ds.RecNo(), 3);
}

TEST(ClientDataSet, ChangeLogGivesDeltaAndCancelUpdatesRestores)
{
    TClientDataSet ds;
    ds.SetData(GoodsPacket());
    // Records that arrive with SetData are the starting point and do not count as changes.
    EXPECT_EQ(ds.ChangeCount(), 0);

    ds.Edit();
    ds.FieldByName("Num")->SetAsFloat(99);
    ds.Post();
    ds.Edit();   // a second edit of the same record keeps the first original
    ds.FieldByName("Num")->SetAsFloat(100);
    ds.Post();
    EXPECT_EQ(ds.UpdateStatus(), TUpdateStatus::usModified);

    ds.Append();
    ds.FieldByName("Gid")->SetAsString("X1");
    ds.Post();
    ds.Append();
    ds.FieldByName("Gid")->SetAsString("X2");
    ds.Post();
    ds.Delete();   // deleting an inserted record drops it from the log

    // Deletes a record that came with the packet. Unlike X2 it has to stay in the log, since its
    // old values are needed for the delta. The count is then 5 + 1 - 1 = 5.
    ds.Locate("Gid", Variant("0000100002"));
    ds.Delete();
    EXPECT_EQ(ds.RecordCount(), 5);
    EXPECT_EQ(ds.ChangeCount(), 3);

    TDelta d = ds.Delta();
    d.Validate();
    ASSERT_EQ(d.Rows.size(), 3u);
    EXPECT_EQ(d.ModifyCount(), 1);
    EXPECT_EQ(d.InsertCount(), 1);
    EXPECT_EQ(d.DeleteCount(), 1);
    EXPECT_EQ(d.Rows[0].Kind, TUpdateKind::ukModify);
    // Column 2 is Num. The row pairs the value as loaded, 12.5, with the last one posted, 100; the
    // 99 in between leaves no trace.
    EXPECT_EQ(d.Rows[0].OldValues[2], Variant(12.5));
    EXPECT_EQ(d.Rows[0].NewValues[2], Variant(100.0));
    EXPECT_EQ(d.Rows[1].Kind, TUpdateKind::ukInsert);
    EXPECT_EQ(d.Rows[1].NewValues[0], Variant("X1"));
    EXPECT_EQ(d.Rows[2].Kind, TUpdateKind::ukDelete);
    EXPECT_EQ(d.Rows[2].OldValues[0], Variant("0000100002"));

    // Undoes the three logged changes together: Num is 12.5 again, X1 is gone, and the deleted
    // record returns to its old place as the second.
    ds.CancelUpdates();
    EXPECT_EQ(ds.ChangeCount(), 0);
    EXPECT_EQ(VisibleGids(ds), (std::vector<std::string>{"0000100001", "0000100002", "0000100003", "0000200001",
                                                         "0000200002"}));
    ds.First();
    EXPECT_EQ(ds.FieldByName("Num")->AsFloat(), 12.5);

    ds.Edit();
    ds.FieldByName("Num")->SetAsFloat(1);
    ds.Post();
    // The counterpart of CancelUpdates: the log is emptied but the new value stays, so it becomes
    // the state later changes are measured against.
    ds.MergeChangeLog();
    EXPECT_EQ(ds.ChangeCount(), 0);
    EXPECT_EQ(ds.FieldByName("Num")->AsFloat(), 1.0);
}

TEST(ClientDataSet, NavigationPostsAModifiedRecordAndCancelsAnUntouchedInsert)
{
    TClientDataSet ds;
    ds.SetData(GoodsPacket());
    // Leaving a record ends its edit in one of two ways: a record with a written field is posted,
    // while a new one without any is dropped.
    ds.Edit();
    ds.FieldByName("Name")->SetAsString("梨");
    ds.Next();   // posts
    EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
    ds.First();
    EXPECT_EQ(ds.FieldByName("Name")->AsString(), "梨");

    ds.Append();
    ds.First();  // nothing typed: the new record goes away
    EXPECT_EQ(ds.RecordCount(), 5);
    // The one change is the edited Name from above; the abandoned record adds nothing to the log.
    EXPECT_EQ(ds.ChangeCount(), 1);
}

TEST(ClientDataSet, ReadOnlyAndRequiredFieldsAreEnforced)
{
    TClientDataSet ds;
    TDataPacket p = GoodsPacket();
    // The flag belongs to the column. Edit on the record still succeeds, and only the write to Gid
    // raises.
    p.Columns[0].ReadOnly = true;
    ds.SetData(p);
    ds.Edit();
    EXPECT_THROW(ds.FieldByName("Gid")->SetAsString("x"), EDatabaseError);
    ds.Cancel();

    TClientDataSet t;
    // The last argument marks the field as required. This is checked by Post and not by Append, so
    // the field may be empty while the record is being filled in.
    t.FieldDefs().Add("Must", TFieldType::ftInteger, 0, true);
    t.CreateDataSet();
    t.Append();
    // A refused Post leaves the new record open, so the missing value can be set and the same
    // record posted again, giving one record in the end.
    EXPECT_THROW(t.Post(), EDatabaseError);
    t.FieldByName("Must")->SetAsInteger(1);
    t.Post();
    EXPECT_EQ(t.RecordCount(), 1);
}

TEST(ClientDataSet, EventsFireAroundOpenAndClose)
{
    TClientDataSet ds;
    std::vector<std::string> seen;
    ds.BeforeOpen = [&](TClientDataSet*) { seen.push_back("BeforeOpen"); };
    // Reading the count inside the handler shows that AfterOpen fires once the records are there.
    // SetData below is what opens the data set and so sets off the first two events.
    ds.AfterOpen = [&](TClientDataSet* d) { seen.push_back("AfterOpen " + std::to_string(d->RecordCount())); };
    ds.BeforeClose = [&](TClientDataSet*) { seen.push_back("BeforeClose"); };
    ds.AfterClose = [&](TClientDataSet*) { seen.push_back("AfterClose"); };
    ds.SetData(GoodsPacket());
    ds.Close();
    EXPECT_EQ(seen, (std::vector<std::string>{"BeforeOpen", "AfterOpen 5", "BeforeClose", "AfterClose"}));
}
