/*
 * Checks that COwner, given a give-back function, hands each held object to it exactly once: when
 * the owner is destroyed or reset, when another object is moved over it, and when out() is called,
 * while moved-from, released and empty owners give back nothing. GiveBack records each pointer in
 * a shared list that SetUp empties, so each test sees only its own calls.
 */
#include "platform/linux/c_owner.h"

#include <gtest/gtest.h>

#include <vector>

namespace zorim::test {
namespace {

// What the owners under test gave back, in order.
std::vector<int*> freed;

void GiveBack(int* object) {
    freed.push_back(object);
}

using Owner = platform::COwner<int, GiveBack>;
using Freed = std::vector<int*>;

class COwnerTest : public ::testing::Test {
protected:
    // freed lives at namespace scope and outlasts each test, so without this an earlier test's
    // entries would spoil the comparisons.
    void SetUp() override { freed.clear(); }

    int m_first = 1;
    int m_second = 2;
};

TEST_F(COwnerTest, AMovedObjectIsFreedOnceByItsLastOwner) {
    {
        Owner first(&m_first);
        Owner second(std::move(first));
        Owner third;
        third = std::move(second);
        EXPECT_TRUE(freed.empty());
        EXPECT_FALSE(first);
        EXPECT_FALSE(second);
        EXPECT_EQ(third.get(), &m_first);
    }
    EXPECT_EQ(freed, Freed{&m_first});
}

TEST_F(COwnerTest, TakingAnotherObjectFreesTheOneHeld) {
    Owner owner(&m_first);
    Owner other(&m_second);
    owner = std::move(other);
    EXPECT_EQ(freed, Freed{&m_first});

    // Resetting to m_first gives back m_second, which the owner took over from other.
    owner.reset(&m_first);
    EXPECT_EQ(freed, (Freed{&m_first, &m_second}));

    // A call that fills the place afterwards hands its object to the owner.
    int** place = owner.out();
    // out() gives back what is held before handing out its place, so m_first appears a second time
    // and the place starts null.
    EXPECT_EQ(freed, (Freed{&m_first, &m_second, &m_first}));
    EXPECT_EQ(*place, nullptr);
    *place = &m_second;
    EXPECT_EQ(owner.get(), &m_second);
    owner.reset();
    EXPECT_EQ(freed, (Freed{&m_first, &m_second, &m_first, &m_second}));
}

TEST_F(COwnerTest, ReleasedAndEmptyOwnersFreeNothing) {
    {
        Owner empty;
        empty.reset();
        empty.out();
        Owner released(&m_first);
        EXPECT_EQ(released.release(), &m_first);
        EXPECT_FALSE(released);
    }
    EXPECT_TRUE(freed.empty());
}

}  // namespace
}  // namespace zorim::test
