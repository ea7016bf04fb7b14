// A measurement host for script tests: scripted readings, a virtual clock, prompts answered from
// a script with their texts recorded, and a trace of every command. The level the fake reports
// follows what the script did to the generator: the ambient noise while it is silent, the sine,
// the chirp or the noise while it sounds.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "applications/MeasurementHost.h"
#include "dsp/SweepResultTable.h"
#include "engine/Generator.h"
#include "engine/SigGenSettings.h"

class CFakeMeasurementHost : public CMeasurementHost
{
public:
    explicit CFakeMeasurementHost(const std::atomic<int>* stop = nullptr) : m_stop(stop) {}

    // --- the script's readings -----------------------------------------------------------------
    double sampleRate = 48000.0;
    CSoundIn::ReverbWizardSettings settings{};
    double calibration = 0.0;
    double silenceMeanSquare = 1e-6;         // -60 dB
    double sineMeanSquare = 1e-3;            // -30 dB
    double signalMeanSquare = 1e-2;          // chirp and noise
    HostReadout readoutShort{1000.0, 1e-4};  // at FFT sizes below 65536
    HostReadout readoutLong{1000.0, 1e-4};
    std::array<CRoomAcousticResults, 2> rooms{};
    // The trigger reports a capture from this poll on (-1: never).
    int triggerAfterPolls = 5;
    // Polls of a held capture before the window shows it; -1: never shown.
    int captureShownAfterPolls = 0;
    // Answers of the Yes/No questions in order (No once they run out).
    std::deque<bool> answers;
    // The folder the folder prompt (the name below the base or the folder browser) gives the first
    // time, then the later answers in order (empty: cancelled; cancelled once they run out).
    std::string folderAnswer;
    std::deque<std::string> laterFolderAnswers;
    int generatorFound = 1;
    ArchiveResult archive = ArchiveResult::Done;
    bool commandsFail = false;
    // While set, a Tell of this text blocks until Release (or the stop request).
    std::string blockOnTell;

    // --- what the script did --------------------------------------------------------------------
    std::vector<std::string> commands;
    std::vector<std::string> told;
    std::vector<std::string> questions;
    std::vector<TriggerFields> triggers;
    std::vector<ChirpExcitation> excitations;
    std::vector<std::string> opened;
    std::vector<int> progress;
    std::vector<double> generatorChirp;  // length, start, stop of the last chirp
    // Where prompts shown before a thread runs are also kept (the starter discards a host it does
    // not use, so its own records go with it).
    std::vector<std::string>* promptSink = nullptr;
    std::vector<std::string>* openSink = nullptr;
    int* folderPromptSink = nullptr;
    long long elapsedMs = 0;
    // When the window first showed the capture and when the impulse was last taken (-1: never).
    long long captureShownAtMs = -1;
    long long impulseTakenAtMs = -1;
    std::atomic<int> tellCount{0};
    int restarts = 0;
    int folderPrompts = 0;
    // The titles of the folder browsers shown.
    std::vector<std::string> browseTitles;
    int meterShows = 0;
    // Whether each of the two meters shows now.
    std::array<bool, 2> meterShown{};
    bool generatorReset = false;
    int freeFilterEnabled = -1;

    void Release()
    {
        std::lock_guard lock(m_lock);
        blockOnTell.clear();
        m_changed.notify_all();
    }
    bool HasCommand(const std::string& text) const
    {
        return std::find(commands.begin(), commands.end(), text) != commands.end();
    }

    // --- the host --------------------------------------------------------------------------------
    bool Command(HostCommand command, double a, double b, double c) override
    {
        if (commandsFail)
            return false;
        const char* names[] = {"Stop",
                               "Start",
                               "ResetMeasurements",
                               "SelectSpectrum",
                               "SelectOscilloscope",
                               "SelectImpulseResponse",
                               "GeneratorPinkNoise",
                               "ResetView",
                               "SetXLog",
                               "GeneratorOnOff",
                               "SetHarmonics",
                               "SetFftSize",
                               "SetWindowType",
                               "SetWeighting",
                               "SetAverage",
                               "SetChannelMode",
                               "GeneratorSine",
                               "SetGeneratorLevel",
                               "SetViewMode",
                               "SetXRange",
                               "SetYRange",
                               "GeneratorChirp",
                               "ClearOverlays",
                               "YAutoScale",
                               "SelectFrequencyResponse",
                               "SetMlsSize",
                               "GeneratorMls",
                               "SetCalibrationOffset",
                               "ShiftCurveTo0dB",
                               "PlotSweepResults",
                               "PlotHarmonics",
                               "StartFrequencySweep",
                               "StartLevelSweep"};
        std::string text = names[static_cast<int>(command)];
        switch (command)
        {
            case HostCommand::GeneratorOnOff:
                m_bSounding = a == 0.0;
                break;
            case HostCommand::SetGeneratorLevel:
                m_bSounding = true;
                break;
            case HostCommand::GeneratorSine:
                m_signal = 1;
                break;
            case HostCommand::GeneratorChirp:
                m_signal = 2;
                generatorChirp = {a, b, c};
                break;
            case HostCommand::GeneratorPinkNoise:
                m_signal = 3;
                break;
            case HostCommand::SetFftSize:
                m_nFftSize = static_cast<int>(a);
                break;
            default:
                break;
        }
        if (command == HostCommand::SetXRange || command == HostCommand::SetYRange)
            text += " " + Number(a) + " " + Number(b);
        else if (command == HostCommand::GeneratorChirp)
            text += " " + Number(a) + " " + Number(b) + " " + Number(c);
        else if (a != 0.0 || command == HostCommand::GeneratorOnOff || command == HostCommand::SetXLog ||
                 command == HostCommand::SetWeighting || command == HostCommand::SetWindowType ||
                 command == HostCommand::SetHarmonics)
            text += " " + Number(a);
        commands.push_back(text);
        return true;
    }
    bool Screenshot(const std::string& path) override
    {
        std::ofstream(path, std::ios::binary) << "\x89PNG picture";
        return !commandsFail;
    }
    bool AddOverlay(int, double, const std::vector<float>&, const std::string&, double) override
    {
        return true;
    }
    double SampleRate() override { return sampleRate; }
    double MeanSquare(int) override
    {
        if (!GeneratorHeard())
            return silenceMeanSquare;
        return m_signal == 1 ? sineMeanSquare : signalMeanSquare;
    }
    // The generator plays a sine when the script starts (the user left it on).
    void StartWithSineSounding()
    {
        m_bSounding = m_bHeard = true;
        m_signal = 1;
    }
    // While set, the level follows the generator only once the script has waited after changing
    // it: the blocks the engine measured were taken before the change.
    bool heardAfterWait = false;
    // Whether the level the fake reports now carries the generator's signal.
    bool GeneratorHeard() const { return heardAfterWait ? m_bHeard : m_bSounding; }
    HostReadout Readout(int) override { return m_nFftSize >= 65536 ? readoutLong : readoutShort; }
    std::vector<float> CurveData(int, int count) override { return std::vector<float>(count, -80.0f); }
    std::vector<float> InputBlock(int, int frames) override
    {
        std::vector<float> block(frames);
        for (int i = 0; i < frames; ++i)
            block[i] = 0.001f * static_cast<float>((i * 7919) % 201 - 100) / 100.0f;
        return block;
    }
    CRoomAcousticResults RoomAcoustics(int record) override { return rooms[record == 0 ? 0 : 1]; }
    bool TakeImpulse(int) override
    {
        impulseTakenAtMs = elapsedMs;
        return true;
    }
    bool SaveImpulseAsWave(const std::string& path) override
    {
        std::ofstream(path, std::ios::binary) << "RIFF impulse";
        return true;
    }
    std::string SpeechIntelligibilityHtml() override { return "<P>STI=0.60</P>\n"; }
    CSoundIn::ReverbWizardSettings ReverbSettings() override { return settings; }
    double CalibrationOffset() override { return calibration; }
    int RecordBits() override { return 16; }
    std::string ApplyDecimalComma(const std::string& text) override { return text; }
    void SetDcBlock(int) override {}
    void SetReverbProperties(double, double, double) override {}
    void SetFreeFilter(const FreeFilterSetup& filter) override { freeFilterEnabled = filter.enabled; }
    HostDisplayState GetDisplayState() override { return m_display; }
    void SetDisplayState(const HostDisplayState& state) override { m_display = state; }
    void SetChirpExcitation(const ChirpExcitation& excitation) override { excitations.push_back(excitation); }
    void SetMlsMode(int) override {}
    void SetTrigger(const TriggerFields& fields) override { triggers.push_back(fields); }
    void ReleaseTrigger() override {}
    void ResetTrigger() override
    {
        m_nTriggerPolls = 0;
        m_nShownPolls = 0;
    }
    int TriggerState() override
    {
        ++m_nTriggerPolls;
        return triggerAfterPolls >= 0 && m_nTriggerPolls > triggerAfterPolls ? CSoundIn::kTriggerHeld : 1;
    }
    bool CapturedBlockShown() override
    {
        if (triggerAfterPolls < 0 || m_nTriggerPolls <= triggerAfterPolls)
            return false;
        ++m_nShownPolls;
        const bool shown = captureShownAfterPolls >= 0 && m_nShownPolls > captureShownAfterPolls;
        if (shown && captureShownAtMs < 0)
            captureShownAtMs = elapsedMs;
        return shown;
    }
    int EnsureGeneratorProgram(int) override { return generatorFound; }
    void ResetGenerator() override { generatorReset = true; }
    void CreateMeters() override {}
    void SetupMeter(int index, const HostMeterSetup& setup) override { meters[index == 0 ? 0 : 1] = setup; }
    void ShowMeter(int index, bool shown) override
    {
        meterShows += shown ? 1 : 0;
        meterShown[index == 0 ? 0 : 1] = shown;
    }
    void SetProgress(int percent) override { progress.push_back(percent); }
    void SetProgressCaption(const std::string&) override {}
    void ShowProgress(bool) override {}
    bool Tell(const std::string& text, PromptIcon) override
    {
        told.push_back(text);
        if (promptSink)
            promptSink->push_back(text);
        ++tellCount;
        std::unique_lock lock(m_lock);
        while (!blockOnTell.empty() && text == blockOnTell && !(m_stop && m_stop->load() != 0))
            m_changed.wait_for(lock, std::chrono::milliseconds(5));
        return !(m_stop && m_stop->load() != 0);
    }
    bool AskYesNo(const std::string& question) override
    {
        questions.push_back(question);
        if (promptSink)
            promptSink->push_back(question);
        if (answers.empty())
            return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::string AskResultFolder(const std::string&, const std::string&) override { return NextFolder(); }
    std::string BrowseForFolder(const std::string& title) override
    {
        browseTitles.push_back(title);
        return NextFolder();
    }
    std::string NextFolder()
    {
        ++folderPrompts;
        if (folderPromptSink)
            ++*folderPromptSink;
        if (folderPrompts == 1)
            return folderAnswer;
        if (laterFolderAnswers.empty())
            return {};
        std::string answer = laterFolderAnswers.front();
        laterFolderAnswers.pop_front();
        return answer;
    }
    std::string ReverberationFolder() override { return "/nonexistent"; }
    ArchiveResult ZipFolder(const std::string& folder, const std::string& name, int) override
    {
        if (archive == ArchiveResult::Done)
            std::ofstream(std::filesystem::path(folder) / name, std::ios::binary) << "PK";
        return archive;
    }
    void OpenDocument(const std::string& path) override
    {
        opened.push_back(path);
        if (openSink)
            openSink->push_back(path);
    }
    void Sleep(int milliseconds) override
    {
        elapsedMs += milliseconds;
        m_bHeard = m_bSounding;
    }
    std::time_t Now() override { return 1700000000; }
    void RestartAfterScript() override { ++restarts; }

    std::array<HostMeterSetup, 2> meters;

    // --- tracking sweeps ---
    // Every generator record sent, the tracking frequencies set and the finished sweeps.
    std::vector<CSigGen_settings> generatorRecords;
    std::vector<double> trackingFrequencies;
    std::vector<std::pair<int, bool>> finishedSweeps;
    std::vector<std::string> statusTexts;
    double matrixLevel = -1.0;
    // The external generator instrument the sweeps see (none unless a test gives one).
    CExtGenerator* instrument = nullptr;
    // What the device under test answers at a frequency and amplitude: the fake fills the point's
    // RMS (linear), THD (ratio) and peak level (dB) of every channel from it. A stop request set
    // after this many points (-1: never) aborts the sweep.
    std::function<void(double frequency, double amplitude, SweepResultTable& point)> device =
        [](double, double amplitude, SweepResultTable& point)
    {
        point.m_rows[SweepResultTable::kRowRms][0] = amplitude;
        point.m_rows[SweepResultTable::kRowThd][0] = 0.01;
    };
    int stopAfterPoints = -1;
    std::atomic<int>* stopToSet = nullptr;
    int pointsRead = 0;
    // The generator as the last records left it.
    bool GeneratorSounding() const
    {
        return !generatorRecords.empty() && generatorRecords.back().m_output_on != 0;
    }

    bool SendGeneratorSettings(const CSigGen_settings& record) override
    {
        generatorRecords.push_back(record);
        // As the generator takes the command words: 1 sets the frequency and the output switch but
        // keeps the level, 2 the level with the attenuator switches and the output switch. The
        // amplitude is what the generator plays: the level through the record's switches.
        const int command = record.m_flags & 0xFF;
        if (command == 0 || command == 1)
            m_dFrequency = record.m_frequency;
        if (command == 0 || command == 2)
            m_dAmplitude = CGenerator::LevelGain(record);
        return true;
    }
    void SetTrackingFrequency(double frequency) override { trackingFrequencies.push_back(frequency); }
    void SetGeneratorMatrixLevels(double level) override { matrixLevel = level; }
    CExtGenerator* ExternalGenerator() override { return instrument; }
    bool ReadSweepPoint(SweepResultTable& point) override
    {
        point.Clear();
        device(m_dFrequency, GeneratorSounding() ? m_dAmplitude : 0.0, point);
        ++pointsRead;
        if (stopToSet && pointsRead == stopAfterPoints)
            stopToSet->store(1);
        return true;
    }
    void SetStatusText(const std::string& text) override { statusTexts.push_back(text); }
    void SweepFinished(int kind, bool completed) override { finishedSweeps.emplace_back(kind, completed); }
    // --- reverberation wizards ---
    // The engine analyses one block per 100 ms of the script's sleeps, none while stalled.
    bool analysesStalled = false;
    long long AnalysisCount() override { return analysesStalled ? 0 : elapsedMs / 100; }

    // --- production test ---
    // The input blocks the engine holds, per channel, as the generator's last record makes them.
    std::function<std::vector<float>(int channel, const CSigGen_settings& record)> inputBlock;
    int inputChannels = 1;
    std::vector<float> InputChannelBlock(int channel) override
    {
        if (!inputBlock || generatorRecords.empty())
            return {};
        return inputBlock(channel, generatorRecords.back());
    }
    int InputChannelCount() override { return inputChannels; }

private:
    double m_dFrequency = 1000.0;
    double m_dAmplitude = 0.0;
    static std::string Number(double value)
    {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%g", value);
        return buffer;
    }
    const std::atomic<int>* m_stop;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_bSounding = false;
    bool m_bHeard = false;
    int m_signal = 0;
    int m_nFftSize = 4096;
    int m_nTriggerPolls = 0;
    int m_nShownPolls = 0;
    HostDisplayState m_display{3, 1};
};
