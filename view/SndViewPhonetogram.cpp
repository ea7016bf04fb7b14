// The phonetogram's commands of the measurement window: on and off with its analysis set-up and
// the microphone's capture volume, its files, its display modes, the last tone's removal and its
// settings.
#include "display/Plot.h"
#include "display/settings/ViewSettings.h"
#include "dsp/FftWindow.h"
#include "dsp/Phonetogram.h"
#include "engine/AudioInWave.h"
#include "engine/InputMixer.h"
#include "engine/SoundIn.h"
#include "view/PhonetogramCommands.h"
#include "view/SndView.h"
#include "view/ViewFrame.h"
#include "view/ViewModes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{

constexpr int kPhonetogramFftSize = 4096;
// The parameter window the phonetogram opens: the RMS level.
constexpr int kRmsParameter = 8;

}  // namespace

void CSndView::SetPhonetogramCaptureVolume()
{
    std::vector<std::string> names;
    EnumWaveInDevices(names);
    CInputMixer own;
    CInputMixerBase& mixer = m_pPhonetogramMixer ? *m_pPhonetogramMixer : own;
    mixer.m_nDeviceId = phonetogram_commands::ChooseMicrophone(names);
    mixer.m_strDeviceName = mixer.m_nDeviceId < static_cast<int>(names.size())
                                ? names[static_cast<std::size_t>(mixer.m_nDeviceId)]
                                : "";
    mixer.SetVolume(100);
}

void CSndView::OnPhonetogram()
{
    if (!m_pSettings)
        return;
    CViewSettings& settings = *m_pSettings;
    if (settings.m_bPhonetogram)
    {
        settings.m_bPhonetogram = 0;
        if (m_pWindow)
            m_pWindow->ShowPhonetogramWindows(false, m_phonetogramPitch, m_phonetogramDisplay);
        RestartDisplay();
        return;
    }
    SetPhonetogramCaptureVolume();
    // Closed, not paused: the input opens again with the phonetogram's longer buffers.
    StopBoth();
    ResetViewFlags();
    m_engine.m_bWindowEnable = 1;
    m_engine.SetFftSize(kPhonetogramFftSize);
    m_engine.m_nWindowType = kFftWindowHanning;
    m_engine.m_nWeightingType = 0;
    settings.m_bPhonetogram = 1;
    m_engine.m_phonetogram.m_active = 1;
    OnStart();
    // The pitch window in cents; the display window over the phonetogram's frequency axis.
    m_phonetogramPitch = MeterState{};
    m_phonetogramPitch.strValueFormat = "%.0f";
    m_phonetogramPitch.strLabel = "ct";
    m_phonetogramPitch.bBarEnable = 1;
    m_phonetogramPitch.dScaleMin = -100.0;
    m_phonetogramPitch.dScaleMax = 100.0;
    m_phonetogramPitch.dThreshold = 100.0;
    m_phonetogramPitch.bMinMaxEnable = 0;
    const CAxisProp& axis = settings.m_ModeAxes[viewmode::kPhonetogram];
    m_phonetogramDisplay = MeterState{};
    m_phonetogramDisplay.strLabel = "Phonetogram";
    m_phonetogramDisplay.bBarEnable = 1;
    m_phonetogramDisplay.dScaleMin = axis.m_dXMin < axis.m_dXMax ? axis.m_dXMin : 30.0;
    m_phonetogramDisplay.dScaleMax = axis.m_dXMin < axis.m_dXMax ? axis.m_dXMax : 2000.0;
    m_phonetogramDisplay.dThreshold = m_phonetogramDisplay.dScaleMax;
    m_phonetogramDisplay.bMinMaxEnable = 0;
    UpdatePhonetogramWindows();
    if (m_pWindow)
        m_pWindow->ShowPhonetogramWindows(true, m_phonetogramPitch, m_phonetogramDisplay);
    // One parameter window with the level.
    m_paramViews.RemoveAll();
    if (m_paramViews.AddParamView() > 0)
        m_paramViews.GetState(m_paramViews.GetCount() - 1).nParameter = kRmsParameter;
    OnAlignParamViews();
    RestartDisplay();
}

void CSndView::OnPhonetogramFile(bool save)
{
    std::string path;
    if (!m_pWindow || !m_pWindow->AskPhonetogramFile(save, path) || path.empty())
        return;
    if (save)
    {
        if (!m_engine.m_phonetogram.Save(path) && Frame())
            Frame()->ShowMessage("The phonetogram cannot be written to this file:\n" + path);
        return;
    }
    if (!m_engine.m_phonetogram.Load(path))
    {
        if (Frame())
            Frame()->ShowMessage("This file does not hold a phonetogram that can be read:\n" + path);
        return;
    }
    if (m_pSettings)
        m_pSettings->m_bPhonetogram = 1;
    RestartDisplay();
}

void CSndView::OnPhonetogramSettings()
{
    PhonetogramSettingsValues values = phonetogram_commands::FromPhonetogram(m_engine.m_phonetogram);
    // The phonetogram analyses blocks of its FFT size.
    values.sampleRate = m_engine.m_nSampleRate;
    values.lowestPitch = CPhonetogram::LowestPitch(kPhonetogramFftSize, m_engine.m_nSampleRate);
    if (m_pWindow && m_pWindow->EditPhonetogramSettings(values))
        phonetogram_commands::ToPhonetogram(values, m_engine.m_phonetogram);
}

void CSndView::SetupPhonetogramCurve()
{
    CPlot& plot = *m_pPlot;
    CPhonetogram& phonetogram = m_engine.m_phonetogram;
    constexpr std::size_t kSize = CPhonetogram::kMaxPoints;
    if (m_afPhonetogramX.size() < kSize)
    {
        m_afPhonetogramX.assign(kSize, 0.0f);
        m_afPhonetogramY.assign(kSize, 0.0f);
    }
    int count = std::clamp(phonetogram.m_pointCount, 0, CPhonetogram::kMaxPoints);
    for (int i = 0; i < count; ++i)
    {
        const CPhonetogramPoint& point = phonetogram.m_points[i];
        m_afPhonetogramX[static_cast<std::size_t>(i)] = point.m_pitch;
        m_afPhonetogramY[static_cast<std::size_t>(i)] = point.m_level;
    }
    if (m_nPhonetogramDisplayMode == 1)
    {
        // The two background markers, then the tones.
        phonetogram.BuildToneList();
        const int markers = std::min(count, CPhonetogram::kFirstVoicePoint);
        const int tones = std::clamp(phonetogram.m_toneCount, 0,
                                     std::min(CPhonetogram::kMaxTones, CPhonetogram::kMaxPoints - markers));
        for (int t = 0; t < tones; ++t)
        {
            const CPhonetogramPoint& tone = phonetogram.m_tones[t];
            m_afPhonetogramX[static_cast<std::size_t>(markers + t)] = tone.m_pitch;
            m_afPhonetogramY[static_cast<std::size_t>(markers + t)] = tone.m_level;
        }
        count = markers + tones;
    }
    plot.m_arrChannelData.fill(nullptr);
    plot.m_pData = m_afPhonetogramY.data();
    plot.m_pXTable = m_afPhonetogramX.data();
    plot.m_dataRange.m_nPoints = count;
    plot.m_nChannels = 1;
}

void CSndView::UpdatePhonetogramWindows()
{
    const CPhonetogramPoint* newest = phonetogram_commands::NewestVoicePoint(m_engine.m_phonetogram);
    if (!newest)
    {
        m_phonetogramPitch.dValue = MeterState::kInvalidMarker;
        m_phonetogramDisplay.dValue = MeterState::kInvalidMarker;
        m_phonetogramDisplay.strValueText = "--";
        return;
    }
    const double pitch = newest->m_pitch;
    m_phonetogramPitch.dValue = phonetogram_commands::CentsFromSemitone(pitch);
    m_phonetogramDisplay.dValue = pitch;
    const double level = newest->m_level > 0.0f ? 10.0 * std::log10(newest->m_level) : -200.0;
    char text[96];
    std::snprintf(text, sizeof text, "%.1f Hz  %s  %.1f dB", pitch,
                  phonetogram_commands::SemitoneName(pitch).c_str(), level);
    m_phonetogramDisplay.strValueText = text;
}
