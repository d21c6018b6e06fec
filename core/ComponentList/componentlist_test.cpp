/*
 * Drives a ComponentList directly and compares positions, counts and entry items after each
 * change. It covers the choice of free numbers, the lookups and the rebuild of an entry when a
 * component starts.
 */
#include "core/ComponentList/componentlist.h"

#include <gtest/gtest.h>

namespace {

ComponentEntry entry(qint32 index, const QString &progId, const QString &tag = QString())
{
    ComponentEntry e;
    e.myIndex = index;
    // Upper-cased here because Append stores the entry as it is given; the item 2 expected below
    // is therefore "A.A" for "A.a".
    e.progId = progId.toUpper();
    e.tag = tag;
    return e;
}

} // namespace

TEST(ComponentList, NextFreeIndexReusesTheLowestGap)
{
    ComponentList list;
    EXPECT_EQ(list.NextFreeIndex(), 1);
    list.Append(entry(1, "A.a"));
    list.Append(entry(2, "B.b"));
    list.Append(entry(3, "C.c"));
    EXPECT_EQ(list.NextFreeIndex(), 4);
    list.RemoveEntry(2);
    // Entries 1 and 3 remain, so the gap at 2 is taken before 4.
    EXPECT_EQ(list.NextFreeIndex(), 2);
    list.RemoveEntry(7); // none: nothing happens
    EXPECT_EQ(list.count(), 2);
}

TEST(ComponentList, FindsCompareUpperCasedAndTakeTheFirstMatch)
{
    ComponentList list;
    list.Append(entry(1, "PlumeBaseHp.clsBaseHp", "窗体调用"));
    list.Append(entry(2, "PlumeWorkDjWlJH.clsWorkDjWlJH", "abc"));
    list.Append(entry(3, "PlumeWorkDjWlJH.clsWorkDjWlJH", "xyz"));
    EXPECT_EQ(list.FindEntryByIndex(3), 3);
    EXPECT_EQ(list.FindEntryByIndex(9), -1);
    // Entries 2 and 3 share this ProgID and the earlier position is returned; only the tag,
    // compared without regard to case, leads to 3 further down.
    EXPECT_EQ(list.FindEntryByProgID("plumeworkdjwljh.CLSWORKDJWLJH"), 2);
    EXPECT_EQ(list.FindEntryByProgID("Nothing.here"), -1);
    EXPECT_EQ(list.FindEntryByProgIDAndTag("plumeworkdjwljh.clsworkdjwljh", "XYZ"), 3);
    EXPECT_EQ(list.FindEntryByProgIDAndTag("plumeworkdjwljh.clsworkdjwljh", "other"), -1);
}

TEST(ComponentList, UpdateOnStartRebuildsTheEntryAtTheEnd)
{
    ComponentList list;
    list.Append(entry(1, "A.a", "t"));
    list.Append(entry(2, "B.b"));
    ASSERT_TRUE(list.UpdateEntryOnStart(1, 77, "进货", "START"));
    ASSERT_EQ(list.count(), 2);
    // Entry 2 has moved up to position 1, because the updated entry 1 was removed and appended.
    EXPECT_EQ(list.entry(1).myIndex, 2);
    const ComponentEntry &e = list.entry(2);
    EXPECT_EQ(e.item(1), Variant(1));
    EXPECT_EQ(e.item(2), Variant("A.A"));
    EXPECT_EQ(e.item(3), Variant("t"));
    EXPECT_EQ(e.item(5), Variant(77));
    EXPECT_EQ(e.item(6), Variant("进货"));
    EXPECT_EQ(e.item(7), Variant("START"));
    EXPECT_EQ(list.item(2, 5), Variant(77));
    // Position 3 is past the two entries, so item() returns an empty Variant instead of reaching
    // into the list.
    EXPECT_TRUE(list.item(3, 1).isEmpty());
    EXPECT_FALSE(list.UpdateEntryOnStart(5, 1, "x", "START"));
}
