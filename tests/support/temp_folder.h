// A temporary folder for one test, removed with everything in it afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// Creates a uniquely named directory, owns it until destruction, and reads and writes files by
// names relative to it.
struct TempFolder {
  std::string path;
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrel-test-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so the pattern must be a writable string.
    char* made = mkdtemp(pattern.data());
    path = made != nullptr ? made : "";
  }
  ~TempFolder() {
    // With an error_code, a failed removal does not throw from the destructor.
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  // A copy's destructor would remove the directory while the other object still uses it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string operator/(const std::string& relative) const { return path + "/" + relative; }

  void Write(const std::string& relative, const std::string& bytes) const {
    const std::filesystem::path file = path + "/" + relative;
    // For "a/b.txt" this makes folder a first; ofstream creates no directories.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
  }

  std::string Read(const std::string& relative) const {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};
