/*
 * Keeps the one back-end the program draws through. The first videoBackend call picks it from the
 * environment and sets saveScreenshot as the screenshot hook; setVideoBackend can put another in
 * its place at any time, which ends the life of the old one, so references from videoBackend must
 * not be kept across it.
 */
#include "platform/video/VideoBackend.h"

#include "platform/input/InputHooks.h"
#include "platform/video/Graphics.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

// Reports each mode as shown, so a program runs the same without a display.
class HeadlessBackend final : public VideoBackend {
public:
    const char* name() const override { return "headless"; }
    bool open(int, int) override { return true; }
    void hide() override {}
    void pump() override {}
};

// Tries SDL when asked, or by default when a display exists; falls back to
// headless unless SDL was asked for by name.
std::unique_ptr<VideoBackend> chooseBackend() {
    // An empty variable counts as unset. An unknown name is reported and then also treated as
    // unset, so the display decides.
    const char* choice = std::getenv("PARLOMEX_VIDEO");
    bool wantSdl = choice != nullptr && std::strcmp(choice, "sdl") == 0;
    bool wantHeadless = choice != nullptr && std::strcmp(choice, "headless") == 0;
    if (choice != nullptr && *choice != '\0' && !wantSdl && !wantHeadless)
        std::fprintf(stderr, "PARLOMEX_VIDEO=%s: unknown, using the default\n", choice);
    bool display = std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
    if (!wantHeadless && (wantSdl || display)) {
        if (auto sdl = makeSdlBackend()) return sdl;
        if (wantSdl)
            std::fprintf(stderr, "PARLOMEX_VIDEO=sdl: built without SDL2, using headless\n");
    }
    return makeHeadlessBackend();
}

std::unique_ptr<VideoBackend>& current() {
    static std::unique_ptr<VideoBackend> backend;
    return backend;
}

} // namespace

VideoBackend& videoBackend() {
    auto& backend = current();
    if (!backend) {
        backend = chooseBackend();
        setScreenshotHook(&saveScreenshot);
    }
    return *backend;
}

void setVideoBackend(std::unique_ptr<VideoBackend> backend) {
    // After a null, the next videoBackend call finds the slot empty and chooses anew.
    current() = std::move(backend);
    if (current()) setScreenshotHook(&saveScreenshot);
}

std::unique_ptr<VideoBackend> makeHeadlessBackend() {
    return std::make_unique<HeadlessBackend>();
}

} // namespace platform
