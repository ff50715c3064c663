#pragma once

#include <cstddef>
#include <string>

namespace zorvan::test_support {

bool ReadFile(const std::string& path, std::string& out);
void WriteFile(const std::string& path, const std::string& text);
// Writes everything or ends the program with status 120.
void WriteAll(int fd, const char* data, size_t size);
void WriteAll(int fd, const std::string& text);
// Undoes the \n, \r, \t and \\ escapes of a one-line text.
std::string Unescape(const std::string& text);

// The two ways of answering a call; each returns the exit status.
int RunScripted(const std::string& folder, const std::string& name, int argc, char** argv);
int RunByRules(const std::string& folder, const std::string& name, int argc, char** argv);

}  // namespace zorvan::test_support
