// Module identity: codecs, text lines, identity file and calibration report.
#include "ModuleIdentity.h"

#include "Address.h"
#include "CL.h"
#include "CL_Internal.h"
#include "DataD.h"

#include <cstring>

namespace {

// A report line holds at most this many characters.
constexpr int kMaxLine = 256;

// Starts with a backslash because it is appended to a folder that ends without one.
const TCHAR kIdentityFile[] = u"\\MetReg.ini";
const TCHAR kAnalyserPrefix[] = u"015.";

// Four characters of a BCD word, "?" for a nibble above 9.
CString BCDText(std::uint16_t value) {
    // Takes the nibbles from the highest down: 0x0123 gives "0123", and 0x01A3 gives "01?3".
    CString out;
    for (int shift = 12; shift >= 0; shift -= 4) {
        const int nibble = (value >> shift) & 0xF;
        out += nibble > 9 ? u'?' : TCHAR(u'0' + nibble);
    }
    return out;
}

// A four-character version text shown as its second character and its last two.
CString Major(const CString& text) {
    return text.Mid(1, 1);
}
CString Minor(const CString& text) {
    return text.Right(2);
}

CString PairText(std::uint16_t value) {
    CString out;
    USHORTToString_D(value, out);
    return out;
}

// Takes the line by value, so cutting it to the limit leaves the caller's text alone.
void AddLine(CStringArray& lines, CString line) {
    if (line.GetLength() > kMaxLine)
        line = line.Left(kMaxLine);
    lines.Add(line);
}

// "<name> <prefix><serial> H<major>.<minor>" of one board.
void BoardLine(CStringArray& lines, LPCTSTR format, LPCTSTR prefix, const CString& serial,
               std::uint16_t hardware) {
    // The hardware word holds one number per byte: 0x0203 becomes "0203" and is shown as H2.03.
    const CString version = PairText(hardware);
    CString line;
    line.Format(format, prefix, serial.GetString(), Major(version).GetString(), Minor(version).GetString());
    AddLine(lines, line);
}

// Prints the word as one decimal number, unlike PairText: 0x0102 gives "0258" here and "0102"
// there.
CString DecimalSerial(std::uint16_t value) {
    CString out;
    out.Format(u"%.4d", int(value));
    return out;
}

// The folder of the identity file and of the report folder. Desktop build
// (Q5_DESKTOP): the program's own folder, which CAddress answers with there;
// on the instrument "\SD_CARD\Korvane\E1".
CString InstrumentFolder() {
    return CAddress::KORVANE_FOLDER();
}

bool WriteAll(HANDLE file, const CString& text) {
    // WriteFile counts bytes, not characters. The terminating null is not written, and a short
    // write counts as failure.
    const DWORD bytes = DWORD(text.GetLength()) * sizeof(TCHAR);
    DWORD written = 0;
    return ::WriteFile(file, text.GetString(), bytes, &written, nullptr) && written == bytes;
}

} // namespace

// Each byte becomes two decimal digits, so 0x0C22 (12 and 34) gives "1234". A byte above 99 takes
// three digits and makes the text longer than four characters.
void USHORTToString_D(std::uint16_t value, CString& out) {
    out.Format(u"%.2d%.2d", int(value >> 8), int(value & 0xFF));
}

// The reverse of USHORTToString_D: the last two of at most four characters form the low byte,
// those before them the high byte. "1234" gives 0x0C22, "123" gives 1 and 23, or 0x0117, and "7"
// gives 7. A character that is not a digit ends its own half, and an empty text gives 0.
std::uint16_t StringToUSHORT_D(const CString& text) {
    const int n = text.GetLength() < 4 ? text.GetLength() : 4;
    auto decimal = [&](int from, int count) {
        int v = 0;
        for (int i = from; i < from + count && i < n; ++i) {
            const TCHAR c = text[i];
            if (c < u'0' || c > u'9')
                break;
            v = v * 10 + (c - u'0');
        }
        return v;
    };
    const int high = n >= 3 ? decimal(0, n - 2) : 0;
    const int low = n >= 2 ? decimal(n - 2, 2) : decimal(0, n);
    return std::uint16_t(((high & 0xFF) << 8) | (low & 0xFF));
}

// Packs the day into bits 0 to 4, the month into bits 5 to 8 and the years since 2000 into the top
// seven. Adding 0x6000 makes 2000 * 512 wrap to zero in 16 bits. 15 March 2024 gives 24 * 512 + 3
// * 32 + 15 = 0x306F. Years outside 2000 to 2127 do not survive the packing.
std::uint16_t DateToUSHORT(const SYSTEMTIME& st) {
    return std::uint16_t((unsigned(st.wYear) * 512u + 0x6000u) | (unsigned(st.wMonth) * 32u) | st.wDay);
}

// Unpacks the word made by DateToUSHORT, with a leading blank: 0x306F gives " 15/03/2024".
void USHORTDateToString(std::uint16_t value, CString& out) {
    out.Format(u" %.2d/%.2d/%4d", int(value & 0x1F), int((value >> 5) & 0xF), 2000 + int(value >> 9));
}

bool CalibrationDatePresent(const tagEPromCoff& coff) {
    // The cast is needed because ~ works on a promoted int, whose upper bits would make the
    // comparison fail for every date.
    return coff.usNotDate == std::uint16_t(~coff.usDate);
}

void SetPromCoffStandard(tagEPromCoff* coff) {
    if (!coff)
        return;
    coff->fADCAttMatched = 0.00047f;
    coff->fADCAttHigh = 0.003056f;
    coff->fADCLevelMatched = 0.003f;
    coff->fADCLevelHigh = 0.00305f;
    coff->fDACAttMatched = 0.0011f;
    // Zero and 0xFFFF are complements, so CalibrationDatePresent accepts this pair.
    coff->usDate = 0;
    coff->usNotDate = 0xFFFF;
    coff->usReserved = 0;
    // ToFileReportCalibr refuses data in which this word is not zero.
    coff->usMustBeZero = 0;
}

// Appends to lines without clearing it first. The identity lines always come, in a fixed order;
// full adds the calibration coefficients after them.
void GetStringsEEPROM(const tagQ5Data& d, CStringArray& lines, bool full) {
    BoardLine(lines, u"Анализатор     № %s%s H%s.%s", kAnalyserPrefix, PairText(d.usSerial), d.usHardware);
    {
        CString line;
        // The first of the four digits is dropped: a first variant word of 0x0102 is shown as
        // "102".
        line.Format(u"Вариант исполнения %s/%s", PairText(d.usVariant1).Right(3).GetString(),
                    PairText(d.usVariant2).GetString());
        AddLine(lines, line);
    }
    BoardLine(lines, u"Модуль базовый № %s%s H%s.%s", u"015.010.", PairText(d.usBaseSerial), d.usBaseHardware);
    BoardLine(lines, u"Модуль защиты  № %s%s H%s.%s", u"015.020.", PairText(d.usProtSerial), d.usProtHardware);
    // These version words are BCD, unlike the hardware words of the boards: 0x0123 is shown as
    // V1.23.
    auto version = [&](LPCTSTR format, std::uint16_t bcd) {
        const CString v = BCDText(bcd);
        CString line;
        line.Format(format, Major(v).GetString(), Minor(v).GetString());
        AddLine(lines, line);
    };
    version(u"EEPPROM  V%s.%s", d.usLayout);
    {
        const CString v = BCDText(d.usDSPVersion);
        CString date, line;
        USHORTDateToString(d.usDSPDate, date);
        line.Format(u"ПО DSP   V%s.%s %s", Major(v).GetString(), Minor(v).GetString(), date.GetString());
        AddLine(lines, line);
    }
    version(u"FPGA DSP V%s.%s", d.usFPGAVersion);
    version(u"ПО MCU   V%s.%s", d.usMCUVersion);
    // The serials from here on are plain decimal numbers, so they go through DecimalSerial, while
    // the hardware words keep the byte pair form.
    BoardLine(lines, u"Платформа R8   № %s%s H%s.%s", u"019.", DecimalSerial(d.usPlatformSerial),
              d.usPlatformHardware);
    BoardLine(lines, u"Модуль сопряж. № %s%s H%s.%s", u"019.010.", DecimalSerial(d.usInterfaceSerial),
              d.usInterfaceHardware);
    BoardLine(lines, u"Батарея акк.   № %s%s H%s.%s", u"019.070.", DecimalSerial(d.usBatterySerial),
              d.usBatteryHardware);
    BoardLine(lines, u"Модуль соед.   № %s%s H%s.%s", u"019.030.", DecimalSerial(d.usConnectionSerial),
              d.usConnectionHardware);
    BoardLine(lines, u"Модуль питания № %s%s H%s.%s", u"019.090.", DecimalSerial(d.usPowerSerial),
              d.usPowerHardware);
    {
        // This text stands unless the date word and its complement agree.
        CString date(u"отсутствует"), line;
        if (CalibrationDatePresent(d.coff))
            USHORTDateToString(d.coff.usDate, date);
        line.Format(u"Калибровка %s", date.GetString());
        AddLine(lines, line);
    }
    if (!full)
        return;
    auto coefficient = [&](LPCTSTR format, float value) {
        CString line;
        line.Format(format, double(value));
        AddLine(lines, line);
    };
    AddLine(lines, u"Коэффициенты калибровки, В/емр :");
    AddLine(lines, u" По внешнему сигналу 1024кГц +10дБм");
    coefficient(u"  АЦП Затухание, согласованно:  %8.6f", d.coff.fADCAttMatched);
    coefficient(u"  АЦП Затухание, высокоомно:    %8.6f", d.coff.fADCAttHigh);
    coefficient(u"  АЦП Уровень E1, согласованно: %8.6f", d.coff.fADCLevelMatched);
    coefficient(u"  АЦП Уровень E1, высокоомно:   %8.6f", d.coff.fADCLevelHigh);
    AddLine(lines, u" По собственному сигналу 1024кГц +10дБм");
    coefficient(u"  ЦАП Затухание, согласованно:  %8.6f", d.coff.fDACAttMatched);
}

// Builds the report folder without a trailing backslash, as thEPROM_INI_FILENAME and the report
// path add their own. A base folder "\A" with serial 0x0C22 gives "\A\REPORTS\0151234".
void GetPathToCalibrReports(std::uint16_t serial, CString& folder) {
    folder = InstrumentFolder();
    const CString settings = CDataD::thDEF_INI_FILENAME(1);
    if (CL::FileExists(settings) != 0) {
        const CString fallback = folder;
        CString value;
        CL::ReadFileString("PathToReports", &settings, &fallback, value, true);
        // An empty setting does not replace the instrument folder.
        if (!value.IsEmpty())
            folder = value;
    }
    // A configured path may end with a backslash or not; just one must stand before the next part.
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != u'\\')
        folder += u'\\';
    folder += u"REPORTS";
    // Serial 0 gets no subfolder of its own, so such reports go straight into REPORTS.
    if (serial != 0)
        folder += CString(u"\\") + CString(kAnalyserPrefix).Left(3) + PairText(serial);
}

// A null folder means the instrument folder. A given one must come without a trailing backslash.
CString thEPROM_INI_FILENAME(LPCTSTR folder) {
    return (folder ? CString(folder) : InstrumentFolder()) + kIdentityFile;
}

// Saves the raw data as the identity file in the report folder, then writes the readable report
// beside it under a name made from the local time. Null data is ignored silently; the other early
// exits show a message or follow the user's refusal.
void ToFileReportCalibr(const tagQ5Data* data) {
    if (!data)
        return;
    const CString caption = cl_internal::MainWindowTitle();
    HWND owner = cl_internal::MainWindow();
    // Both zero words and the date pair must hold before anything is written.
    if (!CalibrationDatePresent(data->coff) || data->usMustBeZero != 0 || data->coff.usMustBeZero != 0) {
        ::MessageBox(owner, u"Данные не готовы", caption, MB_OK | MB_ICONSTOP);
        return;
    }
    CString folder;
    GetPathToCalibrReports(data->usSerial, folder);
    // A failed save is reported but does not stop the text report below.
    if (!CL::SaveIniFileFullFN(thEPROM_INI_FILENAME(folder), data, sizeof *data))
        ::MessageBox(owner, u"Cannot save MetReg.ini file", caption, MB_OK | MB_ICONSTOP);

    SYSTEMTIME st{};
    ::GetLocalTime(&st);
    CString name;
    // The padded fields make names sort by time: 15 March 2024, 09:05:07 gives
    // "20240315_090507.txt".
    name.Format(u"%d%.2d%.2d_%.2d%.2d%.2d.txt", int(st.wYear), int(st.wMonth), int(st.wDay), int(st.wHour),
                int(st.wMinute), int(st.wSecond));
    const CString path = folder + u"\\" + name;

    CStringArray lines;
    GetStringsEEPROM(*data, lines, true);

    if (CL::FileExists(path) != 0) {
        CString question;
        question.Format(u"Файл %s уже существует. Перезаписать ? ", name.GetString());
        // Only an explicit No leaves here; the identity file has already been written by then.
        if (::MessageBox(owner, question, caption, MB_YESNO | MB_ICONQUESTION) == IDNO)
            return;
    } else {
        CL::MyCreateDirectory(folder + u"\\");
    }

    // CREATE_ALWAYS empties an existing report, and the zero share mode keeps others from opening
    // it while it is written.
    HANDLE file = ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        ::MessageBox(owner, u"File could not be opened", u"", MB_OK | MB_ICONSTOP);
        return;
    }
    // UTF-16 without a byte-order mark, each line framed by CR LF.
    CString text(u"\r\n   Данные анализатора:\r\n");
    for (int i = 0; i < lines.GetSize(); ++i)
        text += u"\r\n " + lines[i] + u"\r\n";
    text += u"\r\n";
    // The result is kept so that the file is closed on both paths before a message box waits for
    // the user.
    const bool written = WriteAll(file, text);
    ::CloseHandle(file);
    if (!written) {
        ::MessageBox(owner, u"File could not be written", u"", MB_OK | MB_ICONSTOP);
        return;
    }
    ::MessageBox(owner, CString(u"Сохраено в файле ") + name + u" каталога " + folder, caption,
                 MB_OK | MB_ICONINFORMATION);
}
