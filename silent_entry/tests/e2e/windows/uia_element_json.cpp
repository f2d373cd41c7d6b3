/*
 * Turns one UI Automation element into JSON text by joining strings. Each read runs inside
 * reading(), which puts an error object where the value would stand, so a failing call costs only
 * its own place in the result. Property reads go from properties() through property() to
 * variant_json(), which hands objects on to object_json(); that one comes back to property() for
 * an element-valued property. Pattern reads go from patterns() through the pattern() template to
 * one reader function per interface. The only state kept is the reserved not-supported object,
 * which object_json() compares by identity.
 */
#include "uia_element_json.h"

#include "driver_protocol.h"

#include <functional>

namespace uia {

namespace {

using com::Bstr;
using com::ComError;
using com::Ptr;
using com::Variant;
using driver_protocol::quoted;

// read() as JSON, or the failed call it threw.
std::string reading(const std::function<std::string()>& read) {
  // Readings nest, and the innermost one around a failed call catches it. Only ComError is turned
  // into JSON; std::bad_alloc, for one, passes through to the caller.
  try {
    return read();
  } catch (const ComError& error) {
    return error_json(error);
  }
}

std::string boolean(bool value) { return value ? "true" : "false"; }

// The properties read of every element: each one that may carry a text, and
// those that say what the element is and which patterns it has.
struct Property {
  // Becomes the JSON key as it stands, without escaping, so it has to stay a plain identifier.
  const char* name;
  PROPERTYID id;
};
// One word gives both members: PROPERTY(Name) becomes Property{"Name", UIA_NamePropertyId}. The
// word must therefore be spelled exactly as in the UIA constant.
#define PROPERTY(name) Property{#name, UIA_##name##PropertyId}
// properties() writes its keys in this order.
constexpr Property kProperties[] = {
    PROPERTY(ControlType),
    PROPERTY(LocalizedControlType),
    PROPERTY(ClassName),
    PROPERTY(FrameworkId),
    PROPERTY(ProcessId),
    PROPERTY(NativeWindowHandle),
    PROPERTY(Name),
    PROPERTY(IsPassword),
    PROPERTY(HasKeyboardFocus),
    PROPERTY(IsKeyboardFocusable),
    PROPERTY(IsEnabled),
    PROPERTY(IsOffscreen),
    PROPERTY(AutomationId),
    PROPERTY(HelpText),
    PROPERTY(ItemStatus),
    PROPERTY(ItemType),
    PROPERTY(AcceleratorKey),
    PROPERTY(AccessKey),
    PROPERTY(AriaRole),
    PROPERTY(AriaProperties),
    PROPERTY(ProviderDescription),
    PROPERTY(FullDescription),
    PROPERTY(LabeledBy),
    PROPERTY(BoundingRectangle),
    PROPERTY(IsValuePatternAvailable),
    PROPERTY(ValueValue),
    PROPERTY(ValueIsReadOnly),
    PROPERTY(IsTextPatternAvailable),
    PROPERTY(IsTextPattern2Available),
    PROPERTY(IsLegacyIAccessiblePatternAvailable),
    PROPERTY(LegacyIAccessibleName),
    PROPERTY(LegacyIAccessibleValue),
    PROPERTY(LegacyIAccessibleDescription),
    PROPERTY(LegacyIAccessibleHelp),
    PROPERTY(LegacyIAccessibleKeyboardShortcut),
    PROPERTY(LegacyIAccessibleDefaultAction),
    PROPERTY(LegacyIAccessibleRole),
    PROPERTY(LegacyIAccessibleState),
};
#undef PROPERTY

// type must be the array's real element type, because SafeArrayGetElement writes an element of
// that size into the local variable. For a type other than the two handled here, each item comes
// out as null.
std::string array_json(SAFEARRAY* array, VARTYPE type) {
  LONG low = 0, high = -1;
  // The null test comes first so that the later calls have an array to work on. Dimensions are
  // counted from 1 in the bound calls. An array of several dimensions is given as null, not
  // flattened.
  if (array == nullptr || ::SafeArrayGetDim(array) != 1 || FAILED(::SafeArrayGetLBound(array, 1, &low)) ||
      FAILED(::SafeArrayGetUBound(array, 1, &high)))
    return "null";
  std::string out = "[";
  // Both bounds are inclusive: 0 and 3 mean four items. An empty array has its upper bound one
  // below the lower one, so the loop is skipped and the result is [].
  for (LONG k = low; k <= high; ++k) {
    std::string item = "null";
    if (type == VT_R8) {
      double value = 0;
      // An element that cannot be read stays null and keeps its place, so the items after it keep
      // their positions. std::to_string writes six decimals: 208 becomes 208.000000.
      if (SUCCEEDED(::SafeArrayGetElement(array, &k, &value))) item = std::to_string(value);
    } else if (type == VT_I4) {
      LONG value = 0;
      if (SUCCEEDED(::SafeArrayGetElement(array, &k, &value))) item = std::to_string(value);
    }
    // Compared with low and not with 0, since a SAFEARRAY may start at another index.
    out += (k > low ? "," : "") + item;
  }
  return out + "]";
}

// A BSTR member of a pattern as a JSON string.
template <class Pattern>
std::string text_member(Pattern& pattern, HRESULT (STDMETHODCALLTYPE Pattern::*get)(BSTR*), const char* call) {
  // The getter is called through a member pointer, so one template serves every BSTR getter of
  // both pattern interfaces that use it. call only names the getter in the error text.
  return reading([&] {
    Bstr text;
    com::check((pattern.*get)(text.put()), call);
    return quoted(text.text());
  });
}

// How many characters lie between the start of the document and the range's
// endpoint: the endpoint is moved back to the start, and it counts its steps.
int characters_before(IUIAutomationTextRange& range, TextPatternRangeEndpoint endpoint) {
  // MoveEndpointByUnit changes the range it is called on, so the counting is done on a clone and
  // the caller's range can be measured again for its other endpoint.
  Ptr<IUIAutomationTextRange> copy;
  com::check(range.Clone(copy.put()), "IUIAutomationTextRange::Clone");
  int moved = 0;
  // The request is for 1073741824 steps back, far more than a text has, so the move stops at the
  // start of the document and moved holds the steps really made. An endpoint after five characters
  // gives -5, returned as 5.
  com::check(com::handed_out(copy, "IUIAutomationTextRange::Clone")
                 .MoveEndpointByUnit(endpoint, TextUnit_Character, -(1 << 30), &moved),
             "IUIAutomationTextRange::MoveEndpointByUnit");
  return -moved;
}

std::string range_text(IUIAutomationTextRange& range) {
  Bstr text;
  // -1 asks for the whole text, with no limit on its length.
  com::check(range.GetText(-1, text.put()), "IUIAutomationTextRange::GetText");
  return quoted(text.text());
}

// A failure to get the length or one of the ranges is thrown to the caller's reading() and
// replaces the whole array. A failure inside one range replaces only its text, start or end.
std::string ranges_json(IUIAutomationTextRangeArray& ranges) {
  int length = 0;
  com::check(ranges.get_Length(&length), "IUIAutomationTextRangeArray::get_Length");
  std::string out = "[";
  for (int k = 0; k < length; ++k) {
    Ptr<IUIAutomationTextRange> range;
    com::check(ranges.GetElement(k, range.put()), "IUIAutomationTextRangeArray::GetElement");
    IUIAutomationTextRange& item = com::handed_out(range, "IUIAutomationTextRangeArray::GetElement");
    // Start and end are counted independently, each on its own clone. An empty selection after
    // five characters has "start":5 and "end":5.
    out +=
        std::string(k ? "," : "") + "{\"text\":" + reading([&] { return range_text(item); }) + ",\"start\":" +
        reading([&] { return std::to_string(characters_before(item, TextPatternRangeEndpoint_Start)); }) +
        ",\"end\":" + reading([&] { return std::to_string(characters_before(item, TextPatternRangeEndpoint_End)); }) +
        "}";
  }
  return out + "]";
}

std::string value_pattern(IUIAutomationValuePattern& value) {
  return "{\"value\":" +
         text_member(value, &IUIAutomationValuePattern::get_CurrentValue,
                     "IUIAutomationValuePattern::get_CurrentValue") +
         ",\"read_only\":" + reading([&] {
           BOOL read_only = FALSE;
           // BOOL is an integer type, so it is compared with FALSE before it becomes a JSON
           // boolean.
           com::check(value.get_CurrentIsReadOnly(&read_only), "IUIAutomationValuePattern::get_CurrentIsReadOnly");
           return boolean(read_only != FALSE);
         }) +
         "}";
}

std::string legacy_pattern(IUIAutomationLegacyIAccessiblePattern& legacy) {
  using L = IUIAutomationLegacyIAccessiblePattern;
  // Serves the two DWORD members, role and state, which are written in decimal. The state is a set
  // of bits: the protected bit 0x20000000 alone appears as 536870912.
  const auto number = [&](HRESULT (STDMETHODCALLTYPE L::*get)(DWORD*), const char* call) {
    return reading([&] {
      DWORD n = 0;
      com::check((legacy.*get)(&n), call);
      return std::to_string(n);
    });
  };
  return "{\"name\":" + text_member(legacy, &L::get_CurrentName, "LegacyIAccessible::get_CurrentName") +
         ",\"value\":" + text_member(legacy, &L::get_CurrentValue, "LegacyIAccessible::get_CurrentValue") +
         ",\"description\":" +
         text_member(legacy, &L::get_CurrentDescription, "LegacyIAccessible::get_CurrentDescription") +
         ",\"help\":" + text_member(legacy, &L::get_CurrentHelp, "LegacyIAccessible::get_CurrentHelp") +
         ",\"keyboard_shortcut\":" +
         text_member(legacy, &L::get_CurrentKeyboardShortcut, "LegacyIAccessible::get_CurrentKeyboardShortcut") +
         ",\"default_action\":" +
         text_member(legacy, &L::get_CurrentDefaultAction, "LegacyIAccessible::get_CurrentDefaultAction") +
         ",\"role\":" + number(&L::get_CurrentRole, "LegacyIAccessible::get_CurrentRole") +
         ",\"state\":" + number(&L::get_CurrentState, "LegacyIAccessible::get_CurrentState") + "}";
}

std::string text_pattern(IUIAutomationTextPattern& text) {
  // The outer reading() covers getting the range, the inner ones its text and its length. A
  // provider that gives the text but cannot move by characters thus still has its text reported.
  return "{\"document\":" + reading([&] {
           Ptr<IUIAutomationTextRange> document;
           com::check(text.get_DocumentRange(document.put()), "IUIAutomationTextPattern::get_DocumentRange");
           IUIAutomationTextRange& whole = com::handed_out(document, "IUIAutomationTextPattern::get_DocumentRange");
           // The end of the document, counted from its start, is the length of the text in the
           // provider's own character units.
           return "{\"text\":" + reading([&] { return range_text(whole); }) + ",\"characters\":" +
                  reading([&] { return std::to_string(characters_before(whole, TextPatternRangeEndpoint_End)); }) + "}";
         }) +
         ",\"selection\":" + reading([&] {
           Ptr<IUIAutomationTextRangeArray> ranges;
           com::check(text.GetSelection(ranges.put()), "IUIAutomationTextPattern::GetSelection");
           return ranges_json(com::handed_out(ranges, "IUIAutomationTextPattern::GetSelection"));
         }) +
         ",\"visible\":" + reading([&] {
           Ptr<IUIAutomationTextRangeArray> ranges;
           com::check(text.GetVisibleRanges(ranges.put()), "IUIAutomationTextPattern::GetVisibleRanges");
           return ranges_json(com::handed_out(ranges, "IUIAutomationTextPattern::GetVisibleRanges"));
         }) +
         "}";
}

std::string text2_pattern(IUIAutomationTextPattern2& text) {
  return "{\"caret\":" + reading([&] {
           BOOL active = FALSE;
           Ptr<IUIAutomationTextRange> caret;
           com::check(text.GetCaretRange(&active, caret.put()), "IUIAutomationTextPattern2::GetCaretRange");
           IUIAutomationTextRange& at = com::handed_out(caret, "IUIAutomationTextPattern2::GetCaretRange");
           // The offset is counted to the start of the caret's range: a caret after five
           // characters gives 5. Only the counting has a reading() of its own, so active is kept
           // when it fails.
           return "{\"active\":" + boolean(active != FALSE) + ",\"offset\":" +
                  reading([&] { return std::to_string(characters_before(at, TextPatternRangeEndpoint_Start)); }) + "}";
         }) +
         "}";
}

// What GetCurrentPatternAs gives for pattern: null when the element has
// none, else the pattern's readings through its interface iid.
template <class Pattern>
std::string pattern(IUIAutomationElement& element, PATTERNID id, const IID& iid, std::string (*read)(Pattern&)) {
  // Pattern is deduced from read, while iid is passed separately and the pointer is filled through
  // put_void(). The compiler cannot see a mismatch, so iid must name exactly the interface that
  // read takes.
  return reading([&] {
    Ptr<Pattern> object;
    com::check(element.GetCurrentPatternAs(id, iid, object.put_void()), "IUIAutomationElement::GetCurrentPatternAs");
    // A successful call with a null pointer means the element lacks the pattern; a failed call has
    // already left through check(). The explicit std::string keeps both returns of the lambda the
    // same type.
    if (!object) return std::string("null");
    return read(*object.get());
  });
}

}  // namespace

std::string error_json(const ComError& error) { return "{\"error\":" + quoted(std::string(error.what())) + "}"; }

std::string ElementJson::object_json(IUnknown* object) const {
  if (object == nullptr) return "null";
  // COM identity: the same object answers for IUnknown with the same pointer.
  Ptr<IUnknown> identity, reserved;
  // Two interface pointers of one object may differ, so both sides are asked for IUnknown before
  // they are compared. This comes before the element query, which would otherwise report the
  // reserved value as a plain object.
  if (SUCCEEDED(object->QueryInterface(IID_IUnknown, identity.put_void())) &&
      SUCCEEDED(not_supported_.query(IID_IUnknown, reserved)) && identity.get() == reserved.get())
    return "{\"not_supported\":true}";
  // An element-valued property (LabeledBy): the element's name and type.
  Ptr<IUIAutomationElement> element;
  // For an object that is not an element, only its presence is reported.
  if (FAILED(object->QueryInterface(kIidElement, element.put_void()))) return "{\"object\":true}";
  // Just two properties are read here. Calling properties() instead would read LabeledBy again and
  // could go round forever between elements that label each other.
  return "{\"Name\":" + property(*element.get(), UIA_NamePropertyId) +
         ",\"ControlType\":" + property(*element.get(), UIA_ControlTypePropertyId) + "}";
}

std::string ElementJson::variant_json(const VARIANT& value) const {
  switch (value.vt) {
    case VT_EMPTY: return "null";
    // The length comes from the BSTR itself, so a text with a null character inside is not cut
    // there. A null BSTR counts as an empty string.
    case VT_BSTR: return quoted(std::wstring(value.bstrVal, value.bstrVal ? ::SysStringLen(value.bstrVal) : 0));
    // VARIANT_TRUE is -1, not 1, so the test is against VARIANT_FALSE.
    case VT_BOOL: return boolean(value.boolVal != VARIANT_FALSE);
    case VT_I4: return std::to_string(value.lVal);
    case VT_R8: return std::to_string(value.dblVal);
    case VT_UNKNOWN: return object_json(value.punkVal);
    case VT_ARRAY | VT_R8: return array_json(value.parray, VT_R8);
    case VT_ARRAY | VT_I4: return array_json(value.parray, VT_I4);
    // A type without a case is named by its number, so VT_I8 gives {"vt":20} and is not mistaken
    // for an empty value.
    default: return "{\"vt\":" + std::to_string(value.vt) + "}";
  }
}

// The value a client sees, defaults included (Wine 10 has no defaults: it
// gives the reserved value instead).
std::string ElementJson::property(IUIAutomationElement& element, PROPERTYID id) const {
  return reading([&] {
    Variant value;
    com::check(element.GetCurrentPropertyValueEx(id, FALSE, value.put()), "GetCurrentPropertyValueEx");
    return variant_json(value.get());
  });
}

std::string ElementJson::properties(IUIAutomationElement& element) const {
  std::string out = "{";
  bool first = true;
  for (const Property& p : kProperties) {
    // property() turns a failed call into a value of its own, so each key gets a value and the
    // loop reaches the end of the table.
    out += (first ? "\"" : ",\"") + std::string(p.name) + "\":" + property(element, p.id);
    first = false;
  }
  return out + "}";
}

std::string ElementJson::patterns(IUIAutomationElement& element) const {
  // Text2 is asked for besides Text because its reader gives only the caret; the texts themselves
  // come from the Text reader.
  return "{\"Value\":" + pattern(element, UIA_ValuePatternId, kIidValuePattern, &value_pattern) +
         ",\"Text\":" + pattern(element, UIA_TextPatternId, kIidTextPattern, &text_pattern) +
         ",\"Text2\":" + pattern(element, kTextPattern2Id, kIidTextPattern2, &text2_pattern) +
         ",\"LegacyIAccessible\":" +
         pattern(element, UIA_LegacyIAccessiblePatternId, kIidLegacyIAccessiblePattern, &legacy_pattern) + "}";
}

}  // namespace uia
