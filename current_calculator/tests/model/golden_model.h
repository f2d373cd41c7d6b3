#pragma once
// The exact model's answer for a golden row, in the row's own notation
// (see golden_rows.h). Native only: it needs GMP.

#include <string>
#include <vector>

namespace golden {

// `inputs`: the row's kind and its input fields, unescaped. Throws
// std::invalid_argument for an unknown kind or a wrong field count.
std::string model_answer(const std::vector<std::string>& inputs);

}  // namespace golden
