/*
 * Provides the windows around a production test: the coloured verdict, the password question, the
 * operator's panel and the settings with their limit files. The settings dialog edits its own
 * folder and check boxes; the shared CProdTestItems changes only in TransferDataFromWindow, after
 * which ShowProductionTestSettings stores it. Limit files are different: they are created on disk
 * as soon as a row is edited, and Cancel does not undo that. A row number ties together a check
 * box, its buttons and a code in m_anCodes. External editors are watched by a timer until they
 * end.
 */
#include "applications/ui/ProdTestDlgs.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcbuffer.h>
#include <wx/dirdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "applications/ProdTest.h"
#include "common/ShellHelpers.h"
#include "common/TextDataFiles.h"
#include "display/Plot.h"
#include "display/ui/PlotDlg.h"
#include "platform/ChildProcess.h"
#include "platform/NumberFormat.h"
#include "platform/ui/MessageBoxService.h"
#include "texts/TextTable.h"
#include "view/ProdTestItems.h"

namespace
{

constexpr int kTextCancel = 1000112;
constexpr const char* kSettingsCaption = "Production test";
constexpr int kVerdictMeasureHeight = 20;

// Rows of the settings dialog: this toolkit's check boxes and buttons are taller than 18 pixels, so
// the rows stand further apart than on the original layout.
constexpr int kRowTop = 65;
constexpr int kRowStep = 30;
// The name field and the buttons of a row are kRowHeight + 4 = 30 pixels high, exactly one row
// step. A greater height needs a greater step, or neighbouring rows overlap.
constexpr int kRowHeight = 26;

// The height is in pixels, and the width of 0 leaves the matching letter width to the toolkit. The
// lower bound of 1 keeps a tiny window from asking for a font without height.
wxFont VerdictFont(int pixelHeight)
{
    return wxFont(wxFontInfo(wxSize(0, std::max(pixelHeight, 1))).FaceName("Arial"));
}

// Makes a new empty file; 0 when made, else the system's error number. An existing file is never
// overwritten.
int CreateEmptyFile(const std::string& path)
{
    // The "x" makes fopen fail when the file exists, so the test and the creation are one step: a
    // file that appears after the caller's own check is not emptied but reported as an error.
    std::FILE* file = std::fopen(path.c_str(), "wx");
    if (!file)
        return errno;
    return std::fclose(file) == 0 ? 0 : errno;
}

}  // namespace

// --- Pass/Fail window -------------------------------------------------------------------------------

CPassFailDlg::CPassFailDlg(wxWindow* parent, bool passed, const std::string& title,
                           const std::string& details)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(title), wxDefaultPosition, wxSize(640, 400),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMAXIMIZE_BOX),
      m_bPassed(passed),
      m_strDetails(details),
      m_clrBackground(passed ? wxColour(0, 255, 0) : wxColour(255, 0, 0))
{
    m_pVerdict = new wxWindow(this, wxID_ANY);
    // wxAutoBufferedPaintDC requires this background style; it also stops the toolkit from erasing
    // the area before each paint, which would flicker.
    m_pVerdict->SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_pVerdict->Bind(wxEVT_PAINT, &CPassFailDlg::OnPaint, this);
    // The letter height depends on the window's size, so a resize must repaint the whole area, not
    // just the newly exposed part. Skip passes the event on to the normal handling.
    m_pVerdict->Bind(wxEVT_SIZE,
                     [this](wxSizeEvent& event)
                     {
                         m_pVerdict->Refresh();
                         event.Skip();
                     });
    auto* ok = new wxButton(this, wxID_OK, "OK");
    auto* more = new wxButton(this, kIdDetails, "Details");
    more->Bind(wxEVT_BUTTON, &CPassFailDlg::OnDetails, this);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(ok, 0, wxALL, 6);
    buttons->Add(more, 0, wxALL, 6);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_pVerdict, 1, wxEXPAND);
    column->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);
    SetSizer(column);
    SetMinSize(wxSize(240, 160));
    ok->SetDefault();
    ok->SetFocus();
}

// Measures the verdict at a height of 20 pixels and scales that to the window. If it is 60 wide
// there and the client area is 600 by 400, the height is 20 / 60 * 600 * 0.9 * 0.7 = 126, below
// the limit of 400 * 0.8 = 320. In an area only 100 high the limit of 80 applies. A fixed font
// size skips all this.
int CPassFailDlg::GetFontHeight(int clientWidth, int clientHeight) const
{
    if (m_nFixedFontSize > 0)
        return m_nFixedFontSize;
    wxMemoryDC dc;
    wxBitmap scratch(1, 1);
    dc.SelectObject(scratch);
    dc.SetFont(VerdictFont(kVerdictMeasureHeight));
    // At least 1, because the next step divides by it.
    const int width = std::max(dc.GetTextExtent(GetVerdictText()).GetWidth(), 1);
    const double height = static_cast<double>(kVerdictMeasureHeight) / width * clientWidth * 0.9 * 0.7;
    // A wide, low window: the letters still fit its height.
    return std::max(1, static_cast<int>(std::min(height, clientHeight * 0.8)));
}

void CPassFailDlg::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(m_pVerdict);
    const wxSize client = m_pVerdict->GetClientSize();
    dc.SetBackground(wxBrush(m_clrBackground));
    dc.Clear();
    // The background is already painted here, so with the text switched off the window still shows
    // the verdict by its colour.
    if (!m_bDrawText)
        return;
    const int height = GetFontHeight(client.GetWidth(), client.GetHeight());
    dc.SetFont(VerdictFont(height));
    dc.SetTextForeground(m_clrText);
    dc.SetBackgroundMode(wxTRANSPARENT);
    // The band is as high as the letters and centred: with a client height of 300 and letters of
    // 126 it starts at 150 - 63 = 87.
    const wxRect band(0, client.GetHeight() / 2 - height / 2, client.GetWidth() - 2, height);
    dc.DrawLabel(GetVerdictText(), band, wxALIGN_CENTER);
}

void CPassFailDlg::OnDetails(wxCommandEvent&)
{
    platform::ui::ShowMessageBox(m_strDetails, GetTitle().utf8_string(), wxOK | wxICON_INFORMATION, this);
}

// --- passcode ------------------------------------------------------------------------------------------

CPasscodeDlg::CPasscodeDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Security")
{
    m_pText = new wxTextCtrl(this, kIdPasscode, "", wxDefaultPosition, wxSize(220, -1), wxTE_PASSWORD);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(this, wxID_ANY, "Password"), 0, wxLEFT | wxRIGHT | wxTOP, 10);
    column->Add(m_pText, 0, wxALL | wxEXPAND, 10);
    column->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 6);
    SetSizerAndFit(column);
    m_pText->SetFocus();
}

std::string CPasscodeDlg::GetText() const
{
    return m_pText->GetValue().utf8_string();
}

// --- operator's panel ------------------------------------------------------------------------------

CProdTestBarDlg::CProdTestBarDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Production Test")
{
    auto* run = new wxButton(this, kIdRunTests, "Run tests", wxDefaultPosition, wxSize(180, 60));
    auto* analyzer = new wxButton(this, kIdAnalyzer, "Analyzer");
    // The panel does not start the test itself. Its result tells OnProductionTestPanel to post the
    // run command once the panel has closed.
    run->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(kResultRun); });
    analyzer->Bind(wxEVT_BUTTON, &CProdTestBarDlg::OnAnalyzer, this);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(run, 0, wxALL, 10);
    row->Add(analyzer, 0, wxALL | wxALIGN_BOTTOM, 10);
    SetSizerAndFit(row);
    run->SetDefault();
    run->SetFocus();
    // At the main window's left edge, bottoms level.
    if (wxWindow* owner = parent ? wxGetTopLevelParent(parent) : nullptr)
    {
        const wxRect area = owner->GetScreenRect();
        SetSize(std::max(GetSize().GetWidth(), 320), kTemplateHeight - 10);
        // GetBottom gives the last row inside the rectangle, hence the + 1: a main window from 100
        // with a height of 800 has its bottom at 899, and a panel 200 high goes to 700. The size
        // must be set first, because the position is computed from the final height.
        Move(area.GetLeft(), area.GetBottom() + 1 - GetSize().GetHeight());
    }
}

void CProdTestBarDlg::OnAnalyzer(wxCommandEvent&)
{
    CPasscodeDlg passcode(this);
    passcode.ShowModal();
    // A wrong password leaves the panel open, so the operator can try again or run the tests.
    if (IsProductionPasscode(passcode.GetText()))
        EndModal(kIdAnalyzer);
    else
        platform::ui::ShowMessageBox("Password is not correct", "Production Test", wxOK | wxICON_ERROR, this);
}

// --- settings dialog ----------------------------------------------------------------------------------

std::string (*CProdTestSettingsDlg::s_fnChooseFolder)(wxWindow* parent) =
    [](wxWindow* parent) -> std::string {
    // Cancelling gives an empty string, which OnBrowse takes as "keep the present folder". The
    // chooser is reached through a function pointer, so it can be replaced without touching the
    // dialog.
    wxDirDialog dialog(parent, "Folder with limit files (*.lim)");
    return dialog.ShowModal() == wxID_OK ? dialog.GetPath().utf8_string() : std::string();
};

CProdTestSettingsDlg::CProdTestSettingsDlg(wxWindow* parent, CProdTestItems& items)
    : wxDialog(parent, wxID_ANY, kSettingsCaption), m_items(items), m_strFolder(items.m_strLimitFolder)
{
    // Limits the row count to the slots that exist, since each row number is used as an index into
    // m_anCodes.
    const int rows = std::clamp(items.m_nItemCount, 0, CProdTestItems::kSlotCount);
    new wxStaticText(this, wxID_ANY, "Limit folder:", wxPoint(10, 12));
    m_pFolder = new wxStaticText(this, kIdFolder, wxString::FromUTF8(ShownFolder()), wxPoint(10, 34),
                                 wxSize(420, -1), wxST_ELLIPSIZE_MIDDLE);
    new wxButton(this, kIdBrowse, "Browse", wxPoint(440, 28), wxSize(90, -1));
    for (int row = 0; row < rows; ++row)
    {
        const int code = items.m_anCodes[static_cast<std::size_t>(row)];
        const int y = kRowTop + row * kRowStep;
        auto* check = new wxCheckBox(this, kIdFirstCheck + row, platform::FormatC("%i", row + 1),
                                     wxPoint(10, y), wxSize(48, -1));
        check->SetValue(items.IsEnabled(code) == 1);
        // Stored in row order, so the index equals the row. The boxes are children of the dialog,
        // which deletes them; the vector only refers to them.
        m_checks.push_back(check);
        new wxTextCtrl(this, wxID_ANY, wxString::FromUTF8(CProdTestItems::GetItemName(code)),
                       wxPoint(50, y - 2), wxSize(150, kRowHeight + 4), wxTE_READONLY);
        auto* edit = new wxButton(this, kIdFirstEdit + row, "E", wxPoint(220, y - 2),
                                  wxSize(28, kRowHeight + 4), wxBU_EXACTFIT);
        auto* plot = new wxButton(this, kIdFirstPlot + row, "P", wxPoint(268, y - 2),
                                  wxSize(28, kRowHeight + 4), wxBU_EXACTFIT);
        edit->Bind(wxEVT_BUTTON, [this, row](wxCommandEvent&) { OnEdit(row); });
        plot->Bind(wxEVT_BUTTON, [this, row](wxCommandEvent&) { OnPlot(row); });
    }
    // The lower buttons follow the last row: with 9 rows they stand at 65 + 9 * 30 + 10 = 345, and
    // the client area becomes 389 high.
    const int bottom = kRowTop + rows * kRowStep + 10;
    new wxButton(this, kIdAllOff, "All Off", wxPoint(10, bottom), wxSize(90, -1));
    new wxButton(this, wxID_OK, "OK", wxPoint(330, bottom), wxSize(90, -1));
    new wxButton(this, wxID_CANCEL, wxString::FromUTF8(GetText(kTextCancel)), wxPoint(440, bottom),
                 wxSize(90, -1));
    SetClientSize(540, bottom + 44);
    Bind(wxEVT_BUTTON, &CProdTestSettingsDlg::OnBrowse, this, kIdBrowse);
    Bind(wxEVT_BUTTON, &CProdTestSettingsDlg::OnAllOff, this, kIdAllOff);
    m_openerTimer.SetOwner(this);
    Bind(wxEVT_TIMER, &CProdTestSettingsDlg::OnOpenerTimer, this, m_openerTimer.GetId());
    ColourRows();
}

// An opener still running is reaped in the background when it ends.
CProdTestSettingsDlg::~CProdTestSettingsDlg() = default;

// Green means that the item's limit file exists in the folder shown, red that it does not; the
// contents are not looked at. It has to be called again after each change of the folder or of the
// files.
void CProdTestSettingsDlg::ColourRows()
{
    for (int row = 0; row < GetRowCount(); ++row)
    {
        const int code = m_items.m_anCodes[static_cast<std::size_t>(row)];
        const bool present = FileExists(FilePath(code)) != 0;
        GetCheck(row)->SetForegroundColour(present ? wxColour(0, 255, 0) : wxColour(255, 0, 0));
        GetCheck(row)->Refresh();
    }
}

void CProdTestSettingsDlg::OnEdit(int row)
{
    const int code = m_items.m_anCodes[static_cast<std::size_t>(row)];
    const std::string path = FilePath(code);
    // A new item's limits are written into an empty file of its own.
    const bool made = !FileExists(path);
    // Whether the file was made here is remembered with the opener, because only such a file may
    // be removed again when no editor comes up.
    if (made)
    {
        const int error = CreateEmptyFile(path);
        if (error != 0)
        {
            ShowError(platform::FormatC("The limit file %s could not be created: %s.", path.c_str(),
                                        std::strerror(error)));
            return;
        }
        ColourRows();
    }
    auto process = std::make_unique<platform::CChildProcess>();
    // A program that cannot be started is reported here at once. One that starts but then fails is
    // noticed later by OnOpenerTimer. The dialog does not wait for the editor in either case.
    if (const int error = process->Start({GetOpenProgram(), path}); error != 0)
    {
        ForgetUnopenedFile(path, made);
        ShowError(platform::FormatC(
            "The limit file %s could not be opened: the program %s could not be started (%s).", path.c_str(),
            GetOpenProgram().c_str(), std::strerror(error)));
        return;
    }
    // The opener ends at once when the desktop has no program for the file, and says so only on
    // its exit code.
    m_openers.push_back({std::move(process), path, made});
    // One timer serves all openers, so several limit files can be open at the same time; a further
    // one simply joins the running timer.
    if (!m_openerTimer.IsRunning())
        m_openerTimer.Start(200);
}

// Polls each opener: a negative code keeps it, 0 drops it silently, and a positive code drops it
// with a message. With codes -1, 0 and 3, the first stays and only the third is reported.
void CProdTestSettingsDlg::OnOpenerTimer(wxTimerEvent&)
{
    // Failures are collected and shown only after the list is cleaned up. A message box handles
    // events while it is open, so this timer can fire again, and the list must not be in the
    // middle of erase_if then.
    std::vector<std::string> failed;
    std::vector<int> codes;
    std::erase_if(m_openers,
                  [&](Opener& opener)
                  {
                      const int code = opener.process->Poll();
                      if (code > 0)
                      {
                          ForgetUnopenedFile(opener.path, opener.made);
                          failed.push_back(opener.path);
                          codes.push_back(code);
                      }
                      return code >= 0;
                  });
    if (m_openers.empty())
        m_openerTimer.Stop();
    for (std::size_t i = 0; i < failed.size(); ++i)
        ShowError(
            platform::FormatC("The limit file %s could not be opened: %s failed (exit code %i); the "
                              "desktop may have no program for it.",
                              failed[i].c_str(), GetOpenProgram().c_str(), codes[i]));
}

void CProdTestSettingsDlg::ForgetUnopenedFile(const std::string& path, bool made)
{
    // The empty file made for an editor that never came would stop every run ("no values") and
    // would switch the routing test on: it goes again, unless something was written into it.
    if (!made)
        return;
    std::error_code error;
    // The size is asked without exceptions. If that fails, the error is set and the file is kept,
    // so only a regular file known to be empty is removed.
    if (std::filesystem::is_regular_file(path, error) && std::filesystem::file_size(path, error) == 0 &&
        !error)
        std::filesystem::remove(path, error);
    ColourRows();
}

void CProdTestSettingsDlg::ShowError(const std::string& text)
{
    platform::ui::ShowMessageBox(text, kSettingsCaption, wxOK | wxICON_ERROR, this);
}

std::string CProdTestSettingsDlg::ShownFolder() const
{
    // A temporary item set applies its own folder rules to the folder chosen but not yet accepted.
    // The label therefore shows what GetLimitFolder will return after OK, and FilePath finds the
    // files in the same way.
    CProdTestItems shown;
    shown.m_strLimitFolder = m_strFolder;
    return shown.GetLimitFolder();
}

std::string CProdTestSettingsDlg::FilePath(int code) const
{
    CProdTestItems shown;
    shown.m_strLimitFolder = m_strFolder;
    return shown.GetLimitFilePath(code);
}

void CProdTestSettingsDlg::OnPlot(int row)
{
    const int code = m_items.m_anCodes[static_cast<std::size_t>(row)];
    const std::string path = FilePath(code);
    // Read from disk on each click, so changes saved in an external editor show up without
    // reopening this dialog.
    const ProdLimitCurve curve = ReadLimitCurve(path);
    // Everything below takes the first, last, smallest and largest values without checking the
    // size, so an empty curve has to be reported as a problem here.
    if (const std::string problem = LimitCurvePlotProblem(path, curve); !problem.empty())
    {
        platform::ui::ShowMessageBox(problem, kSettingsCaption, wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    const int count = static_cast<int>(curve.x.size());
    CPlotDlg dialog(this);
    dialog.SetTitle(wxString::FromUTF8(CProdTestItems::GetItemName(code)));
    CPlot& plot = dialog.GetPlot();
    // The plot gets pointers into the curve, not values of its own. The curve is declared before
    // the dialog and so outlives it; it must not be changed while the dialog is open.
    plot.m_pXTable = curve.x.data();
    plot.m_pData = curve.y.data();
    plot.m_nChannels = 1;
    const auto [low, high] = std::minmax_element(curve.y.begin(), curve.y.end());
    double yMin = *low;
    double yMax = *high;
    // Codes 1 and 2 widen the axis by a factor: 110 to 220 becomes 100 to 242, and a positive
    // lower end stays positive. The other items add a tenth of the span on each side: -10 to 10
    // becomes -12 to 12.
    if (code == 1 || code == 2)
    {
        yMin /= 1.1;
        yMax *= 1.1;
    }
    else
    {
        const double margin = 0.1 * (yMax - yMin);
        yMin -= margin;
        yMax += margin;
    }
    // A constant curve at 5 with no margin would give an axis from 5 to 5; this makes it 4 to 6.
    if (!(yMax > yMin))
    {
        // A flat curve still gets an axis of its own.
        yMin -= 1.0;
        yMax += 1.0;
    }
    // Both ranges get the same values, so the dialog opens with the whole curve in view. The x
    // limits are the first and last points, which relies on x rising through the file.
    for (CPlotRange* range : {&plot.m_dataRange, &plot.m_viewRange})
    {
        range->m_nPoints = count;
        range->m_dXMin = curve.x.front();
        range->m_dXMax = curve.x.back();
        // A logarithmic axis cannot start at zero or below, so a frequency curve beginning there
        // is drawn on a linear one.
        range->m_bXLog = CProdTestItems::HasFrequencyAxis(code) && curve.x.front() > 0.0f ? 1 : 0;
        range->m_dYMin = yMin;
        range->m_dYMax = yMax;
    }
    plot.m_strXTitle = CProdTestItems::GetXCaption(code);
    const std::string unit = CProdTestItems::GetUnit(code);
    plot.m_strYTitle = CProdTestItems::GetItemName(code) + (unit.empty() ? std::string() : " [" + unit + "]");
    plot.ApplySettings();
    plot.ForceRedraw();
    dialog.ShowModal();
}

void CProdTestSettingsDlg::OnBrowse(wxCommandEvent&)
{
    const std::string folder = s_fnChooseFolder(this);
    if (folder.empty())
        return;
    // Only the dialog's copy changes; the label and the row colours follow it at once, while the
    // shared items keep the old folder until OK.
    m_strFolder = folder;
    m_pFolder->SetLabel(wxString::FromUTF8(ShownFolder()));
    ColourRows();
}

void CProdTestSettingsDlg::OnAllOff(wxCommandEvent&)
{
    for (wxCheckBox* check : m_checks)
        check->SetValue(false);
}

// The toolkit calls this when OK is pressed, and not on Cancel, so this is where the edited values
// reach the shared items. Returning true lets the dialog close.
bool CProdTestSettingsDlg::TransferDataFromWindow()
{
    for (int row = 0; row < GetRowCount(); ++row)
        m_items.SetEnabled(m_items.m_anCodes[static_cast<std::size_t>(row)],
                           GetCheck(row)->GetValue() ? 1 : 0);
    m_items.m_strLimitFolder = m_strFolder;
    return true;
}

int ShowProductionTestSettings(wxWindow* parent)
{
    CProdTestItems& items = GetProdTestItems();
    CProdTestSettingsDlg dialog(parent, items);
    const int result = dialog.ShowModal();
    // The items are already changed in memory at this point. When storing fails, the new settings
    // still apply to the following runs, and the caller still gets wxID_OK.
    if (result == wxID_OK && !items.WriteProductionTestSettings())
        platform::ui::ShowMessageBox("The production test settings could not be stored.", kSettingsCaption,
                                     wxOK | wxICON_ERROR, parent);
    return result;
}
