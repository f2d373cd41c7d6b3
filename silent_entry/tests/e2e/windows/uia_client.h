#pragma once
// The client side of UI Automation as far as the UIA reader uses it.
// MinGW-w64 10 (Debian 12) ships uiautomationclient.h with the property and
// pattern numbers only: no IUIAutomation, no element, walker or pattern
// interfaces, and none of their GUIDs in libuuid.a. So they are declared
// here, from the public UIAutomationClient interface definitions; each GUID
// below is also one that Wine 10's uiautomationcore.dll holds.
//
// A COM interface is its table of functions: each slot's place is what
// counts. Slots the reader never calls are declared without parameters, in
// their place, under their real names, so that the table matches; calling
// one of those would be a bug.
#include <windows.h>
#include <oleauto.h>
#include <uiautomationclient.h>

namespace uia {

inline constexpr CLSID kClsidCUIAutomation = {
    0xff48dba4, 0x60ef, 0x4201, {0xaa, 0x87, 0x54, 0x10, 0x3e, 0xef, 0x59, 0x4e}};
inline constexpr IID kIidIUIAutomation = {0x30cbe57d, 0xd9d0, 0x452a, {0xab, 0x13, 0x7a, 0xc5, 0xac, 0x48, 0x25, 0xee}};
inline constexpr IID kIidElement = {0xd22108aa, 0x8ac5, 0x49a5, {0x83, 0x7b, 0x37, 0xbb, 0xb3, 0xd7, 0x59, 0x1e}};
inline constexpr IID kIidValuePattern = {0xa94cd8b1, 0x0844, 0x4cd6, {0x9d, 0x2d, 0x64, 0x05, 0x37, 0xab, 0x39, 0xe9}};
inline constexpr IID kIidTextPattern = {0x32eba289, 0x3583, 0x42c9, {0x9c, 0x59, 0x3b, 0x6d, 0x9a, 0x1e, 0x9b, 0x6a}};
inline constexpr IID kIidTextPattern2 = {0x506a921a, 0xfcc9, 0x409f, {0xb2, 0x3b, 0x37, 0xeb, 0x74, 0x10, 0x68, 0x72}};
inline constexpr IID kIidLegacyIAccessiblePattern = {
    0x828055ad, 0x355b, 0x4435, {0x86, 0xd5, 0x3b, 0x51, 0xc1, 0x4a, 0x9b, 0x1b}};

// Not in MinGW-w64 10's headers either (it skips UIA_TextPattern2Id).
inline constexpr PATTERNID kTextPattern2Id = 10024;
enum TextUnit : int { TextUnit_Character = 0 };
enum TextPatternRangeEndpoint : int { TextPatternRangeEndpoint_Start = 0, TextPatternRangeEndpoint_End = 1 };

struct IUIAutomationElement;
struct IUIAutomationCondition : IUnknown {};

struct IUIAutomationTreeWalker : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetParentElement() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFirstChildElement(IUIAutomationElement* element,
                                                         IUIAutomationElement** first) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetLastChildElement() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetNextSiblingElement(IUIAutomationElement* element,
                                                          IUIAutomationElement** next) = 0;
};

struct IUIAutomationElement : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetFocus() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRuntimeId() = 0;
  virtual HRESULT STDMETHODCALLTYPE FindFirst() = 0;
  virtual HRESULT STDMETHODCALLTYPE FindAll() = 0;
  virtual HRESULT STDMETHODCALLTYPE FindFirstBuildCache() = 0;
  virtual HRESULT STDMETHODCALLTYPE FindAllBuildCache() = 0;
  virtual HRESULT STDMETHODCALLTYPE BuildUpdatedCache() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurrentPropertyValue() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurrentPropertyValueEx(PROPERTYID property, BOOL ignore_default,
                                                              VARIANT* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCachedPropertyValue() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCachedPropertyValueEx() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurrentPatternAs(PATTERNID pattern, REFIID iid, void** object) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCachedPatternAs() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurrentPattern(PATTERNID pattern, IUnknown** object) = 0;
};

struct IUIAutomation : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CompareElements() = 0;
  virtual HRESULT STDMETHODCALLTYPE CompareRuntimeIds() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRootElement() = 0;
  virtual HRESULT STDMETHODCALLTYPE ElementFromHandle(void* window, IUIAutomationElement** element) = 0;
  virtual HRESULT STDMETHODCALLTYPE ElementFromPoint() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFocusedElement(IUIAutomationElement** element) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRootElementBuildCache() = 0;
  virtual HRESULT STDMETHODCALLTYPE ElementFromHandleBuildCache() = 0;
  virtual HRESULT STDMETHODCALLTYPE ElementFromPointBuildCache() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFocusedElementBuildCache() = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateTreeWalker(IUIAutomationCondition* condition,
                                                     IUIAutomationTreeWalker** walker) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ControlViewWalker() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ContentViewWalker() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_RawViewWalker() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_RawViewCondition() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ControlViewCondition() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ContentViewCondition() = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateCacheRequest() = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateTrueCondition(IUIAutomationCondition** condition) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateFalseCondition() = 0;
  virtual HRESULT STDMETHODCALLTYPE CreatePropertyCondition() = 0;
  virtual HRESULT STDMETHODCALLTYPE CreatePropertyConditionEx() = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateAndCondition() = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateAndConditionFromArray() = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateAndConditionFromNativeArray() = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateOrCondition() = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateOrConditionFromArray() = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateOrConditionFromNativeArray() = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateNotCondition() = 0;
  virtual HRESULT STDMETHODCALLTYPE AddAutomationEventHandler() = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveAutomationEventHandler() = 0;
  virtual HRESULT STDMETHODCALLTYPE AddPropertyChangedEventHandlerNativeArray() = 0;
  virtual HRESULT STDMETHODCALLTYPE AddPropertyChangedEventHandler() = 0;
  virtual HRESULT STDMETHODCALLTYPE RemovePropertyChangedEventHandler() = 0;
  virtual HRESULT STDMETHODCALLTYPE AddStructureChangedEventHandler() = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveStructureChangedEventHandler() = 0;
  virtual HRESULT STDMETHODCALLTYPE AddFocusChangedEventHandler() = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveFocusChangedEventHandler() = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveAllEventHandlers() = 0;
  virtual HRESULT STDMETHODCALLTYPE IntNativeArrayToSafeArray() = 0;
  virtual HRESULT STDMETHODCALLTYPE IntSafeArrayToNativeArray() = 0;
  virtual HRESULT STDMETHODCALLTYPE RectToVariant() = 0;
  virtual HRESULT STDMETHODCALLTYPE VariantToRect() = 0;
  virtual HRESULT STDMETHODCALLTYPE SafeArrayToRectNativeArray() = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateProxyFactoryEntry() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ProxyFactoryMapping() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPropertyProgrammaticName() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPatternProgrammaticName() = 0;
  virtual HRESULT STDMETHODCALLTYPE PollForPotentialSupportedPatterns() = 0;
  virtual HRESULT STDMETHODCALLTYPE PollForPotentialSupportedProperties() = 0;
  virtual HRESULT STDMETHODCALLTYPE CheckNotSupported() = 0;
  // The object a property's value is when its provider does not support it.
  virtual HRESULT STDMETHODCALLTYPE get_ReservedNotSupportedValue(IUnknown** value) = 0;
};

struct IUIAutomationValuePattern : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetValue() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentValue(BSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentIsReadOnly(BOOL* read_only) = 0;
};

struct IUIAutomationLegacyIAccessiblePattern : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Select() = 0;
  virtual HRESULT STDMETHODCALLTYPE DoDefaultAction() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetValue() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentChildId(int* child) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentName(BSTR* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentValue(BSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentDescription(BSTR* description) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentRole(DWORD* role) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentState(DWORD* state) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentHelp(BSTR* help) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentKeyboardShortcut(BSTR* shortcut) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurrentSelection() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentDefaultAction(BSTR* action) = 0;
};

struct IUIAutomationTextRange : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Clone(IUIAutomationTextRange** copy) = 0;
  virtual HRESULT STDMETHODCALLTYPE Compare() = 0;
  virtual HRESULT STDMETHODCALLTYPE CompareEndpoints() = 0;
  virtual HRESULT STDMETHODCALLTYPE ExpandToEnclosingUnit() = 0;
  virtual HRESULT STDMETHODCALLTYPE FindAttribute() = 0;
  virtual HRESULT STDMETHODCALLTYPE FindText() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetAttributeValue() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetBoundingRectangles() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetEnclosingElement() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetText(int max_length, BSTR* text) = 0;
  virtual HRESULT STDMETHODCALLTYPE Move() = 0;
  virtual HRESULT STDMETHODCALLTYPE MoveEndpointByUnit(TextPatternRangeEndpoint endpoint, TextUnit unit, int count,
                                                       int* moved) = 0;
  virtual HRESULT STDMETHODCALLTYPE MoveEndpointByRange(TextPatternRangeEndpoint endpoint,
                                                        IUIAutomationTextRange* target,
                                                        TextPatternRangeEndpoint target_endpoint) = 0;
};

struct IUIAutomationTextRangeArray : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Length(int* length) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetElement(int index, IUIAutomationTextRange** range) = 0;
};

struct IUIAutomationTextPattern : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE RangeFromPoint() = 0;
  virtual HRESULT STDMETHODCALLTYPE RangeFromChild() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSelection(IUIAutomationTextRangeArray** ranges) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetVisibleRanges(IUIAutomationTextRangeArray** ranges) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_DocumentRange(IUIAutomationTextRange** range) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_SupportedTextSelection() = 0;
};

struct IUIAutomationTextPattern2 : IUIAutomationTextPattern {
  virtual HRESULT STDMETHODCALLTYPE RangeFromAnnotation() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCaretRange(BOOL* active, IUIAutomationTextRange** range) = 0;
};

}  // namespace uia
