// URL resolution, local paths under the viewer's root, and cache file names.

#include "html/Element.h"
#include "html/Html.h"
#include "service/ApiState.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

// Both limits count characters without a terminating NUL. Longer results are cut to the limit, not
// refused.
constexpr std::size_t kMaxUrl = 511;
constexpr std::size_t kMaxPath = 255;
constexpr char kLocalPrefix[] = "file:///";

// The scheme with its ':' and the rest; no scheme gives an empty one.
void splitScheme(const std::string& url, std::string& scheme, std::string& rest) {
    std::size_t colon = url.find(':');
    if (colon == std::string::npos) {
        scheme.clear();
        rest = url;
    } else {
        scheme = url.substr(0, colon + 1);
        rest = url.substr(colon + 1);
    }
}

bool isCacheFileName(const std::string& name) {
    // Twelve characters are "$$", six digits and a four-character extension, as in "$$000042.htm".
    // The size test comes first, so the fixed indexes below stay in range.
    if (name.size() != 12 || name.compare(0, 2, "$$") != 0) return false;
    for (int i = 2; i < 8; ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
    const char* extension = name.c_str() + 8;
    return compareNoCase(extension, ".htm") == 0 || compareNoCase(extension, ".img") == 0;
}

} // namespace

std::string resolveUrl(const char* url, const Page* current) {
    std::string resolved;
    if (current == nullptr) {
        resolved = url;
    } else {
        traceLine(("name " + std::string(url)).c_str());
        traceLine(("page " + current->url).c_str());
        std::string scheme, rest, pageScheme, pageRest;
        splitScheme(url, scheme, rest);
        splitScheme(current->url, pageScheme, pageRest);
        if (scheme.empty()) scheme = pageScheme.empty() ? "http:" : pageScheme;
        resolved = scheme;
        // An empty rest also comes here and resolves to the page's directory.
        if (rest.empty() || rest[0] != '/') {
            std::size_t slash = pageRest.rfind('/');
            if (slash != std::string::npos) resolved += pageRest.substr(0, slash + 1);
        }
        resolved += rest;
        traceLine(("resolved to '" + resolved + "'").c_str());
    }
    if (resolved.size() > kMaxUrl) resolved.resize(kMaxUrl);
    return resolved;
}

bool isLocalUrl(const std::string& url) {
    // The array size includes the NUL, which must not count as part of the prefix.
    std::size_t n = sizeof kLocalPrefix - 1;
    return url.size() >= n && compareNoCase(url.substr(0, n).c_str(), kLocalPrefix) == 0;
}

std::string localPath(const std::string& url, const char* root) {
    std::size_t n = sizeof kLocalPrefix - 1;
    if (!isLocalUrl(url) || url.size() <= n || url[n] != '~') return "";
    // The path below the root, closed up; a ".." may not climb out of it.
    std::vector<std::string> parts;
    std::string part;
    // The added slash makes the loop finish the last part like the others.
    std::string rest = url.substr(n + 1) + "/";
    for (char c : rest) {
        if (c != '/' && c != '\\') {
            part += c;
            continue;
        }
        if (part == "..") {
            // Checked at each step, so "a/../../b" is refused at its second ".." even though a
            // name follows.
            if (parts.empty()) return "";
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            // A drive or a NUL would name a file elsewhere.
            if (part.find(':') != std::string::npos) return "";
            parts.push_back(part);
        }
        part.clear();
    }
    // A URL that comes down to the root itself names no file.
    if (parts.empty()) return "";
    std::string path = root;
    for (const std::string& p : parts)
        path += "/" + p;
    if (path.size() > kMaxPath) path.resize(kMaxPath);
    return path;
}

// Pads to six digits, so 42 gives "$$000042.htm". Only numbers from 0 to 999999 give names that
// isCacheFileName recognises, and removeStaleCacheFiles relies on that match.
std::string cacheFileName(std::int32_t number, bool image) {
    char name[32];
    std::snprintf(name, sizeof name, "$$%06d.%s", static_cast<int>(number), image ? "img" : "htm");
    return name;
}

void removeStaleCacheFiles() {
    std::error_code ec;
    // Looks through the current directory. The increment sets ec anew, so a file that cannot be
    // removed does not end the loop, while a failure to read the directory does.
    for (std::filesystem::directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (isCacheFileName(name) && it->is_regular_file(ec))
            std::filesystem::remove(it->path(), ec);
    }
}
