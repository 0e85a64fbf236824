#pragma once
// Ids and secrets from the kernel's generator, and the salted hash a player's secret is kept as.
#include <string>

namespace bk::scores {

// `bytes` random bytes as lower-case hex; throws std::runtime_error if the kernel has none.
std::string randomHex(std::size_t bytes);
std::string sha256Hex(const std::string& data);
std::string secretHash(const std::string& salt, const std::string& secret);
// Compares in time that does not depend on where they differ.
bool sameSecret(const std::string& a, const std::string& b);

}  // namespace bk::scores
