// The resources of the speech-quality diagram view: its dialog template and
// its window menu.
#pragma once

constexpr unsigned kP862TestTemplate = 117; // "P862": records 1535, pairs 1429, statics 1375 and 1179
constexpr unsigned kP862TestMenu = 138;

void RegisterP862TestResources();
