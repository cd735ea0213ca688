// The SDL2 window: the framebuffer through the palette, scaled by a whole
// factor on large screens; mouse and keys go to the input stand-in.

#include "platform/video/VideoBackend.h"

#ifdef PARLOMEX_HAVE_SDL2

#include "platform/core/IdlePause.h"
#include "platform/input/InputHooks.h"
#include "platform/input/Keyboard.h"
#include "platform/input/Mouse.h"
#include "platform/video/Graphics.h"
#include "platform/video/Png.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace platform {
namespace {

class SdlBackend;
// The back-end that last opened a window, or null. The input hook takes a plain function, so
// pumpActive finds the object through this pointer.
SdlBackend* active = nullptr;

// Presents at most this often.
constexpr Uint32 kFrameMs = 16;

// Owns one window with its renderer and streaming texture. open builds all three and installs the
// input hook; from then on each pump takes the waiting events and, when the video generation has
// moved on, presents the framebuffer. rgb_ has the size given to open, which present compares with
// the current screen size before it copies.
class SdlBackend final : public VideoBackend {
public:
    ~SdlBackend() override {
        close();
        // pumpActive may still be installed as the input hook; with `active` null it does nothing.
        if (active == this) active = nullptr;
    }

    const char* name() const override { return "sdl"; }

    bool open(int width, int height) override {
        // The same mode set again after hide only shows the window that is still there. A
        // different size rebuilds everything.
        if (window_ != nullptr && width == width_ && height == height_) {
            SDL_ShowWindow(window_);
            return true;
        }
        close();
        if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
            return false;
        }
        scale_ = chooseScale(width, height);
        window_ = SDL_CreateWindow("Parlomex", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   width * scale_, height * scale_, SDL_WINDOW_SHOWN);
        if (window_ == nullptr) return fail();
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (renderer_ == nullptr) return fail();
        // Drawing and mouse events both use framebuffer coordinates from here on, whatever the
        // scale: in a window scaled by 2, a click at window position 200, 100 arrives as 100, 50.
        SDL_RenderSetLogicalSize(renderer_, width, height);
        SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, width, height);
        if (texture_ == nullptr) return fail();
        width_ = width;
        height_ = height;
        rgb_.assign(static_cast<size_t>(width) * height, 0);
        SDL_ShowCursor(SDL_DISABLE);
        SDL_StartTextInput();
        active = this;
        setInputPump(&SdlBackend::pumpActive);
        // A generation that should not occur, so the next pump sees a difference and draws the new
        // window even if the framebuffer has not changed since.
        shown_ = ~std::uint64_t{0};
        return true;
    }

    void hide() override {
        if (window_ != nullptr) SDL_HideWindow(window_);
    }

    void pump() override {
        bool busy = false;
        SDL_Event e;
        // The queue is emptied before drawing, so an expose event that resets shown_ can be
        // answered in the same call.
        while (SDL_PollEvent(&e)) {
            busy = true;
            handle(e);
        }
        Uint32 now = SDL_GetTicks();
        // The subtraction is unsigned and stays right when the tick counter wraps: with
        // lastPresent_ at 0xFFFFFFF8 and now at 8 it gives 16, and the frame is due. A change that
        // comes too early is not lost, since shown_ still differs at a later poll.
        if (videoGeneration() != shown_ && now - lastPresent_ >= kFrameMs) {
            present();
            lastPresent_ = now;
            busy = true;
        }
        // A program whose loop pauses by itself when idle is left to do so.
        if (!busy && !pacedByLoop()) SDL_Delay(1);
    }

private:
    static void pumpActive() {
        if (active != nullptr) active->pump();
    }

    // The variable wins when it holds 1 to 8; text that is no number gives 0 from atoi and falls
    // through to the display's size. With 1920 x 1080 usable and a 640 x 480 mode, the width
    // allows 3, the height (1080 - 32) / 480 = 2, so the scale is 2. A display smaller than the
    // mode still gets 1.
    static int chooseScale(int width, int height) {
        if (const char* s = std::getenv("PARLOMEX_VIDEO_SCALE")) {
            int v = std::atoi(s);
            if (v >= 1 && v <= 8) return v;
        }
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
        return std::max(1, std::min(usable.w / width, (usable.h - 32) / height));
    }

    // The SDL error is printed before close, whose own SDL calls could replace it. close copes
    // with whichever of the three objects were not made yet.
    bool fail() {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        close();
        return false;
    }

    // The texture belongs to the renderer and the renderer to the window, so they go in that
    // order. The pointers are cleared because open and hide test window_, and a second close must
    // find nothing to free.
    void close() {
        if (texture_ != nullptr) SDL_DestroyTexture(texture_);
        if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
        if (window_ != nullptr) SDL_DestroyWindow(window_);
        texture_ = nullptr;
        renderer_ = nullptr;
        window_ = nullptr;
    }

    void present() {
        const std::uint8_t* fb = framebuffer();
        // The program may have changed mode or have no framebuffer; then nothing is drawn and
        // shown_ keeps its value, so a later pump tries again. Without the size check the loop
        // over rgb_ could read past the framebuffer.
        if (fb == nullptr || screenWidth() != width_ || screenHeight() != height_) return;
        std::uint32_t lut[256];
        const std::uint32_t* pal = palette();
        // The palette has red in its low byte, while ARGB8888 wants red in bits 16 to 23, so red
        // and blue change places. A palette entry of 0x00003F, full six-bit red, becomes
        // 0xFFFF0000.
        for (int i = 0; i < 256; ++i)
            lut[i] = 0xff000000u | (widenColour(pal[i]) << 16) | (widenColour(pal[i] >> 8) << 8) |
                     widenColour(pal[i] >> 16);
        for (size_t i = 0; i < rgb_.size(); ++i)
            rgb_[i] = lut[fb[i]];
        // The pitch is in bytes, four for each pixel.
        SDL_UpdateTexture(texture_, nullptr, rgb_.data(), width_ * 4);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
        shown_ = videoGeneration();
    }

    // Buttons other than these three give 0, which handle takes as no button to feed.
    static std::uint16_t buttonBit(Uint8 b) {
        switch (b) {
        case SDL_BUTTON_LEFT:
            return kLeftButton;
        case SDL_BUTTON_RIGHT:
            return kRightButton;
        case SDL_BUTTON_MIDDLE:
            return kMiddleButton;
        default:
            return 0;
        }
    }

    void handle(const SDL_Event& e) {
        switch (e.type) {
        case SDL_QUIT:
            raiseBreak();
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) raiseBreak();
            // The window lost its contents, though the framebuffer is unchanged; forgetting the
            // shown generation forces a redraw.
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED) shown_ = ~std::uint64_t{0};
            break;
        case SDL_MOUSEMOTION:
            feedPointer(e.motion.x, e.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // The position goes first, so the press or release counts at the place where it
            // happened, even without a motion event before it.
            feedPointer(e.button.x, e.button.y);
            if (std::uint16_t bit = buttonBit(e.button.button))
                feedButton(bit, e.type == SDL_MOUSEBUTTONDOWN);
            break;
        case SDL_TEXTINPUT:
            // The text of an Alt or Ctrl key is not typed. Its key event's own
            // modifiers tell, not the live state: that may have changed by this poll.
            if (commandKey_) break;
            // The text is UTF-8. Bytes of 128 and above fail the range test, so an accented
            // letter, which takes two or more of them, feeds nothing.
            for (const char* p = e.text.text; *p != '\0'; ++p) {
                auto c = static_cast<unsigned char>(*p);
                if (c >= 32 && c <= 126) feedKeyByte(c); // the fonts hold ASCII only
            }
            break;
        case SDL_KEYDOWN:
            // Kept for the text event that may follow this key press.
            commandKey_ = (e.key.keysym.mod & (KMOD_ALT | KMOD_CTRL)) != 0;
            key(e.key.keysym);
            break;
        default:
            break;
        }
    }

    // PC scan codes of the letter keys, for Alt combinations.
    static std::uint8_t letterScan(SDL_Keycode k) {
        // Indexed from SDLK_a, so the caller must have checked that the key is a letter: SDLK_c is
        // index 2 and gives 46.
        static const std::uint8_t codes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                               49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
        return codes[k - SDLK_a];
    }

    // Feeds only keys that do not arrive as text: editing and cursor keys, function keys, and
    // letters with Alt or Ctrl. Plain letters, digits and the space are left to SDL_TEXTINPUT;
    // feeding them here as well would type them twice.
    void key(const SDL_Keysym& k) {
        bool ctrl = (k.mod & KMOD_CTRL) != 0, shift = (k.mod & KMOD_SHIFT) != 0;
        bool alt = (k.mod & KMOD_ALT) != 0;
        // Tested before the letters, so Ctrl+C raises a break and never reaches the Ctrl branch
        // below as byte 3.
        if ((ctrl && k.sym == SDLK_c) || (ctrl && k.sym == SDLK_PAUSE) || k.sym == SDLK_CANCEL) {
            raiseBreak();
            return;
        }
        switch (k.sym) {
        case SDLK_BACKSPACE:
            return feedKeyByte(8);
        case SDLK_TAB:
            return shift ? feedExtendedKey(scan::ShiftTab) : feedKeyByte(9);
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return feedKeyByte(13);
        case SDLK_ESCAPE:
            return feedKeyByte(27);
        case SDLK_UP:
            return feedExtendedKey(scan::Up);
        case SDLK_DOWN:
            return feedExtendedKey(scan::Down);
        case SDLK_LEFT:
            return feedExtendedKey(scan::Left);
        case SDLK_RIGHT:
            return feedExtendedKey(scan::Right);
        case SDLK_HOME:
            return feedExtendedKey(scan::Home);
        case SDLK_END:
            return feedExtendedKey(scan::End);
        case SDLK_PAGEUP:
            return feedExtendedKey(scan::PgUp);
        case SDLK_PAGEDOWN:
            return feedExtendedKey(scan::PgDn);
        case SDLK_INSERT:
            return feedExtendedKey(scan::Ins);
        case SDLK_DELETE:
            return feedExtendedKey(scan::Del);
        case SDLK_F11:
            return feedExtendedKey(scan::F11);
        case SDLK_F12:
            return feedExtendedKey(scan::F12);
        default:
            break;
        }
        // F1 to F10 are consecutive in both numberings, so F3 gives scan::F1 + 2. F11 and F12 have
        // their own cases above.
        if (k.sym >= SDLK_F1 && k.sym <= SDLK_F10)
            return feedExtendedKey(static_cast<std::uint8_t>(scan::F1 + (k.sym - SDLK_F1)));
        if (k.sym >= SDLK_a && k.sym <= SDLK_z) {
            // Alt is tested before Ctrl, so a letter with both held counts as an Alt key. Ctrl
            // alone gives the control code: 1 for A up to 26 for Z.
            if (alt) return feedExtendedKey(letterScan(k.sym));
            if (ctrl) return feedKeyByte(static_cast<std::uint8_t>(k.sym - SDLK_a + 1));
        }
    }

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int width_ = 0, height_ = 0, scale_ = 1;
    std::vector<std::uint32_t> rgb_;
    // The videoGeneration last drawn; pump redraws when the two differ.
    std::uint64_t shown_ = 0;
    Uint32 lastPresent_ = 0;
    bool commandKey_ = false; // the last key went down with Alt or Ctrl
};

} // namespace

std::unique_ptr<VideoBackend> makeSdlBackend() {
    return std::make_unique<SdlBackend>();
}

} // namespace platform

#else

namespace platform {
// The null makes chooseBackend go on to the headless back-end.
std::unique_ptr<VideoBackend> makeSdlBackend() {
    return nullptr;
}
} // namespace platform

#endif
