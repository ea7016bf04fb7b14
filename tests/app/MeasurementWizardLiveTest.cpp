// The reverberation-time assistant measuring a synthetic room through the device under test: the
// generator's output comes back through a room with a reverberation time of 1.0 s. The white
// noise's decay gives that time; every band starts from a sounding source. The tones' decays are
// printed: a single tone through a diffuse synthetic room decays irregularly (its envelope is a
// random sum of the response's tail), and the first tone after the noise is not silenced yet
// (see the README), so they are not held to the room's time here.
#include "applications/LoggerReportCommands.h"
#include "applications/ReverbAssistant.h"
#include "platform/ui/MessageBoxService.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LiveMeasurementFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <sstream>

#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

struct Decay
{
    double start = 0.0;
    std::vector<std::pair<double, double>> rows;  // (t, level)
};

// The decays of the assistant's log, in their order.
std::vector<Decay> ReadDecays(const std::string& log)
{
    std::vector<Decay> decays;
    std::istringstream lines(log);
    std::string line;
    const std::regex start(R"(Start level (-?[0-9.]+)dB)");
    const std::regex row(R"(time ([0-9.]+)s level (-?[0-9.]+)dB)");
    std::smatch match;
    while (std::getline(lines, line))
    {
        if (std::regex_search(line, match, start))
            decays.push_back({std::stod(match[1].str()), {}});
        else if (std::regex_search(line, match, row) && !decays.empty())
            decays.back().rows.emplace_back(std::stod(match[1].str()), std::stod(match[2].str()));
    }
    return decays;
}

// The reverberation time from the straight line through the rows 5 to 25 dB below the start.
double DecayTime(const Decay& decay)
{
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const auto& [t, level] : decay.rows)
        if (level <= decay.start - 5.0 && level >= decay.start - 25.0)
        {
            n += 1;
            sx += t;
            sy += level;
            sxx += t * t;
            sxy += t * level;
        }
    if (n < 3)
        return 0.0;
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    return slope < 0.0 ? -60.0 / slope : 0.0;
}

class MeasurementWizardLiveTest : public testsupport::LiveMeasurementFixture
{
protected:
    void SetUp() override
    {
        LiveMeasurementFixture::SetUp();
        m_previous = fs::current_path();
        m_work = fs::temp_directory_path() / ("wizard_live_" + std::to_string(::getpid()));
        fs::remove_all(m_work);
        fs::create_directories(m_work);
        fs::current_path(m_work);
    }
    void TearDown() override
    {
        LiveMeasurementFixture::TearDown();
        fs::current_path(m_previous);
        std::error_code error;
        fs::remove_all(m_work, error);
    }
    fs::path m_previous;
    fs::path m_work;
};

TEST_F(MeasurementWizardLiveTest, TheAssistantsNoiseDecayOfARoomOfOneSecondGivesItsTime)
{
    m_dut->SetInput(0, testsupport::FromOutput(0),
                    testsupport::FirStage(testsupport::RoomResponse(1.0, 48000.0, 1.2)));
    CSndView* view = StartLiveWindow(1);
    ASSERT_NE(view, nullptr);
    platform::ui::ScopedMessageBoxResponder answers{[](const platform::ui::MessageBoxRequest& request) {
        return (request.style & wxYES_NO) ? wxID_NO : wxID_OK;
    }};
    RunCommand(kReverbAssistantCommand);
    ASSERT_TRUE(IsReportRunning(*view));
    ASSERT_TRUE(PumpUntil([&] { return !IsReportRunning(*view); }, 150000));
    Pump(300);
    const fs::path report = m_work / kAssistantFolder;
    const std::string log = testsupport::ReadBytes(report / "reportReverberation.log");
    const std::vector<Decay> decays = ReadDecays(log);
    ASSERT_EQ(decays.size(), 8u) << log;
    for (std::size_t i = 0; i < decays.size(); ++i)
    {
        SCOPED_TRACE(kAssistantBands[i]);
        // Measured on a sounding source: far above the silence after it.
        EXPECT_GT(decays[i].start, -60.0);
        const double t = DecayTime(decays[i]);
        std::printf("band %zu (%.0f Hz): start %.1f dB, T %.3f s\n", i, kAssistantBands[i], decays[i].start,
                    t);
        if (i == 0)
            EXPECT_NEAR(t, 1.0, 0.1);
    }
    std::error_code error;
    fs::remove_all(fs::path(TESSARIN_TEST_OUTPUT_DIR) / "reverb-assistant-room", error);
    fs::copy(report, fs::path(TESSARIN_TEST_OUTPUT_DIR) / "reverb-assistant-room",
             fs::copy_options::recursive, error);
}

}  // namespace
