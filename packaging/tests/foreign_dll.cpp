// A DLL that no Windows has, so that a program importing it shows that the
// import check can fail.
extern "C" __declspec(dllexport) int foreign_dll_answer() { return 42; }
