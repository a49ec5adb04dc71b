// Checks a database file for damage the database engine can see: its
// pages, trees and records (not whether an index holds what its table
// does, which rebuilding the indexes puts right).
#pragma once
#include <filesystem>
#include <string>

namespace karst::sql {

// The first damage the engine's quick check finds in the file; empty when
// it finds none. Raises SqlError when the file cannot be opened.
std::string FileDamage(const std::filesystem::path& file);

} // namespace karst::sql
