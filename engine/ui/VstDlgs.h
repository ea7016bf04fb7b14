// The windows of a VST plug-in chain: "Configure VST Plug-Ins" (ten rows of enable box, "Edit",
// "Browse" and name, and "All Off"), the parameter dialog "VST config" of one plug-in, and the
// plug-in's own editor, a toolkit window whose X11 window the plug-in draws into. Every change takes
// effect when it is made; OK and Cancel only close the chain dialog. The parameter dialog and the
// editor open above the chain dialog and work while it is up; "Edit" of an empty row is off.
//
// Threads: user-interface thread only (the chain's audio side runs on regardless).
#pragma once

#include "engine/VstAbi.h"

#include <wx/dialog.h>
#include <wx/timer.h>

#include <array>
#include <string>

class CVstChain;
class CVstPlugin;
class wxButton;
class wxCheckBox;
class wxSlider;
class wxStaticText;
class wxTextCtrl;

class CVstConfigDlg : public wxDialog
{
public:
    static constexpr int kIdSlider = 619;
    static constexpr int kIdProgramBar = 616;
    static constexpr int kIdParameterBar = 617;
    static constexpr int kIdValue = 610;
    static constexpr int kIdParameterName = 609;
    static constexpr int kIdParameterDisplay = 611;
    static constexpr int kIdProgramName = 614;
    static constexpr int kIdCounts = 604;
    static constexpr int kIdChannels = 607;
    static constexpr int kIdApply = 4;

    explicit CVstConfigDlg(wxWindow* parent);
    void SetEffect(AEffect* effect);
    AEffect* GetEffect() const { return m_pEffect; }
    // Reads the plug-in's names and the current parameter into the controls.
    void RefreshFromEffect();
    // Steps the program (wrapping within the plug-in's programs) or the parameter by +1 or -1.
    void StepProgram(int step);
    void StepParameter(int step);
    // Hands the plug-in the value of the edit; false for a value that is no number.
    bool ApplyValue();

    int m_nParameter = 0;
    int m_nProgram = 0;
    double m_dValue = 0.0;

private:
    std::intptr_t Dispatch(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0,
                           void* ptr = nullptr);
    void OnSlider();
    void OnOk();

    AEffect* m_pEffect = nullptr;
    wxSlider* m_pSlider;
    wxTextCtrl* m_pValue;
    wxStaticText* m_pParameterName;
    wxStaticText* m_pParameterDisplay;
    wxStaticText* m_pProgramName;
    wxStaticText* m_pCounts;
    wxStaticText* m_pChannels;
};

// The plug-in's editor: its client area is handed to the plug-in as an X11 window (effEditOpen),
// sized to the plug-in's rectangle (at least 100 x 100), and the plug-in gets effEditIdle every
// 20 ms while it shows. Closing hides it; the plug-in's editor stays open in it until the window is
// destroyed, which sends effEditClose.
class CVstEditorWindow : public wxDialog
{
public:
    static constexpr int kIdleMs = 20;
    static constexpr int kMinimumSide = 100;

    CVstEditorWindow(wxWindow* parent, CVstPlugin& slot);
    ~CVstEditorWindow() override;
    // Showing it again (after its close box hid it) resumes the idle calls.
    bool Show(bool show = true) override;
    // The X11 window the plug-in got (0 when none could be had).
    unsigned long GetHostWindow() const { return m_nHostWindow; }
    wxWindow* GetHostPanel() const { return m_pHost; }
    // The X11 id of a toolkit window (0 when the toolkit does not run on X11).
    static unsigned long X11WindowOf(wxWindow* window);
    // Whether the toolkit runs on an X11 display.
    static bool HasX11Display();

private:
    void OnIdleTimer();

    CVstPlugin& m_slot;
    AEffect* m_pEffect;
    wxWindow* m_pHost;
    unsigned long m_nHostWindow = 0;
    wxTimer m_timer;
};

class CVstChainDlg : public wxDialog
{
public:
    static constexpr int kIdAllOff = 618;
    static constexpr int kIdFirstEnable = 5600;
    static constexpr int kIdFirstEdit = 5500;
    static constexpr int kIdFirstBrowse = 5400;
    static constexpr int kIdFirstName = 5100;

    CVstChainDlg(wxWindow* parent, CVstChain& chain);

    // The row's actions, as its controls run them.
    void Browse(int slot);
    void Edit(int slot);
    void Enable(int slot, bool enabled);
    void AllOff();

    // The parameter dialog and the editor of a slot, when they exist (for the tests and pictures).
    static CVstConfigDlg* ParameterDialogOf(const CVstPlugin& slot);
    static CVstEditorWindow* EditorOf(const CVstPlugin& slot);
    // Destroys the slot's editor (before its plug-in goes) and hides its parameter dialog.
    static void CloseWindowsOf(const CVstPlugin& slot);

    // Whether "Edit" may open plug-in editors: the toolkit runs on an X11 display.
    bool m_bX11Display;

private:
    void ShowNames();

    CVstChain& m_chain;
    std::array<wxCheckBox*, 10> m_pEnable{};
    std::array<wxButton*, 10> m_pEdit{};
    std::array<wxStaticText*, 10> m_pNames{};
};
