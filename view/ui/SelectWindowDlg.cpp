#include "view/ui/SelectWindowDlg.h"

#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

#include "display/ui/DialogEntries.h"
#include "view/ui/SndViewWindow.h"

CSelectWindowDlg::CSelectWindowDlg(wxWindow* parent, const std::string& prompt,
                                   const std::vector<std::string>& entries)
    : wxDialog(parent, wxID_ANY, "Select Window")
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, kIdPrompt, wxString::FromUTF8(prompt)), 0, wxALL, 8);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "Window"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    auto* list = new wxChoice(this, kIdList, wxDefaultPosition, wxSize(120, -1));
    const std::size_t count = std::min<std::size_t>(entries.size(), kMaxEntries);
    for (std::size_t i = 0; i < count; ++i)
        list->Append(wxString::FromUTF8(entries[i]));
    row->Add(list);
    sizer->Add(row, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    AddOkCancelButtons(this, sizer);
    SetSizerAndFit(sizer);
}

bool CSelectWindowDlg::TransferDataToWindow()
{
    auto* list = static_cast<wxChoice*>(FindWindow(kIdList));
    if (m_selected >= 0 && m_selected < static_cast<int>(list->GetCount()))
        list->SetSelection(m_selected);
    return true;
}

bool CSelectWindowDlg::TransferDataFromWindow()
{
    m_selected = static_cast<wxChoice*>(FindWindow(kIdList))->GetSelection();
    return true;
}

bool CSndViewWindow::ChooseWindow(const std::string& prompt, const std::vector<std::string>& entries,
                                  int& selected)
{
    CSelectWindowDlg dialog(wxGetTopLevelParent(this), prompt, entries);
    dialog.m_selected = selected;
    if (dialog.ShowModal() != wxID_OK || dialog.m_selected < 0)
        return false;
    selected = dialog.m_selected;
    return true;
}
