#pragma once
// The resources of the speech-quality results table view: its dialog
// template and its window menu.

// Registers template 118 and menu 139 with the layer (start-up).
void RegisterP862TResources();
