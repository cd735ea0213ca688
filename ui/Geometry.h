/*
 * Does the arithmetic for 16-bit screen coordinates: sums, bounds tests, overlaps and clamping.
 * Calculations run in int and are narrowed to 16 bits only when a Point, Size or Rect is built, so
 * an edge such as x + w can be compared without wrapping. Edges are half-open throughout: the
 * column x + w already lies outside.
 */
#pragma once
// Screen geometry: 16-bit points, sizes and rectangles. A Rect covers the
// columns x to x+w-1 and the rows y to y+h-1.

#include <algorithm>
#include <cstdint>

struct Point {
    std::int16_t x = 0;
    std::int16_t y = 0;

    // Narrowing keeps the low 16 bits: plus on the x values 32767 and 1 gives -32768, so callers
    // must keep results in range.
    constexpr Point(int px = 0, int py = 0)
        : x(static_cast<std::int16_t>(px)), y(static_cast<std::int16_t>(py)) {}

    static Point plus(Point a, Point b) { return Point(a.x + b.x, a.y + b.y); }
    static Point minus(Point a, Point b) { return Point(a.x - b.x, a.y - b.y); }
    // Component-wise maximum (used on sizes too).
    static Point max(Point a, Point b) { return Point(std::max(a.x, b.x), std::max(a.y, b.y)); }
    Point add(Point b) {
        *this = plus(*this, b);
        return *this;
    }
    Point subtract(Point b) {
        *this = minus(*this, b);
        return *this;
    }
    int equals(Point b) const { return x == b.x && y == b.y; }
    bool operator==(const Point&) const = default;
};

struct Size {
    std::int16_t w = 0;
    std::int16_t h = 0;

    constexpr Size(int sw = 0, int sh = 0)
        : w(static_cast<std::int16_t>(sw)), h(static_cast<std::int16_t>(sh)) {}

    static Size max(Size a, Size b) { return Size(std::max(a.w, b.w), std::max(a.h, b.h)); }
    bool operator==(const Size&) const = default;
};

struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point o, Size s) : origin(o), size(s) {}
    constexpr Rect(int x, int y, int w, int h) : origin(x, y), size(w, h) {}

    int x() const { return origin.x; }
    int y() const { return origin.y; }
    int w() const { return size.w; }
    int h() const { return size.h; }

    int contains(Point p) const {
        return x() <= p.x && p.x < x() + w() && y() <= p.y && p.y < y() + h();
    }
    // Rectangles that only touch do not intersect.
    int intersects(const Rect& o) const {
        return o.x() < x() + w() && o.y() < y() + h() && x() < o.x() + o.w() && y() < o.y() + o.h();
    }
    // Disjoint rectangles give a width or height of 0, never a negative one.
    Rect intersect(const Rect& o) const {
        int left = std::max(x(), o.x()), top = std::max(y(), o.y());
        int right = std::min(x() + w(), o.x() + o.w()), bottom = std::min(y() + h(), o.y() + o.h());
        // For columns 0-9 and 20-24, left is 20 and right is 10; the difference of -10 becomes
        // width 0, with the origin still at 20.
        return Rect(left, top, std::max(0, right - left), std::max(0, bottom - top));
    }
    // The outer max wins for an empty rectangle: with w 0 the result is x, not x - 1. With x 10
    // and w 5, p.x 20 gives 14.
    Point clamp(Point p) const {
        int px = std::max(x(), std::min<int>(p.x, x() + w() - 1));
        int py = std::max(y(), std::min<int>(p.y, y() + h() - 1));
        return Point(px, py);
    }
    bool operator==(const Rect&) const = default;
};
