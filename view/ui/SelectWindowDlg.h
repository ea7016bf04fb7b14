// CSelectWindowDlg: "Select Window", one of the workspace's other windows chosen by its number in
// a list under the caller's prompt.
//
// Threads: user-interface thread only.
#pragma once

#include <wx/dialog.h>

#include <string>
#include <vector>

class CSelectWindowDlg : public wxDialog
{
public:
    static constexpr int kIdList = 601;
    static constexpr int kIdPrompt = 604;
    static constexpr int kMaxEntries = 256;

    CSelectWindowDlg(wxWindow* parent, const std::string& prompt, const std::vector<std::string>& entries);

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    // The chosen entry (-1: none).
    int m_selected = 0;
};
