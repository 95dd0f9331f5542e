#pragma once
// Temporary file paths of the running test's own: test cases run as parallel processes, so a
// file name shared by two tests would be written by both at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace downsight::test {

inline std::string TestFilePath(const std::string& name) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string test =
      info == nullptr ? "test" : std::string(info->test_suite_name()) + "." + info->name();
  std::replace(test.begin(), test.end(), '/', '_');
  return (std::filesystem::temp_directory_path() / ("downsight-" + test + "-" + name)).string();
}

}  // namespace downsight::test
