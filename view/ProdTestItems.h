// The production test's item table: codes, names, limit files, units and kinds of the tested
// quantities, and the folder that holds the limit files. The measurement window's limit-curve
// overlays read it; the production test builds on it.
//
// Threads: user-interface thread only.
#pragma once

#include <array>
#include <string>

class CProdTestItems
{
public:
    static constexpr int kItemCount = 13;
    static constexpr int kSlotCount = 25;
    // Registry key and value of the limit folder.
    static constexpr const char* kRegistryKey = "SOFTWARE\\Halvek\\Tessarin\\Production Test";
    static constexpr const char* kFolderValue = "config path";
    static constexpr std::size_t kMaxFolderCharacters = 8192;

    CProdTestItems();

    // Codes 1..13; empty texts and kind -1 for any other code.
    static std::string GetItemName(int code);
    static std::string GetLimitFileName(int code);
    static std::string GetUnit(int code);
    // 0 dB, 1 per cent, 2 linear: the data format of the item's limit file.
    static int GetItemKind(int code);
    static bool HasFrequencyAxis(int code);
    // "lim:" and the item's name; empty for an item without a name.
    static std::string GetLimitCurveName(int code);
    // "Frequency [Hz]" for an item with a frequency axis, else empty.
    static std::string GetXCaption(int code);

    // The enable flag of the slot holding the code; -1 for a code not in the table.
    int IsEnabled(int code) const;
    void SetEnabled(int code, int flag);
    // Sets the flag of all slots.
    void EnableAll(int flag);

    // The limit folder: the stored "config path" once read, else the program folder.
    std::string GetLimitFolder() const;
    // The limit folder, "/", the item's limit file name.
    std::string GetLimitFilePath(int code) const;
    // True when the limit folder holds "auto_trace.lim": new windows run the unattended trace mode.
    bool HasAutoTrace() const;
    // The run's log of which tests a unit gets: one line "Test: <name> <state> file:<limit file>"
    // per item, the state "enabled", "not found" (enabled, its file missing) or "disabled"; an
    // empty line before and after the list.
    std::string TestListText() const;
    // Reads "config path" from the registry key (nothing when the key or value is missing).
    void ReadLimitFolder();
    // Each item's enable flag (a dword named by the item, the current flag as default) and the
    // limit folder (the current folder as default). Nothing when the key cannot be opened or made.
    void ReadProductionTestSettings();
    // Writes every item's flag and the limit folder; false when the key or a value cannot be written.
    bool WriteProductionTestSettings() const;

    std::string m_strLimitFolder;
    int m_nItemCount = kItemCount;
    std::array<int, kSlotCount> m_anCodes{};
    std::array<int, kSlotCount> m_abEnabled{};
};

// The program's one item table.
CProdTestItems& GetProdTestItems();
