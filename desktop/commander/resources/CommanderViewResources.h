// The dialog templates and window menus of the views that the commander's
// main window opens, and of the settings dialogs they open in turn.
#pragma once

namespace vn4 {

// Template and menu of each view (toolbar 259 is not used on the desktop).
struct ViewResource {
    unsigned templateId;
    unsigned menuId;
};
constexpr ViewResource kProcessView{149, 145};    // CProcess, error analysis
constexpr ViewResource kProcAView{149, 144};      // CProcA, cable time series
constexpr ViewResource kTablesView{150, 146};     // CTables, result tables
constexpr ViewResource kCableAfpView{116, 137};   // CA_AFP, cable frequency response
constexpr ViewResource kPulseView{264, 153};      // CImpulsDlg, pulse shape
constexpr ViewResource kJitterView{299, 164};     // CDlgJitter
constexpr ViewResource kReflView{364, 166};       // CReflView, reflectogram
constexpr ViewResource kCableSpectrView{115, 165};// CSpAView, cable spectrum
constexpr ViewResource kInfoView{216, 147};       // CInfoDlg, interval information
constexpr ViewResource kJTFView{113, 136};        // CJTFDlg
constexpr ViewResource kMTJView{113, 136};        // CMTJDlg
constexpr ViewResource kVoiceSpectrView{254, 134};// CSpectrView, voice-channel spectrum
constexpr ViewResource kVoiceAfpView{112, 135};   // CAFP, voice-channel frequency response
// Registered by their own windows' resources.
constexpr ViewResource kVoiceChannelsView{111, 163};  // CSinMicDyn
constexpr ViewResource kP862TestView{117, 138};       // CP862Test
constexpr ViewResource kP862TableView{118, 139};      // CP862T
constexpr unsigned kViewToolbar = 259;

// Dialogs the commands and the views open under their own fixed ids.
constexpr unsigned kArchiveTemplate = 266;       // CViewDir
constexpr unsigned kAnalogSetupTemplate = 363;   // CAnalogSetup
constexpr unsigned kMaskEditorTemplate = 365;    // CGauge
constexpr unsigned kDiagramsPageTemplate = 170;  // the analysis settings' diagrams page, anchor 1755

// Registers all of them with the layer (the commander's start-up calls it
// once). Returns false when an embedded picture cannot be decoded.
bool RegisterCommanderViewResources();

} // namespace vn4
