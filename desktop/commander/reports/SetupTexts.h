// The route of the "приказ 92" norms as text lines for the reports: the
// results-tables report's norms block and the settings report.
#pragma once

#include <platform/base.h>
#include <platform/collections.h>

struct tag92;

// One section of a route: "МПС   120км." with ", число РСП n, наличие ССП"
// before the full stop when it has regenerator sections.
void Add92SectionString(int kind, int km, int regenerators, CString& out);

// Appends the route's lines. Flags: bit value 1 or 2 gives the one-direction
// line; bit value 2 also the system, international and section (or share)
// lines. Answers byte 0 of the record; 0 appends nothing.
BYTE Get92RouteText(const tag92& route, CStringArray& lines, int flags);
