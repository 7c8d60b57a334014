#include <platform/wintypes.h>
