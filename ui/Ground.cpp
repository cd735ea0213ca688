/*
 * Draws or blanks one picture at a fixed point and copies the picture's error after each call.
 */
#include "ui/Ground.h"

#include "ui/BitMap.h"

Ground::Ground(Frame* frameArg, BitMap* bitmapArg, Point pointArg)
    : frame(frameArg), bitmap(bitmapArg), point(pointArg) {}

int Ground::Show(int flag) {
    int result = flag ? bitmap->PutImage(frame, point, 3) : bitmap->FillBox(frame, point, 0);
    error = bitmap->error;
    return result;
}
