// The commander's one print object, kept for the program's life. In a file
// of its own, so that only a program that uses it gets it.
#include "PrintBase.h"

CPrintBase g_PrintBase;
