#pragma once
// File operations on DOS paths (see DosPath.h for the mapping).

#include <cstdio>
#include <string_view>

namespace platform {

enum class FileKind { Missing, Directory, File };

FILE* openFile(std::string_view dosPath, const char* mode);

// What the path names; anything that exists and is not a folder is a File.
FileKind fileKind(std::string_view dosPath);

bool isReadable(std::string_view dosPath);

// 0, or -1 with errno set, as the C calls.
int makeDirectory(std::string_view dosPath);
int removeFile(std::string_view dosPath); // never removes a folder

// Replaces the file's whole contents: writes a temporary file in the same
// folder, flushes it to disk, checks every step and renames it over the old
// file, which keeps its permissions. On failure the old file is untouched and
// the temporary file is gone.
bool replaceFileContents(std::string_view dosPath, std::string_view bytes);

// Makes a copied file executable where its source was (DOS has no such bit).
void copyExecutableBit(FILE* source, FILE* target);

} // namespace platform
