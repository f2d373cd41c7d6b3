// A program that needs foreign_dll.dll beside it to start.
extern "C" __declspec(dllimport) int foreign_dll_answer();

int main() { return foreign_dll_answer() == 42 ? 0 : 1; }
