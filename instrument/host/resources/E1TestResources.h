// The host's templates of the E1 test windows: the CAS ABCD bit test, the
// Si/Sa bit test and the frame view.
#pragma once

namespace q5host {

constexpr unsigned kTestABCDTemplate = 2252;  // "Биты CAS" (252 is the norms dialog's)
constexpr unsigned kTestSISATemplate = 253;   // "S-биты FAS/NFAS"
constexpr unsigned kViewCycleTemplate = 254;  // "Просмотр КИ"

void RegisterE1TestResources();

} // namespace q5host
