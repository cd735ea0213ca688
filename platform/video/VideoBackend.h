#pragma once
// Where the framebuffer goes. `headless` keeps it in memory only; `sdl` shows it
// in a window and feeds the window's mouse and keyboard events to the input
// stand-in. Chosen once, from PARLOMEX_VIDEO (sdl or headless); without it sdl
// is used when it was built and a display exists (DISPLAY or WAYLAND_DISPLAY).

#include <memory>

namespace platform {

class VideoBackend {
public:
    virtual ~VideoBackend() = default;
    virtual const char* name() const = 0;
    // A graphics mode of w x h was set; false when the back-end cannot show it.
    virtual bool open(int width, int height) = 0;
    // Back to text mode.
    virtual void hide() = 0;
    // Called at each input poll: present changes, take events.
    virtual void pump() = 0;
};

// The back-end in use (chosen at the first call).
VideoBackend& videoBackend();
// Replaces the back-end (tests); null returns to the environment's choice.
void setVideoBackend(std::unique_ptr<VideoBackend> backend);

std::unique_ptr<VideoBackend> makeHeadlessBackend();
// Null when the program was built without SDL2.
std::unique_ptr<VideoBackend> makeSdlBackend();

} // namespace platform
