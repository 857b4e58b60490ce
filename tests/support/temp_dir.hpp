#pragma once
// A fresh folder per test, removed with everything in it afterwards, and
// whole-file reading and writing.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace romwright::test {

// Paths in the tests are UTF-8 text, as the core takes them; a plain
// std::string path would mean the ANSI code page on Windows.
inline std::filesystem::path U8Path(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string U8Text(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

class TTempDir {
public:
    explicit TTempDir(const std::string& prefix = "romwright-test-")
    {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() / (prefix + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TTempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    std::string operator/(const std::string& name) const { return U8Text(path_ / U8Path(name)); }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(U8Path(path), std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(U8Path(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace romwright::test
