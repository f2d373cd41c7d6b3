#include "golden_model.h"

#include <stdexcept>

#include "extended_model.h"
#include "golden_rows.h"

namespace golden {

std::string model_answer(const std::vector<std::string>& inputs) {
  const std::string& kind = inputs.at(0);
  if (kind == "parse" && inputs.size() == 3) {
    const model::ParseOutcome parsed = model::parse(inputs[2], inputs[1].at(0));
    if (!parsed.accepted) return "rejected";
    const model::StoreOutcome stored = model::store_double(parsed.bits);
    return parse_answer(parsed.bits.sign_exponent, parsed.bits.significand, stored.overflow, stored.bits);
  }
  if (kind == "divide" && inputs.size() == 3) {
    const model::DivisionOutcome quotient = model::divide_doubles(bits_from_hex(inputs[1]), bits_from_hex(inputs[2]));
    return divide_answer(quotient.status, quotient.bits);
  }
  if (kind == "format" && inputs.size() == 3) return model::format_general(bits_from_hex(inputs[2]), inputs[1].at(0));
  if (kind == "click" && inputs.size() == 4) {
    return model::click_answer(model::calculate(inputs[2], inputs[3], inputs[1].at(0)));
  }
  throw std::invalid_argument("golden row of unknown kind: " + kind);
}

}  // namespace golden
