// The page's site, served from a folder at /: only the folder's own files, each with its type, an
// ETag, a 304 to a client that holds it already, and the gzip'd copy beside it (FILE.gz, made when
// the site is built) to a client that takes gzip. A file is named, never read, here: the HTTP layer
// sends it in pieces, and a HEAD reads none of it.
#pragma once

#include <string>
#include <string_view>

#include "board/answer.h"

// The folder served; false, with the reason, when it is no folder.
bool openSite(const std::string& folder, std::string& problem);
bool servesSite();

// The answer to a GET or HEAD of this decoded path, with the request's Accept-Encoding and
// If-None-Match fields as sent.
Answer siteFile(const std::string& path, std::string_view acceptEncoding, std::string_view ifNoneMatch);
