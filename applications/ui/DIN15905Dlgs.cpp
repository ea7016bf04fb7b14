/*
 * Builds two settings dialogs that edit a DIN 15905 record and runs them one after the other. Each
 * dialog works on its own m_info: the texts move between controls and record in the transfer
 * methods, while a time goes straight into the record as soon as it has been picked, its read-only
 * field being just a display. Loading reads a file into the record and then refills the controls;
 * saving first takes the controls into the record and then writes it. EditDin15905Info hands one
 * record from the logger through the event dialog to the measurement dialog and back.
 */
#include "applications/ui/DIN15905Dlgs.h"

#include "applications/LevelLogger.h"
#include "platform/ui/MessageBoxService.h"
#include "view/ui/DialogFields.h"
#include "view/ui/MeasurementValueDlgs.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

using namespace dialog_fields;

namespace
{

constexpr const char* kCaption = "Einstellungen";
constexpr const char* kConfigWildcard = "Config (*.ini)|*.ini";

std::time_t CutToMinute(std::time_t time)
{
    // The remainder is the seconds past the full minute: 1000 % 60 is 40, so 1000 becomes 960.
    return time - time % 60;
}

wxTextCtrl* AddText(wxWindow* parent, wxFlexGridSizer* grid, int id, const char* label, long style = 0)
{
    // The grid fills its two columns in the order of the Add calls, so the label has to go in
    // before its field.
    grid->Add(new wxStaticText(parent, wxID_ANY, wxString::FromUTF8(label)), 0, wxALIGN_CENTER_VERTICAL);
    auto* edit = new wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxSize(260, -1), style);
    grid->Add(edit, 1, wxEXPAND);
    return edit;
}

// A read-only time with its "Setzen" button beside it.
wxTextCtrl* AddTime(wxWindow* parent, wxFlexGridSizer* grid, int id, int buttonId, const char* label)
{
    grid->Add(new wxStaticText(parent, wxID_ANY, wxString::FromUTF8(label)), 0, wxALIGN_CENTER_VERTICAL);
    // Field and button share one cell through this inner sizer; added separately they would push
    // the later labels into the wrong column.
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* edit = new wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxSize(160, -1), wxTE_READONLY);
    row->Add(edit, 1, wxEXPAND | wxRIGHT, 6);
    row->Add(new wxButton(parent, buttonId, "Setzen"));
    grid->Add(row, 1, wxEXPAND);
    return edit;
}

void SetText(wxTextCtrl* edit, const std::string& text)
{
    // ChangeValue sends no text event, which SetValue would, so filling a field does not look like
    // typing.
    edit->ChangeValue(wxString::FromUTF8(text));
}

std::string GetText(const wxTextCtrl* edit)
{
    return edit->GetValue().utf8_string();
}

// The date-and-time dialog with the time; true (and the new time) on OK.
bool AskTime(wxWindow* parent, std::time_t& time)
{
    std::tm parts{};
    localtime_r(&time, &parts);
    CDateTimeDlg dialog(parent);
    // struct tm counts years from 1900 and months from 0, the dialog does neither: a tm_year of
    // 124 and a tm_mon of 2 are shown as 2024 and 3. The way back below subtracts the same
    // offsets.
    dialog.m_nYear = parts.tm_year + 1900;
    dialog.m_nMonth = parts.tm_mon + 1;
    dialog.m_nDay = parts.tm_mday;
    dialog.m_nHour = parts.tm_hour;
    dialog.m_nMinute = parts.tm_min;
    dialog.m_dSecond = parts.tm_sec;
    // Cancelling leaves the caller's time as it was.
    if (dialog.ShowModal() != wxID_OK)
        return false;
    std::tm chosen{};
    chosen.tm_year = dialog.m_nYear - 1900;
    chosen.tm_mon = dialog.m_nMonth - 1;
    chosen.tm_mday = dialog.m_nDay;
    chosen.tm_hour = dialog.m_nHour;
    chosen.tm_min = dialog.m_nMinute;
    // The dialog's seconds may have a fraction. 59.6 rounds to 60, which mktime carries into the
    // next minute.
    chosen.tm_sec = static_cast<int>(std::lround(dialog.m_dSecond));
    // A negative value lets mktime find out whether daylight saving time applies on the chosen
    // day; the zero from the initialisation would claim standard time and could shift a summer
    // time by an hour.
    chosen.tm_isdst = -1;
    const std::time_t made = std::mktime(&chosen);
    // mktime answers -1 for a time it cannot represent; that counts as a cancel, and the old time
    // stays.
    if (made == static_cast<std::time_t>(-1))
        return false;
    time = made;
    return true;
}

// Asks for the file to read or write. The callers take an empty path as "nothing chosen" and then
// do nothing.
std::string AskConfigFile(wxWindow* parent, bool save)
{
    platform::ui::FileDialogRequest request;
    request.save = save;
    // Each dialog writes its own section into the file, beside the other's.
    request.askBeforeReplacing = false;
    if (save)
        request.defaultExtension = "ini";
    request.wildcard = kConfigWildcard;
    return platform::ui::ShowFileDialog(request, parent);
}

void ReportSaveFailure(wxWindow* parent, const std::string& path)
{
    platform::ui::ShowMessageBox("Die Datei " + path + " konnte nicht geschrieben werden.", kCaption,
                                 wxOK | wxICON_EXCLAMATION, parent);
}

}  // namespace

// ----- Event -----

CDIN15905EventDlg::CDIN15905EventDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, kCaption)
{
    // Starting values for a record the caller does not fill: the event begins now and lasts 3600
    // seconds, the measurement begins at the full minute and lasts as long. Setting m_info after
    // construction replaces them, and TransferDataToWindow shows whatever is there when the dialog
    // opens.
    const std::time_t now = std::time(nullptr);
    m_info.m_date = m_info.m_eventBegin = now;
    m_info.m_eventEnd = m_info.m_eventBegin + 3600;
    m_info.m_measurementBegin = CutToMinute(now);
    m_info.m_measurementEnd = m_info.m_measurementBegin + 3600;

    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Veranstaltung");
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    grid->AddGrowableCol(1);
    m_pPlace = AddText(this, grid, kIdPlace, "Veranstaltungsort");
    m_pName = AddText(this, grid, kIdName, "Name der Veranstaltung");
    m_pOrganiser = AddText(this, grid, kIdOrganiser, "Veranstalter");
    m_pDate = AddTime(this, grid, kIdDate, kIdSetDate, "Datum");
    m_pBegin = AddTime(this, grid, kIdBegin, kIdSetBegin, "Beginn");
    m_pEnd = AddTime(this, grid, kIdEnd, kIdSetEnd, "Ende");
    box->Add(grid, 1, wxEXPAND | wxALL, 6);
    auto* files = new wxBoxSizer(wxHORIZONTAL);
    files->Add(new wxButton(this, kIdLoad, "Laden"), 0, wxRIGHT, 6);
    files->Add(new wxButton(this, kIdSave, "Speichern"));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(box, 1, wxEXPAND | wxALL, 10);
    sizer->Add(files, 0, wxLEFT | wxRIGHT, 10);
    FinishDialog(this, sizer);

    // The buttons hand SetTime a reference to a field of m_info, so a chosen time lands in the
    // record directly. It stays there even if the dialog is cancelled later; a caller that wants
    // to drop it has to ignore m_info.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { SetTime(m_info.m_date); }, kIdSetDate);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { SetTime(m_info.m_eventBegin); }, kIdSetBegin);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { SetTime(m_info.m_eventEnd); }, kIdSetEnd);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnLoad(); }, kIdLoad);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnSave(); }, kIdSave);
}

bool CDIN15905EventDlg::TransferDataToWindow()
{
    SetText(m_pPlace, m_info.m_place);
    SetText(m_pName, m_info.m_name);
    SetText(m_pOrganiser, m_info.m_organiser);
    ShowTimes();
    return true;
}

// Takes just the three texts. The times are in the record already, and their fields show them
// shortened, so reading them back would lose the date or the seconds.
bool CDIN15905EventDlg::TransferDataFromWindow()
{
    m_info.m_place = GetText(m_pPlace);
    m_info.m_name = GetText(m_pName);
    m_info.m_organiser = GetText(m_pOrganiser);
    return true;
}

// Called after each change of a time, because the read-only fields do not follow m_info by
// themselves.
void CDIN15905EventDlg::ShowTimes()
{
    SetText(m_pDate, FormatTimeC(m_info.m_date, "%d %b %Y"));
    SetText(m_pBegin, FormatTimeC(m_info.m_eventBegin, "%H:%M"));
    SetText(m_pEnd, FormatTimeC(m_info.m_eventEnd, "%H:%M"));
}

// Takes the typed texts into the record before the time dialog opens, then changes the given time.
// If that dialog is cancelled, the fields need no update.
void CDIN15905EventDlg::SetTime(std::time_t& time)
{
    TransferDataFromWindow();
    if (AskTime(this, time))
        ShowTimes();
}

void CDIN15905EventDlg::OnLoad()
{
    const std::string path = AskConfigFile(this, false);
    if (path.empty())
        return;
    // The measurement section is read as well, although this dialog shows none of it:
    // EditDin15905Info passes the whole record on to the measurement dialog, which then opens with
    // the loaded values.
    m_info.ReadEvent(path, std::string());
    m_info.ReadMeasurement(path, std::string());
    // Overwrites whatever was typed before the load with the record's texts.
    TransferDataToWindow();
}

void CDIN15905EventDlg::OnSave()
{
    // WriteEvent writes from the record, so the typed texts have to be in it first. They stay
    // there even when no file is chosen.
    TransferDataFromWindow();
    const std::string path = AskConfigFile(this, true);
    if (!path.empty() && !m_info.WriteEvent(path, std::string()))
        ReportSaveFailure(this, path);
}

// ----- Measurement -----

CDIN15905MeasurementDlg::CDIN15905MeasurementDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, kCaption)
{
    m_info.m_measurementBegin = CutToMinute(std::time(nullptr));
    m_info.m_measurementEnd = m_info.m_measurementBegin + 3600;
    // Each rand() result is cut to 15 bits, one half going into the upper and one into the lower
    // 16 bits. The largest value is 32767 * 65536 + 32767 = 2147450879, which still fits a signed
    // 32-bit int, so the number is never negative.
    m_info.m_id = (std::rand() & 0x7FFF) * 65536 + (std::rand() & 0x7FFF);

    auto* measurement = new wxStaticBoxSizer(wxVERTICAL, this, "Messung");
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    grid->AddGrowableCol(1);
    m_pCompany = AddText(this, grid, kIdCompany, "Messdurchführung, Firma");
    m_pTechnician = AddText(this, grid, kIdTechnician, "Verantwortlicher Techniker / Ingenieur FoH");
    m_pBegin = AddTime(this, grid, kIdBegin, kIdSetBegin, "Beginn der Messung");
    m_pEnd = AddTime(this, grid, kIdEnd, kIdSetEnd, "Ende der Messung");
    m_pPa = AddText(this, grid, kIdPa, "Typ und Anordnung der Beschallungsanlage");
    // The order is shared by three places: label i belongs to control kIdFirstText + i and to
    // entry i of the pointer tables in TransferDataToWindow and TakeTexts. Moving one entry alone
    // would file a text under another heading.
    static constexpr const char* kLabels[7] = {
        "Maßgeblicher Immissionspunkt", "Ersatzimmissionsort (Messpunkt)", "Ermittlung von K1 und K2",
        "Messgerät Typ/Klasse",         "Messgerät Seriennummer",          "Kalibriergerät Seriennummer",
        "Ergebnis der Kalibrierung",
    };
    // Labels 0 to 2 belong to the upper box, 3 to 6 to the instruments' box below; together the
    // two loops fill all of m_apTexts, which the transfer methods run through without a null
    // check.
    for (int i = 0; i < 3; ++i)
        m_apTexts[i] = AddText(this, grid, kIdFirstText + i, kLabels[i]);
    m_pK1 = AddText(this, grid, kIdK1, "K1 (A-bew.) dB");
    m_pK2 = AddText(this, grid, kIdK2, "K2 (C-bew.) dB");
    measurement->Add(grid, 1, wxEXPAND | wxALL, 6);
    auto* instruments = new wxStaticBoxSizer(wxVERTICAL, this, "Messgeräte");
    auto* instrumentGrid = new wxFlexGridSizer(2, 6, 8);
    instrumentGrid->AddGrowableCol(1);
    for (int i = 3; i < 7; ++i)
        m_apTexts[i] = AddText(this, instrumentGrid, kIdFirstText + i, kLabels[i]);
    instruments->Add(instrumentGrid, 1, wxEXPAND | wxALL, 6);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, kIdLoad, "Laden"), 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, kIdSave, "Speichern"), 0, wxRIGHT, 18);
    for (int i = 0; i < 4; ++i)
        buttons->Add(new wxButton(this, kIdFirstInfo + i, "Info", wxDefaultPosition, wxSize(50, -1)), 0,
                     wxRIGHT, 4);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(measurement, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    sizer->Add(instruments, 0, wxEXPAND | wxALL, 10);
    sizer->Add(buttons, 0, wxLEFT | wxRIGHT, 10);
    FinishDialog(this, sizer);

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { SetTime(m_info.m_measurementBegin); }, kIdSetBegin);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { SetTime(m_info.m_measurementEnd); }, kIdSetEnd);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnLoad(); }, kIdLoad);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnSave(); }, kIdSave);
    // The lambda copies i, since the loop variable is gone by the time a button is pressed. Button
    // i shows the text for id 5 + i.
    for (int i = 0; i < 4; ++i)
        Bind(
            wxEVT_BUTTON,
            [this, i](wxCommandEvent&) {
                platform::ui::ShowMessageBox(InfoText(kIdFirstInfo + i), kCaption, wxOK | wxICON_INFORMATION,
                                             this);
            },
            kIdFirstInfo + i);
}

// Picks the text by control id, not by index; any id outside 5 to 8 gives an empty string.
std::string CDIN15905MeasurementDlg::InfoText(int button)
{
    switch (button)
    {
        case 5:
            return "Der maßgebliche Immissionsort ist der für das Pubklikum zugängliche Platz, an dem der "
                   "höchste "
                   "Schalldruckpegel erwartet wird.";
        case 6:
            return "Die Messung kann an einem anderen Punkt erfolgen, dem 'Ersatzimmsionsort'. Dies ist "
                   "häufig am "
                   "FOH.\n Die unterschiedliche Schallausbreitung wird durch 2 Korrekturfaktoren K1 und K2 "
                   "berücksichtigt.";
        case 7:
            return "Der Pegelunterschied zwischen dem maßgeblichen Immissionsort und dem Ersatzimmsionsort "
                   "wird "
                   "jeweils A und C bewertet gemessen.\nK1 ist der Pegelunterschied mit A-Bewertung\nK2 ist "
                   "der "
                   "Pegelunterschied mit C-Bewertung.";
        case 8:
            return std::string(
                       "Bei einem weit verbreiteten Verfahren wird rosa Rauschen auf die PA gegeben. Es wird "
                       "der mittlere Schallpegel am lautesten Punkt jeweils A und C bewertet gemessen.\nBei "
                       "gleichem Signal wird die Messung am Ersatzimmsionsort wiederholt. Die Differenz "
                       "ergibt die Korrekturfaktoren.\n") +
                   "Beispiel:\nmaßgeblicher Immisionsort: 95dB(A) und 97dB(C)\nErsatzimmisionsort: 84dB(A) "
                   "und "
                   "86,3dB(C)\n" +
                   "K1 berechnet sich dann zu 95-84=11\nK2 entsprechend zu 97-86,3=10.7";
        default:
            return {};
    }
}

bool CDIN15905MeasurementDlg::TransferDataToWindow()
{
    SetText(m_pCompany, m_info.m_company);
    SetText(m_pTechnician, m_info.m_technician);
    SetText(m_pPa, m_info.m_pa);
    // Same order as kLabels and as the table in TakeTexts.
    const std::string* texts[7] = {&m_info.m_immissionPoint,   &m_info.m_substitutePoint,
                                   &m_info.m_correctionMethod, &m_info.m_instrumentType,
                                   &m_info.m_instrumentSerial, &m_info.m_calibrator,
                                   &m_info.m_calibrationResult};
    for (int i = 0; i < 7; ++i)
        SetText(m_apTexts[i], *texts[i]);
    SetNumber(m_pK1, m_info.m_k1);
    SetNumber(m_pK2, m_info.m_k2);
    ShowTimes();
    return true;
}

// Moves all typed values into the record, or none of them. Shared by OK and "Speichern"; the
// warning about negative corrections is left to TransferDataFromWindow, so saving to a file does
// not show it.
bool CDIN15905MeasurementDlg::TakeTexts()
{
    // K1 and K2 first: a value that is not a number keeps the dialog open and changes nothing.
    double k1 = 0.0;
    double k2 = 0.0;
    // The check stops at the first field that fails, so with both wrong K2 is judged only after K1
    // has been corrected. Both values wait in locals until then.
    if (!ReadAnyNumber(m_pK1, "K1", k1) || !ReadAnyNumber(m_pK2, "K2", k2))
        return false;
    m_info.m_company = GetText(m_pCompany);
    m_info.m_technician = GetText(m_pTechnician);
    m_info.m_pa = GetText(m_pPa);
    std::string* texts[7] = {&m_info.m_immissionPoint,   &m_info.m_substitutePoint,
                             &m_info.m_correctionMethod, &m_info.m_instrumentType,
                             &m_info.m_instrumentSerial, &m_info.m_calibrator,
                             &m_info.m_calibrationResult};
    for (int i = 0; i < 7; ++i)
        *texts[i] = GetText(m_apTexts[i]);
    m_info.m_k1 = k1;
    m_info.m_k2 = k2;
    return true;
}

bool CDIN15905MeasurementDlg::TransferDataFromWindow()
{
    if (!TakeTexts())
        return false;
    // The values are already in the record here and the result stays true: the message informs,
    // and the dialog still closes. Zero does not trigger it.
    if (m_info.m_k1 < 0.0 || m_info.m_k2 < 0.0)
        platform::ui::ShowMessageBox(kNegativeWarning, kCaption, wxOK | wxICON_INFORMATION, this);
    return true;
}

void CDIN15905MeasurementDlg::ShowTimes()
{
    SetText(m_pBegin, FormatTimeC(m_info.m_measurementBegin, "%H:%M"));
    SetText(m_pEnd, FormatTimeC(m_info.m_measurementEnd, "%H:%M"));
}

// Unlike the event dialog's method this one leaves the typed texts in their controls; ShowTimes
// touches the two time fields alone, so nothing typed is lost.
void CDIN15905MeasurementDlg::SetTime(std::time_t& time)
{
    if (AskTime(this, time))
        ShowTimes();
}

void CDIN15905MeasurementDlg::OnLoad()
{
    const std::string path = AskConfigFile(this, false);
    if (path.empty())
        return;
    // Reads the measurement section only, so event data handed over from the first dialog is not
    // read again from this file.
    m_info.ReadMeasurement(path, std::string());
    TransferDataToWindow();
}

void CDIN15905MeasurementDlg::OnSave()
{
    // With a K1 or K2 that is no number, no file is asked for and nothing is written.
    if (!TakeTexts())
        return;
    const std::string path = AskConfigFile(this, true);
    if (!path.empty() && !m_info.WriteMeasurement(path, std::string()))
        ReportSaveFailure(this, path);
}

bool EditDin15905Info(wxWindow* parent, CLevelLogger& logger)
{
    // Set before the first dialog and not taken back, so the mode stays on when the user cancels.
    logger.m_dinMode = 1;
    CDIN15905EventDlg event(parent);
    event.m_info = logger.m_dinInfo;
    // The result is not consulted: the measurement dialog follows after Cancel too, with the event
    // record as it then stands. Texts reach that record through OK, a time button or "Speichern".
    event.ShowModal();
    CDIN15905MeasurementDlg measurement(parent);
    measurement.m_info = event.m_info;
    // Cancelling here leaves the logger's record untouched, including everything entered in the
    // event dialog.
    if (measurement.ShowModal() != wxID_OK)
        return false;
    logger.m_dinInfo = measurement.m_info;
    return true;
}
