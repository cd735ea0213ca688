#pragma once
// The news pages, fetched from the service, and the downloads a form on them
// asks for: each file arrives in chunks, is written beside its target under a
// temporary name, and replaces the target only once it is whole. A Transfer
// screen counts the bytes meanwhile; the owner is told how the download ended.

#include "shell/ChildSlot.h"
#include "shell/PageScreen.h"
#include "shell/Transfer.h"

#include <cstdint>
#include <memory>
#include <string>

class AloadFile;
class AsubmitForm;
class ReplaceFile;

class News : public PageScreen {
public:
    explicit News(Address owner);
    ~News() override;

    // The running download: its bytes so far and its file name ("" when none).
    std::int32_t bytes() const { return bytes_; }
    const std::string& fileName() const { return fileName_; }
    Transfer* transfer() const { return transfer_.get(); }

private:
    int handleOwn(Message* m) override;
    void leave() override;
    void showing() override;

    void grey(Mgrey&);
    void restore(Mrestore&);
    void error(Merror&);
    void submitted(AsubmitForm&);
    void chunk(AloadFile&);
    void finish();
    void end();

    static const MessageRow<News> kMessages[];

    std::unique_ptr<ReplaceFile> download_;
    ChildSlot<Transfer> transfer_;
    std::int32_t bytes_ = 0;
    std::string fileName_;
    // A file refused at its first chunk: its later chunks are dropped.
    bool refusing_ = false;
    std::string refused_;
};
