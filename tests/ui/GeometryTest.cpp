/*
 * Checks rectangle and point arithmetic on small fixed values; a rectangle includes its left and
 * top edges but not its right and bottom ones.
 */
#include "ui/Geometry.h"

#include <gtest/gtest.h>

TEST(Geometry, RectContainsAndIntersects) {
    Rect r(10, 20, 5, 4); // columns 10-14, rows 20-23
    struct Case {
        Point p;
        int inside;
    };
    const Case points[] = {
        {{10, 20}, 1}, {{14, 23}, 1}, {{15, 20}, 0}, {{10, 24}, 0}, {{9, 21}, 0}};
    for (const Case& c : points)
        EXPECT_EQ(r.contains(c.p), c.inside) << c.p.x << "," << c.p.y;
    // Zero width holds no point, not even its own corner.
    EXPECT_FALSE(Rect(0, 0, 0, 5).contains(Point(0, 0)));

    EXPECT_TRUE(r.intersects(Rect(14, 23, 1, 1)));
    EXPECT_FALSE(r.intersects(Rect(15, 20, 3, 3))); // touching the right edge
    EXPECT_FALSE(r.intersects(Rect(10, 16, 5, 4))); // touching the top edge
    // The overlap is columns 12 to 14 and rows 22 to 23, hence 3 x 2.
    EXPECT_EQ(r.intersect(Rect(12, 22, 10, 10)), Rect(12, 22, 3, 2));
    Rect apart = r.intersect(Rect(100, 100, 5, 5));
    EXPECT_EQ(apart.w(), 0);
    EXPECT_EQ(apart.h(), 0);
}

TEST(Geometry, ClampAndPointArithmetic) {
    Rect full(0, 0, 640, 480);
    // The largest valid position is one less than the size.
    EXPECT_EQ(full.clamp(Point(700, -5)), Point(639, 0));
    EXPECT_EQ(full.clamp(Point(3, 4)), Point(3, 4));
    Point a(1, 2);
    // add() changes the point itself, while minus() leaves its arguments alone.
    EXPECT_EQ(a.add(Point(3, 4)), Point(4, 6));
    EXPECT_EQ(a, Point(4, 6));
    EXPECT_EQ(Point::minus(a, Point(1, 1)), Point(3, 5));
    EXPECT_EQ(Point::max(Point(1, 9), Point(5, 2)), Point(5, 9));
    EXPECT_TRUE(a.equals(Point(4, 6)));
}
