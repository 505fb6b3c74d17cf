#pragma once
#include <optional>
#include <string>

#include "devserver/Catalogue.h"

namespace devserver {

// Reads the client's content tables from `dir` (the folder holding tables/)
// and keeps what the catalogue needs. nullopt with `error` set when they
// cannot be read.
std::optional<ContentSummary> LoadContentSummary(const std::string& dir, std::string& error);

}  // namespace devserver
