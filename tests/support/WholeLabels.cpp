#include "tests/support/WholeLabels.h"

#include <wx/anybutton.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/window.h>

namespace testsupport
{

namespace
{

bool ShowsALabel(const wxWindow& control)
{
    return (dynamic_cast<const wxStaticText*>(&control) != nullptr ||
            dynamic_cast<const wxAnyButton*>(&control) != nullptr ||
            dynamic_cast<const wxCheckBox*>(&control) != nullptr ||
            dynamic_cast<const wxRadioButton*>(&control) != nullptr) &&
           !control.GetLabel().empty();
}

// The control's place in the client area of `top`, through its parents' places.
wxRect PlaceIn(const wxWindow& control, const wxWindow& top)
{
    wxRect rect = control.GetRect();
    for (const wxWindow* parent = control.GetParent(); parent != nullptr && parent != &top;
         parent = parent->GetParent())
        rect.Offset(parent->GetPosition() + parent->GetClientAreaOrigin());
    return rect;
}

void Collect(wxWindow& window, std::vector<wxWindow*>& controls)
{
    for (wxWindow* child : window.GetChildren())
    {
        // Windows of their own (the value displays floating over a window) have their own frame.
        if (child->IsTopLevel() || !child->IsShown())
            continue;
        if (ShowsALabel(*child))
            controls.push_back(child);
        Collect(*child, controls);
    }
}

// The width the control's text needs. A push button's best width is at least the toolkit's default
// button width however short its text: a button the width its text needs, with the toolkit's own
// frame around it, says what the text needs.
int NeededWidth(wxWindow& control)
{
    if (dynamic_cast<const wxButton*>(&control) == nullptr)
        return control.GetBestSize().x;
    auto* fitting = new wxButton(control.GetParent(), wxID_ANY, control.GetLabel(), wxDefaultPosition,
                                 wxDefaultSize, wxBU_EXACTFIT);
    const int width = fitting->GetBestSize().x;
    fitting->Destroy();
    return width;
}

std::string Named(const wxWindow& control)
{
    return "\"" + control.GetLabel().utf8_string() + "\"";
}

}  // namespace

std::vector<std::string> CutLabels(wxWindow& window)
{
    std::vector<wxWindow*> controls;
    Collect(window, controls);
    const wxRect client(wxPoint(0, 0), window.GetClientSize());
    std::vector<std::string> cut;
    for (std::size_t i = 0; i < controls.size(); ++i)
    {
        wxWindow& control = *controls[i];
        const wxRect place = PlaceIn(control, window);
        if (const int needed = NeededWidth(control); control.GetSize().x < needed)
            cut.push_back(Named(control) + " is narrower than its text (" + std::to_string(control.GetSize().x) +
                          " of " + std::to_string(needed) + " pixels)");
        if (!client.Contains(place))
            cut.push_back(Named(control) + " reaches outside the window");
        for (std::size_t j = i + 1; j < controls.size(); ++j)
            if (place.Intersects(PlaceIn(*controls[j], window)))
                cut.push_back(Named(control) + " lies over " + Named(*controls[j]));
    }
    return cut;
}

}  // namespace testsupport
