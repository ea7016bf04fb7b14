/*
 * Builds and serves the longer user-interface texts, such as wizard introductions, volume
 * instructions and error messages, each in English, German and Italian. LongText is the way in:
 * its first call has BuildLongTexts assemble the whole map from id to bodies, and later calls read
 * that map. Texts that share passages are composed from common constants and helper functions, so
 * one edit can change several ids. The order English, German, Italian inside an entry is a
 * contract with the index that LongText computes from the language code.
 */
#include "texts/LongTexts.h"

#include <array>
#include <map>

#include "texts/TextTable.h"

namespace
{

// English, German and Italian body of one long text.
using Bodies = std::array<std::string, 3>;

// The wizard introductions share their frame: an introduction paragraph, the list of steps and
// the closing line.
struct WizardFrame
{
    // Starts with a line break because the introduction paragraphs already end in one; together
    // they leave a blank line before the heading.
    const char* stepsHeading;
    // Starts with a line break for the same reason: the last step ends its own line, so this one
    // produces the blank line after the list.
    const char* closing;
};

constexpr WizardFrame kEnglishFrame = {
    "\nThis measurement requires the following steps:\n",
    "\nAll other parameters are set automatically.\n",
};
constexpr WizardFrame kGermanFrame = {
    "\nDiese Messung umfasst die folgenden Schritte:\n",
    "\nAlle weiteren Parameter werden automatisch eingestellt.\n",
};
constexpr WizardFrame kItalianFrame = {
    "\nQuesta misura richiede i seguenti passi:\n",
    "\nTutti gli altri parametri vengono impostati automaticamente.\n",
};

// Joins introduction, heading, steps and closing in that order and adds no separators or numbers
// of its own. Each step must therefore bring its number and its final line break, as in "2)
// ...\n"; a step without the break would run into the next one. No step may be a null pointer,
// since each is appended as a C string.
std::string Introduction(const WizardFrame& frame, const std::string& introduction,
                         std::initializer_list<const char*> steps)
{
    // The sum is a new string, so the caller's introduction stays unchanged.
    std::string text = introduction + frame.stepsHeading;
    // The list order is the display order. An empty list is accepted and puts the closing line
    // directly after the heading.
    for (const char* step : steps)
        text += step;
    return text + frame.closing;
}

// Reverberation time --------------------------------------------------------------------------

const char* const kEnglishReverbIntro =
    "Welcome to the easy measurement wizard.\n\nThis step-by-step measurement wizard will guide through to "
    "the measurement of reverberation time.\n";
// Shared by texts 1, 26 and 27, so it must stay neutral about how the room is excited; text 27
// appends its description of the method behind it.
const char* const kGermanReverbIntro =
    "Willkommen beim Assistenten für einfache Messungen.\n\nDieser Assistent führt Sie Schritt für Schritt "
    "durch die Messung der Nachhallzeit.\n";
const char* const kItalianReverbIntro =
    "Benvenuti nella procedura guidata per le misure semplificate.\n\nQuesta procedura guidata vi "
    "accompagnerà passo dopo passo nella misura del tempo di riverberazione.\n";

// Serves texts 1 and 27, so a change to these steps shows up in both.
std::string EnglishReverbWizard()
{
    // The numbers are typed into the steps: inserting or removing one means renumbering those
    // after it, here and in the German and Italian lists.
    return Introduction(kEnglishFrame, kEnglishReverbIntro,
                        {"1) Connection of loudspeaker/microphone and positioning\n",
                         "2) Selection of path to store the results\n", "3) Optional calibrating\n",
                         "4) Guided adjustment of volume and gain\n"});
}

// A named list because texts 1 and 27 both pass it. An initializer_list only refers to its
// elements; at namespace scope the array behind it lives as long as the program, so passing the
// list by value is fine. Returning such a list from a function would leave it dangling.
const std::initializer_list<const char*> kGermanReverbSteps = {
    "1) Anschluss und Aufstellung von Lautsprecher und Mikrofon\n",
    "2) Auswahl des Ordners, in dem die Ergebnisse gespeichert werden\n",
    "3) Kalibrierung (optional)\n",
    "4) Geführte Einstellung von Lautstärke und Eingangsverstärkung\n",
};

// Counterpart of EnglishReverbWizard, likewise used by texts 1 and 27.
std::string ItalianReverbWizard()
{
    return Introduction(
        kItalianFrame, kItalianReverbIntro,
        {"1) Collegamento e posizionamento di altoparlante e microfono\n",
         "2) Scelta della cartella in cui salvare i risultati\n", "3) Calibrazione (facoltativa)\n",
         "4) Regolazione guidata di volume e guadagno d'ingresso\n"});
}

// Volume adjustment ---------------------------------------------------------------------------

const char* const kEnglishLoudWarning =
    "!!!! High volume can easly damage your equipment !!!!\n !!!! Wear ear protection !!!!\n";
// Kept apart from the instructions because texts 6 and 31 both close with it, after differing
// middle parts.
const char* const kGermanLoudWarning =
    "!!!! Eine zu hohe Lautstärke kann Ihre Geräte leicht beschädigen !!!!\n !!!! Tragen Sie einen "
    "Gehörschutz !!!!\n";
// The leading line break follows the one that ends kGermanAdjustVolume, which sets this advice off
// as its own paragraph.
const char* const kGermanStartLow =
    "\nBeginnen Sie mit geringer Lautstärke und erhöhen Sie sie langsam und mit Bedacht.\n";
// Begins with a space because texts 6 and 31 each put their own opening sentence directly in front
// of it.
const char* const kGermanAdjustVolume =
    " Bitte stellen Sie die analoge Lautstärke sehr vorsichtig ein.\nBenötigt wird ein möglichst hoher "
    "Pegel bei geringer Verzerrung.\n";

// Gives the English body of texts 6 and 31.
std::string EnglishVolumeAdjustment()
{
    // The explicit std::string is needed: kEnglishLoudWarning is a pointer, not a literal, so the
    // compiler can't merge it with the literals, and two character pointers can't be added.
    return std::string(
               "You will now here a sine tone with 1kHz. Please adjust the analog volume very carefully.\n"
               "You will need maximum level but with low distortion.\n") +
           kEnglishLoudWarning;
}

// Gives the Italian body of texts 6 and 31. The warning is written out here instead of coming from
// a constant, so this is the one place to edit it.
std::string ItalianVolumeAdjustment()
{
    return "Ora si sentirà un tono sinusoidale a 1kHz. Regolare il volume analogico con molta cautela.\n"
           "Occorre il livello massimo, ma con una distorsione ridotta.\n"
           "!!!! Un volume elevato può danneggiare facilmente l'apparecchiatura !!!!\n"
           " !!!! Indossare protezioni per l'udito !!!!\n";
}

// Fills the map with one assignment per id. The ids have gaps, and LongText answers a missing one
// with an empty string. Assigning an id twice would silently keep the later text, so check that a
// new number is free.
std::map<int, Bodies> BuildLongTexts()
{
    std::map<int, Bodies> texts;

    // Three bodies are expected per entry. A fourth would not compile, but a forgotten one leaves
    // an empty string at the end, which would show as a blank Italian text.
    texts[1] = {EnglishReverbWizard(), Introduction(kGermanFrame, kGermanReverbIntro, kGermanReverbSteps),
                ItalianReverbWizard()};

    texts[3] = {"Assistant is already running. Do you want to abort it?",
                "Der Assistent läuft bereits. Möchten Sie ihn abbrechen?",
                "La procedura guidata è già in esecuzione. Interromperla?"};

    texts[4] = {
        "Do you want to calibrate the measurement chain now?\n"
        "Calibration is optional, but it helps to analyse the ambient noise.\n"
        "Answer 'No' if the system is already calibrated.\n"
        "For calibration connect the sound level calibrator to the microphone and press 'OK'.\n",
        "Möchten Sie die Messkette jetzt kalibrieren?\n"
        "Die Kalibrierung ist optional, erleichtert aber die Analyse des Umgebungsgeräuschs.\n"
        "Antworten Sie mit 'Nein', wenn das System bereits kalibriert ist.\n"
        "Setzen Sie zum Kalibrieren den Schallkalibrator auf das Mikrofon und drücken Sie 'OK'.\n",
        "Calibrare ora la catena di misura?\n"
        "La calibrazione è facoltativa, ma facilita l'analisi del rumore ambientale.\n"
        "Rispondere 'No' se il sistema è già calibrato.\n"
        "Per la calibrazione applicare il calibratore acustico al microfono e premere 'OK'.\n"};

    texts[5] = {
        "We will now measure the ambient noise level. Please reduce any noise sources if possible.\n"
        "e.g. close windows/doors or shutdown air conditioning systems\n"
        "The measurement will take 5s.\n"
        "If you are ready press 'OK'",
        "Jetzt wird das Umgebungsgeräusch gemessen.\n"
        "Bitte verringern Sie alle Störgeräuschquellen: Schließen Sie Fenster und Türen und schalten "
        "Sie die Klimaanlage aus.\n"
        "Die Messung dauert 5s.\n"
        "Drücken Sie 'OK', um zu beginnen.\n",
        "Ora verrà misurato il rumore ambientale.\n"
        "Ridurre tutte le sorgenti di rumore: chiudere porte e finestre e spegnere l'impianto di "
        "climatizzazione.\n"
        "La misura durerà 5s.\n"
        "Premere 'OK' per iniziare.\n"};

    // The German body is assembled from opening sentence, adjustment, start-low advice, liability
    // note and warning. It starts as a std::string so that the following pointers can be appended
    // with +.
    texts[6] = {EnglishVolumeAdjustment(),
                std::string("Sie hören jetzt einen Sinuston mit 1kHz.") + kGermanAdjustVolume +
                    kGermanStartLow +
                    "\nDer Hersteller übernimmt keine Haftung für Schäden, die durch einen zu hohen Pegel "
                    "entstehen.\n\n" +
                    kGermanLoudWarning,
                ItalianVolumeAdjustment()};

    texts[7] = {"If the level is adjusted and both meters are green press 'OK' to continue\n",
                "Wenn der Pegel eingestellt ist und beide Anzeigen grün sind, drücken Sie 'OK', um "
                "fortzufahren.\n",
                "Quando il livello è regolato ed entrambi gli indicatori sono verdi, premere 'OK' per "
                "continuare\n"};

    // Texts 8 to 11 cover the ways the sine signal can be unusable: not found, distorted, too high
    // or too low.
    texts[8] = {"Sorry, I can't find the sine signal. Please check the connections or mixer settings",
                "Das Sinussignal wurde leider nicht gefunden. Bitte überprüfen Sie die Verbindungen oder "
                "die Einstellungen des Mischpults",
                "Spiacenti, il segnale sinusoidale non è stato trovato. Controllare i collegamenti o le "
                "impostazioni del mixer"};

    // A printf-style pattern that LongText returns unfilled. It takes two floating-point values,
    // decibels first and percent second, and %% prints one percent sign: -38.5 and 1.189 give
    // "(-38.50dB 1.189%)". Translations must keep the same placeholders in the same order, because
    // the arguments don't depend on the language.
    texts[9] = {
        "The sine signal is not clean. THD+N (%.2fdB %.3f%%) is too low. Please check your setup. It "
        "might be caused by distortion or other noise sources.",
        "Das Sinussignal ist nicht sauber. THD+N (%.2fdB %.3f%%) ist unzureichend. Bitte überprüfen "
        "Sie Ihren Aufbau. Ursache können Verzerrungen oder andere Störquellen sein.",
        "Il segnale sinusoidale non è pulito. Il valore THD+N (%.2fdB %.3f%%) è insufficiente. "
        "Controllare la configurazione. La causa potrebbe essere la distorsione o altre sorgenti di "
        "rumore."};

    texts[10] = {
        "The input level is too high, which might cause clipping. Please reduce the input gain (not "
        "the volume) and repeat\n",
        "Der Eingangspegel ist zu hoch, das Signal kann übersteuern. Bitte verringern Sie die "
        "Eingangsverstärkung (nicht die Lautstärke) und wiederholen Sie den Vorgang\n",
        "Il livello d'ingresso è troppo alto e potrebbe causare saturazione. Ridurre il guadagno "
        "d'ingresso (non il volume) e ripetere\n"};

    // Also a pattern with two floating-point values: the required headroom comes first, the
    // current one second. With 20 and 12.34 the text reads "at least 20.0dB" and later "12.3dB". A
    // translation that swaps the two sentences would swap the meaning of the numbers.
    texts[11] = {
        "The sine signal level is too low. We need at least %.1fdB headroom against the noise floor. "
        "Please shut down any noise sources or increase the signal level. The current headroom is "
        "%0.1fdB",
        "Der Pegel des Sinussignals ist zu niedrig. Benötigt wird ein Abstand von mindestens %.1fdB "
        "zum Grundrauschen. Bitte schalten Sie alle Störquellen ab oder erhöhen Sie den "
        "Signalpegel. Der aktuelle Abstand beträgt %0.1fdB",
        "Il livello del segnale sinusoidale è troppo basso. Occorre un margine di almeno %.1fdB "
        "rispetto al rumore di fondo. Spegnere ogni sorgente di rumore o aumentare il livello del "
        "segnale. Il margine attuale è di %0.1fdB"};

    texts[16] = {"No valid impulse response available.\nPlease start a measurement first or load a file.",
                 "Keine gültige Impulsantwort vorhanden.\nBitte starten Sie zuerst eine Messung oder laden "
                 "Sie eine Datei.",
                 "Nessuna risposta all'impulso valida disponibile.\nAvviare prima una misura o caricare un "
                 "file."};

    texts[17] = {"Can't open file for reading", "Die Datei kann nicht zum Lesen geöffnet werden",
                 "Impossibile aprire il file in lettura"};

    texts[18] = {"Can't open file for writing", "Die Datei kann nicht zum Schreiben geöffnet werden",
                 "Impossibile aprire il file in scrittura"};

    texts[20] = {
        "Folder contains no subfolder with saved impulse respones.\nSearch for 'impulse.wav' aborted'",
        "Der Ordner enthält keinen Unterordner mit gespeicherten Impulsantworten.\nDie Suche nach "
        "'impulse.wav' wurde abgebrochen.",
        "La cartella non contiene sottocartelle con risposte all'impulso salvate.\nRicerca di "
        "'impulse.wav' interrotta."};

    texts[21] = {".wav files contain invalid number of channels",
                 "Die .wav-Dateien haben eine ungültige Anzahl von Kanälen",
                 "I file .wav contengono un numero di canali non valido"};

    texts[22] = {".wav files use different sample rates",
                 "Die .wav-Dateien haben unterschiedliche Abtastraten",
                 "I file .wav hanno frequenze di campionamento diverse"};

    // Reuses the introductions of text 1 but lists its own steps, since an impulse sound replaces
    // the loudspeaker and the volume adjustment.
    texts[26] = {
        Introduction(
            kEnglishFrame, kEnglishReverbIntro,
            {"1) Connection of the microphone\n", "2) Selection of path to store the results\n",
             "3) Optional calibrating\n", "4) Start of the acoustic shock with pistol, ballon etc.\n"}),
        Introduction(kGermanFrame, kGermanReverbIntro,
                     {"1) Anschluss des Mikrofons\n",
                      "2) Auswahl des Ordners, in dem die Ergebnisse gespeichert werden\n",
                      "3) Kalibrierung (optional)\n",
                      "4) Anregung des Raums mit einem Impulsschall (Schreckschusspistole, Luftballon "
                      "o. Ä.)\n"}),
        Introduction(
            kItalianFrame, kItalianReverbIntro,
            {"1) Collegamento del microfono\n", "2) Scelta della cartella in cui salvare i risultati\n",
             "3) Calibrazione (facoltativa)\n",
             "4) Generazione dell'impulso acustico con pistola, palloncino ecc.\n"})};

    // The German body extends the shared introduction with a paragraph on the switched-off noise
    // method; wrapping the pointer in std::string makes the + possible. The English and Italian
    // bodies are those of text 1.
    texts[27] = {
        EnglishReverbWizard(),
        Introduction(kGermanFrame,
                     std::string(kGermanReverbIntro) +
                         "Gemessen wird nach dem Verfahren mit abgeschaltetem Rauschen: Der "
                         "Lautsprecher gibt ein Rauschsignal wieder, das plötzlich abgeschaltet wird, "
                         "und der Abklingvorgang des Raums wird ausgewertet.\n",
                     kGermanReverbSteps),
        ItalianReverbWizard()};

    // Brings its own introductions, which end in a line break like the shared ones so that the
    // frame's spacing still fits.
    texts[30] = {
        Introduction(
            kEnglishFrame,
            "Welcome to the easy measurement wizard.\n\nThis wizard measures the sound "
            "insulation between a source room and a receiving room with 2 microphones. The "
            "loudspeaker and the microphone on channel 1 stand in the source room, the second "
            "microphone on channel 2 stands in the receiving room. The transfer function is the "
            "difference of the two levels.\n\nAttention: the input sensitivities of the two "
            "microphones must be matched exactly with a sound calibrator.\n",
            {"1) Calibration of the microphones\n", "2) Selection of the folder to store the results\n",
             "3) Selection of the frequency range\n"}),
        Introduction(kGermanFrame,
                     "Willkommen beim Assistenten für einfache Messungen.\n\nDieser Assistent misst "
                     "die Schalldämmung zwischen einem Senderaum und einem Empfangsraum mit 2 "
                     "Mikrofonen. Der Lautsprecher und das Mikrofon an Kanal 1 stehen im Senderaum, "
                     "das zweite Mikrofon an Kanal 2 steht im Empfangsraum. Die Übertragungsfunktion "
                     "ergibt sich aus der Differenz der beiden Pegel.\n\nAchtung: Die "
                     "Eingangsempfindlichkeiten der beiden Mikrofone müssen mit einem "
                     "Schallkalibrator genau aufeinander abgeglichen sein.\n",
                     {"1) Kalibrierung der Mikrofone\n",
                      "2) Auswahl des Ordners, in dem die Ergebnisse gespeichert werden\n",
                      "3) Auswahl des Frequenzbereichs\n"}),
        Introduction(
            kItalianFrame,
            "Benvenuti nella procedura guidata per le misure semplificate.\n\nQuesta procedura "
            "guidata misura l'isolamento acustico tra un ambiente emittente e un ambiente "
            "ricevente con 2 microfoni. L'altoparlante e il microfono sul canale 1 si trovano "
            "nell'ambiente emittente, il secondo microfono sul canale 2 nell'ambiente ricevente. "
            "La funzione di trasferimento risulta dalla differenza dei due livelli.\n\n"
            "Attenzione: le sensibilità d'ingresso dei due microfoni devono essere allineate "
            "esattamente con un calibratore acustico.\n",
            {"1) Calibrazione dei microfoni\n", "2) Scelta della cartella in cui salvare i risultati\n",
             "3) Scelta del campo di frequenza\n"})};

    // Differs from text 6 in the German body: another opening sentence and no liability note, with
    // a plain line break in its place before the warning.
    texts[31] = {EnglishVolumeAdjustment(),
                 std::string("Sie hören jetzt die verschiedenen Messsignale.") + kGermanAdjustVolume +
                     kGermanStartLow + "\n" + kGermanLoudWarning,
                 ItalianVolumeAdjustment()};

    return texts;
}

}  // namespace

namespace texts
{

// Returns a copy of the text, with any placeholders still in it. The language comes from the
// caller and is not looked up here, so a changed language takes effect with the next call.
std::string LongText(int id, int language)
{
    // Built once, on the first call; C++ makes other threads wait until that initialization is
    // finished. Since the map is const and not modified afterwards, concurrent lookups need no
    // lock.
    static const std::map<int, Bodies> kLongTexts = BuildLongTexts();
    const auto entry = kLongTexts.find(id);
    // An unknown id, for example 2, yields an empty string instead of an error, so a caller that
    // could pass one has to check for it.
    if (entry == kLongTexts.end())
        return std::string();
    // Spanish, French and any other code read the English body.
    const std::size_t body = language == LANGUAGE_GERMAN ? 1 : language == LANGUAGE_ITALIAN ? 2 : 0;
    // The index is 0, 1 or 2 whatever the language code, so it stays within the three bodies:
    // Italian reads 2, Spanish reads 0.
    return entry->second[body];
}

}  // namespace texts
