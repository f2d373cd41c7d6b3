#include "process_guard.h"

#include <algorithm>

namespace mutefield::guard {

bool GuardReport::all_applied() const noexcept {
  return std::all_of(protections.begin(), protections.end(), [](const Protection& p) { return p.applied; });
}

std::vector<std::string> GuardReport::refusals() const {
  std::vector<std::string> lines;
  for (const Protection& p : protections) {
    if (p.applied) continue;
    lines.push_back("Mutefield: " + std::string(p.name) + " is not applied: " + p.reason +
                    "; what is typed is kept without it");
  }
  return lines;
}

}  // namespace mutefield::guard
