#include "applications/ui/WaveLevelLog.h"

#include <cmath>
#include <ctime>

#include "applications/LevelLogger.h"
#include "display/ui/PlotImageExport.h"
#include "dsp/BandAnalyzer.h"
#include "engine/FileAnalysis.h"
#include "texts/TextTable.h"

namespace
{

constexpr int kTextTime = 1000031;

std::time_t PictureStartTime()
{
    std::tm start{};
    start.tm_year = 2008 - 1900;
    start.tm_mon = 2;
    start.tm_mday = 19;
    start.tm_hour = 11;
    start.tm_min = 15;
    start.tm_isdst = -1;
    return std::mktime(&start);
}

class CWaveFileLevelLog : public CWaveLevelLog
{
public:
    CWaveFileLevelLog()
    {
        // A log of one file: no journal, no writer of its own.
        m_logger.m_startWriterThread = false;
        m_logger.m_journalOn = false;
    }

    CLevelLoggerPort* GetLogger() override { return &m_logger; }

    bool Start(CFileAnalysis& analysis) override
    {
        CBandAnalyzer* band = analysis.GetBandAnalyzer(0);
        if (!band || !(analysis.m_dSampleRate > 0.0) || !(analysis.m_dDuration > 0.0))
            return false;
        m_logger.m_sampleRate = analysis.m_dSampleRate;
        m_logger.m_fastInterval = CFileAnalysis::kLogInterval;
        // Room for every interval of the file.
        m_logger.m_plannedBlocks =
            static_cast<std::int64_t>(std::ceil(analysis.m_dDuration / CFileAnalysis::kLogInterval)) + 2;
        return band->StartLogging();
    }

    void Finish(const std::string& dataPath, const std::string& picturePath) override
    {
        m_logger.Stop();
        m_logger.WriteDataFile(dataPath, "");
        if (m_logger.GetStoredBlocks() <= 0)
            return;
        m_logger.FillOwnTimeSeries(CLevelLogger::kSplFast, 1, -1);
        const CFloatMatrix& series = m_logger.m_matrix;
        if (series.GetColumns() <= 0 || series.m_x.size() < static_cast<std::size_t>(series.GetColumns()))
            return;
        CPlotImageExport picture;
        picture.m_plot.m_strXTitle = GetText(kTextTime);
        picture.m_plot.m_strYTitle = "dB";
        picture.SetData(series.m_x.data(), series.GetRow(0), series.GetColumns());
        for (CPlotRange* range : {&picture.m_plot.m_dataRange, &picture.m_plot.m_viewRange})
        {
            range->m_xText.m_bClockTime = 1;
            range->m_xText.m_timeBase = PictureStartTime();
            range->m_xText.m_bUseTimeBase = 1;
        }
        // The logger keeps the RMS level; the picture shows it in dB.
        picture.SetDbScale();
        picture.FitXRange();
        picture.FitYRange();
        picture.m_strFileName = picturePath;
        picture.Save();
    }

private:
    CLevelLogger m_logger;
};

}  // namespace

std::unique_ptr<CWaveLevelLog> MakeWaveLevelLog()
{
    return std::make_unique<CWaveFileLevelLog>();
}
