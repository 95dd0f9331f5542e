#pragma once
// Temporary file paths of the running test's own: test cases run as parallel processes (and two
// builds may run the same suite at once), so a file name shared by two tests would be written by
// both at once. The name carries the test and the process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace downsight::test {

inline std::string TestFilePath(const std::string& name) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string test =
      info == nullptr ? "test" : std::string(info->test_suite_name()) + "." + info->name();
  std::replace(test.begin(), test.end(), '/', '_');
  return (std::filesystem::temp_directory_path() /
          ("downsight-" + test + "-" + std::to_string(getpid()) + "-" + name))
      .string();
}

}  // namespace downsight::test
