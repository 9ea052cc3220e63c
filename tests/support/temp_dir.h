// A temporary directory for a test, removed with everything in it at the end of the scope.
#pragma once

#include <string>
#include <vector>

struct temp_dir {
    std::string path;
    temp_dir();
    ~temp_dir();
    temp_dir(const temp_dir &) = delete;
    temp_dir &operator=(const temp_dir &) = delete;
    std::string file(const std::string &name) const { return path + "/" + name; }
};

// Writes bytes to a file, making parent folders; returns false on failure.
bool write_file(const std::string &path, const void *data, size_t size);
bool write_file(const std::string &path, const std::string &text);
// Reads a whole file; empty when it cannot be read.
std::string read_file(const std::string &path);
// The names of the entries of a folder, sorted; none when it cannot be read.
std::vector<std::string> names_in(const std::string &folder);
