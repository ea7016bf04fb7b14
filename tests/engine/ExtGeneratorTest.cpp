/*
 * Runs the external generator against a bridge library in a test folder and compares the log of
 * its opens, writes, waits and closes with the expected one. The device sends its commands as text
 * through the USB object it holds. Its constructor already sends commands, so a test either
 * expects those events or counts them first and looks only at what follows. The later tests take
 * away some or all of the library and check which steps drop out.
 */
#include "engine/ExtGeneratorDevice.h"
#include "tests/support/NumericLocale.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestBridgeFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

using Log = testsupport::TestBridgeFolder::Log;
using BridgeFolder = testsupport::TestBridgeFolder;

Log CommandEvents(const std::string& text)
{
    return BridgeFolder::CommandEvents(text);
}

class ExtGeneratorTest : public testsupport::TempHomeTest
{
};

TEST_F(ExtGeneratorTest, ConstructorSendsItsFiveCommandsInOrder)
{
    BridgeFolder bridge(m_home, "test_ch375_bridge");
    {
        // The inner scope destroys the device while the bridge is still alive, so the log can be
        // read again after the destructor has run.
        CExtGeneratorDevice device(bridge.Folder(), bridge.Clock());
        EXPECT_TRUE(device.GetUsb().IsLoaded());
        Log expected{"open 0"};
        for (const char* text : {"CHA SINE", "CHA FREQ 17.384100kHz", "CHA FREQ 1000.000000Hz",
                                 "CHA AMPLRMS 50.000000mV ", "LOCAL"})
            for (const std::string& event : CommandEvents(text))
                expected.push_back(event);
        EXPECT_EQ(bridge.Events(), expected);
        EXPECT_EQ(device.GetUsb().m_open, 1);
    }
    // The instrument closes the bridge when it goes.
    EXPECT_EQ(bridge.Events().back(), "close 0");
}

TEST_F(ExtGeneratorTest, FrequencyAndAmplitudeTexts)
{
    testsupport::DecimalCommaLocale comma;  // the texts keep the decimal point in every locale
    BridgeFolder bridge(m_home, "test_ch375_bridge");
    CExtGeneratorDevice device(bridge.Folder(), bridge.Clock());
    // Each unit is tried on both sides of its change: 1000.0 still goes out in Hz and 1000.5 as
    // 1.000500kHz; 0.5 V still goes out as 500.000000mV and 0.6 V in volts. The space ending the
    // amplitude texts is part of the command.
    const struct
    {
        bool amplitude;
        double value;
        std::string text;
    } cases[] = {
        {false, 1000.0, "CHA FREQ 1000.000000Hz"}, {false, 1000.5, "CHA FREQ 1.000500kHz"},
        {false, 20.0, "CHA FREQ 20.000000Hz"},     {true, 0.5, "CHA AMPLRMS 500.000000mV "},
        {true, 0.6, "CHA AMPLRMS 0.600000V "},     {true, 0.001, "CHA AMPLRMS 1.000000mV "},
    };
    for (const auto& c : cases)
    {
        const std::size_t before = bridge.Events().size();
        EXPECT_EQ(c.amplitude ? device.SetAmplitudeRms(c.value) : device.SetFrequency(c.value), 0);
        const Log sent(bridge.Events().begin() + static_cast<std::ptrdiff_t>(before), bridge.Events().end());
        EXPECT_EQ(sent, CommandEvents(c.text)) << c.text;
    }
    // The waveforms other than sine are not forwarded by the engine's object.
    const std::size_t before = bridge.Events().size();
    EXPECT_EQ(device.SetSquare(), 0);
    EXPECT_EQ(device.SetTriangle(), 0);
    EXPECT_EQ(bridge.Events().size(), before);
    // The instrument itself sends them.
    device.GetUsb().SetSquare();
    device.GetUsb().SetTriangle();
    // The count in `before` still marks the right place, because the two calls on the device added
    // no events.
    const Log sent(bridge.Events().begin() + static_cast<std::ptrdiff_t>(before), bridge.Events().end());
    Log expected = CommandEvents("CHA SQUAR");
    for (const std::string& event : CommandEvents("CHA TRIAN"))
        expected.push_back(event);
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(device.GetUsb().SendCommand("X"), 7);  // the bridge's write result comes back
}

TEST_F(ExtGeneratorTest, MissingEntryPointsSkipTheirSteps)
{
    BridgeFolder bridge(m_home, "test_ch375_bridge_partial");
    CExtGeneratorDevice device(bridge.Folder(), bridge.Clock());
    CExtGeneratorUsb& usb = device.GetUsb();
    // No open, no reset and its wait: only the writes and their waits.
    ASSERT_EQ(bridge.Events().size(), 10u);
    // Five constructor commands with one write and one wait each make the 10 events. The 9 is the
    // length written: eight characters of CHA SINE and the newline.
    EXPECT_EQ(bridge.Events()[0], "write 0 9 CHA SINE\n");
    EXPECT_EQ(bridge.Events()[1], "wait 1000");
    EXPECT_EQ(usb.OpenDevice(), -1);
    EXPECT_EQ(usb.CloseDevice(), -1);
    EXPECT_EQ(usb.m_open, 0);
}

TEST_F(ExtGeneratorTest, WithoutTheLibraryNothingIsLoadedOrSent)
{
    const std::filesystem::path empty = m_home.Root() / "program";
    std::filesystem::create_directories(empty);
    int waits = 0;
    CExtGeneratorDevice device(empty, [&](int) { ++waits; });
    EXPECT_FALSE(device.GetUsb().IsLoaded());
    // The device's setters return 0 even though nothing is sent; only SendCommand on the USB
    // object reports the missing library, with -1.
    EXPECT_EQ(device.SetFrequency(1000.0), 0);
    EXPECT_EQ(device.SetAmplitudeRms(1.0), 0);
    EXPECT_EQ(device.SetLocal(), 0);
    EXPECT_EQ(device.GetUsb().SendCommand("CHA SINE"), -1);
    EXPECT_EQ(waits, 0);
    // The interface's own operations send nothing.
    CExtGenerator base;
    EXPECT_EQ(base.SetFrequency(1.0), -1);
    EXPECT_EQ(base.SetAmplitudeRms(1.0), -1);
    EXPECT_EQ(base.SetSine(), 0);
}

}  // namespace
