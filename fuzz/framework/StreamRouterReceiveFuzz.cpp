// Bytes from the line, fed to a stream router at a rate the input chooses.
// The first byte picks the rate and which side's kinds are accepted.

#include "framework/ByteStream.h"
#include "framework/ErrorList.h"
#include "framework/Message.h"
#include "framework/StreamRouter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>

namespace {

// Runs a StreamRouter over an in-memory stream until the input is used up, poll fails or the turn
// limit is reached. The stream hands out no more than rate_ bytes a read, so messages are cut
// wherever the input's rate puts the break. What receive yields is printed, sent back through the
// same router, whose writes are accepted and dropped, and then deleted.
class FuzzStream : public ByteStream {
public:
    FuzzStream(const uint8_t* data, size_t size, size_t rate, ErrorList* errors)
        : ByteStream(errors), data_(data), size_(size), rate_(rate) {}
    int32_t read(char* buffer, uint32_t n) override {
        size_t give = std::min<size_t>({n, size_ - pos_, rate_});
        std::memcpy(buffer, data_ + pos_, give);
        pos_ += give;
        // Every rate is at least 1, so zero bytes for a nonzero request can only mean the data is
        // used up.
        if (give == 0 && n > 0) setEof();
        return static_cast<int32_t>(give);
    }
    int32_t write(const char*, int32_t n) override { return n; }
    int32_t available() override { return static_cast<int32_t>(std::min(size_ - pos_, rate_)); }
    int32_t handle() override { return -1; }
    int32_t wait(int32_t) override { return 0; }
    size_t left() const { return size_ - pos_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    size_t rate_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const size_t rates[] = {1, 2, 3, 7, 8, 9, 14, 64, 4096};
    // 0x85 gives 5 % 9 = 5, hence 9 bytes a read, and its top bit selects isClientKind.
    size_t rate = rates[(data[0] & 0x7F) % (sizeof rates / sizeof rates[0])];
    StreamRouter::KindFilter filter =
        (data[0] & 0x80) ? StreamRouter::isClientKind : StreamRouter::isServiceKind;
    ErrorList errors;
    FuzzStream stream(data + 1, size - 1, rate, &errors);
    StreamRouter router(&stream, "C", &errors, filter);
    std::ostringstream trace;
    for (int turn = 0; turn < 100000; ++turn) {
        int32_t r = router.poll();
        if (r < 0) break;
        if (r == 0) {
            // A zero poll with bytes left is just a slow line, so polling goes on.
            if (stream.left() == 0) break;
            continue;
        }
        Message* m = router.receive();
        if (m) {
            printMessage(trace, *m);
            router.send(m);
        }
        delete m;
    }
    return 0;
}
