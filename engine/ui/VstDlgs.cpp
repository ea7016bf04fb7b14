#include "engine/ui/VstDlgs.h"

#include "engine/VstChain.h"
#include "engine/VstPlugin.h"
#include "platform/NumberFormat.h"
#include "platform/ui/DialogKeys.h"
#include "platform/ui/DisplayArea.h"
#include "platform/ui/MessageBoxService.h"
#include "platform/ui/ToolWindow.h"
#include "platform/ui/ToolkitFunction.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>

namespace
{

// The windows that belong to one slot while its plug-in is loaded.
struct SlotWindows
{
    wxWeakRef<CVstConfigDlg> parameters;
    wxWeakRef<CVstEditorWindow> editor;
};

std::map<const CVstPlugin*, SlotWindows>& Windows()
{
    static std::map<const CVstPlugin*, SlotWindows> windows;
    return windows;
}

std::string TextOf(const char* buffer)
{
    return std::string(buffer, strnlen(buffer, kVstTextBufferSize - 1));
}

// A step that wraps within 0 .. count - 1.
int Wrap(int value, int count)
{
    if (count <= 0)
        return 0;
    return ((value % count) + count) % count;
}

// Moves `window` next to `other` on other's display: to its right, below it, to its left or above
// it, the first place that lies on the display and covers neither `other` nor any of `clear`.
// Where none does, the window stays where it is.
void PlaceBeside(wxWindow& window, const wxWindow& other, std::initializer_list<const wxWindow*> clear)
{
    constexpr int kGap = 12;
    const wxRect taken = other.GetScreenRect();
    const wxSize size = window.GetSize();
    const wxRect area = platform::ui::UsableDisplayArea(&other);
    // Along the side it runs, the window keeps to the display.
    const int x = std::clamp(taken.x, area.x, std::max(area.x, area.GetRight() + 1 - size.x));
    const int y = std::clamp(taken.y, area.y, std::max(area.y, area.GetBottom() + 1 - size.y));
    const wxPoint places[] = {{taken.GetRight() + kGap, y},
                              {x, taken.GetBottom() + kGap},
                              {taken.x - kGap - size.x, y},
                              {x, taken.y - kGap - size.y}};
    for (const wxPoint& place : places)
    {
        const wxRect rect(place, size);
        if (!area.Contains(rect) || rect.Intersects(taken))
            continue;
        if (std::none_of(clear.begin(), clear.end(),
                         [&](const wxWindow* shown)
                         { return shown && rect.Intersects(shown->GetScreenRect()); }))
        {
            window.Move(place);
            return;
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Parameter dialog

CVstConfigDlg::CVstConfigDlg(wxWindow* parent)
    : wxDialog(parent, 99, "VST config", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    auto* grid = new wxFlexGridSizer(3, 6, 8);
    grid->AddGrowableCol(1);
    // The up and down arrows step by one (the toolkit's scroll bars may show no arrows at all).
    auto* programBar = new wxSpinButton(this, kIdProgramBar, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
    m_pProgramName =
        new wxStaticText(this, kIdProgramName, wxEmptyString, wxDefaultPosition, wxSize(220, -1));
    m_pCounts = new wxStaticText(this, kIdCounts, wxEmptyString);
    grid->Add(new wxStaticText(this, wxID_ANY, "Program"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pProgramName, 1, wxALIGN_CENTER_VERTICAL | wxEXPAND);
    grid->Add(programBar);
    auto* parameterBar =
        new wxSpinButton(this, kIdParameterBar, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
    m_pParameterName = new wxStaticText(this, kIdParameterName, wxEmptyString);
    grid->Add(new wxStaticText(this, wxID_ANY, "Parameter"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pParameterName, 1, wxALIGN_CENTER_VERTICAL | wxEXPAND);
    grid->Add(parameterBar);
    m_pSlider = new wxSlider(this, kIdSlider, 0, 0, 100, wxDefaultPosition, wxSize(240, -1),
                             wxSL_HORIZONTAL | wxSL_AUTOTICKS);
    m_pSlider->SetTickFreq(10);
    m_pValue = new wxTextCtrl(this, kIdValue, wxEmptyString, wxDefaultPosition, wxSize(90, -1));
    m_pParameterDisplay = new wxStaticText(this, kIdParameterDisplay, wxEmptyString);
    m_pChannels = new wxStaticText(this, kIdChannels, wxEmptyString);

    auto* valueRow = new wxBoxSizer(wxHORIZONTAL);
    valueRow->Add(m_pValue, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    valueRow->Add(m_pParameterDisplay, 1, wxALIGN_CENTER_VERTICAL);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, kIdApply, "Apply"), 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxALL | wxEXPAND, 10);
    sizer->Add(m_pSlider, 0, wxLEFT | wxRIGHT | wxEXPAND, 10);
    sizer->Add(valueRow, 0, wxALL | wxEXPAND, 10);
    sizer->Add(m_pCounts, 0, wxLEFT | wxRIGHT, 10);
    sizer->Add(m_pChannels, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    sizer->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 10);
    SetSizerAndFit(sizer);

    m_pSlider->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) { OnSlider(); });
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { ApplyValue(); }, kIdApply);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Hide(); }, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Hide(); });
    // The arrows step by one and wrap; the buttons keep no value of their own.
    const auto step = [](wxSpinButton* button, std::function<void(int)> action)
    {
        button->SetRange(-1000000, 1000000);
        button->SetValue(0);
        button->Bind(wxEVT_SPIN_UP,
                     [button, action](wxSpinEvent& event)
                     {
                         event.Veto();
                         button->SetValue(0);
                         action(1);
                     });
        button->Bind(wxEVT_SPIN_DOWN,
                     [button, action](wxSpinEvent& event)
                     {
                         event.Veto();
                         button->SetValue(0);
                         action(-1);
                     });
    };
    step(programBar, [this](int delta) { StepProgram(delta); });
    step(parameterBar, [this](int delta) { StepParameter(delta); });
}

std::intptr_t CVstConfigDlg::Dispatch(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr)
{
    if (!m_pEffect || !m_pEffect->dispatcher)
        return 0;
    return m_pEffect->dispatcher(m_pEffect, opcode, index, value, ptr, 0.0f);
}

void CVstConfigDlg::SetEffect(AEffect* effect)
{
    if (effect != m_pEffect)
    {
        m_nParameter = 0;
        m_nProgram = 0;
    }
    m_pEffect = effect;
}

void CVstConfigDlg::RefreshFromEffect()
{
    if (!m_pEffect)
        return;
    if (m_nParameter >= 0 && m_nParameter < m_pEffect->numParams && m_pEffect->getParameter)
        m_dValue = m_pEffect->getParameter(m_pEffect, m_nParameter);
    char name[kVstTextBufferSize] = {};
    Dispatch(effGetEffectName, 0, 0, name);
    SetTitle(wxString::FromUTF8(TextOf(name)));
    char program[kVstTextBufferSize] = {};
    if (Dispatch(effGetProgramNameIndexed, m_nProgram, 0, program) == 0)
        Dispatch(effGetProgramName, 0, 0, program);
    char parameter[kVstTextBufferSize] = {};
    char label[kVstTextBufferSize] = {};
    char display[kVstTextBufferSize] = {};
    Dispatch(effGetParamName, m_nParameter, 0, parameter);
    Dispatch(effGetParamLabel, m_nParameter, 0, label);
    Dispatch(effGetParamDisplay, m_nParameter, 0, display);
    m_pProgramName->SetLabel(wxString::FromUTF8(TextOf(program)));
    m_pParameterName->SetLabel(wxString::FromUTF8(TextOf(parameter)));
    m_pParameterDisplay->SetLabel(
        wxString::FromUTF8(platform::FormatC("%s %s", TextOf(display).c_str(), TextOf(label).c_str())));
    const double position = std::isfinite(m_dValue) ? std::clamp(m_dValue * 100.0, 0.0, 100.0) : 0.0;
    m_pSlider->SetValue(static_cast<int>(position));
    m_pValue->ChangeValue(wxString::FromUTF8(platform::FormatC("%g", m_dValue)));
    m_pCounts->SetLabel(
        wxString::FromUTF8(platform::FormatC("Program #%i %i Programs / %i Parameters", m_nProgram + 1,
                                             m_pEffect->numPrograms, m_pEffect->numParams)));
    m_pChannels->SetLabel(wxString::FromUTF8(
        platform::FormatC("%i Inputs / %i Outputs", m_pEffect->numInputs, m_pEffect->numOutputs)));
}

void CVstConfigDlg::StepProgram(int step)
{
    if (!m_pEffect || m_pEffect->numPrograms <= 0)
        return;
    m_nProgram = Wrap(m_nProgram + step, m_pEffect->numPrograms);
    Dispatch(effSetProgram, 0, m_nProgram);
    Dispatch(effMainsChanged, 0, 1);
    RefreshFromEffect();
}

void CVstConfigDlg::StepParameter(int step)
{
    if (!m_pEffect || m_pEffect->numParams <= 0)
        return;
    m_nParameter = Wrap(m_nParameter + step, m_pEffect->numParams);
    RefreshFromEffect();
}

bool CVstConfigDlg::ApplyValue()
{
    double value = 0.0;
    if (!m_pValue->GetValue().ToCDouble(&value) || !std::isfinite(value))
    {
        platform::ui::ShowMessageBox("Please enter a number.", "VST config", wxOK | wxICON_EXCLAMATION, this);
        return false;
    }
    m_dValue = value;
    if (m_pEffect && m_pEffect->setParameter && m_nParameter < m_pEffect->numParams)
        m_pEffect->setParameter(m_pEffect, m_nParameter, static_cast<float>(value));
    Dispatch(effMainsChanged, 0, 1);
    RefreshFromEffect();
    return true;
}

void CVstConfigDlg::OnSlider()
{
    m_dValue = m_pSlider->GetValue() * 0.01;
    if (m_pEffect && m_pEffect->setParameter && m_nParameter < m_pEffect->numParams)
        m_pEffect->setParameter(m_pEffect, m_nParameter, static_cast<float>(m_dValue));
    Dispatch(effMainsChanged, 0, 1);
    RefreshFromEffect();
}

void CVstConfigDlg::OnOk()
{
    if (ApplyValue())
        Hide();
}

// ---------------------------------------------------------------------------------------------------
// Editor window

bool CVstEditorWindow::HasX11Display()
{
    return wxGetDisplayInfo().type == wxDisplayX11;
}

unsigned long CVstEditorWindow::X11WindowOf(wxWindow* window)
{
    // The toolkit's own functions, found in the libraries the program already runs on; a toolkit
    // built without them gives 0.
    using WidgetFunction = void (*)(void*);
    using WidgetWindow = void* (*)(void*);
    using WindowFunction = void (*)(void*);
    using WindowXid = unsigned long (*)(void*);
    static const auto realize = platform::ui::ToolkitFunction<WidgetFunction>("gtk_widget_realize");
    static const auto windowOf = platform::ui::ToolkitFunction<WidgetWindow>("gtk_widget_get_window");
    static const auto ensureNative =
        platform::ui::ToolkitFunction<WindowFunction>("gdk_window_ensure_native");
    static const auto xid = platform::ui::ToolkitFunction<WindowXid>("gdk_x11_window_get_xid");
    if (!window || !HasX11Display() || !realize || !windowOf || !ensureNative || !xid)
        return 0;
    void* widget = window->GetHandle();
    if (!widget)
        return 0;
    realize(widget);
    void* gdkWindow = windowOf(widget);
    if (!gdkWindow)
        return 0;
    // A window of its own on the server, not one the toolkit only draws on the client side.
    ensureNative(gdkWindow);
    const unsigned long id = xid(gdkWindow);
    // The plug-in talks to the server on a connection of its own: the window must exist there
    // before its id is handed on.
    using DisplayDefault = void* (*)();
    using DisplaySync = void (*)(void*);
    static const auto display = platform::ui::ToolkitFunction<DisplayDefault>("gdk_display_get_default");
    static const auto sync = platform::ui::ToolkitFunction<DisplaySync>("gdk_display_sync");
    if (display && sync)
        if (void* connection = display())
            sync(connection);
    return id;
}

CVstEditorWindow::CVstEditorWindow(wxWindow* parent, CVstPlugin& slot)
    : wxDialog(parent, wxID_ANY, "VST Editor", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_slot(slot),
      m_pEffect(slot.GetEffect()),
      m_timer(this)
{
    m_pHost = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxSize(kMinimumSide, kMinimumSide));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pHost, 1, wxEXPAND);
    SetSizer(sizer);
    SetClientSize(kMinimumSide, kMinimumSide);
    CentreOnParent();
    Show();
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnIdleTimer(); });
    Bind(wxEVT_CLOSE_WINDOW,
         [this](wxCloseEvent&)
         {
             m_timer.Stop();
             Hide();
         });
    m_timer.Start(kIdleMs);
    m_nHostWindow = X11WindowOf(m_pHost);
    if (!m_pEffect || !m_pEffect->dispatcher || m_nHostWindow == 0)
        return;
    m_pEffect->dispatcher(m_pEffect, effEditOpen, 0, 0, reinterpret_cast<void*>(m_nHostWindow), 0.0f);
    ERect* rect = nullptr;
    m_pEffect->dispatcher(m_pEffect, effEditGetRect, 0, 0, &rect, 0.0f);
    if (rect)
    {
        const int width = std::max<int>(rect->right - rect->left, kMinimumSide);
        const int height = std::max<int>(rect->bottom - rect->top, kMinimumSide);
        m_pHost->SetMinSize(wxSize(width, height));
        SetClientSize(width, height);
        m_pHost->SetSize(0, 0, width, height);
    }
}

CVstEditorWindow::~CVstEditorWindow()
{
    m_timer.Stop();
    // The plug-in lets go of the window before it goes.
    if (m_pEffect && m_slot.GetEffect() == m_pEffect && m_pEffect->dispatcher && m_nHostWindow != 0)
        m_pEffect->dispatcher(m_pEffect, effEditClose, 0, 0, nullptr, 0.0f);
}

bool CVstEditorWindow::Show(bool show)
{
    // Its close box stopped the idle calls: an editor shown again gets them again, as long as its
    // plug-in is still the slot's.
    if (show && !m_timer.IsRunning() && m_pEffect && m_slot.GetEffect() == m_pEffect)
        m_timer.Start(kIdleMs);
    return wxDialog::Show(show);
}

void CVstEditorWindow::OnIdleTimer()
{
    // A slot that unloaded or loaded another plug-in leaves this window without an editor.
    if (!m_pEffect || m_slot.GetEffect() != m_pEffect)
    {
        m_timer.Stop();
        return;
    }
    if (m_pEffect->dispatcher)
        m_pEffect->dispatcher(m_pEffect, effEditIdle, 0, 0, nullptr, 0.0f);
}

// ---------------------------------------------------------------------------------------------------
// Chain dialog

CVstChainDlg::CVstChainDlg(wxWindow* parent, CVstChain& chain)
    : wxDialog(parent, 552, "Configure VST Plug-Ins"),
      m_bX11Display(CVstEditorWindow::HasX11Display()),
      m_chain(chain)
{
    const wxFont rowFont(wxFontInfo(10).Family(wxFONTFAMILY_SWISS).FaceName("Arial"));
    auto* rows = new wxFlexGridSizer(4, 4, 12);
    rows->AddGrowableCol(3);
    for (int i = 0; i < CVstChain::kSlotCount; ++i)
    {
        const auto row = static_cast<std::size_t>(i);
        m_pEnable[row] = new wxCheckBox(this, kIdFirstEnable + i, wxString::Format("%i", i + 1));
        auto* edit = m_pEdit[row] =
            new wxButton(this, kIdFirstEdit + i, "Edit", wxDefaultPosition, wxSize(70, -1));
        auto* browse = new wxButton(this, kIdFirstBrowse + i, "Browse", wxDefaultPosition, wxSize(70, -1));
        m_pNames[row] = new wxStaticText(this, kIdFirstName + i, wxEmptyString, wxDefaultPosition,
                                         wxSize(230, -1), wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
        for (wxWindow* control : {static_cast<wxWindow*>(m_pEnable[row]), static_cast<wxWindow*>(edit),
                                  static_cast<wxWindow*>(browse), static_cast<wxWindow*>(m_pNames[row])})
        {
            control->SetFont(rowFont);
            rows->Add(control, 0, wxALIGN_CENTER_VERTICAL | (control == m_pNames[row] ? wxEXPAND : 0));
        }
        m_pEnable[row]->SetValue(m_chain.GetSlot(i).IsEnabled());
        m_pEnable[row]->Bind(wxEVT_CHECKBOX,
                             [this, i](wxCommandEvent& event) { Enable(i, event.IsChecked()); });
        edit->Bind(wxEVT_BUTTON, [this, i](wxCommandEvent&) { Edit(i); });
        browse->Bind(wxEVT_BUTTON, [this, i](wxCommandEvent&) { Browse(i); });
    }
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* allOff = new wxButton(this, kIdAllOff, "All Off");
    allOff->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AllOff(); });
    buttons->Add(allOff, 0, wxRIGHT, 24);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxRIGHT, 6);
    auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
    buttons->Add(cancel);
    // The rows' plug-in names carry the toolkit's ids of OK and Cancel.
    platform::ui::EscapeClicks(*this, *cancel);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(rows, 0, wxALL | wxEXPAND, 12);
    sizer->Add(buttons, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 12);
    SetSizerAndFit(sizer);
    ShowNames();
}

void CVstChainDlg::ShowNames()
{
    for (int i = 0; i < CVstChain::kSlotCount; ++i)
    {
        const auto row = static_cast<std::size_t>(i);
        m_pNames[row]->SetLabel(wxString::FromUTF8(m_chain.GetSlotName(i)));
        // An empty slot has nothing to edit.
        m_pEdit[row]->Enable(m_chain.GetSlot(i).GetEffect() != nullptr);
    }
}

void CVstChainDlg::Browse(int slot)
{
    platform::ui::FileDialogRequest request;
    request.wildcard = "VST plugins (*.so)|*.so";
    const std::string path = platform::ui::ShowFileDialog(request, this);
    if (path.empty())
        return;
    // The plug-in that goes takes its windows with it.
    CloseWindowsOf(m_chain.GetSlot(slot));
    m_chain.LoadSlot(slot, path);
    ShowNames();
}

void CVstChainDlg::Edit(int slot)
{
    CVstPlugin& plugin = m_chain.GetSlot(slot);
    AEffect* effect = plugin.GetEffect();
    if (!effect)
        return;
    SlotWindows& windows = Windows()[&plugin];
    if (!windows.parameters)
    {
        windows.parameters = new CVstConfigDlg(GetParent() ? GetParent() : this);
        // Beside the chain dialog, whose rows it would hide; centred where nothing fits there.
        // Placed here rather than by the window manager, so that the editor knows where it lies.
        windows.parameters->CentreOnParent();
        PlaceBeside(*windows.parameters, *this, {});
        // Another row's parameter dialog at the same place would lie wholly under this one.
        constexpr int kCascade = 32;
        wxPoint place = windows.parameters->GetPosition();
        for (bool taken = true; taken;)
        {
            taken = false;
            for (const auto& [other, otherWindows] : Windows())
                if (other != &plugin && otherWindows.parameters && otherWindows.parameters->IsShown() &&
                    otherWindows.parameters->GetPosition() == place)
                {
                    place += wxPoint(kCascade, kCascade);
                    taken = true;
                }
        }
        windows.parameters->Move(place);
    }
    windows.parameters->SetEffect(effect);
    windows.parameters->RefreshFromEffect();
    platform::ui::ShowBesideDialog(*windows.parameters, *this);
    if ((effect->flags & effFlagsHasEditor) == 0)
        return;
    if (!m_bX11Display)
    {
        platform::ui::ShowMessageBox(
            "The plug-in's editor needs an X11 display, which this session does not have: only its "
            "parameters "
            "can be edited.",
            "Configure VST Plug-Ins", wxOK | wxICON_INFORMATION, this);
        return;
    }
    if (!windows.editor)
    {
        windows.editor = new CVstEditorWindow(GetParent() ? GetParent() : this, plugin);
        // Centred it would lie over the parameter dialog's value and slider and the chain's rows.
        PlaceBeside(*windows.editor, *windows.parameters, {this});
    }
    platform::ui::ShowBesideDialog(*windows.editor, *this);
}

void CVstChainDlg::Enable(int slot, bool enabled)
{
    m_chain.SetEnabled(slot, enabled);
    m_pEnable[static_cast<std::size_t>(slot)]->SetValue(enabled);
}

void CVstChainDlg::AllOff()
{
    m_chain.OnDisableAll();
    for (wxCheckBox* box : m_pEnable)
        box->SetValue(false);
}

CVstConfigDlg* CVstChainDlg::ParameterDialogOf(const CVstPlugin& slot)
{
    const auto found = Windows().find(&slot);
    return found == Windows().end() ? nullptr : found->second.parameters.get();
}

CVstEditorWindow* CVstChainDlg::EditorOf(const CVstPlugin& slot)
{
    const auto found = Windows().find(&slot);
    return found == Windows().end() ? nullptr : found->second.editor.get();
}

void CVstChainDlg::CloseWindowsOf(const CVstPlugin& slot)
{
    const auto found = Windows().find(&slot);
    if (found == Windows().end())
        return;
    if (found->second.editor)
        delete found->second.editor.get();
    if (found->second.parameters)
    {
        found->second.parameters->SetEffect(nullptr);
        found->second.parameters->Hide();
    }
}
