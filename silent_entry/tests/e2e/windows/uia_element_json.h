#pragma once
// What one UI Automation element gives a client, as JSON: every property
// that may carry a text (or tell what the element is and which patterns it
// has), and what its Value, Text, Text2 and LegacyIAccessible patterns give.
//
// A read that fails is reported with its HRESULT where its value would be,
// {"error": "... failed: 0x80004001"}, so that "gives nothing" and "this
// Wine cannot ask" stay apart; a property the provider does not support is
// {"not_supported": true}. Properties are read with
// GetCurrentPropertyValueEx and patterns with GetCurrentPatternAs, the
// getters Wine 10 has (its get_Current* shortcuts and GetCurrentPropertyValue
// are stubs).
#include "com_handles.h"
#include "uia_client.h"

#include <string>

namespace uia {

class ElementJson {
 public:
  // not_supported: IUIAutomation's reserved value for an unsupported property.
  explicit ElementJson(com::Ptr<IUnknown> not_supported) : not_supported_(std::move(not_supported)) {}

  // {"Name": ..., "IsPassword": ..., ...}. No throw but std::bad_alloc.
  std::string properties(IUIAutomationElement& element) const;
  // {"Value": ..., "Text": ..., "Text2": ..., "LegacyIAccessible": ...},
  // each null where the element has no such pattern.
  std::string patterns(IUIAutomationElement& element) const;
  // One property's value as JSON.
  std::string property(IUIAutomationElement& element, PROPERTYID id) const;

 private:
  std::string variant_json(const VARIANT& value) const;
  std::string object_json(IUnknown* object) const;

  com::Ptr<IUnknown> not_supported_;
};

// ComError's text as {"error": ...}.
std::string error_json(const com::ComError& error);

}  // namespace uia
