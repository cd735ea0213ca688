#pragma once
// Pages and downloads from the page root. A page request names a URL
// ("http:///news.htm", "http:/news.htm", "http://host/news.htm"); the answer
// is the file's bytes in chunks and then an empty chunk, or a short "not
// found" page. A submitted form names a file of the root's "files" folder in
// its "file" field; the answer is that file in chunks under its plain name,
// then an empty chunk. Nothing outside the root is ever read.

#include <cstdint>
#include <string>
#include <vector>

namespace matchmaker {

class Service;
struct ClientSession;

class Pages {
public:
    explicit Pages(Service& service) : service_(service) {}
    void chunk(ClientSession& s, const std::string& url, std::int32_t number);
    void form(ClientSession& s, const std::string& action, const std::string& data);

private:
    Service& service_;
};

// The path segments a URL names below the root; empty when it names nothing
// that may be served (no "..", no hidden names, no drive letters).
std::vector<std::string> urlSegments(const std::string& url);
// The file below `root` that the segments name (matching names without regard
// to case when there is no exact match); "" when there is none or it would lie
// outside the root.
std::string findBelow(const std::string& root, const std::vector<std::string>& segments);
// The values of "name=value" lines of form data; "" when the name is absent.
std::string formValue(const std::string& data, const std::string& name);

} // namespace matchmaker
