// The error-performance norms ("приказ 92"): the objectives allotted to a
// path, the limits for bringing it into service and the two norm lines shown
// by the norms dialog and the report window. Free functions without state;
// each is safe on any record it is given (see Check92).
#pragma once

#include <platform/ui.h>

#include "Norms92.h"

// Text of a limit type 0..2 ("Долговременные измерения", ...); empty outside.
LPCTSTR thLIMIT_TYPE(int index);
// Longest section of a path type in km: 100, 600, 12500 (any other type as 2).
unsigned GetPCETypeMaxLength(unsigned type);

// Share of one section of the route.
double GetPCEAllot92(int type, unsigned length, int limitType);
// Share of the route for the in-service and for the long-term limit types.
double GetRouteAllotOp92(tag92* r);
double GetRouteAllotLong92(tag92* r);

// The allotted objectives; BBER is -1.0 where the limit type has none. The
// share goes through share when it is not null.
void GetBasicData92(tag92* r, double& ESR, double& SESR, double& BBER, double* share);
// In-service limits for a test of the given length in seconds.
void GetOperational92(int limitType, short system, int seconds, double ESR, double SESR,
                      double& esBISO, double& sesBISO, double& esS1, double& esS2,
                      double& sesS1, double& sesS2);
// The two norm lines; returns the share when it comes from the sections,
// -1.0 when it comes from the percentage.
double GetResults92(tag92* r, CString& first, CString& second);
// Limit of one signal parameter: 0 frequency offset, 1 and 2 jitter behind
// filter 1 and 2 ("<=102.4 ", "<=1.50 ", "<=0.20 ").
void Add92ParamString(tag92* r, int parameter, CString& text);
// Lays text into a field of exactly width characters: alignment 1 centred, 2
// right, any other left; a longer text keeps its first width characters. out
// may be text itself and holds width + 1 characters.
void PMFormatTCHAR(const TCHAR* text, int width, unsigned alignment, TCHAR* out);
