// Calls one function of a DLL loaded on first use through its import slot
// only (the header declares it dllimport), as Qt calls uxtheme's.
#include <windows.h>
#include <uxtheme.h>

int main() { return ::IsThemeActive() ? 0 : 1; }
