#pragma once
// A downloaded file written under a temporary name beside its target and swapped in only once
// it is complete; the previous version stays under the extension "old". The service names the
// file, so only a plain file name in the current (installation) folder is taken: letters,
// digits, '_', '.' and '-', not starting with a dot, no separator, not a device such as "nul",
// at most kMaxName characters; any other name is refused and nothing is written.

#include <cstdint>

// Copies the path (at most 255 characters) into `out` (256 characters) with its extension
// replaced by `extension`, or ".extension" appended when it has none; returns `out`.
char* changeExtension(const char* path, const char* extension, char* out);

class ReplaceFile {
public:
    // Room for ".dnl" and ".old" within 255 characters.
    static constexpr int kMaxName = 251;

    // Deletes a temporary file left by an earlier download of the same target.
    explicit ReplaceFile(const char* target);
    // Deletes the temporary file, if one is left.
    ~ReplaceFile();
    ReplaceFile(const ReplaceFile&) = delete;
    ReplaceFile& operator=(const ReplaceFile&) = delete;

    // With data: appends n bytes to the temporary file; 0, or -1 with a message.
    // With null data: commits; 1, or -1 with a message. Once a chunk has failed, the download
    // has failed: later chunks and the commit give -1 with that chunk's message, the target
    // stays as it was and the temporary file is deleted.
    int write(const void* data, std::int32_t n);

    const char* name() const { return name_; }
    const char* temporaryName() const { return temporary_; }
    // Why the last call failed; null before any failure.
    const char* message() const { return message_; }
    // The name was refused.
    bool refused() const { return refused_; }

private:
    int append(const void* data, std::int32_t n);
    int commit();
    int fail(const char* text);

    char name_[256];
    char temporary_[256];
    const char* message_ = nullptr;
    bool refused_ = false;
    bool failed_ = false;
};

// The message texts.
extern const char replaceOpenFailed[];    // "Unable to open temporary file"
extern const char replaceWriteFailed[];   // "Error writing temporary file"
extern const char replaceRenameFailed[];  // "Unable to rename original file"
extern const char replaceRecoverFailed[]; // "Cannot recover original file"
extern const char replaceSwapFailed[];    // "Cannot rename temporary file"
extern const char replaceNameRefused[];   // "File name refused"
