/*
 * Unit tests for the record containers and base records: CQVArray's removal, keys, sorting and set
 * operations, the name lookups, CAddItem's defaults and length cuts, CBaseManager's first-Init
 * rule and its deleting on destruction, and CBaseReqItem's tick timing across the 32-bit wrap.
 * Counted records add one to a caller's counter in their destructor, so a test can tell exactly
 * when a container deleted what it held.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/BaseItem.h"
#include "core/ItemRecords.h"
#include "core/QVArray.h"
#include "platform/Clock.h"

namespace {

// A record that counts its destructions.
struct Counted : CObject {
    explicit Counted(int* deaths) : deaths(deaths) {}
    // Each destruction adds one to the shared counter, so a test reads how many Counted records
    // have been deleted so far.
    ~Counted() override { ++*deaths; }
    int* deaths;
};

TEST(QVArray, RemoveItemTakesOnlyTheFirstOccurrenceAndDeletesOwnedRecords) {
    int deaths = 0;
    auto* a = new Counted(&deaths);
    auto* b = new Counted(&deaths);
    {
        CQVArray array(false);
        array.Add(a);
        array.Add(b);
        // a is added twice, so RemoveItem must choose between the two copies; the checks below
        // show the copy at position 0 went and the later one stayed.
        array.Add(a);
        EXPECT_TRUE(array.RemoveItem(a));
        ASSERT_EQ(array.GetSize(), 2);
        EXPECT_EQ(array.GetAt(0), b);
        EXPECT_EQ(array.GetAt(1), a);
        EXPECT_EQ(deaths, 0);  // not owned
        // A pointer that was never added: RemoveItem reports false and the array keeps its two
        // entries.
        EXPECT_FALSE(array.RemoveItem(reinterpret_cast<CObject*>(&deaths)));
    }
    // Leaving the non-owning array's scope deleted neither record, so both can go into the owning
    // array next.
    EXPECT_EQ(deaths, 0);
    {
        // Built with a first record and true, this array owns what it holds: removing b deletes it
        // at once, and the array's destruction deletes a, bringing the count to 2.
        CQVArray owning(a, true);
        owning.Add(b);
        EXPECT_TRUE(owning.RemoveItem(b));
        EXPECT_EQ(deaths, 1);
    }
    EXPECT_EQ(deaths, 2);
}

TEST(QVArray, KeysOnlyFromTheKeyedAdds) {
    CQVArray plain;
    CObject x, y;
    plain.Add(&x);
    plain.Add(&y);
    // Items added without a key read as key 0, also at the out-of-range positions -1 and 2, and
    // key 0 finds nothing.
    for (int i = -1; i < 3; ++i) EXPECT_EQ(plain.GetKeyAt(i), 0);
    EXPECT_EQ(plain.FindByKey(0), nullptr);

    CQVArray keyed;
    keyed.AddWithKey(7, &x);
    keyed.AddWithKeys(9, &y, 11);
    EXPECT_EQ(keyed.FindByKey(9), &y);
    EXPECT_EQ(keyed.GetKeyAt(1), 9);
    EXPECT_EQ(keyed.GetKey2At(0), 11);  // the second key array holds only what AddWithKeys gave
    // The second key array grows only with AddWithKeys, so its positions do not line up with item
    // positions: y sits at position 1, but its second key 11 is at position 0.
    EXPECT_EQ(keyed.GetKey2At(1), 0);
}

TEST(QVArray, SortAppendAndRemoveMany) {
    CItemData c("c"), a("A"), b("b");
    CQVArray array;
    array.Add(&c);
    array.Add(&a);
    array.Add(&b);
    EXPECT_EQ(array.SortItems([](CObject* l, CObject* r) {
        return static_cast<CItemData*>(l)->name.compare(static_cast<CItemData*>(r)->name);
    }),
              2);
    EXPECT_EQ(array.GetAt(0), &a);  // "A" sorts before lower-case letters bytewise

    CQVArray other;
    other.Add(&b);
    CItemData d("d");
    other.Add(&d);
    // Only d is new to array, since b is already there, so one item is appended and the size goes
    // from 3 to 4.
    EXPECT_EQ(array.AppendMissing(&other), 1);
    EXPECT_EQ(array.GetSize(), 4);
    // Both of other's items, b and d, are in array and are removed, leaving c and a.
    EXPECT_EQ(array.RemoveItems(&other), 2);
    EXPECT_EQ(array.GetSize(), 2);
}

TEST(NamedItems, FindAndSortByName) {
    CItemData one("Beta", 1), two("alpha", 2), three("Beta", 3);
    CObject notNamed;
    CQVArray array;
    array.Add(&one);
    array.Add(&notNamed);
    array.Add(&two);
    array.Add(&three);
    // FindNamedItem starts at *index, passes over entries that are not CItemData such as notNamed,
    // and writes the match's position back into index.
    int index = 0;
    EXPECT_EQ(FindNamedItem(&array, "Beta", &index), &one);
    EXPECT_EQ(index, 0);
    index = 1;
    // Starting at 1, the search passes notNamed and "alpha" and stops at the second "Beta" at
    // position 3.
    EXPECT_EQ(FindNamedItem(&array, "Beta", &index), &three);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(FindNamedItem(&array, "beta", &index), nullptr);  // byte comparison

    CQVArray names;
    names.Add(&one);
    names.Add(&two);
    SortNamedItems(&names);
    EXPECT_EQ(names.GetAt(0), &two);  // "alpha" before "Beta" ignoring case

    CStringArray strings{"x", "Y"};
    // Unlike SortNamedItems, this lookup tells case apart: "Y" is found and "y" is not.
    EXPECT_TRUE(StringArrayContains(&strings, "Y"));
    EXPECT_FALSE(StringArrayContains(&strings, "y"));
}

TEST(AddItem, DefaultsAndCuts) {
    CAddItem item;
    EXPECT_STREQ(item.itemNumber, "");
    EXPECT_EQ(item.maxBid, 0);
    EXPECT_EQ(item.createdAuction, nullptr);
    // A negative bid group is stored as 0.
    item.SetBidGroup(-1);
    EXPECT_EQ(item.bidGroup, 0);
    // The item number keeps its first 31 of 40 characters and the user name its first 63 of 80.
    item.SetItemNumber(std::string(40, '1'));
    EXPECT_EQ(std::string(item.itemNumber), std::string(31, '1'));
    item.SetUserName(std::string(80, 'u'));
    EXPECT_EQ(std::string(item.userName).size(), 63u);
    CAuctionArray selection;
    EXPECT_EQ(selection.deletedMarkCount, 0);
    EXPECT_FALSE(selection.OwnsItems());
}

struct FakeApp {};

TEST(BaseManager, FirstInitSetsTheApplicationAndDestructionDeletesEverything) {
    // The application pointer is global, so it is cleared before and after the test to keep other
    // tests from seeing these fake pointers.
    ResetTheAppForTests();
    // The test only compares these pointers and deletes them as FakeApp; it never calls through
    // them.
    auto* first = reinterpret_cast<CWinApp*>(new FakeApp);
    auto* second = reinterpret_cast<CWinApp*>(new FakeApp);
    int deaths = 0;
    {
        CBaseManager a, b;
        a.Init(first, nullptr);
        b.Init(second, nullptr);
        // The second Init leaves the application set by the first.
        EXPECT_EQ(GetTheApp(), first);
        EXPECT_EQ(a.GetNotifyWnd(), nullptr);
        EXPECT_EQ(a.OnCycle(nullptr), 0);
        b.Add(new Counted(&deaths));  // not owned, still deleted with the manager
    }
    EXPECT_EQ(deaths, 1);
    ResetTheAppForTests();
    delete reinterpret_cast<FakeApp*>(first);
    delete reinterpret_cast<FakeApp*>(second);
}

TEST(BaseItem, DumpAddsNothingAndReqItemTimesItsRequest) {
    CBaseItem item;
    EXPECT_EQ(item.Dump(nullptr), nullptr);

    qv::FakeClock clock(1'700'000'000'000, 0xFFFFFFFFull - 15);  // 16 ticks before the 32-bit wrap
    qv::ScopedClock scoped(clock);
    CBaseReqItem request;
    EXPECT_EQ(request.beginTick, 0u);
    request.MarkBegin();
    clock.Advance(32);
    request.MarkEnd();
    // MarkBegin stored 0xFFFFFFF0 and MarkEnd 0x10 after the wrap; the elapsed time is the
    // difference modulo 2^32, 0x10 - 0xFFFFFFF0 = 32.
    EXPECT_EQ(request.GetElapsed(), 32u);
    EXPECT_EQ(TickDiff(0xFFFFFFF0u, 16u), 32u);
    std::string times;
    request.AppendTimes(times);
    EXPECT_EQ(times.substr(0, 3), "BT=");
    // Only the length is compared, so the layout of the two time stamps is fixed here but not
    // their digits.
    EXPECT_EQ(times.size(), std::string("BT=2023.11.14\t22:13:20\tET=2023.11.14\t22:13:20\r\n").size());
    EXPECT_EQ(times.substr(times.size() - 2), "\r\n");
}

}  // namespace
