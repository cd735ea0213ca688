#pragma once
// The help, quit, news and service-logo buttons that sit at the same places on
// the main screens. A screen offers some of them in its own button list and
// acts on them by name.

class Button;

class Common {
public:
    Common();
    ~Common();
    Common(const Common&) = delete;
    Common& operator=(const Common&) = delete;

    // The button named "help", "quit", "news" or "parl"; null for another name.
    Button* named(const char* name) const;

    Button* help = nullptr;
    Button* quit = nullptr;
    Button* news = nullptr;
    Button* logo = nullptr;
};
