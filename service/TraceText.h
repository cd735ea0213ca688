#pragma once
// Bounded building of one trace line into a caller's buffer.

#include <cstdarg>
#include <cstddef>
#include <cstdio>

class TraceText {
public:
    TraceText(char* buf, std::size_t cap) : buf_(buf), cap_(cap) {
        if (cap_) buf_[0] = '\0';
    }

    // Appends printf-style; output that does not fit is cut.
    __attribute__((format(printf, 2, 3))) void add(const char* fmt, ...) {
        if (cap_ == 0 || len_ + 1 >= cap_) return;
        va_list ap;
        va_start(ap, fmt);
        int n = std::vsnprintf(buf_ + len_, cap_ - len_, fmt, ap);
        va_end(ap);
        if (n < 0) return;
        len_ += std::size_t(n) < cap_ - len_ ? std::size_t(n) : cap_ - len_ - 1;
    }

    int length() const { return int(len_); }

private:
    char* buf_;
    std::size_t cap_;
    std::size_t len_ = 0;
};
