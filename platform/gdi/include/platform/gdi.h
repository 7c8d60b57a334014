// Everything of the drawing layer: objects, device contexts, rasters and BMP files.
#pragma once

#include <platform/kernel.h>
#include <platform/gdi_defs.h>
#include <platform/raster.h>
#include <platform/gdiobj.h>
#include <platform/dc.h>
#include <platform/icon.h>
#include <platform/print.h>
