// Files read or written whole by the programs: recordings, kept games' listings, the dungeons'
// level files compared or laid, a level's link. Not the level reader's reads, which the recordings
// hook one by one.
#pragma once

#include <string>

// A regular file's bytes, through the host's file calls; false when it cannot be opened or read.
bool readWholeFile(const std::string& path, std::string& bytes);
// A regular file's bytes, or nothing when it cannot be read.
std::string readWholeFile(const std::string& path);
// The bytes as the whole of the file, made anew or emptied first.
bool writeWholeFile(const std::string& path, const std::string& bytes);
