// The installer's resources: its window (template 102), the about box
// (template 100), the about entry's text, the icon and the banner picture.
#pragma once

#include <platform/base.h>

constexpr UINT IDD_INSTALL_ABOUT = 100;
constexpr UINT IDS_INSTALL_ABOUT = 101;
constexpr UINT IDI_INSTALL = 128;
constexpr UINT IDB_INSTALL_BANNER = 130;

// Registers them with the layer (once per process is enough; again is harmless).
void RegisterInstallResources();
