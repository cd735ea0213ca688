#pragma once
// Remote pages and images arrive in chunks under a number that the page
// viewer chooses; forms go back to the service as text.

#include <cstdint>

// Receives every chunk: its number, the bytes (null at the end of the
// download) and their count. Installed by the page viewer.
using ChunkHandler = int (*)(std::int32_t chunk, const std::uint8_t* data, std::int32_t length);

// Remembers for the rest of the run which URL was fetched under which number;
// a URL keeps its first number.
void registerChunk(const char* url, std::int32_t chunk);
// The number registered for the URL (exact comparison), -1 when none.
std::int32_t findChunk(const char* url);

// Installs the handler (replacing any earlier one); 0.
int setChunkHandler(ChunkHandler handler);
// Hands a chunk to the handler: -1 without one, else 0 whatever it returned.
int deliverChunk(std::int32_t chunk, const std::uint8_t* data, std::int32_t length);

// While connected, asks the deepest API process to fetch the URL: 0, or -1
// (not connected, or a URL too long for one message).
int pxRequestChunk(const char* url, std::int32_t chunk);
// While connected, announces the form (AsubmitForm on "A") and sends it: 0,
// or -1 (not connected; a form too long for one message, with apiErrorText).
int pxSubmitForm(const char* action, const char* data);

// Longest action plus data that fit one message on the connection.
inline constexpr std::int32_t kMaxFormText = 2080;
