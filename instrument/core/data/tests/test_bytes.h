// The byte buffers of the data tests (records and files as bytes).
#pragma once

#include <cstdint>
#include <vector>

namespace data_test {

using Bytes = std::vector<std::uint8_t>;

} // namespace data_test
