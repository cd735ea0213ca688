/*
 * Covers an area of a Frame and later puts back what lay below. A non-null saved marks the overlay
 * as up, and the copy it points to is freed here once it has been drawn back. The Frame is not
 * owned and must outlive an overlay that is up, because the destructor restores through it.
 */
#include "ui/Overlay.h"

#include "ui/BitMap.h"
#include "ui/Frame.h"

Overlay::Overlay(Frame* frameArg, BitMap* bitmapArg, Point point)
    : frame(frameArg), bitmap(bitmapArg), rect(point, bitmapArg->Size()) {}

Overlay::Overlay(Frame* frameArg, Rect rectArg) : frame(frameArg), bitmap(nullptr), rect(rectArg) {}

Overlay::~Overlay() {
    if (saved != nullptr) Show(0);
    // Show(0) keeps the copy when drawing fails, so it still has to be freed.
    if (saved != nullptr) toolkitFree(saved);
}

int Overlay::Show(int flag) {
    if (flag != 0) {
        // A second copy would hold the overlay's own picture, and the first would be lost.
        if (saved != nullptr) {
            error = "Saved area present in Overlay::Show";
            return 0;
        }
        saved = frame->GetImage(rect);
        if (saved == nullptr) {
            error = frame->error;
            return 0;
        }
        int ok;
        if (bitmap != nullptr) {
            ok = bitmap->PutImage(frame, rect.origin, 3);
            if (!ok) error = bitmap->error;
        } else {
            ok = frame->Fill(rect, 0);
            if (!ok) error = frame->error;
        }
        if (!ok) {
            // Dropping the copy leaves the overlay down, so a later Show(1) is accepted.
            toolkitFree(saved);
            saved = nullptr;
            return 0;
        }
        error = nullptr;
        return 1;
    }
    if (saved == nullptr) {
        error = "No saved image in Overlay::Show";
        return 0;
    }
    if (!frame->PutImage(rect, saved, defaultAction)) {
        error = frame->error;
        return 0;
    }
    toolkitFree(saved);
    saved = nullptr;
    error = nullptr;
    return 1;
}
