#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ReplayWriter.h"

namespace traxelo::testing {

/// A fixture whose files live in GoogleTest's temporary folder under one name prefix and are
/// removed when each test ends.
class ScratchFiles : public ::testing::Test {
 protected:
  explicit ScratchFiles(std::string prefix) : m_prefix(std::move(prefix)) {}

  /// A path with nothing there yet; the fixture removes whatever the test puts there.
  std::string Path(const std::string& name) {
    const std::string path = ::testing::TempDir() + "/" + m_prefix + name;
    ::unlink(path.c_str());
    m_paths.push_back(path);
    return path;
  }
  /// A file holding the bytes.
  std::string Write(const std::string& name, std::span<const std::uint8_t> bytes) {
    const std::string path = Path(name);
    WriteBytes(path, bytes);
    return path;
  }
  void TearDown() override {
    for (const auto& p : m_paths) ::unlink(p.c_str());
  }

 private:
  std::string m_prefix;
  std::vector<std::string> m_paths;
};

}  // namespace traxelo::testing
