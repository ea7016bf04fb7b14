/*
 * Holds the menu trees and command strings in English and German, and maps toolkit ids back to
 * command ids. A language code picks a menu resource, from which a fresh tree of entries is built;
 * a command chosen there comes back as a folded id and is unfolded by search. Strings take another
 * path: the two constant tables are handed to the shared string lookup once, and later reads go
 * through that lookup with English as the fallback. Installation therefore belongs before the
 * first string is read. In each of these choices, whatever is not German ends in English.
 */
#include "generator_app/GeneratorMenus.h"

#include "generator_app/GeneratorCommands.h"

#include <array>

using namespace generator_ids;

namespace
{

// The empty item list together with a non-zero id marks a plain command; an id of 0 here would
// read as a popup.
GeneratorMenuEntry Item(const char* caption, unsigned id)
{
    return {caption, id, {}};
}

// Value initialisation leaves the caption empty and the id 0, which is the pair that means a
// separator. A popup also has id 0, so a reader of the tree has to look at the caption as well.
GeneratorMenuEntry Separator()
{
    return {};
}

// The list is taken by value and moved into the entry, so nesting a popup inside another adds no
// further copy at this step. The caption must not be empty, or the entry would look like a
// separator.
GeneratorMenuEntry Popup(const char* caption, std::vector<GeneratorMenuEntry> items)
{
    return {caption, 0, std::move(items)};
}

// Text before the newline is the status-bar prompt and text after it the tooltip: kStop gives
// "Stops the generator" and "Stop". An entry without a newline, such as kVolume, has a prompt but
// an empty tooltip. The array lives as long as the program, so spans over it stay valid.
constexpr std::array kEnglishStrings{
    StringTableEntry{kTitleString, "Pulvera"},
    StringTableEntry{kShowGenerator, "Set the parameters for the generator"},
    StringTableEntry{kStart, "Start the signal generator\nStart"},
    StringTableEntry{kStop, "Stops the generator\nStop"},
    StringTableEntry{kWriteWaveFile, "Writes a Wave file with the current settings"},
    StringTableEntry{kSoundCardSettings, "Select the audio device"},
    StringTableEntry{kPulseWidths, "Sets the pulse widths for rectangular signals"},
    StringTableEntry{kSaveSettings, "Save settings\nSave settings"},
    StringTableEntry{kLoadSettings, "Load settings\nLoad settings"},
    StringTableEntry{kSaveConfig, "Save configuration to .ini file"},
    StringTableEntry{kLoadConfig, "Load configuration from .ini file"},
    StringTableEntry{kBurstGenerator, "Adjust settings for Burst generator"},
    StringTableEntry{kDefaultSettings, "Sets the signal generator to default settings\ndefault settings"},
    StringTableEntry{kVolume, "Sets the volume manually"},
    StringTableEntry{kPlayWaveFile, "Plays a .wav file"},
    StringTableEntry{kFreeFilter, "Apply digital filter"},
    StringTableEntry{kRiaaFilter, "RIAA and inverse RIAA filtering"},
    StringTableEntry{kStatistics, "Show signal statistics RMS/Crest/Peak"},
    StringTableEntry{kDistortion, "Apply nonlinear distortion"},
    StringTableEntry{kCrestFactor, "Adjust the Crest factor"},
    StringTableEntry{kGaussGenerator, "Use white Gaussian noise generator"},
    StringTableEntry{kFrequencySlider, "Large resizable frequency slider"},
    StringTableEntry{kFreqPresets, "Frequency presets"},
    StringTableEntry{kFm, "Frequency Modulation"},
    StringTableEntry{kAm, "Amplitude Modulation"},
    StringTableEntry{kDcOffset, "DC offset"},
    StringTableEntry{kAdvSettings, "Special options"},
    StringTableEntry{kPiano, "Virtual piano keyboard."},
    StringTableEntry{kLanguage, "Change the default language"},
    StringTableEntry{kLanguageAtNextStart,
                     "The new language takes effect when Pulvera is started again. Tessarin uses it too."},
    StringTableEntry{kAppAbout, "Display program information, version number and copyright\nAbout"},
    StringTableEntry{kAppExit, "Quit the application\nExit"},
    StringTableEntry{kViewToolbar, "Show or hide the toolbar\nToggle ToolBar"},
    StringTableEntry{kViewStatusBar, "Show or hide the status bar\nToggle StatusBar"},
};

// Carries the same ids as the English table. Keep the two in step when adding a command: an id
// present only in English still shows through the fallback in GeneratorString, but one present
// only here has no English text to fall back on.
constexpr std::array kGermanStrings{
    StringTableEntry{kTitleString, "Pulvera"},
    StringTableEntry{kShowGenerator, "Parameter des Generators einstellen"},
    StringTableEntry{kStart, "Signalgenerator starten\nStart"},
    StringTableEntry{kStop, "Generator anhalten\nStopp"},
    StringTableEntry{kWriteWaveFile, "Schreibt eine Wave-Datei mit den aktuellen Einstellungen"},
    StringTableEntry{kSoundCardSettings, "Audiogerät wählen"},
    StringTableEntry{kPulseWidths, "Pulsbreiten für Rechtecksignale einstellen"},
    StringTableEntry{kSaveSettings, "Einstellungen speichern\nEinstellungen speichern"},
    StringTableEntry{kLoadSettings, "Einstellungen laden\nEinstellungen laden"},
    StringTableEntry{kSaveConfig, "Konfiguration in .ini-Datei speichern"},
    StringTableEntry{kLoadConfig, "Konfiguration aus .ini-Datei laden"},
    StringTableEntry{kBurstGenerator, "Einstellungen des Burst-Generators"},
    StringTableEntry{kDefaultSettings,
                     "Setzt den Signalgenerator auf die Standardeinstellungen\nStandardeinstellungen"},
    StringTableEntry{kVolume, "Lautstärke von Hand einstellen"},
    StringTableEntry{kPlayWaveFile, "Spielt eine .wav-Datei ab"},
    StringTableEntry{kFreeFilter, "Digitales Filter anwenden"},
    StringTableEntry{kRiaaFilter, "RIAA- und inverse RIAA-Filterung"},
    StringTableEntry{kStatistics, "Signalstatistik anzeigen RMS/Crest/Spitze"},
    StringTableEntry{kDistortion, "Nichtlineare Verzerrung anwenden"},
    StringTableEntry{kCrestFactor, "Crestfaktor einstellen"},
    StringTableEntry{kGaussGenerator, "Weißes gaußsches Rauschen verwenden"},
    StringTableEntry{kFrequencySlider, "Großer Frequenzschieber mit veränderbarer Größe"},
    StringTableEntry{kFreqPresets, "Frequenzvorgaben"},
    StringTableEntry{kFm, "Frequenzmodulation"},
    StringTableEntry{kAm, "Amplitudenmodulation"},
    StringTableEntry{kDcOffset, "Gleichspannungsanteil"},
    StringTableEntry{kAdvSettings, "Besondere Optionen"},
    StringTableEntry{kPiano, "Virtuelle Klaviertastatur."},
    StringTableEntry{kLanguage, "Standardsprache ändern"},
    StringTableEntry{
        kLanguageAtNextStart,
        "Die neue Sprache gilt ab dem nächsten Start von Pulvera. Tessarin verwendet sie ebenfalls."},
    StringTableEntry{kAppAbout, "Programminformationen, Versionsnummer und Copyright anzeigen\nInfo"},
    StringTableEntry{kAppExit, "Anwendung beenden\nBeenden"},
    StringTableEntry{kViewToolbar, "Symbolleiste ein- oder ausblenden\nSymbolleiste"},
    StringTableEntry{kViewStatusBar, "Statusleiste ein- oder ausblenden\nStatusleiste"},
};

}  // namespace

// Builds a new tree on each call, so the caller owns the result and may change captions without
// touching later calls. An ampersand in a caption marks the access key that follows it, and text
// after a tab is the shortcut.
std::vector<GeneratorMenuEntry> GeneratorMenu(unsigned resource)
{
    if (resource == kMenuGerman)
    {
        // Without an Edit popup the positions shift: DSP is at index 1 here but at index 2 in the
        // English menu. Find a popup by its contents or caption rather than by a fixed index.
        return {
            Popup(
                "&Datei",
                {Item("Wave-Datei &schreiben", kWriteWaveFile), Item("Wave-Datei &abspielen", kPlayWaveFile),
                 Separator(), Item("So&undkarten-Einstellungen", kSoundCardSettings),
                 Item("&Lautsprecher wählen", kSelectSpeaker), Item("&Pulsbreiten", kPulseWidths),
                 Item("&Burst-Generator", kBurstGenerator), Item("&Gauß-Generator", kGaussGenerator),
                 Item("&Erweiterte Einstellungen", kAdvSettings), Separator(),
                 Item("Konfiguration spei&chern", kSaveConfig), Item("&Konfiguration laden", kLoadConfig),
                 Separator(), Item("Sp&rache", kLanguage), Separator(), Item("B&eenden", kAppExit)}),
            Popup("DS&P",
                  {Item("&Lautstärke", kVolume),
                   Popup("&Filter", {Item("&Freies Filter", kFreeFilter), Item("&RIAA", kRiaaFilter)}),
                   Popup("&Effekte", {Item("&Verzerrung", kDistortion)}), Item("F&M", kFm), Item("&AM", kAm),
                   Item("&Gleichspannungsanteil", kDcOffset), Item("&Crestfaktor", kCrestFactor)}),
            Popup("&Ansicht",
                  {Item("&Symbolleiste", kViewToolbar), Item("S&tatusleiste", kViewStatusBar), Separator(),
                   Item("&Generator", kShowGenerator), Item("St&atistik", kStatistics),
                   Item("&Frequenzschieber", kFrequencySlider), Item("&Lautstärkeschieber", kVolumeSlider),
                   Item("&Balanceschieber", kBalanceSlider), Item("Frequenz&vorgaben", kFreqPresets),
                   Item("&Klavier", kPiano)}),
            Popup("&Hilfe", {Item("&Info über Pulvera...", kAppAbout)}),
        };
    }
    // Reached for kMenuEnglish and equally for an unknown resource number, so the result is never
    // an empty menu.
    return {
        Popup("&File",
              {Item("&Write Wave file", kWriteWaveFile), Item("&Play Wave file", kPlayWaveFile), Separator(),
               Item("&SoundCard Settings", kSoundCardSettings), Item("Select Spea&ker", kSelectSpeaker),
               Item("P&ulse widths", kPulseWidths), Item("&Burst generator", kBurstGenerator),
               Item("&Gauss generator", kGaussGenerator), Item("A&dv. settings", kAdvSettings), Separator(),
               Item("Sa&ve config", kSaveConfig), Item("&Load config", kLoadConfig), Separator(),
               Item("La&nguage", kLanguage), Separator(), Item("E&xit", kAppExit)}),
        Popup("&Edit", {Item("&Undo\tCtrl+Z", kEditUndo), Separator(), Item("Cu&t\tCtrl+X", kEditCut),
                        Item("&Copy\tCtrl+C", kEditCopy), Item("&Paste\tCtrl+V", kEditPaste)}),
        Popup("DS&P", {Item("&Volume", kVolume),
                       Popup("&Filter", {Item("&Free filter", kFreeFilter), Item("&RIAA", kRiaaFilter)}),
                       Popup("&Effects", {Item("&Distortion", kDistortion)}), Item("F&M", kFm),
                       Item("&AM", kAm), Item("D&C offset", kDcOffset), Item("C&rest factor", kCrestFactor)}),
        Popup("&View", {Item("&Toolbar", kViewToolbar), Item("&Status Bar", kViewStatusBar), Separator(),
                        Item("&Generator", kShowGenerator), Item("S&tatistics", kStatistics),
                        Item("&Frequency slider", kFrequencySlider), Item("&Volume slider", kVolumeSlider),
                        Item("&Balance slider", kBalanceSlider), Item("Freq. &presets", kFreqPresets),
                        Item("P&iano", kPiano)}),
        Popup("&Help", {Item("&About Pulvera...", kAppAbout)}),
    };
}

// Adding 0x8000 back would not do, because a small id may never have been folded: kPiano, 25002,
// passes through WxId unchanged, while 26624 stands for kViewToolbar, 59392. The search folds each
// known id and compares instead. A new command must be added to the list, or its events come back
// as 0.
unsigned generator_ids::FromWxId(int wxId)
{
    // Every command of the program, so that a folded id finds its own.
    static constexpr unsigned kAll[] = {
        kShowGenerator, kStart,        kStop,           kWriteWaveFile,   kSoundCardSettings,
        kSelectSpeaker, kPulseWidths,  kBurstGenerator, kDefaultSettings, kVolume,
        kPlayWaveFile,  kFreeFilter,   kRiaaFilter,     kStatistics,      kAm,
        kDistortion,    kCrestFactor,  kGaussGenerator, kFrequencySlider, kFm,
        kDcOffset,      kFreqPresets,  kLoadConfig,     kSaveConfig,      kAdvSettings,
        kLanguage,      kVolumeSlider, kBalanceSlider,  kPiano,           kLoadSettings,
        kSaveSettings,  kEditUndo,     kEditCut,        kEditCopy,        kEditPaste,
        kAppAbout,      kAppExit,      kViewToolbar,    kViewStatusBar};
    // The first match wins, so two ids that fold to the same value would hide the later one. For
    // example, 4 matches kStart, since 32772 - 32768 = 4.
    for (unsigned id : kAll)
        if (WxId(id) == wxId)
            return id;
    // No command uses 0, so callers can take it as "not one of ours".
    return 0;
}

// Reads through the shared lookup rather than from the arrays above, so it depends on
// InstallGeneratorStrings having run.
std::string GeneratorString(unsigned id)
{
    std::string text = LoadStringForLanguage(id, LanguageToLangId());
    // An empty text counts as missing, so a blank translation also shows the English string. If
    // English has none either, the result of that second lookup is returned as it is.
    if (text.empty())
        text = LoadStringForLanguage(id, LANGID_ENGLISH_US);
    return text;
}

// The result is meant for GeneratorMenu. Negative or unknown codes are accepted and give the
// English menu.
unsigned GeneratorMenuResource(int language)
{
    return language == 1 ? kMenuGerman : kMenuEnglish;
}

// The span points into the constant arrays, so it needs no owner. An unknown language id yields
// the English table, not an empty span, so a caller cannot tell from the result that a language
// has no table of its own.
std::span<const StringTableEntry> GeneratorStringTable(std::uint16_t langId)
{
    if (langId == LANGID_GERMAN)
        return kGermanStrings;
    return kEnglishStrings;
}

void InstallGeneratorStrings()
{
    // English goes in under the same language id that GeneratorString falls back to; changing one
    // without the other would break the fallback.
    SetStringTable(LANGID_ENGLISH_US, kEnglishStrings);
    SetStringTable(LANGID_GERMAN, kGermanStrings);
}
