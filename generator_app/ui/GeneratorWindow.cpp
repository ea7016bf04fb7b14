/*
 * Hosts the generator panel in the program's window and links it to the shared CGeneratorWnd core,
 * which holds the settings and the sound output. The first paint creates the panel, starts the
 * core and then queues the opening of the link through which another program sends settings
 * records. Menu commands pass through RunCommand, either to the panel or to the dialog handlers
 * here, and IsChecked reports the state for the menu ticks. Records and output losses arise on
 * other threads and are handed to the user-interface thread, holding the core only weakly.
 * CloseGenerator saves or just stops, then ends the link, and runs once.
 */
#include "generator_app/ui/GeneratorWindow.h"

#include "display/ui/FilterDesignerDlg.h"
#include "display/ui/RiaaFilterDlg.h"
#include "engine/GeneratorLink.h"
#include "engine/ui/GeneratorDlg.h"
#include "generator_app/GeneratorCommands.h"
#include "generator_app/GeneratorMenus.h"
#include "generator_app/GeneratorTrace.h"
#include "generator_app/ui/GeneratorProgramDialogs.h"
#include "platform/ui/MessageBoxService.h"
#include "platform/ui/UiThread.h"
#include "texts/LanguageChoice.h"
#include "texts/ui/LanguageDlg.h"

#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>

#include <wx/panel.h>
#include <wx/utils.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <vector>

CGeneratorWindow::CGeneratorWindow(wxWindow* parent, std::shared_ptr<CGeneratorWnd> core)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_SUNKEN), m_core(std::move(core))
{
    SetBackgroundColour(*wxWHITE);
    Bind(wxEVT_PAINT, &CGeneratorWindow::OnPaint, this);
    // A lost output is stopped and told on this thread; the driver's thread only asks for it.
    std::weak_ptr<CGeneratorWnd> weak = m_core;
    // The core keeps this function, so a shared pointer in it would make the core own itself and
    // never be freed. The weak one also lets a posted call that arrives after the core's end do
    // nothing.
    m_core->m_onOutputLost = [weak]
    {
        platform::ui::PostToUi(
            [weak]
            {
                if (auto core = weak.lock())
                    core->StopLostOutput();
            });
    };
}

// The order matters: closing ends the listener first, then the callback that holds a bare pointer
// to the panel is dropped, and only then is the panel deleted. The call to CloseGenerator does
// nothing if the generator was closed earlier.
CGeneratorWindow::~CGeneratorWindow()
{
    CloseGenerator();
    m_core->m_onSettingsChanged = nullptr;
    if (m_pPanel != nullptr)
    {
        // The panel's frame goes now; its controls are this window's children.
        delete m_pPanel;
        m_pPanel = nullptr;
    }
}

// Called from the first paint, since the panel needs the core's generator and the creation scale.
void CGeneratorWindow::CreatePanel()
{
    GeneratorDlgOptions options;
    options.upperFrequencyLimit = kPanelUpperFrequency;
    options.host = this;
    options.editFreeFilter = &CFilterDesignerDlg::Edit;
    options.editRiaaFilter = &CRiaaFilterDlg::Edit;
    m_pPanel = new CGeneratorDlg(this, m_core->m_generator, options);
    RescalePanel(m_core->m_dCreationScale);
    // Told after the rescaling, so the receiver gets the size the panel really has.
    if (m_onPanelCreated)
        m_onPanelCreated(m_pPanel->GetPanel()->GetSize());
    CGeneratorDlg* panel = m_pPanel;
    // Captures a bare pointer, which is valid because the destructor clears this callback before
    // it deletes the panel.
    m_core->m_onSettingsChanged = [panel] { panel->UpdateControls(); };
}

// A call before the panel exists returns without recording the scale, so it cannot make the later
// call from CreatePanel look like a repetition.
void CGeneratorWindow::RescalePanel(double scale)
{
    // Every layout asks again; only a new scale lays the panel out anew.
    if (m_pPanel == nullptr || scale == m_dPanelScale)
        return;
    m_dPanelScale = scale;
    // The layout follows the language setting whenever the panel is laid out.
    m_pPanel->UseLanguage(GetLanguage());
    m_pPanel->Rescale(scale);
    m_pPanel->GetPanel()->SetPosition(wxPoint(0, 0));
}

void CGeneratorWindow::OnPaint(wxPaintEvent&)
{
    // A paint handler has to create a wxPaintDC even when it draws nothing; without it the area
    // can stay marked as unpainted and paint events keep coming.
    wxPaintDC dc(this);
    if (m_core->HasPainted())
        return;
    // The panel comes before OnFirstPaint so that the settings callback is in place while the core
    // starts. The controls are refreshed afterwards to show whatever state that start has left.
    CreatePanel();
    m_core->OnFirstPaint();
    m_pPanel->UpdateControls();
    SetName(CGeneratorWnd::kWindowText);
    // The link opens only now, so that a record never meets the settings before "saved.sgs".
    CallAfter([this] { StartListening(); });
}

void CGeneratorWindow::StartListening()
{
    // This call was queued by the first paint, so the window may have been closed in the meantime;
    // opening the link then would leave a listener after CloseGenerator has done its work.
    if (m_bClosed || m_listener)
        return;
    std::weak_ptr<CGeneratorWnd> weak = m_core;
    // Answers one record for the waiting sender. The work is done on the user-interface thread,
    // and the handler returns what OnCopyData gave there.
    auto handler = [weak](std::uint64_t, std::span<const std::byte> bytes) -> std::int32_t
    {
        // The bytes live only during this call; the user-interface thread gets its own copy, and the
        // answer is given once the record has been applied there.
        auto reply = std::make_shared<std::atomic<std::int32_t>>(0);
        std::vector<std::byte> copy(bytes.begin(), bytes.end());
        // Both the handler and the queued function own the reply, so neither depends on the
        // other's lifetime. The copied bytes are moved in and live as long as the function does.
        const bool ran = platform::ui::SendToUi(
            [weak, reply, copy = std::move(copy)]
            {
                auto core = weak.lock();
                if (!core)
                    return;
                reply->store(core->OnCopyData(copy));
                // Told once the sender has its answer; records that come while a box is up are
                // still handled.
                if (core->HasHeldNotices())
                    platform::ui::PostToUi(
                        [weak]
                        {
                            if (auto held = weak.lock())
                                held->ShowHeldNotices();
                        });
            });
        // The answer is 0 if the function did not run, for instance because the program is
        // closing, and also if it ran but found the core gone, as reply then keeps its starting
        // value.
        return ran ? reply->load() : 0;
    };
    // A null result has two causes, told apart below: if a socket of this title can be found,
    // another copy is running; otherwise the link itself failed.
    m_listener = platform::CopyDataListener::Listen(kGeneratorProgramTitle, handler, kSigGenWireBytes);
    if (m_listener)
        GeneratorTrace("listening");
    else if (platform::FindWindowSocket(kGeneratorProgramTitle))
    {
        // The other copy owns "saved.sgs": this one ends without writing it.
        m_bSecondCopy = true;
        // The flag is set before the box and before Close, because CloseGenerator reads it to
        // choose plain stopping over saving.
        platform::ui::ShowMessageBox("Pulvera is already running; this copy ends.", "Pulvera",
                                     wxOK | wxICON_INFORMATION, this);
        if (wxWindow* frame = wxGetTopLevelParent(this))
            frame->Close();
        // Leaves without m_onReady, since this copy is ending.
        return;
    }
    else
        platform::ui::ShowMessageBox(
            "Pulvera cannot receive settings from Tessarin: the link cannot be opened.", "Pulvera",
            wxOK | wxICON_EXCLAMATION, this);
    // Reached with a working link and also after a failed one, because the generator can be used
    // without receiving settings.
    if (m_onReady)
        m_onReady();
}

// Shuts down in a fixed order: sound and settings first, then the underrun count for the trace,
// then the link.
void CGeneratorWindow::CloseGenerator()
{
    if (m_bClosed)
        return;
    // Set before the work starts, so a nested call returns at once and a queued StartListening
    // opens nothing.
    m_bClosed = true;
    // Saving needs a first paint and the only running copy. A window closed before it was painted,
    // or a second copy, just stops the output and leaves the saved settings alone.
    if (m_core->HasPainted() && !m_bSecondCopy)
        GeneratorTrace(m_core->OnClose() ? "saved" : "not saved");
    else
        m_core->OnStop();
    GeneratorTrace("underruns " + std::to_string(m_core->m_soundOut.GetUnderruns()));
    // A sender that waits for this thread gives up, so the listener's thread can be joined.
    platform::ui::SetUiClosing(true);
    m_listener.reset();
}

// Translates a menu id into the panel's own command number. The answer 0 means "not a panel
// command" and sends RunCommand on to its own switch, so no panel command may have the number 0.
int CGeneratorWindow::PanelCommand(unsigned id)
{
    using namespace generator_ids;
    switch (id)
    {
        case kPulseWidths:
            return CGeneratorDlg::kCmdPulseWidths;
        case kBurstGenerator:
            return CGeneratorDlg::kCmdBurst;
        case kGaussGenerator:
            return CGeneratorDlg::kCmdGauss;
        case kAdvSettings:
            return CGeneratorDlg::kCmdAdvSettings;
        case kPlayWaveFile:
            return CGeneratorDlg::kCmdPlayWaveFile;
        case kVolume:
            return CGeneratorDlg::kCmdVolume;
        case kDistortion:
            return CGeneratorDlg::kCmdDistortion;
        case kCrestFactor:
            return CGeneratorDlg::kCmdCrestFactor;
        case kFm:
            return CGeneratorDlg::kCmdFm;
        case kAm:
            return CGeneratorDlg::kCmdAm;
        case kDcOffset:
            return CGeneratorDlg::kCmdDcOffset;
        case kStatistics:
            return CGeneratorDlg::kCmdStatistics;
        case kFrequencySlider:
            return CGeneratorDlg::kCmdFrequencySlider;
        case kVolumeSlider:
            return CGeneratorDlg::kCmdVolumeSlider;
        case kBalanceSlider:
            return CGeneratorDlg::kCmdBalanceSlider;
        case kFreqPresets:
            return CGeneratorDlg::kCmdFreqPresets;
        case kPiano:
            return CGeneratorDlg::kCmdPiano;
        case kFreeFilter:
            return CGeneratorDlg::kCmdFreeFilter;
        case kRiaaFilter:
            return CGeneratorDlg::kCmdRiaaFilter;
        default:
            return 0;
    }
}

bool CGeneratorWindow::RunCommand(unsigned id)
{
    using namespace generator_ids;
    // Nothing can be run before the first paint has made the panel; the handlers below use it
    // unchecked. False tells the caller that the command was not handled here.
    if (m_pPanel == nullptr)
        return false;
    if (const int command = PanelCommand(id); command != 0)
    {
        m_pPanel->RunCommand(command);
        return true;
    }
    switch (id)
    {
        case kShowGenerator:
            // Shown first, then refreshed, so a panel that was hidden comes back with the current
            // settings.
            m_pPanel->GetPanel()->Show();
            m_pPanel->UpdateControls();
            return true;
        case kWriteWaveFile:
            OnWriteWaveFile();
            return true;
        case kSoundCardSettings:
            OnSoundCardSettings();
            return true;
        case kSelectSpeaker:
            OnSelectSpeaker();
            return true;
        case kLanguage:
            OnLanguage();
            return true;
        default:
            return false;
    }
}

bool CGeneratorWindow::IsChecked(unsigned id) const
{
    using namespace generator_ids;
    // The panel's getters give null for a tool window that does not exist, which counts as not
    // shown.
    auto shown = [](const wxWindow* window) { return window != nullptr && window->IsShown(); };
    const CSigGen_settings& s = m_core->m_generator.m_settings;
    switch (id)
    {
        // Start and Stop are read from the same state, so exactly one of them is ticked.
        case kStart:
            return m_core->IsRunning();
        case kStop:
            return !m_core->IsRunning();
        // The free filter and AM are ticked by whether they act on the signal, not by whether
        // their window is open; the sliders, presets and statistics below are ticked by their
        // window.
        case kFreeFilter:
            return m_core->m_generator.IsFreeFilterOn();
        case kAm:
            return s.m_am_on != 0;
        case kFrequencySlider:
            return m_pPanel != nullptr && shown(m_pPanel->GetFrequencySlider());
        case kVolumeSlider:
            return m_pPanel != nullptr && shown(m_pPanel->GetVolumeSlider());
        case kBalanceSlider:
            return m_pPanel != nullptr && shown(m_pPanel->GetBalanceSlider());
        case kFreqPresets:
            return m_pPanel != nullptr && shown(m_pPanel->GetPresets());
        case kStatistics:
            return m_pPanel != nullptr && shown(m_pPanel->GetStatistics());
        default:
            return false;
    }
}

// Stops the output before asking for anything, and does not start it again, even when one of the
// dialogs is cancelled.
void CGeneratorWindow::OnWriteWaveFile()
{
    m_core->OnStop();
    platform::ui::FileDialogRequest request;
    request.save = true;
    request.defaultExtension = "wav";
    request.wildcard = "wave files (*.wav)|*.wav";
    const std::filesystem::path path = platform::ui::ShowFileDialog(request, this);
    if (path.empty())
        return;
    CFileLengthDlg length(this);
    length.m_dLength = 30.0;
    if (length.ShowModal() != wxID_OK)
        return;
    // The busy cursor lasts until this object goes out of scope, so it covers the whole write.
    wxBusyCursor busy;
    m_core->WriteWaveFile(path, length.m_dLength);
}

// Stops and closes the output, lets the user choose, and then restarts it if it was playing. The
// restart follows Cancel as well, since the output was closed before the dialog opened.
void CGeneratorWindow::OnSoundCardSettings()
{
    CGeneratorWnd& core = *m_core;
    // Has to be read before OnStop, which ends the very state it asks for.
    const bool wasRunning = core.IsRunning();
    core.OnStop();
    // Done before the dialog, while m_nMode still names the engine that was in use.
    core.m_soundOut.Close();
    // The ASIO button switches the engine at once; Cancel puts the output back where it was.
    const int mode = core.m_soundOut.m_nMode;
    CSigGen_settings& s = core.m_generator.m_settings;
    CSoundCardDlg dialog(this, core.m_soundOut);
    dialog.m_dSampleRate = core.m_waveFormat.samplesPerSec;
    dialog.m_nDevice = core.m_nDxDevice;
    dialog.m_nAsioDevice = core.m_nAsioDevice;
    dialog.m_strBits = std::to_string(s.m_bits);
    dialog.m_bHighResolution = s.m_32bit != 0;
    if (dialog.ShowModal() == wxID_OK)
    {
        // The cast drops a fraction, so 44100.7 becomes 44100. The text is known to be a number
        // from 8 to 32, because the dialog does not close with OK otherwise.
        core.ApplySoundCardChoice(static_cast<int>(dialog.m_dSampleRate), std::atoi(dialog.m_strBits.c_str()),
                                  dialog.m_bHighResolution);
        // The device indices are copied here but the mode is not: OnAsio has already written it
        // into m_soundOut.
        core.m_nDxDevice = dialog.m_nDevice;
        core.m_nAsioDevice = dialog.m_nAsioDevice;
        m_pPanel->UpdateControls();
    }
    else
        core.m_soundOut.m_nMode = mode;
    if (wasRunning)
        core.OnStart();
}

void CGeneratorWindow::OnSelectSpeaker()
{
    CGeneratorWnd& core = *m_core;
    CSpeakerDlg dialog(this);
    // Copies by position, so the core's switches and the dialog's have to keep one order: centre,
    // left, surround left, right, surround right. The dialog's array has five places, which
    // kSpeakers must not exceed.
    for (int i = 0; i < CGeneratorWnd::kSpeakers; ++i)
        dialog.m_bSpeaker[i] = core.m_speakers[static_cast<std::size_t>(i)];
    dialog.m_bMultichannel = core.IsMultichannel();
    if (dialog.ShowModal() != wxID_OK)
        return;
    // Gathered first and handed over in one call together with the multichannel choice, so the
    // core gets a complete set.
    std::array<bool, CGeneratorWnd::kSpeakers> switches{};
    for (int i = 0; i < CGeneratorWnd::kSpeakers; ++i)
        switches[static_cast<std::size_t>(i)] = dialog.m_bSpeaker[i];
    core.ApplySpeakerChoice(switches, dialog.m_bMultichannel);
}

void CGeneratorWindow::OnLanguage()
{
    // Remembered before the dialog, to tell later whether the choice is really a change.
    const int language = GetLanguage();
    CLanguageDlg dialog(this);
    dialog.m_nLanguage = language;
    // A negative number means that no language was selected, and it must not be stored.
    if (dialog.ShowModal() != wxID_OK || dialog.m_nLanguage < 0)
        return;
    // The menus and the panel are built in this run's language, and every window opened later
    // keeps to it too: the choice holds from the next start, which the user is told.
    StoreLanguage(dialog.m_nLanguage);
    // Choosing the present language again stores it but shows no notice, as nothing will differ at
    // the next start.
    if (dialog.m_nLanguage != language)
        platform::ui::ShowMessageBox(GeneratorString(generator_ids::kLanguageAtNextStart), "Pulvera",
                                     wxOK | wxICON_INFORMATION, this);
}
