#include "texts/ui/MenuTranslation.h"

#include <wx/menu.h>

#include <cctype>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/Text.h"
#include "texts/TextTable.h"

namespace
{

constexpr std::string_view kCtrlPrefix = "Ctrl+";
constexpr std::string_view kDots = "...";
// The main menu's captions write a "/" as this look-alike ("Load∕Save Reference"), since a "/" in
// a command's menu path starts a submenu.
constexpr std::string_view kSlash = "/";
constexpr std::string_view kSlashLookAlike = "\u2215";

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to)
{
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The table text for a normalised caption, or nothing when it has no English table text.
std::optional<std::string> TranslatedCaption(const std::string& caption, int language)
{
    // The table writes a plain "/"; a caption with the look-alike shows it in its translation too.
    const bool lookAlike = caption.find(kSlashLookAlike) != std::string::npos;
    const std::string words = lookAlike ? ReplaceAll(caption, kSlashLookAlike, kSlash) : caption;
    int id = FindTextId(words, -1, -1, LANGUAGE_ENGLISH);
    // A command that asks for more before it acts ends in "..."; the table may hold its words
    // without the dots ("Audio recorder" for "Audio recorder..."). English keeps such a caption.
    bool dots = false;
    if (id < 0 && language != LANGUAGE_ENGLISH && words.size() > kDots.size() && words.ends_with(kDots))
    {
        id = FindTextId(words.substr(0, words.size() - kDots.size()), -1, -1, LANGUAGE_ENGLISH);
        dots = true;
    }
    if (id < 0)
        return std::nullopt;
    std::string text = GetTextForLanguage(id, language);
    if (dots)
    {
        // A translation that ends in an abbreviation's full stop ("Impostazioni avanz.") shares
        // it with the dots.
        while (text.ends_with('.'))
            text.pop_back();
        text += kDots;
    }
    if (lookAlike)
        text = ReplaceAll(std::move(text), kSlash, kSlashLookAlike);
    // A caption translated into another language keeps its capital: "Save" shows "Speichern", not
    // the table's lower-case "speichern". English shows the table's own text.
    if (language != LANGUAGE_ENGLISH && std::isupper(static_cast<unsigned char>(caption.front())) != 0)
    {
        const std::string textFirst = platform::TruncateCharacters(text, 1);
        text = platform::ToUpperLatin1(textFirst) + text.substr(textFirst.size());
    }
    return text;
}

// The table text for a menu label, or nothing when the caption has no English table text. wx
// keeps the accelerator in the label after a tab; it is not part of the caption and is put back
// behind the translation, so the shortcut keeps working and showing.
std::optional<wxString> TranslatedLabel(const wxString& label, int language)
{
    std::string caption = label.utf8_string();
    std::string accelerator;
    if (const auto tab = caption.find('\t'); tab != std::string::npos)
    {
        accelerator = caption.substr(tab);
        caption.erase(tab);
    }
    const std::optional<std::string> text = TranslatedCaption(NormalizeMenuCaption(caption), language);
    if (!text)
        return std::nullopt;
    // A table text is shown as it stands: an "&" in it must not turn into a mnemonic.
    std::string translated;
    for (const char c : *text)
    {
        translated += c;
        if (c == '&')
            translated += '&';
    }
    return wxString::FromUTF8(translated + accelerator);
}

}  // namespace

std::string NormalizeMenuCaption(std::string caption)
{
    std::erase(caption, '&');
    if (const auto ctrl = caption.find(kCtrlPrefix); ctrl != std::string::npos)
    {
        // The key is one character, which may take more than one byte.
        const std::string_view rest = std::string_view(caption).substr(ctrl + kCtrlPrefix.size());
        const std::size_t keyBytes = platform::TruncateCharacters(rest, 1).size();
        caption.erase(ctrl, kCtrlPrefix.size() + keyBytes);
    }
    while (!caption.empty() && (caption.back() == '\t' || caption.back() == ' '))
        caption.pop_back();
    return caption;
}

std::string TranslateMenuCaption(const std::string& caption, int language)
{
    return TranslatedCaption(caption, language).value_or(caption);
}

void TranslateMenu(wxMenu* menu, int language)
{
    if (!menu)
        return;
    for (wxMenuItem* item : menu->GetMenuItems())
    {
        if (item->IsSeparator())
            continue;
        const wxString label = item->GetItemLabel();
        if (!label.empty())
        {
            if (const auto translated = TranslatedLabel(label, language))
                item->SetItemLabel(*translated);
        }
        if (item->IsSubMenu())
            TranslateMenu(item->GetSubMenu(), language);
    }
}

void TranslateMenu(wxMenuBar* menuBar, int language)
{
    if (!menuBar)
        return;
    for (std::size_t position = 0; position < menuBar->GetMenuCount(); ++position)
    {
        const wxString label = menuBar->GetMenuLabel(position);
        if (!label.empty())
        {
            if (const auto translated = TranslatedLabel(label, language))
                menuBar->SetMenuLabel(position, *translated);
        }
        TranslateMenu(menuBar->GetMenu(position), language);
    }
}
