/*
 * Connects the series evaluation to the background-job base: the constructor registers the worker
 * function, which passes the job's own progress, stop flag and lists to ComputeSeriesStatistics.
 */
#include "engine/StatisticsJob.h"

#include "engine/MeasurementSeries.h"

CStatisticsJob::CStatisticsJob(const CSoundIn& engine) : m_fileName(kSeriesStatisticsName), m_engine(engine)
{
    m_pfnThread = &CStatisticsJob::ThreadProc;
    m_pThreadParam = this;
    m_nDoneMessage = kStatisticsDoneMessage;
}

CStatisticsJob::~CStatisticsJob()
{
    StopAndJoin();
}

unsigned int CStatisticsJob::ThreadProc(void* param)
{
    auto* job = static_cast<CStatisticsJob*>(param);
    // Emptied first, so a repeated run does not add to the previous run's entries.
    job->m_skipped.clear();
    job->m_unwritten.clear();
    const std::int32_t result =
        ComputeSeriesStatistics(job->m_folder, job->m_fileName, &job->m_dProgress, &job->m_bStop,
                                job->m_engine, &job->m_skipped, &job->m_unwritten);
    // Stored before Finish, so the result is in place once the job counts as finished.
    job->m_nResult.store(result);
    job->Finish();
    return 0;
}
