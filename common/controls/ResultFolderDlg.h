// CResultFolderDlg ("Ergebnisse"): the name of a result folder; five buttons put an entry of the
// dialog's name list ("1" ... "5") into the name. Above the name it shows the caller's prompt,
// under it the full path of the folder the name makes below the base folder, as the name changes.
// It belongs to the measurement window's settings dialogs and lives here because AskResultFolder,
// lower down, shows it.
// User-interface thread only.
#pragma once

#include <array>
#include <string>

#include <wx/dialog.h>

class wxStaticText;
class wxTextCtrl;

class CResultFolderDlg : public wxDialog
{
public:
    static constexpr int kIdName = 335;
    static constexpr int kIdPrompt = 336;
    static constexpr int kIdPath = 337;
    static constexpr int kButtonIds[5] = {257, 260, 1450, 1451, 1452};
    // `caption` and `prompt` in the user's language (no prompt line when empty); `baseFolder` is
    // where the named folder is made (no path line when empty).
    explicit CResultFolderDlg(wxWindow* parent, const std::string& caption = "Ergebnisse",
                              const std::string& prompt = std::string(),
                              const std::string& baseFolder = std::string());
    bool TransferDataToWindow() override;
    // Refuses, with a message, a name that makes no folder of its own below the base folder; the
    // dialog then stays.
    bool TransferDataFromWindow() override;
    // The folder the name in the edit makes: base folder + "/" + the name ("\" read as "/").
    std::string GetFolderPath() const;
    std::string m_strName;
    std::array<std::string, 5> m_names{"1", "2", "3", "4", "5"};

private:
    void ShowFolderPath();
    // Why the name makes no folder below the base folder (empty, or a level ".."); empty when it does.
    std::string RefusalOf(const std::string& name) const;

    std::string m_strBaseFolder;
    wxTextCtrl* m_pName;
    wxStaticText* m_pPath = nullptr;
};
