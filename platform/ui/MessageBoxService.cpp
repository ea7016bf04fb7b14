#include "platform/ui/MessageBoxService.h"

#include "platform/ui/ReplaceQuestion.h"
#include "platform/ui/ToolkitFunction.h"
#include "platform/ui/UiThread.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

namespace platform::ui
{
namespace
{

std::mutex g_responderMutex;
MessageBoxResponder g_responder;
FileDialogResponder g_fileResponder;
// The boxes shown now (user-interface thread only), and whether the program is ending.
std::vector<wxMessageDialog*> g_shownBoxes;
// The boxes shown or being answered by a responder now (user-interface thread only).
int g_nBoxesShown = 0;
bool g_ending = false;
class EndingDialogs;
EndingDialogs* g_endingFilter = nullptr;

int UnattendedAnswer(long style)
{
    if (style & wxCANCEL)
        return wxID_CANCEL;
    if (style & wxYES_NO)
        return wxID_NO;
    return wxID_OK;
}

// Counts a box for IsBoxShown while it shows.
class ShownBox
{
public:
    ShownBox() { ++g_nBoxesShown; }
    ~ShownBox() { --g_nBoxesShown; }
    ShownBox(const ShownBox&) = delete;
    ShownBox& operator=(const ShownBox&) = delete;
};

int ShowOnUiThread(const MessageBoxRequest& request, wxWindow* parent)
{
    const ShownBox shown;
    MessageBoxResponder responder;
    {
        std::lock_guard lock(g_responderMutex);
        responder = g_responder;
    }
    if (responder)
        return responder(request);
    if (g_ending)
        return UnattendedAnswer(request.style);
    wxMessageDialog dialog(parent, wxString::FromUTF8(request.text), wxString::FromUTF8(request.caption),
                           request.style);
    if (!request.yesLabel.empty() && (request.style & wxCANCEL))
        dialog.SetYesNoCancelLabels(wxString::FromUTF8(request.yesLabel), wxString::FromUTF8(request.noLabel),
                                    wxID_CANCEL);
    else if (!request.yesLabel.empty())
        dialog.SetYesNoLabels(wxString::FromUTF8(request.yesLabel), wxString::FromUTF8(request.noLabel));
    g_shownBoxes.push_back(&dialog);
    const int answer = dialog.ShowModal();
    g_shownBoxes.erase(std::find(g_shownBoxes.begin(), g_shownBoxes.end(), &dialog));
    // A box ended because the program is ending gives the answer of a box nobody saw.
    return g_ending ? UnattendedAnswer(request.style) : answer;
}

// Once the program is ending, a dialog that code still opens ends at once as cancelled (a wizard
// that goes on from its ended box to its next question): nobody is there to answer it.
class EndingDialogs : public wxEventFilter
{
public:
    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_INIT_DIALOG)
            if (auto* dialog = dynamic_cast<wxDialog*>(event.GetEventObject()))
                dialog->CallAfter(
                    [dialog]
                    {
                        if (dialog->IsModal())
                            dialog->EndModal(wxID_CANCEL);
                    });
        return Event_Skip;
    }
};

}  // namespace

void EndAllBoxes()
{
    if (!g_endingFilter && wxTheApp)
    {
        // Stays in the toolkit's filter list while the program ends; destroyed only after it has
        // left that list (the toolkit asserts on a filter destroyed while still in it).
        g_endingFilter = new EndingDialogs;
        wxEvtHandler::AddFilter(g_endingFilter);
    }
    g_ending = true;
    // The toolkit's message box runs GTK's own dialog loop: it ends with the dialog's response
    // (the window's close), taken from the running program's toolkit.
    using Response = void (*)(void*, int);
    constexpr int kResponseDeleteEvent = -4;
    static const auto response = ToolkitFunction<Response>("gtk_dialog_response");
    for (wxMessageDialog* box : g_shownBoxes)
        if (response && box->GetHandle())
            response(box->GetHandle(), kResponseDeleteEvent);
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal())
            dialog->EndModal(wxID_CANCEL);
}

void ShowBoxesAgain()
{
    if (g_endingFilter)
    {
        wxEvtHandler::RemoveFilter(g_endingFilter);
        delete g_endingFilter;
        g_endingFilter = nullptr;
    }
    g_ending = false;
}

bool IsBoxShown()
{
    return g_nBoxesShown > 0;
}

MessageBoxResponder SetMessageBoxResponder(MessageBoxResponder responder)
{
    std::lock_guard lock(g_responderMutex);
    std::swap(g_responder, responder);
    return responder;
}

std::string ProgramCaption()
{
    return wxTheApp ? wxTheApp->GetAppDisplayName().utf8_string() : std::string("Tessarin");
}

int ShowMessageBox(const std::string& text, const std::string& caption, long style, wxWindow* parent)
{
    return ShowMessageBox(MessageBoxRequest{text, caption, style, {}, {}}, parent);
}

int ShowMessageBox(const MessageBoxRequest& request, wxWindow* parent)
{
    const long style = request.style;
    int answer = UnattendedAnswer(style);
    if (!wxTheApp)
        return answer;
    if (IsUiThread())
        return ShowOnUiThread(request, parent);
    // A worker's box has no parent of its own: windows belong to the user-interface thread.
    if (!SendToUi([&] { answer = ShowOnUiThread(request, nullptr); }))
        return UnattendedAnswer(style);
    return answer;
}

FileDialogResponder SetFileDialogResponder(FileDialogResponder responder)
{
    std::lock_guard lock(g_responderMutex);
    std::swap(g_fileResponder, responder);
    return responder;
}

namespace
{

std::string ShowFileDialogOnUiThread(const FileDialogRequest& request, wxWindow* parent)
{
    if (g_ending)
        return {};
    FileDialogResponder responder;
    {
        std::lock_guard lock(g_responderMutex);
        responder = g_fileResponder;
    }
    if (responder)
        return responder(request);
    long style = request.save ? wxFD_SAVE : wxFD_OPEN;
    if (request.save && request.askBeforeReplacing)
        style |= wxFD_OVERWRITE_PROMPT;
    const wxString title =
        request.title.empty() ? wxString(wxFileSelectorPromptStr) : wxString::FromUTF8(request.title);
    wxFileDialog dialog(parent, title, wxString::FromUTF8(request.folder), wxString::FromUTF8(request.file),
                        wxString::FromUTF8(request.wildcard), style);
    if (dialog.ShowModal() != wxID_OK)
        return {};
    // The chosen folder and name where the path stays empty until the native dialog has answered
    // itself.
    if (dialog.GetPath().empty() && !dialog.GetFilename().empty())
        return (std::filesystem::path(dialog.GetDirectory().utf8_string()) /
                dialog.GetFilename().utf8_string())
            .string();
    return dialog.GetPath().utf8_string();
}

// The chosen name with the default extension when it has none.
std::string WithDefaultExtension(const FileDialogRequest& request, const std::string& chosen)
{
    if (chosen.empty() || request.defaultExtension.empty() || std::filesystem::path(chosen).has_extension())
        return chosen;
    return chosen + "." + request.defaultExtension;
}

// Whether the completed `path` may be written: the dialog asked about the name it returned, not
// about the file that the default extension makes of it.
bool MayReplaceCompleted(const FileDialogRequest& request, const std::string& path, wxWindow* parent)
{
    return !request.save || !request.askBeforeReplacing || MayReplaceExisting(path, parent);
}

}  // namespace

bool MayReplaceExisting(const std::string& path, wxWindow* parent)
{
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return true;
    MessageBoxRequest question;
    question.text = "A file named \"" + std::filesystem::path(path).filename().string() +
                    "\" already exists. Do you want to replace it?";
    question.caption = ProgramCaption();
    question.style = wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION;
    question.yesLabel = "Replace";
    question.noLabel = "Cancel";
    return ShowMessageBox(question, parent) == wxID_YES;
}

std::string ShowFileDialog(const FileDialogRequest& request, wxWindow* parent)
{
    if (!wxTheApp)
        return {};
    std::string chosen;
    if (IsUiThread())
        chosen = ShowFileDialogOnUiThread(request, parent);
    else
    {
        // A worker's dialog and question have no parent of their own: windows belong to the
        // user-interface thread.
        parent = nullptr;
        if (!SendToUi([&] { chosen = ShowFileDialogOnUiThread(request, nullptr); }))
            return {};
    }
    const std::string path = WithDefaultExtension(request, chosen);
    if (path != chosen && !MayReplaceCompleted(request, path, parent))
        return {};
    return path;
}

ScopedFileDialogResponder::ScopedFileDialogResponder(FileDialogResponder responder)
    : m_previous(SetFileDialogResponder(std::move(responder)))
{
}

ScopedFileDialogResponder::~ScopedFileDialogResponder()
{
    SetFileDialogResponder(std::move(m_previous));
}

ScopedMessageBoxResponder::ScopedMessageBoxResponder(MessageBoxResponder responder)
    : m_previous(SetMessageBoxResponder(std::move(responder)))
{
}

ScopedMessageBoxResponder::~ScopedMessageBoxResponder()
{
    SetMessageBoxResponder(std::move(m_previous));
}

}  // namespace platform::ui
