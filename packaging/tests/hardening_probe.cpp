// A program with one frame that stack protection guards, built with and
// without each mitigation: the PE check must tell each build apart.
#include <cstdio>

#ifdef WRITABLE_CODE
// A section both writable and executable, such as a JIT compiler's.
asm(".section .wxcode,\"wx\"\n\t.byte 0xc3\n\t.text");
#endif

namespace probe {

// A local array whose address escapes: -fstack-protector-strong guards it.
__attribute__((noinline)) int sum_of(const char* text) {
  char copy[64];
  std::snprintf(copy, sizeof copy, "%s", text);
  int sum = 0;
  for (const char c : copy) sum += c;
  return sum;
}

}  // namespace probe

int main(int argc, char* argv[]) { return probe::sum_of(argc > 0 ? argv[0] : "") == 0 ? 1 : 0; }
