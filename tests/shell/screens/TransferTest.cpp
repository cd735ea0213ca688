// The Transfer screen counts the chunks that pass through it to its owner.

#include "GoldenImage.h"
#include "ShellScreenRig.h"

#include "service/Requests.h"
#include "shell/Transfer.h"

#include <vector>

namespace {

// The screen is held by pointer so that a test can destroy it partway and then check what its
// owner receives.
class TransferTest : public ApiScreenTest {
protected:
    void closeScreens() override { transfer_.reset(); }
    std::string note() const { return textOf(*transfer_, "notef"); }

    std::unique_ptr<Transfer> transfer_;
};

TEST_F(TransferTest, CountsTheChunksOnTheirWayToTheOwner) {
    transfer_ = std::make_unique<Transfer>(owner().address());
    // The loop has to run once before the owner's count is read, since messages are recorded only
    // when they are delivered.
    rig().pump();
    EXPECT_EQ(note(), "Transfer In Progress");
    EXPECT_EQ(owner().count(Mgrey::Kind), 1);
    act("move 630 470\n"); // the pointer off the texts
    expectMatchesGolden(rig().shot("transfer"), "tests/shell/screens/golden/transfer.png");

    std::vector<std::uint8_t> bytes(100, 'x');
    // The note shows the running total, not the size of the latest chunk: two chunks of 100 bytes
    // give 100 and then 200.
    for (const char* expected :
         {"Transfer In Progress (100) bytes", "Transfer In Progress (200) bytes"}) {
        AloadFile chunk("news.htm", DataBlock(bytes.data(), 100), 100);
        postOnA(chunk);
        rig().pump();
        EXPECT_EQ(note(), expected);
        EXPECT_NE(trace_->text().find(std::string("Transfer : ") + expected), std::string::npos);
    }
    EXPECT_EQ(owner().count(AloadFile::Kind), 2);
    EXPECT_EQ(transfer_->bytes(), 200);

    // A refusal is its owner's business, not shown here.
    Merror refused("operation failed");
    postOnA(refused);
    rig().pump();
    EXPECT_EQ(owner().count(Merror::Kind), 1);
    EXPECT_TRUE(reports().empty());
    // Destroying the screen leads to the Mrestore, and the pump after it lets the message reach
    // the owner before the count.
    transfer_.reset();
    rig().pump();
    EXPECT_EQ(owner().count(Mrestore::Kind), 1);
}

} // namespace
