/*
 * Checks a growable list of pointers: which indexes insert and remove accept, how capacity grows,
 * and how find, iteration and sort work through the typed view. The plain list holds addresses of
 * static ints, so the tests compare pointers and have nothing to free. The owning list holds heap
 * objects that bump a counter in their destructor, which makes each deletion visible.
 */
#include "framework/PtrVector.h"
#include "framework/String.h"

#include <gtest/gtest.h>

namespace {
int values[30];

struct Counted {
    explicit Counted(int* deaths) : deaths(deaths) {}
    ~Counted() { ++*deaths; }
    int* deaths;
};
} // namespace

TEST(PtrVector, InsertOnlyInsideTheElements) {
    PtrVector v;
    // An empty list has no element to insert before, so even index 0 is refused; adding at the end
    // is left to append.
    EXPECT_EQ(v.insert(&values[0], 0), 0);
    EXPECT_EQ(v.append(&values[1]), 1);
    EXPECT_EQ(v.insert(&values[2], 1), 0); // index == count
    EXPECT_EQ(v.insert(&values[0], -1), 0);
    EXPECT_EQ(v.insert(&values[0], 0), 1);
    ASSERT_EQ(v.count(), 2);
    EXPECT_EQ(v.at(0), &values[0]);
    EXPECT_EQ(v.at(1), &values[1]);
}

TEST(PtrVector, RemoveIgnoresBadIndexes) {
    PtrVector v;
    for (int i = 0; i < 3; ++i)
        v.append(&values[i]);
    v.remove(-1);
    v.remove(3);
    EXPECT_EQ(v.count(), 3);
    v.remove(1);
    ASSERT_EQ(v.count(), 2);
    EXPECT_EQ(v.at(1), &values[2]);
    v.clear();
    EXPECT_EQ(v.count(), 0);
    EXPECT_EQ(v.capacity(), 10);
}

TEST(PtrVector, GrowsByItsStepAndKeepsOrder) {
    PtrVector v(10, 10);
    for (int i = 0; i < 11; ++i)
        ASSERT_EQ(v.append(&values[i]), 1);
    // The eleventh element does not fit in 10 slots, so one step of 10 is added. Below, the sixth
    // element takes 5 slots to 10 in the same way.
    EXPECT_EQ(v.capacity(), 20);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(v.at(i), &values[i]);
    PtrVector small(5, 5);
    for (int i = 0; i < 6; ++i)
        small.append(&values[i]);
    EXPECT_EQ(small.capacity(), 10);
}

// Filling a list of n elements copies O(n) slots: a long list grows by a
// proportion of its size, a short one by its own step.
TEST(PtrVector, ALongListGrowsByAProportionOfItsSize) {
    for (int32_t step : {10, 5}) {
        PtrVector v(step, step);
        int32_t capacity = v.capacity();
        int growths = 0;
        int64_t copied = 0;
        for (int32_t i = 0; i < 200000; ++i) {
            int32_t before = v.count();
            ASSERT_EQ(v.append(&values[i % 30]), 1);
            if (v.capacity() == capacity) continue;
            ++growths;
            // The elements present before the append are the ones that had to move to the larger
            // array.
            copied += before;
            if (capacity < PtrVector::kLargeList)
                EXPECT_EQ(v.capacity(), capacity + step);
            else
                EXPECT_GE(v.capacity(), capacity + capacity / 2);
            capacity = v.capacity();
        }
        EXPECT_EQ(v.at(199999), &values[199999 % 30]);
        // The first term allows for growth by fixed steps up to kLargeList. The other 40 are ample
        // for the rest, since growing by half 40 times multiplies the capacity by about 11
        // million.
        EXPECT_LT(growths, PtrVector::kLargeList / step + 40) << step;
        // 800000 is four slot copies for each of the 200000 elements.
        EXPECT_LT(copied, 800000) << step;
    }
}

TEST(PtrVector, FindGivesTheFirstMatch) {
    PtrVectorOf<String> v;
    String a("x"), b("y"), c("y");
    String key("y");
    EXPECT_EQ(v.find(&key, compareStrings), -1);
    v.append(&a);
    v.append(&b);
    v.append(&c);
    EXPECT_EQ(v.find(&key, compareStrings), 1);
    String none("z");
    EXPECT_EQ(v.find(&none, compareStrings), -1);
}

TEST(PtrVector, TypedViewIterationAndSort) {
    PtrVectorOf<String> v;
    String c("c"), a("a"), b("b");
    v.append(&c);
    v.append(&a);
    v.append(&b);
    // compareStringPtrs takes the addresses of slots, as qsort passes them, while compareStrings
    // takes the strings themselves.
    v.sort(compareStringPtrs);
    std::string joined;
    for (String* s : v)
        joined += s->text();
    EXPECT_EQ(joined, "abc");
}

TEST(OwningPtrVector, DeletesWhatItDrops) {
    int deaths = 0;
    {
        OwningPtrVector<Counted> v;
        for (int i = 0; i < 4; ++i)
            v.append(new Counted(&deaths));
        v.remove(7);
        EXPECT_EQ(deaths, 0);
        v.remove(0);
        EXPECT_EQ(deaths, 1);
        // release() takes the object out without deleting it, so the caller has to.
        Counted* kept = v.release(0);
        EXPECT_EQ(deaths, 1);
        delete kept;
        EXPECT_EQ(deaths, 2);
        EXPECT_EQ(v.count(), 2);
    }
    // Of the four objects one went by remove, one by the explicit delete, and the last two with
    // the list at the end of the scope.
    EXPECT_EQ(deaths, 4);
    OwningPtrVector<Counted> w;
    w.append(new Counted(&deaths));
    w.clear();
    EXPECT_EQ(deaths, 5);
    EXPECT_EQ(w.count(), 0);
}
