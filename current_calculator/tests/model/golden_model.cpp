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
    return hex(parsed.bits.sign_exponent, parsed.bits.significand) + " " +
           (stored.overflow ? std::string("EOverflow") : hex(stored.bits));
  }
  if (kind == "divide" && inputs.size() == 3) {
    const model::DivisionOutcome quotient = model::divide_doubles(bits_from_hex(inputs[1]), bits_from_hex(inputs[2]));
    switch (quotient.status) {
      case model::DivisionStatus::ok:
        return "ok " + hex(quotient.bits);
      case model::DivisionStatus::zero_divide:
        return "EZeroDivide";
      case model::DivisionStatus::invalid:
        return "EInvalidOp";
      case model::DivisionStatus::overflow:
        return "EOverflow";
    }
  }
  if (kind == "format" && inputs.size() == 3) return model::format_general(bits_from_hex(inputs[2]), inputs[1].at(0));
  if (kind == "click" && inputs.size() == 4) {
    const model::CalculationOutcome outcome = model::calculate(inputs[2], inputs[3], inputs[1].at(0));
    return outcome.kind == model::Outcome::ok ? outcome.caption : model::outcome_name(outcome.kind);
  }
  throw std::invalid_argument("golden row of unknown kind: " + kind);
}

}  // namespace golden
