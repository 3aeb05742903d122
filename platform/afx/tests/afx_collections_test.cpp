// Arrays, lists and maps.
#include <afxcoll.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

// Checks the array, list and map classes by running short sequences of edits and comparing the
// contents after each stage with values worked out by hand or held in a std::map. The three tests
// share no state, but within a test each expectation depends on the edits before it, so moving one
// edit changes the later indexes and counts. Objects made with new are deleted by the test itself,
// since the containers hold only their pointers.
TEST(AfxCollections, ArraysInsertRemoveAndGrow)
{
    CStringArray a;
    EXPECT_EQ(a.Add("b"), 0);
    EXPECT_EQ(a.Add(CString("d")), 1);
    a.InsertAt(0, "a");
    // Inserts two copies before "d", so the array is a, b, c, c, d.
    a.InsertAt(2, "c", 2);
    ASSERT_EQ(a.GetSize(), 5);
    EXPECT_STREQ(a[0], "a");
    EXPECT_STREQ(a[2], "c");
    EXPECT_STREQ(a[3], "c");
    EXPECT_STREQ(a.GetAt(a.GetUpperBound()), "d");
    a.RemoveAt(2);
    // After RemoveAt the size is 4. Writing index 6 grows the array to 7 and leaves empty strings
    // at 4 and 5.
    a.SetAtGrow(6, "g");
    ASSERT_EQ(a.GetSize(), 7);
    EXPECT_STREQ(a[4], "");
    // Inserting an element of the array itself into the array.
    a.InsertAt(0, a[6]);
    // The argument refers to an element that the insertion itself moves, so the old a[6] must
    // survive the shift.
    EXPECT_STREQ(a[0], "g");

    CDWordArray d;
    d.SetSize(3);
    EXPECT_EQ(d[2], 0u);
    d[1] = 7;
    CDWordArray copy;
    copy.Copy(d);
    copy.Append(d);
    ASSERT_EQ(copy.GetSize(), 6);
    // Copy gives 0, 7, 0 and Append repeats it, so index 4 is the second 7.
    EXPECT_EQ(copy[4], 7u);
    d.RemoveAll();
    EXPECT_TRUE(d.IsEmpty());

    CArray<int, int> bad;
    EXPECT_THROW(bad.GetAt(0), CException*) << "out of range";
    try {
        bad.RemoveAt(0, 1);
        FAIL();
    } catch (CException* e) {
        EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CInvalidArgException)));
        // The exception is thrown by pointer, so the handler has to release it.
        e->Delete();
    }

    CObject* created = RUNTIME_CLASS(CDWordArray)->CreateObject();
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(created->IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_EQ(CRuntimeClass::FromName("CStringArray"), RUNTIME_CLASS(CStringArray));
    delete created;
}

TEST(AfxCollections, ListPositionsStayValidAcrossEdits)
{
    CList<int, int> l;
    POSITION p2 = l.AddTail(2);
    l.AddHead(1);
    POSITION p4 = l.AddTail(4);
    l.InsertBefore(p4, 3);
    l.InsertAfter(p4, 5);
    std::string order;
    for (POSITION pos = l.GetHeadPosition(); pos;)
        order += char('0' + l.GetNext(pos));
    EXPECT_EQ(order, "12345");
    // Leaves 1, 3, 4, 5. Removing one node must not disturb p4, which is used again below.
    l.RemoveAt(p2);
    EXPECT_EQ(l.GetAt(p4), 4);
    EXPECT_EQ(l.GetCount(), 4);
    EXPECT_EQ(l.RemoveHead(), 1);
    EXPECT_EQ(l.RemoveTail(), 5);
    order.clear();
    for (POSITION pos = l.GetTailPosition(); pos;)
        order += char('0' + l.GetPrev(pos));
    EXPECT_EQ(order, "43");
    EXPECT_EQ(l.Find(4), p4);
    // The search starts after the given position, so the 4 at p4 itself is not found.
    EXPECT_EQ(l.Find(4, p4), nullptr);
    EXPECT_EQ(l.FindIndex(1), p4);

    CStringList s;
    s.AddTail("x");
    s.AddTail(CString("y"));
    EXPECT_NE(s.Find("y"), nullptr);
    EXPECT_STREQ(s.GetTail(), "y");

    struct Item : CObject {
        explicit Item(int v) : value(v) {}
        int value;
    };
    CTypedPtrList<CObList, Item*> items;
    items.AddTail(new Item(1));
    items.AddTail(new Item(2));
    int sum = 0;
    for (POSITION pos = items.GetHeadPosition(); pos;)
        sum += items.GetNext(pos)->value;
    EXPECT_EQ(sum, 3);
    // RemoveHead only unlinks the pointer, so each Item is deleted here.
    while (!items.IsEmpty())
        delete items.RemoveHead();
}

TEST(AfxCollections, MapsAgreeWithAReferenceMapAcrossGrowth)
{
    CMap<DWORD, DWORD, int, int> m;
    std::map<DWORD, int> ref;
    for (DWORD i = 0; i < 2000; ++i) {
        DWORD key = i * 16;  // keys that differ only above the low bits
        m[key] = int(i);
        ref[key] = int(i);
    }
    for (DWORD i = 0; i < 2000; i += 3) {
        EXPECT_TRUE(m.RemoveKey(i * 16));
        ref.erase(i * 16);
    }
    // Stored keys are multiples of 16, so 5 was never present.
    EXPECT_FALSE(m.RemoveKey(5));
    ASSERT_EQ(size_t(m.GetCount()), ref.size());
    std::map<DWORD, int> seen;
    POSITION pos = m.GetStartPosition();
    while (pos) {
        DWORD k;
        int v;
        m.GetNextAssoc(pos, k, v);
        // The visiting order is not fixed, so pairs go into a sorted map. emplace reports false
        // for a repeated key.
        EXPECT_TRUE(seen.emplace(k, v).second) << "key visited twice";
    }
    EXPECT_EQ(seen, ref);
    int v = 0;
    // Key 16 came from i = 1, which the removal loop skipped. Key 0 came from i = 0 and was
    // removed.
    EXPECT_TRUE(m.Lookup(16, v));
    EXPECT_EQ(v, 1);
    EXPECT_FALSE(m.Lookup(0, v));

    CMapStringToString s;
    s.SetAt("Titel", "Sonvix");
    // Indexing an existing key replaces its value, so the count stays 1.
    s["Titel"] = "Neu";
    CString out;
    EXPECT_TRUE(s.Lookup("Titel", out));
    EXPECT_STREQ(out, "Neu");
    EXPECT_FALSE(s.Lookup("titel", out));
    EXPECT_EQ(s.GetCount(), 1);

    CMapStringToPtr p;
    int target = 0;
    p["x"] = &target;
    void* got = nullptr;
    EXPECT_TRUE(p.Lookup("x", got));
    EXPECT_EQ(got, &target);
}
