#include "platform/ParallelPort.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

TEST(ParallelPort, LegacyAddressesNameTheirDevices)
{
    EXPECT_EQ(CParallelPort::DeviceForAddress(888), "/dev/parport0");
    EXPECT_EQ(CParallelPort::DeviceForAddress(632), "/dev/parport1");
    EXPECT_EQ(CParallelPort::DeviceForAddress(956), "/dev/parport2");
}

TEST(ParallelPort, AMissingPortSaysSoAndRefusesAccess)
{
    CParallelPort port("/dev/parport-missing-for-test");
    std::string error;
    EXPECT_FALSE(port.Open(&error));
    EXPECT_NE(error.find("/dev/parport-missing-for-test cannot be opened"), std::string::npos);
    EXPECT_NE(error.find("ppdev"), std::string::npos);
    std::uint8_t value = 0;
    EXPECT_FALSE(port.ReadStatus(&value));
    EXPECT_FALSE(port.ReadData(&value));
    EXPECT_FALSE(port.WriteData(0));
    port.Close();
}

TEST(ParallelPort, ANonPortFileCannotBeClaimed)
{
    // A regular file opens but is no ppdev device: the claim fails and the port stays closed.
    const auto path = std::filesystem::temp_directory_path() / "tessarin-parport-test";
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    CParallelPort port(path.string());
    std::string error;
    EXPECT_FALSE(port.Open(&error));
    EXPECT_NE(error.find("cannot be claimed"), std::string::npos);
    std::uint8_t value = 0;
    EXPECT_FALSE(port.ReadStatus(&value));
    std::filesystem::remove(path);
}

TEST(ParallelPort, TheMachinesFirstPortOpensReadOnly)
{
    if (!std::filesystem::exists("/dev/parport0"))
        GTEST_SKIP() << "this machine has no /dev/parport0";
    if (::access("/dev/parport0", R_OK) != 0)
        GTEST_SKIP() << "this user may not read /dev/parport0 (not in the group that owns it)";
    std::string error;
    EXPECT_TRUE(CParallelPort::Probe("/dev/parport0", &error)) << error;
}
