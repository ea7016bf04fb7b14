#include "platform/ui/SpinText.h"

#include "platform/NumberFormat.h"
#include "platform/ui/ToolkitFunction.h"

#include <string_view>

#include <wx/spinctrl.h>

namespace platform::ui
{
namespace
{

// The toolkit's answers of a spin field's "input" signal, and its policy that keeps the number
// when the text is not a valid one.
constexpr int kInputConverted = 1;
constexpr int kInputError = -1;
constexpr int kUpdateIfValid = 1;

struct TypedText
{
    // Set when the text was refused: the field's redisplay of its number then leaves the text.
    bool keep = false;
};

int OnInput(void* spin, double* value, void* data)
{
    using TextCall = const char* (*)(void*);
    using RangeCall = void (*)(void*, double*, double*);
    static const auto text = ToolkitFunction<TextCall>("gtk_entry_get_text");
    static const auto range = ToolkitFunction<RangeCall>("gtk_spin_button_get_range");
    if (!text || !range)
        return 0;  // the toolkit's own reading
    double min = 0;
    double max = 0;
    range(spin, &min, &max);
    long long read = 0;
    if (ParseSpinText(text(spin), read) && read >= min && read <= max)
    {
        *value = static_cast<double>(read);
        return kInputConverted;
    }
    static_cast<TypedText*>(data)->keep = true;
    return kInputError;
}

int OnOutput(void* /*spin*/, void* data)
{
    auto* typed = static_cast<TypedText*>(data);
    const bool keep = typed->keep;
    typed->keep = false;
    return keep ? 1 : 0;  // 0: the toolkit shows the number
}

void Forget(void* data, void* /*closure*/)
{
    delete static_cast<TypedText*>(data);
}

}  // namespace

bool ParseSpinText(const char* text, long long& value)
{
    std::string_view view(text != nullptr ? text : "");
    const std::size_t first = view.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return false;
    view = view.substr(first, view.find_last_not_of(" \t") - first + 1);
    std::size_t used = 0;
    const long long read = ParseInt64(view, &used);
    if (used == 0 || used != view.size())
        return false;
    value = read;
    return true;
}

void KeepTypedSpinText(wxSpinCtrl& spin)
{
    using PolicyCall = void (*)(void*, int);
    static const auto policy = ToolkitFunction<PolicyCall>("gtk_spin_button_set_update_policy");
    void* const widget = spin.GetHandle();
    if (!policy || !widget)
        return;
    auto* typed = new TypedText;
    if (!ConnectSignal(widget, "input", reinterpret_cast<SignalHandler>(&OnInput), typed, &Forget))
    {
        delete typed;
        return;
    }
    ConnectSignal(widget, "output", reinterpret_cast<SignalHandler>(&OnOutput), typed);
    policy(widget, kUpdateIfValid);
}

}  // namespace platform::ui
