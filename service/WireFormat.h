#pragma once
// Bounded big-endian reading and writing of the service's byte layouts: the
// NB messages and the database records share these rules, including texts
// whose 16-bit length counts the terminating NUL.

#include <cstddef>
#include <cstdint>
#include <cstring>

class WireReader {
public:
    WireReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return size_ - pos_; }

    bool u8(std::uint8_t& v) {
        if (remaining() < 1) return false;
        v = data_[pos_++];
        return true;
    }
    bool u16(std::uint16_t& v) {
        if (remaining() < 2) return false;
        v = static_cast<std::uint16_t>(data_[pos_] << 8 | data_[pos_ + 1]);
        pos_ += 2;
        return true;
    }
    bool u32(std::uint32_t& v) {
        if (remaining() < 4) return false;
        v = std::uint32_t(data_[pos_]) << 24 | std::uint32_t(data_[pos_ + 1]) << 16 |
            std::uint32_t(data_[pos_ + 2]) << 8 | std::uint32_t(data_[pos_ + 3]);
        pos_ += 4;
        return true;
    }
    // A text of at most n - 1 characters into an n-byte buffer: the length L
    // must be 1..n; the last of the L bytes copied always becomes the NUL.
    bool text(char* buf, std::size_t n) {
        std::uint16_t len;
        if (!u16(len) || len == 0 || len > n || remaining() < len) return false;
        std::memcpy(buf, data_ + pos_, len);
        buf[len - 1] = '\0';
        pos_ += len;
        return true;
    }
    // Points at n bytes in place and steps over them.
    bool view(const std::uint8_t*& p, std::size_t n) {
        if (remaining() < n) return false;
        p = data_ + pos_;
        pos_ += n;
        return true;
    }
    bool skip(std::size_t n) {
        if (remaining() < n) return false;
        pos_ += n;
        return true;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

class WireWriter {
public:
    WireWriter(std::uint8_t* data, std::size_t capacity) : data_(data), cap_(capacity) {}

    std::size_t position() const { return pos_; }
    bool ok() const { return ok_; }

    void u8(std::uint8_t v) {
        if (room(1)) data_[pos_++] = v;
    }
    void u16(std::uint16_t v) {
        if (!room(2)) return;
        data_[pos_++] = std::uint8_t(v >> 8);
        data_[pos_++] = std::uint8_t(v);
    }
    void u32(std::uint32_t v) {
        if (!room(4)) return;
        data_[pos_++] = std::uint8_t(v >> 24);
        data_[pos_++] = std::uint8_t(v >> 16);
        data_[pos_++] = std::uint8_t(v >> 8);
        data_[pos_++] = std::uint8_t(v);
    }
    // Length = characters + 1, then the characters and the NUL. A buffer
    // without a NUL is cut to n - 1 characters rather than overrun.
    void text(const char* buf, std::size_t n) {
        std::size_t chars = n ? strnlen(buf, n - 1) : 0;
        u16(std::uint16_t(chars + 1));
        bytes(reinterpret_cast<const std::uint8_t*>(buf), chars);
        u8(0);
    }
    void bytes(const std::uint8_t* p, std::size_t n) {
        if (n == 0 || !room(n)) return;
        std::memcpy(data_ + pos_, p, n);
        pos_ += n;
    }

private:
    bool room(std::size_t n) {
        if (!ok_ || cap_ - pos_ < n) {
            ok_ = false;
            return false;
        }
        return true;
    }

    std::uint8_t* data_;
    std::size_t cap_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};
