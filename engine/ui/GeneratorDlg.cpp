/*
 * Runs the signal generator's control panel: each control, menu command and tool window edits the
 * settings record inside the shared generator, then has it applied or published and, where a
 * follower callback is set, hands on a copy marked with a command. Traffic the other way goes
 * through the Update methods, which redraw controls from that record, so the record is the single
 * source and the widgets are views of it. The panel lives either in its own frame or in a host
 * window, and its destruction and visibility are handled separately for the two cases. Tool
 * windows send numbers through OnToolMessage, menu commands and some buttons run through
 * RunCommand, and a timer finishes level ramps and refreshes the meter while the panel shows.
 */
#include "engine/ui/GeneratorDlg.h"

#include "engine/Generator.h"
#include "engine/ui/GeneratorDialogs.h"
#include "engine/ui/GeneratorFunctionDlgs.h"
#include "engine/ui/VstDlgs.h"
#include "platform/NumberFormat.h"
#include "platform/gfx/WxCanvas.h"
#include "platform/ui/DisplayArea.h"
#include "platform/ui/MessageBoxService.h"
#include "texts/LanguageChoice.h"
#include "texts/TextTable.h"
#include "texts/ui/MenuTranslation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace
{

constexpr int kTimerId = 100;
// Five ticks a second pace the meter, the statistics window and the completion of level ramps. A
// ramp of kVolumeFadeMs is shorter than one tick, so its end is noticed on one of the next ticks.
constexpr int kTimerMs = 200;
constexpr double kMeterFloorDb = -100.0;
// Used with a fixed frequency step: a slider event that comes 0.1 s or less after the previous one
// is dropped.
constexpr double kSliderEventGap = 0.1;  // s
// The index is the button number and must match kButtonModes, since SelectWaveform and
// UpdateControls translate between button and mode by that same index.
constexpr const char* kWaveformNames[7] = {"Sine",       "Rectangular", "Triangular", "White Noise",
                                           "Pink Noise", "MLS",         "Sine Sweep"};
// The attenuator check boxes, in the record's order (-1, -2, -3, -5, -10, -20, -50 dB).
constexpr int kAttenuatorIds[kSigGenAttenuatorCount] = {
    CGeneratorDlg::kIdAttenuator1, CGeneratorDlg::kIdAttenuator2,  CGeneratorDlg::kIdAttenuator3,
    CGeneratorDlg::kIdAttenuator5, CGeneratorDlg::kIdAttenuator10, CGeneratorDlg::kIdAttenuator20,
    CGeneratorDlg::kIdAttenuator50};
// Milliseconds; SetLevelSmoothly passes it to the ramp as 0.1 s.
constexpr int kVolumeFadeMs = 100;
// The words of the delay text, from the text table.
constexpr int kTextDelay = 1000038;
constexpr int kTextPhase = 1000130;

// The captions of the German layout, by the English ones.
struct GermanCaption
{
    const char* english;
    const char* german;
};
// The table also decides which controls are captioned in every language: the constructor collects
// the children whose label matches an entry here. A new caption therefore needs an entry even when
// the German word is the same, as with "Balance". "Gauss" and "Wave file" match no control at
// first, but UpdateControls puts them on the first radio button.
constexpr GermanCaption kGermanCaptions[] = {
    {"Waveform", "Signalform"},
    {"Sine", "Sinus"},
    {"Rectangular", "Rechteck"},
    {"Triangular", "Dreieck"},
    {"White Noise", "Weißrauschen"},
    {"Pink Noise", "Rosarauschen"},
    {"Sine Sweep", "Sinus-Sweep"},
    {"Gauss", "Gauß"},
    {"Wave file", "Wave-Datei"},
    {"Frequency", "Frequenz"},
    {"Frequency [Hz]", "Frequenz [Hz]"},
    {"Slider", "Schieber"},
    {"Lower Limit", "Untergrenze"},
    {"Upper Limit", "Obergrenze"},
    {"Coarse", "Grob"},
    {"Fine", "Fein"},
    {"Steps", "Schritte"},
    {"Sweep Settings", "Sweep-Einst."},
    {"Level", "Pegel"},
    {" Mute", " Stumm"},
    {"Volume", "Lautstärke"},
    {"Balance", "Balance"},
    {"Delay", "Verzögerung"},
    {"MLS length", "MLS-Länge"},
    {"Apply", "Anwenden"},
};

// A linear search by exact text, blanks included, so " Mute" is found and "Mute" is not. Returns
// null for an unknown caption, and Caption then keeps the English one.
const char* GermanFor(std::string_view english)
{
    for (const GermanCaption& caption : kGermanCaptions)
        if (english == caption.english)
            return caption.german;
    return nullptr;
}

// A caption of the English layout in another language from the text table: the caption's words are
// looked up among the English texts, leading blanks, "MLS " before and " [Hz]" after them kept, the
// first letter capitalised. A caption without a table text stays English.
std::string TableCaption(std::string_view english, int language)
{
    // The minimum turns "not found" into the full length, so an empty or all-blank caption gives
    // an empty core instead of an out-of-range substr.
    const std::size_t lead = std::min(english.find_first_not_of(' '), english.size());
    std::string_view core = english.substr(lead);
    std::string prefix;
    std::string suffix;
    // For "MLS length" only "length" is looked up and "MLS " is put back in front. "Frequency
    // [Hz]" is likewise looked up as "Frequency", and its five-character suffix returns at the
    // end.
    if (core.starts_with("MLS "))
    {
        prefix = "MLS ";
        core.remove_prefix(4);
    }
    if (core.ends_with(" [Hz]"))
    {
        suffix = " [Hz]";
        core.remove_suffix(5);
    }
    const int id = FindTextId(std::string(core), -1, -1, LANGUAGE_ENGLISH);
    std::string text = id >= 0 ? GetTextForLanguage(id, language) : std::string();
    if (text.empty())
        return std::string(english);
    // Behind a prefix the word stands inside the caption and keeps its case. The test covers plain
    // a to z only, so a text starting with a multi-byte UTF-8 letter is left as the table has it.
    if (prefix.empty() && !text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return std::string(english.substr(0, lead)) + prefix + text + suffix;
}

wxString Format(const char* format, double value)
{
    return wxString::FromUTF8(platform::FormatC(format, value));
}

// Parses the leading number and ignores what follows it, so "100 Hz" gives 100. Without a number,
// or with "inf" or "nan", it returns false and leaves value untouched; ReadEdits relies on that to
// keep the present limits and delay.
bool ReadDouble(const wxTextCtrl* edit, double& value)
{
    const std::string text = edit->GetValue().utf8_string();
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

// The three floating sliders open one below the other under the panel's window (beside it where
// the screen has no room for them below), so that none covers another or the panel; each stays on
// the panel's screen.
void PlaceSliderRow(wxWindow& slider, wxWindow& owner, int row)
{
    // Room kept for a title bar above each slider. It is part of the row step as well as of the
    // first gap, so stacked windows do not cover one another's captions.
    constexpr int kTitleBarRoom = 32;
    const wxWindow* top = wxGetTopLevelParent(&owner);
    if (top == nullptr)
        return;
    const wxRect panel = top->GetScreenRect();
    const wxRect area = platform::ui::UsableDisplayArea(top);
    const wxSize size = slider.GetSize();
    const int step = size.y + kTitleBarRoom;
    constexpr int kRows = 3;
    wxPoint at(panel.GetLeft(), panel.GetBottom() + kTitleBarRoom + row * step);
    // The test asks for room for all three rows whichever row is being placed, so sliders of equal
    // height all go to the same side. With a height of 100 the step is 132, and the third slider
    // ends 32 + 2 * 132 + 100 = 396 = 3 * 132 below the panel, which is what is compared with the
    // screen's end.
    if (panel.GetBottom() + kRows * step > area.GetBottom())
        at = wxPoint(panel.GetRight() + 8, panel.GetTop() + kTitleBarRoom + row * step);
    // The inner maximum keeps the upper bound from falling below the lower one when the slider is
    // wider than the usable area; the slider then starts at the left edge.
    at.x = std::clamp(at.x, area.GetLeft(), std::max(area.GetLeft(), area.GetRight() - size.x));
    at.y =
        std::clamp(at.y, area.GetTop() + kTitleBarRoom, std::max(area.GetTop(), area.GetBottom() - size.y));
    slider.Move(at);
}

}  // namespace

CGeneratorDlg::CGeneratorDlg(wxWindow* parent, CGenerator& generator, const GeneratorDlgOptions& options)
    : wxFrame(parent, wxID_ANY, "Generator", wxDefaultPosition, wxDefaultSize,
              wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxFRAME_FLOAT_ON_PARENT),
      m_generator(generator),
      m_options(options),
      m_timer(this, kTimerId)
{
    // With a host the controls become children of the host's window while this frame keeps the
    // menu, the timer and the tool windows. Without one the panel is a child of the frame and goes
    // with it.
    m_pPanel = new wxPanel(options.host != nullptr ? options.host : static_cast<wxWindow*>(this));
    CreateMenu();
    CreateControls();
    // Must run while the labels are still English, so before UseLanguage. Each match is kept with
    // its English caption, because later language changes always start from the English words and
    // not from the label shown at the time. Several controls may share one caption.
    for (const GermanCaption& caption : kGermanCaptions)
        for (wxWindow* child : m_pPanel->GetChildren())
            if (child->GetLabel() == caption.english)
                m_captioned.emplace_back(child, caption.english);
    m_template.hasFont = true;
    m_template.pointSize = 9;
    m_template.face = "Sans";
    // Wide enough for the longest captions of the five languages.
    m_template.cx = 338;
    m_template.cy = 216;
    // The items were collected by Place during CreateControls, so the template is complete only
    // from here on. The first layout is made at 96 pixels per inch; Rescale applies the same
    // template at another density.
    m_scaler.Apply(m_pPanel, m_template, 96.0);
    if (options.host == nullptr)
        SetClientSize(m_pPanel->GetSize());
    UseLanguage(GetLanguage());
    Bind(wxEVT_TIMER, &CGeneratorDlg::OnTimer, this, kTimerId);
    Bind(wxEVT_CLOSE_WINDOW, &CGeneratorDlg::OnClose, this);
    if (options.host != nullptr)
        // The host may go first: the panel then lets go of the controls before they are destroyed.
        m_pPanel->Bind(wxEVT_DESTROY,
                       [this](wxWindowDestroyEvent& event)
                       {
                           // Destroy events are command events and travel up from child windows,
                           // so the handler also hears of each control that is destroyed. Only the
                           // panel's own event may stop the timer and clear the pointer.
                           if (event.GetEventObject() == m_pPanel)
                           {
                               m_timer.Stop();
                               m_scaler.Release();
                               m_pPanel = nullptr;
                           }
                           event.Skip();
                       });
    // The panel's timer runs while the panel shows: a hidden panel wakes nobody.
    Bind(wxEVT_SHOW, &CGeneratorDlg::OnShowChanged, this);
    // In a host the frame itself is not what is shown or hidden, so the panel's own show events
    // have to pace the timer as well.
    if (options.host != nullptr)
        m_pPanel->Bind(wxEVT_SHOW, &CGeneratorDlg::OnShowChanged, this);
    PaceTimer();
    UpdateControls();
}

void CGeneratorDlg::OnShowChanged(wxShowEvent& event)
{
    event.Skip();
    PaceTimer();
}

bool CGeneratorDlg::SendIdleEvents(wxIdleEvent& event)
{
    // Nothing of a hidden frame looks for changes at idle turns: it is laid out, updated and its
    // menu enabled as it shows. The controls of a panel in a host window belong to the host.
    return IsShown() && wxFrame::SendIdleEvents(event);
}

// Brings the timer in line with the panel's visibility and may be called at any time: it stops for
// a hidden or destroyed panel, starts for a shown one, and leaves a running timer alone so that
// repeated show events do not restart its interval.
void CGeneratorDlg::PaceTimer()
{
    if (m_pPanel == nullptr || !IsPanelShown())
        m_timer.Stop();
    else if (!m_timer.IsRunning() && !m_timer.Start(kTimerMs))
        platform::ui::ShowMessageBox("Not enough timers available for this window.",
                                     platform::ui::ProgramCaption(), wxOK | wxICON_EXCLAMATION,
                                     DialogParent());
}

CGeneratorDlg::~CGeneratorDlg()
{
    m_timer.Stop();
    m_scaler.Release();
    // Controls in a host window go with the panel.
    if (m_options.host != nullptr && m_pPanel != nullptr)
    {
        wxWindow* panel = m_pPanel;
        // Cleared before Destroy, so that the destroy handler bound in the constructor no longer
        // recognises the panel and does not release the scaler a second time. If the host went
        // first, the pointer is null already and this branch is skipped.
        m_pPanel = nullptr;
        panel->Destroy();
    }
}

// Lays the panel out again from the template for a new density and returns its size in pixels,
// which a host can use to make room. The layout is recomputed from the template each time, so
// rounding does not build up over repeated changes. An empty size means that the panel is gone.
wxSize CGeneratorDlg::Rescale(double pixelsPerInch)
{
    if (m_pPanel == nullptr)
        return {};
    // A density of zero or less changes nothing and merely asks for the present size.
    if (pixelsPerInch <= 0.0)
        return m_pPanel->GetSize();
    m_dScale = pixelsPerInch;
    m_scaler.Apply(m_pPanel, m_template, pixelsPerInch);
    if (m_options.host == nullptr)
        SetClientSize(m_pPanel->GetSize());
    m_pPanel->Refresh();
    return m_pPanel->GetSize();
}

wxString CGeneratorDlg::Caption(const char* english) const
{
    if (m_nLanguage == LANGUAGE_GERMAN)
    {
        const char* german = GermanFor(english);
        return wxString::FromUTF8(german != nullptr ? german : english);
    }
    // Languages beyond German take their captions from the text table; German uses the table of
    // this file. Whatever falls through both branches stays English.
    if (m_nLanguage > LANGUAGE_GERMAN && m_nLanguage < LANGUAGE_COUNT)
        return wxString::FromUTF8(TableCaption(english, m_nLanguage));
    return wxString::FromUTF8(english);
}

// Switches captions, menu and computed texts to a language; a number outside the known range falls
// back to English. Calling it with the current language does nothing. UpdateControls at the end is
// needed because the relabelling writes "Sine" on the first button even while it stands for Gauss
// noise or a wave file, and because the delay text contains translated words.
void CGeneratorDlg::UseLanguage(int language)
{
    if (language < 0 || language >= LANGUAGE_COUNT)
        language = LANGUAGE_ENGLISH;
    if (language == m_nLanguage || m_pPanel == nullptr)
        return;
    m_nLanguage = language;
    m_bGerman = language == LANGUAGE_GERMAN;
    for (const auto& [window, english] : m_captioned)
        window->SetLabel(Caption(english));
    // The menu of the English layout is translated from the text table in the other languages.
    if (wxMenuBar* bar = GetMenuBar(); bar != nullptr)
    {
        // The English titles and item labels go back first, whatever language was shown. Switching
        // from German to a third language would otherwise ask for translations of German words.
        for (std::size_t i = 0; i < m_menuTitles.size(); ++i)
            bar->SetMenuLabel(i, m_menuTitles[i]);
        for (const auto& [item, label] : m_menuItems)
            item->SetItemLabel(label);
        if (language != LANGUAGE_ENGLISH)
            TranslateMenu(bar, language);
    }
    UpdateControls();
}

void CGeneratorDlg::UseGermanLayout(bool german)
{
    UseLanguage(german ? LANGUAGE_GERMAN : LANGUAGE_ENGLISH);
}

wxWindow* CGeneratorDlg::DialogParent()
{
    // A panel in a host window belongs to the host's frame; its own frame stays hidden at the
    // screen's corner, and a dialog centred on that would open far from the controls that opened it.
    if (m_options.host != nullptr)
        return wxGetTopLevelParent(m_options.host);
    return this;
}

// In a host this looks at the panel's own show state and not at that of the windows around it.
bool CGeneratorDlg::IsPanelShown() const
{
    if (m_options.host != nullptr)
        return m_pPanel != nullptr && m_pPanel->IsShown();
    return IsShown();
}

// Records a control's rectangle in template units, keyed by its id. The id is read from the
// finished control because one made with wxID_ANY receives its number during construction.
void CGeneratorDlg::Place(wxWindow* control, int x, int y, int cx, int cy)
{
    m_template.items.push_back({control->GetId(), x, y, cx, cy});
}

void CGeneratorDlg::CreateControls()
{
    wxPanel* p = m_pPanel;
    // Waveform.
    Place(new wxStaticBox(p, wxID_ANY, "Waveform"), 4, 2, 92, 100);
    // The row distance of 12 equals the button height, so the seven buttons fill 14 to 98 and stay
    // inside the box that ends at 102. An eighth would not fit without moving the layout.
    for (int i = 0; i < 7; ++i)
    {
        // wxRB_GROUP on the first button opens the group and the following six join it, which is
        // what makes them exclusive.
        m_pWaveform[i] = new wxRadioButton(p, kIdFirstWaveform + i, kWaveformNames[i], wxDefaultPosition,
                                           wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        Place(m_pWaveform[i], 9, 14 + 12 * i, 85, 12);
        m_pWaveform[i]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) { SelectWaveform(i); });
    }
    // Frequency.
    Place(new wxStaticBox(p, wxID_ANY, "Frequency"), 100, 2, 234, 100);
    Place(new wxStaticText(p, wxID_ANY, "Frequency [Hz]"), 106, 16, 56, 10);
    m_pFrequencyEdit =
        new wxTextCtrl(p, kIdFrequencyEdit, "", wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    Place(m_pFrequencyEdit, 164, 13, 60, 14);
    auto* floating = new wxButton(p, ToolkitId(kCmdFrequencySlider), "Slider");
    Place(floating, 230, 13, 40, 14);
    // Positions are whole percent of the span between the lower and the upper limit. The slider's
    // own range stays 0 to 100 when the limits change; only the meaning of a position changes.
    m_pFrequencySlider = new wxSlider(p, kIdFrequencySlider, 0, 0, 100);
    Place(m_pFrequencySlider, 104, 32, 226, 20);
    Place(new wxStaticText(p, wxID_ANY, "Lower Limit"), 106, 58, 56, 10);
    m_pLowerEdit = new wxTextCtrl(p, kIdLowerLimit, "", wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    Place(m_pLowerEdit, 162, 55, 50, 14);
    Place(new wxStaticText(p, wxID_ANY, "Upper Limit"), 216, 58, 58, 10);
    m_pUpperEdit = new wxTextCtrl(p, kIdUpperLimit, "", wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    Place(m_pUpperEdit, 276, 55, 54, 14);
    auto* coarse = new wxButton(p, kIdCoarse, "Coarse");
    Place(coarse, 106, 80, 42, 15);
    auto* fine = new wxButton(p, kIdFine, "Fine");
    Place(fine, 150, 80, 42, 15);
    auto* steps = new wxButton(p, kIdSteps, "Steps");
    Place(steps, 194, 80, 42, 15);
    auto* sweep = new wxButton(p, kIdSweepSettings, "Sweep Settings");
    Place(sweep, 240, 80, 90, 15);
    // Level.
    Place(new wxStaticBox(p, wxID_ANY, "Level"), 4, 104, 146, 108);
    // A vertical slider has its minimum at the top, so position 0 is full level and position 100,
    // at the bottom, is silence. LevelFromPosition and UpdateLevelControls both count this way.
    m_pVolumeSlider =
        new wxSlider(p, kIdVolumeSlider, 0, 0, 100, wxDefaultPosition, wxDefaultSize, wxSL_VERTICAL);
    Place(m_pVolumeSlider, 8, 114, 20, 94);
    m_pLevelText = new wxStaticText(p, kIdLevelText, "");
    Place(m_pLevelText, 32, 114, 56, 10);
    for (int i = 0; i < kSigGenAttenuatorCount; ++i)
    {
        m_pAttenuator[i] = new wxCheckBox(p, kAttenuatorIds[i], wxString::Format("-%idB", kAttenuatorDb[i]));
        Place(m_pAttenuator[i], 32, 125 + 12 * i, 44, 12);
        m_pAttenuator[i]->Bind(wxEVT_CHECKBOX, [this, i](wxCommandEvent&) { ToggleAttenuator(i); });
    }
    m_pMute = new wxCheckBox(p, kIdMute, " Mute");
    Place(m_pMute, 78, 126, 50, 12);
    m_pPolarity = new wxCheckBox(p, kIdPolarity, wxString::FromUTF8("-180\xC2\xB0"));
    Place(m_pPolarity, 78, 139, 50, 12);
    auto* volume = new wxButton(p, ToolkitId(kCmdVolume), "Volume");
    Place(volume, 78, 154, 46, 15);
    m_pMeterArea = new wxWindow(p, kIdMeter);
    Place(m_pMeterArea, 128, 114, 18, 94);
    // Balance, delay and MLS length.
    Place(new wxStaticBox(p, wxID_ANY, "Balance"), 154, 104, 180, 36);
    m_pBalanceSlider = new wxSlider(p, kIdBalanceSlider, 0, -100, 100);
    Place(m_pBalanceSlider, 158, 115, 142, 20);
    auto* centre = new wxButton(p, kIdBalanceCentre, "^");
    Place(centre, 302, 116, 28, 16);
    Place(new wxStaticBox(p, wxID_ANY, "Delay"), 154, 142, 180, 48);
    m_pDelaySlider = new wxSlider(p, kIdDelaySlider, 0, 0, kGenMaxDelay);
    Place(m_pDelaySlider, 158, 152, 128, 20);
    m_pDelayEdit = new wxTextCtrl(p, kIdDelayEdit, "", wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    Place(m_pDelayEdit, 290, 154, 38, 14);
    m_pDelayText = new wxStaticText(p, kIdDelayText, "");
    Place(m_pDelayText, 158, 175, 172, 10);
    Place(new wxStaticText(p, wxID_ANY, "MLS length"), 158, 198, 52, 10);
    wxArrayString lengths;
    // Lengths of the form 2^k - 1, from 127 for k = 7 to 1048575 for k = 20. The texts are read
    // back as numbers by ApplyDelayStep and OnTimer, so they have to stay plain digits.
    for (int k = 7; k <= 20; ++k)
        lengths.Add(wxString::Format("%i", (1 << k) - 1));
    m_pMlsLength =
        new wxComboBox(p, kIdMlsLength, "", wxDefaultPosition, wxDefaultSize, lengths, wxCB_READONLY);
    Place(m_pMlsLength, 212, 194, 60, 16);
    auto* apply = new wxButton(p, kIdApply, "Apply");
    apply->Hide();
    Place(apply, 276, 194, 26, 15);

    // Release and drag pass neither flag and so take the frequency of the position. The line
    // events, as from an arrow key, are told apart by direction because with a fixed step they add
    // or subtract the step. Without a fixed step all four behave alike.
    m_pFrequencySlider->Bind(wxEVT_SCROLL_CHANGED,
                             [this](wxScrollEvent& e) { OnFrequencyScroll(e.GetPosition(), false, false); });
    m_pFrequencySlider->Bind(wxEVT_SCROLL_THUMBTRACK,
                             [this](wxScrollEvent& e) { OnFrequencyScroll(e.GetPosition(), false, false); });
    m_pFrequencySlider->Bind(wxEVT_SCROLL_LINEDOWN,
                             [this](wxScrollEvent& e) { OnFrequencyScroll(e.GetPosition(), true, false); });
    m_pFrequencySlider->Bind(wxEVT_SCROLL_LINEUP,
                             [this](wxScrollEvent& e) { OnFrequencyScroll(e.GetPosition(), false, true); });
    m_pFrequencySlider->Bind(wxEVT_MOUSEWHEEL, &CGeneratorDlg::OnFrequencyWheel, this);
    m_pVolumeSlider->Bind(wxEVT_SLIDER, [this](wxCommandEvent& e) { OnVolumeScroll(e.GetInt()); });
    m_pBalanceSlider->Bind(wxEVT_SLIDER, [this](wxCommandEvent& e) { OnBalanceScroll(e.GetInt()); });
    m_pDelaySlider->Bind(wxEVT_SLIDER,
                         [this](wxCommandEvent& e)
                         {
                             // The edit is updated for display only: ApplyDelayStep reads the
                             // delay from the slider. ChangeValue sends no text event, so this
                             // does not count as typing.
                             m_pDelayEdit->ChangeValue(wxString::Format("%i", e.GetInt()));
                             ApplyDelayStep();
                         });
    for (wxTextCtrl* edit : {m_pFrequencyEdit, m_pLowerEdit, m_pUpperEdit, m_pDelayEdit})
    {
        edit->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { ReadEdits(); });
        edit->Bind(wxEVT_TEXT,
                   [this](wxCommandEvent&)
                   {
                       // Reached by typing, since the panel itself writes these edits with
                       // ChangeValue, which raises no text event. New text also clears an earlier
                       // refusal, so leaving the edit tries the reading again.
                       m_bEditsTyped = true;
                       m_bEditsRefused = false;
                   });
        // After the focus has moved: a refusal's message box must not open inside the focus change.
        edit->Bind(wxEVT_KILL_FOCUS,
                   [this, edit](wxFocusEvent& event)
                   {
                       event.Skip();
                       // While ReadEdits runs, its message box can take the focus from the edit;
                       // without this test that loss of focus would queue a second reading of the
                       // same text. The call is queued on the edit itself, so it is discarded if
                       // the edit is destroyed before it runs.
                       if (!m_bReadingEdits)
                           edit->CallAfter([this] { ReadEditsOnLeave(); });
                   });
    }
    coarse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SetFineRange(false); });
    fine->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SetFineRange(true); });
    steps->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RunCommand(kIdSteps); });
    sweep->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RunCommand(kIdSweepSettings); });
    volume->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RunCommand(kCmdVolume); });
    floating->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RunCommand(kCmdFrequencySlider); });
    m_pMute->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { ToggleMute(); });
    m_pPolarity->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { TogglePolarity(); });
    centre->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CentreBalance(); });
    apply->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ApplyDelayStep(); });
    m_pMlsLength->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { ApplyDelayStep(); });
    // Tells the toolkit not to erase the area before painting. PaintMeter must therefore fill the
    // whole rectangle itself, and the regular refresh does not flicker.
    m_pMeterArea->SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_pMeterArea->Bind(wxEVT_PAINT, [this](wxPaintEvent&) { PaintMeter(); });
}

void CGeneratorDlg::CreateMenu()
{
    // The pulse width, burst, Gauss, wave file and free filter entries are check items because
    // UpdateControls ticks them from the generator's state; Check needs a checkable item, so a
    // command that gains a tick there must be appended as one here.
    auto* settings = new wxMenu;
    settings->AppendCheckItem(ToolkitId(kCmdPulseWidths), "Pulse widths");
    settings->AppendCheckItem(ToolkitId(kCmdBurst), "Burst generator");
    settings->AppendCheckItem(ToolkitId(kCmdGauss), "Gauss generator");
    settings->AppendCheckItem(ToolkitId(kCmdPlayWaveFile), "Play Wave file");
    settings->Append(ToolkitId(kCmdAdvSettings), "Adv. settings");
    settings->Append(ToolkitId(kCmdCrestFactor), "Adjust the Crest factor");
    auto* filter = new wxMenu;
    filter->AppendCheckItem(ToolkitId(kCmdFreeFilter), "Free Filter");
    filter->Append(ToolkitId(kCmdRiaaFilter), "RIAA Filter");
    auto* effects = new wxMenu;
    effects->Append(ToolkitId(kCmdDistortion), "Distortion");
    auto* dsp = new wxMenu;
    dsp->Append(ToolkitId(kCmdVolume), "Volume");
    dsp->AppendSubMenu(filter, "Filter");
    dsp->AppendSubMenu(effects, "Effects");
    dsp->Append(ToolkitId(kCmdFm), "FM");
    dsp->Append(ToolkitId(kCmdAm), "AM");
    dsp->Append(ToolkitId(kCmdDcOffset), "DC offset");
    dsp->Append(ToolkitId(kCmdVst), "VST");
    auto* view = new wxMenu;
    view->Append(ToolkitId(kCmdStatistics), "Statistics");
    view->Append(ToolkitId(kCmdFrequencySlider), "Frequency slider");
    view->Append(ToolkitId(kCmdVolumeSlider), "Volume slider");
    view->Append(ToolkitId(kCmdBalanceSlider), "Balance slider");
    view->Append(ToolkitId(kCmdFreqPresets), "Freq. presets");
    view->Append(ToolkitId(kCmdPiano), "Piano");
    auto* bar = new wxMenuBar;
    bar->Append(settings, "Settings");
    bar->Append(dsp, "DSP");
    bar->Append(view, "View");
    SetMenuBar(bar);
    // The English captions, which every translation starts from.
    for (std::size_t i = 0; i < bar->GetMenuCount(); ++i)
    {
        m_menuTitles.push_back(bar->GetMenuLabel(i));
        std::vector<wxMenu*> menus = {bar->GetMenu(i)};
        // Walks the submenus with an explicit stack, so entries nested at any depth are recorded.
        // The stored item pointers stay owned by the menus and are valid as long as the menu bar
        // is.
        while (!menus.empty())
        {
            wxMenu* menu = menus.back();
            menus.pop_back();
            for (wxMenuItem* item : menu->GetMenuItems())
            {
                m_menuItems.emplace_back(item, item->GetItemLabel());
                if (item->GetSubMenu() != nullptr)
                    menus.push_back(item->GetSubMenu());
            }
        }
    }
    // The filter dialogs come from the program that shows the panel; without them the commands do
    // nothing and stay disabled.
    bar->Enable(ToolkitId(kCmdFreeFilter), static_cast<bool>(m_options.editFreeFilter));
    bar->Enable(ToolkitId(kCmdRiaaFilter), static_cast<bool>(m_options.editRiaaFilter));
    // Each command id is captured by value and bound under its toolkit id, so RunCommand sees the
    // panel's own numbers. A new menu entry must be added to this list or choosing it does
    // nothing. The Steps and Sweep Settings buttons call RunCommand directly and need no binding.
    for (const int id : {kCmdPulseWidths,  kCmdGauss,
                         kCmdPlayWaveFile, kCmdAdvSettings,
                         kCmdCrestFactor,  kCmdVolume,
                         kCmdPiano,        kCmdBurst,
                         kCmdDistortion,   kCmdFm,
                         kCmdAm,           kCmdDcOffset,
                         kCmdStatistics,   kCmdFrequencySlider,
                         kCmdVolumeSlider, kCmdBalanceSlider,
                         kCmdFreqPresets,  kCmdFreeFilter,
                         kCmdRiaaFilter,   kCmdVst})
        Bind(
            wxEVT_MENU, [this, id](wxCommandEvent&) { RunCommand(id); }, ToolkitId(id));
}

// --- refresh

void CGeneratorDlg::UpdateControls()
{
    // A full refresh from the record, with nothing written back to it. The setters used on the
    // controls here raise no change events, so it is free to run inside handlers of those same
    // controls.
    const CSigGen_settings& s = m_generator.m_settings;
    UpdateDelayText();
    UpdateLevelControls();
    const int mode = s.m_mode;
    int button = 0;
    // A mode without a button of its own, such as Gauss noise or wave file, leaves the index at 0,
    // and the first button is then both relabelled and selected.
    for (int i = 0; i < 7; ++i)
        if (kButtonModes[i] == mode)
            button = i;
    // The first button doubles as indicator of the Gauss and the wave-file modes.
    m_pWaveform[0]->SetLabel(Caption(mode == kGenModeGaussNoise ? "Gauss"
                                     : mode == kGenModeWaveFile ? "Wave file"
                                                                : "Sine"));
    m_pWaveform[button]->SetValue(true);
    UpdateFrequencyControls();
    m_pDelaySlider->SetValue(s.m_delay);
    m_pDelayEdit->ChangeValue(wxString::Format("%i", s.m_delay));
    m_pPolarity->SetValue(s.m_invert != 0);
    m_pMute->SetValue(s.m_output_on == 0);
    UpdateLevelSwitches();
    m_pMlsLength->SetValue(wxString::Format("%i", s.m_mls_length));
    if (wxMenuBar* bar = GetMenuBar())
    {
        bar->Check(ToolkitId(kCmdPulseWidths), std::fabs(s.m_pulse_width - 0.5) < 1e-8);
        bar->Check(ToolkitId(kCmdGauss), mode == kGenModeGaussNoise);
        bar->Check(ToolkitId(kCmdPlayWaveFile), mode == kGenModeWaveFile);
        bar->Check(ToolkitId(kCmdBurst), s.m_burst_on != 0);
        bar->Check(ToolkitId(kCmdFreeFilter), m_generator.IsFreeFilterOn());
    }
    UpdateSliders();
}

void CGeneratorDlg::UpdateSliders()
{
    const CSigGen_settings& s = m_generator.m_settings;
    if (m_pFrequencySliderDlg != nullptr)
        m_pFrequencySliderDlg->SetValue(s.m_frequency);
    // A level of 0 has no logarithm, so the floating slider is put at the lower end of its range
    // instead.
    if (m_pVolumeSliderDlg != nullptr)
        m_pVolumeSliderDlg->SetValue(s.m_level > 0.0 ? 20.0 * std::log10(s.m_level) : s.m_volume_min_db);
    if (m_pBalanceSliderDlg != nullptr)
        m_pBalanceSliderDlg->SetValue(s.GetBalanceDb());
}

void CGeneratorDlg::UpdateFrequencyControls()
{
    const CSigGen_settings& s = m_generator.m_settings;
    m_pFrequencyEdit->ChangeValue(Format("%.2f", s.m_frequency));
    m_pLowerEdit->ChangeValue(Format("%.2f", s.m_freq_min));
    m_pUpperEdit->ChangeValue(Format("%.2f", s.m_freq_max));
    const double span = s.m_freq_max - s.m_freq_min;
    // The frequency's place in percent of the span: 575 Hz between 100 and 2000 gives 475 * 100 /
    // 1900 = 25. An empty or reversed span gives 0 instead of dividing by zero. Since the slider
    // holds whole percent, the exact frequency stays in the record and is not read back from here.
    const double position = span > 0.0 ? (s.m_frequency - s.m_freq_min) * 100.0 / span : 0.0;
    m_pFrequencySlider->SetValue(static_cast<int>(std::clamp(position, 0.0, 100.0)));
    if (m_pPiano != nullptr)
        m_pPiano->SetFrequency(s.m_frequency);
    if (m_pFrequencySliderDlg != nullptr)
        m_pFrequencySliderDlg->SetValue(s.m_frequency);
}

void CGeneratorDlg::UpdateLevelControls()
{
    const double level = m_generator.m_settings.m_level;
    // Each slider step is 0.5 dB, because 20 dB is a factor of ten in level and takes 40 steps. A
    // level of 0.5 gives 12.04, rounded to 12, and LevelFromPosition(12) returns about 0.501.
    // Levels above 1 are held at 0 and those below -50 dB at 100.
    const double position = level > 0.0 ? -40.0 * std::log10(level) : 100.0;
    m_pVolumeSlider->SetValue(static_cast<int>(std::clamp(std::lround(position), 0L, 100L)));
    m_pLevelText->SetLabel(wxString::FromUTF8(LevelText(m_generator.m_settings)));
}

// Kept apart from UpdateLevelControls because a level change can also alter the attenuators and
// the balance: SetLevelSmoothly and UpdateControls call this to show what the generator left in
// the record.
void CGeneratorDlg::UpdateLevelSwitches()
{
    const CSigGen_settings& s = m_generator.m_settings;
    for (int i = 0; i < kSigGenAttenuatorCount; ++i)
        m_pAttenuator[i]->SetValue(s.m_attenuator[static_cast<std::size_t>(i)] != 0);
    m_pBalanceSlider->SetValue(PositionFromBalance(s.m_balance));
}

// The phase in this text depends on the frequency and the sample rate besides the delay, so it has
// to be called after a change of any of them.
void CGeneratorDlg::UpdateDelayText()
{
    const CSigGen_settings& s = m_generator.m_settings;
    m_pDelayText->SetLabel(
        wxString::FromUTF8(DelayText(s.m_delay, s.m_sample_rate, s.m_frequency, m_nLanguage)));
}

std::string CGeneratorDlg::LevelText(const CSigGen_settings& s)
{
    // Exactly zero is answered first, because its logarithm would print as minus infinity.
    if (s.m_level == 0.0)
        return "zero";
    // The switched attenuators add up and are taken off the level: a level of 0.5 with only the 10
    // dB switch on gives -6.02 - 10 and reads "-16.02dB". The balance is not part of this figure.
    double attenuation = 0.0;
    for (int i = 0; i < kSigGenAttenuatorCount; ++i)
        attenuation -= s.m_attenuator[static_cast<std::size_t>(i)] != 0 ? kAttenuatorDb[i] : 0;
    return platform::FormatC("%3.2fdB", 20.0 * std::log10(s.m_level) + attenuation);
}

std::string CGeneratorDlg::DelayText(int delay, double rate, double frequency, int language)
{
    // The delay counts samples: 48 samples at 48000 per second are 0.001 s. A rate of 0 or less
    // gives a time and phase of 0 instead of a division by zero.
    const double time = rate > 0.0 ? delay / rate : 0.0;
    // Whole periods are dropped. At 1250 Hz a delay of 0.001 s is 1.25 periods or 450 degrees, and
    // 90 is shown.
    const double phase = std::fmod(time * frequency * 360.0, 360.0);
    return platform::FormatC("%s (%s  %3.2f\xC2\xB0/%1.4fs)",
                             GetTextForLanguage(kTextDelay, language).c_str(),
                             GetTextForLanguage(kTextPhase, language).c_str(), phase, time);
}

double CGeneratorDlg::BalanceFromPosition(int position)
{
    // Maps 0 to 100 onto 0 to 1 through a logarithm that is almost straight over this range: 100
    // gives log(1.01) / log(1.01) = 1 and 50 gives about 0.501. The sign is put back afterwards,
    // so both sides mirror each other.
    const double magnitude = std::log(1.0 + std::abs(position) * 0.0001) / std::log(1.01);
    return position < 0 ? -magnitude : magnitude;
}

int CGeneratorDlg::PositionFromBalance(double balance)
{
    // The inverse of BalanceFromPosition; the two must be changed together, or the slider would
    // jump after a refresh. A balance of 0.501 gives about 49.98, which rounds back to 50.
    const double magnitude = (std::pow(1.01, std::fabs(balance)) - 1.0) / 0.0001;
    // A balance beyond 1, which the dialog or the floating slider may set in dB, is shown at the
    // end of the slider. The record keeps the real value.
    const long position = std::lround(std::min(magnitude, 100.0));
    return static_cast<int>(balance < 0.0 ? -position : position);
}

double CGeneratorDlg::LevelFromPosition(int position)
{
    // The last position stands for silence, yet returns 1e-10 and not 0, so that code taking the
    // logarithm of the level still gets a number. Position 99 is 10^(-2.475), about -49.5 dB, and
    // the next step falls to -200 dB.
    return position >= 100 ? 1e-10 : std::pow(10.0, -position / 40.0);
}

// --- actions

void CGeneratorDlg::Follow(int command)
{
    // What the panel changed sounds in the own generator as well as in the followers.
    m_generator.PublishSettings();
    // Publishing above is done with or without a follower; from here on the work is for the
    // follower alone.
    if (!m_options.follow)
        return;
    // The command is written into a copy, so the generator's own m_flags stay as they are. The
    // follower receives the full record and can tell from the flags what was changed.
    CSigGen_settings record = m_generator.m_settings;
    record.m_flags = command;
    m_options.follow(record);
}

void CGeneratorDlg::SelectWaveform(int button)
{
    if (button < 0 || button >= 7)
        return;
    CSigGen_settings& s = m_generator.m_settings;
    s.m_mode = kButtonModes[button];
    m_generator.ApplySettings();
    // The button may still read "Gauss" or "Wave file" from a mode chosen in the menu. Picking any
    // of the seven waveforms ends that mode, so the caption goes back to the sine.
    m_pWaveform[0]->SetLabel(Caption("Sine"));
    m_pWaveform[button]->SetValue(true);
    Follow(s.m_mode == kGenModeMls ? kGenCommandMls : kGenCommandMode);
}

void CGeneratorDlg::OnFrequencyScroll(int position, bool lineRight, bool lineLeft)
{
    CSigGen_settings& s = m_generator.m_settings;
    // With limits of 0 and 20000, position 5 means 1000 Hz. Without a fixed step this is the new
    // frequency, whatever the direction flags say.
    const double g = s.m_freq_min + (s.m_freq_max - s.m_freq_min) * position * 0.01;
    double frequency = g;
    if (m_nStepMode != 0)
    {
        const auto now = std::chrono::steady_clock::now();
        const double since = std::chrono::duration<double>(now - m_lastSliderEvent).count();
        // Stored before the test, so a dropped event also restarts the gap. This keeps a plain
        // position report that follows right behind a line step from replacing the stepped
        // frequency with that of the slider's position.
        m_lastSliderEvent = now;
        if (since <= kSliderEventGap)
            return;
        // A line event steps from the exact frequency in the record, not from the slider's rounded
        // position: 1003 Hz with a step of 10 becomes 1013. A position within 0.01 Hz of the
        // present frequency keeps the present one.
        if (lineRight)
            frequency = s.m_frequency + m_dFixedStep;
        else if (lineLeft)
            frequency = s.m_frequency - m_dFixedStep;
        else if (std::fabs(g - s.m_frequency) <= 0.01)
            frequency = s.m_frequency;
        // The upper limit of the slider's range holds the steps, while downwards they may pass its
        // lower limit. The smallest frequency allowed is enforced after this, for both step modes.
        frequency = std::clamp(frequency, 0.0, s.m_freq_max);
    }
    s.m_frequency = std::max(frequency, kGenMinFrequency);
    m_generator.ApplySettings();
    UpdateFrequencyControls();
    // Needed after the frequency has been stored, because it redraws the delay text, whose phase
    // changes with the frequency.
    ApplyDelayStep();
    Follow(kGenCommandFrequency);
}

// The toolkit scrolls a slider under the wheel by a share of its range and reports where it ended,
// which with a fixed step would jump to that position's frequency. With a fixed step each whole
// notch is a line step instead, as the arrow keys give: up or right raises the frequency by the
// step, down or left lowers it. Without a fixed step the toolkit scrolls the slider as before.
void CGeneratorDlg::OnFrequencyWheel(wxMouseEvent& event)
{
    const int delta = event.GetWheelDelta();
    // Skipping the event leaves the scrolling to the toolkit. The gathered rest is dropped so that
    // part of a notch from before a change of step mode does not count later. The test for a
    // positive delta also protects the loops below, which would not end with a delta of 0.
    if (m_nStepMode == 0 || delta <= 0)
    {
        m_nWheelRest = 0;
        event.Skip();
        return;
    }
    // Finer wheels report parts of a notch: they step once a whole notch has gathered.
    const int rotation = event.GetWheelRotation();
    // A change of direction starts afresh, so the part gathered one way does not have to be turned
    // back first.
    if (rotation * m_nWheelRest < 0)
        m_nWheelRest = 0;
    // With a delta of 120, three events of 40 add up to one line step and leave 0, while a single
    // event of 40 does nothing yet. The event is not skipped on this path, so the toolkit does not
    // also move the slider.
    m_nWheelRest += rotation;
    for (; m_nWheelRest >= delta; m_nWheelRest -= delta)
        OnFrequencyScroll(m_pFrequencySlider->GetValue(), true, false);
    for (; m_nWheelRest <= -delta; m_nWheelRest += delta)
        OnFrequencyScroll(m_pFrequencySlider->GetValue(), false, true);
}

void CGeneratorDlg::ReadEdits()
{
    CSigGen_settings& s = m_generator.m_settings;
    // The fields are read into local copies that start with the present values. A refusal can then
    // return without having changed the record, and an edit that holds no number leaves its copy
    // as it was.
    double frequency = s.m_frequency;
    double low = s.m_freq_min;
    double high = s.m_freq_max;
    // A frequency beyond the edit's range is refused with the range message; nothing is taken.
    CNumberFields accepted;
    accepted.Add(m_pFrequencyEdit, &frequency, 0.0, m_options.upperFrequencyLimit, "%.2f");
    // The refusal's message box takes the focus from the edit; the flag keeps the focus handler
    // from queuing another reading meanwhile.
    m_bReadingEdits = true;
    const bool taken = accepted.FromWindow(wxGetTopLevelParent(m_pPanel));
    m_bReadingEdits = false;
    if (!taken)
    {
        // m_bEditsTyped stays set on this path. Together the two flags tell ReadEditsOnLeave that
        // the user has seen the message for this very text, and that the edits still have to be
        // put back.
        m_bEditsRefused = true;
        return;
    }
    m_bEditsTyped = false;
    ReadDouble(m_pLowerEdit, low);
    ReadDouble(m_pUpperEdit, high);
    // 0 passes the range check above and is raised to the smallest frequency here. The limits are
    // then widened as needed to enclose the frequency, so the frequency wins over a limit that
    // contradicts it.
    frequency = std::clamp(frequency, kGenMinFrequency, m_options.upperFrequencyLimit);
    high = std::max(high, frequency);
    low = std::max(std::min(low, frequency), 0.0);
    high = std::min(high, m_options.upperFrequencyLimit);
    // Keeps the span positive, which the slider's scale depends on. With a frequency of 1000, a
    // lower limit of 1500 and an upper one of 800, both limits become 1000 and the upper one is
    // then set to 1001.
    if (high <= low)
        high = low + 1.0;
    s.m_frequency = frequency;
    s.m_freq_min = low;
    s.m_freq_max = high;
    double delay = s.m_delay;
    // A fractional entry is cut to whole samples, 12.7 to 12, after it has been held between 0 and
    // kGenMaxDelay. Text that is not a number keeps the present delay.
    if (ReadDouble(m_pDelayEdit, delay))
        s.m_delay = static_cast<int>(std::clamp(delay, 0.0, static_cast<double>(kGenMaxDelay)));
    // Has to come before ApplyDelayStep, which takes the delay from this slider and would
    // otherwise put the old one back into the record.
    m_pDelaySlider->SetValue(s.m_delay);
    m_generator.ApplySettings();
    UpdateFrequencyControls();
    ApplyDelayStep();
    Follow(kGenCommandFrequency);
}

// Runs after the focus has left an edit and settles typed text in one of two ways: it is taken
// over, or the edits return to the figures in the record. Untouched edits cost nothing, so tabbing
// through them does not apply the settings again.
void CGeneratorDlg::ReadEditsOnLeave()
{
    if (!m_bEditsTyped)
        return;
    // A text refused on Enter and left unchanged has been answered once already.
    if (!m_bEditsRefused)
        ReadEdits();
    if (!m_bEditsTyped)
        return;
    // Refused: the edits show the figures that play again, and the focus stays free to move on.
    m_bEditsTyped = false;
    // Both flags are cleared before the edits are rewritten. The rewriting raises no text event,
    // so they stay cleared until the user types again.
    m_bEditsRefused = false;
    UpdateFrequencyControls();
    m_pDelayEdit->ChangeValue(wxString::Format("%i", m_generator.m_settings.m_delay));
}

void CGeneratorDlg::SetFineRange(bool fine)
{
    CSigGen_settings& s = m_generator.m_settings;
    s.m_freq_fine = fine ? 1 : 0;
    if (fine)
    {
        // The fine range is ten percent to either side: 1000 Hz gives 900 to 1100, so one slider
        // position is 2 Hz. The upper end stays within the permitted frequency, and the frequency
        // itself does not change, only the span it is shown in.
        s.m_freq_min = std::max(0.0, 0.9 * s.m_frequency);
        s.m_freq_max = std::min(1.1 * s.m_frequency, m_options.upperFrequencyLimit);
    }
    else
    {
        s.m_freq_min = 0.0;
        s.m_freq_max = m_options.upperFrequencyLimit;
    }
    UpdateFrequencyControls();
}

void CGeneratorDlg::SetLevelSmoothly(double level)
{
    // A generator whose output is off takes the level at once; a playing one ramps to it.
    if (m_generator.m_settings.m_output_on != 0)
    {
        // Returns while the ramp is still sounding. OnTimer later finds it completed, refreshes
        // the controls and tells the follower once more.
        m_generator.RampLevel(level, kVolumeFadeMs * 0.001);
    }
    else
    {
        m_generator.m_settings.m_level = level;
        m_generator.PublishSettings();
    }
    // The record may not hold the target yet while the ramp runs, so the text, the floating slider
    // and the follower work from a copy that carries the target level.
    CSigGen_settings shown = m_generator.m_settings;
    shown.m_level = level;
    m_pLevelText->SetLabel(wxString::FromUTF8(LevelText(shown)));
    // A level set at once has taken the switches and the balance out already.
    UpdateLevelSwitches();
    if (m_pVolumeSliderDlg != nullptr)
        m_pVolumeSliderDlg->SetValue(level > 0.0 ? 20.0 * std::log10(level) : shown.m_volume_min_db);
    CSigGen_settings record = shown;
    record.m_flags = kGenCommandLevel;
    if (m_options.follow)
        m_options.follow(record);
}

void CGeneratorDlg::OnVolumeScroll(int position)
{
    SetLevelSmoothly(LevelFromPosition(position));
}

void CGeneratorDlg::ToggleAttenuator(int index)
{
    if (index < 0 || index >= kSigGenAttenuatorCount)
        return;
    auto& switchState = m_generator.m_settings.m_attenuator[static_cast<std::size_t>(index)];
    // The record's switch is flipped and the box set from it, not the other way round, so both
    // agree however the method was called.
    switchState = switchState != 0 ? 0 : 1;
    m_pAttenuator[index]->SetValue(switchState != 0);
    m_pLevelText->SetLabel(wxString::FromUTF8(LevelText(m_generator.m_settings)));
    Follow(kGenCommandLevel);
}

void CGeneratorDlg::ToggleMute()
{
    // The sign gives the direction: a negative time fades out, a positive one fades in.
    if (m_generator.m_settings.m_output_on != 0)
        m_generator.StartFade(-0.2);
    else
        m_generator.StartFade(0.2);
    // A fade out sounds until its end; the record and the box say at once what was asked.
    m_pMute->SetValue(m_generator.m_settings.m_output_on == 0);
    // The follower gets the record as it stands after the fade was started, so it learns of the
    // new output state without waiting for the fade to end.
    CSigGen_settings record = m_generator.m_settings;
    record.m_flags = kGenCommandLevel;
    if (m_options.follow)
        m_options.follow(record);
}

void CGeneratorDlg::TogglePolarity()
{
    CSigGen_settings& s = m_generator.m_settings;
    s.m_invert = s.m_invert != 0 ? 0 : 1;
    // The gains are derived values and have to be recomputed after the record's polarity or
    // balance changes, as SetBalance does too. They can be negative, which is why the meter and
    // the statistics take their magnitude.
    m_generator.ComputeBalanceGains();
    m_pPolarity->SetValue(s.m_invert != 0);
}

void CGeneratorDlg::SetBalance(double balance)
{
    m_generator.m_settings.m_balance = balance;
    m_generator.ComputeBalanceGains();
    // The floating balance slider reads what plays, whichever control set it.
    if (m_pBalanceSliderDlg != nullptr)
        m_pBalanceSliderDlg->SetValue(m_generator.m_settings.GetBalanceDb());
}

void CGeneratorDlg::OnBalanceScroll(int position)
{
    SetBalance(BalanceFromPosition(position));
}

void CGeneratorDlg::CentreBalance()
{
    SetBalance(0.0);
    // SetBalance updates the floating slider but not the one in the panel, since it is usually
    // called from that one. Here the call comes from a button, so the panel's slider is moved
    // separately.
    m_pBalanceSlider->SetValue(0);
}

void CGeneratorDlg::ApplyDelayStep()
{
    CSigGen_settings& s = m_generator.m_settings;
    // The slider, not the edit, is the source of the delay. Whoever changes the delay elsewhere
    // has to set the slider before calling this.
    s.m_delay = m_pDelaySlider->GetValue();
    long length = 0;
    // An empty choice fails the conversion, and a length outside the allowed range is ignored;
    // both leave the present sequence length in place.
    if (m_pMlsLength->GetValue().ToLong(&length) && length >= kGenMinMlsLength && length <= kGenMaxMlsLength)
        s.m_mls_length = static_cast<int>(length);
    m_generator.ApplySettings();
    UpdateDelayText();
}

// Receives what the tool windows send. Apart from distortion, a value arrives as the fraction
// wParam / lParam, which carries decimals through whole numbers: 44050 and 100 mean 440.5. Its
// meaning depends on the message: hertz for frequency, decibels for volume and balance.
void CGeneratorDlg::OnToolMessage(int message, std::int64_t wParam, std::int64_t lParam)
{
    // Handled ahead of the fraction because here lParam is a slider position and wParam an on
    // switch, so an lParam of 0 is a valid message and not a missing denominator.
    if (message == kMsgDistortion)
    {
        m_generator.m_settings.m_distortion_on = wParam != 0 ? 1 : 0;
        m_generator.m_settings.m_distortion_drive =
            generator_tools::DistortionDrive(static_cast<int>(lParam));
        m_generator.ApplySettings();
        return;
    }
    if (lParam == 0)
        return;
    const double value = static_cast<double>(wParam) / static_cast<double>(lParam);
    CSigGen_settings& s = m_generator.m_settings;
    switch (message)
    {
        case kMsgFrequency:
            // A negative frequency means silence: the output fades out and the stored frequency
            // stays. Zero or more sets the frequency, raised to the smallest one if needed, and
            // fades the output in, so a sender can start and stop a tone with this one message.
            if (value >= 0.0)
            {
                s.m_frequency = std::clamp(value, kGenMinFrequency, m_options.upperFrequencyLimit);
                UpdateFrequencyControls();
                m_generator.StartFade(0.5);
                m_pMute->SetValue(false);
                m_generator.ApplySettings();
                UpdateDelayText();
                Follow(kGenCommandFrequency);
            }
            else
            {
                m_generator.StartFade(-0.5);
                m_pMute->SetValue(true);
            }
            break;
        case kMsgVolume:
        {
            // Decibels to a factor: -20 gives 0.1 and 0 gives 1.
            const double level = std::pow(10.0, value * 0.05);
            const double position = level > 0.0 ? -40.0 * std::log10(level) : 100.0;
            // SetLevelSmoothly does not move the panel's own slider, because normally that slider
            // is what called it, so it is positioned here first.
            m_pVolumeSlider->SetValue(static_cast<int>(std::clamp(std::lround(position), 0L, 100L)));
            SetLevelSmoothly(level);
            break;
        }
        case kMsgBalance:
            s.SetBalanceDb(value);
            m_generator.ComputeBalanceGains();
            UpdateControls();
            break;
        default:
            break;
    }
}

// --- menu commands and their dialogs

void CGeneratorDlg::RunCommand(int id)
{
    // This refers to the generator's live record. The dialogs are therefore given copies of the
    // fields, and for most commands the record is written after ShowModal has returned. Leaving
    // the switch with break, also after Cancel, refreshes all controls at the end; return skips
    // that.
    CSigGen_settings& s = m_generator.m_settings;
    switch (id)
    {
        case kCmdPulseWidths:
        {
            CPulseWidthsDlg dialog(DialogParent());
            // The record holds the width as a fraction and the dialog as percent, so 0.5 is shown
            // as 50.
            dialog.m_dPulseWidthPercent = s.m_pulse_width * 100.0;
            dialog.ShowModal();
            // The width is taken back whichever button closed the dialog.
            s.m_pulse_width = dialog.m_dPulseWidthPercent * 0.01;
            m_generator.ApplySettings();
            break;
        }
        case kCmdGauss:
            s.m_mode = kGenModeGaussNoise;
            m_generator.ApplySettings();
            break;
        case kCmdPlayWaveFile:
        {
            CPlayWaveFileDlg dialog(DialogParent());
            dialog.m_strPath = s.GetWavefileName();
            dialog.m_dFadeInMs = s.m_fade_in * 1000.0;
            dialog.m_dFadeOutMs = s.m_fade_out * 1000.0;
            if (dialog.ShowModal() != wxID_OK)
                break;
            // The record counts the fades in seconds and the dialog in milliseconds, so 0.25
            // appears as 250. They are stored before the file is started and stay stored if it
            // cannot be opened.
            s.m_fade_in = dialog.m_dFadeInMs * 0.001;
            s.m_fade_out = dialog.m_dFadeOutMs * 0.001;
            if (!m_generator.PlayWaveFile(dialog.m_strPath))
            {
                platform::ui::ShowMessageBox("Failed to open .wav file.", platform::ui::ProgramCaption(),
                                             wxOK | wxICON_EXCLAMATION, DialogParent());
            }
            break;
        }
        case kCmdAdvSettings:
        {
            CSpecialSettingsDlg dialog(DialogParent());
            dialog.m_bChannel1Only = s.m_effects_ch1_only != 0;
            if (dialog.ShowModal() == wxID_OK)
            {
                s.m_effects_ch1_only = dialog.m_bChannel1Only ? 1 : 0;
                // The output renders from the published record: the choice sounds at once.
                m_generator.PublishSettings();
            }
            break;
        }
        case kCmdCrestFactor:
        {
            CCrestFactorDlg dialog(DialogParent());
            dialog.m_dTarget = s.m_crest_target;
            if (dialog.ShowModal() != wxID_OK)
                break;
            s.m_crest_target = dialog.m_dTarget;
            if (dialog.m_dTarget <= 1.0)
            {
                platform::ui::ShowMessageBox("Crest factor must be larger than 1.0",
                                             platform::ui::ProgramCaption(), wxOK | wxICON_EXCLAMATION,
                                             DialogParent());
                break;
            }
            // The sign of the result carries the outcome. A positive number is the distortion
            // drive that reaches the target; otherwise its magnitude is the crest factor of the
            // undistorted signal, so -1.41 is reported as 1.41 and the distortion settings stay
            // untouched.
            const double drive = m_generator.AdjustCrestFactor(dialog.m_dTarget);
            if (drive > 0.0)
            {
                s.m_distortion_drive = drive;
                s.m_distortion_on = 1;
                // The sound changes with the record handed to the output, as the distortion
                // dialog's slider does.
                m_generator.ApplySettings();
            }
            else
            {
                platform::ui::ShowMessageBox(
                    platform::FormatC(
                        "Signal has an undistorted Crest factor of %2.2f. Target Crest factor of "
                        "%2.2f can't be reached.",
                        -drive, dialog.m_dTarget),
                    platform::ui::ProgramCaption(), wxOK | wxICON_EXCLAMATION, DialogParent());
            }
            break;
        }
        case kIdSteps:
        {
            CFrequencyStepDlg dialog(DialogParent());
            dialog.m_dStep = m_dFixedStep;
            dialog.m_nMode = m_nStepMode;
            if (dialog.ShowModal() == wxID_OK)
            {
                m_dFixedStep = dialog.m_dStep;
                m_nStepMode = dialog.m_nMode;
            }
            break;
        }
        case kIdSweepSettings:
        {
            CSweepPropertiesDlg dialog(DialogParent());
            dialog.m_dStart = s.m_sweep_start;
            dialog.m_dStop = s.m_sweep_stop;
            dialog.m_dTime = s.m_sweep_time;
            dialog.m_nLog = s.m_sweep_log;
            dialog.m_strLength = platform::FormatC("%i", s.m_chirp_length);
            dialog.m_nChirpType = s.m_chirp_type;
            dialog.m_bChirpOn = s.m_chirp_on != 0;
            dialog.ShowModal();
            // Taken back on every return: after Cancel the members still hold what they were given.
            s.m_sweep_start = dialog.m_dStart;
            s.m_sweep_stop = dialog.m_dStop;
            s.m_sweep_time = dialog.m_dTime;
            s.m_sweep_log = dialog.m_nLog;
            s.m_chirp_length = std::atoi(dialog.m_strLength.c_str());
            s.m_chirp_type = dialog.m_nChirpType;
            s.m_chirp_on = dialog.m_bChirpOn ? 1 : 0;
            m_generator.ApplySettings();
            // The sweep command plays a chirp of the first kind in sweep mode, here as well as in a
            // follower; any other choice is followed by its mode alone, so that the generator keeps
            // the waveform and the sweep the panel shows.
            Follow(s.m_mode == kGenModeSweep && s.m_chirp_on != 0 && s.m_chirp_type == 0 ? kGenCommandSweep
                                                                                         : kGenCommandMode);
            break;
        }
        case kCmdVolume:
        {
            CVolumeDlg dialog(DialogParent());
            // A level of 0 has no decibel value and is handed over as -500 dB instead.
            dialog.m_dVolumeDb = s.m_level > 0.0 ? 20.0 * std::log10(s.m_level) : -500.0;
            dialog.m_dCalibrationDb = s.m_calibration_db;
            dialog.m_dBalanceDb = s.GetBalanceDb();
            dialog.m_dBalanceMin = s.m_balance_min_db;
            dialog.m_dBalanceMax = s.m_balance_max_db;
            dialog.m_dVolumeMin = s.m_volume_min_db;
            dialog.m_dVolumeMax = s.m_volume_max_db;
            if (dialog.ShowModal() != wxID_OK)
                break;
            s.m_calibration_db = dialog.m_dCalibrationDb;
            s.m_level = std::pow(10.0, dialog.m_dVolumeDb * 0.05);
            s.SetBalanceDb(dialog.m_dBalanceDb);
            s.m_balance_min_db = dialog.m_dBalanceMin;
            s.m_balance_max_db = dialog.m_dBalanceMax;
            s.m_volume_min_db = dialog.m_dVolumeMin;
            s.m_volume_max_db = dialog.m_dVolumeMax;
            m_generator.ApplySettings();
            Follow(kGenCommandLevel);
            break;
        }
        case kCmdAm:
        {
            CAmplitudeModulationDlg dialog(DialogParent());
            dialog.m_bOn = s.m_am_on;
            dialog.m_dFrequency = s.m_am_frequency;
            dialog.m_dIndex = s.m_am_depth;
            if (dialog.ShowModal() != wxID_OK)
                break;
            s.m_am_on = dialog.m_bOn;
            s.m_am_frequency = dialog.m_dFrequency;
            s.m_am_depth = dialog.m_dIndex;
            m_generator.ApplySettings();
            break;
        }
        case kCmdFm:
        {
            CFrequencyModulationDlg dialog(DialogParent());
            dialog.m_bOn = s.m_fm_on;
            dialog.m_dShift = s.m_fm_deviation;
            if (dialog.ShowModal() != wxID_OK)
                break;
            s.m_fm_on = dialog.m_bOn;
            s.m_fm_deviation = dialog.m_dShift;
            m_generator.ApplySettings();
            break;
        }
        case kCmdDcOffset:
        {
            CDcOffsetDlg dialog(DialogParent());
            dialog.m_dOffset = s.m_dc_offset;
            if (dialog.ShowModal() != wxID_OK)
                break;
            s.m_dc_offset = dialog.m_dOffset;
            m_generator.ApplySettings();
            break;
        }
        case kCmdBurst:
        {
            CBurstDlg dialog(DialogParent());
            dialog.m_dOnTime = s.m_burst_on_time;
            dialog.m_dOffTime = s.m_burst_off_time;
            dialog.m_dOnLevel = s.m_burst_on_level;
            dialog.m_dOffLevel = s.m_burst_off_level;
            dialog.m_nOnUnit = s.m_burst_on_unit;
            dialog.m_nOffUnit = s.m_burst_off_unit;
            dialog.m_bOn = s.m_burst_on;
            dialog.m_bZeroPhase = s.m_burst_restart;
            dialog.m_bModulate = s.m_burst_gate;
            if (dialog.ShowModal() != wxID_OK)
                break;
            s.m_burst_on_time = dialog.m_dOnTime;
            s.m_burst_off_time = dialog.m_dOffTime;
            s.m_burst_on_level = dialog.m_dOnLevel;
            s.m_burst_off_level = dialog.m_dOffLevel;
            s.m_burst_on_unit = dialog.m_nOnUnit;
            s.m_burst_off_unit = dialog.m_nOffUnit;
            s.m_burst_on = dialog.m_bOn;
            s.m_burst_restart = dialog.m_bZeroPhase;
            s.m_burst_gate = dialog.m_bModulate;
            m_generator.ApplySettings();
            break;
        }
        case kCmdDistortion:
        {
            CDistortionDlg dialog(DialogParent());
            // The starting values are set before the callback is attached, so presetting the
            // dialog sends no message. Later changes are queued with CallAfter and reach
            // OnToolMessage while the dialog is still open, so they are heard as the user moves
            // the control.
            dialog.Preset(s.m_distortion_on, generator_tools::DistortionPosition(s.m_distortion_drive));
            dialog.m_notify = [this](int wParam, int lParam)
            { CallAfter([this, wParam, lParam] { OnToolMessage(kMsgDistortion, wParam, lParam); }); };
            dialog.ShowModal();
            break;
        }
        case kCmdFreeFilter:
        {
            if (!m_options.editFreeFilter)
                return;
            // The editor works on a copy. If it is cancelled nothing changes, and if SetFreeFilter
            // turns the design down for the sample rate, the user is told so.
            CDesignedFilterSettings settings = s.m_filter;
            if (!m_options.editFreeFilter(DialogParent(), settings, s.m_sample_rate))
                break;
            if (!m_generator.SetFreeFilter(settings))
                platform::ui::ShowMessageBox(CGenerator::UnstableFilterMessage(s.m_sample_rate),
                                             platform::ui::ProgramCaption(), wxOK | wxICON_EXCLAMATION,
                                             DialogParent());
            break;
        }
        case kCmdRiaaFilter:
        {
            if (!m_options.editRiaaFilter)
                return;
            int enable = m_generator.m_riaaFilter.m_filter.m_bEnabled != 0 ? 1 : 0;
            int inverse = m_generator.m_riaaFilter.m_filter.m_nOption != 0 ? 1 : 0;
            // Both numbers are passed for the editor to change and are handed on if it returns
            // true.
            if (m_options.editRiaaFilter(DialogParent(), enable, inverse))
                m_generator.SetRiaaFilter(enable != 0, inverse != 0);
            break;
        }
        case kCmdVst:
        {
            CVstChainDlg dialog(this, m_generator.m_vstChain);
            dialog.ShowModal();
            break;
        }
        case kCmdStatistics:
            if (m_pStatistics == nullptr)
                m_pStatistics = new CSignalStatisticsDlg(this);
            // Shown before the values are filled in, because UpdateStatistics returns early for a
            // hidden window. The window is made once and reused; the frame is its parent.
            m_pStatistics->Show();
            m_pStatistics->Raise();
            UpdateStatistics();
            break;
        case kCmdFreqPresets:
            if (m_pPresets == nullptr)
            {
                m_pPresets = new CFrequencyPresetsDlg(this);
                m_pPresets->m_target = [this](int message, std::int64_t wParam, std::int64_t lParam)
                { OnToolMessage(message, wParam, lParam); };
            }
            m_pPresets->Show();
            m_pPresets->Raise();
            break;
        case kCmdFrequencySlider:
        {
            CSliderDlg* slider = OpenSlider(m_pFrequencySliderDlg, kMsgFrequency, 0);
            // The range is set on each opening, since the panel's limits may have changed while
            // the slider was closed.
            slider->SetRange(s.m_freq_min, s.m_freq_max);
            slider->SetValue(s.m_frequency);
            break;
        }
        case kCmdVolumeSlider:
        {
            CSliderDlg* slider = OpenSlider(m_pVolumeSliderDlg, kMsgVolume, 1);
            slider->m_strName = GetTextCapitalized(1000562);
            slider->m_strUnit = "dB";
            slider->m_bLogAllowed = 0;
            // No value is set here: UpdateControls at the end of this method reaches
            // UpdateSliders, which positions the volume and balance sliders after their range is
            // known.
            slider->SetRange(s.m_volume_min_db, s.m_volume_max_db);
            break;
        }
        case kCmdBalanceSlider:
        {
            CSliderDlg* slider = OpenSlider(m_pBalanceSliderDlg, kMsgBalance, 2);
            slider->m_strName = GetTextCapitalized(1000216);
            slider->m_strUnit = "dB";
            slider->m_bLogAllowed = 0;
            slider->SetRange(s.m_balance_min_db, s.m_balance_max_db);
            break;
        }
        case kCmdPiano:
            if (m_pPiano == nullptr)
            {
                m_pPiano = new CPianoDlg(this);
                m_pPiano->SetTarget([this](int message, std::int64_t wParam, std::int64_t lParam)
                                    { OnToolMessage(message, wParam, lParam); },
                                    kMsgFrequency, -2, 0, 59);
            }
            m_pPiano->Show();
            m_pPiano->Raise();
            // Keys of an already open piano are brought to the present frequency too, since
            // choosing the command again reuses the window.
            m_pPiano->SetFrequency(s.m_frequency);
            break;
        default:
            return;
    }
    UpdateControls();
}

CSliderDlg* CGeneratorDlg::OpenSlider(CSliderDlg*& slider, int message, int row)
{
    // The parameter refers to the member pointer, so the new window is remembered there and later
    // calls merely show and raise it. It is placed by row on the first opening alone and so stays
    // where the user has moved it.
    if (slider == nullptr)
    {
        slider = new CSliderDlg(this);
        slider->m_nMessage = message;
        slider->m_target = [this](int id, std::int64_t wParam, std::int64_t lParam)
        { OnToolMessage(id, wParam, lParam); };
        // Below the window that shows the panel (the program's main window may hold it).
        PlaceSliderRow(*slider, m_pPanel != nullptr ? static_cast<wxWindow&>(*m_pPanel) : *this, row);
    }
    slider->Show();
    slider->Raise();
    return slider;
}

void CGeneratorDlg::UpdateStatistics()
{
    // Cheap to call on every timer tick, because it does nothing until the window exists and
    // shows.
    if (m_pStatistics == nullptr || !m_pStatistics->IsShown())
        return;
    const double gain1 = std::fabs(m_generator.BalanceGain(0));
    const double gain2 = std::fabs(m_generator.BalanceGain(1));
    m_pStatistics->m_dRms1 = m_generator.m_windowRms * gain1;
    m_pStatistics->m_dPeak1 = m_generator.m_windowPeak * gain1;
    m_pStatistics->m_dRms2 = m_generator.m_windowRms * gain2;
    m_pStatistics->m_dPeak2 = m_generator.m_windowPeak * gain2;
    // The measured window is taken before the balance, so RMS and peak are scaled per channel. The
    // crest factor is the ratio of the two; a gain cancels out of it, and one figure serves both
    // channels.
    m_pStatistics->m_dCrest = m_generator.m_windowCrest;
    m_pStatistics->UpdateValues();
}

// --- timer, meter and closing

void CGeneratorDlg::OnTimer(wxTimerEvent&)
{
    // Limited output samples are told once (a hidden panel's generator is watched by the
    // measurement window's refresh).
    m_generator.ReportClipping();
    // A level ramp that has sounded to its end takes the switches and the balance out: the panel
    // shows it, and whoever follows takes it over.
    if (m_generator.CompleteLevelRamp())
    {
        // The controls are refreshed before the follower is told, and both happen even if the
        // panel has just been hidden, since the visibility test comes later.
        UpdateControls();
        Follow(kGenCommandLevel);
    }
    if (!IsPanelShown())
    {
        // A tick that finds the panel hidden ends the timer here, which covers a change of
        // visibility that was not followed by a suitable show event. The next show event starts it
        // again.
        PaceTimer();
        return;
    }
    long length = 0;
    // Catches a length in the box that differs from the record. The range test matters: without it
    // a text that ApplyDelayStep ignores would count as a difference, and the settings would be
    // applied again at each tick.
    if (m_pMlsLength->GetValue().ToLong(&length) && length != m_generator.m_settings.m_mls_length &&
        length >= kGenMinMlsLength && length <= kGenMaxMlsLength)
    {
        ApplyDelayStep();
        // A new sequence length reaches whoever follows this panel.
        if (m_generator.m_settings.m_mode == kGenModeMls)
            Follow(kGenCommandMls);
    }
    UpdateStatistics();
    // False leaves out erasing the background, since PaintMeter covers the whole area anyway.
    m_pMeterArea->Refresh(false);
}

void CGeneratorDlg::PaintMeter()
{
    wxPaintDC dc(m_pMeterArea);
    gfx::WxCanvas canvas(dc);
    const wxSize size = m_pMeterArea->GetClientSize();
    canvas.FillRect({0, 0, size.x, size.y}, 0xF0F0F0);
    const double gains[2] = {m_generator.BalanceGain(0), m_generator.BalanceGain(1)};
    m_meter.m_nBars = 2;
    for (int channel = 0; channel < 2; ++channel)
    {
        // The output switch is a factor, so a muted generator gives 0 and its bars drop to the
        // floor although the generator's window values may still be non-zero.
        const double rms =
            std::fabs(gains[channel]) * m_generator.m_settings.m_output_on * m_generator.m_windowRms;
        // The logarithm is taken of positive values only; silence and a meter that is off give the
        // floor of -100 dB directly. An RMS of 0.1 gives -20 dB, and anything below the floor is
        // raised to it in the next step.
        const double db = m_bMeterOn != 0 && rms > 0.0 ? 20.0 * std::log10(rms) : kMeterFloorDb;
        m_meter.m_values[static_cast<std::size_t>(channel)] = static_cast<float>(std::max(db, kMeterFloorDb));
    }
    m_meter.m_dMin = kMeterFloorDb;
    m_meter.m_dMax = 0.0;
    m_meter.m_rect = {0, 0, size.x, size.y};
    canvas.SetPen({0x000000, 1, gfx::PenStyle::Solid});
    m_meter.Draw(canvas);
}

void CGeneratorDlg::OnClose(wxCloseEvent& event)
{
    // The panel lives as long as its generator; closing only hides it.
    if (event.CanVeto())
    {
        // Vetoing keeps the window object and its state for the next showing, and hiding it leads
        // through the show event to PaceTimer. A close that cannot be vetoed is passed on to the
        // toolkit's default handling, which destroys the frame.
        event.Veto();
        Hide();
        return;
    }
    event.Skip();
}
