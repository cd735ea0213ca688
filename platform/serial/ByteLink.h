#pragma once
// A non-blocking byte connection to somewhere else (the terminal server's onward connection).

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class ByteLink {
public:
    enum class State { Connecting, Up, Down };

    virtual ~ByteLink() = default;

    // Advances a pending connect; Down carries a reason in error().
    virtual State progress() = 0;
    virtual const std::string& error() const = 0;
    // Bytes read or written now; a closed or broken connection turns the state to Down.
    virtual std::size_t read(std::uint8_t* buffer, std::size_t n) = 0;
    virtual std::size_t write(const std::uint8_t* bytes, std::size_t n) = 0;
    virtual int fd() const { return -1; }
    virtual bool wantsWrite() const { return false; }
};

} // namespace platform
