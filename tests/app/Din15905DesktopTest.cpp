// An event's sound-level monitoring after DIN 15905-5 as a person runs it, in the German menus: the
// preset's two dialogs with K1 and K2 typed in, Logger > Start on a tone whose level steps every
// half second, Module > DIN15905 > Bericht and Export of the result folder; the results page and the
// export read against the levels the tone has. Every step by clicks and keys sent through the X server.
#include "tests/app/TessarinDesktopFixture.h"
#include "tests/support/FileBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using namespace std::chrono_literals;
using testsupport::DesktopSession;

constexpr const char* kMainTitle = "Halvek - ";
constexpr int kRate = 44100;
// Half a second of the tone at half of full scale, half a second 20 dB below, and so on.
constexpr double kLoudPeak = 16384.0;
constexpr double kQuietPeak = 1638.4;
constexpr double kK1 = 11.0;
constexpr double kK2 = 10.7;

// The energy average of the two halves of each second: each second of the run holds one of each,
// wherever it begins. The A and the C weighting are 0 dB at 1 kHz.
double SteppedToneLeq()
{
    const double loud = kLoudPeak / 32768.0;
    const double quiet = kQuietPeak / 32768.0;
    return 10.0 * std::log10((loud * loud / 2.0 + quiet * quiet / 2.0) / 2.0);
}

class Din15905DesktopTest : public testsupport::TessarinDesktopFixture
{
protected:
    void SetUp() override
    {
        SetUpWithSine({.seconds = 120, .keepPlayed = false, .peakAt = [](int frame) {
                           return (frame / (kRate / 2)) % 2 == 0 ? kLoudPeak : kQuietPeak;
                       }});
    }
    // Tessarin in German, its main window settled.
    void LaunchInGerman()
    {
        ASSERT_TRUE(m_desktop.Launch(TESSARIN_BINARY, {"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8"}));
        ASSERT_TRUE(m_desktop.WaitWindow(kMainTitle));
        ASSERT_TRUE(m_desktop.WaitControl("Module", "Halvek")) << m_desktop.ProgramOutput();
        m_desktop.WaitSettled(30s);
        m_desktop.Settle(1500ms);
    }
    // Module > DIN15905 > `item` with `folder` typed into the folder browser.
    void ChooseDinItem(const std::string& item, const std::filesystem::path& folder)
    {
        ASSERT_TRUE(m_desktop.ChooseMenu({"Module", "DIN15905", item}, kMainTitle)) << item;
        ASSERT_TRUE(m_desktop.WaitFocusedWindow("DIN15905 Messergebnisse")) << item;
        m_desktop.Settle(500ms);
        m_desktop.Key("ctrl+l");
        m_desktop.Type(m_home.Typed(folder));
        m_desktop.Key("Return");
        ASSERT_TRUE(m_desktop.WaitWindowGone("DIN15905 Messergebnisse")) << item;
        m_desktop.Settle(1s);
    }
    // The one result folder the DIN 15905 run made.
    std::filesystem::path ResultFolder()
    {
        const std::filesystem::path root =
            m_home.Root() / "home" / "Documents" / "Messungen" / "DIN15905_autolog";
        std::vector<std::filesystem::path> folders;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(root, error))
            if (entry.is_directory())
                folders.push_back(entry.path());
        EXPECT_EQ(folders.size(), 1u) << root;
        return folders.empty() ? std::filesystem::path() : folders.front();
    }
};

// The results page gives the run's LAeq with K1 and its C-weighted peak with K2; the export gives
// every second's A, Z and C levels, a second apart.
TEST_F(Din15905DesktopTest, TheResultsPageAndTheExportGiveTheLevelsOfTheLoggedTone)
{
    ASSERT_NO_FATAL_FAILURE(LaunchInGerman());
    ASSERT_TRUE(m_desktop.ClickControl("Start"));
    m_desktop.Settle(1s);

    // The preset asks for the event, then for the measurement with K1 and K2.
    ASSERT_TRUE(m_desktop.ChooseMenu({"Easy Measurements", "DIN15905-5"}, kMainTitle));
    ASSERT_TRUE(m_desktop.WaitControl("Veranstaltung", "Einstellungen"));
    ASSERT_TRUE(testsupport::TypeBeside(m_desktop, "Veranstaltungsort", "Einstellungen", "Stadtpark"));
    ASSERT_TRUE(m_desktop.ClickControl("OK", "Einstellungen"));
    ASSERT_TRUE(m_desktop.WaitControl("K1 (A-bew.) dB", "Einstellungen"));
    m_desktop.Settle(500ms);
    ASSERT_TRUE(testsupport::TypeBeside(m_desktop, "K1 (A-bew.) dB", "Einstellungen", "11"));
    ASSERT_TRUE(testsupport::TypeBeside(m_desktop, "K2 (C-bew.) dB", "Einstellungen", "10.7"));
    ASSERT_TRUE(m_desktop.ClickControl("OK", "Einstellungen"));
    ASSERT_TRUE(m_desktop.WaitWindowGone("Einstellungen"));
    // The hint how to begin the protocol.
    const auto hint = testsupport::WaitText(m_desktop, "Zum Start des Protokolls");
    ASSERT_TRUE(hint) << m_desktop.ProgramOutput();
    ASSERT_TRUE(m_desktop.ClickControl("OK", hint->window));
    m_desktop.Settle(1s);

    // Logger > Start; some seconds of the tone.
    ASSERT_TRUE(m_desktop.ChooseMenu({"Module", "RTA", "Logger", "Start"}, kMainTitle));
    m_desktop.Settle(6s);
    const std::filesystem::path folder = ResultFolder();
    ASSERT_FALSE(folder.empty());

    // "Bericht" stops the run (its period is written) and writes the page into the folder.
    ASSERT_NO_FATAL_FAILURE(ChooseDinItem("Bericht", folder));
    const std::filesystem::path page = folder / "DIN15905.htm";
    ASSERT_TRUE(DesktopSession::WaitUntil([&] { return std::filesystem::exists(page); }))
        << m_desktop.ProgramOutput();
    const std::string html = testsupport::ReadBytes(page);
    EXPECT_NE(html.find("Stadtpark"), std::string::npos) << html;
    EXPECT_NE(html.find("K1   :   11.0dB"), std::string::npos) << html;
    EXPECT_NE(html.find("K2   :   10.7dB"), std::string::npos) << html;
    // One row per period (the run may cross the end of one): their LAeq, taken together over their
    // durations, is the tone's; a part of a second at a period's end may hold more of one half.
    const std::regex periodRow(R"(<TD> ([0-9.]+)s </TD>\n<TD> (-?[0-9.]+)dB </TD>)");
    double seconds = 0.0;
    double energy = 0.0;
    for (auto row = std::sregex_iterator(html.begin(), html.end(), periodRow); row != std::sregex_iterator();
         ++row)
    {
        const double duration = std::stod((*row)[1]);
        seconds += duration;
        energy += duration * std::pow(10.0, (std::stod((*row)[2]) - kK1) / 10.0);
    }
    ASSERT_GE(seconds, 5.0) << html;
    EXPECT_NEAR(10.0 * std::log10(energy / seconds), SteppedToneLeq(), 0.3) << html;
    std::smatch peak;
    ASSERT_TRUE(std::regex_search(html, peak, std::regex(R"(Peak\(C\) (-?[0-9.]+)dB)"))) << html;
    EXPECT_NEAR(std::stod(peak[1]), 20.0 * std::log10(kLoudPeak / 32768.0) + kK2, 0.4) << html;

    // "Export": a row per second of the run, its time and its A, Z and C levels.
    ASSERT_NO_FATAL_FAILURE(ChooseDinItem("Export", folder));
    const std::filesystem::path csv = folder / "export.csv";
    ASSERT_TRUE(DesktopSession::WaitUntil([&] { return std::filesystem::exists(csv); }));
    // The periods' rows one after the other, an empty line after each period's; the last row of a
    // period may be a part of a second.
    std::istringstream lines(testsupport::ReadBytes(csv));
    std::vector<std::vector<double>> rows;
    std::vector<bool> whole;
    for (std::string line; std::getline(lines, line);)
    {
        // Decimal commas where the German locale is installed (the decimal-comma option follows it).
        std::replace(line.begin(), line.end(), ',', '.');
        double time = NAN, a = NAN, z = NAN, c = NAN;
        if (std::sscanf(line.c_str(), "%lf;%lf;%lf;%lf;", &time, &a, &z, &c) == 4)
        {
            rows.push_back({time, a, z, c});
            whole.push_back(true);
        }
        else if (line.empty() && !whole.empty())
            whole.back() = false;
    }
    ASSERT_GE(rows.size(), 5u) << testsupport::ReadBytes(csv);
    for (std::size_t r = 0; r < rows.size(); ++r)
    {
        EXPECT_NEAR(rows[r][0], static_cast<double>(r), 1e-3) << "row " << r;
        for (int level = 1; level <= 3 && whole[r]; ++level)
            EXPECT_NEAR(rows[r][static_cast<std::size_t>(level)], SteppedToneLeq(), 0.1)
                << "row " << r << " column " << level;
    }

    // A folder where the page cannot be created (its name leads into a folder that is not there;
    // a folder in its place would be offered by the browser itself): the user is told so.
    const std::filesystem::path locked = m_home.File("gesperrt");
    std::filesystem::create_directories(locked);
    std::filesystem::create_symlink(locked / "fehlt" / "DIN15905.htm", locked / "DIN15905.htm");
    ASSERT_NO_FATAL_FAILURE(ChooseDinItem("Bericht", locked));
    const auto told =
        m_desktop.WaitWindowWhere([](const testsupport::DesktopWindow& w) { return w.title == "Tessarin"; });
    ASSERT_TRUE(told) << "a results page that could not be written is passed over in silence";
    const auto text = testsupport::WaitText(m_desktop, "konnte nicht geschrieben werden");
    ASSERT_TRUE(text);
    EXPECT_NE(text->name.find((locked / "DIN15905.htm").string()), std::string::npos) << text->name;
    ASSERT_TRUE(m_desktop.ClickControl("OK", "Tessarin"));
    EXPECT_EQ(m_desktop.Terminate(), 0);
}

}  // namespace
