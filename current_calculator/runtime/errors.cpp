/*
 * Quotes the rejected text byte for byte, with no escaping or shortening.
 */
#include "runtime/errors.h"

namespace runtime {

std::string invalid_float_message(std::string_view text_cp1251) {
  std::string message;
  // The fixed parts take 38 bytes, so 40 extra avoid a second allocation.
  message.reserve(text_cp1251.size() + 40);
  message += '\'';
  message += text_cp1251;
  message += "' is not a valid floating point value";
  return message;
}

}  // namespace runtime
