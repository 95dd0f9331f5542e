// Record file names of both downloads.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "TestPaths.h"
#include "download/RecordFileNames.h"

namespace downsight {
namespace {

// Year, month, day, hour and minute. In the file names below this moment reads "@Dec15,2026,0810",
// the hour padded to two digits.
const LocalDateTime kDec15{2026, 12, 15, 8, 10};

TEST(RecordFileNames, DefaultsOfBothButtons) {
  struct Case {
    std::string serial;
    int job;  // 0: "Download All"
    std::string expected;
  } cases[] = {
      {"1234", 3, "1234-Job3@Dec15,2026,0810.rec"},
      {"1234", 0, "1234@Dec15,2026,0810-Job.rec"},
      {"12.3 A/B", 3, "12_3_A_B-Job3@Dec15,2026,0810.rec"},
      {"a\\b|c:d", 12, "a_b_c_d-Job12@Dec15,2026,0810.rec"},
  };
  // The serial number is what varies here: points, blanks, slashes, backslashes, bars and colons
  // in it each become an underscore, so "12.3 A/B" gives "12_3_A_B". The point of ".rec" stays, so
  // the replacement must not run over the finished name.
  for (const Case& c : cases) {
    const std::string name = c.job == 0
                                 ? DefaultAllJobsFileName(c.serial, kDec15, EnglishMonthNames())
                                 : DefaultJobFileName(c.serial, c.job, kDec15, EnglishMonthNames());
    EXPECT_EQ(name, c.expected) << c.serial;
  }
}

TEST(RecordFileNames, StampTakesTheLocalesMonthAndLeadingZeros) {
  // The month table counts from 0 while the date's month counts from 1: month 3 takes german[2],
  // month 12 takes german[11].
  MonthNames german = EnglishMonthNames();
  german[2] = "Mär";
  EXPECT_EQ(DownloadStamp(LocalDateTime{2027, 3, 5, 0, 7}, german), "@Mär05,2027,0007");
  german[11] = "Dez.";  // a point in the month name is replaced like any other
  EXPECT_EQ(DefaultJobFileName("7", 1, kDec15, german), "7-Job1@Dez_15,2026,0810.rec");
}

TEST(RecordFileNames, DownloadAllNumbersEachJob) {
  struct Case {
    std::string chosen;
    int index;
    std::string expected;
  } cases[] = {
      {"D:\\logs\\well.REC", 0, "D:\\logs\\well1.rec"},
      {"D:\\logs\\well.REC", 1, "D:\\logs\\well2.rec"},
      {"1234@Dec15,2026,0810-Job.rec", 1, "1234@Dec15,2026,0810-Job2.rec"},
      {"/data/a.rec.rec", 0, "/data/a1.rec.rec"},  // the first occurrence only
      {"/data/x.records/well.rec", 2, "/data/x.records/well3.rec"},
      {"/data/well.txt", 0, "/data/well1.txt"},
      {"/data/well", 9, "/data/well10"},
      {"/data.d/well", 0, "/data.d/well1"},
      {"/data/.hidden", 0, "/data/.hidden1"},
  };
  // The index counts from 0 and the number in the name from 1, so index 9 gives "well10". The
  // number goes before the first ".rec" of the file name, found in either case and written back in
  // lower case; a point in a directory name or at the start of the file name does not count as an
  // extension.
  for (const Case& c : cases) {
    EXPECT_EQ(JobFileNameForIndex(c.chosen, c.index), c.expected) << c.chosen << " " << c.index;
  }
}

TEST(RecordFileNames, EveryJobGetsAFileOfItsOwn) {
  // The second argument is the last index, not a count: 11 asks for jobs 0 to 11, twelve names,
  // and -1 for none. Twelve jobs bring in two-digit numbers, and "well1.rec" has a digit before
  // the number is added, as in "well11.rec".
  for (const std::string chosen : {"/d/well.rec", "/d/well", "/d/well.txt", "/d/well1.rec"}) {
    const auto names = JobFileNames(chosen, 11);
    ASSERT_EQ(names.size(), 12u);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 12u) << chosen;
  }
  EXPECT_TRUE(JobFileNames("/d/well.rec", -1).empty());
}

TEST(RecordFileNames, ExistingFilesAreListedForOneQuestion) {
  const std::filesystem::path dir = test::TestFilePath("names");
  std::filesystem::create_directories(dir);
  const auto names = JobFileNames((dir / "well.rec").string(), 2);
  // Leftovers of an earlier run are removed, so that the middle name alone exists when the list is
  // checked.
  std::filesystem::remove(names[0]);
  std::ofstream(names[1]) << "x";
  std::filesystem::remove(names[2]);
  EXPECT_EQ(ExistingFiles(names), std::vector<std::string>{names[1]});
  std::filesystem::remove_all(dir);
}

TEST(RecordFileNames, DefaultExtensionOnlyWhereTheNameHasNone) {
  // An extension that is there stays as typed, "REC" included. The points in "/d.x" and ".hidden"
  // start no extension, so these names still get ".rec".
  const std::pair<const char*, const char*> cases[] = {
      {"/d/well", "/d/well.rec"},       {"/d/well.REC", "/d/well.REC"},
      {"/d/well.txt", "/d/well.txt"},   {"/d.x/well", "/d.x/well.rec"},
      {"/d/.hidden", "/d/.hidden.rec"}, {"well", "well.rec"},
  };
  for (const auto& [chosen, expected] : cases) EXPECT_EQ(WithRecordExtension(chosen), expected);
}

TEST(RecordFileNames, OneQuestionNamesTheFilesToBeReplaced) {
  EXPECT_EQ(ReplaceFilesQuestion({"/d/well2.rec"}),
            "/d/well2.rec already exists.\nDo you want to replace it?");
  EXPECT_EQ(ReplaceFilesQuestion({"/d/a1.rec", "/d/a3.rec"}),
            "These files already exist:\n/d/a1.rec\n/d/a3.rec\nDo you want to replace them?");
  // With 13 files the question lists the first ten and sums up the rest as "and 3 more"; f11 must
  // not appear.
  std::vector<std::string> many;
  for (int i = 1; i <= 13; ++i) many.push_back("f" + std::to_string(i));
  const std::string text = ReplaceFilesQuestion(many);
  EXPECT_NE(text.find("\nf10\nand 3 more\nDo you want to replace them?"), std::string::npos);
  EXPECT_EQ(text.find("f11"), std::string::npos);
}

}  // namespace
}  // namespace downsight
