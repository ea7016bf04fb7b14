/*
 * Runs a modal dialog with a folder tree and a status line. DoModal builds the controls, sets the
 * member pointers through which the selection and status methods reach them, lets OnInitialized
 * select the start folder, and clears the pointers once the dialog has closed. In between, a
 * change of selection in the tree goes to OnSelChanged, which records the path and shows it
 * shortened. The final answer is read from the tree itself and must be an existing folder.
 */
#include "common/controls/FolderBrowser.h"

#include "platform/Places.h"

#include <wx/dialog.h>
#include <wx/dirctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace
{

// The byte length of the first `count` characters of UTF-8 text (a cut never splits a character).
std::size_t Utf8Prefix(const std::string& text, std::size_t count)
{
    std::size_t bytes = 0;
    std::size_t chars = 0;
    while (bytes < text.size() && chars < count)
    {
        ++bytes;
        // Bytes of the form 10xxxxxx continue a character, so the two bytes C3 A4 count as one.
        while (bytes < text.size() && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80)
            ++bytes;
        ++chars;
    }
    return bytes;
}

// The toolkit's tree puts a few places at its top (the file system's root, the home folder and,
// on some desktops, a "Desktop" folder in it) whether they exist or not. A place that does not
// exist cannot be chosen, so it is not offered.
void RemoveMissingPlaces(wxGenericDirCtrl& dirs)
{
    wxTreeCtrl* tree = dirs.GetTreeCtrl();
    const wxTreeItemId root = dirs.GetRootId();
    if (!tree || !root.IsOk())
        return;
    // The items are gathered first and deleted afterwards, because deleting during the walk would
    // disturb the cookie that GetNextChild relies on.
    std::vector<wxTreeItemId> missing;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = tree->GetFirstChild(root, cookie); item.IsOk();
         item = tree->GetNextChild(root, cookie))
    {
        const auto* place = dynamic_cast<wxDirItemData*>(tree->GetItemData(item));
        // With an error code, is_directory reports a path it cannot examine as false instead of
        // throwing.
        std::error_code error;
        if (place && !std::filesystem::is_directory(std::string(place->m_path.utf8_str()), error))
            missing.push_back(item);
    }
    for (const wxTreeItemId& item : missing)
        tree->Delete(item);
}

}  // namespace

CFolderBrowser::CFolderBrowser(const std::string& initialFolder, unsigned flags, wxWindow* owner)
    : m_nFlags(flags), m_strInitialFolder(initialFolder), m_pOwner(owner)
{
}

CFolderBrowser::~CFolderBrowser() = default;

std::string CFolderBrowser::ShortenPath(const std::string& path)
{
    // 36 plain letters give a prefix of 35 bytes and are cut; 35 letters reach the end of the text
    // and come back whole.
    const std::size_t prefix = Utf8Prefix(path, kStatusChars);
    if (prefix >= path.size())
        return path;
    return path.substr(0, prefix) + "...";
}

int CFolderBrowser::DoModal()
{
    m_strFolder = m_strInitialFolder;
    wxDialog dialog(m_pOwner, wxID_ANY, wxString::FromUTF8(m_strTitle), wxDefaultPosition, wxSize(420, 460),
                    wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    // The dialog owns the sizer and the child controls and deletes them with itself, so nothing
    // here frees them.
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // Without auto-resizing, the label keeps the width the sizer gave it when its text changes.
    m_pStatus =
        new wxStaticText(&dialog, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
    m_pTree = new wxGenericDirCtrl(&dialog, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                   wxDIRCTRL_DIR_ONLY | wxDIRCTRL_3D_INTERNAL);
    RemoveMissingPlaces(*m_pTree);
    sizer->Add(m_pStatus, 0, wxEXPAND | wxALL, 8);
    sizer->Add(m_pTree, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    sizer->Add(dialog.CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    dialog.SetSizer(sizer);
    m_pDialog = &dialog;
    // Bound only after the tree is built and pruned, so selection events from those steps do not
    // reach OnSelChanged. The test of m_pTree drops events that arrive once the pointer is
    // cleared, such as while the dialog is being destroyed.
    m_pTree->Bind(wxEVT_DIRCTRL_SELECTIONCHANGED,
                  [this](wxTreeEvent&)
                  {
                      if (m_pTree)
                          OnSelChanged(std::string(m_pTree->GetPath().utf8_str()));
                  });
    OnInitialized();
    // The folders have the keys from the start: the arrow keys move through them at once.
    m_pTree->GetTreeCtrl()->SetFocus();

    const int answer = dialog.ShowModal();
    const std::string chosen = answer == wxID_OK ? std::string(m_pTree->GetPath().utf8_str()) : std::string();
    // The controls live until `dialog` goes out of scope, but from here on SetSelection and
    // SetStatusText do nothing.
    m_pDialog = nullptr;
    m_pTree = nullptr;
    m_pStatus = nullptr;

    std::error_code error;
    // On this path m_strFolder still holds the initial folder or the last one selected, so a
    // caller must go by the return value.
    if (answer != wxID_OK || chosen.empty() || !std::filesystem::is_directory(chosen, error))
        return kIdCancel;
    m_strFolder = chosen;
    return kIdOk;
}

void CFolderBrowser::SetSelection(const std::string& folder)
{
    if (m_pTree && !folder.empty())
        m_pTree->SetPath(wxString::FromUTF8(folder));
}

void CFolderBrowser::SetStatusText(const std::string& text)
{
    if (m_pStatus)
        m_pStatus->SetLabel(wxString::FromUTF8(text));
}

std::string CFolderBrowser::GetStatusText() const
{
    return m_pStatus ? std::string(m_pStatus->GetLabel().utf8_str()) : std::string();
}

std::string CFolderBrowser::StartFolder() const
{
    if (!m_strInitialFolder.empty())
        return m_strInitialFolder;
    std::error_code error;
    const std::filesystem::path documents = platform::DocumentsFolder();
    if (std::filesystem::is_directory(documents, error))
        return documents.string();
    return platform::HomeFolder().string();
}

void CFolderBrowser::OnInitialized()
{
    const std::string start = StartFolder();
    SetSelection(start);
    // Set directly, so the line shows the start folder even if the tree sends no selection event
    // for it.
    SetStatusText(ShortenPath(start));
}

void CFolderBrowser::OnSelChanged(const std::string& path)
{
    m_strFolder = path;
    SetStatusText(ShortenPath(m_strFolder));
}
