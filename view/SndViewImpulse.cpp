// The measurement window's own impulse response: taken from the measurement, read from and written
// to WAVE, MP3 and text files, and the eight plot toggles that show what is derived from it.
#include "view/SndView.h"

#include "display/settings/ViewSettings.h"
#include "dsp/ArrayStatistics.h"
#include "dsp/RoomAcoustics.h"
#include "engine/AudioFileReader.h"
#include "engine/FileAnalysis.h"
#include "engine/SoundIn.h"
#include "engine/WaveRecorder.h"
#include "platform/FileReplace.h"
#include "platform/NumberFormat.h"
#include "platform/Places.h"
#include "texts/TextTable.h"
#include "view/LongLoad.h"
#include "view/ViewDocument.h"
#include "view/ViewFrame.h"
#include "view/ViewModes.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <new>

namespace
{

constexpr int kTextNoImpulse = 16;
constexpr int kTextCannotRead = 17;
constexpr int kTextSamples = 1000117;
constexpr int kTextLoaded = 1000118;

// The plot commands in the order of their view modes 256..263.
constexpr std::array<int, CSndView::kImpulsePlotFlags> kPlotCommands = {
    view_command::kPlotImpulse,           view_command::kPlotFreqResponse, view_command::kPlotPhaseResponse,
    view_command::kPlotEnergyTime,        view_command::kPlotEnergyDecay,  view_command::kPlotStepResponse,
    view_command::kPlotReverbVsFrequency, view_command::kPlotGroupDelay};

// The function-local static is constructed at the first call, so the factory can be set or read
// without regard to initialisation order. Until SetWaveLevelLogFactory stores something it is
// empty, which AnalyseWaveLevels takes as "no log".
WaveLevelLogFactory& WaveLevelLogs()
{
    static WaveLevelLogFactory factory;
    return factory;
}

// Gives the extension in lower case and without its dot: "Room.WAV" gives "wav", and a name
// without an extension gives an empty string.
std::string LowerExtension(const std::string& path)
{
    std::string extension = std::filesystem::path(path).extension().string();
    if (!extension.empty() && extension[0] == '.')
        extension.erase(0, 1);
    // std::tolower is undefined for negative values, so each char goes through unsigned char
    // first.
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

}  // namespace

// The position in kPlotCommands is the offset from the first plot mode: kPlotEnergyDecay stands at
// index 4 and gives 256 + 4 = 260. The table's order must therefore follow the view modes. An id
// that is no plot command gives 0.
int view_command::ImpulsePlotCode(int id)
{
    for (std::size_t i = 0; i < kPlotCommands.size(); ++i)
        if (kPlotCommands[i] == id)
            return viewmode::kImpulseResponse + static_cast<int>(i);
    return 0;
}

// The engine gets a pointer into m_impulse's own samples, so ReleaseImpulseFromEngine must run
// before those samples are replaced, and this again afterwards. The rate must be set before the
// call. Without a held response nothing is passed on.
void CSndView::HandImpulseToEngine()
{
    if (m_impulse.IsHeld() && m_impulse.m_nFrames > 0)
        m_engine.SetHeldImpulse(m_impulse.Channel(0), m_impulse.m_nFrames,
                                static_cast<int>(std::lround(m_impulse.m_dSampleRate)));
}

// Takes the pointer back only when it points into this window's samples, so a response another
// window has handed over stays in place. The test uses the present address range of m_samples and
// so must come before the samples are replaced.
void CSndView::ReleaseImpulseFromEngine()
{
    if (m_engine.m_pHeldImpulse != nullptr && !m_impulse.m_samples.empty() &&
        m_engine.m_pHeldImpulse >= m_impulse.m_samples.data() &&
        m_engine.m_pHeldImpulse < m_impulse.m_samples.data() + m_impulse.m_samples.size())
        m_engine.SetHeldImpulse(nullptr, 0, 0);
}

void CSndView::ShowNoImpulseMessage()
{
    if (CViewFrame* frame = Frame())
        frame->ShowMessage(GetText(kTextNoImpulse));
}

// No plot has -1 points, so the next ComputeImpulsePlot finds a changed count and sets up the axes
// anew. Clearing the scaled flags lets OnImpulsePlot scale a plot in y once more. The computed
// curves themselves are governed by m_impulseKey, not by this.
void CSndView::ResetImpulseCache()
{
    m_anImpulsePlottedPoints.fill(-1);
    m_abImpulseScaled.fill(0);
}

// Copies the shown measurement curve into channel 0 of a mono response. The mode and length are
// checked before anything is released, so a refusal leaves the held response as it was.
void CSndView::TakeImpulseFromMeasurement(int signalType)
{
    // The analyser's own mode: an impulse plot shown in the window does not hide it.
    const int mode = m_engine.GetAnalyzerMode();
    if (mode != viewmode::kMlsImpulseResponse && mode != viewmode::kScope)
    {
        if (CViewFrame* frame = Frame())
            frame->ShowMessage(kTakeImpulseMessage);
        return;
    }
    const int length = m_engine.m_nFftSize;
    if (length <= 0)
        return;
    ResetImpulseCache();
    ReleaseImpulseFromEngine();
    if (!m_impulse.Prepare(1, length, length))
        return;
    {
        // The impulse response measurement publishes its response (rotated to the impulse's
        // position) as the curve; the oscilloscope's time signal is the time buffer.
        const std::shared_ptr<const DisplaySnapshot> snapshot = m_engine.GetDisplaySnapshot();
        const std::vector<float>& source =
            mode == viewmode::kMlsImpulseResponse ? snapshot->spectrum : snapshot->time;
        // The published curve can be shorter than the FFT size; the copy is bounded by both.
        const std::size_t available = std::min<std::size_t>(source.size(), length);
        std::copy_n(source.begin(), available, m_impulse.Channel(0));
    }
    m_impulse.m_dSampleRate = m_engine.m_nSampleRate;
    // The id is part of the cache key, so curves computed from the former response no longer
    // match.
    m_impulse.NewId();
    m_impulse.m_nSignalType = signalType;
    m_dImpulseSti = -10.0;
    // These two come last because both read the rate set above: the engine is given it with the
    // samples, and the band check asks whether the chosen band has a filter at it.
    HandImpulseToEngine();
    DropBandWithoutFilter();
}

// Returns the number of frames loaded, 0 when the load was cancelled and -1 when it failed. With
// quiet set, the reader's errors and warnings are not shown, though DropBandWithoutFilter may
// still tell of a dropped band.
int CSndView::LoadImpulseFromAudioFile(const std::string& path, bool quiet)
{
    CAudioFileReader reader;
    // Prefers the reader's own error text and falls back to the general one. It returns -1 so that
    // each failing step can leave with "return fail()".
    const auto fail = [&]
    {
        if (!quiet)
            if (CViewFrame* frame = Frame())
                frame->ShowMessage(reader.GetLastError().empty() ? GetText(kTextCannotRead)
                                                                 : reader.GetLastError());
        return -1;
    };
    reader.Open(path);
    if (!reader.IsOpen() || reader.m_nChannels <= 0 || reader.m_nSampleRate <= 0)
        return fail();
    if (!quiet && !reader.GetWarning().empty())
        if (CViewFrame* frame = Frame())
            frame->ShowMessage(reader.GetWarning());
    const int count = reader.m_nChannels;
    constexpr int kMaxFrames = CImpulseResponse::kMaxFrames;
    // A WAVE file loops when read past its end: its own length bounds the read. An MP3 stream ends
    // by itself; its length is only an estimate, so it is read up to the limit.
    const double known = reader.m_bMp3 ? static_cast<double>(kMaxFrames) : std::floor(reader.m_dLength);
    // The limit is applied while the value is still a double, because converting a double beyond
    // the int range is undefined.
    const int wanted = static_cast<int>(std::clamp(known, 0.0, static_cast<double>(kMaxFrames)));
    if (wanted <= 0)
        return fail();
    // The samples are read into planes of their own on the load's worker; the held response
    // changes only once the whole read has ended, so a cancel leaves it as it was.
    std::vector<float> planes;
    // The read job writes got and allocated by reference; they are looked at once RunLongLoad has
    // returned. Running out of memory is caught inside the job and turned into the flag, so it is
    // reported like other failures.
    int got = 0;
    bool allocated = true;
    const auto read = [&](LongLoadControl& control)
    {
        try
        {
            // One plane of wanted samples for each channel, laid one after another. The distance
            // between planes stays wanted even if the file ends earlier.
            planes.assign(static_cast<std::size_t>(wanted) * static_cast<std::size_t>(count), 0.0f);
            constexpr int kChunkFrames = 65536;
            std::vector<float> chunk(static_cast<std::size_t>(kChunkFrames) *
                                     static_cast<std::size_t>(count));
            while (got < wanted && control.cancel.load() <= 0)
            {
                // The last request is cut to what is still wanted: 100000 frames are read as 65536
                // and then 34464. A result of 0 or less ends the loop and keeps what was read so
                // far.
                const int n = reader.Read(chunk.data(), std::min(kChunkFrames, wanted - got), 0);
                if (n <= 0)
                    break;
                // Sorts the interleaved frames into the planes. In a stereo file with wanted =
                // 1000 and got = 0, frame 3 of the second channel moves from chunk[3 * 2 + 1 = 7]
                // to planes[1000 + 3 = 1003].
                for (int i = 0; i < n; ++i)
                    for (int c = 0; c < count; ++c)
                        planes[static_cast<std::size_t>(c) * static_cast<std::size_t>(wanted) +
                               static_cast<std::size_t>(got + i)] =
                            chunk[static_cast<std::size_t>(i) * static_cast<std::size_t>(count) +
                                  static_cast<std::size_t>(c)];
                got += n;
                control.progress.store(static_cast<double>(got) / static_cast<double>(wanted));
            }
        }
        catch (const std::bad_alloc&)
        {
            allocated = false;
        }
    };
    // A cancel is no error: it gives 0 without a message, and neither the held response nor the
    // engine has been touched yet.
    if (!RunLongLoad(ReadingFileText(path), read))
        return 0;
    if (!allocated)
        return fail();
    reader.Close();
    if (got <= 0)
        return fail();
    // The engine lets go of the old samples before they are replaced.
    ReleaseImpulseFromEngine();
    ResetImpulseCache();
    if (!m_impulse.Prepare(count, got))
        return fail();
    // Each plane starts wanted samples after the previous one, but only its first got samples were
    // filled; an MP3 read up to the limit usually ends far earlier.
    for (int c = 0; c < count; ++c)
        std::copy_n(planes.begin() + static_cast<std::ptrdiff_t>(c) * wanted, got, m_impulse.Channel(c));
    m_dImpulseSti = -10.0;
    m_impulse.m_dSampleRate = reader.m_nSampleRate;
    m_impulse.NewId();
    // The calibration offset is in dB and becomes a linear factor: +20 dB multiplies by 10, -20 dB
    // by 0.1. It is applied before the engine receives the samples, so the curves and the engine
    // work with the same values.
    if (m_engine.m_bCalibration)
    {
        const float gain = static_cast<float>(std::pow(10.0, m_engine.m_fCalibrationOffset / 20.0));
        for (int c = 0; c < count; ++c)
        {
            float* row = m_impulse.Channel(c);
            for (int i = 0; i < got; ++i)
                row[i] *= gain;
        }
    }
    HandImpulseToEngine();
    DropBandWithoutFilter();
    return got;
}

// Returns the number of samples, or a code that LoadImpulseFile turns into a message:
// kTextNotFinite, 0 or a negative value. The text is read and checked in a vector of its own, so a
// refused file leaves the held response alone.
int CSndView::LoadImpulseFromText(const std::string& path)
{
    std::vector<float> values;
    std::FILE* file = std::fopen(path.c_str(), "r");
    const int count = ReadImpulseText(file, values, CImpulseResponse::kMaxTextValues);
    if (file)
        std::fclose(file);
    if (count <= 0)
        return count;
    // "nan", "inf" or a number beyond the float range is no sample: it would make every figure of
    // the response meaningless.
    if (std::any_of(values.begin(), values.end(), [](float v) { return !std::isfinite(v); }))
        return kTextNotFinite;
    ReleaseImpulseFromEngine();
    ResetImpulseCache();
    if (!m_impulse.Prepare(1, count))
        return -1;
    std::copy(values.begin(), values.end(), m_impulse.Channel(0));
    m_dImpulseSti = -10.0;
    // The sample rate is not read from the text, so the engine's present rate is taken for it.
    m_impulse.m_dSampleRate = m_engine.m_nSampleRate;
    m_impulse.NewId();
    HandImpulseToEngine();
    DropBandWithoutFilter();
    return count;
}

// The factory is shared by all windows; an empty one turns the log off for analyses started later.
void CSndView::SetWaveLevelLogFactory(WaveLevelLogFactory factory)
{
    WaveLevelLogs() = std::move(factory);
}

// Runs a level analysis over the file without touching the held response. Returns false if the
// file gives no channels or the run was cancelled, and true after a whole run, with or without a
// log.
bool CSndView::AnalyseWaveLevels(const std::string& path)
{
    // The first call gives the factory, the second runs it. The log is declared before the
    // analysis and so is destroyed after it, which matters because the analysis keeps a plain
    // pointer to the log's logger.
    std::unique_ptr<CWaveLevelLog> log = WaveLevelLogs() ? WaveLevelLogs()() : nullptr;
    CFileAnalysis analysis;
    analysis.m_strFileName = path;
    analysis.m_pLevelLogger = log ? log->GetLogger() : nullptr;
    analysis.Prepare();
    if (analysis.m_nChannels <= 0)
    {
        if (CViewFrame* frame = Frame())
            frame->ShowMessage(GetText(kTextCannotRead));
        return false;
    }
    // Starting waits until Prepare has found channels. A log that does not start is merely left
    // unfinished; the analysis still runs.
    const bool logging = log && log->Start(analysis);
    // The analysis and its log are this call's own: a cancelled analysis writes neither the data
    // set nor the picture.
    const bool whole = RunLongLoad(ReadingFileText(path), [&analysis](LongLoadControl& control)
                                   { analysis.Run(&control.cancel, &control.progress); });
    // Cleanup comes before the test for a cancel, so both outcomes pass through it.
    analysis.Cleanup();
    if (!whole)
        return false;
    // The data set goes beside the analysed file, "take.wave" giving "take.stat", while the
    // picture has a fixed name in the configuration folder.
    if (logging)
        log->Finish(std::filesystem::path(path).replace_extension("stat").string(),
                    (platform::ConfigFolder() / kWaveLevelPicture).string());
    return true;
}

// The extension alone selects the reader. True means that a new response is held and its impulse
// plot has been switched on. An unknown extension leaves loaded at 0 and ends in false without a
// message.
bool CSndView::LoadImpulseFile(const std::string& path)
{
    const std::string extension = LowerExtension(path);
    if (extension == "wave")
    {
        // Analysed, not loaded: the window keeps its impulse.
        AnalyseWaveLevels(path);
        return false;
    }
    int loaded = 0;
    if (extension == "wav" || extension == "mp3")
        loaded = LoadImpulseFromAudioFile(path, false);
    else if (extension == "txt")
    {
        loaded = LoadImpulseFromText(path);
        const std::string name = std::filesystem::path(path).filename().string();
        // kTextNotFinite is tested before the general tests by sign. Its value must stay below
        // zero and differ from -1: a positive one would pass as a sample count further down.
        std::string refusal;
        if (loaded == kTextNotFinite)
            refusal = platform::FormatC(kTextNotFiniteMessage, name.c_str());
        else if (loaded == 0)
            refusal = platform::FormatC(kTextNoNumberMessage, name.c_str());
        else if (loaded < 0)
            refusal = GetText(kTextCannotRead);
        if (!refusal.empty())
            if (CViewFrame* frame = Frame())
                frame->ShowMessage(refusal);
    }
    if (loaded <= 0 || !m_impulse.IsHeld())
        return false;
    if (CViewFrame* frame = Frame())
        frame->ShowInformation(platform::FormatC("%i %s %s. Fs=%.0fHz %i ch", m_impulse.m_nFrames,
                                                 GetText(kTextSamples).c_str(), GetText(kTextLoaded).c_str(),
                                                 m_impulse.m_dSampleRate, m_impulse.m_nChannels));
    // The input channels follow the response: with two channels held, inputs 0 and 1 become active
    // and the others inactive.
    if (CViewSettings* settings = CurrentSettings())
    {
        CInputChannelMatrix& channels = settings->m_Channels;
        for (int c = 0; c < CInputChannelMatrix::kChannelCount; ++c)
            channels.GetChannel(c).m_bActive = c < m_impulse.m_nChannels ? 1 : 0;
    }
    // OnImpulsePlot is a toggle, so the flags are cleared first; otherwise an impulse plot already
    // shown would be switched off by the load.
    ClearImpulsePlotFlags();
    OnImpulsePlot(256);
    return true;
}

// Writes the whole length of channel 0, whereas the text file gets the analysis length. Returns 0
// when written and -1 after telling the failure. Whether an old file existed is asked before the
// write, since the message needs the state from before it.
int CSndView::SaveImpulseAsWave(const std::string& path)
{
    const bool existed = platform::IsRegularFile(path);
    const auto fail = [&]
    {
        TellFileNotWritten(path, errno, existed);
        return -1;
    };
    // The file is written beside the old one and replaces it only when complete, so no test-open
    // (which would empty an existing file) comes first.
    if (!m_impulse.IsHeld() || m_impulse.m_nFrames <= 0)
    {
        // No system call has failed here, so an error number left over from earlier must not be
        // given as the reason.
        errno = 0;
        return fail();
    }
    // A scaled copy: the held impulse keeps its values (a silent one stays silent).
    std::vector<float> samples(m_impulse.Channel(0), m_impulse.Channel(0) + m_impulse.m_nFrames);
    NormalizeArray(samples.data(), static_cast<int>(samples.size()));
    errno = 0;
    if (WriteMonoWaveFile(path, samples.data(), static_cast<int>(samples.size()),
                          static_cast<int>(std::lround(m_impulse.m_dSampleRate)), m_engine.m_recordBits) != 0)
        return fail();
    return 0;
}

int CSndView::SaveImpulseAsText(const std::string& path)
{
    // An unheld response gives length 0; the callback then writes nothing, and 0 >= 0 counts as
    // complete.
    const int length = m_impulse.IsHeld() ? m_impulse.m_nAnalysisLength : 0;
    const bool existed = platform::IsRegularFile(path);
    bool opened = false;
    errno = 0;
    // An old file is replaced only by a complete new one.
    const bool saved = platform::ReplaceFileThroughStream(
        path,
        [&](std::FILE* file)
        {
            // Shows that a file was opened and the callback reached. A failure after that is told
            // with the write-error text, a failure before it with an empty text beside errno.
            opened = true;
            return (length > 0 ? WriteImpulseText(file, m_impulse.Channel(0), length) : 0) >= length;
        });
    if (saved)
        return 0;
    TellFileNotWritten(path, errno, existed, opened ? std::string(kWriteErrorMessage) : std::string());
    return -1;
}

// A copy onto itself returns before the release. Otherwise the engine lets go first, because
// CopyFrom replaces the samples it points to.
void CSndView::CopyImpulseFrom(const CImpulseResponse& other)
{
    if (&other == &m_impulse)
        return;
    ResetImpulseCache();
    ReleaseImpulseFromEngine();
    m_impulse.CopyFrom(other);
    HandImpulseToEngine();
    DropBandWithoutFilter();
}

void CSndView::OnUseCurrentMeasurement()
{
    TakeImpulseFromMeasurement(0);
}

void CSndView::OnLoadImpulseFile()
{
    // The analysis pauses while the dialog is open and the file is read.
    m_engine.m_bProcessingEnabled.store(0);
    std::string path;
    const bool chosen = m_pWindow && m_pWindow->AskImpulseFile(CViewWindow::kImpulseOpen, path);
    if (!chosen)
    {
        ResumeProcessing();
        return;
    }
    ResumeProcessing();
    LoadImpulseFile(path);
}

// The held response is checked before the dialog, so no name is asked for when there is nothing to
// save. A cancelled dialog ends without a message.
void CSndView::OnSaveImpulseText()
{
    if (!m_impulse.IsHeld())
    {
        ShowNoImpulseMessage();
        return;
    }
    std::string path;
    if (m_pWindow && m_pWindow->AskImpulseFile(CViewWindow::kImpulseSaveText, path))
        SaveImpulseAsText(path);
}

void CSndView::OnSaveImpulseWav()
{
    if (!m_impulse.IsHeld())
    {
        ShowNoImpulseMessage();
        return;
    }
    std::string path;
    if (m_pWindow && m_pWindow->AskImpulseFile(CViewWindow::kImpulseSaveWave, path))
        SaveImpulseAsWave(path);
}

void CSndView::OnAutoUpdate()
{
    if (CViewSettings* settings = CurrentSettings())
        settings->m_bImpulseAutoUpdate = settings->m_bImpulseAutoUpdate ? 0 : 1;
}

// The engine lets go of the samples while processing is paused. They are not freed here: the
// analysis length of 0 is what makes ComputeImpulsePlot return early.
void CSndView::OnUnloadImpulse()
{
    PauseProcessing();
    ReleaseImpulseFromEngine();
    m_impulse.m_nAnalysisLength = 0;
    ResumeProcessing();
    // The plot draws nothing without a response; its figures, and the room-acoustic figures of
    // every channel, go with the response.
    for (CCurveStatistics& stats : m_pPlot->m_arrStats)
    {
        stats.Clear();
        stats.m_bEmpty = true;
    }
    for (CRoomAcousticResults& results : m_roomAcoustics)
        results.Reset();
    UpdateReadouts();
}

void CSndView::OnSignalType()
{
    int type = m_impulse.m_nSignalType;
    if (!m_pWindow || !m_pWindow->AskSignalType(type))
        return;
    // The decay evaluation depends on the signal type, so the curves must be computed again; a
    // cancelled dialog returns above and keeps them.
    m_impulse.m_nSignalType = type;
    m_impulse.NewId();
}

// The two lists run in step, so the chosen position leads back to the view. In window 2 of three
// the entries are "1" and "3", and position 1 gives window 3. Returns null when there is no other
// window or none was chosen.
CSndView* CSndView::SelectOtherView(const std::string& prompt)
{
    std::vector<CSndView*> others;
    std::vector<std::string> entries;
    for (CSndView* view : m_document.GetViews())
        if (view != this && others.size() < static_cast<std::size_t>(CViewDocument::kMaxViews))
        {
            others.push_back(view);
            entries.push_back(platform::FormatC("%i", view->GetViewIndex() + 1));
        }
    if (others.empty())
    {
        if (CViewFrame* frame = Frame())
            frame->ShowMessage(kOnlyOneWindowMessage);
        return nullptr;
    }
    int selected = 0;
    if (!m_pWindow || !m_pWindow->ChooseWindow(prompt, entries, selected))
        return nullptr;
    if (selected < 0 || selected >= static_cast<int>(others.size()))
        return nullptr;
    return others[static_cast<std::size_t>(selected)];
}

void CSndView::OnCopyImpulse()
{
    if (!m_impulse.IsHeld())
    {
        ShowNoImpulseMessage();
        return;
    }
    CSndView* other = SelectOtherView(platform::FormatC("Impulse response with %i points. Fs=%.0fHz",
                                                        m_impulse.m_nFrames, m_impulse.m_dSampleRate));
    if (other && other != this)
        other->CopyImpulseFrom(m_impulse);
}

// Without a positive rate in the response, the engine's rate stands in, so that the divisions by
// rate in the curve code have a usable value.
double CSndView::GetImpulseRate() const
{
    return m_impulse.m_dSampleRate > 0.0 ? m_impulse.m_dSampleRate : m_engine.m_nSampleRate;
}

std::string CSndView::NoBandFilterMessage(int kind, double centre, double rate, bool kept)
{
    return platform::FormatC(
        "The %s octave band at %g Hz has no filter at a sample rate of %.0f Hz.\n%s",
        kind == 1 ? "1/1" : "1/3", centre, rate,
        kept ? "The band analysis is left as it was." : "The curves show the whole response.");
}

// Switches band analysis off if the band has no filter at the response's rate, and returns true if
// it did. It must run after the rate is set.
bool CSndView::DropBandWithoutFilter()
{
    if ((m_nBandMode != 1 && m_nBandMode != 3) || HasBandFilter(GetImpulseRate(), m_dBandCentre, m_nBandMode))
        return false;
    // The text is made before the mode is cleared, because it names the band kind: mode 0 would
    // read as 1/3 octave. The empty key then forces the curves to be computed without the band.
    const std::string message = NoBandFilterMessage(m_nBandMode, m_dBandCentre, GetImpulseRate(), false);
    m_nBandMode = 0;
    m_impulseKey = ImpulseCacheKey{};
    if (CViewFrame* frame = Frame())
        frame->ShowMessage(message);
    return true;
}

void CSndView::OnNarrowBandAnalysis()
{
    // The dialog edits copies, so a cancel or a refusal leaves the band in use untouched.
    int kind = m_nBandMode;
    double centre = m_dBandCentre;
    if (!m_pWindow || !m_pWindow->EditFrequencyBand(kind, centre))
        return;
    // A band without a filter at the response's rate would pass the response unfiltered under the
    // band's name: it is refused, and the window keeps the band and the curves it had.
    if ((kind == 1 || kind == 3) && !HasBandFilter(GetImpulseRate(), centre, kind))
    {
        if (CViewFrame* frame = Frame())
            frame->ShowMessage(NoBandFilterMessage(kind, centre, GetImpulseRate(), true));
        return;
    }
    m_nBandMode = kind;
    m_dBandCentre = centre;
    MarkImpulseCurvesStale();
    RestartDisplay();
}

// Toggles one plot of the group. At most one flag stays set after switching on, and without a held
// response a plot can be switched off but not on.
void CSndView::OnImpulsePlot(int code)
{
    if (!viewmode::IsImpulsePlot(code))
        return;
    const std::size_t index = static_cast<std::size_t>(code - viewmode::kImpulseResponse);
    // Coming from a mode that is no impulse plot, the id is raised so that no earlier curve
    // matches the key, and the axes and y scaling start afresh.
    if (!IsImpulsePlotMode() && code != viewmode::kImpulseGroupDelay)
    {
        ++m_impulse.m_nId;
        ResetImpulseCache();
    }
    const int was = m_abImpulsePlot[index];
    int now = was ? 0 : 1;
    if (!m_impulse.IsHeld())
    {
        if (!was)
            ShowNoImpulseMessage();
        now = 0;
    }
    m_abImpulsePlot[index] = now;
    if (now)
    {
        // The flags are cleared together and this one set again, which makes the plots exclusive.
        // The FFT length is fixed here and used by ComputeImpulsePlot until a plot is next
        // switched on.
        ClearImpulsePlotFlags();
        m_abImpulsePlot[index] = 1;
        m_nImpulseFftLength = m_impulse.m_nAnalysisLength;
        m_nImpulseWindowType = m_engine.m_nWindowType;
    }
    RestartDisplay();
    // The impulse, frequency response and step response are scaled in y once they were first
    // drawn after a new impulse.
    const int scaled = code == 256 ? 0 : code == 257 ? 1 : code == 261 ? 2 : -1;
    if (now && m_pWindow && scaled >= 0 && !m_abImpulseScaled[static_cast<std::size_t>(scaled)])
    {
        // Marked before the job starts, so the plot is not scaled again at the next switching
        // until ResetImpulseCache clears the mark.
        m_abImpulseScaled[static_cast<std::size_t>(scaled)] = 1;
        StartAutoScaleJob();
    }
}
