#pragma once
#include <cstdint>
#include <string>

// The bank's bundles as the screens name them.
namespace economy {

// A count with its thousands grouped by "." (10000 shows as 10.000), as the
// bank writes an amount of coins or gems.
std::string GroupedCount(std::int64_t n);

// The store product of a gem bundle: the game's store prefix, "gem" and the
// bundle's count ("com.example.game." and 35 give "com.example.game.gem35").
std::string GemProductId(const std::string& prefix, std::int32_t count);

}  // namespace economy
