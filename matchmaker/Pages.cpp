/*
 * Serves files below the configured page root as paced chunks, closing each run with an empty one.
 * urlSegments cuts a URL or form value into path segments, findBelow resolves them to a real path
 * inside the root, and readFile loads the whole file before the first chunk goes out. An empty
 * result means refusal: Pages::chunk then sends a small HTML page instead, and Pages::form only
 * the closing chunk. Code that serves files in a new way needs the same steps in the same order.
 */
#include "matchmaker/Pages.h"

#include "framework/Messages.h"
#include "matchmaker/Service.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace matchmaker {

namespace {

// Room in one envelope for the data of each kind of chunk.
constexpr std::int32_t kMaxPageChunk = 2074;
// A file chunk also carries the file name, whose length Pages::form takes off this limit.
constexpr std::int32_t kMaxFileChunk = 2076;
// Files larger than this are not served.
constexpr std::uintmax_t kMaxServedFile = 8u << 20;

bool equalNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool readFile(const std::string& path, std::string& out) {
    std::error_code ec;
    // A file of exactly the limit is still read; an error such as a missing file refuses.
    if (fs::file_size(path, ec) > kMaxServedFile || ec) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Quotes are left as they are, so the result suits element text but not attribute values.
std::string htmlEscaped(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        default:
            out += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
        }
    }
    return out;
}

// The lower bound of 1 keeps the loops that step by this size moving.
std::int32_t chunkSize(const Service& service, std::int32_t limit) {
    return std::clamp(service.config().chunkBytes, std::int32_t(1), limit);
}

} // namespace

std::vector<std::string> urlSegments(const std::string& url) {
    std::string rest = url;
    if (rest.size() >= 5 && equalNoCase(rest.substr(0, 5), "http:")) {
        rest = rest.substr(5);
        // "//host/..." names a host; "///..." an empty one.
        if (rest.compare(0, 2, "//") == 0) {
            std::size_t slash = rest.find('/', 2);
            rest = slash == std::string::npos ? std::string() : rest.substr(slash);
        }
    }
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::vector<std::string> segments;
    std::string part;
    // Closes one segment. Empty ones and "." are dropped, so "a//./b" gives "a" and "b"; one
    // refused segment empties the whole answer. Percent escapes are not decoded and stay part of
    // the name.
    auto take = [&]() -> bool {
        if (part.empty() || part == ".") {
            part.clear();
            return true;
        }
        if (part[0] == '.' || part.find(':') != std::string::npos ||
            part.find('\0') != std::string::npos)
            return false;
        segments.push_back(part);
        part.clear();
        return true;
    };
    for (char c : rest) {
        if (c == '/' || c == '\\') {
            if (!take()) return {};
        } else {
            part += c;
        }
    }
    // The last segment has no slash behind it and is closed here.
    if (!take()) return {};
    return segments;
}

std::string findBelow(const std::string& root, const std::vector<std::string>& segments) {
    if (root.empty() || segments.empty()) return {};
    std::error_code ec;
    fs::path at = root;
    for (const std::string& name : segments) {
        fs::path exact = at / name;
        if (fs::exists(exact, ec)) {
            at = exact;
            continue;
        }
        fs::path found;
        // Where several names differ only in case, the last one the directory lists is taken.
        for (fs::directory_iterator it(at, ec), end; !ec && it != end; it.increment(ec))
            if (equalNoCase(it->path().filename().string(), name)) found = it->path();
        if (found.empty()) return {};
        at = found;
    }
    if (!fs::is_regular_file(at, ec)) return {};
    // Symbolic links must not lead out of the root.
    fs::path base = fs::canonical(root, ec);
    if (ec) return {};
    fs::path real = fs::canonical(at, ec);
    if (ec) return {};
    // The paths are compared component by component: with the root /srv/pages, a target in
    // /srv/pages2 differs at the last component of the root and is refused, which a plain text
    // prefix test would miss.
    auto mismatch = std::mismatch(base.begin(), base.end(), real.begin(), real.end());
    if (mismatch.first != base.end()) return {};
    return real.string();
}

// The first line with the name wins, and only its first "=" splits it: "file=a=b" gives "a=b".
std::string formValue(const std::string& data, const std::string& name) {
    std::size_t at = 0;
    while (at <= data.size()) {
        std::size_t end = data.find('\n', at);
        if (end == std::string::npos) end = data.size();
        std::string line = data.substr(at, end - at);
        std::size_t eq = line.find('=');
        if (eq != std::string::npos && line.substr(0, eq) == name) return line.substr(eq + 1);
        at = end + 1;
    }
    return {};
}

void Pages::chunk(ClientSession& s, const std::string& url, std::int32_t number) {
    std::string body;
    std::string path = findBelow(service_.config().pages, urlSegments(url));
    if (path.empty() || !readFile(path, body)) {
        service_.log(s, "page not found: " + htmlEscaped(url.substr(0, 100)));
        body = "<HTML><HEAD><TITLE>Not found</TITLE></HEAD><BODY><H1>Not found</H1><P>The page " +
               htmlEscaped(url.substr(0, 100)) + " is not available.</P></BODY></HTML>\r\n";
    }
    std::int32_t size = chunkSize(service_, kMaxPageChunk);
    // With a size of 1024, a body of 2500 bytes goes out as 1024, 1024 and 452; an empty file
    // sends only the closing chunk.
    for (std::size_t at = 0; at < body.size(); at += std::size_t(size)) {
        auto n = std::int32_t(std::min<std::size_t>(std::size_t(size), body.size() - at));
        PloadChunk piece(number, DataBlock(body.data() + at, n), n);
        service_.sendPaced(s, piece);
    }
    PloadChunk end(number, DataBlock(), 0);
    service_.sendPaced(s, end);
}

void Pages::form(ClientSession& s, const std::string& action, const std::string& data) {
    std::string name = formValue(data, "file");
    // The name passes the same segment rules as a URL. One with a folder in it gives two segments,
    // which leaves the path empty and ends in the refusal below.
    std::vector<std::string> segments = urlSegments(name);
    std::string path;
    std::string body;
    const std::string& root = service_.config().pages;
    // Only a plain file name of the downloads folder.
    if (segments.size() == 1 && !root.empty()) path = findBelow(root, {"files", segments[0]});
    if (path.empty() || !readFile(path, body)) {
        service_.log(s, "download refused (form " + htmlEscaped(action.substr(0, 60)) + ")");
        PloadFile end(String(""), DataBlock(), 0);
        service_.sendPaced(s, end);
        return;
    }
    std::string plain = fs::path(path).filename().string();
    service_.log(s, "download of " + plain + " (" + std::to_string(body.size()) + " bytes)");
    // Name and data share one envelope, so a 12-character name leaves at most 2064 bytes for data.
    std::int32_t size = chunkSize(service_, kMaxFileChunk - std::int32_t(plain.size()));
    String fileName(plain.c_str());
    for (std::size_t at = 0; at < body.size(); at += std::size_t(size)) {
        auto n = std::int32_t(std::min<std::size_t>(std::size_t(size), body.size() - at));
        PloadFile piece(fileName, DataBlock(body.data() + at, n), n);
        service_.sendPaced(s, piece);
    }
    PloadFile end(fileName, DataBlock(), 0);
    service_.sendPaced(s, end);
}

} // namespace matchmaker
