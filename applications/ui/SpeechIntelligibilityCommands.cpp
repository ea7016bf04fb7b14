#include "applications/ui/SpeechIntelligibilityCommands.h"

#include <cerrno>

#include "applications/StiSnrTexts.h"
#include "applications/ui/BackgroundNoiseDlg.h"
#include "applications/ui/StiResultsDlg.h"
#include "applications/ui/StipaNoiseDlg.h"
#include "common/controls/FilePrompts.h"
#include "engine/SoundIn.h"
#include "platform/FileReplace.h"
#include "platform/ui/MessageBoxService.h"
#include "texts/TextTable.h"
#include "view/SndView.h"
#include "view/ui/SndViewWindow.h"

namespace
{

constexpr int kTextNotAvailable = 1000382;
// Results below it mean "not evaluated" (-10) or "not available" (-1).
constexpr double kValidSti = -0.5;

// False, with "STI  not available", while the window holds no STI result.
bool HasStiResult(const CSndView& view, wxWindow* parent)
{
    if (view.m_dImpulseSti >= kValidSti)
        return true;
    std::string text = GetText(kTextNotAvailable);
    const auto at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, "STI ");
    platform::ui::ShowMessageBox(text, "Tessarin", wxOK | wxICON_EXCLAMATION, parent);
    return false;
}

// The engine's signal-to-noise ratios into the window's evaluator: ratios set in the "SNR" table
// since the evaluation correct its results at once.
void TakeCurrentRatios(CSndView& view)
{
    view.m_stiEvaluator.SetSignalToNoise(view.GetEngine().m_stiSnrValues);
    view.m_dImpulseSti = view.m_stiEvaluator.m_sti;
}

}  // namespace

void DisplayStiResults(CSndView& view, wxWindow* parent)
{
    if (!HasStiResult(view, parent))
        return;
    TakeCurrentRatios(view);
    CStiResultsDlg dialog(parent, view.m_stiEvaluator);
    dialog.ShowModal();
}

void EditStiSignalToNoise(CSoundIn& engine, wxWindow* parent)
{
    CStipaNoiseDlg dialog(parent, MakeStiSnrTexts(engine.m_stiSnrValues));
    if (dialog.ShowModal() != wxID_OK)
        return;
    int badBand = -1;
    // The dialog took only texts it can read; a refusal here leaves the set as it was.
    if (!ApplyStiSnrTexts(dialog.m_texts, engine.m_stiSnrValues, badBand))
        return;
    // The live analysis corrects its index with the same set as the responses' evaluation.
    engine.m_stipa.SetSignalToNoise(engine.m_stiSnrValues);
}

void SaveStiResults(CSndView& view, wxWindow* parent)
{
    if (!HasStiResult(view, parent))
        return;
    TakeCurrentRatios(view);
    const std::string path = AskSaveFileName("STI results", "txt");
    if (path.empty())
        return;
    const bool existed = platform::IsRegularFile(path);
    errno = 0;
    if (!view.m_stiEvaluator.WriteTextReport(path))
        platform::ui::ShowMessageBox(CannotWriteFileText(path, errno, existed), "Tessarin",
                                     wxOK | wxICON_EXCLAMATION, parent);
}

void ToggleStipaWindow(CSndView& view, COwnedWindow* stipaWindow)
{
    if (!stipaWindow)
        return;
    const bool on = !stipaWindow->IsWindowShown();
    CStipaAnalyzer& analyzer = view.GetEngine().m_stipa;
    if (!on)
    {
        analyzer.StopAndWait();
        stipaWindow->ShowWindow(false);
        return;
    }
    analyzer.m_running.store(1);
    analyzer.m_sampleRate = view.GetEngine().m_nSampleRate;
    analyzer.Reset();
    stipaWindow->ShowWindow(true);
}

void EditStipaBackgroundNoise(CSoundIn& engine, wxWindow* parent)
{
    CStipaAnalyzer& analyzer = engine.m_stipa;
    CBackgroundNoiseDlg dialog(parent);
    dialog.m_active = analyzer.m_noiseEnabled != 0;
    dialog.m_level = analyzer.m_noiseLevel;
    dialog.m_file = analyzer.m_noiseFile;
    if (dialog.ShowModal() != wxID_OK)
        return;
    // The analysis reads its settings only while it is held.
    const int wasRunning = analyzer.m_running.load();
    analyzer.StopAndWait();
    analyzer.m_noiseEnabled = dialog.m_active ? 1 : 0;
    analyzer.m_noiseLevel = dialog.m_level;
    analyzer.m_noiseFile = dialog.m_file;
    analyzer.m_running.store(wasRunning);
    analyzer.Reset();
}
