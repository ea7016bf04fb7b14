/*
 * Builds a modal dialog for picking a result type, weighting and frequency band of a logged
 * sound-level run, and shows facts about that run. The constructor creates the controls first,
 * then fills them from the logger data when there is any. Later steps find the controls again by
 * window id, so the ids tie the two halves together. On OK the choices are checked against the
 * run, and only an accepted selection reaches the public members, which the caller reads
 * afterwards.
 */
#include "view/ui/SplViewerSelectDlg.h"

#include <algorithm>
#include <ctime>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "common/TextFormatting.h"
#include "dsp/FrequencyWeighting.h"
#include "platform/NumberFormat.h"
#include "platform/ui/MessageBoxService.h"
#include "texts/TextTable.h"

namespace
{

constexpr int kTextSettings = 1000120;
constexpr int kTextCancel = 1000112;
constexpr int kTextType = 1000262;
constexpr int kTextInfo = 1000627;
constexpr int kTextInterval = 1000632;
constexpr int kTextDuration = 1000160;
constexpr int kTextBlocks = 1000633;
constexpr int kTextStartTime = 1000634;
constexpr int kTextWeighting = 1000294;
constexpr int kTextCentre = 1000190;
constexpr int kTextFullSpan = 1000277;

// Text must be UTF-8: FromUTF8 yields an empty string for invalid input.
wxString Wx(const std::string& text)
{
    return wxString::FromUTF8(text.c_str());
}

// Formats in the machine's local time zone on a 24-hour clock, so five past one in the afternoon
// reads 13:05:00.
std::string StartTimeText(std::time_t start)
{
    std::tm local{};
    localtime_r(&start, &local);
    char text[128] = "";
    std::strftime(text, sizeof text, "%A, %B %d, %Y %H:%M:%S", &local);
    return text;
}

}  // namespace

CSplViewerSelectDlg::CSplViewerSelectDlg(wxWindow* parent, const CSplLoggerData* data, int type,
                                         int weighting, double centre)
    : wxDialog(parent, wxID_ANY, Wx(GetText(kTextSettings))),
      m_nType(type),
      m_nWeighting(weighting),
      m_dCentre(centre),
      m_pData(data)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* choices = new wxFlexGridSizer(2, 6, 10);
    choices->AddGrowableCol(1);
    // Adds label and choice as one row of the two-column grid, so the order of the two Add calls
    // matters.
    const auto addChoice = [&](int labelId, int textId, int id)
    {
        choices->Add(new wxStaticText(this, labelId, Wx(GetText(textId))), 0, wxALIGN_CENTER_VERTICAL);
        auto* choice = new wxChoice(this, id, wxDefaultPosition, wxSize(220, -1));
        choices->Add(choice, 1, wxEXPAND);
        return choice;
    };
    wxChoice* types = addChoice(708, kTextType, kIdType);
    wxChoice* weightings = addChoice(1486, kTextWeighting, kIdWeighting);
    wxChoice* centres = addChoice(1487, kTextCentre, kIdCentre);
    sizer->Add(choices, 0, wxEXPAND | wxALL, 8);

    auto* infoBox = new wxStaticBox(this, 1476, Wx(GetText(kTextInfo)));
    auto* info = new wxStaticBoxSizer(infoBox, wxVERTICAL);
    auto* facts = new wxFlexGridSizer(2, 4, 12);
    // The value starts empty and is found by its id once the data are read. It is a child of the
    // box, which FindWindow reaches because it searches nested children too.
    const auto addFact = [&](int labelId, int textId, int id)
    {
        facts->Add(new wxStaticText(infoBox, labelId, Wx(GetText(textId))));
        facts->Add(new wxStaticText(infoBox, id, ""));
    };
    addFact(1484, kTextBlocks, kIdBlocks);
    addFact(1483, kTextInterval, kIdResolution);
    addFact(675, kTextDuration, kIdDuration);
    addFact(1485, kTextStartTime, kIdStartTime);
    // The facts' column is 240 pixels wide at least and as wide as its longest text (the start
    // time with its date and time of day).
    facts->Add(0, 0);
    // The empty cell before this one pushes the 240-pixel spacer into the second column, where it
    // sets the minimum width.
    facts->Add(240, 0);
    info->Add(facts, 0, wxALL, 4);
    sizer->Add(info, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);

    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_OK, "OK"));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, Wx(GetText(kTextCancel))));
    buttons->Realize();
    sizer->Add(buttons, 0, wxEXPAND | wxALL, 8);

    for (const char* name : kSplResultTypeNames)
        types->Append(name);
    types->SetSelection(std::clamp(m_nType, 0, kSplResultTypes - 1));
    if (m_pData)
    {
        for (int code : m_pData->GetWeightings())
            weightings->Append(Wx(GetWeightingName(code)));
        // An empty list would give clamp an upper bound of -1, below its lower bound, which is
        // undefined.
        if (!weightings->IsEmpty())
            weightings->SetSelection(
                std::clamp(m_nWeighting, 0, static_cast<int>(weightings->GetCount()) - 1));
        m_centres = m_pData->GetBandCentres();
        // Full span takes entry 0, so the centre at index i of m_centres sits at entry i + 1; OnOK
        // reverses this shift.
        centres->Append(Wx(GetText(kTextFullSpan)));
        for (double c : m_centres)
            centres->Append(Wx(platform::FormatC("%.0f", c)));
        centres->SetSelection(SelectSplBandEntry(m_centres, m_dCentre));
        const std::int64_t blocks = m_pData->GetBlockCount();
        const double resolution = m_pData->GetTimeResolution();
        FindWindow(kIdBlocks)->SetLabel(Wx(platform::FormatC("%i", static_cast<int>(blocks))));
        FindWindow(kIdResolution)->SetLabel(Wx(FormatTimeSpan(resolution)));
        // Duration is blocks times block length: 600 blocks of 0.5 give 300.
        FindWindow(kIdDuration)->SetLabel(Wx(FormatTimeSpan(static_cast<double>(blocks) * resolution)));
        FindWindow(kIdStartTime)->SetLabel(Wx(StartTimeText(m_pData->GetStartTime())));
    }
    // Laid out with the texts in place, so that each is shown whole.
    SetSizerAndFit(sizer);
    // The handler doesn't call Skip, so the toolkit's own OK handling doesn't run and a refused
    // selection leaves the dialog open.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
}

bool CSplViewerSelectDlg::OnOK()
{
    const int type = GetChoice(kIdType)->GetSelection();
    // The data are read again here, so a non-null logger must outlive the dialog. Without one the
    // check gets zero blocks and zero resolution.
    const std::int64_t blocks = m_pData ? m_pData->GetBlockCount() : 0;
    const double resolution = m_pData ? m_pData->GetTimeResolution() : 0.0;
    const std::vector<std::string> refusals = CheckSplResultType(type, blocks, resolution);
    for (const std::string& message : refusals)
        platform::ui::ShowMessageBox(message, "Halvek", wxOK | wxICON_EXCLAMATION, this);
    if (!refusals.empty())
        return false;
    // Members change only from here on, so a refusal keeps the earlier selection.
    m_nType = type;
    const int band = GetChoice(kIdCentre)->GetSelection();
    // Entry 3 gives m_centres[2]; entry 0 (full span) or no selection (-1) gives -1.0.
    m_dCentre = band >= 1 && band <= static_cast<int>(m_centres.size())
                    ? m_centres[static_cast<std::size_t>(band - 1)]
                    : -1.0;
    m_nWeighting = GetChoice(kIdWeighting)->GetSelection();
    EndModal(wxID_OK);
    return true;
}

wxString CSplViewerSelectDlg::GetControlText(int id) const
{
    // An unknown id gives an empty string instead of a null access.
    const wxWindow* control = FindWindow(id);
    return control ? control->GetLabel() : wxString();
}

wxChoice* CSplViewerSelectDlg::GetChoice(int id) const
{
    // Null when the id is missing or belongs to another kind of control. OnOK uses the result
    // unchecked, relying on the constructor having made all three choices.
    return dynamic_cast<wxChoice*>(FindWindow(id));
}
