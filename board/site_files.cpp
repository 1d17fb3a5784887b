// The site's files: which file a path names, which of its two copies a client gets, and whether it
// has that copy already.
#include "board/site_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "board/http_api.h"

namespace {

std::string siteFolder;  // its real path, or empty when no site is served

std::string_view contentTypeOf(std::string_view path) {
    static constexpr std::pair<std::string_view, std::string_view> types[] = {
        {".html", "text/html"},         {".js", "text/javascript"},    {".mjs", "text/javascript"},
        {".css", "text/css"},           {".wasm", "application/wasm"}, {".json", "application/json"},
        {".webmanifest", "application/manifest+json"},                 {".svg", "image/svg+xml"},
        {".png", "image/png"},          {".ico", "image/x-icon"},      {".txt", "text/plain"},
        {".woff2", "font/woff2"},       {".xml", "application/xml"},
    };
    for (const auto& [extension, type] : types)
        if (path.size() > extension.size() && path.substr(path.size() - extension.size()) == extension) return type;
    return "application/octet-stream";
}

struct Found {
    std::string path;  // real
    struct stat file {};
};

// The regular file at this path of the site, its real path (links followed) inside the folder, so
// that a link out of it is not followed.
std::optional<Found> fileInSite(const std::string& wanted) {
    char real[PATH_MAX];
    Found found;
    if (realpath(wanted.c_str(), real) == nullptr || std::string_view(real).rfind(siteFolder + "/", 0) != 0 ||
        stat(real, &found.file) != 0 || !S_ISREG(found.file.st_mode))
        return std::nullopt;
    found.path = real;
    return found;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Calls each item of a comma-separated field, trimmed, until the call says it is enough.
template <typename Call>
bool anyItem(std::string_view field, Call call) {
    while (!field.empty()) {
        const size_t comma = std::min(field.find(','), field.size());
        if (call(trimmed(field.substr(0, comma)))) return true;
        field.remove_prefix(std::min(comma + 1, field.size()));
    }
    return false;
}

bool equalFolded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t at = 0; at < a.size(); ++at)
        if (std::tolower(static_cast<unsigned char>(a[at])) != std::tolower(static_cast<unsigned char>(b[at]))) return false;
    return true;
}

// Whether the client takes gzip: "gzip" (or "x-gzip"), or "*" where gzip is not named, with a
// weight above 0.
bool takesGzip(std::string_view acceptEncoding) {
    std::optional<bool> named, any;
    anyItem(acceptEncoding, [&](std::string_view item) {
        const size_t semicolon = std::min(item.find(';'), item.size());
        const std::string_view coding = trimmed(item.substr(0, semicolon));
        const std::string_view parameter = trimmed(item.substr(std::min(semicolon + 1, item.size())));
        const std::string_view afterQ = parameter.empty() || std::tolower(static_cast<unsigned char>(parameter[0])) != 'q'
                                            ? std::string_view{} : trimmed(parameter.substr(1));
        const bool wanted = afterQ.empty() || afterQ[0] != '=' || std::strtod(std::string(afterQ.substr(1)).c_str(), nullptr) > 0;
        if (equalFolded(coding, "gzip") || equalFolded(coding, "x-gzip")) named = wanted;
        else if (coding == "*") any = wanted;
        return false;
    });
    return named.value_or(any.value_or(false));
}

// An entity tag of the copy from its size and last change, so that no file is read to make it; the
// gzip'd copy's differs from the plain one's, as its bytes do.
std::string entityTag(const struct stat& file, bool gzip) {
    char tag[64];
    std::snprintf(tag, sizeof tag, "\"%llx-%llx%s\"", static_cast<unsigned long long>(file.st_size),
                  static_cast<unsigned long long>(file.st_mtim.tv_sec) * 1'000'000'000ull + static_cast<unsigned long long>(file.st_mtim.tv_nsec),
                  gzip ? "-gz" : "");
    return tag;
}

// If-None-Match compares weakly: a W/ tag matches its strong twin, and "*" any.
bool holdsAlready(std::string_view ifNoneMatch, std::string_view tag) {
    return anyItem(ifNoneMatch, [&](std::string_view item) {
        if (item.rfind("W/", 0) == 0) item.remove_prefix(2);
        return item == "*" || item == tag;
    });
}

}  // namespace

bool openSite(const std::string& folder, std::string& problem) {
    char real[PATH_MAX];
    struct stat found {};
    if (realpath(folder.c_str(), real) == nullptr || stat(real, &found) != 0 || !S_ISDIR(found.st_mode)) {
        problem = "no site folder " + folder;
        return false;
    }
    siteFolder = real;
    return true;
}

bool servesSite() { return !siteFolder.empty(); }

// A folder gives its index.html.
Answer siteFile(const std::string& path, std::string_view acceptEncoding, std::string_view ifNoneMatch) {
    if (path.find('\0') != std::string::npos) return refusal(400, "no such file");
    if (path.empty() || path[0] != '/' || path.find("/../") != std::string::npos || path.find("\\") != std::string::npos ||
        (path.size() >= 3 && path.substr(path.size() - 3) == "/.."))
        return refusal(404, "no such file");
    std::string wanted = siteFolder + path;
    if (wanted.back() == '/') wanted += "index.html";
    const std::optional<Found> plain = fileInSite(wanted);
    if (!plain) return refusal(404, "no such file");
    const std::optional<Found> gzipped = takesGzip(acceptEncoding) ? fileInSite(wanted + ".gz") : std::nullopt;
    const Found& sent = gzipped ? *gzipped : *plain;
    const std::string tag = entityTag(sent.file, gzipped.has_value());
    Answer answer{304, "", ""};
    answer.fields = {{"ETag", tag}, {"Vary", "Accept-Encoding"}};
    if (holdsAlready(ifNoneMatch, tag)) return answer;
    answer.status = 200;
    answer.type = contentTypeOf(plain->path);
    if (gzipped) answer.fields.emplace_back("Content-Encoding", "gzip");
    answer.file = sent.path;
    answer.fileBytes = static_cast<uint64_t>(sent.file.st_size);
    return answer;
}
