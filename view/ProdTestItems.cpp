/*
 * Holds the fixed table of production test items together with the slots that list them, their
 * enable flags and the limit folder. Lookups go from an item code through Row to its table row;
 * file paths and the test list combine that row with the folder. Flags and folder are read from
 * and written to one registry key, where each flag is stored under its item's name. Callers of
 * GetProdTestItems share one instance, so a change made through it is seen by all of them.
 */
#include "view/ProdTestItems.h"

#include "common/RegistryValues.h"
#include "common/TextDataFiles.h"
#include "platform/Places.h"
#include "platform/Registry.h"
#include "texts/TextTable.h"

#include <algorithm>

namespace
{

// The name is also the registry value of the enable flag and part of the limit curve's name, so
// renaming an item loses its stored flag.
struct ItemRow
{
    const char* name;
    const char* file;
    const char* unit;
    int kind;
    bool frequencyAxis;
};

// A row's position is its code minus 1. Inserting or moving a row changes the codes of those after
// it.
constexpr ItemRow kItems[CProdTestItems::kItemCount] = {
    {"THD", "THD.lim", "%", 1, true},
    {"THDN", "THDN.lim", "%", 1, true},
    {"Sensitivity", "sensitivity.lim", "dB", 0, true},
    {"Freq. resp. low", "frequency_response_lower.lim", "dB", 0, true},
    {"Freq. resp. high", "frequency_response_upper.lim", "dB", 0, true},
    {"Freq. resp. MLS low", "frequency_response_MLS_lower.lim", "dB", 0, true},
    {"Freq. resp. MLS high", "frequency_response_MLS_upper.lim", "dB", 0, true},
    {"Freq. resp. ref", "frequency_response_reference.lim", "dB", 0, true},
    {"polarity", "polarity.lim", "", 2, false},
    {"Balance", "balance.lim", "dB", 0, false},
    {"Routing", "LR_routing.lim", "", 2, false},
    {"FFT size", "FFTsizes.lim", "dB", 2, true},
    {"Settling time", "Settlingtimes.lim", "ms", 2, true},
};

const ItemRow* Row(int code)
{
    // Codes start at 1. The check also turns away the -1 of unused slots, so the lookups below can
    // answer with empty texts or -1.
    if (code < 1 || code > CProdTestItems::kItemCount)
        return nullptr;
    return &kItems[code - 1];
}

}  // namespace

CProdTestItems::CProdTestItems()
{
    // All 25 slots are marked unused first, then the first 13 receive the codes 1 to 13. Flags
    // start at 1 in every slot, used or not.
    m_anCodes.fill(-1);
    for (int i = 0; i < kItemCount; ++i)
        m_anCodes[static_cast<std::size_t>(i)] = i + 1;
    m_abEnabled.fill(1);
}

std::string CProdTestItems::GetItemName(int code)
{
    const ItemRow* row = Row(code);
    return row ? row->name : "";
}

std::string CProdTestItems::GetLimitFileName(int code)
{
    const ItemRow* row = Row(code);
    return row ? row->file : "";
}

std::string CProdTestItems::GetUnit(int code)
{
    const ItemRow* row = Row(code);
    return row ? row->unit : "";
}

int CProdTestItems::GetItemKind(int code)
{
    const ItemRow* row = Row(code);
    return row ? row->kind : -1;
}

bool CProdTestItems::HasFrequencyAxis(int code)
{
    const ItemRow* row = Row(code);
    return row && row->frequencyAxis;
}

std::string CProdTestItems::GetLimitCurveName(int code)
{
    const std::string name = GetItemName(code);
    // An unknown code gives an empty text rather than a bare "lim:".
    return name.empty() ? std::string() : "lim:" + name;
}

std::string CProdTestItems::GetXCaption(int code)
{
    constexpr int kTextFrequency = 1000030;
    return HasFrequencyAxis(code) ? GetText(kTextFrequency) + " [Hz]" : std::string();
}

// Searches the slots by code instead of computing the slot, so it works for any order of the
// codes. The first match counts.
int CProdTestItems::IsEnabled(int code) const
{
    // The unused slots hold -1, which names no item.
    if (code < 0)
        return -1;
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (m_anCodes[static_cast<std::size_t>(slot)] == code)
            return m_abEnabled[static_cast<std::size_t>(slot)];
    return -1;
}

void CProdTestItems::SetEnabled(int code, int flag)
{
    // A code of -1 would match every unused slot and overwrite their flags.
    if (code < 0)
        return;
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (m_anCodes[static_cast<std::size_t>(slot)] == code)
            m_abEnabled[static_cast<std::size_t>(slot)] = flag;
}

void CProdTestItems::EnableAll(int flag)
{
    m_abEnabled.fill(flag);
}

std::string CProdTestItems::GetLimitFolder() const
{
    // An empty member stands for the program folder, which is looked up anew on each call.
    return m_strLimitFolder.empty() ? platform::ProgramFolder().string() : m_strLimitFolder;
}

std::string CProdTestItems::GetLimitFilePath(int code) const
{
    return GetLimitFolder() + "/" + GetLimitFileName(code);
}

std::string CProdTestItems::TestListText() const
{
    std::string text = "\n";
    // The item count is a public member, so it is limited to the slots before it serves as an
    // index bound.
    const int rows = std::clamp(m_nItemCount, 0, kSlotCount);
    for (int row = 0; row < rows; ++row)
    {
        const int code = m_anCodes[static_cast<std::size_t>(row)];
        const std::string path = GetLimitFilePath(code);
        // Only a flag of exactly 1 counts as enabled, and the limit file is looked for only then;
        // a disabled item never reads "not found".
        const char* state = IsEnabled(code) != 1 ? "disabled" : FileExists(path) ? "enabled" : "not found";
        text += "Test: " + GetItemName(code) + " " + state + " file:" + path + "\n";
    }
    return text + "\n";
}

bool CProdTestItems::HasAutoTrace() const
{
    return FileExists(GetLimitFolder() + "/auto_trace.lim") != 0;
}

void CProdTestItems::ReadLimitFolder()
{
    const platform::RegistryKey key = platform::RegistryKey::Open(kRegistryKey, false);
    if (!key)
        return;
    const auto value = key.ReadValue(kFolderValue);
    // A value of another type or above the length limit is ignored, and the folder stays as it
    // was.
    if (value && value->type == platform::RegistryType::String && value->data.size() <= kMaxFolderCharacters)
        m_strLimitFolder = value->data;
}

void CProdTestItems::ReadProductionTestSettings()
{
    const platform::RegistryKey key = platform::RegistryKey::Open(kRegistryKey, true);
    if (!key)
        return;
    for (int i = 0; i < m_nItemCount && i < kSlotCount; ++i)
    {
        const int code = m_anCodes[static_cast<std::size_t>(i)];
        int flag = IsEnabled(code);
        // The current flag is both the preset and the default, so an item without a stored value
        // keeps its setting.
        ReadRegDword(key, GetItemName(code), &flag, flag);
        SetEnabled(code, flag);
    }
    // One character more than the longest folder, leaving room for the terminating null.
    std::string buffer(kMaxFolderCharacters + 1, '\0');
    ReadRegString(key, kFolderValue, buffer, m_strLimitFolder);
    // Cuts the text at the first null. Taking the whole buffer would keep its padding, and an
    // empty folder would no longer count as empty in GetLimitFolder.
    m_strLimitFolder = buffer.c_str();
}

bool CProdTestItems::WriteProductionTestSettings() const
{
    const platform::RegistryKey key = platform::RegistryKey::Open(kRegistryKey, true);
    if (!key)
        return false;
    bool written = true;
    for (int i = 0; i < m_nItemCount && i < kSlotCount; ++i)
    {
        const int code = m_anCodes[static_cast<std::size_t>(i)];
        // The write stands before the && so that it still runs after an earlier failure; one
        // failed value does not keep the others from being stored.
        written = WriteRegDword(key, GetItemName(code), IsEnabled(code)) == 0 && written;
    }
    return WriteRegString(key, kFolderValue, m_strLimitFolder) == 0 && written;
}

CProdTestItems& GetProdTestItems()
{
    // Built on the first call and kept until the program ends.
    static CProdTestItems items;
    return items;
}
