/*
 * Builds and runs the window that shows live STI-PA results. The constructor lays out the table,
 * buttons and two floating value displays; after that a small owner object shows, hides and
 * finally destroys the dialog. Data comes in through one path: a refresh hands the analyser to the
 * state object, which fills its texts and the table columns, and the controls are repainted from
 * them only while the window is shown. Clicks mostly just change the state, so they take effect at
 * the next refresh, while copying and saving act at once.
 */
#include "applications/ui/StipaResultsDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "applications/StiSnrTexts.h"
#include "applications/ui/SpeechIntelligibilityCommands.h"
#include "common/controls/Clipboard.h"
#include "common/controls/FilePrompts.h"
#include "dsp/StipaAnalyzer.h"
#include "engine/SoundIn.h"
#include "platform/ui/MessageBoxService.h"
#include "texts/TextTable.h"
#include "view/SndView.h"
#include "view/ViewDocument.h"
#include "view/ViewFrame.h"
#include "view/ui/MeterDlg.h"
#include "view/ui/SndViewWindow.h"

namespace
{

constexpr int kTextCopy = 1000109;
constexpr int kTextReset = 1000152;
constexpr int kTextFemale = 1000172;
constexpr int kTextMale = 1000173;
constexpr int kTextGender = 1000174;
constexpr int kTextSaveSignal = 1000366;
constexpr int kTextSaveNoise = 1000367;
constexpr int kDisplayWidth = 120;
constexpr int kDisplayHeight = 30;

// Reads the text as UTF-8 up to its first zero character; bytes that are not valid UTF-8 give an
// empty string.
wxString Wx(const std::string& text)
{
    return wxString::FromUTF8(text.c_str());
}

// The window as its measurement window owns it.
class COwnedStipa : public COwnedWindow
{
public:
    // Takes over the dialog but only refers to the view, so the view has to outlive this object.
    COwnedStipa(CStipaResultsDlg* dialog, CSndView& view) : m_pDialog(dialog), m_view(view) {}
    // A top-level window must go through Destroy rather than delete: wxWidgets defers the deletion
    // until events still waiting for it have been handled.
    ~COwnedStipa() override { m_pDialog->Destroy(); }
    void ShowWindow(bool show) override
    {
        m_pDialog->Show(show);
        if (!show)
            return;
        m_pDialog->Raise();
        // Shown before a measurement refreshes it, the window tells the analyser's state at once
        // rather than its layout's sample texts.
        RefreshValues();
    }
    void ResetValues() override {}
    bool IsWindowShown() const override { return m_pDialog->IsShown(); }
    void RefreshValues() override
    {
        // The refresh comes first because its result says which commands the user asked for since
        // the last one. Without a frame there is nowhere to post them, yet the results are still
        // shown.
        const StipaRefreshResult asked = m_pDialog->RefreshFrom(m_view.GetEngine().m_stipa);
        CViewFrame* frame = m_view.GetDocument().m_pFrame;
        if (frame && asked.signalToNoise)
            frame->PostCommand(sti_command::kSignalToNoise);
        if (frame && asked.backgroundNoise)
            frame->PostCommand(sti_command::kBackgroundNoise);
    }

private:
    CStipaResultsDlg* m_pDialog;
    CSndView& m_view;
};

}  // namespace

// The dialog is created without a parent, so the returned object alone decides when it is
// destroyed.
std::unique_ptr<COwnedWindow> CStipaResultsDlg::CreateOwned(int kind, CSndView& view)
{
    if (kind != CSndViewWindow::kAuxStipa)
        return nullptr;
    return std::make_unique<COwnedStipa>(new CStipaResultsDlg(nullptr), view);
}

StipaRefreshResult CStipaResultsDlg::RefreshFrom(CStipaAnalyzer& analyzer)
{
    // The state writes into m_columns, the same array whose address the grid got in the
    // constructor, so new table values need no copying, only a repaint.
    const StipaRefreshResult result = m_state.Refresh(analyzer, m_columns);
    EnableGender(result.genderEnabled);
    // Refreshes come often and the title seldom changes; the comparison avoids setting the same
    // caption again each time.
    if (GetTitle() != Wx(m_state.m_title))
        SetTitle(Wx(m_state.m_title));
    m_displayStates[0].strValueText = m_state.m_stiValue;
    m_displayStates[1].strValueText = m_state.m_cisValue;
    for (MeterState& display : m_displayStates)
        display.crText = m_state.m_resultColour;
    // While hidden, only the state and the display texts are brought up to date. The labels catch
    // up when the owner shows the window, because it refreshes after Show.
    if (IsShown())
        RefreshResults();
    return result;
}

CStipaResultsDlg::CStipaResultsDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "STI-PA", wxDefaultPosition, wxDefaultSize, wxCAPTION | wxCLOSE_BOX)
{
    // Top row: the result line, the elapsed time and the method boxes.
    // The result line holds STI, CIS and the rating: it has the room left of the method boxes.
    new wxStaticText(this, kIdSti, "1.0   Excellent", wxPoint(8, 4), wxSize(250, -1), wxST_NO_AUTORESIZE);
    new wxStaticText(this, kIdElapsed, "Elapsed Time 999s", wxPoint(8, 22), wxSize(150, -1));
    new wxCheckBox(this, kIdRasti, "RASTI", wxPoint(265, 8));
    // The second method's box names the method, not a maker.
    new wxCheckBox(this, kIdNtiStipa, "STIPA", wxPoint(340, 8));
    auto* enable = new wxCheckBox(this, kIdEnable, "Enable", wxPoint(330, 8));
    enable->Hide();

    // The first title belongs to the column of row titles, so band k has title k + 1, matching its
    // place in m_columns.
    m_titles.push_back("  ");
    for (int band = 0; band < CStiBandValues::kFileBands; ++band)
        m_titles.push_back(StiSnrBandTitle(band));
    m_columns[0] = {"RMS", "MTI", "M1", "M2"};
    // Each band column needs its kRows entries before the grid is given the array. m_columns has
    // eight places, one of them for the row titles, so kFileBands may not exceed seven.
    for (int band = 1; band <= CStiBandValues::kFileBands; ++band)
        m_columns[band].assign(kRows, std::string());
    m_pGrid = new CBandTableGrid(false);
    m_pGrid->Create(this, wxID_ANY, wxRect(5, 40, 405, 120), m_titles, m_columns.data(), kRows, 40, 50);

    // Below the table: gender and the buttons on the left, the requests on the right.
    const wxRect table = m_pGrid->GetRect();
    const int below = table.GetBottom() + 5;
    // The left column is as wide as its longest text in the user's language needs.
    auto* gender =
        new wxStaticBox(this, kIdGender, Wx(GetText(kTextGender)), wxPoint(5, below), wxSize(150, 45));
    auto* male = new wxRadioButton(this, kIdMale, Wx(GetText(kTextMale)), wxPoint(12, below + 20),
                                   wxDefaultSize, wxRB_GROUP);
    // The second button follows the first by its real width: if the male button ends at x = 101,
    // the female one starts at 110. With a short text it stays at 80.
    auto* female = new wxRadioButton(this, kIdFemale, Wx(GetText(kTextFemale)),
                                     wxPoint(std::max(80, male->GetRect().GetRight() + 9), below + 20));
    m_genders = {male, female};
    // The column starts at x = 5, so 5 is taken off the right edge to get a width: a female button
    // ending at 200 needs 200 + 8 - 5 = 203.
    int column = std::max({150, female->GetRect().GetRight() + 8 - 5, gender->GetBestSize().x});
    std::vector<wxButton*> buttons;
    for (const auto& [id, text] :
         {std::pair{kIdReset, kTextReset}, std::pair{kIdCopy, kTextCopy},
          std::pair{kIdSaveSignal, kTextSaveSignal}, std::pair{kIdSaveNoise, kTextSaveNoise}})
    {
        // Buttons get no position yet, as the common width is known only after the widest text has
        // been measured.
        buttons.push_back(new wxButton(this, id, Wx(GetText(text)), wxDefaultPosition, wxSize(150, 26)));
        column = std::max(column, buttons.back()->GetBestSize().x);
    }
    gender->SetSize(column, 45);
    // The four buttons are 28 pixels apart, from below + 50 to below + 134. The last ends at below
    // + 160, which leaves 5 pixels of the client height set further down.
    for (std::size_t k = 0; k < buttons.size(); ++k)
        buttons[k]->SetSize(5, below + 50 + 28 * static_cast<int>(k), column, 26);
    // The value displays float from the middle of the window less 20 pixels: right of the column.
    const int width = std::max({415, table.GetRight() + 6, 2 * (5 + column + 5 + 20)});
    new wxButton(this, kIdSnr, "SNR", wxPoint(width - 75, below + 5), wxSize(70, 26));
    new wxButton(this, kIdNoise, ".wav", wxPoint(width - 75, below + 35), wxSize(70, 26));

    SetClientSize(width, below + 165);

    // Both gender buttons share a handler that tells them apart by id; the two save buttons do the
    // same.
    Bind(wxEVT_RADIOBUTTON, &CStipaResultsDlg::OnGender, this, kIdMale);
    Bind(wxEVT_RADIOBUTTON, &CStipaResultsDlg::OnGender, this, kIdFemale);
    Bind(wxEVT_CHECKBOX, &CStipaResultsDlg::OnRasti, this, kIdRasti);
    Bind(wxEVT_CHECKBOX, &CStipaResultsDlg::OnNtiStipa, this, kIdNtiStipa);
    Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent& event) { m_state.m_enable = event.IsChecked(); }, kIdEnable);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { m_state.m_resetRequest = true; }, kIdReset);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { m_state.m_snrRequest = true; }, kIdSnr);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { m_state.m_noiseRequest = true; }, kIdNoise);
    Bind(wxEVT_BUTTON, &CStipaResultsDlg::OnCopy, this, kIdCopy);
    Bind(wxEVT_BUTTON, &CStipaResultsDlg::OnSaveRms, this, kIdSaveSignal);
    Bind(wxEVT_BUTTON, &CStipaResultsDlg::OnSaveRms, this, kIdSaveNoise);
    Bind(wxEVT_SHOW, &CStipaResultsDlg::OnShow, this);
    Bind(wxEVT_MOVE,
         [this](wxMoveEvent& event)
         {
             event.Skip();
             PlaceValueDisplays();
         });

    // The two value displays, in the lower half beside the buttons.
    for (std::size_t k = 0; k < m_pDisplays.size(); ++k)
    {
        // A sample text that stands only until the first refresh replaces it.
        m_displayStates[k].strValueText = "1.23";
        m_displayStates[k].strValueFormat = "%.2f";
        m_displayStates[k].crText = 0x000000;
        m_displayStates[k].crBackground = 0xFFFFFF;
        m_pDisplays[k] = new CMeterDlg(this, m_displayStates[k], "");
        m_pDisplays[k]->SetSize(kDisplayWidth, kDisplayHeight);
    }
    // Closing only hides the window; its measurement window destroys it.
    Bind(wxEVT_CLOSE_WINDOW,
         [this](wxCloseEvent& event)
         {
             // A forced close cannot be vetoed, so it is passed on to the default handling instead
             // of hiding the window.
             if (event.CanVeto())
             {
                 event.Veto();
                 Hide();
                 return;
             }
             event.Skip();
         });
}

CStipaResultsDlg::~CStipaResultsDlg() = default;

void CStipaResultsDlg::PlaceValueDisplays()
{
    // Move events can arrive while the constructor is still running, before both displays exist.
    if (!m_pDisplays[0] || !m_pDisplays[1])
        return;
    const wxSize client = GetClientSize();
    // The displays are windows of their own and need screen coordinates. For a client width of 415
    // they start at 207 - 20 = 187; the second sits 45 pixels below the first.
    const wxPoint first = ClientToScreen(wxPoint(client.GetWidth() / 2 - 20, client.GetHeight() - 90));
    for (std::size_t k = 0; k < m_pDisplays.size(); ++k)
    {
        m_pDisplays[k]->Move(first.x, first.y + static_cast<int>(k) * (kDisplayHeight + 15));
        // They float over the window, also where no window manager keeps them on top.
        if (m_pDisplays[k]->IsShown())
            m_pDisplays[k]->Raise();
    }
}

// The result is the dialog's own change of visibility; the displays are switched even when that
// did not change.
bool CStipaResultsDlg::Show(bool show)
{
    const bool changed = wxDialog::Show(show);
    for (CMeterDlg* display : m_pDisplays)
        if (display)
            display->Show(show);
    if (show)
        PlaceValueDisplays();
    return changed;
}

void CStipaResultsDlg::OnShow(wxShowEvent& event)
{
    // Skipping lets the toolkit's own handling of the event run as well.
    event.Skip();
    const bool shown = event.IsShown();
    for (CMeterDlg* display : m_pDisplays)
        display->Show(shown);
    if (shown)
    {
        PlaceValueDisplays();
        // The window may get its final place only after it shows.
        CallAfter(&CStipaResultsDlg::PlaceValueDisplays);
    }
}

void CStipaResultsDlg::RefreshResults()
{
    if (wxWindow* sti = FindWindow(kIdSti))
        sti->SetLabel(Wx(m_state.m_stiLine));
    if (wxWindow* elapsed = FindWindow(kIdElapsed))
        elapsed->SetLabel(Wx(m_state.m_elapsedLine));
    ShowMethodBoxes();
    m_pGrid->ForceRefresh();
    for (CMeterDlg* display : m_pDisplays)
        display->Refresh();
}

void CStipaResultsDlg::EnableGender(bool enable)
{
    for (wxWindow* button : m_genders)
        button->Enable(enable);
}

wxString CStipaResultsDlg::GetControlText(int id) const
{
    const wxWindow* control = FindWindow(id);
    return control ? control->GetLabel() : wxString();
}

void CStipaResultsDlg::ShowMethodBoxes()
{
    // SetValue sends no check box event, so this cannot call the click handlers again.
    static_cast<wxCheckBox*>(FindWindow(kIdRasti))->SetValue(m_state.m_rasti);
    static_cast<wxCheckBox*>(FindWindow(kIdNtiStipa))->SetValue(m_state.m_ntiStipa);
}

void CStipaResultsDlg::OnGender(wxCommandEvent& event)
{
    m_state.m_gender = event.GetId() == kIdMale ? 0 : 1;
}

// The click has already changed this box, but the state decides. Both boxes are therefore written
// back from it after the toggle, since choosing one method can clear the other.
void CStipaResultsDlg::OnRasti(wxCommandEvent&)
{
    m_state.ToggleRasti();
    ShowMethodBoxes();
}

void CStipaResultsDlg::OnNtiStipa(wxCommandEvent&)
{
    m_state.ToggleNtiStipa();
    ShowMethodBoxes();
}

void CStipaResultsDlg::OnCopy(wxCommandEvent&)
{
    CopyTextToClipboard(m_state.MakeClipboardText(GetText(kTextMale), GetText(kTextFemale)));
}

void CStipaResultsDlg::OnSaveRms(wxCommandEvent& event)
{
    // The set goes into its own section of the file: signal and noise are saved into one file.
    const std::string path = AskAppendFileName(kStiSnrFileDescription, kStiSnrFileExtension);
    if (path.empty())
        return;
    const int set = event.GetId() == kIdSaveSignal ? kStiSetSignal : kStiSetNoise;
    if (!m_state.SaveRms(path, set))
        platform::ui::ShowMessageBox("The file " + path + " could not be written.", "Tessarin",
                                     wxOK | wxICON_EXCLAMATION, this);
}
