// Feeds arbitrary bytes to the DIN 15905 information reader (the event's and the measurement's
// details a sound-level monitoring keeps) and writes what it read into the report's page.
#include "FuzzFiles.h"
#include "applications/DIN15905Info.h"
#include "common/HtmlReport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path& folder = fuzzfiles::Folder("tessarin-din-info-fuzz");
    const std::filesystem::path input = folder / "info.ini";
    fuzzfiles::Write(input, std::string_view(reinterpret_cast<const char*>(data), size));
    CDIN15905Info info;
    info.ReadEvent(input.string(), std::string());
    info.ReadMeasurement(input.string(), std::string());
    CHtmlReport report;
    report.m_strPath = (folder / "report.htm").string();
    report.Open();
    info.WriteEventHtml(report);
    info.WriteMeasurementHtml(report);
    report.Close();
    return 0;
}
