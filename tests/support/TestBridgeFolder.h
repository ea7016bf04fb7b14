// A temporary program folder holding one of the stand-ins for the external generator's bridge
// library ("test_ch375_bridge" or "test_ch375_bridge_partial", built beside the tests) as
// "CH375DLL.so". The test opens the library too, so that its log of calls stays readable after the
// instrument unloads it.
#pragma once

#include "engine/ExtGeneratorUsb.h"
#include "platform/Places.h"
#include "platform/SharedLibrary.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport
{

class TestBridgeFolder
{
public:
    using Log = std::vector<std::string>;

    // The folder is `folder` in the home.
    TestBridgeFolder(const TempHome& home, const std::string& variant, const std::string& folder = "program")
        : m_folder(home.Root() / folder)
    {
        std::filesystem::create_directories(m_folder);
        std::filesystem::copy_file(platform::ProgramFolder() / (variant + ".so"), m_folder / "CH375DLL.so");
        EXPECT_TRUE(m_module.Open((m_folder / "CH375DLL.so").string())) << m_module.GetError();
        m_log = reinterpret_cast<const Log* (*)()>(m_module.GetSymbol("TestBridgeLog"))();
        m_note = reinterpret_cast<void (*)(const char*)>(m_module.GetSymbol("TestBridgeNote"));
    }

    const std::filesystem::path& Folder() const { return m_folder; }
    const Log& Events() const { return *m_log; }
    // Adds a line to the log between the bridge's own calls.
    void Note(const std::string& text) const { m_note(text.c_str()); }
    // The wait function of the test clock: every wait lands in the log between the calls.
    CExtGeneratorUsb::WaitFunction Clock() const
    {
        return [this](int ms) { Note("wait " + std::to_string(ms)); };
    }
    // The log of one command: reset, wait, write of the text and its line feed, wait.
    static Log CommandEvents(const std::string& text)
    {
        return {"reset 0", "wait 500", "write 0 " + std::to_string(text.size() + 1) + " " + text + "\n",
                "wait 1000"};
    }

private:
    std::filesystem::path m_folder;
    platform::SharedLibrary m_module;
    const Log* m_log = nullptr;
    void (*m_note)(const char*) = nullptr;
};

}  // namespace testsupport
