// The production test's windows: the large Pass/Fail verdict, the passcode question, the operator's
// panel and the settings dialog of the items and the limit folder.
//
// Threads: user-interface thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/timer.h>

namespace platform
{
class CChildProcess;
}

class CProdTestItems;
class wxButton;
class wxCheckBox;
class wxStaticText;
class wxTextCtrl;

// A verdict in letters as large as the window: "passed" on green or "failed" on red, in black.
// "Details" shows the message behind the verdict; "OK" closes the window.
class CPassFailDlg : public wxDialog
{
public:
    static constexpr int kIdDetails = 2;

    CPassFailDlg(wxWindow* parent, bool passed, const std::string& title, const std::string& details);

    // The verdict text and the pixel height its font gets in a client area of that width and height
    // (fixed size: that height).
    std::string GetVerdictText() const { return m_bPassed ? "passed" : "failed"; }
    int GetFontHeight(int clientWidth, int clientHeight) const;

    bool m_bPassed = false;
    std::string m_strDetails;
    int m_nFixedFontSize = 0;  // 0: scaled to the window
    int m_bDrawText = 1;
    wxColour m_clrBackground;
    wxColour m_clrText{0, 0, 0};

private:
    void OnPaint(wxPaintEvent& event);
    void OnDetails(wxCommandEvent& event);

    wxWindow* m_pVerdict = nullptr;
};

// Asks for the passcode that ends the production-test panel.
class CPasscodeDlg : public wxDialog
{
public:
    static constexpr int kIdPasscode = 1000;

    explicit CPasscodeDlg(wxWindow* parent);
    std::string GetText() const;

private:
    wxTextCtrl* m_pText = nullptr;
};

// The operator's panel at the bottom left of the main window: "Run tests" starts a run, "Analyzer"
// leaves the production test after the passcode.
class CProdTestBarDlg : public wxDialog
{
public:
    static constexpr int kIdRunTests = 580;
    static constexpr int kIdAnalyzer = wxID_OK;
    // What ShowModal returns for "Run tests".
    static constexpr int kResultRun = kIdRunTests;
    static constexpr int kTemplateHeight = 130;

    explicit CProdTestBarDlg(wxWindow* parent);

private:
    void OnAnalyzer(wxCommandEvent& event);
};

// One row per item: enable check box (green when the limit file exists, red when not), the name,
// "E" to edit the limit file and "P" to plot it; "Browse" chooses the limit folder, "All Off" clears
// every check box, OK keeps the check boxes as the items' enable flags and the folder chosen. The
// folder field shows the folder the files are looked for in, also when none was chosen.
class CProdTestSettingsDlg : public wxDialog
{
public:
    static constexpr int kIdFirstEdit = 5300;
    static constexpr int kIdFirstPlot = 5325;
    static constexpr int kIdFirstCheck = 5350;
    static constexpr int kIdBrowse = 273;
    static constexpr int kIdAllOff = 618;
    static constexpr int kIdFolder = 759;

    CProdTestSettingsDlg(wxWindow* parent, CProdTestItems& items);
    ~CProdTestSettingsDlg() override;
    // OK: the check boxes become the items' enable flags, the folder shown the limit folder.
    bool TransferDataFromWindow() override;

    int GetRowCount() const { return static_cast<int>(m_checks.size()); }
    wxCheckBox* GetCheck(int row) const { return m_checks[static_cast<std::size_t>(row)]; }
    // Tests answer the folder question here: the folder chosen, empty for Cancel.
    static std::string (*s_fnChooseFolder)(wxWindow* parent);

private:
    void ColourRows();
    // Opens the limit file with the desktop's program, after making it empty when it is missing.
    void OnEdit(int row);
    // Tells the operator about an opener that ended without opening its file (no program for it).
    void OnOpenerTimer(wxTimerEvent& event);
    // The limit file's curve in a plot window; a box instead says why a file cannot be drawn.
    void OnPlot(int row);
    void ShowError(const std::string& text);
    // The folder the dialog shows: the one chosen, else the one the items fall back to.
    std::string ShownFolder() const;
    // The limit file of the item in the folder the dialog shows.
    std::string FilePath(int code) const;
    void OnBrowse(wxCommandEvent& event);
    void OnAllOff(wxCommandEvent& event);

    CProdTestItems& m_items;
    std::string m_strFolder;  // taken over on OK
    std::vector<wxCheckBox*> m_checks;
    wxStaticText* m_pFolder = nullptr;
    // The desktop's openers still running, with the file each was given.
    struct Opener
    {
        std::unique_ptr<platform::CChildProcess> process;
        std::string path;
        bool made = false;  // the file was made empty for this opener
    };
    // Removes the empty file at `path` that was `made` for an opener that did not open it.
    void ForgetUnopenedFile(const std::string& path, bool made);
    std::vector<Opener> m_openers;
    wxTimer m_openerTimer;
};

// The menu command: the settings dialog on the program's item table, the registry written on OK.
// Returns the dialog's result.
int ShowProductionTestSettings(wxWindow* parent);
