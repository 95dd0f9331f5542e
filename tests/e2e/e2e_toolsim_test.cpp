// The application's link over a real serial port: QtSerialTransport, QtLinkEnvironment and
// DeviceLink against the program downsight-toolsim on a pseudo-terminal.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ToolSimProcess.h"
#include "link/DeviceLink.h"
#include "link/QtLinkEnvironment.h"
#include "link/QtSerialTransport.h"

namespace downsight::test {
namespace {

// Byte i is seed + 13 * i, cut to eight bits. As 13 is odd, the sequence runs through 256
// different values before it repeats, so shifted or swapped bytes show up. Seed 0x29 starts 41,
// 54, 67 and wraps to 6 at i = 17.
std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 13);
  return v;
}

// Drives DeviceLink directly, with no window: Connect starts the child, opens its slave name and
// gives the port to the link. Data to be written goes into link.PageData first, and reads leave
// their result in link.ReadData, where ReadBytes collects it.
class EndToEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Static because QCoreApplication keeps referring to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "downsight_e2e_tests";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr)
      app_ = std::make_unique<QCoreApplication>(argc, argv);
  }
  // The application object must go before the program's static objects do.
  static void TearDownTestSuite() { app_.reset(); }

  void Connect(const QStringList& extra = {}) {
    ASSERT_TRUE(sim.Start(extra));
    ASSERT_TRUE(port.Open(sim.Slave())) << port.ErrorString();
    link.SetComm1(&port);
    link.PortNumber = 1;
  }
  std::vector<uint8_t> ReadBytes(int n) const {
    std::vector<uint8_t> out;
    for (int i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(link.ReadData[i]));
    return out;
  }

  static std::unique_ptr<QCoreApplication> app_;
  ToolSimProcess sim{QStringLiteral(DOWNSIGHT_TOOLSIM_PATH)};
  QtLinkEnvironment env;
  QtSerialTransport port;
  DeviceLink link{env};
};

std::unique_ptr<QCoreApplication> EndToEnd::app_;

TEST_F(EndToEnd, IdentityAndPingOverThePseudoTerminal) {
  Connect({"--device-type", "lora", "--memory-id", "4", "--sensor-type", "5"});
  EXPECT_TRUE(link.PingTool());
  EXPECT_TRUE(link.PingTool());
  ASSERT_TRUE(link.ReadDeviceIdentity());
  // The payload follows four header bytes, so index 4 is the device type, then come the memory and
  // sensor ids given as options.
  EXPECT_EQ(link.ReceiveBuffer[4], 0x29);
  EXPECT_EQ(link.ReceiveBuffer[5], 4);
  EXPECT_EQ(link.ReceiveBuffer[6], 5);
}

TEST_F(EndToEnd, PagesBlocksEepromAndBatteryRoundTrip) {
  Connect();
  const std::vector<uint8_t> page = Pattern(kPageSize, 0x29);
  std::copy(page.begin(), page.end(), link.PageData.begin());
  ASSERT_TRUE(link.EraseFlashBlock(1, 42));
  ASSERT_TRUE(link.WriteFlashPage(1, 42, 6));
  ASSERT_TRUE(link.ReadFlashPage(1, 42, 6));
  EXPECT_EQ(ReadBytes(kPageSize), page);

  ASSERT_TRUE(link.ReadFlashBlock(1, 42));
  // The erase leaves 0xFF, so only page 6 may differ; a write that strayed into a neighbouring
  // page would fail here.
  std::vector<uint8_t> block(kBlockSize, 0xFF);
  std::copy(page.begin(), page.end(), block.begin() + 6 * kPageSize);
  EXPECT_EQ(ReadBytes(kBlockSize), block);

  // Another seed than the page's, so bytes left over from the page cannot pass for the chunk.
  const std::vector<uint8_t> chunk = Pattern(kLineSize, 0x80);
  std::copy(chunk.begin(), chunk.end(), link.PageData.begin());
  link.WriteEepromChunk(2, 3);
  ASSERT_EQ(link.ReplyReady, 1);
  ASSERT_TRUE(link.ReadEepromChunk(2, 3));
  EXPECT_EQ(ReadBytes(kLineSize), chunk);

  ASSERT_TRUE(link.SetBatteryTotal(12.5f));
  ASSERT_TRUE(link.ReadBatteryRecord());
  // Low byte first, 0xE2 0x04 is 0x04E2 = 1250, which is 12.5 in hundredths.
  EXPECT_EQ(link.ReadData[0], 0xE2);
  EXPECT_EQ(link.ReadData[1], 0x04);
}

TEST_F(EndToEnd, JobBlocksLaidByTheProgramReadInARow) {
  Connect({"--jobs", "1"});
  // The first job starts at sector 0, block 4, the first usable data block; its next blocks
  // continue it.
  const uint8_t expectedHead[] = {0x37, 0x36, 0x36};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(link.ReadFlashBlock(0, 4 + i)) << i;
    EXPECT_EQ(link.ReadData[0], expectedHead[i]) << i;
  }
}

TEST_F(EndToEnd, PortStaysUsableWhenTheApplicationReopensIt) {
  Connect();
  ASSERT_TRUE(link.PingTool());
  port.Close();
  // The child keeps running meanwhile, so the same slave name is opened, and the link still holds
  // this port object.
  ASSERT_TRUE(port.Open(sim.Slave())) << port.ErrorString();
  EXPECT_TRUE(link.PingTool());
  EXPECT_TRUE(link.ReadFlashLine(0, 0, 0, 1));
}

TEST_F(EndToEnd, ImageIsSavedOnStopAndServedAgain) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString image = dir.filePath("tool.img");
  Connect({"--image", image});
  const std::vector<uint8_t> page = Pattern(kPageSize, 0x03);
  std::copy(page.begin(), page.end(), link.PageData.begin());
  ASSERT_TRUE(link.EraseFlashBlock(1, 99));
  ASSERT_TRUE(link.WriteFlashPage(1, 99, 0));
  port.Close();
  // The image is written as the child ends, so it has to finish before the second one starts from
  // the same file.
  ASSERT_TRUE(sim.Stop());

  ToolSimProcess again{QStringLiteral(DOWNSIGHT_TOOLSIM_PATH)};
  ASSERT_TRUE(again.Start({"--image", image}));
  ASSERT_TRUE(port.Open(again.Slave())) << port.ErrorString();
  ASSERT_TRUE(link.ReadFlashPage(1, 99, 0));
  EXPECT_EQ(ReadBytes(kPageSize), page);
  // Closed here because the local child ends with this scope, before the fixture's port is
  // destroyed.
  port.Close();
}

}  // namespace
}  // namespace downsight::test
