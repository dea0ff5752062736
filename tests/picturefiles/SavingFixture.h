#pragma once
// What the saving test files share: small file helpers and a fixture whose copies of files
// written in place go to a folder of the test's own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/Errors.h"
#include "tests/support/TempDir.h"

namespace savingtest {

namespace fs = std::filesystem;
using plm::AtomicFile;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

inline std::vector<uint8_t> Bytes(std::size_t n, uint8_t first) {
    std::vector<uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(first + i * 7 + (i >> 8));
    return v;
}

inline std::vector<uint8_t> Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void Put(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

// The names in a folder, sorted: a temporary file left behind shows here.
inline std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline struct stat Stat(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

// The text the writer must show for a failure, written out here rather than taken from it.
inline std::string Failure(const std::string& path, const std::string& reason) {
    return "「" + path + "」を保存できませんでした。\n" + reason;
}

// The FileError text of a save, or "" when it succeeded.
inline std::string SaveError(const std::string& path, const std::vector<uint8_t>& bytes,
                      const AtomicFile& writer = AtomicFile()) {
    try {
        writer.Write(path, bytes);
        return "";
    } catch (const plm::FileError& e) {
        return e.what();
    }
}

class Saving : public ::testing::Test {
protected:
    // Copies of files written in place go to a folder of the test's own.
    void SetUp() override { ::setenv("XDG_STATE_HOME", state.Path().c_str(), 1); }
    void TearDown() override { ::unsetenv("XDG_STATE_HOME"); }
    testsupport::TempDir dir{"plm-saving"};
    testsupport::TempDir state{"plm-state"};
    std::string File(const std::string& name) const { return dir.File(name); }
};

}  // namespace savingtest
