// The host's templates of the norms dialog and of the interval table.
#pragma once

namespace q5host {

constexpr unsigned kLimitsTemplate = 252;     // "Нормы" (the dialog loads 252 itself)
constexpr unsigned kInfoTemplate = 2113;      // "Таблица", the interval table

void RegisterNormsInfoResources();

} // namespace q5host
