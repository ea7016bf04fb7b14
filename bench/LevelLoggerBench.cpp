// The level loggers of 64 channels.
//
// BM_LoggingChannels: two sets of 64 band analysers with third-octave bands from 20 Hz to 20 kHz and
// the Z, A and C wideband meters at 48 kHz, fed in blocks of 512 samples through ProcessChannels as
// the engine feeds them; the second set runs a logging run at 0.1 s per block on every channel, each
// logger as in the program, with its own thread storing the blocks the analyser hands over (its
// journal off). Every iteration feeds the same block to both sets, in turns whose order alternates,
// and reads the delivery thread's (the benchmark thread's) CPU clock around each turn. The counters
// "without" and "with" are how many channels that thread runs in real time without and with
// logging, and "cost %" what logging adds to its CPU time. Both sets run side by side because the
// two figures were once taken in separate runs: on this shared machine the load, and with it the CPU
// time a thread needs for the same work (a busy sibling of its core, caches shared with other
// programs), changes from one run to the next by more than the difference sought, so the ratio
// scattered between 0 and 65 %. Within one run the two turns meet the same load a few milliseconds
// apart. The loggers' writer threads wake on their own interval in both turns; their wake-ups cost
// the delivery thread only the caches and the moves to another core they cause, which both sets share.
//
// BM_SyncedJournals: 64 loggers on synthetic intervals of 0.1 s (34 records each, as the analysers
// above store them), each writer pass appending the new blocks to its logger's journal and flushing
// it to disk, one pass per interval. The counter "realtime" is how many times faster than
// real time the journals keep up (wall clock). The journals go to TESSARIN_BENCH_FOLDER, or the
// system's temporary folder.
#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <barrier>
#include <thread>

#include <time.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "applications/LevelLogger.h"
#include "dsp/BandAnalyzer.h"

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kChannels = 64;

std::filesystem::path BenchFolder(const char* name)
{
    const char* root = std::getenv("TESSARIN_BENCH_FOLDER");
    std::filesystem::path folder =
        (root && *root ? std::filesystem::path(root) : std::filesystem::temp_directory_path()) / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// One set of 64 analysers, each with its logger (declared first: the loggers outlive the analysers).
struct ChannelSet
{
    std::vector<std::unique_ptr<CLevelLogger>> loggers;
    std::vector<std::unique_ptr<CBandAnalyzer>> analyzers;
    std::vector<CBandAnalyzer*> pointers;

    ~ChannelSet()
    {
        for (CBandAnalyzer* analyzer : pointers)
            analyzer->StopLogging();
    }
    // One more channel, configured; with logging, its run started (false when it does not start).
    bool Add(const std::filesystem::path& folder, bool logging)
    {
        const int c = static_cast<int>(pointers.size());
        auto logger = std::make_unique<CLevelLogger>(folder.string(), folder.string());
        logger->m_journalOn = false;
        logger->m_channel = c;
        logger->m_fastInterval = 0.1;
        logger->m_plannedBlocks = 1000;
        auto analyzer = std::make_unique<CBandAnalyzer>();
        analyzer->m_sampleRate = kRate;
        analyzer->m_minFrequency = 20.0;
        analyzer->m_maxFrequency = 20000.0;
        analyzer->m_bandsPerOctave = 3;
        analyzer->m_widebandSet = 0;
        analyzer->SetLogger(logger.get());
        analyzer->Configure();
        pointers.push_back(analyzer.get());
        analyzers.push_back(std::move(analyzer));
        loggers.push_back(std::move(logger));
        return !logging || pointers.back()->StartLogging();
    }
    bool RunsFinished() const { return !loggers.empty() && !loggers[0]->TakesBlocks(); }
    void RestartRuns()
    {
        for (CBandAnalyzer* analyzer : pointers)
        {
            analyzer->StopLogging();
            analyzer->StartLogging();
        }
    }
};

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

void BM_LoggingChannels(benchmark::State& state)
{
    const std::filesystem::path folder = BenchFolder("tessarin_logging_bench");
    {
        ChannelSet plain;
        ChannelSet logged;
        // The two sets' channels are built by turns, so that neither set has the better place in
        // memory: built one set after the other, the set built second ran about 6 % faster.
        for (int c = 0; c < kChannels; ++c)
            if (!plain.Add(folder, false) || !logged.Add(folder, true))
            {
                state.SkipWithError("logging did not start");
                return;
            }
        std::vector<float> signal(static_cast<std::size_t>(kRate));
        for (std::size_t i = 0; i < signal.size(); ++i)
            signal[i] = static_cast<float>(0.3 * std::sin(2.0 * std::numbers::pi * 997.0 * i / kRate) +
                                           0.1 * std::sin(0.37 * i * i / kRate));
        std::vector<const float*> samples(kChannels);
        std::size_t position = 0;
        const auto nextBlock = [&]
        {
            for (int c = 0; c < kChannels; ++c)
                samples[static_cast<std::size_t>(c)] =
                    signal.data() + (position + 97 * c) % (signal.size() - kBlock);
            position = (position + kBlock) % (signal.size() - kBlock);
        };
        // A second of input before the clock runs: every buffer touched, every filter designed.
        for (int b = 0; b < static_cast<int>(kRate) / kBlock; ++b)
        {
            nextBlock();
            CBandAnalyzer::ProcessChannels(plain.pointers, samples, kBlock);
            CBandAnalyzer::ProcessChannels(logged.pointers, samples, kBlock);
        }
        std::array<double, 2> seconds{};  // CPU time of the plain and of the logged turns
        std::int64_t turn = 0;
        for (auto _ : state)
        {
            nextBlock();
            for (int k = 0; k < 2; ++k)
            {
                // The order alternates: neither set always finds the caches as the other left them.
                const int which = static_cast<int>((turn + k) % 2);
                ChannelSet& set = which == 0 ? plain : logged;
                const double begin = ThreadCpuSeconds();
                CBandAnalyzer::ProcessChannels(set.pointers, samples, kBlock);
                seconds[static_cast<std::size_t>(which)] += ThreadCpuSeconds() - begin;
            }
            ++turn;
            // A run that reached its planned length starts again, outside the timing.
            if (logged.RunsFinished())
            {
                state.PauseTiming();
                logged.RestartRuns();
                state.ResumeTiming();
            }
        }
        const double audio = static_cast<double>(state.iterations()) * kBlock / kRate * kChannels;
        if (seconds[0] > 0.0 && seconds[1] > 0.0)
        {
            state.counters["without"] = audio / seconds[0];
            state.counters["with"] = audio / seconds[1];
            state.counters["cost %"] = 100.0 * (seconds[1] / seconds[0] - 1.0);
        }
        state.counters["records"] =
            static_cast<double>(logged.loggers[0]->m_widebandCount + logged.loggers[0]->GetLoggedBandCount());
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LoggingChannels)->Unit(benchmark::kMillisecond)->MinTime(5.0);

// Argument: 1: each logger's pass on a thread of its own, as every logger of the program has its
// writer thread; 0: all passes one after the other on one thread.
void BM_SyncedJournals(benchmark::State& state)
{
    constexpr int kRecords = 34;  // Z, A, C and 31 third-octave bands
    const bool threads = state.range(0) != 0;
    const std::filesystem::path folder = BenchFolder("tessarin_journal_bench");
    std::vector<std::unique_ptr<CLevelLogger>> loggers;
    std::vector<double> centres(kRecords - 3);
    for (std::size_t i = 0; i < centres.size(); ++i)
        centres[i] = 20.0 * std::pow(2.0, static_cast<double>(i) / 3.0);
    for (int c = 0; c < kChannels; ++c)
    {
        auto logger = std::make_unique<CLevelLogger>(folder.string(), folder.string());
        logger->m_startWriterThread = false;
        logger->m_channel = c;
        logger->m_sampleRate = kRate;
        logger->m_fastInterval = 0.1;
        logger->m_plannedBlocks = 1000;  // the ring wraps: the journal reads each block once
        logger->SetBandConfiguration(kRate, 20.0, 20000.0, 3, centres);
        if (!logger->AllocateBlocks() || !logger->Start())
        {
            state.SkipWithError("logging did not start");
            return;
        }
        loggers.push_back(std::move(logger));
    }
    // The writers: each waits for a pass, runs it and reports it done.
    std::barrier start(kChannels + 1);
    std::barrier done(kChannels + 1);
    std::atomic<bool> end{false};
    std::vector<std::thread> writers;
    if (threads)
        for (int c = 0; c < kChannels; ++c)
            writers.emplace_back(
                [&, c]
                {
                    for (;;)
                    {
                        start.arrive_and_wait();
                        if (end.load())
                            return;
                        loggers[static_cast<std::size_t>(c)]->RunWriterPass();
                        done.arrive_and_wait();
                    }
                });
    std::vector<CLevelRecord> records(kRecords);
    std::int64_t block = 0;
    for (auto _ : state)
    {
        for (auto& logger : loggers)
        {
            for (int r = 0; r < kRecords; ++r)
            {
                CLevelRecord& record = records[static_cast<std::size_t>(r)];
                record.m_energyTotal = static_cast<double>(block + 1) * (r + 1);
                record.m_rmsFast = record.m_rmsSlow = 0.1 + r * 0.01;
                record.m_splMin = -0.5;
                record.m_splMax = 0.5;
            }
            logger->ConsumeSamples(static_cast<int>(logger->GetSamplesToIntervalEnd()));
            logger->StoreRecords(records);
            logger->BeginInterval();
        }
        if (threads)
        {
            start.arrive_and_wait();
            done.arrive_and_wait();
        }
        else
            for (auto& logger : loggers)
                logger->RunWriterPass();
        ++block;
    }
    if (threads)
    {
        end.store(true);
        start.arrive_and_wait();
        for (std::thread& writer : writers)
            writer.join();
    }
    state.counters["realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 0.1, benchmark::Counter::kIsRate);
    loggers.clear();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SyncedJournals)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(10.0);

}  // namespace

BENCHMARK_MAIN();
