#include "common/controls/ResultFolderDlg.h"

#include "common/ShellHelpers.h"
#include "platform/ui/MessageBoxService.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace
{

// Wide enough for a path below the user's documents at the dialog's first size.
constexpr int kPathWidth = 420;

}  // namespace

CResultFolderDlg::CResultFolderDlg(wxWindow* parent, const std::string& caption, const std::string& prompt,
                                   const std::string& baseFolder)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(caption)), m_strBaseFolder(baseFolder)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    if (!prompt.empty())
        sizer->Add(new wxStaticText(this, kIdPrompt, wxString::FromUTF8(prompt)), 0, wxLEFT | wxRIGHT | wxTOP,
                   10);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "Name"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    m_pName = new wxTextCtrl(this, kIdName, wxEmptyString, wxDefaultPosition, wxSize(220, -1));
    m_pName->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { ShowFolderPath(); });
    row->Add(m_pName, 1, wxEXPAND);
    sizer->Add(row, 0, wxEXPAND | wxALL, 10);
    if (!m_strBaseFolder.empty())
    {
        // The user sees where the folder is made before choosing it.
        m_pPath = new wxStaticText(this, kIdPath, wxString(), wxDefaultPosition, wxSize(kPathWidth, -1),
                                   wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_START);
        sizer->Add(m_pPath, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    }
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    for (std::size_t i = 0; i < m_names.size(); ++i)
    {
        auto* button = new wxButton(this, kButtonIds[i], wxString::Format("%zu", i + 1), wxDefaultPosition,
                                    wxSize(40, -1));
        button->Bind(wxEVT_BUTTON,
                     [this, i](wxCommandEvent&)
                     {
                         m_pName->ChangeValue(wxString::FromUTF8(m_names[i]));
                         ShowFolderPath();
                     });
        buttons->Add(button, 0, wxRIGHT, 4);
    }
    sizer->Add(buttons, 0, wxLEFT | wxRIGHT, 10);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(sizer);
    ShowFolderPath();
    CentreOnParent();
    // The name is what the user types here; the keys go to it from the start.
    m_pName->SetFocus();
}

bool CResultFolderDlg::TransferDataToWindow()
{
    m_pName->ChangeValue(wxString::FromUTF8(m_strName));
    ShowFolderPath();
    return true;
}

bool CResultFolderDlg::TransferDataFromWindow()
{
    const std::string name = m_pName->GetValue().utf8_string();
    const std::string refusal = RefusalOf(name);
    if (!refusal.empty())
    {
        // The dialog stays with what was typed, so the user can put it right.
        platform::ui::ShowMessageBox(refusal, platform::ui::ProgramCaption(), wxOK | wxICON_EXCLAMATION,
                                     this);
        m_pName->SetFocus();
        return false;
    }
    m_strName = name;
    return true;
}

std::string CResultFolderDlg::RefusalOf(const std::string& name) const
{
    // Levels below the base folder are fine ("Raum\\1"); a level ".." would climb out of it, and a
    // name of no level at all would put the results into the base folder itself among all others.
    bool anyLevel = false;
    std::string::size_type start = 0;
    const std::string path = ToSlashPath(name);
    while (start <= path.size())
    {
        const std::string::size_type end = std::min(path.find('/', start), path.size());
        std::string level = path.substr(start, end - start);
        level.erase(0, level.find_first_not_of(" \t"));
        level.erase(level.find_last_not_of(" \t") + 1);
        if (level == "..")
            return "The folder \"" + name + "\" would not lie below " + m_strBaseFolder +
                   ".\nPlease enter a name without \"..\".";
        if (!level.empty() && level != ".")
            anyLevel = true;
        start = end + 1;
    }
    if (!anyLevel)
        return "Please enter a name for the folder of the results (below " + m_strBaseFolder + ").";
    return {};
}

std::string CResultFolderDlg::GetFolderPath() const
{
    return m_strBaseFolder + "/" + ToSlashPath(m_pName->GetValue().utf8_string());
}

void CResultFolderDlg::ShowFolderPath()
{
    if (!m_pPath)
        return;
    const wxString path = wxString::FromUTF8(GetFolderPath());
    m_pPath->SetLabelText(path);
    m_pPath->SetToolTip(path);
}
